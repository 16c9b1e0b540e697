#include "brimfeed/ImportPreview.h"

#include <QDateTime>

namespace {

constexpr TImportFormats::DateOrder kOrders[] = {TImportFormats::DateOrder::DayMonthYear,
                                                 TImportFormats::DateOrder::MonthDayYear,
                                                 TImportFormats::DateOrder::YearMonthDay};

bool has(std::uint8_t orders, TImportFormats::DateOrder order)
{
    return (orders & (1u << int(order))) != 0;
}

QString q(const QString& text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

/// Digits with a decimal mark or thousands separators in them, and a sign at most before them.
bool looksLikeNumber(const QString& text)
{
    bool digit = false;
    bool mark = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            mark = true;
        else if (i > 0 || (c != QLatin1Char('-') && c != QLatin1Char('+')))
            return false;
    }
    return digit && mark;
}

} // namespace

TPreviewCell TY3_PreviewCell(const QString& AText, const QString& ACaption,
                             const TImportFormats& AFormats)
{
    TPreviewCell cell{AText, QString()};
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return cell;
    TImportField field;
    field.name = ACaption;
    try {
        if (TY3_DateOrdersOf(text, AFormats) != 0) {
            field.type = ty3::schema::Type::DateTime;
            const QDateTime stored =
                TImportConverter::parseValue(text, field, AFormats).toDateTime();
            const QString format = stored.time() == QTime(0, 0)
                                       ? QStringLiteral("yyyy-MM-dd")
                                       : QStringLiteral("yyyy-MM-dd HH:mm:ss");
            cell.text += QStringLiteral(" \u2192 ") + stored.toString(format);
        } else if (looksLikeNumber(text)) {
            field.type = ty3::schema::Type::Double;
            const double stored = TImportConverter::parseValue(text, field, AFormats).toDouble();
            const QString shown = QString::number(stored, 'g', 15);
            if (shown != text)
                cell.text += QStringLiteral(" \u2192 ") + shown;
        }
    } catch (const TImportRowError& e) {
        cell.refusal = e.message();
    }
    return cell;
}

void TDateOrderSampler::add(const QStringList& ACells)
{
    if (m_columns.size() < std::size_t(ACells.size()))
        m_columns.resize(std::size_t(ACells.size()));
    for (qsizetype i = 0; i < ACells.size(); ++i) {
        Column& c = m_columns[std::size_t(i)];
        if (!c.dates)
            continue;
        const QString& text = ACells.at(i);
        if (text.trimmed().isEmpty())
            continue;
        const std::uint8_t orders = TY3_DateOrdersOf(text, m_formats);
        if (orders == 0) {
            c.dates = false; // a column of other values: its look at dates ends here
            continue;
        }
        c.any = true;
        c.fitAll &= orders;
        for (const auto order : kOrders) {
            if (has(orders, order))
                ++c.fits[int(order)];
            else if (c.refuting[int(order)].isEmpty())
                c.refuting[int(order)] = text.trimmed();
        }
    }
}

TDateOrderSampler::Proposal TDateOrderSampler::propose(TImportFormats::DateOrder ACurrent,
                                                       const QStringList& ACaptions) const
{
    std::uint8_t fitAll = 7;
    int fits[3] = {0, 0, 0};
    bool any = false;
    for (const Column& c : m_columns) {
        if (!c.dates || !c.any)
            continue;
        any = true;
        fitAll &= c.fitAll;
        for (const auto order : kOrders)
            fits[int(order)] += c.fits[int(order)];
    }
    if (!any || fitAll == 7)
        return {ACurrent, QString()};
    // The value of a date column that rules `order` out, and that column's caption.
    const auto refuting = [&](TImportFormats::DateOrder order) {
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const Column& c = m_columns[i];
            if (c.dates && c.any && !c.refuting[int(order)].isEmpty())
                return QStringLiteral("%1 in the column %2")
                    .arg(q(c.refuting[int(order)]),
                         q(qsizetype(i) < ACaptions.size() ? ACaptions.at(qsizetype(i))
                                                           : QString::number(i + 1)));
        }
        return QString();
    };
    if (fitAll != 0) {
        TImportFormats::DateOrder chosen = ACurrent;
        if (!has(fitAll, ACurrent)) {
            for (const auto order : kOrders) {
                if (has(fitAll, order)) {
                    chosen = order;
                    break;
                }
            }
        }
        // Said only when the dates decide: the order replaced, or the one the dates rule out.
        const bool several = (fitAll & (fitAll - 1)) != 0;
        if (chosen == ACurrent && several)
            return {ACurrent, QString()};
        TImportFormats::DateOrder out = ACurrent;
        if (chosen == ACurrent) {
            for (const auto order : kOrders) {
                if (!has(fitAll, order)) {
                    out = order;
                    break;
                }
            }
        }
        return {chosen, QStringLiteral("Dates are read in the order %1: %2 is no date in the order "
                                       "%3.")
                            .arg(TY3_DateOrderName(chosen), refuting(out), TY3_DateOrderName(out))};
    }
    TImportFormats::DateOrder most = ACurrent;
    for (const auto order : kOrders) {
        if (fits[int(order)] > fits[int(most)])
            most = order;
    }
    return {most, QStringLiteral("No date order fits every date of the first rows (%1 is no date "
                                 "in the order %2); rows whose dates do not fit the order chosen "
                                 "are not imported.")
                      .arg(refuting(most), TY3_DateOrderName(most))};
}

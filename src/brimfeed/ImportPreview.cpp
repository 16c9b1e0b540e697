/*
 * Turns a file's sample cells into what an import wizard shows and proposes: a preview of one cell
 * as the import would store it, and, from the first rows, a date order, date separator and decimal
 * mark that fit their values. TY3_PreviewCell parses a trimmed cell with
 * TImportConverter::parseValue and appends the stored form, or keeps the parser's message as the
 * refusal. The two samplers are fed row by row through add() and then asked through propose(). A
 * column takes part only while each of its non-blank values reads as a date (or a number); per
 * order or mark it counts the values that fit and keeps the first one that does not, so a
 * proposal's reason can quote it. TDateOrderSampler keeps one such tally per offered separator,
 * which lets it propose a separator as well as an order.
 */
#include "brimfeed/ImportPreview.h"

#include <QDateTime>

namespace {

// Both the order in which a free order is picked when the current one is ruled out and the order
// in which ties in fits are broken.
constexpr TImportFormats::DateOrder kOrders[] = {TImportFormats::DateOrder::DayMonthYear,
                                                 TImportFormats::DateOrder::MonthDayYear,
                                                 TImportFormats::DateOrder::YearMonthDay};

// The date separators the wizard offers.
const QChar kSeparators[] = {QLatin1Char('/'), QLatin1Char('.'), QLatin1Char('-')};

// `orders` is a mask with bit int(order) set for each order a value fits, as TY3_DateOrdersOf
// returns it.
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
        // A sign counts only at index 0 and a cell needs both a digit and a mark, so "-1,5" passes
        // while "15", "1e5" and "1-2" do not.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            mark = true;
        else if (i > 0 || (c != QLatin1Char('-') && c != QLatin1Char('+')))
            return false;
    }
    return digit && mark;
}

/// A date in some order with the separator chosen or another one offered: shown, or refused, as
/// a date ("17.12.2025" with "/" chosen is no date of that form, rather than no number).
bool looksLikeDate(const QString& text, const TImportFormats& formats)
{
    // The separators are tried so that a date written with another offered separator is routed to
    // the date parse, which then runs with the chosen formats.
    if (TY3_DateOrdersOf(text, formats) != 0)
        return true;
    for (const QChar separator : kSeparators) {
        TImportFormats f = formats;
        f.dateSeparator = separator;
        if (separator != formats.dateSeparator && TY3_DateOrdersOf(text, f) != 0)
            return true;
    }
    return false;
}

} // namespace

TPreviewCell TY3_PreviewCell(const QString& AText, const QString& ACaption,
                             const TImportFormats& AFormats)
{
    TPreviewCell cell{AText, QString()};
    const QString text = AText.trimmed();
    // A blank cell is shown as it stands, with no arrow and no refusal.
    if (text.isEmpty())
        return cell;
    TImportField field;
    field.name = ACaption;
    try {
        if (looksLikeDate(text, AFormats)) {
            field.type = ty3::schema::Type::DateTime;
            const QDateTime stored =
                TImportConverter::parseValue(text, field, AFormats).toDateTime();
            // A stored time of exactly midnight is taken as a date alone and printed without its
            // time.
            const QString format = stored.time() == QTime(0, 0)
                                       ? QStringLiteral("yyyy-MM-dd")
                                       : QStringLiteral("yyyy-MM-dd HH:mm:ss");
            cell.text += QStringLiteral(" \u2192 ") + stored.toString(format);
        } else if (looksLikeNumber(text)) {
            field.type = ty3::schema::Type::Double;
            const double stored = TImportConverter::parseValue(text, field, AFormats).toDouble();
            // Fifteen significant digits; the stored value is shown only when its text differs
            // from the trimmed cell, so "12.5" read as 12.5 gets no arrow.
            const QString shown = QString::number(stored, 'g', 15);
            if (shown != text)
                cell.text += QStringLiteral(" \u2192 ") + shown;
        }
    } catch (const TImportRowError& e) {
        // The cell keeps its text and carries the parser's message instead of a stored value.
        cell.refusal = e.message();
    }
    return cell;
}

TDateOrderSampler::TDateOrderSampler(const TImportFormats& AFormats) : m_formats(AFormats)
{
    // The chosen separator's sample comes first, so propose() keeps it on a tie in dates counted.
    m_samples.push_back({AFormats, {}});
    for (const QChar separator : kSeparators) {
        if (separator == AFormats.dateSeparator)
            continue;
        TImportFormats f = AFormats;
        f.dateSeparator = separator;
        m_samples.push_back({f, {}});
    }
}

void TDateOrderSampler::add(const QStringList& ACells)
{
    for (Sample& sample : m_samples) {
        std::vector<Column>& columns = sample.columns;
        // Columns are only ever added, so a short row leaves the tallies of later columns as they
        // were.
        if (columns.size() < std::size_t(ACells.size()))
            columns.resize(std::size_t(ACells.size()));
        for (qsizetype i = 0; i < ACells.size(); ++i) {
            Column& c = columns[std::size_t(i)];
            // A column whose dates ended stays out of this sample for all later rows.
            if (!c.dates)
                continue;
            const QString& text = ACells.at(i);
            if (text.trimmed().isEmpty())
                continue;
            const std::uint8_t orders = TY3_DateOrdersOf(text, sample.formats);
            // The first non-blank value, quoted when a separator is replaced and the chosen one
            // never ended this column.
            if (c.first.isEmpty())
                c.first = text.trimmed();
            // One value that fits no order drops the column from the look; the value is kept to
            // explain a change of separator.
            if (orders == 0) {
                c.dates = false; // a column of other values: its look at dates ends here
                c.ended = text.trimmed();
                continue;
            }
            c.any = true;
            ++c.values;
            // Only the orders every value so far fits survive the AND, while fits[] counts per
            // order even after a value rules it out.
            c.fitAll &= orders;
            for (const auto order : kOrders) {
                if (has(orders, order))
                    ++c.fits[int(order)];
                else if (c.refuting[int(order)].isEmpty())
                    c.refuting[int(order)] = text.trimmed();
            }
        }
    }
}

// nullptr when the separator is none this sampler was built with.
const TDateOrderSampler::Sample* TDateOrderSampler::sampleOf(QChar ASeparator) const
{
    for (const Sample& s : m_samples) {
        if (s.formats.dateSeparator == ASeparator)
            return &s;
    }
    return nullptr;
}

TDateOrderSampler::Proposal TDateOrderSampler::propose(TImportFormats::DateOrder ACurrent,
                                                       QChar ASeparator,
                                                       const QStringList& ACaptions,
                                                       bool AKeepSeparator) const
{
    // The number of values in the columns that are still dates in a sample; zero for a null
    // sample.
    const auto dates = [](const Sample* sample) {
        int n = 0;
        for (const Column& c : sample ? sample->columns : std::vector<Column>()) {
            if (c.dates && c.any)
                n += c.values;
        }
        return n;
    };
    const Sample* chosen = sampleOf(ASeparator);
    const Sample* best = chosen;
    // Another sample wins only with strictly more dates, so with a null chosen sample any sample
    // with dates can win.
    if (!AKeepSeparator) {
        for (const Sample& s : m_samples) {
            if (dates(&s) > dates(best))
                best = &s;
        }
    }
    // Reached only when the separator asked for has no sample and the chosen one is kept.
    if (!best)
        return {ACurrent, ASeparator, QString(), QString()};
    Proposal p = proposeOrder(*best, ACurrent, ACaptions);
    p.separator = best->formats.dateSeparator;
    if (best == chosen)
        return p;
    // The separator replaced, with the value of a date column that is no date with it: the one
    // that ended the column's dates with the separator chosen (a value dated alike with both,
    // as ISO dates are, is never named).
    const auto inColumn = [&ACaptions](const QString& value, std::size_t i) {
        return QStringLiteral("%1 in the column %2")
            .arg(q(value), q(qsizetype(i) < ACaptions.size() ? ACaptions.at(qsizetype(i))
                                                             : QString::number(i + 1)));
    };
    QString refuted;
    // First choice of value to quote: one that ended, under the chosen separator, a column that
    // the best sample still counts as dates. For "17.12.2025" with "/" chosen and "." best, that
    // value is quoted.
    for (std::size_t i = 0; chosen && i < best->columns.size() && refuted.isEmpty(); ++i) {
        const Column& c = best->columns[i];
        if (c.dates && c.any && i < chosen->columns.size() && !chosen->columns[i].ended.isEmpty())
            refuted = inColumn(chosen->columns[i].ended, i);
    }
    // Otherwise the first value of a date column in the best sample is quoted.
    for (std::size_t i = 0; i < best->columns.size() && refuted.isEmpty(); ++i) {
        const Column& c = best->columns[i];
        if (c.dates && c.any && !c.first.isEmpty())
            refuted = inColumn(c.first, i);
    }
    p.separatorReason = QStringLiteral("Dates are read with %1 between their parts: %2 is no "
                                       "date with %3.")
                            .arg(q(p.separator), refuted, q(ASeparator));
    return p;
}

TDateOrderSampler::Proposal TDateOrderSampler::proposeOrder(const Sample& ASample,
                                                            TImportFormats::DateOrder ACurrent,
                                                            const QStringList& ACaptions) const
{
    const std::vector<Column>& columns = ASample.columns;
    const QChar separator = ASample.formats.dateSeparator;
    // Each bit is an order that fits every date of every column still counted; 7 means every order
    // fits.
    std::uint8_t fitAll = 7;
    int fits[3] = {0, 0, 0};
    bool any = false;
    for (const Column& c : columns) {
        if (!c.dates || !c.any)
            continue;
        any = true;
        fitAll &= c.fitAll;
        for (const auto order : kOrders)
            fits[int(order)] += c.fits[int(order)];
    }
    // No date columns, or every order fits: nothing to propose or explain.
    if (!any || fitAll == 7)
        return {ACurrent, separator, QString(), QString()};
    // The value of a date column that rules `order` out, and that column's caption.
    const auto refuting = [&](TImportFormats::DateOrder order) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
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
        // The current order is kept whenever every date fits it; otherwise the first free order in
        // kOrders is taken.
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
            return {ACurrent, separator, QString(), QString()};
        // The order named as ruled out: the replaced current one, or, when the current one is the
        // only fit, the first order in kOrders that fails. For DayMonthYear current and
        // "12/25/2024", MonthDayYear is chosen and DayMonthYear is named.
        TImportFormats::DateOrder out = ACurrent;
        if (chosen == ACurrent) {
            for (const auto order : kOrders) {
                if (!has(fitAll, order)) {
                    out = order;
                    break;
                }
            }
        }
        return {chosen, separator,
                QStringLiteral("Dates are read in the order %1: %2 is no date in the order %3.")
                    .arg(TY3_DateOrderName(chosen), refuting(out), TY3_DateOrderName(out)),
                QString()};
    }
    // No order fits all dates: the one with the most fitting values wins, the current one on a
    // tie.
    TImportFormats::DateOrder most = ACurrent;
    for (const auto order : kOrders) {
        if (fits[int(order)] > fits[int(most)])
            most = order;
    }
    return {most, separator,
            QStringLiteral("No date order fits every date of the first rows (%1 is no date in the "
                           "order %2); rows whose dates do not fit the order chosen are not "
                           "imported.")
                .arg(refuting(most), TY3_DateOrderName(most)),
            QString()};
}

void TDecimalMarkSampler::add(const QStringList& ACells)
{
    if (m_columns.size() < std::size_t(ACells.size()))
        m_columns.resize(std::size_t(ACells.size()));
    for (qsizetype i = 0; i < ACells.size(); ++i) {
        Column& c = m_columns[std::size_t(i)];
        if (!c.numbers)
            continue;
        const QString text = ACells.at(i).trimmed();
        if (text.isEmpty())
            continue;
        // Bit 0 is the "." way of writing numbers, bit 1 the "," way; zero drops the column from
        // the look.
        const std::uint8_t marks = TY3_DecimalMarksOf(text);
        if (marks == 0) {
            c.numbers = false; // a column of other values
            continue;
        }
        c.any = true;
        c.fitAll &= marks;
        for (int way = 0; way < 2; ++way) {
            if (marks & (1u << way))
                ++c.fits[way];
            else if (c.refuting[way].isEmpty())
                c.refuting[way] = text;
        }
    }
}

TDecimalMarkSampler::Proposal TDecimalMarkSampler::propose(QChar ACurrent,
                                                           const QStringList& ACaptions) const
{
    // Any mark other than "," is treated as the "." way.
    const int current = ACurrent == QLatin1Char(',') ? 1 : 0;
    std::uint8_t fitAll = 3;
    int fits[2] = {0, 0};
    bool any = false;
    for (const Column& c : m_columns) {
        if (!c.numbers || !c.any)
            continue;
        any = true;
        fitAll &= c.fitAll;
        fits[0] += c.fits[0];
        fits[1] += c.fits[1];
    }
    // ACurrent is returned as given when no number column is left or both ways fit everything.
    if (!any || fitAll == 3)
        return {ACurrent, QString()};
    const auto mark = [](int way) { return way == 0 ? QLatin1Char('.') : QLatin1Char(','); };
    const auto refuting = [&](int way) {
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const Column& c = m_columns[i];
            if (c.numbers && c.any && !c.refuting[way].isEmpty())
                return QStringLiteral("%1 in the column %2")
                    .arg(q(c.refuting[way]),
                         q(qsizetype(i) < ACaptions.size() ? ACaptions.at(qsizetype(i))
                                                           : QString::number(i + 1)));
        }
        return QString();
    };
    if (fitAll != 0) {
        // Here exactly one way fits every number, and unlike dates a reason is given even when it
        // is the current one.
        const int chosen = (fitAll & (1u << current)) ? current : 1 - current;
        return {mark(chosen),
                QStringLiteral("Numbers are read as %1 writes them: %2 is no number as %3 "
                               "writes them.")
                    .arg(TY3_NumberConventionName(mark(chosen)), refuting(1 - chosen),
                         TY3_NumberConventionName(mark(1 - chosen)))};
    }
    // Neither way fits all: the other way wins only with strictly more fitting values.
    const int most = fits[1 - current] > fits[current] ? 1 - current : current;
    return {mark(most),
            QStringLiteral("No way of writing numbers fits every number of the first rows (%1 "
                           "is no number as %2 writes them); rows whose numbers do not fit the "
                           "way chosen are not imported.")
                .arg(refuting(most), TY3_NumberConventionName(mark(most)))};
}

#include "brimfeed/ImportProfile.h"

#include "platform/core/Money.h"
#include "platform/settings/Settings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlField>

namespace {

const QString kProfileKey = QStringLiteral("\\Brimfeed\\Import Profiles");

QString q(const QString& text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

QString charText(QChar c)
{
    return c.isNull() ? QString() : QString(c);
}

QChar textChar(const QJsonValue& v, QChar fallback)
{
    if (!v.isString())
        return fallback;
    const QString s = v.toString();
    return s.isEmpty() ? QChar() : s.at(0);
}

/// The number text with grouping removed and a '.' decimal mark.
QString plainNumber(QString text, const TImportFormats& f)
{
    text = text.trimmed();
    if (!f.thousandSeparator.isNull() && f.thousandSeparator != f.decimalSeparator)
        text.remove(f.thousandSeparator);
    if (!f.decimalSeparator.isNull() && f.decimalSeparator != QLatin1Char('.'))
        text.replace(f.decimalSeparator, QLatin1Char('.'));
    return text;
}

QDateTime parseDateTime(const QString& text, const TImportFormats& f)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?$)"));
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool ok = true;
    if (const auto m = iso.match(text); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.captured(6).toInt();
    } else {
        const QStringList halves = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (halves.isEmpty() || halves.size() > 2)
            return {};
        const QStringList parts = halves.at(0).split(f.dateSeparator);
        if (parts.size() != 3)
            return {};
        int n[3];
        for (int i = 0; i < 3; ++i) {
            n[i] = parts.at(i).toInt(&ok);
            if (!ok || parts.at(i).isEmpty())
                return {};
        }
        int yearIndex = 2;
        switch (f.dateOrder) {
        case TImportFormats::DateOrder::DayMonthYear:
            day = n[0], month = n[1], year = n[2];
            break;
        case TImportFormats::DateOrder::MonthDayYear:
            month = n[0], day = n[1], year = n[2];
            break;
        case TImportFormats::DateOrder::YearMonthDay:
            year = n[0], month = n[1], day = n[2], yearIndex = 0;
            break;
        }
        // Years are written with four digits: "03" could be any century.
        if (parts.at(yearIndex).size() != 4)
            return {};
        if (halves.size() == 2) {
            const QStringList t = halves.at(1).split(f.timeSeparator);
            if (t.size() < 2 || t.size() > 3)
                return {};
            int tn[3] = {0, 0, 0};
            for (int i = 0; i < int(t.size()); ++i) {
                tn[i] = t.at(i).toInt(&ok);
                if (!ok)
                    return {};
            }
            hour = tn[0], minute = tn[1], second = tn[2];
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace

QByteArray TImportProfile::toJson() const
{
    QJsonObject o;
    o[QStringLiteral("name")] = name;
    o[QStringLiteral("table")] = table;
    o[QStringLiteral("layout")] = text.layout == ty3::fileio::TextOptions::Layout::FixedWidth
                                      ? QStringLiteral("fixed")
                                      : QStringLiteral("delimited");
    o[QStringLiteral("encoding")] = ty3::fileio::encodingName(text.encoding);
    o[QStringLiteral("delimiter")] = charText(text.delimiter);
    o[QStringLiteral("qualifier")] = charText(text.qualifier);
    o[QStringLiteral("headerRow")] = text.headerRow;
    QJsonArray widths;
    for (int w : text.widths)
        widths.append(w);
    o[QStringLiteral("widths")] = widths;
    o[QStringLiteral("dateOrder")] = int(formats.dateOrder);
    o[QStringLiteral("dateSeparator")] = charText(formats.dateSeparator);
    o[QStringLiteral("timeSeparator")] = charText(formats.timeSeparator);
    o[QStringLiteral("decimalSeparator")] = charText(formats.decimalSeparator);
    o[QStringLiteral("thousandSeparator")] = charText(formats.thousandSeparator);
    o[QStringLiteral("trueText")] = formats.trueText;
    o[QStringLiteral("falseText")] = formats.falseText;
    QJsonObject map;
    for (auto it = columnMap.begin(); it != columnMap.end(); ++it)
        map[it.key()] = it.value();
    o[QStringLiteral("columns")] = map;
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

TImportProfile TImportProfile::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (!doc.isObject())
        throw ty3::Error(
            QStringLiteral("The import profile cannot be read: %1").arg(error.errorString()));
    const QJsonObject o = doc.object();
    TImportProfile s;
    s.name = o.value(QStringLiteral("name")).toString();
    s.table = o.value(QStringLiteral("table")).toString();
    s.text.layout = o.value(QStringLiteral("layout")).toString() == QLatin1String("fixed")
                        ? ty3::fileio::TextOptions::Layout::FixedWidth
                        : ty3::fileio::TextOptions::Layout::Delimited;
    s.text.encoding = ty3::fileio::encodingFromName(o.value(QStringLiteral("encoding")).toString());
    s.text.delimiter = textChar(o.value(QStringLiteral("delimiter")), s.text.delimiter);
    s.text.qualifier = textChar(o.value(QStringLiteral("qualifier")), s.text.qualifier);
    s.text.headerRow = o.value(QStringLiteral("headerRow")).toBool(true);
    for (const QJsonValue& w : o.value(QStringLiteral("widths")).toArray())
        s.text.widths << w.toInt();
    const int order = o.value(QStringLiteral("dateOrder")).toInt(int(s.formats.dateOrder));
    if (order >= 0 && order <= int(TImportFormats::DateOrder::YearMonthDay))
        s.formats.dateOrder = TImportFormats::DateOrder(order);
    auto& f = s.formats;
    f.dateSeparator = textChar(o.value(QStringLiteral("dateSeparator")), f.dateSeparator);
    f.timeSeparator = textChar(o.value(QStringLiteral("timeSeparator")), f.timeSeparator);
    f.decimalSeparator = textChar(o.value(QStringLiteral("decimalSeparator")), f.decimalSeparator);
    f.thousandSeparator =
        textChar(o.value(QStringLiteral("thousandSeparator")), f.thousandSeparator);
    f.trueText = o.value(QStringLiteral("trueText")).toString(f.trueText);
    f.falseText = o.value(QStringLiteral("falseText")).toString(f.falseText);
    const QJsonObject map = o.value(QStringLiteral("columns")).toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        s.columnMap.insert(it.key(), it.value().toString());
    return s;
}

QStringList TY3_ImportProfileNames()
{
    QStringList names = ty3::Settings(kProfileKey).valueNames();
    names.sort(Qt::CaseInsensitive);
    return names;
}

void TY3_SaveImportProfile(const TImportProfile& AProfile)
{
    if (AProfile.name.trimmed().isEmpty())
        throw ty3::Error(QStringLiteral("Give the import profile a name."));
    ty3::Settings settings(kProfileKey);
    settings.writeString(AProfile.name, QString::fromUtf8(AProfile.toJson()));
    if (!settings.sync())
        throw ty3::Error(
            QStringLiteral("The import profile %1 could not be saved.").arg(q(AProfile.name)));
}

TImportProfile TY3_LoadImportProfile(const QString& AName)
{
    const ty3::Settings settings(kProfileKey);
    if (!settings.valueExists(AName))
        throw ty3::Error(QStringLiteral("There is no import profile %1.").arg(q(AName)));
    TImportProfile profile = TImportProfile::fromJson(settings.readString(AName).toUtf8());
    profile.name = AName;
    return profile;
}

void TY3_DeleteImportProfile(const QString& AName)
{
    ty3::Settings settings(kProfileKey);
    settings.deleteValue(AName);
    settings.sync();
}

TImportConverter::TImportConverter(const QList<TImportField>& AFields,
                                   const TImportProfile& AProfile, const QStringList& AFileColumns)
    : m_fields(AFields), m_formats(AProfile.formats), m_fileColumns(int(AFileColumns.size()))
{
    for (const TImportField& f : m_fields) {
        QSqlField field(f.name, QMetaType(QMetaType::QString));
        m_empty.append(field);
        const QString caption = AProfile.columnMap.value(f.name);
        int index = -1;
        if (!caption.isEmpty()) {
            index = int(AFileColumns.indexOf(caption));
            for (int i = 0; index < 0 && i < AFileColumns.size(); ++i) {
                if (AFileColumns.at(i).compare(caption, Qt::CaseInsensitive) == 0)
                    index = i;
            }
            if (index < 0)
                throw ty3::Error(QStringLiteral("The file has no column %1, which the import "
                                                "profile puts into %2.")
                                     .arg(q(caption), q(f.name)));
        }
        m_source << index;
    }
}

QSqlRecord TImportConverter::convert(const ty3::fileio::ReadRow& ARow) const
{
    if (!ARow.error.isEmpty())
        throw TImportRowError(ARow.error.at(0).toUpper() + ARow.error.mid(1) + QLatin1Char('.'));
    if (ARow.cells.size() != m_fileColumns)
        throw TImportRowError(QStringLiteral("The row has %1 fields where the file has %2 columns.")
                                  .arg(ARow.cells.size())
                                  .arg(m_fileColumns));
    QSqlRecord record = m_empty;
    for (int i = 0; i < m_fields.size(); ++i) {
        const int source = m_source.at(i);
        if (source >= 0)
            record.setValue(i, parseValue(ARow.cells.at(source), m_fields.at(i), m_formats));
    }
    return record;
}

QVariant TImportConverter::parseValue(const QString& AText, const TImportField& AField,
                                      const TImportFormats& AFormats)
{
    using ty3::schema::Type;
    const QString trimmed = AText.trimmed();
    if (trimmed.isEmpty())
        return {};
    auto refuse = [&](const QString& what) {
        return TImportRowError(
            QStringLiteral("%1 holds %2, which is not %3.").arg(q(AField.name), q(trimmed), what));
    };
    bool ok = false;
    switch (AField.type) {
    case Type::Text:
        if (AField.width > 0 && AText.size() > AField.width)
            throw TImportRowError(QStringLiteral("%1 is %2 characters long; it takes at most %3.")
                                      .arg(q(AField.name))
                                      .arg(AText.size())
                                      .arg(AField.width));
        return AText;
    case Type::Memo:
        return AText;
    case Type::Integer:
    case Type::AutoNumber: {
        const int v = QLocale::c().toInt(plainNumber(trimmed, AFormats), &ok);
        if (!ok)
            throw refuse(QStringLiteral("a whole number"));
        return v;
    }
    case Type::SmallInteger: {
        const short v = QLocale::c().toShort(plainNumber(trimmed, AFormats), &ok);
        if (!ok)
            throw refuse(QStringLiteral("a whole number from -32768 to 32767"));
        return int(v);
    }
    case Type::Double: {
        const double v = QLocale::c().toDouble(plainNumber(trimmed, AFormats), &ok);
        if (!ok)
            throw refuse(QStringLiteral("a number"));
        return v;
    }
    case Type::Currency: {
        const auto v = ty3::Money::parse(plainNumber(trimmed, AFormats));
        if (!v)
            throw refuse(QStringLiteral("an amount"));
        return v->toString();
    }
    case Type::DateTime: {
        const QDateTime v = parseDateTime(trimmed, AFormats);
        if (!v.isValid())
            throw refuse(QStringLiteral("a date"));
        return v;
    }
    case Type::Boolean:
        if (trimmed.compare(AFormats.trueText, Qt::CaseInsensitive) == 0 ||
            trimmed == QLatin1String("1"))
            return true;
        if (trimmed.compare(AFormats.falseText, Qt::CaseInsensitive) == 0 ||
            trimmed == QLatin1String("0"))
            return false;
        throw refuse(q(AFormats.trueText) + QStringLiteral(" or ") + q(AFormats.falseText));
    case Type::Blob:
        break;
    }
    throw TImportRowError(QStringLiteral("%1 cannot be imported from a file.").arg(q(AField.name)));
}

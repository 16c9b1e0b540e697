#pragma once

#include "brimfeed/ImportTable.h"
#include "platform/core/Errors.h"
#include "platform/fileio/SourceFile.h"
#include "platform/fileio/TableReader.h"
#include "platform/fileio/TextReader.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The mapping profile of an import: how the file is read, how its texts become values and which
// file column fills which column of the import table. Saved under a name for the next import.

/// How the file writes dates, numbers and yes/no values.
struct TImportFormats {
    enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };
    DateOrder dateOrder = DateOrder::MonthDayYear;
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QString trueText = QStringLiteral("True");
    QString falseText = QStringLiteral("False");
};

/// The date orders in which a text is a date, a bit each (1 << int(order)); 0 for a text that is
/// no date. A date written year first with dashes ("2004-03-02") fits every order.
std::uint8_t TY3_DateOrdersOf(const QString& AText, const TImportFormats& AFormats);
/// "day/month/year", "month/day/year" or "year/month/day".
QString TY3_DateOrderName(TImportFormats::DateOrder AOrder);

/// The two ways of writing numbers, a bit each: with a decimal point ("1,234.56") and with a
/// decimal comma ("1.234,56").
constexpr std::uint8_t kDecimalPoint = 1;
constexpr std::uint8_t kDecimalComma = 2;
/// The ways of writing numbers in which a text is a number (kDecimalPoint, kDecimalComma or
/// both); 0 for a text that is no number. "1234" and "12.5" fit one or both alike.
std::uint8_t TY3_DecimalMarksOf(QStringView AText);
/// True when both ways read the text, as two different numbers: "1.299" is 1.299 or 1299.
bool TY3_ReadsTwoWays(QStringView AText);
/// "1,234.56" or "1.234,56": the way of writing numbers with that decimal mark, as the wizard
/// names it.
QString TY3_NumberConventionName(QChar ADecimal);

/// A saved import profile.
struct TImportProfile {
    QString name;
    QString table; // the import table it was made for
    ty3::fileio::TextOptions text;
    /// Tables and spreadsheets: the header row chosen, the XML record chosen.
    ty3::fileio::SheetOptions sheet;
    TImportFormats formats;
    /// Import column name -> caption of the file column that fills it. Unmapped columns stay
    /// empty.
    QMap<QString, QString> columnMap;

    QByteArray toJson() const;
    /// Throws ty3::Error when the text is not a profile.
    static TImportProfile fromJson(const QByteArray& json);
};

/// The names of the saved profiles, sorted.
QStringList TY3_ImportProfileNames();
/// Saves (or replaces) the profile under its name.
void TY3_SaveImportProfile(const TImportProfile& AProfile);
/// The saved profile; throws ty3::Error when there is none of that name.
TImportProfile TY3_LoadImportProfile(const QString& AName);
void TY3_DeleteImportProfile(const QString& AName);

/// A row that cannot be imported; the message says why.
class TImportRowError : public ty3::Error {
public:
    using Error::Error;
};

/// Turns the cells of a file row into a row of the import table: one value per import column,
/// Null where the file gives nothing. Every value is checked here (a date that is not a date, a
/// text too long for its column), before anything is written.
class TImportConverter {
public:
    /// Throws ty3::Error when the map names a file column that the file does not have.
    TImportConverter(const QList<TImportField>& AFields, const TImportProfile& AProfile,
                     const QStringList& AFileColumns);

    /// Converts into `AOut`, whose values are replaced (one row kept for a whole file spares
    /// allocations). Amounts are given as ty3::Money. Throws TImportRowError naming the column
    /// and the cause.
    void convert(const ty3::fileio::ReadRow& ARow, TImportRow& AOut) const;
    /// The same as a record, with the values parseValue() gives.
    QSqlRecord convert(const ty3::fileio::ReadRow& ARow) const;

    /// The import columns, and the file column that fills each (-1 for none).
    const QList<TImportField>& fields() const { return m_fields; }
    int sourceOf(int AField) const { return m_source.at(AField); }
    int fileColumns() const { return m_fileColumns; }
    const TImportFormats& formats() const { return m_formats; }
    /// One cell of a file row as convert() reads it into that import column. Throws
    /// TImportRowError.
    QVariant cellValue(int AField, const QString& AText) const
    {
        return parse(AText, m_fields.at(AField), m_formats, &m_dates, true);
    }

    /// An empty record with the import columns, for callers that build rows themselves.
    const QSqlRecord& emptyRecord() const { return m_empty; }
    const TImportLayout& layout() const { return m_layout; }

    /// Parsers, public for the wizard's preview and the tests. Each throws TImportRowError.
    /// Amounts are given as their text with four decimals.
    static QVariant parseValue(const QString& AText, const TImportField& AField,
                               const TImportFormats& AFormats);

private:
    /// The local date-times made so far, by date and time of day. Making one looks up the
    /// system's time zone rules (the C library checks its zone file on every call), while a
    /// file repeats the same dates over and over.
    class DateCache {
    public:
        QDateTime localDateTime(QDate ADate, QTime ATime);

    private:
        QHash<qint64, QDateTime> m_made;
    };

    static QVariant parse(const QString& AText, const TImportField& AField,
                          const TImportFormats& AFormats, DateCache* ADates, bool AMoneyAsValue);

    QList<TImportField> m_fields;
    TImportFormats m_formats;
    QList<int> m_source; // per import column: the file column index, -1 when unmapped
    int m_fileColumns = 0;
    QSqlRecord m_empty;
    TImportLayout m_layout;
    mutable DateCache m_dates;
};

/// Looks through the number columns of a whole file before anything is imported: a value that
/// both ways of writing numbers read, as different numbers ("1.299"), is never stored as the way
/// chosen reads it when other values of its column are written the other way ("249,90"). Such a
/// file is refused as a whole, naming the way it writes its numbers; the check of the wizard and
/// the import itself both look with this.
class TDecimalMarkCheck {
public:
    /// `ANumbersAsWritten`: the reader gives numbers as the file writes them (text, HTML, XML),
    /// not typed (spreadsheets), so that the way chosen applies to them.
    TDecimalMarkCheck(const TImportConverter& AConverter, const QStringList& AFileColumns,
                      bool ANumbersAsWritten);

    /// The file columns that fill number columns; none when there is nothing to look at.
    const QList<int>& columns() const { return m_columns; }
    /// A cell of columns().at(AIndex), on a line of the file.
    void add(int AIndex, qint64 ALine, QStringView AText);
    /// The cells of a row that can be read.
    void add(const ty3::fileio::ReadRow& ARow);
    /// False when a cell's text (UTF-8) is certainly no value that add() looks for: one decimal
    /// mark of the way chosen and nothing else that a number could be read two ways by ("1234.5",
    /// "0.25" with a decimal point chosen). Spares reading most amounts of a large file as texts.
    bool mayMatter(const char* AText, qsizetype ASize) const;
    /// True when a cell of a row of the file's width may matter, as above.
    bool mattersIn(const ty3::fileio::RawRow& ARow) const;
    /// The cells of columns() of a row of the file's width, valid in its character set, that
    /// may matter, added from their bytes.
    void addBytes(const ty3::fileio::RawRow& ARow);
    /// Takes in what another look at later rows of the same file found (a look begun as a copy
    /// of this one before anything was added): as if those rows had been added here.
    void merge(const TDecimalMarkCheck& ALater);
    /// Why the file cannot be imported as the profile says; empty when it can.
    QString refusal() const;

private:
    struct Column {
        int twoWays = 0; // values both ways read, as different numbers
        QString twoWaysText;
        qint64 twoWaysLine = 0;
        QString otherText; // the first value written the way not chosen
        qint64 otherLine = 0;
    };
    QStringList m_captions;
    std::uint8_t m_chosen = 0;
    QList<int> m_columns;
    std::vector<Column> m_seen;
};

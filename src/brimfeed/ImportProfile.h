#pragma once

#include "brimfeed/ImportTable.h"
#include "platform/core/Errors.h"
#include "platform/fileio/TableReader.h"
#include "platform/fileio/TextReader.h"

#include <QList>
#include <QMap>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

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

/// A saved import profile.
struct TImportProfile {
    QString name;
    QString table; // the import table it was made for
    ty3::fileio::TextOptions text;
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

/// Turns the cells of a file row into a row of the import table: a record with one field per
/// import column, Null where the file gives nothing. Every value is checked here (a date that is
/// not a date, a text too long for its column), before anything is written.
class TImportConverter {
public:
    /// Throws ty3::Error when the map names a file column that the file does not have.
    TImportConverter(const QList<TImportField>& AFields, const TImportProfile& AProfile,
                     const QStringList& AFileColumns);

    /// Throws TImportRowError naming the column and the cause.
    QSqlRecord convert(const ty3::fileio::ReadRow& ARow) const;

    /// An empty record with the import columns, for callers that build rows themselves.
    const QSqlRecord& emptyRecord() const { return m_empty; }

    /// Parsers, public for the wizard's preview and the tests. Each throws TImportRowError.
    static QVariant parseValue(const QString& AText, const TImportField& AField,
                               const TImportFormats& AFormats);

private:
    QList<TImportField> m_fields;
    TImportFormats m_formats;
    QList<int> m_source; // per import column: the file column index, -1 when unmapped
    int m_fileColumns = 0;
    QSqlRecord m_empty;
};

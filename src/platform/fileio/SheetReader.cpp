#include "platform/fileio/SheetReader.h"

#include "platform/core/Errors.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace ty3::fileio {

SheetReader::SheetReader(const QString& fileName, bool headerRow, qint64 headerLine)
    : m_fileName(fileName), m_headerRow(headerRow && headerLine != kRawRows),
      m_headerLine(headerRow || headerLine == kRawRows ? headerLine : 0)
{}

void SheetReader::start(const QString& emptyMessage)
{
    ReadRow first;
    bool found = false;
    while (readRow(first)) {
        // Above the header the user chose: a title, a note.
        if (m_headerRow && first.line < m_headerLine)
            continue;
        if (!first.error.isEmpty() && m_headerRow)
            throw FileError(QStringLiteral("The first row of %1 cannot be read: %2")
                                .arg(QFileInfo(m_fileName).fileName(), first.error));
        bool empty = first.error.isEmpty();
        for (const QString& c : std::as_const(first.cells))
            empty = empty && c.trimmed().isEmpty();
        if (!empty) {
            found = true;
            break;
        }
    }
    if (!found)
        throw FileError(!emptyMessage.isEmpty() ? emptyMessage
                                                : QStringLiteral("%1 holds no rows to import.")
                                                      .arg(QFileInfo(m_fileName).fileName()));
    const qsizetype n = first.cells.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QString caption = m_headerRow ? first.cells.at(i).trimmed() : QString();
        m_columns << (caption.isEmpty() ? defaultColumnName(int(i)) : caption);
    }
    if (!m_headerRow) {
        m_pending = first;
        m_havePending = true;
    }
}

void SheetReader::startWithColumns(const QStringList& columns)
{
    m_columns = columns;
    m_headerRow = false;
}

QStringList SheetReader::columnNames() const
{
    return m_columns;
}

bool SheetReader::next(ReadRow& row)
{
    if (m_havePending) {
        m_havePending = false;
        row = m_pending;
        return true; // the first row: its width is the table's
    }
    while (readRow(row)) {
        if (!row.error.isEmpty())
            return true;
        // Spreadsheets leave out the empty cells at the end of a row: they are blank, and so
        // are empty cells past the last column.
        const qsizetype width = m_columns.size();
        while (row.cells.size() > width && row.cells.last().trimmed().isEmpty())
            row.cells.removeLast();
        bool empty = row.unreadable.isEmpty();
        for (const QString& c : std::as_const(row.cells))
            empty = empty && c.trimmed().isEmpty();
        if (empty)
            continue;
        if (m_headerLine == kRawRows)
            return true;
        // Values to the right of the last column: no column of the file takes them, so they are
        // left out and counted for the import's report.
        int ignored = 0;
        if (row.cells.size() > width) {
            for (qsizetype i = width; i < row.cells.size(); ++i)
                ignored += row.cells.at(i).trimmed().isEmpty() ? 0 : 1;
            row.cells.resize(width);
        }
        for (qsizetype i = row.unreadable.size() - 1; i >= 0; --i) {
            if (row.unreadable.at(i).column >= width) {
                ++ignored;
                row.unreadable.removeAt(i);
            }
        }
        row.timed.removeIf([width](const ReadRow::Timed& t) { return t.column >= width; });
        if (ignored > 0) {
            m_ignoredCells += ignored;
            ++m_ignoredRows;
            // A row with nothing else is no record.
            empty = row.unreadable.isEmpty();
            for (const QString& c : std::as_const(row.cells))
                empty = empty && c.trimmed().isEmpty();
            if (empty)
                continue;
        }
        while (row.cells.size() < width)
            row.cells << QString();
        return true;
    }
    return false;
}

QString SheetReader::rowTooLong()
{
    return QStringLiteral("The row is longer than %1 characters in all").arg(kMaxRowChars);
}

QString SheetReader::numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    return QLocale::c().toString(value, std::fabs(value) < 1e21 ? 'f' : 'g',
                                 QLocale::FloatingPointShortest);
}

QString SheetReader::serialDateText(double serial, bool from1904)
{
    // Day 60 of the 1900 system is the 29th of February 1900, a day that never was; from day 61
    // on, counting from the 30th of December 1899 gives the right date.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return QString();
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate base;
    if (from1904)
        base = QDate(1904, 1, 1);
    else if (days < 61)
        base = QDate(1899, 12, 31);
    else
        base = QDate(1899, 12, 30);
    const QDateTime value(base.addDays(days), QTime(0, 0).addSecs(int(seconds)));
    return dateTimeText(value);
}

QString SheetReader::dateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    if (value.time() == QTime(0, 0))
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace ty3::fileio

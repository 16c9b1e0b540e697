#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QByteArray;

namespace ty3::fileio {

/// The kinds of output an export writes.
enum class ExportFormat { Text, Html, Excel, Sylk, Dif, Lotus, Quattro, Xml, Clipboard };

/// Every format, in the order the export offers them.
QList<ExportFormat> exportFormats();
/// What a user calls the format, e.g. "Excel workbook (.xlsx)".
QString exportFormatName(ExportFormat format);
/// The file name extension, without the dot ("txt"); empty for the clipboard.
QString exportFormatSuffix(ExportFormat format);
/// The filter of a save-file dialog for the format.
QString exportFileFilter(ExportFormat format);
/// How the format writes dates, in a sentence for the user.
QString exportDateNote(ExportFormat format);

/// A date and time to the second, as an export writes it.
struct ExportDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool hasTime() const { return hour != 0 || minute != 0 || second != 0; }
    /// Days since 1899-12-30 with the time as a fraction, as spreadsheets count them.
    double serial() const;
};

/// One value of a row. The kinds are the ones a database column holds; the writers choose how
/// each looks in their format.
struct ExportCell {
    enum class Kind : unsigned char { Null, Text, Integer, Number, Money, Boolean, Date };

    Kind kind = Kind::Null;
    QString text;          // Text
    long long integer = 0; // Integer; Money in ten-thousandths; Boolean 0 or 1
    double number = 0;     // Number
    ExportDate date;       // Date

    void setNull() { kind = Kind::Null; }
    /// Zero of a number kind: written as a blank where the settings say so.
    bool isZero() const;
};
using ExportRow = std::vector<ExportCell>;

/// What every writer follows.
struct ExportSettings {
    /// The name of what is exported: the HTML page's title, the XML root element, the sheet.
    QString title;
    /// Named in the file where the format has room for it (HTML, XML, SYLK, DIF, .xlsx).
    QString generator;
    /// The column captions as the first row, then a blank row.
    bool captions = true;
    /// Zero values are written as blanks.
    bool zeroAsBlank = true;
};

/// What writing to the format will change of what is exported (characters its character set
/// lacks, texts cut or with their line breaks replaced, zeros left blank, the rows it can hold),
/// in sentences for the user to read before the export; empty when it changes nothing. The
/// writers count each of these changes (warnings()), the zeros left blank aside.
QString exportFormatChanges(ExportFormat format, const ExportSettings& settings);

/// The text of a value as the text formats write it: dates in ISO 8601, "yyyy-MM-dd" with
/// " HH:mm:ss" when they have a time, numbers with '.' and no grouping, money with up to four
/// decimals, yes/no as "True"/"False", Null (and zero, when `zeroAsBlank`) as nothing.
QString exportText(const ExportCell& cell, bool zeroAsBlank);

/// Writes the rows of one table in one format, streaming: a writer holds the current row only
/// (the clipboard, which takes its text whole, excepted), so memory does not grow with the
/// number of rows. Nothing is left at the target until commit(): a writer destroyed before that
/// (cancelled, failed) removes what it wrote.
///
/// Failures throw ty3::FileError with a message for the user.
class TableWriter {
public:
    virtual ~TableWriter();

    /// Starts the output with the column captions. `rows` is the number of data rows that will
    /// follow, for formats that state it or that cannot hold more than so many.
    virtual void begin(const QStringList& captions, long long rows) = 0;
    /// One data row, one cell per caption.
    virtual void writeRow(const ExportRow& row) = 0;
    /// Completes the output and puts it at its target.
    virtual void commit() = 0;

    /// What the format could not hold as it was (texts cut, characters replaced), and the zeros
    /// written as blanks, each kind counted, for the user.
    QStringList warnings() const;
    /// True when something could not be held as it was (more than zeros written as blanks).
    bool lostAnything() const;

protected:
    /// Counts one occurrence of a kind of loss; the warning names how many.
    void noteLoss(int kind, const QString& message);
    /// True when the cell is a zero that the settings write as a blank; it is counted.
    bool blankZero(const ExportCell& cell, bool zeroAsBlank);

private:
    struct Loss {
        int kind;
        QString message;
        long long count;
    };
    long long m_zeros = 0;
    std::vector<Loss> m_losses;
};

/// A writer of the format to `fileName` (ignored for the clipboard). Throws FileError when the
/// target cannot be written.
std::unique_ptr<TableWriter> createTableWriter(ExportFormat format, const QString& fileName,
                                               const ExportSettings& settings);

} // namespace ty3::fileio

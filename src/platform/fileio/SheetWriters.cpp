// The spreadsheet writers of the export: Excel workbooks through libxlsxwriter, and the Lotus
// 1-2-3 release 2 and Quattro Pro worksheets, whose records are small enough to write here.
#include "platform/core/Errors.h"
#include "platform/fileio/TableWriterSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <string>

#include <sys/statvfs.h>

namespace ty3::fileio::internal {

namespace {

enum LossKind { kCut = 1, kReplaced = 2 };

// --- Excel --------------------------------------------------------------------------------------

/// A workbook of one worksheet, written row by row in the library's constant-memory mode. The
/// library writes the workbook itself, into the temporary file of an AtomicFile, which replaces
/// the target on commit; its own temporary data lies in the target's folder too (made and
/// removed at once), so that everything the export needs comes from the disk it writes to and a
/// full disk fails the export instead of leaving rows out. Numbers, money and dates are typed
/// cells (dates with a date format), yes/no values are logical cells.
class XlsxWriter final : public TableWriter {
public:
    static constexpr int kMaxText = 32767;

    XlsxWriter(const QString& fileName, const ExportSettings& settings)
        : m_settings(settings), m_file(fileName)
    {}

    ~XlsxWriter() override
    {
        if (!m_workbook)
            return;
        // The library lets go of its temporary data only when it writes the workbook: a stopped
        // export would keep it (and its room on the disk) for as long as the program runs.
        if (m_sheet && m_sheet->optimize_tmpfile) {
            std::fclose(m_sheet->optimize_tmpfile);
            m_sheet->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(m_workbook);
    }

    void begin(const QStringList& captions, long long rows) override
    {
        const long long first = m_settings.captions ? 2 : 0;
        if (first + rows > LXW_ROW_MAX)
            throw FileError(QStringLiteral("An Excel worksheet holds at most %L1 rows; %L2 rows "
                                           "cannot be exported to it.")
                                .arg(LXW_ROW_MAX - first)
                                .arg(rows));
        if (captions.size() > LXW_COL_MAX)
            throw FileError(
                QStringLiteral("An Excel worksheet holds at most %L1 columns.").arg(LXW_COL_MAX));
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_tmpdir = QFile::encodeName(QFileInfo(m_file.target()).absolutePath());
        options.tmpdir = m_tmpdir.data();
        const QByteArray path = QFile::encodeName(m_file.libraryPath());
        m_workbook = workbook_new_opt(path.constData(), &options);
        if (!m_workbook)
            throw m_file.failure(QStringLiteral("the workbook cannot be made"));
        QString sheet = m_settings.title.isEmpty() ? QStringLiteral("Sheet1") : m_settings.title;
        for (const QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
            sheet.replace(bad, u'_');
        const QByteArray sheetName = sheet.left(31).toUtf8();
        m_sheet = workbook_add_worksheet(m_workbook, sheetName.constData());
        if (!m_sheet)
            throw m_file.failure(QStringLiteral("the worksheet cannot be made"));
        m_bold = workbook_add_format(m_workbook);
        format_set_bold(m_bold);
        m_dateFormat = workbook_add_format(m_workbook);
        format_set_num_format(m_dateFormat, "yyyy-mm-dd");
        m_dateTimeFormat = workbook_add_format(m_workbook);
        format_set_num_format(m_dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
        m_moneyFormat = workbook_add_format(m_workbook);
        format_set_num_format(m_moneyFormat, "#,##0.00##");
        m_wrap = workbook_add_format(m_workbook);
        format_set_text_wrap(m_wrap);

        m_generator = m_settings.generator.toUtf8();
        m_titleUtf8 = m_settings.title.toUtf8();
        lxw_doc_properties properties{};
        properties.title = m_titleUtf8.data();
        properties.comments = m_generator.data();
        workbook_set_properties(m_workbook, &properties);

        if (m_settings.captions) {
            for (qsizetype i = 0; i < captions.size(); ++i)
                check(worksheet_write_string(m_sheet, 0, lxw_col_t(i),
                                             captions.at(i).toUtf8().constData(), m_bold));
            m_row = 2; // the captions, then a blank row
        }
    }

    void writeRow(const ExportRow& row) override
    {
        const lxw_row_t r = m_row++;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const ExportCell& cell = row[i];
            const lxw_col_t c = lxw_col_t(i);
            if (blankZero(cell, m_settings.zeroAsBlank))
                continue;
            switch (cell.kind) {
            case ExportCell::Kind::Null:
                break;
            case ExportCell::Kind::Text: {
                if (cell.text.isEmpty())
                    break;
                QStringView text = cell.text;
                // Line breaks as the workbook's readers show them: LF alone (the file format
                // writes a CR as "_x000D_", which some of them show as it stands), in a cell that
                // wraps its text.
                QString lines;
                if (text.contains(u'\r')) {
                    lines = cell.text;
                    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    lines.replace(u'\r', u'\n');
                    text = lines;
                }
                if (text.size() > kMaxText) {
                    noteLoss(kCut, QStringLiteral("Texts longer than an Excel cell holds "
                                                  "(32,767 characters), cut: %1."));
                    text = text.left(kMaxText);
                }
                m_utf8.resize(0);
                appendUtf8(m_utf8, text);
                check(worksheet_write_string(m_sheet, r, c, m_utf8.constData(),
                                             text.contains(u'\n') ? m_wrap : nullptr));
                break;
            }
            case ExportCell::Kind::Integer:
                check(worksheet_write_number(m_sheet, r, c, double(cell.integer), nullptr));
                break;
            case ExportCell::Kind::Number:
                check(worksheet_write_number(m_sheet, r, c, cell.number, nullptr));
                break;
            case ExportCell::Kind::Money:
                check(worksheet_write_number(m_sheet, r, c, double(cell.integer) / 10000.0,
                                             m_moneyFormat));
                break;
            case ExportCell::Kind::Boolean:
                check(worksheet_write_boolean(m_sheet, r, c, cell.integer ? 1 : 0, nullptr));
                break;
            case ExportCell::Kind::Date: {
                const ExportDate& d = cell.date;
                // Excel counts days from 1900 with a false 29 February: earlier dates as text.
                if (d.year < 1900 || (d.year == 1900 && d.month < 3)) {
                    m_utf8.resize(0);
                    appendPlain(m_utf8, cell, false);
                    check(worksheet_write_string(m_sheet, r, c, m_utf8.constData(), nullptr));
                } else {
                    check(worksheet_write_number(m_sheet, r, c, d.serial(),
                                                 d.hasTime() ? m_dateTimeFormat : m_dateFormat));
                }
                break;
            }
            }
        }
        checkRows();
    }

    void commit() override
    {
        checkRows();
        // What the library still holds of the rows goes out now, where a failure is seen.
        if (m_sheet && m_sheet->optimize_tmpfile && std::fflush(m_sheet->optimize_tmpfile) != 0)
            throw m_file.failure(causeOf(errno));
        lxw_workbook* workbook = m_workbook;
        m_workbook = nullptr;
        errno = 0;
        const lxw_error error = workbook_close(workbook);
        const int cause = errno;
        if (error != LXW_NO_ERROR) {
            const int known = causeOf(cause);
            throw known != 0 ? m_file.failure(known)
                             : m_file.failure(QString::fromUtf8(lxw_strerror(error)));
        }
        m_file.commit();
    }

private:
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            throw m_file.failure(QString::fromUtf8(lxw_strerror(error)));
    }

    // The library writes the rows to its temporary data without looking at the result: a
    // failure there is found here, before a workbook without them could be called done.
    void checkRows() const
    {
        if (m_sheet && m_sheet->optimize_tmpfile && std::ferror(m_sheet->optimize_tmpfile))
            throw m_file.failure(causeOf(errno) != 0 ? causeOf(errno) : EIO);
    }

    // The system error behind a failed write of the library, as far as it can be told: the one
    // it left, or a full disk where the disk has no room left; 0 when unknown.
    int causeOf(int error) const
    {
        switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
        case EACCES:
        case EPERM:
        case EROFS:
            return error;
        default:
            break;
        }
        struct statvfs disk {};
        if (::statvfs(m_tmpdir.constData(), &disk) == 0 && disk.f_bavail == 0)
            return ENOSPC;
        return 0;
    }

    ExportSettings m_settings;
    AtomicFile m_file;
    QByteArray m_tmpdir;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_bold = nullptr;
    lxw_format* m_dateFormat = nullptr;
    lxw_format* m_dateTimeFormat = nullptr;
    lxw_format* m_moneyFormat = nullptr;
    lxw_format* m_wrap = nullptr; // texts with line breaks
    QByteArray m_generator;
    QByteArray m_titleUtf8;
    QByteArray m_utf8;
    lxw_row_t m_row = 0;
};

// --- Lotus 1-2-3 and Quattro Pro ----------------------------------------------------------------

// The upper half of the DOS code page 437, which the worksheet readers take labels in.
constexpr char16_t kCp437[] = u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
                              u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
                              u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(std::size(kCp437) == 129);

/// A worksheet of release 2 of Lotus 1-2-3 (.wk1) or of Quattro Pro for DOS (.wq1): records of
/// a type, a length and the data. Labels are in code page 437 with CR LF line breaks; numbers
/// are floating point, money with a currency format; dates that are whole days are day numbers
/// with a date format, dates with a time are labels as text files write them. Such a worksheet
/// holds 8,192 rows and 256 columns; a Lotus 1-2-3 label 240 characters, a Quattro Pro label
/// 255.
class WorksheetWriter final : public TableWriter {
public:
    static constexpr long long kMaxRows = 8192;
    static constexpr int kMaxColumns = 256;

    WorksheetWriter(const QString& fileName, const ExportSettings& settings, bool quattro)
        : m_settings(settings), m_file(fileName), m_quattro(quattro)
    {}

    void begin(const QStringList& captions, long long rows) override
    {
        const long long first = m_settings.captions ? 2 : 0;
        const QString program = m_quattro ? QStringLiteral("A Quattro Pro worksheet")
                                          : QStringLiteral("A Lotus 1-2-3 worksheet");
        if (first + rows > kMaxRows)
            throw FileError(QStringLiteral("%1 holds at most %L2 rows; %L3 rows cannot be "
                                           "exported to it. Choose another format.")
                                .arg(program)
                                .arg(kMaxRows - first)
                                .arg(rows));
        if (captions.size() > kMaxColumns)
            throw FileError(QStringLiteral("%1 holds at most %2 columns. Choose fewer columns.")
                                .arg(program)
                                .arg(kMaxColumns));
        record(0x0000, le16(m_quattro ? 0x5120 : 0x0406));
        // The active range: columns and rows in use.
        const long long last = std::max<long long>(first + rows - 1, 0);
        record(0x0006, le16(0) + le16(0) +
                           le16(quint16(std::max<qsizetype>(captions.size(), 1) - 1)) +
                           le16(quint16(last)));
        if (m_settings.captions) {
            for (qsizetype i = 0; i < captions.size(); ++i)
                label(int(i), 0, captions.at(i));
            m_row = 2;
        }
    }

    void writeRow(const ExportRow& row) override
    {
        const int r = m_row++;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const ExportCell& cell = row[i];
            const int c = int(i);
            if (blankZero(cell, m_settings.zeroAsBlank))
                continue;
            switch (cell.kind) {
            case ExportCell::Kind::Null:
                break;
            case ExportCell::Kind::Text:
                if (!cell.text.isEmpty())
                    label(c, r, cell.text);
                break;
            case ExportCell::Kind::Integer:
                number(c, r, double(cell.integer), kGeneral);
                break;
            case ExportCell::Kind::Number:
                number(c, r, cell.number, kGeneral);
                break;
            case ExportCell::Kind::Money:
                number(c, r, double(cell.integer) / 10000.0, kCurrency);
                break;
            case ExportCell::Kind::Boolean:
            case ExportCell::Kind::Date: {
                const ExportDate& d = cell.date;
                // Day numbers count from 1900 with a false 29 February.
                if (cell.kind == ExportCell::Kind::Date && !d.hasTime() &&
                    (d.year > 1900 || (d.year == 1900 && d.month >= 3))) {
                    number(c, r, d.serial(), kDate);
                } else {
                    label(c, r, exportText(cell, false));
                }
                break;
            }
            }
        }
        m_file.flush();
    }

    void commit() override
    {
        record(0x0001, QByteArray());
        m_file.commit();
    }

private:
    // Cell formats: protected, then general, currency with two places, long international date.
    static constexpr quint8 kGeneral = 0xFF;
    static constexpr quint8 kCurrency = 0xA2;
    static constexpr quint8 kDate = 0xF9;

    static QByteArray le16(quint16 v)
    {
        const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
        return QByteArray(bytes, 2);
    }

    void record(quint16 type, const QByteArray& data)
    {
        QByteArray& o = m_file.buffer();
        o.append(le16(type));
        o.append(le16(quint16(data.size())));
        o.append(data);
    }

    QByteArray cell(quint8 format, int column, int row) const
    {
        return QByteArray(1, char(format)) + le16(quint16(column)) + le16(quint16(row));
    }

    void number(int column, int row, double value, quint8 format)
    {
        QByteArray data = cell(format, column, row);
        char bits[8];
        qToLittleEndian(value, bits);
        data.append(bits, 8);
        record(0x000E, data);
    }

    void label(int column, int row, const QString& text)
    {
        // Quattro Pro gives the length in a byte of its own after the alignment prefix, so it
        // holds 255 bytes; a label of Lotus 1-2-3 holds 240 characters.
        const qsizetype limit = m_quattro ? 255 : 240;
        QByteArray bytes;
        bool replaced = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            char one[2] = {0, 0};
            qsizetype n = 1;
            if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                one[0] = '\r';
                one[1] = '\n';
                n = 2;
            } else if (c >= 0x20 && c < 0x7F) {
                one[0] = char(c);
            } else if (const char16_t* hit =
                           c >= 0x80 ? std::char_traits<char16_t>::find(kCp437, 128, c) : nullptr) {
                one[0] = char(0x80 + (hit - kCp437));
            } else {
                if (text[i].isHighSurrogate() && i + 1 < text.size() &&
                    text[i + 1].isLowSurrogate())
                    ++i;
                one[0] = '?';
                replaced = true;
            }
            if (bytes.size() + n > limit) {
                noteLoss(kCut, m_quattro ? QStringLiteral("Texts longer than a Quattro Pro label "
                                                          "holds (255 characters), cut: %1.")
                                         : QStringLiteral("Texts longer than a Lotus 1-2-3 label "
                                                          "holds (240 characters), cut: %1."));
                break;
            }
            bytes.append(one, n);
        }
        if (replaced)
            noteLoss(kReplaced,
                     QStringLiteral("Texts with characters that a DOS worksheet cannot hold: %1. "
                                    "Those characters were written as \"?\"; choose another "
                                    "format to keep them."));
        QByteArray data = cell(kGeneral, column, row);
        data.append('\'');
        if (m_quattro)
            data.append(char(bytes.size()));
        data.append(bytes);
        data.append('\0');
        record(0x000F, data);
    }

    ExportSettings m_settings;
    ByteFile m_file;
    bool m_quattro;
    int m_row = 0;
};

} // namespace

std::unique_ptr<TableWriter> makeXlsxWriter(const QString& fileName, const ExportSettings& settings)
{
    return std::make_unique<XlsxWriter>(fileName, settings);
}

std::unique_ptr<TableWriter> makeWorksheetWriter(const QString& fileName,
                                                 const ExportSettings& settings, bool quattro)
{
    return std::make_unique<WorksheetWriter>(fileName, settings, quattro);
}

} // namespace ty3::fileio::internal

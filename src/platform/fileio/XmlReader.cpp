/*
 * Turns an XML file into rows, in one of two ways: an Excel 2003 XML workbook is read by its rows
 * and cells, and any other XML by picking the repeated element that best looks like a record and
 * taking its attributes and text-only child elements as columns. The constructor runs scan as a
 * first pass over the whole file, which checks that it is well-formed, learns the kind of file
 * and, for plain XML, the record path and its fields; it then rewinds and re-attaches the file for
 * the second pass. readRow then streams one record or worksheet row per call. Both passes share
 * m_file and m_xml, so scan must finish before any row is read.
 */
#include "platform/fileio/XmlReader.h"

#include "platform/core/Errors.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace ty3::fileio {

namespace {

// Identifies an Excel 2003 XML workbook by its root element's namespace; elements in the schema
// namespace below the root are skipped in the first pass, and attributes in the instance namespace
// are never taken as fields.
const QString kSpreadsheetNs = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
const QString kSchemaNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kInstanceNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
// Enough for any real export; a file past it is damaged or made to exhaust memory.
constexpr int kMaxPaths = 4096;

/// What the first pass learns of the elements at one path.
struct PathStat {
    // How many elements were met at this path.
    int count = 0;
    // The 1-based place of this path among the paths in the order they were first met; the last
    // tie-breaker when ranking.
    int order = 0;
    // The number of open elements, this one included, so the root is 1.
    int depth = 0;
    bool content = false; // child elements or attributes
    // Set once a new field was refused because kMaxFields were already known; a record at this
    // path is then refused.
    bool tooWide = false;
    QString name;
    // Attribute and child element names in the order first met; seen keeps each name in once.
    QStringList fields;
    QSet<QString> seen;
    QSet<QString> leaves;   // fields that are attributes or elements holding only text
    QSet<QString> branches; // child elements that hold elements, in any of these elements

    /// The fields that hold a value each: attributes, and child elements of text alone
    /// everywhere (an element that holds others is a part of the record, no value of it).
    QStringList textFields() const
    {
        QStringList out;
        for (const QString& f : fields) {
            // Example: a <book> with attribute id, text child <title> and a <disk> holding <n>
            // gives id and title, but not disk.
            if (leaves.contains(f) && !branches.contains(f))
                out << f;
        }
        return out;
    }

    void addField(const QString& field)
    {
        if (seen.contains(field))
            return;
        // Stops adding at kMaxFields so a file with endless distinct names cannot grow the list,
        // and marks the path instead.
        if (fields.size() >= XmlReader::kMaxFields) {
            tooWide = true;
            return;
        }
        seen.insert(field);
        fields << field;
    }
};

// Prefers the attribute in the spreadsheet namespace (ss:Index) and falls back to the unqualified
// name when that value is empty or absent.
QString spreadsheetAttribute(const QXmlStreamAttributes& attributes, const QString& name)
{
    const QStringView v = attributes.value(kSpreadsheetNs, name);
    return v.isEmpty() ? attributes.value(name).toString() : v.toString();
}

} // namespace

XmlReader::XmlReader(const QString& fileName, bool headerRow, qint64 headerLine,
                     const QString& recordPath)
    : SheetReader(fileName, headerRow, headerLine), m_openedHeaderRow(headerRow),
      m_openedHeaderLine(headerLine), m_file(fileName)
{
    // Throws FileError for files that cannot be opened, are empty, are not well-formed or hold no
    // usable record, so a reader is never built on such a file.
    scan(recordPath);
    // The second pass reads the rows.
    m_file.seek(0);
    // Setting the device again resets the stream reader, which the first pass left at the end of
    // the document.
    m_xml.setDevice(&m_file);
    m_path.clear();
    const QString shown = QFileInfo(fileName).fileName();
    // A workbook's columns come from its cells; plain XML gets the field names chosen by scan as
    // its columns.
    if (m_spreadsheet)
        start(QStringLiteral("The first worksheet of %1 holds no rows to import.").arg(shown));
    else
        startWithColumns(m_fields);
}

XmlReader::~XmlReader() = default;

// Names only the file's base name, with the parser's current line.
QString XmlReader::streamError() const
{
    return QStringLiteral("%1 is not well-formed XML (line %2): %3")
        .arg(QFileInfo(m_fileName).fileName())
        .arg(m_xml.lineNumber())
        .arg(m_xml.errorString());
}

void XmlReader::scan(const QString& wantedRecord)
{
    const QString shown = QFileInfo(m_fileName).fileName();
    if (!m_file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1 cannot be opened: %2").arg(shown, m_file.errorString()));
    // Kept for progress, which compares the read position against it.
    m_size = m_file.size();
    if (m_size == 0)
        throw FileError(QStringLiteral("%1 is empty.").arg(shown));
    m_xml.setDevice(&m_file);

    QHash<QString, PathStat> stats;
    // Paths are built from local names, e.g. "/library/book/title", so a path is unique per
    // nesting of names whatever the namespaces.
    QStringList stack;    // full paths of the open elements
    QList<bool> hadChild; // per open element: whether it holds elements
    int skipDepth = 0;    // inside an embedded schema, which describes the data and is none of it
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // The parent now holds an element, so at its end it counts as a branch of its own
            // parent, not a leaf.
            if (!hadChild.isEmpty())
                hadChild.last() = true;
            hadChild << false;
            // Only the root decides whether the file is a workbook; once it is, no statistics are
            // gathered.
            if (stack.isEmpty()) {
                m_spreadsheet = m_xml.name() == QLatin1String("Workbook") &&
                                m_xml.namespaceUri() == kSpreadsheetNs;
            }
            const QString name = m_xml.name().toString();
            const QString path =
                (stack.isEmpty() ? QString() : stack.last()) + QLatin1Char('/') + name;
            stack << path;
            // Once inside a schema element every descendant is skipped too, by counting depth
            // until its end.
            if (skipDepth > 0 || (m_xml.namespaceUri() == kSchemaNs && stack.size() > 1)) {
                ++skipDepth;
                continue;
            }
            if (m_spreadsheet)
                continue;
            auto it = stats.find(path);
            if (it == stats.end()) {
                if (stats.size() >= kMaxPaths)
                    throw FileError(
                        QStringLiteral("%1 has too many different elements to be a table.")
                            .arg(shown));
                it = stats.insert(path, PathStat());
                it->order = int(stats.size());
                it->depth = int(stack.size());
                it->name = name;
            }
            ++it->count;
            // Each attribute is a field of the element and always a leaf, as it can hold only
            // text.
            for (const QXmlStreamAttribute& a : m_xml.attributes()) {
                if (a.namespaceUri() == kInstanceNs)
                    continue;
                it->content = true;
                it->addField(a.name().toString());
                // The sets are capped at kMaxFields to bound their size; addField marks tooWide
                // for the same overflow.
                if (it->leaves.size() < kMaxFields)
                    it->leaves.insert(a.name().toString());
            }
            // The element is also a field of its parent; whether it is a leaf or a branch there is
            // only known at its end.
            if (stack.size() > 1) {
                PathStat& parent = stats[stack.at(stack.size() - 2)];
                parent.content = true;
                parent.addField(name);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            // An element that held no child elements is a leaf of its parent; its local name is
            // taken from the end of its path.
            const bool leaf = !hadChild.takeLast();
            const QString path = stack.takeLast();
            if (skipDepth > 0) {
                --skipDepth;
            } else if (!stack.isEmpty() && !m_spreadsheet) {
                PathStat& parent = stats[stack.last()];
                QSet<QString>& kind = leaf ? parent.leaves : parent.branches;
                if (kind.size() < kMaxFields)
                    kind.insert(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
            }
        }
    }
    // A parse error here means the file is not well-formed, and no row is read from it.
    if (m_xml.hasError())
        throw FileError(streamError());
    if (m_spreadsheet)
        return;

    // The record: of the elements that repeat, the one with the most fields that hold a value
    // each (attributes, elements of text only), so that a record's nested parts (its disks) do
    // not take its place. Failing that, a repeated element of bare text (a list of names), or
    // the element with the most such fields (a file that holds one record).
    QHash<const PathStat*, QStringList> textFields;
    QList<std::pair<QString, const PathStat*>> ranked;
    for (auto it = stats.cbegin(); it != stats.cend(); ++it) {
        const PathStat& s = it.value();
        // Bare: a repeated non-root element with neither attributes nor children, such as each
        // <name> in a list of names.
        const bool bare = s.count > 1 && !s.content && s.depth >= 2;
        const QStringList& values = textFields[&s] = s.textFields();
        if (!values.isEmpty() || bare)
            ranked.append({it.key(), &s});
    }
    // Ranking example: <library> holding two <book id=..><title/><disk><n/></disk></book>; book is
    // repeated with 2 value fields (id, title), disk repeated with 1 (n), title and n bare. Order:
    // book, disk, then title before n as both count 2 and title is shallower.
    std::sort(ranked.begin(), ranked.end(), [&textFields](const auto& x, const auto& y) {
        const PathStat& a = *x.second;
        const PathStat& b = *y.second;
        const qsizetype aValues = textFields.value(&a).size();
        const qsizetype bValues = textFields.value(&b).size();
        const bool aRepeated = a.count > 1 && aValues > 0;
        const bool bRepeated = b.count > 1 && bValues > 0;
        // Repeated elements with value fields come before everything else.
        if (aRepeated != bRepeated)
            return aRepeated;
        // A bare element counts as one field, its own text.
        const qsizetype aFields = std::max<qsizetype>(1, aValues);
        const qsizetype bFields = std::max<qsizetype>(1, bValues);
        if (aFields != bFields)
            return aFields > bFields;
        if (a.count != b.count)
            return a.count > b.count;
        if (a.depth != b.depth)
            return a.depth < b.depth;
        return a.order < b.order;
    });
    // The offered choices follow the ranking, at most kMaxChoices of them; a bare element's only
    // field is its own name.
    for (const auto& [path, stat] : std::as_const(ranked)) {
        if (m_choices.size() >= kMaxChoices)
            break;
        m_choices << RecordChoice{path, stat->count,
                                  stat->content ? textFields.value(stat) : QStringList{stat->name}};
    }
    const PathStat* best = nullptr;
    QString bestPath;
    // A record path asked for by the caller overrides the ranking, but must be a path met in the
    // file.
    if (!wantedRecord.isEmpty()) {
        const auto it = stats.constFind(wantedRecord);
        if (it == stats.cend())
            throw FileError(QStringLiteral("%1 has no records %2.").arg(shown, wantedRecord));
        best = &it.value();
        bestPath = it.key();
    } else if (!ranked.isEmpty()) {
        best = ranked.first().second;
        bestPath = ranked.first().first;
    }
    if (!best)
        throw FileError(QStringLiteral("%1 holds no records to import.").arg(shown));
    if (best->tooWide)
        throw FileError(QStringLiteral("The records of %1 have more than %2 different fields.")
                            .arg(shown)
                            .arg(kMaxFields));
    m_recordPath = bestPath;
    // With no attributes or children the element's own text is its single field, named after it.
    m_fields = best->content ? best->textFields() : QStringList{best->name};
    // Happens when the element holds only elements that in turn hold elements, so no field has a
    // value of its own.
    if (m_fields.isEmpty())
        throw FileError(QStringLiteral("The elements %1 of %2 hold no values of their own: "
                                       "only other elements.")
                            .arg(bestPath, shown));
}

// Must be called just after a start element is read; it always reads through the matching end, so
// the caller stays in step even on error.
QString XmlReader::elementText(QString* error)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            // Once an error is set, by this call or an earlier one sharing the same string, text
            // is dropped and an empty string returned.
            if (error->isEmpty()) {
                text += m_xml.text();
                if (text.size() > kMaxCellChars) {
                    *error =
                        QStringLiteral("A cell is longer than %1 characters").arg(kMaxCellChars);
                    text.clear();
                }
            }
            break;
        default:
            break;
        }
    }
    return text;
}

bool XmlReader::readRecord(ReadRow& row)
{
    // A bare record, e.g. path "/names/name" with the single field "name", takes its own text as
    // its one cell.
    const bool bare = m_fields.size() == 1 && m_recordPath.endsWith(QLatin1Char('/') + m_fields[0]);
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        // m_path holds only the elements outside records; a record and everything in it are
        // consumed below, so they never reach it.
        if (t == QXmlStreamReader::EndElement) {
            m_path.removeLast();
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QString path = (m_path.isEmpty() ? QString() : m_path.last()) + QLatin1Char('/') +
                             m_xml.name().toString();
        // Any other element is entered and remembered, so its children get full paths.
        if (path != m_recordPath) {
            m_path << path;
            continue;
        }
        row = ReadRow();
        row.line = m_xml.lineNumber();
        // One empty cell per field, so a field missing from a record stays empty.
        row.cells = QStringList(m_fields.size());
        const QXmlStreamAttributes attributes = m_xml.attributes();
        bool hasChildren = false;
        for (const QXmlStreamAttribute& a : attributes) {
            // Attributes match fields by local name.
            const qsizetype i = m_fields.indexOf(a.name());
            if (i >= 0 && a.namespaceUri() != kInstanceNs)
                row.cells[i] = a.value().toString();
        }
        QString error;
        qsizetype rowChars = 0;
        int depth = 1;
        QString ownText;
        while (depth > 0 && !m_xml.atEnd()) {
            const QXmlStreamReader::TokenType u = m_xml.readNext();
            if (u == QXmlStreamReader::StartElement) {
                hasChildren = true;
                // Children that are not fields, such as nested branches, still have their text
                // read and counted toward the row's length.
                const qsizetype i = m_fields.indexOf(m_xml.name());
                const QString text = elementText(&error);
                // rowChars sums every child's text, so the row limit holds across all its fields.
                rowChars += text.size();
                if (error.isEmpty() && rowChars > kMaxRowChars)
                    error = rowTooLong();
                if (i >= 0 && error.isEmpty()) {
                    // A field given twice keeps both values, one to a line.
                    row.cells[i] =
                        row.cells[i].isEmpty() ? text : row.cells[i] + QLatin1Char('\n') + text;
                }
            } else if (u == QXmlStreamReader::EndElement) {
                --depth;
            } else if (bare && (u == QXmlStreamReader::Characters ||
                                u == QXmlStreamReader::EntityReference)) {
                ownText += m_xml.text();
                if (ownText.size() > kMaxCellChars) {
                    error =
                        QStringLiteral("A cell is longer than %1 characters").arg(kMaxCellChars);
                    ownText.clear();
                }
            }
        }
        // The record's own text counts only when it held no child elements.
        if (bare && !hasChildren)
            row.cells[0] = ownText;
        // A parse error wins over a length error; either way the row keeps its line and loses its
        // cells, and is still returned so the caller can report it.
        if (m_xml.hasError()) {
            row.cells.clear();
            row.error = streamError();
        } else if (!error.isEmpty()) {
            row.cells.clear();
            row.error = error;
        }
        return true;
    }
    return false;
}

bool XmlReader::readSpreadsheetRow(ReadRow& row)
{
    // m_inWorksheet persists between calls, so later rows continue inside the same first
    // worksheet.
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && m_inWorksheet &&
            m_xml.name() == QLatin1String("Worksheet"))
            return false; // the first worksheet only
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (m_xml.name() == QLatin1String("Worksheet")) {
            m_inWorksheet = true;
            continue;
        }
        // Rows are only taken inside a worksheet; anything before the first one is passed over.
        if (!m_inWorksheet || m_xml.name() != QLatin1String("Row"))
            continue;
        row = ReadRow();
        row.line = m_xml.lineNumber();
        QString error;
        qsizetype rowChars = 0;
        int depth = 1;
        while (depth > 0 && !m_xml.atEnd()) {
            const QXmlStreamReader::TokenType u = m_xml.readNext();
            if (u == QXmlStreamReader::EndElement) {
                --depth;
                continue;
            }
            if (u != QXmlStreamReader::StartElement)
                continue;
            if (m_xml.name() != QLatin1String("Cell")) {
                elementText(&error);
                continue;
            }
            const QXmlStreamAttributes cellAttributes = m_xml.attributes();
            bool ok = false;
            // Index is 1-based and optional; without it the cell follows the previous one.
            const qlonglong index =
                spreadsheetAttribute(cellAttributes, QStringLiteral("Index")).toLongLong(&ok);
            const qlonglong merge =
                spreadsheetAttribute(cellAttributes, QStringLiteral("MergeAcross")).toLongLong();
            // Example: the last cell sat in column 2 and Index is 5, so two empty cells are added
            // and this one lands in column 5.
            if (ok && (index < 1 || index > kMaxColumns)) {
                error = QStringLiteral("A cell is in column %1, past the last column").arg(index);
            } else if (ok) {
                while (row.cells.size() < index - 1)
                    row.cells << QString();
            }
            // The cell's value is in its Data element; comments and names beside it are not.
            QString value;
            int cellDepth = 1;
            while (cellDepth > 0 && !m_xml.atEnd()) {
                const QXmlStreamReader::TokenType v = m_xml.readNext();
                if (v == QXmlStreamReader::EndElement) {
                    --cellDepth;
                } else if (v == QXmlStreamReader::StartElement) {
                    // Every child of the cell is read through its end; only the Data element's
                    // text becomes the value.
                    const bool data = m_xml.name() == QLatin1String("Data");
                    const QString type =
                        spreadsheetAttribute(m_xml.attributes(), QStringLiteral("Type"));
                    const QString text = elementText(&error);
                    if (!data)
                        continue;
                    value = text;
                    if (type == QLatin1String("Number")) {
                        bool isNumber = false;
                        // Numbers are rewritten by numberText; text that does not parse as a
                        // number is kept as it was.
                        const double d = text.trimmed().toDouble(&isNumber);
                        if (isNumber)
                            value = numberText(d);
                    } else if (type == QLatin1String("DateTime")) {
                        QDateTime when = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
                        if (when.isValid())
                            value = dateTimeText(when);
                    } else if (type == QLatin1String("Boolean")) {
                        // Only "1" is true; any other text, empty included, gives False.
                        value = text.trimmed() == QLatin1String("1") ? QStringLiteral("True")
                                                                     : QStringLiteral("False");
                    }
                }
            }
            // The cell and its MergeAcross columns must fit: with 3 cells already and MergeAcross
            // 2 the row needs 6 columns. A cell that does not fit is left out and the rest of the
            // row is still read.
            if (row.cells.size() + 1 + std::max<qlonglong>(0, merge) > kMaxColumns) {
                if (error.isEmpty())
                    error = QStringLiteral("The row has more than %1 columns").arg(kMaxColumns);
                continue;
            }
            rowChars += value.size();
            // Once the row is too long its cells are dropped, but the remaining cells are still
            // read to reach the row's end.
            if (rowChars > kMaxRowChars) {
                if (error.isEmpty())
                    error = rowTooLong();
                row.cells.clear();
                continue;
            }
            // A merged cell keeps its value in its first column and leaves empty cells for the
            // columns it spans.
            row.cells << value;
            for (qlonglong i = 0; i < merge; ++i)
                row.cells << QString();
        }
        if (m_xml.hasError()) {
            row.cells.clear();
            row.error = streamError();
        } else if (!error.isEmpty()) {
            row.cells.clear();
            row.error = error;
        }
        return true;
    }
    return false;
}

bool XmlReader::readRow(ReadRow& row)
{
    // After the input is exhausted or a parse error is reported, every call returns false.
    if (m_done)
        return false;
    const bool got = m_spreadsheet ? readSpreadsheetRow(row) : readRecord(row);
    // A row read before a parse error already carries that error; it is returned, and the next
    // call ends the reading.
    if (got && !m_xml.hasError())
        return true;
    m_done = true;
    if (got)
        return true;
    // The error came while passing over elements between rows, so it is reported as a row of its
    // own.
    if (m_xml.hasError()) {
        // The file changed since it was checked; say so once and stop.
        row = ReadRow();
        row.line = m_xml.lineNumber();
        row.error = streamError();
        return true;
    }
    return false;
}

double XmlReader::progress() const
{
    if (m_done || m_size <= 0)
        return 1.0;
    // The position of the file against its size at open, clamped to 1 should the file have grown
    // since.
    return std::min(1.0, double(m_file.pos()) / double(m_size));
}

} // namespace ty3::fileio

/*
 * Reads an HTML page through libxml2's push SAX parser, fed 64 KiB at a time. The SAX callbacks in
 * Parser keep a stack of open tables, build each cell's text and each row, and queue the finished
 * rows of one chosen table. readRow feeds chunks until a row is queued or the parse is over. The
 * constructor picks the character set and then calls start(), which already pulls rows through
 * readRow to find the first row.
 */
#include "platform/fileio/HtmlReader.h"

#include "platform/core/Errors.h"
#include "platform/fileio/TextReader.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

namespace ty3::fileio {

namespace {

// readRow reads one chunk per round and stops as soon as the callbacks have queued a row, so a
// large page is never held whole.
constexpr qint64 kChunk = 64 * 1024;
// A colspan past this is a damaged or hostile page, not a table to import.
constexpr int kMaxSpan = 1000;

// A length of -1 takes the text up to its terminating zero byte.
QString fromXml(const xmlChar* text, int length = -1)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text), length);
}

// Tag and attribute names match case-insensitively; a null name never matches.
bool named(const xmlChar* name, const char* what)
{
    return name && xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(what)) == 0;
}

} // namespace

// The SAX state: a stack of open tables, each with the row and cell being read, and the queue of
// finished rows of the chosen table.
struct HtmlReader::Parser {
    struct Table {
        int id = 0;
        bool inRow = false;
        bool inCell = false;
        bool rowHasTable = false; // the row holds a table of its own: it lays out the page
        qint64 rowLine = 0;
        QStringList cells;
        QString cell;
        bool pendingSpace = false;
        int span = 1;
        QString error;
        // The characters of the row's finished cells so far, checked against kMaxRowChars.
        qsizetype rowChars = 0;
    };

    htmlParserCtxtPtr ctxt = nullptr;
    std::vector<Table> tables;
    int lastId = 0;
    int chosen = 0; // the id of the table whose rows are read; 0 until one is found
    // Set when the chosen table closes or the input ends; every callback then returns at once, so
    // later tables are passed over.
    bool done = false;
    std::deque<ReadRow> rows;

    // The document libxml may have built is freed before the context that points to it.
    ~Parser()
    {
        if (ctxt) {
            if (ctxt->myDoc)
                xmlFreeDoc(ctxt->myDoc);
            htmlFreeParserCtxt(ctxt);
        }
    }

    static Parser* of(void* ctx) { return static_cast<Parser*>(ctx); }

    // A cell with colspan 3 adds its trimmed text and then two empty cells, so "a" and then "b"
    // spanning 3 give "a", "b", "", "". Only the first error of a row is kept, and a row with an
    // error yields no cells.
    void finishCell(Table& t)
    {
        if (!t.inCell)
            return;
        t.inCell = false;
        t.rowChars += t.cell.size();
        if (t.cells.size() + t.span > kMaxColumns) {
            if (t.error.isEmpty())
                t.error = QStringLiteral("The row has more than %1 columns").arg(kMaxColumns);
        } else if (t.rowChars > kMaxRowChars) {
            if (t.error.isEmpty())
                t.error = rowTooLong();
            t.cells.clear();
        } else {
            t.cells << t.cell.trimmed();
            for (int i = 1; i < t.span; ++i)
                t.cells << QString();
        }
        t.cell.clear();
        t.pendingSpace = false;
    }

    void finishRow(Table& t)
    {
        if (!t.inRow)
            return;
        finishCell(t);
        t.inRow = false;
        // The first row that has cells and holds no nested table picks its table; rows of every
        // other table are dropped.
        if (!chosen && !t.rowHasTable && !t.cells.isEmpty())
            chosen = t.id;
        if (chosen == t.id) {
            ReadRow r;
            r.line = t.rowLine;
            r.error = t.error;
            if (r.error.isEmpty())
                r.cells = t.cells;
            rows.push_back(std::move(r));
        }
        t.cells.clear();
        t.rowChars = 0;
        t.error.clear();
        t.rowHasTable = false;
    }

    void startRow(Table& t)
    {
        finishRow(t);
        t.inRow = true;
        // The line where the row starts, which start() compares with the header line the user
        // chose.
        t.rowLine = xmlSAX2GetLineNumber(ctxt);
    }

    static void onStart(void* ctx, const xmlChar* name, const xmlChar** atts)
    {
        Parser* p = of(ctx);
        if (p->done)
            return;
        if (named(name, "table")) {
            // The outer row now holds a table, so it lays out the page and cannot choose its own
            // table.
            if (!p->tables.empty() && p->tables.back().inRow)
                p->tables.back().rowHasTable = true;
            Table t;
            t.id = ++p->lastId;
            p->tables.push_back(std::move(t));
            return;
        }
        if (p->tables.empty())
            return;
        Table& t = p->tables.back();
        if (named(name, "tr")) {
            p->startRow(t);
        } else if (named(name, "td") || named(name, "th")) {
            // A cell with no <tr> before it opens a row itself.
            if (!t.inRow)
                p->startRow(t);
            // HTML may leave out </td>, so a new cell closes the one still open.
            p->finishCell(t);
            t.inCell = true;
            t.span = 1;
            for (const xmlChar** a = atts; a && a[0]; a += 2) {
                if (named(a[0], "colspan") && a[1]) {
                    bool ok = false;
                    const int span = fromXml(a[1]).trimmed().toInt(&ok);
                    // A value that is not a number, or is 1 or less, keeps the span at 1; "5000"
                    // becomes kMaxSpan, 1000.
                    if (ok && span > 1)
                        t.span = std::min(span, kMaxSpan);
                }
            }
        } else if (named(name, "br") && t.inCell) {
            p->append(t, QStringLiteral("\n"), true);
        }
    }

    static void onEnd(void* ctx, const xmlChar* name)
    {
        Parser* p = of(ctx);
        if (p->done || p->tables.empty())
            return;
        Table& t = p->tables.back();
        // Closing the chosen table ends the import; closing any other table only drops it from the
        // stack.
        if (named(name, "table")) {
            p->finishRow(t);
            const int id = t.id;
            p->tables.pop_back();
            if (id == p->chosen)
                p->done = true;
        } else if (named(name, "tr")) {
            p->finishRow(t);
        } else if (named(name, "td") || named(name, "th")) {
            p->finishCell(t);
        }
    }

    static void onText(void* ctx, const xmlChar* text, int length)
    {
        Parser* p = of(ctx);
        if (p->done || p->tables.empty() || !p->tables.back().inCell)
            return;
        p->append(p->tables.back(), fromXml(text, length), false);
    }

    // Adds text as a browser shows it: white space (a no-break space too) collapsed to one space.
    void append(Table& t, const QString& text, bool lineBreak)
    {
        // Once the row has an error, the text of its further cells is thrown away.
        if (!t.error.isEmpty())
            return;
        if (lineBreak) {
            t.cell += QLatin1Char('\n');
            t.pendingSpace = false;
        } else {
            for (const QChar c : text) {
                if (c.isSpace()) {
                    t.pendingSpace = true;
                    continue;
                }
                // No space goes at the start of a cell or right after a line break: "  a \n b"
                // gives "a b".
                if (t.pendingSpace && !t.cell.isEmpty() && !t.cell.endsWith(QLatin1Char('\n')))
                    t.cell += QLatin1Char(' ');
                t.pendingSpace = false;
                t.cell += c;
            }
        }
        // The cell is emptied and the error stands for the whole row, which finishRow then queues
        // without cells.
        if (t.cell.size() > kMaxCellChars) {
            t.error = QStringLiteral("A cell is longer than %1 characters").arg(kMaxCellChars);
            t.cell.clear();
        }
    }

    // Discards a block of text, such as the contents of a script or style sheet.
    static void ignore(void*, const xmlChar*, int) {}
};

HtmlReader::HtmlReader(const QString& fileName, bool headerRow, qint64 headerLine)
    : SheetReader(fileName, headerRow, headerLine), m_openedHeaderRow(headerRow),
      m_openedHeaderLine(headerLine), m_file(fileName), m_parser(std::make_unique<Parser>())
{
    const QString shown = QFileInfo(fileName).fileName();
    if (!m_file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("%1 cannot be opened: %2").arg(shown, m_file.errorString()));
    m_size = m_file.size();
    if (m_size == 0)
        throw FileError(QStringLiteral("%1 is empty.").arg(shown));

    htmlSAXHandler sax{};
    sax.startElement = &Parser::onStart;
    sax.endElement = &Parser::onEnd;
    sax.characters = &Parser::onText;
    sax.cdataBlock = &Parser::ignore; // the text of scripts and style sheets
    m_parser->ctxt =
        htmlCreatePushParserCtxt(&sax, m_parser.get(), nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
    if (!m_parser->ctxt)
        throw FileError(QStringLiteral("%1 cannot be read: out of memory.").arg(shown));
    // RECOVER keeps going through broken markup; NONET lets the parser fetch nothing from the
    // network.
    htmlCtxtUseOptions(m_parser->ctxt, HTML_PARSE_RECOVER | HTML_PARSE_NOERROR |
                                           HTML_PARSE_NOWARNING | HTML_PARSE_NONET);

    // A page that names its character set (byte order mark, <meta charset>) is read in it;
    // otherwise the bytes decide, as for text files.
    const QByteArray sample = m_file.peek(4096);
    static const QRegularExpression charset(QStringLiteral("<meta[^>]*charset"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The byte order marks of UTF-8, UTF-16LE and UTF-16BE. Decoding as Latin-1 maps each byte to
    // one character, so the pattern can search raw bytes.
    const bool declared = sample.startsWith("\xEF\xBB\xBF") || sample.startsWith("\xFF\xFE") ||
                          sample.startsWith("\xFE\xFF") ||
                          charset.match(QString::fromLatin1(sample)).hasMatch();
    if (!declared) {
        const char* name =
            isValidUtf8(sample.constData(), sample.size(), true) ? "UTF-8" : "windows-1252";
        if (xmlCharEncodingHandlerPtr h = xmlFindCharEncodingHandler(name))
            xmlSwitchToEncoding(m_parser->ctxt, h);
    }
    // Parsing starts here: start() calls readRow until it finds a row that is not empty.
    start(QStringLiteral("%1 holds no table with rows to import.").arg(shown));
}

HtmlReader::~HtmlReader() = default;

bool HtmlReader::readRow(ReadRow& row)
{
    Parser& p = *m_parser;
    while (p.rows.empty()) {
        if (p.done || !m_file.isOpen())
            return false;
        const QByteArray chunk = m_file.read(kChunk);
        // An empty read before the end of the file is a read error, not the end.
        if (chunk.isEmpty() && !m_file.atEnd())
            throw FileError(QStringLiteral("%1 cannot be read further: %2")
                                .arg(QFileInfo(m_fileName).fileName(), m_file.errorString()));
        const bool last = chunk.isEmpty();
        // A zero-length last chunk tells libxml that the input is over, and it sends the callbacks
        // still pending.
        htmlParseChunk(p.ctxt, chunk.constData(), int(chunk.size()), last ? 1 : 0);
        if (last) {
            // Tables left open at the end of a cut-off page give what they hold.
            while (!p.tables.empty() && !p.done) {
                p.finishRow(p.tables.back());
                if (p.tables.back().id == p.chosen)
                    p.done = true;
                p.tables.pop_back();
            }
            p.done = true;
            m_file.close();
        }
    }
    if (p.chosen == 0 && p.rows.empty())
        return false;
    row = std::move(p.rows.front());
    p.rows.pop_front();
    return true;
}

double HtmlReader::progress() const
{
    // A closed file means that reading is over.
    if (!m_file.isOpen() || m_size <= 0)
        return 1.0;
    return std::min(1.0, double(m_file.pos()) / double(m_size));
}

} // namespace ty3::fileio

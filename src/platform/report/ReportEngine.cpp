/*
 * Lays a report layout out over its data into a ReportDocument of pages with draw ops.
 * ReportEngine::run picks the paper and builds a Runner, which makes a Scope for the layout (group
 * fields, group bands, running sums), walks the pipeline's rows printing title, group headers,
 * detail, group footers and summary, and hands each band to place(). layoutBand turns a band into
 * a Block: Metrics wraps text at the fixed measuring resolution, elements move down with what they
 * shift relative to or the region holding them, and stretching regions grow. place() puts blocks
 * on pages and into columns, cutting them with breakPoint and splitAt when they do not fit, while
 * startPage and finishPage add page and column headers and footers. Page numbers and counts are
 * filled in only after the last page, once the count is known.
 */
#include "platform/report/ReportEngine.h"

#include "platform/core/Money.h"
#include "platform/data/DataSet.h"
#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportFormat.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

namespace ty3::report {

// --- ReportData ------------------------------------------------------------------------------

void ReportData::add(const QString& name, DataSet* dataSet)
{
    // Pipelines are keyed by the lower-cased name, so lookups ignore case; m_names keeps the first
    // spelling in the order added, and adding a name again replaces its data set without listing
    // it twice.
    if (!m_pipelines.contains(name.toLower()))
        m_names.append(name);
    m_pipelines.insert(name.toLower(), dataSet);
}

DataSet* ReportData::find(const QString& name) const
{
    // Case-insensitive lookup; a name never added gives null, which get() turns into an error.
    return m_pipelines.value(name.toLower()).data();
}

DataSet* ReportData::get(const QString& name) const
{
    DataSet* ds = find(name);
    // A missing pipeline becomes a ReportError the user can read, rather than a null handed on to
    // the caller.
    if (!ds)
        throw ReportError(
            QStringLiteral("The report layout uses the data pipeline \"%1\", which this report "
                           "does not have.")
                .arg(name));
    return ds;
}

namespace {

// Tolerance for millimetre comparisons, so rounding in sums of positions neither pushes a band to
// the next page nor makes a cut a hair's breadth from an edge.
constexpr double kEps = 1e-6;
constexpr double kMmPerInch = 25.4;
// Text is measured at one resolution so that line breaks do not depend on the device the report
// is drawn on: the engine breaks the lines and the renderer draws each one.
constexpr double kMeasureDpi = kLayoutDpi;

// Thrown when the page limit is reached: the pages so far are the document.
struct PageLimitReached {};

// A piece of a page: what to draw, relative to its own top, and how tall it is.
struct Block {
    // Can exceed the ops' extent: a band's block is at least the band's own height.
    double height = 0;
    QList<DrawOp> ops;
};

void translate(QList<DrawOp>& ops, double dx, double dy)
{
    for (DrawOp& op : ops)
        op.rect.translate(dx, dy);
}

void append(Block& into, Block b)
{
    // b's ops are shifted by into's current height so they sit below what is already there; the
    // height is then added for the next block's offset.
    translate(b.ops, 0, into.height);
    into.ops.append(std::move(b.ops));
    into.height += b.height;
}

// The largest position in (0, limit] at which the block can be cut without cutting an op that
// must stay whole and with something left to print after it; 0 when there is none. A band
// that does not grow therefore moves to the next page whole. `keptApart`: a region kept
// together may be cut (it is taller than a page).
double breakPoint(const Block& block, double limit, bool keptApart = false)
{
    // Only ops that must stay whole constrain the cut: splittable frames and lines can be cut
    // anywhere, and with keptApart the invisible keep-together guards are ignored too.
    std::vector<std::pair<double, double>> spans;
    spans.reserve(std::size_t(block.ops.size()));
    for (const DrawOp& op : block.ops) {
        if (!op.splittable && !(keptApart && op.keepTogether))
            spans.emplace_back(op.rect.top(), op.rect.bottom());
    }
    // Sorted by top, so maxBottom is always the lowest bottom of every op starting above the
    // current one.
    std::sort(spans.begin(), spans.end());
    double maxBottom = 0;
    double best = 0;
    for (const auto& [top, bottom] : spans) {
        // An op starting below the limit cannot give the cut, since the head would be taller than
        // the room.
        if (top > limit + kEps)
            break;
        // A cut at this op's top is allowed when no earlier op reaches past it and it is not at
        // the very top, where the head would be empty. Example: spans 0–5, 5–10, 8–12 with limit
        // 9: 5 qualifies, 8 does not (5–10 reaches 10), so the result is 5.
        if (top > kEps && top >= maxBottom - kEps)
            best = top;
        maxBottom = std::max(maxBottom, bottom);
    }
    return best;
}

// Cuts the block at `at`: the ops above stay in `block`, the rest move to the returned block.
Block splitAt(Block& block, double at)
{
    // The rest keeps the block's remaining height even where its ops end earlier, so the trailing
    // space of a grown band goes with it.
    Block rest;
    rest.height = block.height - at;
    QList<DrawOp> head;
    for (DrawOp& op : block.ops) {
        const QRectF r = op.rect;
        // Ops ending above the cut stay; an op that must stay whole and starts above the cut also
        // stays whole in the head, even where it reaches below the cut.
        if (r.bottom() <= at + kEps || (!op.splittable && r.top() < at - kEps)) {
            head.append(std::move(op));
        } else if (r.top() >= at - kEps) {
            op.rect.translate(0, -at);
            rest.ops.append(std::move(op));
        } else {
            // A splittable op straddling the cut is drawn in two: a frame from 2 to 20 cut at 10
            // becomes 2–10 in the head and 0–10 in the rest.
            DrawOp lower = op;
            op.rect.setBottom(at);
            lower.rect = QRectF(r.left(), 0, r.width(), r.bottom() - at);
            head.append(std::move(op));
            rest.ops.append(std::move(lower));
        }
    }
    block.ops = std::move(head);
    // The head's height is the cut itself, which is what place() advances by.
    block.height = at;
    return rest;
}

// Line breaking and line heights at the measuring resolution, cached per font. A text without
// line breaks that fits its width is one line as it stands; the widths of texts seen before
// are remembered, so repeated values cost nothing.
class Metrics {
public:
    // A 1×1 image serves only as a paint device whose resolution fonts are measured at; nothing is
    // drawn on it.
    Metrics() : m_device(1, 1, QImage::Format_ARGB32)
    {
        // Dots per metre from dots per inch: 1200 / 25.4 × 1000 ≈ 47244, rounded to the nearest
        // whole.
        const int dpm = int(kMeasureDpi / kMmPerInch * 1000 + 0.5);
        m_device.setDotsPerMeterX(dpm);
        m_device.setDotsPerMeterY(dpm);
    }

    double lineHeight(const ReportFont& f) { return entry(f).lineHeight; }

    QStringList wrap(const QString& text, const ReportFont& f, double widthMm)
    {
        Entry& e = entry(f);
        // The width in device units at the measuring resolution: 50.8 mm gives 2400.
        const double width = widthMm / kMmPerInch * kMeasureDpi;
        // The fast path only takes text without hard breaks; anything with a line or paragraph
        // break goes through QTextLayout.
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
            !text.contains(QChar::LineSeparator)) {
            auto known = e.advances.constFind(text);
            if (known == e.advances.cend()) {
                const double advance = QFontMetricsF(e.font, &m_device).horizontalAdvance(text);
                // The cache is dropped whole once it passes the limit, bounding its size for
                // reports with many distinct values.
                if (e.advances.size() > kAdvanceCacheLimit)
                    e.advances.clear();
                known = e.advances.insert(text, advance);
            }
            // A fitting text is one line, with trailing spaces removed as on the wrapped path, so
            // both paths give the same line.
            if (*known <= width) {
                QString line = text;
                while (!line.isEmpty() && line.back().isSpace())
                    line.chop(1);
                return {line};
            }
        }
        QString t = text;
        // Hard breaks become Unicode line separators so QTextLayout ends a line there; CR is
        // dropped so a CRLF pair breaks only once.
        t.remove(QLatin1Char('\r'));
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(t, e.font, &m_device);
        QTextOption option;
        // Words wider than the line are broken anywhere rather than overflowing it.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line gets the full width; the layout decides where it ends, and its text is
            // read back by start and length.
            line.setLineWidth(width);
            QString s = t.mid(line.textStart(), line.textLength());
            while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar::LineSeparator))
                s.chop(1);
            lines.append(s);
        }
        layout.endLayout();
        // An empty text still yields one empty line, so callers always get at least one line.
        if (lines.isEmpty())
            lines.append(QString());
        return lines;
    }

private:
    static constexpr qsizetype kAdvanceCacheLimit = 100000;

    // Per-font cache: the font resolved for the measuring device, its line height in millimetres
    // and the measured advances of texts seen.
    struct Entry {
        ReportFont key;
        QFont font;
        double lineHeight = 0;
        QHash<QString, double> advances;
    };
    // A report uses a handful of fonts: a short list beats hashing a key for every text.
    Entry& entry(const ReportFont& f)
    {
        for (Entry& e : m_fonts) {
            if (e.key == f)
                return e;
        }
        Entry e;
        e.key = f;
        // The font is bound to the measuring device so its metrics come out at the measuring
        // resolution rather than the screen's.
        e.font = QFont(toQFont(f), &m_device);
        // Line spacing from device units to millimetres: 120 units at 1200 dpi is 2.54 mm.
        e.lineHeight = QFontMetricsF(e.font, &m_device).lineSpacing() / kMeasureDpi * kMmPerInch;
        m_fonts.push_back(std::move(e));
        return m_fonts.back();
    }

    QImage m_device;
    // A deque keeps references to existing entries valid when a new font is appended, which the
    // reference entry() returns relies on.
    std::deque<Entry> m_fonts;
};

// A running total of a Sum element.
struct Accumulator {
    // Set from the summed field's type in makeScope; chooses which of the three totals value()
    // reports.
    FieldType type = FieldType::Unknown;
    Money money;
    qint64 whole = 0;
    double real = 0;

    // Called when the sum's group starts again; report-wide sums are never reset.
    void reset()
    {
        money = Money();
        whole = 0;
        real = 0;
    }
    void add(const QVariant& v)
    {
        // Null and invalid values are skipped rather than counted as zero.
        if (!v.isValid() || v.isNull())
            return;
        // Money values go to the money total whatever the type, keeping their own arithmetic; for
        // an Integer sum, adding 3 and 4 gives whole 7.
        if (v.metaType() == QMetaType::fromType<Money>())
            money += v.value<Money>();
        else if (type == FieldType::Integer)
            whole += v.toLongLong();
        else
            real += v.toDouble();
    }
    QVariant value() const
    {
        switch (type) {
        case FieldType::Money:
            return QVariant::fromValue(money);
        case FieldType::Integer:
            return QVariant(whole);
        default:
            return QVariant(real);
        }
    }
};

// One layout (the report or a sub-report) while it runs.
struct Scope {
    const ReportLayout* layout = nullptr;
    QString pipeline;
    // One entry per distinct group-by field in band order; the index is the group level, 0
    // outermost, and also indexes groupHeaders, groupFooters and Sum::group.
    QStringList groupFields;
    QList<const ReportBand*> groupHeaders; // by group, nullptr when the group has none
    QList<const ReportBand*> groupFooters;
    struct Sum {
        const ReportElement* element;
        int group; // -1: the whole report
        Accumulator total;
    };
    // Every Sum element of the layout with its running total, found again by element address.
    std::vector<Sum> sums;
};

class Runner {
public:
    Runner(const ReportLayout& layout, const ReportData& data, QDateTime printTime, QSizeF pageSize,
           QString paperName, ReportEngine::Progress progress, int pageLimit)
        : m_layout(layout), m_data(data), m_printTime(std::move(printTime)),
          m_progress(std::move(progress)), m_pageLimit(pageLimit)
    {
        m_doc.name = layout.name;
        m_doc.pageSize = pageSize;
        m_doc.paperName = std::move(paperName);
    }

    ReportDocument run()
    {
        // The top scope lives on this stack frame; m_top points at it while run() lays the report
        // out, for the page and column bands.
        Scope scope = makeScope(m_layout);
        m_top = &scope;
        try {
            runLayout(scope, nullptr);
            if (m_doc.pages.isEmpty())
                startPage(); // a report without bands still has a page with its header and footer
        } catch (const PageLimitReached&) {
            // The pages asked for are complete.
        }
        // Closes the last page with its footers, also when the page limit stopped the run.
        finishPage();
        // Page numbers and counts are written only now, when the page count is final.
        fillPageVariables();
        return std::move(m_doc);
    }

private:
    // --- Data --------------------------------------------------------------------------------

    DataSet* pipelineOf(const ReportElement& e, const Scope& scope) const
    {
        // An element naming no pipeline reads from its layout's pipeline.
        const QString name = e.pipeline.isEmpty() ? scope.pipeline : e.pipeline;
        if (name.isEmpty())
            throw ReportError(
                QStringLiteral("The report element \"%1\" shows the field \"%2\" but no data "
                               "pipeline.")
                    .arg(e.id, e.field));
        DataSet* ds = m_data.get(name);
        if (!ds->isOpen())
            ds->open();
        if (!ds->hasField(e.field))
            throw ReportError(
                QStringLiteral("The report layout shows the field \"%1\", which the data "
                               "pipeline \"%2\" does not have.")
                    .arg(e.field, name));
        return ds;
    }

    // An element's data set and field are looked up once; every row after reads them directly.
    QVariant valueOf(const ReportElement& e, const Scope& scope) const
    {
        // The cached index is used only while the data set is open, the index is in range and it
        // still names the element's field (ignoring case); otherwise the lookup is redone and the
        // cache entry replaced.
        const auto known = m_fieldOf.constFind(&e);
        if (known != m_fieldOf.cend()) {
            DataSet* ds = known->dataSet;
            if (ds->isOpen() && known->field < ds->fieldCount() &&
                ds->field(known->field).name.compare(e.field, Qt::CaseInsensitive) == 0)
                return ds->value(known->field);
        }
        DataSet* ds = pipelineOf(e, scope);
        const int field = ds->fieldIndex(e.field);
        m_fieldOf.insert(&e, {ds, field});
        return ds->value(field);
    }

    // Also checks every Sum's pipeline and field up front through pipelineOf, so a wrong field
    // fails before any page is made.
    Scope makeScope(const ReportLayout& layout) const
    {
        Scope s;
        s.layout = &layout;
        s.pipeline = layout.pipeline;
        for (const ReportBand& b : layout.bands) {
            if (b.kind != BandKind::GroupHeader && b.kind != BandKind::GroupFooter)
                continue;
            // A header and a footer grouping by the same field share one level; the first band
            // naming a field sets that level.
            qsizetype g = s.groupFields.indexOf(b.groupBy, 0);
            if (g < 0) {
                s.groupFields.append(b.groupBy);
                s.groupHeaders.append(nullptr);
                s.groupFooters.append(nullptr);
                g = s.groupFields.size() - 1;
            }
            (b.kind == BandKind::GroupHeader ? s.groupHeaders : s.groupFooters)[g] = &b;
        }
        for (const ReportBand& b : layout.bands) {
            const bool grouped = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
            for (const ReportElement& e : b.elements) {
                if (e.kind != ElementKind::Sum)
                    continue;
                // A sum in a group band belongs to that group and is reset with it; a sum anywhere
                // else runs over the whole report.
                Scope::Sum sum{&e, grouped ? int(s.groupFields.indexOf(b.groupBy)) : -1, {}};
                const DataSet* ds = pipelineOf(e, s);
                sum.total.type = ds->field(ds->fieldIndex(e.field)).type;
                s.sums.push_back(sum);
            }
        }
        return s;
    }

    // --- The bands of one layout -------------------------------------------------------------

    // Runs a report or sub-report; its bands go to the pages (`into` null) or into a block.
    void runLayout(Scope& scope, Block* into)
    {
        const ReportLayout& layout = *scope.layout;
        // Null and invisible bands print nothing; inside a sub-report bands stack into the
        // caller's block, at top level they go to place().
        auto print = [&](const ReportBand* band) {
            if (!band || !band->visible)
                return;
            Block b = layoutBand(*band, scope);
            if (into)
                append(*into, std::move(b));
            else
                place(std::move(b), band->kind);
        };
        // Where this layout's first output starts in the block, so a sub-report's title can be
        // kept with its first row.
        const double headingTop = into ? into->height : 0;
        print(layout.band(BandKind::Title));
        const ReportBand* detail = layout.band(BandKind::Detail);
        // Without a pipeline the detail band prints once.
        if (layout.pipeline.isEmpty()) {
            print(detail);
        } else {
            DataSet* ds = m_data.get(layout.pipeline);
            if (!ds->isOpen())
                ds->open();
            const int groups = int(scope.groupFields.size());
            for (const QString& f : scope.groupFields) {
                if (!ds->hasField(f))
                    throw ReportError(
                        QStringLiteral("The report groups by the field \"%1\", which the data "
                                       "pipeline \"%2\" does not have.")
                            .arg(f, layout.pipeline));
            }
            QVariantList previous;
            int done = 0;
            const int total = ds->recordCount();
            // The loop also ends when the data set reports no current row.
            for (ds->first(); !ds->eof() && ds->currentRow() >= 0; ds->next()) {
                QVariantList current;
                for (const QString& f : scope.groupFields)
                    current.append(ds->value(f));
                // The first group level whose value changed: 0 on the first row (every group
                // starts), the number of groups when none changed. With groups Country and City, a
                // row going from DE/Berlin to DE/Hamburg gives 1.
                int changed = previous.isEmpty() ? 0 : groups;
                for (int g = 0; g < groups && !previous.isEmpty(); ++g) {
                    if (current.at(g) != previous.at(g)) {
                        changed = g;
                        break;
                    }
                }
                // Footers of the changed level and every inner level close, innermost first.
                if (!previous.isEmpty()) {
                    for (int g = groups - 1; g >= changed; --g)
                        print(scope.groupFooters.at(g));
                }
                // Where this row's group headings start, so that they go with the row.
                const double groupTop = into && changed < groups ? into->height : -1;
                // Each group that starts clears its sums before its header prints, outermost
                // first.
                for (int g = changed; g < groups; ++g) {
                    for (Scope::Sum& s : scope.sums) {
                        if (s.group == g)
                            s.total.reset();
                    }
                    print(scope.groupHeaders.at(g));
                }
                previous = current;
                // The row is added to every sum before the detail prints, so a sum in the detail
                // includes its own row.
                for (Scope::Sum& s : scope.sums)
                    s.total.add(valueOf(*s.element, scope));
                print(detail);
                // Inside a sub-report the first row is kept with the title and headings above it;
                // on later rows a newly started group's headers are kept with their row.
                if (done == 0 && into && into->height > headingTop + kEps)
                    keepWithHeading(*into, headingTop);
                else if (groupTop >= 0 && into->height > groupTop + kEps)
                    keepWithHeading(*into, groupTop);
                ++done;
                // Progress is reported only at top level, every 50 rows and at the last; a false
                // answer cancels the run.
                if (!into && m_progress && (done % 50 == 0 || done == total) &&
                    !m_progress(done, total))
                    throw UserCancelled();
            }
            // At the end every open group closes, innermost first; with no rows there are no
            // footers.
            if (!previous.isEmpty()) {
                for (int g = groups - 1; g >= 0; --g)
                    print(scope.groupFooters.at(g));
            }
        }
        print(layout.band(BandKind::Summary));
    }

    // A sub-report's heading, or a group's, goes to the next page with its first row rather
    // than alone at the bottom of a page: an invisible op from the heading's top to the end of
    // that row.
    static void keepWithHeading(Block& block, double headingTop)
    {
        // The guard is a zero-width Rect with nothing to draw; breakPoint treats it as an op that
        // must stay whole, so no cut falls between heading and row unless the span is taller than
        // a page.
        DrawOp guard;
        guard.kind = DrawOp::Kind::Rect;
        guard.keepTogether = true;
        guard.rect = QRectF(0, headingTop, 0, block.height - headingTop);
        block.ops.append(std::move(guard));
    }

    // --- One band ----------------------------------------------------------------------------

    struct Laid {
        const ReportElement* e = nullptr;
        int region = -1;    // the region that holds it
        int target = -1;    // the element it is placed below
        QString text;       // single-line text
        QStringList lines;  // wrapped text
        Block sub;          // sub-report contents
        double natural = 0; // its own height
        double top = 0;
        double height = 0;
        int topState = 0; // 0 not yet, 1 working (a cycle), 2 known
        int heightState = 0;
    };

    QString textOf(const ReportElement& e, const Scope& scope) const
    {
        switch (e.kind) {
        case ElementKind::Label:
            return e.text;
        case ElementKind::Field:
        case ElementKind::Memo:
        case ElementKind::BarCode:
            // A field-bearing element without a field shows its own text.
            return e.field.isEmpty() ? e.text : formatValue(e.format, valueOf(e, scope));
        case ElementKind::Sum:
            // A sum shows its running total as it stands when its band is laid out.
            for (const Scope::Sum& s : scope.sums) {
                if (s.element == &e)
                    return formatValue(e.format, s.total.value());
            }
            return {};
        case ElementKind::SystemVar:
            // Print date and time fall back to preset formats when the element has none; page
            // variables give empty text here and are filled after the last page.
            switch (e.systemVar) {
            case SystemVar::PrintDate:
                return formatDateTime(e.format.isEmpty() ? QStringLiteral("ddddd") : e.format,
                                      m_printTime);
            case SystemVar::PrintTime:
                return formatDateTime(e.format.isEmpty() ? QStringLiteral("t") : e.format,
                                      m_printTime);
            case SystemVar::PrintDateTime:
                return formatDateTime(e.format.isEmpty() ? QStringLiteral("ddddd t") : e.format,
                                      m_printTime);
            default:
                return {};
            }
        default:
            return {};
        }
    }

    double topOf(std::vector<Laid>& all, int i)
    {
        Laid& l = all[std::size_t(i)];
        // Memoized: state 2 returns the known top; state 1 means this element is being worked out
        // further up the call chain.
        if (l.topState == 2)
            return l.top;
        if (l.topState == 1)
            return l.e->rect.top(); // a cycle of shifts: keep the drawn place
        l.topState = 1;
        double top = l.e->rect.top();
        if (l.target >= 0) {
            const QRectF& t = all[std::size_t(l.target)].e->rect;
            // A shifted element keeps its drawn gap below the target's actual bottom. Example:
            // target drawn 10–15, this element drawn at 17 (gap 2); if the target grows to end at
            // 25, this top is 27.
            top = bottomOf(all, l.target) + (l.e->rect.top() - t.bottom());
        } else if (l.region >= 0) {
            // An element in a region moves as far as the region moved, keeping its drawn offset.
            top =
                topOf(all, l.region) + (l.e->rect.top() - all[std::size_t(l.region)].e->rect.top());
        }
        l.top = top;
        l.topState = 2;
        return top;
    }

    double heightOf(std::vector<Laid>& all, int i)
    {
        Laid& l = all[std::size_t(i)];
        if (l.heightState == 2)
            return l.height;
        // A cycle falls back to the element's natural height.
        if (l.heightState == 1)
            return l.natural;
        l.heightState = 1;
        double h = l.natural;
        // Only a stretching region grows, to hold each of its elements' actual bottoms plus the
        // drawn space below them. Example: region drawn 0–30 with a child ending at 25 (gap 5); if
        // the child grows to end at 40, the region becomes 45 high.
        if (l.e->kind == ElementKind::Region && l.e->stretch) {
            const double top = topOf(all, i);
            for (int c = 0; c < int(all.size()); ++c) {
                if (all[std::size_t(c)].region != i)
                    continue;
                const double gap =
                    std::max(0.0, l.e->rect.bottom() - all[std::size_t(c)].e->rect.bottom());
                h = std::max(h, bottomOf(all, c) - top + gap);
            }
        }
        l.height = h;
        l.heightState = 2;
        return h;
    }

    double bottomOf(std::vector<Laid>& all, int i) { return topOf(all, i) + heightOf(all, i); }

    Block layoutBand(const ReportBand& band, Scope& scope)
    {
        std::vector<Laid> all;
        all.reserve(std::size_t(band.elements.size()));
        for (const ReportElement& e : band.elements) {
            // Invisible elements are left out entirely: they take no space and cannot be shifted
            // against or hold others.
            if (!e.visible)
                continue;
            Laid l;
            l.e = &e;
            l.natural = e.rect.height();
            // Memos always wrap; fields wrap only when they stretch.
            const bool wraps =
                e.kind == ElementKind::Memo || (e.kind == ElementKind::Field && e.stretch);
            if (wraps) {
                l.lines = m_metrics.wrap(textOf(e, scope), e.font, e.rect.width());
                const double lh = m_metrics.lineHeight(e.font);
                if (e.stretch) {
                    l.natural = std::max(e.rect.height(), lh * double(l.lines.size()));
                } else {
                    // A fixed-height memo keeps the lines that fit, at least one; kEps stops an
                    // exact fit such as 12 / 4 from flooring to 2. Height 10 mm with 4 mm lines
                    // keeps 2 lines.
                    const int fit = std::max(1, int((e.rect.height() + kEps) / lh));
                    if (l.lines.size() > fit)
                        l.lines = l.lines.mid(0, fit);
                }
            } else if (e.kind == ElementKind::SubReport) {
                if (e.sub) {
                    // A sub-report runs in its own scope, with its own pipeline, groups and sums,
                    // into this element's block; its height becomes the element's natural height,
                    // 0 without a sub-layout.
                    Scope inner = makeScope(*e.sub);
                    runLayout(inner, &l.sub);
                }
                l.natural = l.sub.height;
            } else {
                l.text = textOf(e, scope);
            }
            all.push_back(std::move(l));
        }
        const int n = int(all.size());
        for (int i = 0; i < n; ++i) {
            const ReportElement& e = *all[std::size_t(i)].e;
            if (!e.shiftRelativeTo.isEmpty()) {
                // The target is the element with the named id; when ids repeat, the last match
                // wins.
                for (int j = 0; j < n; ++j) {
                    if (j != i && all[std::size_t(j)].e->id == e.shiftRelativeTo)
                        all[std::size_t(i)].target = j;
                }
            }
            // The holding region is the smallest-area region whose drawn rect contains the
            // element's, within kEps; an element is never its own region.
            double area = std::numeric_limits<double>::max();
            for (int j = 0; j < n; ++j) {
                const ReportElement& r = *all[std::size_t(j)].e;
                if (j == i || r.kind != ElementKind::Region)
                    continue;
                const QRectF grown = r.rect.adjusted(-kEps, -kEps, kEps, kEps);
                const double a = r.rect.width() * r.rect.height();
                if (grown.contains(e.rect) && a < area) {
                    area = a;
                    all[std::size_t(i)].region = j;
                }
            }
        }
        Block block;
        // The block is never shorter than the band; each element adds the drawn space between its
        // bottom and the band's bottom. Band 20 high, element drawn ending at 18 that grows to 30:
        // the block is 32.
        block.height = band.height;
        for (int i = 0; i < n; ++i) {
            const double gap = std::max(0.0, band.height - all[std::size_t(i)].e->rect.bottom());
            block.height = std::max(block.height, bottomOf(all, i) + gap);
        }
        // emitOps reads the top and height that the bottomOf calls above have resolved for every
        // element.
        for (int i = 0; i < n; ++i)
            emitOps(all[std::size_t(i)], block.ops, scope);
        return block;
    }

    void emitOps(Laid& l, QList<DrawOp>& ops, const Scope& scope)
    {
        const ReportElement& e = *l.e;
        // Left and width stay as drawn; top and height are the laid-out values.
        const QRectF rect(e.rect.left(), l.top, e.rect.width(), l.height);
        DrawOp op;
        op.rect = rect;
        op.font = e.font;
        op.align = e.align;
        op.color = e.color;
        op.elementId = e.id;
        switch (e.kind) {
        case ElementKind::Label:
        case ElementKind::Field:
        case ElementKind::Memo:
        case ElementKind::Sum:
        case ElementKind::SystemVar:
            // Wrapped text becomes one op per line, each one line height high, stacked from the
            // element's top.
            if (!l.lines.isEmpty()) {
                const double lh = m_metrics.lineHeight(e.font);
                for (qsizetype k = 0; k < l.lines.size(); ++k) {
                    DrawOp line = op;
                    line.rect = QRectF(rect.left(), rect.top() + double(k) * lh, rect.width(), lh);
                    line.text = l.lines.at(k);
                    ops.append(std::move(line));
                }
                return;
            }
            op.text = l.text;
            // Page variables keep their kind and format so fillPageVariables can write the text
            // once pages are counted.
            if (e.kind == ElementKind::SystemVar &&
                (e.systemVar == SystemVar::PageNumber || e.systemVar == SystemVar::PageCount ||
                 e.systemVar == SystemVar::PageNofM)) {
                op.pageVariable = e.systemVar;
                op.format = e.format;
            }
            ops.append(std::move(op));
            return;
        case ElementKind::CheckBox: {
            op.kind = DrawOp::Kind::CheckBox;
            // The box is a square as wide as the smaller of the width and the drawn height, placed
            // by the alignment within the width.
            const double side = std::min(rect.width(), e.rect.height());
            double x = rect.left();
            if (e.align == HAlign::Center)
                x += (rect.width() - side) / 2;
            else if (e.align == HAlign::Right)
                x += rect.width() - side;
            op.rect = QRectF(x, rect.top(), side, side);
            op.penWidth = e.lineWidth;
            op.checked = valueOf(e, scope).toBool();
            ops.append(std::move(op));
            return;
        }
        case ElementKind::Image: {
            QImage image;
            // A field supplies encoded image bytes per row; otherwise the element's own image is
            // decoded once and cached.
            if (!e.field.isEmpty())
                image = QImage::fromData(valueOf(e, scope).toByteArray());
            else
                image = imageOf(e);
            // An image that cannot be decoded draws nothing.
            if (image.isNull())
                return;
            op.kind = DrawOp::Kind::Image;
            // Scaled to fit keeping its proportions, then centred: a 200×100 image in a 40×40 mm
            // box is drawn 40×20 mm, 10 mm below the top.
            const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
            op.rect = QRectF(rect.left() + (rect.width() - fitted.width()) / 2,
                             rect.top() + (rect.height() - fitted.height()) / 2, fitted.width(),
                             fitted.height());
            op.image = image;
            ops.append(std::move(op));
            return;
        }
        case ElementKind::Line:
            op.kind = DrawOp::Kind::Line;
            op.penWidth = e.lineWidth;
            // A line with width is horizontal along the top edge; otherwise it is vertical and
            // splittable, so it continues across a page break.
            if (rect.width() > 0) {
                op.rect = QRectF(rect.left(), rect.top(), rect.width(), 0);
            } else {
                op.rect = QRectF(rect.left(), rect.top(), 0, rect.height());
                op.splittable = true;
            }
            ops.append(std::move(op));
            return;
        case ElementKind::Region:
            // The keep-together guard covers the whole laid-out region and is added even when the
            // region draws nothing.
            if (e.keepTogether) {
                DrawOp guard = op;
                guard.kind = DrawOp::Kind::Rect;
                guard.keepTogether = true;
                ops.append(std::move(guard));
            }
            if (!e.frame && !e.fillColor.isValid())
                return;
            op.kind = DrawOp::Kind::Rect;
            op.fill = e.fillColor;
            op.penWidth = e.frame ? e.lineWidth : 0;
            // Frames and fills may be cut at a page break, each part drawn on its own page.
            op.splittable = true;
            ops.append(std::move(op));
            return;
        case ElementKind::BarCode: {
            BarcodeStyle style;
            style.moduleWidth = e.barWidth;
            style.humanReadable = e.humanReadable;
            style.font = e.font;
            style.textHeight = m_metrics.lineHeight(e.font);
            style.align = e.align;
            style.color = e.color;
            // Bars and readable text come from barcodeOps; the text takes one line height of the
            // element's font.
            ops.append(barcodeOps(l.text, rect, style, e.id));
            return;
        }
        case ElementKind::SubReport: {
            QList<DrawOp> inner = std::move(l.sub.ops);
            // The sub-report's ops are relative to its block; moving them by the element's left
            // and laid-out top places them in the band.
            translate(inner, rect.left(), rect.top());
            ops.append(std::move(inner));
            return;
        }
        }
    }

    QImage imageOf(const ReportElement& e)
    {
        auto it = m_images.find(&e);
        if (it == m_images.end())
            it = m_images.insert(&e, QImage::fromData(e.image));
        return *it;
    }

    // --- Pages -------------------------------------------------------------------------------

    double pageBottom() const { return m_doc.pageSize.height() - m_layout.page.margins.bottom(); }

    // Height reserved for a band: 0 when the layout has none or hides it.
    double bandHeight(BandKind kind) const
    {
        const ReportBand* b = m_layout.band(kind);
        return b && b->visible ? b->height : 0;
    }

    // Appends to the last page, so a page must already be started.
    void putOps(QList<DrawOp> ops, double dx, double dy)
    {
        translate(ops, dx, dy);
        m_doc.pages.last().ops.append(std::move(ops));
    }

    void startPage()
    {
        // The page before is closed with its footers first.
        finishPage();
        // The limit is checked before a page is added: with a limit of 2, asking for a third page
        // ends the run with two.
        if (m_pageLimit > 0 && m_doc.pages.size() >= m_pageLimit)
            throw PageLimitReached();
        m_doc.pages.append(ReportPage());
        m_pageOpen = true;
        m_columnHeaderDone = false;
        m_y = m_layout.page.margins.top();
        if (const ReportBand* header = m_layout.band(BandKind::PageHeader);
            header && header->visible) {
            // Page bands are laid out in the top scope, so their sums and fields show the report's
            // state at this moment.
            Block b = layoutBand(*header, *m_top);
            putOps(std::move(b.ops), m_layout.page.margins.left(), m_y);
            m_y += b.height;
        }
        // The body ends above the page footer and the room kept for the column footer.
        m_bodyBottom =
            pageBottom() - bandHeight(BandKind::PageFooter) - bandHeight(BandKind::ColumnFooter);
        m_column = 0;
        m_columnTop = m_y;
        m_columnsBottom = m_y;
        m_bodyStart = m_y;
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        m_pageOpen = false;
        // The column footer goes below the deepest column, right after the body rather than at the
        // page bottom.
        m_y = std::max(m_y, m_columnsBottom);
        const double left = m_layout.page.margins.left();
        if (const ReportBand* footer = m_layout.band(BandKind::ColumnFooter);
            footer && footer->visible) {
            Block b = layoutBand(*footer, *m_top);
            putOps(std::move(b.ops), left, m_y);
        }
        if (const ReportBand* footer = m_layout.band(BandKind::PageFooter);
            footer && footer->visible) {
            Block b = layoutBand(*footer, *m_top);
            // The page footer is anchored to the bottom margin whatever the body's height.
            putOps(std::move(b.ops), left, pageBottom() - footer->height);
        }
    }

    double columnOffset(int column) const
    {
        const ColumnSetup& c = m_layout.columns;
        const QMarginsF& m = m_layout.page.margins;
        // Explicit column lefts are page positions, made relative to the left margin; otherwise
        // columns are equal: 180 mm printable in 3 columns gives 60 mm each, and column 2 starts
        // at 120.
        if (column < c.lefts.size())
            return c.lefts.at(column) - m.left();
        const double width = m_doc.pageSize.width() - m.left() - m.right();
        return (c.width > 0 ? c.width : width / c.count) * column;
    }

    void place(Block block, BandKind kind)
    {
        if (!m_pageOpen)
            startPage();
        // The first band on a page other than the title brings the column header before it, once
        // per page.
        if (kind != BandKind::Title && !m_columnHeaderDone) {
            m_columnHeaderDone = true;
            if (const ReportBand* header = m_layout.band(BandKind::ColumnHeader);
                header && header->visible)
                place(layoutBand(*header, *m_top), BandKind::ColumnHeader);
        }
        // Only detail bands flow into columns; any other band starts below the deepest column and
        // resets to the first column.
        const bool inColumns = m_layout.columns.count > 1 && kind == BandKind::Detail;
        if (!inColumns && m_layout.columns.count > 1) {
            m_y = std::max(m_y, m_columnsBottom);
            m_column = 0;
        }
        const double left = m_layout.page.margins.left();
        for (;;) {
            const double room = m_bodyBottom - m_y;
            const double dx = inColumns ? columnOffset(m_column) : 0;
            // A block that fits is placed at the current position, offset by its column.
            if (block.height <= room + kEps) {
                putOps(std::move(block.ops), left + dx, m_y);
                m_y += block.height;
                break;
            }
            // True when nothing has been placed yet in this column, or in the page's body outside
            // columns.
            const bool emptyColumn = m_y <= (inColumns ? m_columnTop : m_bodyStart) + kEps;
            // In a column that already has rows, the block moves whole to the next column or page
            // rather than being cut.
            double cut = inColumns && !emptyColumn ? 0 : breakPoint(block, room);
            if (cut <= kEps && emptyColumn)
                cut = breakPoint(block, room, true); // nothing fits whole on a fresh page
            // The head goes here; the rest goes on in the next column or on the next page.
            if (cut > kEps) {
                Block rest = splitAt(block, cut);
                putOps(std::move(block.ops), left + dx, m_y);
                m_y += cut;
                block = std::move(rest);
            } else if (emptyColumn && (!inColumns || m_column + 1 >= m_layout.columns.count)) {
                // Taller than a page and nowhere to cut it: it overflows rather than loop.
                putOps(std::move(block.ops), left + dx, m_y);
                m_y += block.height;
                break;
            }
            // The next column starts at the top of the column area; the columns' depth is kept for
            // what follows them.
            if (inColumns && m_column + 1 < m_layout.columns.count) {
                m_columnsBottom = std::max(m_columnsBottom, m_y);
                ++m_column;
                m_y = m_columnTop;
                continue;
            }
            // startPage resets the column-header flag, so the header is put directly at the top of
            // the body and the column area starts below it.
            startPage();
            if (!m_columnHeaderDone) {
                m_columnHeaderDone = true;
                if (const ReportBand* header = m_layout.band(BandKind::ColumnHeader);
                    header && header->visible) {
                    Block h = layoutBand(*header, *m_top);
                    putOps(std::move(h.ops), left, m_y);
                    m_y += h.height;
                }
                m_columnTop = m_y;
                m_columnsBottom = m_y;
                m_bodyStart = m_y;
            }
        }
        // Detail rows record the deepest column; other bands move the column area to just below
        // themselves.
        if (inColumns) {
            m_columnsBottom = std::max(m_columnsBottom, m_y);
        } else {
            m_columnTop = m_y;
            m_columnsBottom = m_y;
        }
    }

    void fillPageVariables()
    {
        const int count = int(m_doc.pages.size());
        for (int p = 0; p < count; ++p) {
            for (DrawOp& op : m_doc.pages[p].ops) {
                if (!op.pageVariable)
                    continue;
                switch (*op.pageVariable) {
                case SystemVar::PageNumber:
                    // Pages count from 1.
                    op.text = formatValue(op.format, p + 1);
                    break;
                case SystemVar::PageCount:
                    op.text = formatValue(op.format, count);
                    break;
                default:
                    // PageNofM writes the number and count in a fixed wording and does not use the
                    // format.
                    op.text = QStringLiteral("Page %1 of %2").arg(p + 1).arg(count);
                    break;
                }
                // Cleared so the finished document holds plain text ops.
                op.pageVariable.reset();
            }
        }
    }

    const ReportLayout& m_layout;
    const ReportData& m_data;
    QDateTime m_printTime;
    ReportEngine::Progress m_progress;
    int m_pageLimit = 0;
    Metrics m_metrics;
    QHash<const ReportElement*, QImage> m_images;
    struct FieldOf {
        DataSet* dataSet = nullptr;
        int field = -1;
    };
    // Mutable because valueOf is const; it only caches lookups.
    mutable QHash<const ReportElement*, FieldOf> m_fieldOf;
    ReportDocument m_doc;
    // Points at run()'s top scope while the report is laid out.
    Scope* m_top = nullptr;

    bool m_pageOpen = false;
    bool m_columnHeaderDone = false;
    // Current position on the page in millimetres from the paper's top.
    double m_y = 0;
    double m_bodyStart = 0;
    double m_bodyBottom = 0;
    int m_column = 0;
    // Top of the column area and the lowest bottom among its columns.
    double m_columnTop = 0;
    double m_columnsBottom = 0;
};

} // namespace

// A multi-column layout fits when every column's right edge lies within the paper width less the
// right margin and one detail band fits between the margins. Layout 297 wide, 10 mm margins, 2
// columns: each is 138.5 mm, and on 210 mm paper the second ends at 287, past 200, so false.
bool fitsOnPaper(const ReportLayout& layout, const QSizeF& paperMm)
{
    const ColumnSetup& c = layout.columns;
    if (c.count <= 1)
        return true; // reports flow onto whatever paper the printer has
    const QMarginsF& m = layout.page.margins;
    const double printable = layout.page.size.width() - m.left() - m.right();
    const double width = c.width > 0 ? c.width : printable / c.count;
    for (int i = 0; i < c.count; ++i) {
        const double left = i < c.lefts.size() ? c.lefts.at(i) : m.left() + width * i;
        if (left + width > paperMm.width() - m.right() + kEps)
            return false;
    }
    const ReportBand* detail = layout.band(BandKind::Detail);
    const double height = detail ? detail->height : 0;
    return m.top() + height + m.bottom() <= paperMm.height() + kEps;
}

ReportEngine::ReportEngine(ReportLayout layout, const ReportData& data)
    : m_layout(std::move(layout)), m_data(data)
{}

void ReportEngine::setPrintTime(const QDateTime& time)
{
    m_printTime = time;
}

void ReportEngine::setPrinterPaper(const QString& name, const QSizeF& sizeMm)
{
    m_printerPaperName = name;
    m_printerPaperSize = sizeMm;
}

void ReportEngine::setProgress(Progress progress)
{
    m_progress = std::move(progress);
}

void ReportEngine::setPageLimit(int pages)
{
    // A negative limit counts as 0, no limit.
    m_pageLimit = std::max(0, pages);
}

ReportDocument ReportEngine::run()
{
    // Printer paper replaces the layout's own only when the layout follows the default printer, a
    // non-empty size was given and the layout fits it.
    const bool printerPaper = m_layout.page.followDefaultPrinter && m_printerPaperSize.isValid() &&
                              !m_printerPaperSize.isEmpty() &&
                              fitsOnPaper(m_layout, m_printerPaperSize);
    // Without a set print time, the time of this run is used for every date element.
    Runner runner(
        m_layout, m_data, m_printTime.isValid() ? m_printTime : QDateTime::currentDateTime(),
        printerPaper ? m_printerPaperSize : m_layout.page.size,
        printerPaper ? m_printerPaperName : m_layout.page.paperName, m_progress, m_pageLimit);
    return runner.run();
}

} // namespace ty3::report

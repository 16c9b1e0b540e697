/*
 * Reads and writes report layouts as JSON. toJson writes the header keys (format tag, name,
 * passes, page, data definitions, columns) around the body that layoutBody builds. layoutBody
 * writes the bands and elements and recurses into sub-report layouts through elementToJson.
 * fromJson checks the format tag and page room, then readLayoutBody and elementFromJson rebuild
 * the bands, with the sub-report depth bounded. Enumerations are saved as words through the Word
 * tables, which serve both directions. Every malformed value throws ReportError. Elements can also
 * be looked up by id, searching into sub-reports.
 */
#include "platform/report/ReportLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace ty3::report {

namespace {

// The words saved for the enumerations; one table each, read in both directions.
template <class E> struct Word {
    E value;
    const char* word;
};

// An ElementKind missing from this table would be saved as an empty word, which valueOf then
// rejects as unknown.
constexpr Word<ElementKind> kElementWords[] = {
    {ElementKind::Label, "label"},      {ElementKind::Field, "field"},
    {ElementKind::Memo, "memo"},        {ElementKind::CheckBox, "checkbox"},
    {ElementKind::Image, "image"},      {ElementKind::Line, "line"},
    {ElementKind::SystemVar, "sysvar"}, {ElementKind::Sum, "sum"},
    {ElementKind::Region, "region"},    {ElementKind::SubReport, "subreport"},
    {ElementKind::BarCode, "barcode"},
};

// Words are compared exactly, so a band kind such as "pageheader" with the wrong case is rejected.
constexpr Word<BandKind> kBandWords[] = {
    {BandKind::Title, "title"},
    {BandKind::PageHeader, "pageHeader"},
    {BandKind::ColumnHeader, "columnHeader"},
    {BandKind::GroupHeader, "groupHeader"},
    {BandKind::Detail, "detail"},
    {BandKind::GroupFooter, "groupFooter"},
    {BandKind::ColumnFooter, "columnFooter"},
    {BandKind::Summary, "summary"},
    {BandKind::PageFooter, "pageFooter"},
};

constexpr Word<SystemVar> kSysVarWords[] = {
    {SystemVar::PrintDate, "printDate"},         {SystemVar::PrintTime, "printTime"},
    {SystemVar::PrintDateTime, "printDateTime"}, {SystemVar::PageNumber, "pageNumber"},
    {SystemVar::PageCount, "pageCount"},         {SystemVar::PageNofM, "pageNofM"},
};

constexpr Word<HAlign> kAlignWords[] = {
    {HAlign::Left, "left"}, {HAlign::Center, "center"}, {HAlign::Right, "right"}};

// A linear scan; a value not in the table gives an empty string.
template <class E, std::size_t N> QString wordOf(const Word<E> (&table)[N], E value)
{
    for (const auto& w : table) {
        if (w.value == value)
            return QLatin1String(w.word);
    }
    return {};
}

// An absent key gives the fallback. A key that is present but matches no word throws with a
// message naming what. This includes null and non-string values, which toString turns into an
// empty string. For example, "type": "lable" throws 'unknown element type "lable"'.
template <class E, std::size_t N>
E valueOf(const Word<E> (&table)[N], const QJsonValue& v, E fallback, const char* what)
{
    if (v.isUndefined())
        return fallback;
    const QString s = v.toString();
    for (const auto& w : table) {
        if (s == QLatin1String(w.word))
            return w.value;
    }
    throw ReportError(
        QStringLiteral("The report layout has an unknown %1 \"%2\".").arg(QLatin1String(what), s));
}

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray a;
    for (double v : values)
        a.append(v);
    return a;
}

// Every entry must be a number. An expected count of -1 skips the length check, so a missing key
// gives an empty list there, while an expected count of 4 throws.
QList<double> numbersOf(const QJsonValue& v, qsizetype expected, const char* what)
{
    const QJsonArray a = v.toArray();
    QList<double> out;
    for (const QJsonValue& x : a) {
        if (!x.isDouble())
            throw ReportError(
                QStringLiteral("The report layout has a bad %1.").arg(QLatin1String(what)));
        out.append(x.toDouble());
    }
    if (expected >= 0 && out.size() != expected)
        throw ReportError(
            QStringLiteral("The report layout has a bad %1.").arg(QLatin1String(what)));
    return out;
}

QJsonObject fontToJson(const ReportFont& f)
{
    return {{QStringLiteral("family"), f.family},
            {QStringLiteral("pt"), f.pointSize},
            {QStringLiteral("bold"), f.bold},
            {QStringLiteral("italic"), f.italic},
            {QStringLiteral("underline"), f.underline}};
}

// A missing family or size keeps the ReportFont default; missing style flags read as false. A size
// of zero or less throws, whether it was read from the file or defaulted.
ReportFont fontFromJson(const QJsonObject& o)
{
    ReportFont f;
    f.family = o.value(QStringLiteral("family")).toString(f.family);
    f.pointSize = o.value(QStringLiteral("pt")).toDouble(f.pointSize);
    f.bold = o.value(QStringLiteral("bold")).toBool();
    f.italic = o.value(QStringLiteral("italic")).toBool();
    f.underline = o.value(QStringLiteral("underline")).toBool();
    if (f.pointSize <= 0)
        throw ReportError(QStringLiteral("The report layout has a font without a size."));
    return f;
}

// These are declared ahead of use because element reading and writing recurse into the nested
// layout of a sub-report.
QJsonObject layoutBody(const ReportLayout& layout);
void readLayoutBody(const QJsonObject& o, ReportLayout& layout, int depth);

QJsonObject elementToJson(const ReportElement& e)
{
    const ReportElement d; // defaults are left out to keep saved layouts short
    // The type and rectangle are always written; most other keys are written only when they differ
    // from a default-constructed element.
    QJsonObject o{{QStringLiteral("type"), wordOf(kElementWords, e.kind)},
                  {QStringLiteral("rect"),
                   numbers({e.rect.x(), e.rect.y(), e.rect.width(), e.rect.height()})}};
    if (!e.id.isEmpty())
        o.insert(QStringLiteral("id"), e.id);
    if (e.font != d.font)
        o.insert(QStringLiteral("font"), fontToJson(e.font));
    if (e.color != d.color)
        o.insert(QStringLiteral("color"), e.color.name());
    if (e.align != d.align)
        o.insert(QStringLiteral("align"), wordOf(kAlignWords, e.align));
    if (!e.visible)
        o.insert(QStringLiteral("visible"), false);
    auto text = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            o.insert(QLatin1String(key), value);
    };
    text("text", e.text);
    text("pipeline", e.pipeline);
    text("field", e.field);
    text("format", e.format);
    text("shiftRelativeTo", e.shiftRelativeTo);
    if (e.stretch)
        o.insert(QStringLiteral("stretch"), true);
    // The system variable is saved only for SystemVar elements. On reading, its absence falls back
    // to PageNofM for any kind.
    if (e.kind == ElementKind::SystemVar)
        o.insert(QStringLiteral("sysvar"), wordOf(kSysVarWords, e.systemVar));
    if (e.lineWidth != d.lineWidth)
        o.insert(QStringLiteral("lineWidth"), e.lineWidth);
    if (e.fillColor.isValid())
        o.insert(QStringLiteral("fill"), e.fillColor.name());
    if (e.frame)
        o.insert(QStringLiteral("frame"), true);
    if (e.keepTogether)
        o.insert(QStringLiteral("keepTogether"), true);
    // Image bytes are stored as a Base64 string.
    if (!e.image.isEmpty())
        o.insert(QStringLiteral("image"), QString::fromLatin1(e.image.toBase64()));
    // Bar settings are written only for bar codes, but elementFromJson checks the bar width on
    // every element, using the default when the key is absent.
    if (e.kind == ElementKind::BarCode) {
        o.insert(QStringLiteral("barWidth"), e.barWidth);
        o.insert(QStringLiteral("humanReadable"), e.humanReadable);
    }
    // A sub-report keeps only its bands and pipeline; layoutBody writes no page, name, passes,
    // columns or data for it.
    if (e.sub)
        o.insert(QStringLiteral("report"), layoutBody(*e.sub));
    return o;
}

// An absent key gives the fallback; a string that QColor::fromString cannot parse throws.
QColor colorOf(const QJsonValue& v, const QColor& fallback)
{
    if (v.isUndefined())
        return fallback;
    const QColor c = QColor::fromString(v.toString());
    if (!c.isValid())
        throw ReportError(
            QStringLiteral("The report layout has a bad colour \"%1\".").arg(v.toString()));
    return c;
}

ReportElement elementFromJson(const QJsonObject& o, int depth)
{
    ReportElement e;
    e.kind =
        valueOf(kElementWords, o.value(QStringLiteral("type")), ElementKind::Label, "element type");
    // Exactly four numbers are required; a zero width or height is accepted, but a negative one is
    // not.
    const QList<double> r = numbersOf(o.value(QStringLiteral("rect")), 4, "element rectangle");
    e.rect = QRectF(r[0], r[1], r[2], r[3]);
    if (e.rect.width() < 0 || e.rect.height() < 0)
        throw ReportError(QStringLiteral("The report layout has a bad element rectangle."));
    e.id = o.value(QStringLiteral("id")).toString();
    if (o.contains(QStringLiteral("font")))
        e.font = fontFromJson(o.value(QStringLiteral("font")).toObject());
    e.color = colorOf(o.value(QStringLiteral("color")), e.color);
    e.align = valueOf(kAlignWords, o.value(QStringLiteral("align")), HAlign::Left, "alignment");
    e.visible = o.value(QStringLiteral("visible")).toBool(true);
    e.text = o.value(QStringLiteral("text")).toString();
    e.pipeline = o.value(QStringLiteral("pipeline")).toString();
    e.field = o.value(QStringLiteral("field")).toString();
    e.format = o.value(QStringLiteral("format")).toString();
    e.shiftRelativeTo = o.value(QStringLiteral("shiftRelativeTo")).toString();
    e.stretch = o.value(QStringLiteral("stretch")).toBool();
    e.systemVar = valueOf(kSysVarWords, o.value(QStringLiteral("sysvar")), SystemVar::PageNofM,
                          "system variable");
    e.lineWidth = o.value(QStringLiteral("lineWidth")).toDouble(e.lineWidth);
    e.fillColor = colorOf(o.value(QStringLiteral("fill")), QColor());
    e.frame = o.value(QStringLiteral("frame")).toBool();
    e.keepTogether = o.value(QStringLiteral("keepTogether")).toBool();
    e.image = QByteArray::fromBase64(o.value(QStringLiteral("image")).toString().toLatin1());
    e.barWidth = o.value(QStringLiteral("barWidth")).toDouble(e.barWidth);
    // The accepted range is greater than 0 and up to 10; the negated comparison also rejects a NaN
    // value.
    if (!(e.barWidth > 0) || e.barWidth > 10)
        throw ReportError(QStringLiteral("The report layout has a bad bar width."));
    e.humanReadable = o.value(QStringLiteral("humanReadable")).toBool(e.humanReadable);
    // Only SubReport elements read "report"; the key is ignored on other kinds. A missing body
    // yields an empty layout one level deeper.
    if (e.kind == ElementKind::SubReport) {
        e.sub = std::make_shared<ReportLayout>();
        readLayoutBody(o.value(QStringLiteral("report")).toObject(), *e.sub, depth + 1);
    }
    return e;
}

// Writes only bands and the pipeline; toJson adds the header keys to the top-level object.
QJsonObject layoutBody(const ReportLayout& layout)
{
    QJsonArray bands;
    for (const ReportBand& b : layout.bands) {
        QJsonArray elements;
        for (const ReportElement& e : b.elements)
            elements.append(elementToJson(e));
        QJsonObject band{{QStringLiteral("kind"), wordOf(kBandWords, b.kind)},
                         {QStringLiteral("height"), b.height},
                         {QStringLiteral("elements"), elements}};
        if (!b.visible)
            band.insert(QStringLiteral("visible"), false);
        if (!b.groupBy.isEmpty())
            band.insert(QStringLiteral("groupBy"), b.groupBy);
        bands.append(band);
    }
    QJsonObject o{{QStringLiteral("bands"), bands}};
    if (!layout.pipeline.isEmpty())
        o.insert(QStringLiteral("pipeline"), layout.pipeline);
    return o;
}

void readLayoutBody(const QJsonObject& o, ReportLayout& layout, int depth)
{
    // Sub-reports nest; a hand-made layout must not recurse without end.
    if (depth > 16)
        throw ReportError(QStringLiteral("The report layout nests sub-reports too deeply."));
    // The depth check permits the top layout (depth 0) plus 16 nested sub-report levels.
    layout.pipeline = o.value(QStringLiteral("pipeline")).toString();
    for (const QJsonValue& bv : o.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject b = bv.toObject();
        ReportBand band;
        band.kind =
            valueOf(kBandWords, b.value(QStringLiteral("kind")), BandKind::Detail, "band kind");
        // -1 marks a missing height so that it throws; a height of zero is allowed.
        band.height = b.value(QStringLiteral("height")).toDouble(-1);
        if (band.height < 0)
            throw ReportError(QStringLiteral("The report layout has a band without a height."));
        band.visible = b.value(QStringLiteral("visible")).toBool(true);
        band.groupBy = b.value(QStringLiteral("groupBy")).toString();
        for (const QJsonValue& ev : b.value(QStringLiteral("elements")).toArray())
            band.elements.append(elementFromJson(ev.toObject(), depth));
        layout.bands.append(band);
    }
}

// A depth-first search in band order, then element order. An element's own id is tested before its
// sub-report, and the first match wins, so with duplicate ids the earliest is returned. Searching
// for an empty id matches the first element that has no id.
template <class Layout, class Element> Element* findElement(Layout& layout, const QString& id)
{
    for (auto& b : layout.bands) {
        for (auto& e : b.elements) {
            if (e.id == id)
                return &e;
            if (e.sub) {
                if (Element* inner = findElement<Layout, Element>(*e.sub, id))
                    return inner;
            }
        }
    }
    return nullptr;
}

} // namespace

// Returns the first band of that kind, or nullptr; later bands of the same kind are never found
// this way.
const ReportBand* ReportLayout::band(BandKind kind) const
{
    for (const ReportBand& b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

ReportBand* ReportLayout::band(BandKind kind)
{
    // Reuses the const search and drops const from the pointer it returns.
    return const_cast<ReportBand*>(std::as_const(*this).band(kind));
}

const ReportElement* ReportLayout::element(const QString& id) const
{
    // Const template arguments make the shared search yield const pointers.
    return findElement<const ReportLayout, const ReportElement>(*this, id);
}

ReportElement* ReportLayout::element(const QString& id)
{
    return findElement<ReportLayout, ReportElement>(*this, id);
}

// The page is always written. Data definitions are written only when there are any, and columns
// only when there is more than one, so a single-column layout's positions and width are not saved.
QByteArray toJson(const ReportLayout& layout)
{
    QJsonObject o = layoutBody(layout);
    o.insert(QStringLiteral("format"), QLatin1String(kLayoutFormat));
    o.insert(QStringLiteral("name"), layout.name);
    o.insert(QStringLiteral("passes"), layout.passes);
    const PageSetup& p = layout.page;
    o.insert(
        QStringLiteral("page"),
        QJsonObject{{QStringLiteral("paper"), p.paperName},
                    {QStringLiteral("size"), numbers({p.size.width(), p.size.height()})},
                    {QStringLiteral("margins"), numbers({p.margins.left(), p.margins.top(),
                                                         p.margins.right(), p.margins.bottom()})},
                    {QStringLiteral("followDefaultPrinter"), p.followDefaultPrinter}});
    if (!layout.data.isEmpty()) {
        QJsonArray data;
        for (const ReportDataDef& d : layout.data) {
            QJsonObject def{{QStringLiteral("name"), d.name}, {QStringLiteral("sql"), d.sql}};
            if (!d.master.isEmpty())
                def.insert(QStringLiteral("master"), d.master);
            data.append(def);
        }
        o.insert(QStringLiteral("data"), data);
    }
    if (layout.columns.count > 1) {
        QJsonArray lefts;
        for (double l : layout.columns.lefts)
            lefts.append(l);
        o.insert(QStringLiteral("columns"),
                 QJsonObject{{QStringLiteral("count"), layout.columns.count},
                             {QStringLiteral("left"), lefts},
                             {QStringLiteral("width"), layout.columns.width}});
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

ReportLayout fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Both a parse failure and a root that is not an object throw. The parser's message is used
    // for the first case, and "no layout object" for the second.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ReportError(QStringLiteral("The report layout is not readable: %1.")
                              .arg(doc.isObject() || error.error != QJsonParseError::NoError
                                       ? error.errorString()
                                       : QStringLiteral("no layout object")));
    const QJsonObject o = doc.object();
    const QString format = o.value(QStringLiteral("format")).toString();
    // Any format tag other than kLayoutFormat is rejected before anything else is read.
    if (format != QLatin1String(kLayoutFormat))
        throw ReportError(
            QStringLiteral("The report layout has the unknown format \"%1\".").arg(format));
    ReportLayout layout;
    layout.name = o.value(QStringLiteral("name")).toString();
    // Missing keys fall back as follows: passes to 1, paper name and size to the PageSetup
    // defaults, and following the printer to true.
    layout.passes = o.value(QStringLiteral("passes")).toInt(1);
    const QJsonObject page = o.value(QStringLiteral("page")).toObject();
    layout.page.paperName = page.value(QStringLiteral("paper")).toString(layout.page.paperName);
    if (page.contains(QStringLiteral("size"))) {
        const QList<double> s = numbersOf(page.value(QStringLiteral("size")), 2, "paper size");
        layout.page.size = QSizeF(s[0], s[1]);
    }
    if (page.contains(QStringLiteral("margins"))) {
        const QList<double> m = numbersOf(page.value(QStringLiteral("margins")), 4, "margins");
        layout.page.margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }
    layout.page.followDefaultPrinter =
        page.value(QStringLiteral("followDefaultPrinter")).toBool(true);
    const QSizeF& s = layout.page.size;
    const QMarginsF& m = layout.page.margins;
    // Checked after the defaults are applied. Margins must not be negative and must leave room in
    // both directions; for example, a width of 210 with left and right margins of 105 each throws.
    if (s.width() <= m.left() + m.right() || s.height() <= m.top() + m.bottom() || m.left() < 0 ||
        m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        throw ReportError(QStringLiteral("The report layout has a page without room to print."));
    if (o.contains(QStringLiteral("columns"))) {
        const QJsonObject c = o.value(QStringLiteral("columns")).toObject();
        // The count is raised to at least 1. The positions may have any length and are not checked
        // against the count here, and a missing width reads as 0.
        layout.columns.count = qMax(1, c.value(QStringLiteral("count")).toInt(1));
        layout.columns.lefts = numbersOf(c.value(QStringLiteral("left")), -1, "column positions");
        layout.columns.width = c.value(QStringLiteral("width")).toDouble();
    }
    for (const QJsonValue& dv : o.value(QStringLiteral("data")).toArray()) {
        const QJsonObject d = dv.toObject();
        ReportDataDef def{d.value(QStringLiteral("name")).toString(),
                          d.value(QStringLiteral("sql")).toString(),
                          d.value(QStringLiteral("master")).toString()};
        // Every data definition needs a name; its SQL and master may be empty.
        if (def.name.isEmpty())
            throw ReportError(QStringLiteral("The report layout has a data set without a name."));
        layout.data.append(def);
    }
    // The body is read last, from the same top-level object, at depth 0.
    readLayoutBody(o, layout, 0);
    return layout;
}

} // namespace ty3::report

/*
 * Resolves NodePath index lists against a tree of ReportLayout, whose elements may each hold a
 * sub-report, and gives the designer names and ids. walk follows (band, element) pairs down
 * through sub-reports, and layoutOf, bandOf and elementOf build on it, each giving nullptr once an
 * index falls outside its list; isValid asks the matching one. findElement searches depth-first
 * and returns the pairs it followed. uniqueId and giveIds look at the ids of the whole tree,
 * sub-reports included, so a new id is unique across it; the kindName, idPrefix and describe
 * functions map enum values and element fields to display text.
 */
#include "platform/report/DesignerModel.h"

#include <QSet>

#include <functional>

namespace ty3::report::designer {

namespace {

// Walks down the pairs of a path; the layout the last pair (or single band) lies in.
template <class Layout> Layout* walk(Layout* layout, const NodePath& path, qsizetype pairs)
{
    // The loop ends early once an element without a sub-report is passed, so such a path gives
    // nullptr. For {2, 0, 1} with one pair, the result is the sub-report of the first element of
    // the third band.
    for (qsizetype i = 0; layout && i < pairs; ++i) {
        const int b = path.at(2 * i);
        const int e = path.at(2 * i + 1);
        if (b < 0 || b >= layout->bands.size())
            return nullptr;
        auto& band = layout->bands[b];
        if (e < 0 || e >= band.elements.size())
            return nullptr;
        auto& element = band.elements[e];
        layout = element.sub.get();
    }
    return layout;
}

// Recurses into each sub-report; elements with an empty id add nothing.
void collectIds(const ReportLayout& layout, QSet<QString>& ids)
{
    for (const ReportBand& b : layout.bands) {
        for (const ReportElement& e : b.elements) {
            if (!e.id.isEmpty())
                ids.insert(e.id);
            if (e.sub)
                collectIds(*e.sub, ids);
        }
    }
}

// Ids are checked against the root, not this sub-layout, and uniqueId scans the whole tree again
// on each call, so an id just given is seen by the next: two unnamed labels in a layout with no
// label ids get lbl1 and lbl2.
void nameElements(ReportLayout& layout, const ReportLayout& root)
{
    for (ReportBand& b : layout.bands) {
        for (ReportElement& e : b.elements) {
            if (e.id.isEmpty())
                e.id = uniqueId(root, idPrefix(e.kind));
            if (e.sub)
                nameElements(*e.sub, root);
        }
    }
}

} // namespace

NodeKind kindOf(const NodePath& path)
{
    if (path.isEmpty())
        return NodeKind::Report;
    // An odd size ends on a band index, an even one on an element index.
    return path.size() % 2 ? NodeKind::Band : NodeKind::Element;
}

ReportLayout* layoutOf(ReportLayout& root, const NodePath& path)
{
    // A band or element lies in the layout reached by the pairs before its own index or pair.
    const qsizetype pairs = path.isEmpty() ? 0 : (path.size() - 1) / 2;
    // {2} and {2, 0} give zero pairs, the root; {2, 0, 1} and {2, 0, 1, 3} give one pair, the
    // sub-report reached through band 2, element 0.
    return walk(&root, path, pairs);
}

const ReportLayout* layoutOf(const ReportLayout& root, const NodePath& path)
{
    // Same count of pairs as the non-const overload, with walk's const instance.
    const qsizetype pairs = path.isEmpty() ? 0 : (path.size() - 1) / 2;
    return walk(&root, path, pairs);
}

ReportBand* bandOf(ReportLayout& root, const NodePath& path)
{
    if (path.isEmpty())
        return nullptr;
    ReportLayout* layout = layoutOf(root, path);
    // The band index is the last entry of a band path and the one before last of an element path:
    // {2, 0} reads band 2 of the root.
    const int b = path.at(kindOf(path) == NodeKind::Band ? path.size() - 1 : path.size() - 2);
    if (!layout || b < 0 || b >= layout->bands.size())
        return nullptr;
    return &layout->bands[b];
}

ReportElement* elementOf(ReportLayout& root, const NodePath& path)
{
    if (kindOf(path) != NodeKind::Element)
        return nullptr;
    ReportBand* band = bandOf(root, path);
    // The last entry of an element path is its index in the band bandOf found.
    const int e = path.last();
    if (!band || e < 0 || e >= band->elements.size())
        return nullptr;
    return &band->elements[e];
}

const ReportElement* elementOf(const ReportLayout& root, const NodePath& path)
{
    // The non-const overload only reads the tree, and the pointer goes back as const.
    return elementOf(const_cast<ReportLayout&>(root), path);
}

bool isValid(const ReportLayout& root, const NodePath& path)
{
    auto& r = const_cast<ReportLayout&>(root);
    switch (kindOf(path)) {
    case NodeKind::Report:
        // The empty path, the report itself, is always valid.
        return true;
    case NodeKind::Band:
        return bandOf(r, path) != nullptr;
    case NodeKind::Element:
        return elementOf(r, path) != nullptr;
    }
    return false;
}

std::optional<NodePath> findElement(const ReportLayout& root, const QString& id)
{
    // An empty id is never searched for, since elements without an id would all match.
    if (id.isEmpty())
        return std::nullopt;
    // Bands and then elements are walked in order and each element is tested before its
    // sub-report, so the first match in that order wins. A pair is pushed before the test and
    // popped only when neither the element nor its sub-report matched, leaving the path of pairs
    // on success.
    std::function<bool(const ReportLayout&, NodePath&)> search = [&](const ReportLayout& layout,
                                                                     NodePath& path) -> bool {
        for (int b = 0; b < layout.bands.size(); ++b) {
            const ReportBand& band = layout.bands.at(b);
            for (int e = 0; e < band.elements.size(); ++e) {
                const ReportElement& element = band.elements.at(e);
                path << b << e;
                if (element.id == id)
                    return true;
                if (element.sub && search(*element.sub, path))
                    return true;
                path.removeLast();
                path.removeLast();
            }
        }
        return false;
    };
    NodePath path;
    if (search(root, path))
        return path;
    return std::nullopt;
}

QString uniqueId(const ReportLayout& root, const QString& prefix)
{
    QSet<QString> ids;
    // The ids are collected once, then prefix1, prefix2, ... are tried until one is free: with
    // lbl1 and lbl3 used the result is lbl2.
    collectIds(root, ids);
    for (int n = 1;; ++n) {
        const QString id = prefix + QString::number(n);
        if (!ids.contains(id))
            return id;
    }
}

void giveIds(ReportLayout& root)
{
    // The root is passed twice so that the ids of sub-reports are also checked against the whole
    // tree.
    nameElements(root, root);
}

QString kindName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Label:
        return QStringLiteral("Label");
    case ElementKind::Field:
        return QStringLiteral("Field");
    case ElementKind::Memo:
        return QStringLiteral("Memo");
    case ElementKind::CheckBox:
        return QStringLiteral("Check Box");
    case ElementKind::Image:
        return QStringLiteral("Picture");
    case ElementKind::Line:
        return QStringLiteral("Line");
    case ElementKind::SystemVar:
        return QStringLiteral("System Variable");
    case ElementKind::Sum:
        return QStringLiteral("Sum");
    case ElementKind::Region:
        return QStringLiteral("Region");
    case ElementKind::SubReport:
        return QStringLiteral("Sub-Report");
    case ElementKind::BarCode:
        return QStringLiteral("Bar Code");
    }
    // Reached only for a value outside the enum's listed kinds; it gives an empty name.
    return {};
}

QString kindName(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return QStringLiteral("Title");
    case BandKind::PageHeader:
        return QStringLiteral("Page Header");
    case BandKind::ColumnHeader:
        return QStringLiteral("Column Header");
    case BandKind::GroupHeader:
        return QStringLiteral("Group Header");
    case BandKind::Detail:
        return QStringLiteral("Detail");
    case BandKind::GroupFooter:
        return QStringLiteral("Group Footer");
    case BandKind::ColumnFooter:
        return QStringLiteral("Column Footer");
    case BandKind::Summary:
        return QStringLiteral("Summary");
    case BandKind::PageFooter:
        return QStringLiteral("Page Footer");
    }
    return {};
}

QString kindName(SystemVar var)
{
    switch (var) {
    case SystemVar::PrintDate:
        return QStringLiteral("Print Date");
    case SystemVar::PrintTime:
        return QStringLiteral("Print Time");
    case SystemVar::PrintDateTime:
        return QStringLiteral("Print Date and Time");
    case SystemVar::PageNumber:
        return QStringLiteral("Page Number");
    case SystemVar::PageCount:
        return QStringLiteral("Page Count");
    case SystemVar::PageNofM:
        return QStringLiteral("Page N of M");
    }
    return {};
}

QString idPrefix(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Label:
        return QStringLiteral("lbl");
    case ElementKind::Field:
        return QStringLiteral("fld");
    case ElementKind::Memo:
        return QStringLiteral("mem");
    case ElementKind::CheckBox:
        return QStringLiteral("chk");
    case ElementKind::Image:
        return QStringLiteral("img");
    case ElementKind::Line:
        return QStringLiteral("lin");
    case ElementKind::SystemVar:
        return QStringLiteral("var");
    case ElementKind::Sum:
        return QStringLiteral("sum");
    case ElementKind::Region:
        return QStringLiteral("rgn");
    case ElementKind::SubReport:
        return QStringLiteral("sub");
    case ElementKind::BarCode:
        return QStringLiteral("bar");
    }
    // A value outside the listed kinds gets the prefix "e".
    return QStringLiteral("e");
}

// Gives "id: Kind what", dropping "id: " when there is no id and adding " (hidden)" for an
// invisible element. A Field with id fld1 and field Customer.Name gives "fld1: Field
// Customer.Name"; one with no field shows its text in quotes; a SubReport shows its pipeline;
// kinds that fall to default add nothing.
QString describe(const ReportElement& element)
{
    QString what;
    switch (element.kind) {
    case ElementKind::Label:
        what = QLatin1Char('"') + element.text + QLatin1Char('"');
        break;
    case ElementKind::Field:
    case ElementKind::Memo:
    case ElementKind::CheckBox:
    case ElementKind::Sum:
    case ElementKind::BarCode:
        what = element.field.isEmpty() ? QLatin1Char('"') + element.text + QLatin1Char('"')
                                       : element.field;
        break;
    case ElementKind::SystemVar:
        what = kindName(element.systemVar);
        break;
    case ElementKind::SubReport:
        what = element.sub ? element.sub->pipeline : QString();
        break;
    default:
        break;
    }
    QString text = element.id.isEmpty()
                       ? kindName(element.kind)
                       : element.id + QStringLiteral(": ") + kindName(element.kind);
    if (!what.isEmpty())
        text += QLatin1Char(' ') + what;
    if (!element.visible)
        text += QStringLiteral(" (hidden)");
    return text;
}

QString describe(const ReportBand& band)
{
    // A group band shows its field in brackets, as "Group Header (Customer)".
    QString text = kindName(band.kind);
    if (!band.groupBy.isEmpty())
        text += QStringLiteral(" (") + band.groupBy + QLatin1Char(')');
    if (!band.visible)
        text += QStringLiteral(" (hidden)");
    return text;
}

QString pipelineOf(const ReportLayout& root, const NodePath& path)
{
    // An element inside a sub-report gets that sub-report's pipeline; a path that leads nowhere
    // gives an empty one.
    const ReportLayout* layout = layoutOf(root, path);
    return layout ? layout->pipeline : QString();
}

} // namespace ty3::report::designer

#pragma once

#include "platform/report/ReportLayout.h"

#include <QList>
#include <QString>

#include <optional>

// What the report designer knows of a layout's structure: where a band or an element sits, the
// names it shows for them, and the ids it gives new elements.
namespace ty3::report::designer {

/// Where a node of a layout sits: (band, element) index pairs leading down through sub-reports.
/// An empty path is the report itself, an odd count ends on a band, an even count on an element:
/// {2} is the third band, {2, 0} its first element, {2, 0, 1} the second band of that element's
/// sub-report.
using NodePath = QList<int>;

enum class NodeKind { Report, Band, Element };

NodeKind kindOf(const NodePath& path);

/// The layout that holds the node: the report itself, or the sub-report a band or element lies
/// in. nullptr when the path leads nowhere.
ReportLayout* layoutOf(ReportLayout& root, const NodePath& path);
const ReportLayout* layoutOf(const ReportLayout& root, const NodePath& path);
/// The band of a band node, or the band an element lies in; nullptr for the report or a path
/// that leads nowhere.
ReportBand* bandOf(ReportLayout& root, const NodePath& path);
/// The element of an element node; nullptr otherwise.
ReportElement* elementOf(ReportLayout& root, const NodePath& path);
const ReportElement* elementOf(const ReportLayout& root, const NodePath& path);
/// Whether the path leads to a node.
bool isValid(const ReportLayout& root, const NodePath& path);

/// The path of the first element with this id (sub-reports searched too).
std::optional<NodePath> findElement(const ReportLayout& root, const QString& id);
/// An element id not used anywhere in the layout: the prefix followed by a number.
QString uniqueId(const ReportLayout& root, const QString& prefix);
/// Gives every element without an id one of its own, so that each can be found again on the
/// page; the ids that are there are kept.
void giveIds(ReportLayout& root);

/// "Label", "Field", "Sub-Report", ...
QString kindName(ElementKind kind);
/// "Title", "Page Header", ...
QString kindName(BandKind kind);
QString kindName(SystemVar var);
/// The short prefix of a kind's ids: "lbl", "fld", ...
QString idPrefix(ElementKind kind);
/// How the structure tree names an element: its id and what it shows.
QString describe(const ReportElement& element);
/// How the structure tree names a band: its kind, and the field of a group band.
QString describe(const ReportBand& band);

/// The pipeline an element reads when it names none: that of the layout it lies in.
QString pipelineOf(const ReportLayout& root, const NodePath& path);

} // namespace ty3::report::designer

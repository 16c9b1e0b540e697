#pragma once

#include "platform/report/ReportLayout.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

namespace ty3::reports {

/// The width between the margins of the family's Letter paper, in millimetres.
inline constexpr double kPrintableWidth = 215.9 - 2 * 6.35;

/// The pieces the built-in layouts are made of (all lengths in millimetres).
namespace build {
report::ReportFont arial(double size, bool bold = false);
report::ReportFont times(double size, bool bold = false, bool italic = false);
report::ReportFont courier(double size);
report::ReportElement label(const QString& id, const QRectF& rect, const QString& text,
                            const report::ReportFont& font);
/// A field of the pipeline of its band, shown in `format` (empty: its default form).
report::ReportElement field(report::ElementKind kind, const QString& id, const QRectF& rect,
                            const QString& name, const report::ReportFont& font, bool stretch,
                            const QString& format = {});
report::ReportElement line(const QString& id, const QRectF& rect, const QColor& color);
/// A region that grows with what it holds.
report::ReportElement region(const QString& id, const QRectF& rect);
report::ReportElement subReport(const QString& id, const QRectF& rect,
                                std::shared_ptr<report::ReportLayout> sub);
} // namespace build

/// Where a report prints its heading: once at the start, or at the top of every page.
enum class HeadingBand { Title, Header };

/// The layout every report of the family starts from: Letter paper with 6.35 mm margins, the
/// heading (the picture at the right, "Tessaly 3" and the report's title) and the footer (a grey
/// line, the print date and time on the left, the page number and count on the right).
report::ReportLayout familyLayout(const QString& layoutName, const QString& title, HeadingBand band,
                                  int passes, const QString& pipeline);

/// The picture of the heading (PNG), 88.6 × 19.3 mm.
QByteArray headingPicture();

// --- Detail reports ----------------------------------------------------------------------------

/// One caption with its column; a check box shows a Boolean column.
struct DetailItem {
    QString label;
    QString field;
    bool check = false;
    QString format = {}; // the display format of the value; empty: the default form
};

/// One printed row: one item, or several side by side; or a captioned block of growing text.
struct DetailRow {
    QList<DetailItem> items;
    bool text = false;
};

DetailRow valueRow(const QString& label, const QString& field, const QString& format = {});
DetailRow textRow(const QString& label, const QString& field);
DetailRow sideBySide(const QList<DetailItem>& items);

/// A list of the record's sub-items below it: a heading, captioned columns, a row per item, and
/// optionally a sum of one column under a caption.
struct DetailColumn {
    QString caption;
    QString field;
    double width = 0; // millimetres; 0: an equal share of what is left
    QString format = {};
};
struct DetailList {
    QString name; // element ids: "sub" + name
    QString heading;
    QString pipeline;
    QList<DetailColumn> columns;
    QString sumCaption;
    QString sumField;
    bool captions = true; // a row of column captions under the heading
};

/// What a detail report prints for each record: its rows, then its custom fields, its
/// hyperlinks and its notes, then its lists.
struct DetailDesign {
    QString layoutName;
    QString title;
    int passes = 1;
    QString pipeline;
    QList<DetailRow> rows;
    QList<DetailList> lists;
    QString customPipeline = QStringLiteral("pipCustom"); // empty: no custom fields and links
    QString linksPipeline = QStringLiteral("pipLinks");
    bool notes = true;
    /// Put before every element id, so that several records' bands can share one layout.
    QString idPrefix;
};

/// The built-in layout of a detail report.
report::ReportLayout detailLayout(const DetailDesign& design);
/// The band that prints one record of a detail design.
report::ReportBand detailBand(const DetailDesign& design);
/// A list of sub-items as a sub-report: its heading, column captions and a row per item.
std::shared_ptr<report::ReportLayout> listLayout(const DetailList& list);

/// A plain list of one field of a pipeline's rows, from `indent`, under a heading at the left
/// (none when empty); one line per row, growing with long texts. `width`: of the whole list.
std::shared_ptr<report::ReportLayout> nameList(const QString& name, const QString& heading,
                                               const QString& pipeline, const QString& field,
                                               double indent, double width = kPrintableWidth);

/// The built-in layout of a summary report: each record's description under the caption
/// `records`, and beside it the list `list` of one field of `pipeline`'s rows (its caption
/// `list` followed by "...").
report::ReportLayout summaryLayout(const QString& title, const QString& records,
                                   const QString& list, const QString& pipeline,
                                   const QString& listField);

/// The layout of a skeleton report that users give content in the designer: the heading over
/// "pipMain" and an empty band per row.
report::ReportLayout skeletonLayout();

/// The rows of a service log and of a task, as their detail reports print them.
QList<DetailRow> serviceRows();
QList<DetailRow> taskRows();

} // namespace ty3::reports

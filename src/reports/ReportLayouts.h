#pragma once

#include "platform/report/ReportLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ty3::reports {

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
};

/// One printed row: one item, or several side by side; or a captioned block of growing text.
struct DetailRow {
    QList<DetailItem> items;
    bool text = false;
};

DetailRow valueRow(const QString& label, const QString& field);
DetailRow textRow(const QString& label, const QString& field);
DetailRow sideBySide(const QList<DetailItem>& items);

/// A list of the record's sub-items below it: a heading, captioned columns, a row per item, and
/// optionally a sum of one column under a caption.
struct DetailColumn {
    QString caption;
    QString field;
    double width = 0; // millimetres; 0: an equal share of what is left
};
struct DetailList {
    QString name; // element ids: "sub" + name
    QString heading;
    QString pipeline;
    QList<DetailColumn> columns;
    QString sumCaption;
    QString sumField;
};

/// What a detail report prints for each record: its rows, then its custom fields (pipeline
/// "pipCustom"), its hyperlinks ("pipLinks") and its notes, then its lists.
struct DetailDesign {
    QString layoutName;
    QString title;
    int passes = 1;
    QString pipeline;
    QList<DetailRow> rows;
    QList<DetailList> lists;
};

/// The built-in layout of a detail report.
report::ReportLayout detailLayout(const DetailDesign& design);

} // namespace ty3::reports

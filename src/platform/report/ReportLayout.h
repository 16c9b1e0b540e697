#pragma once

#include "platform/core/Errors.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

namespace ty3::report {

/// A layout that cannot be read, or a report that cannot run with the data it was given.
class ReportError : public Error {
public:
    using Error::Error;
};

/// The paper a layout is drawn for. All lengths in the layout model are millimetres.
struct PageSetup {
    QString paperName = QStringLiteral("Letter");
    QSizeF size{215.9, 279.401};
    QMarginsF margins{6.35, 6.35, 6.35, 6.35}; // left, top, right, bottom
    /// Whether the report takes the paper of the default printer when it runs (the layout keeps
    /// its margins and positions); a label sheet keeps its own paper.
    bool followDefaultPrinter = true;
};

/// Detail bands side by side: `count` columns whose left edges are measured from the paper's
/// left edge; empty `lefts` divide the printable width evenly.
struct ColumnSetup {
    int count = 1;
    QList<double> lefts;
    double width = 0; // 0: the printable width divided by the count
};

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const ReportFont&, const ReportFont&) = default;
};

enum class ElementKind {
    Label,     // fixed text
    Field,     // a field of a pipeline's current row, formatted
    Memo,      // a field or fixed text wrapped over as many lines as it needs
    CheckBox,  // a Boolean field as a ticked or empty box
    Image,     // a picture stored in the layout, or a picture field
    Line,      // a horizontal line along the top of the rectangle (or vertical when width is 0)
    SystemVar, // print date/time, page number, page count
    Sum,       // the sum of a field over the rows of its scope (group, report, sub-report)
    Region,    // a framed or filled box; grows when elements inside it grow
    SubReport, // a nested report over its own pipeline, printed in the band
    BarCode,   // a field or fixed text as a Code 128 symbol, its text below it in `font`
};

enum class SystemVar { PrintDate, PrintTime, PrintDateTime, PageNumber, PageCount, PageNofM };

enum class HAlign { Left, Center, Right };

struct ReportLayout;

struct ReportElement {
    QString id; // unique within the layout; shiftRelativeTo refers to it
    ElementKind kind = ElementKind::Label;
    QRectF rect; // within the band
    ReportFont font;
    QColor color = Qt::black;
    HAlign align = HAlign::Left;
    bool visible = true;

    QString text;     // label text; a memo's text when it has no field
    QString pipeline; // empty: the pipeline of the report (or sub-report) the band belongs to
    QString field;
    /// Display format in the layouts' format language: ",$0.00", "$#,0.00;-$#,0.00", "0 %",
    /// "dd-mmm-yy", "d-mmm-yy h:nn AM/PM"; empty: the value's default form.
    QString format;
    /// Grows downwards to show all of its content (memo, field, region, sub-report).
    bool stretch = false;
    /// Placed below the element with this id and moved down as far as that element grows.
    QString shiftRelativeTo;

    SystemVar systemVar = SystemVar::PageNofM;
    double lineWidth = 0.25;           // lines and frames
    QColor fillColor;                  // regions: invalid means no fill
    bool frame = false;                // regions: draw the outline
    bool keepTogether = false;         // regions: to the next page whole, unless taller than it
    QByteArray image;                  // PNG bytes of a picture stored in the layout
    double barWidth = 0.254;           // bar codes: the narrowest bar in mm
    bool humanReadable = true;         // bar codes: the value printed below the bars
    std::shared_ptr<ReportLayout> sub; // sub-reports: pipeline and bands (page ignored)
};

enum class BandKind {
    Title,        // once, at the start of the report
    PageHeader,   // at the top of every page
    ColumnHeader, // at the top of the body on every page
    GroupHeader,  // when the value of `groupBy` changes
    Detail,       // once per row of the pipeline (once when there is no pipeline)
    GroupFooter,  // after the last row of a group
    ColumnFooter, // below the last body band of every page
    Summary,      // once, after the last row
    PageFooter,   // at the bottom of every page
};

struct ReportBand {
    BandKind kind = BandKind::Detail;
    double height = 10;
    bool visible = true;
    QString groupBy; // group header and footer bands: the field whose value makes the group
    QList<ReportElement> elements;
};

/// A data set that a layout brings along (a report that keeps its own data, made in the
/// designer): its pipeline name, its SQL text and, for a detail, the pipeline whose current row
/// gives the values of its ":name" parameters.
struct ReportDataDef {
    QString name;
    QString sql;
    QString master;
    friend bool operator==(const ReportDataDef&, const ReportDataDef&) = default;
};

/// A report layout: page, bands with their elements, the pipeline that drives the detail band.
/// Layouts are data: they are built in code for the built-in reports and saved as versioned
/// JSON text so that a user's version can be stored in the database.
struct ReportLayout {
    QString name;
    int passes = 1; // kept for the designer; pagination always knows the page count
    PageSetup page;
    QString pipeline; // empty: the detail band prints once
    ColumnSetup columns;
    QList<ReportBand> bands;
    /// The layout's own data sets; empty for a report whose program supplies the pipelines.
    QList<ReportDataDef> data;

    /// The first band of a kind, or nullptr.
    const ReportBand* band(BandKind kind) const;
    ReportBand* band(BandKind kind);
    /// The element with the id (searched in sub-reports too), or nullptr.
    const ReportElement* element(const QString& id) const;
    ReportElement* element(const QString& id);
};

/// The format tag of saved layouts; loading refuses other tags.
inline constexpr const char* kLayoutFormat = "tyreport/1";

/// The layout as UTF-8 JSON text.
QByteArray toJson(const ReportLayout& layout);
/// Reads a layout saved by toJson(); throws ReportError when the text is not such a layout.
ReportLayout fromJson(const QByteArray& json);

} // namespace ty3::report

/*
 * Builds the family's report layouts as plain data. The build helpers make fonts and elements, and
 * the layout functions put them into bands of a ReportLayout. familyLayout adds the heading band
 * first and the page footer last. detailLayout, summaryLayout and skeletonLayout insert their own
 * bands before the last band, so they rely on the footer staying last. detailBand stacks each
 * record's rows by chaining elements with shiftRelativeTo, and attaches custom fields, links and
 * lists as sub-reports made by pairList and itemList. The heading picture is painted in code once
 * and kept as PNG bytes.
 */
#include "reports/ReportLayouts.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <memory>

namespace ty3::reports {

using report::BandKind;
using report::ElementKind;
using report::HAlign;
using report::ReportBand;
using report::ReportElement;
using report::ReportFont;
using report::ReportLayout;

namespace build {

ReportFont arial(double size, bool bold)
{
    // Members are brace-initialised in declaration order: family, point size, then three flags.
    // times shows the first two flags are bold and italic; every builder here leaves the third
    // false.
    return {QStringLiteral("Arial"), size, bold, false, false};
}

ReportFont times(double size, bool bold, bool italic)
{
    return {QStringLiteral("Times New Roman"), size, bold, italic, false};
}

ReportFont courier(double size)
{
    return {QStringLiteral("Courier New"), size, false, false, false};
}

ReportElement label(const QString& id, const QRectF& rect, const QString& text,
                    const ReportFont& font)
{
    // Only the members set below change; everything else, such as stretch and color, keeps the
    // ReportElement defaults.
    ReportElement e;
    e.kind = ElementKind::Label;
    e.id = id;
    e.rect = rect;
    e.text = text;
    e.font = font;
    return e;
}

ReportElement field(ElementKind kind, const QString& id, const QRectF& rect, const QString& name,
                    const ReportFont& font, bool stretch, const QString& format)
{
    ReportElement e;
    e.kind = kind;
    e.id = id;
    e.rect = rect;
    e.field = name;
    e.font = font;
    e.stretch = stretch;
    e.format = format;
    return e;
}

ReportElement line(const QString& id, const QRectF& rect, const QColor& color)
{
    ReportElement e;
    e.kind = ElementKind::Line;
    e.id = id;
    e.rect = rect;
    e.color = color;
    // Every rule made by this builder has the same 0.25 width. Callers pass a zero-height rect, so
    // the rule takes only its position and length from it.
    e.lineWidth = 0.25;
    return e;
}

ReportElement region(const QString& id, const QRectF& rect)
{
    ReportElement e;
    e.kind = ElementKind::Region;
    e.id = id;
    e.rect = rect;
    // A region always stretches, so its rect gives only its starting height and it grows with the
    // text it holds.
    e.stretch = true;
    return e;
}

ReportElement subReport(const QString& id, const QRectF& rect, std::shared_ptr<ReportLayout> sub)
{
    ReportElement e;
    e.kind = ElementKind::SubReport;
    e.id = id;
    e.rect = rect;
    // Sub-reports stretch as well, so the rect's height is only a minimum and one row per pipeline
    // record can push it down.
    e.stretch = true;
    e.sub = std::move(sub);
    return e;
}

} // namespace build

using namespace build;

namespace {

constexpr double kWidth = kPrintableWidth;
constexpr double kPictureWidth = 88.6;
constexpr double kPictureHeight = 19.3;
// Detail rows: the caption on the left, the value from 46.3 mm.
constexpr double kValueLeft = 46.3;
constexpr double kLabelWidth = 45;
// With kPrintableWidth = 215.9 - 12.7 = 203.2, the value column is 203.2 - 46.3 = 156.9 mm wide.
constexpr double kValueWidth = kWidth - kValueLeft;
// Rows are 4 mm tall and placed every 4.5 mm, which leaves a 0.5 mm gap between rows.
constexpr double kRowHeight = 4;
constexpr double kRowPitch = 4.5;
// Further items of a row of several, side by side: caption and value positions.
constexpr double kSlotLabel[] = {0, 90, 150};
// Slot k puts its caption at kSlotLabel[k] and its value at kSlotValue[k]. Rows with more than
// three items are cut to these three slots.
constexpr double kSlotValue[] = {kValueLeft, 125, 180};

// A list of descriptions and texts that print like further rows of the record (custom fields,
// hyperlinks).
std::shared_ptr<ReportLayout> pairList(const QString& prefix, const QString& name,
                                       const QString& pipeline, const QString& captionField,
                                       const QString& valueField)
{
    // Gives the sub-report only a Detail band, so it prints one row per pipeline record. The bold
    // caption memo sits in the label column and the value memo in the value column, matching the
    // record's own rows. For example, prefix "" and name "Custom" give ids such as
    // "subCustom_Description".
    auto sub = std::make_shared<ReportLayout>();
    sub->name = name;
    sub->pipeline = pipeline;
    const QString ids = prefix + QStringLiteral("sub") + name + QLatin1Char('_');
    sub->bands.append(
        {BandKind::Detail,
         kRowPitch,
         true,
         {},
         {field(ElementKind::Memo, ids + captionField, QRectF(0, 0, kLabelWidth, kRowHeight),
                captionField, arial(8, true), true),
          field(ElementKind::Memo, ids + valueField, QRectF(kValueLeft, 0, kValueWidth, kRowHeight),
                valueField, arial(8), true)}});
    return sub;
}

std::shared_ptr<ReportLayout> itemList(const DetailList& list, const QString& idPrefix)
{
    // Builds a title band (heading, optional captions, rule), one detail row per item and, only
    // when sumField names a column, a summary band.
    auto sub = std::make_shared<ReportLayout>();
    sub->name = list.name;
    sub->pipeline = list.pipeline;
    const QString prefix = idPrefix + QStringLiteral("sub") + list.name + QLatin1Char('_');

    // Columns with width 0 share what the fixed widths leave. For widths 30, 0 and 0: fixed = 30,
    // shared = 2, and share = (203.2 - 30) / 2 = 86.6. Each column starts at the running x, and
    // its elements are 2 mm narrower than the column to leave a gap.
    double fixed = 0;
    int shared = 0;
    for (const DetailColumn& c : list.columns) {
        fixed += c.width;
        shared += c.width > 0 ? 0 : 1;
    }
    const double share = shared > 0 ? (kWidth - fixed) / shared : 0;
    QList<double> lefts;
    QList<double> widths;
    double x = 0;
    for (const DetailColumn& c : list.columns) {
        const double w = c.width > 0 ? c.width : share;
        lefts.append(x);
        widths.append(w - 2);
        x += w;
    }

    // With captions, the caption row (y 5.5, height 4) ends at 9.5, so the rule goes at 9.8.
    // Without them, the heading ends at 5.0 and the rule goes at 5.3. The band is 0.7 taller than
    // the rule position: 10.5 or 6.0.
    const double ruleAt = list.captions ? 9.8 : 5.3;
    ReportBand title{BandKind::Title, ruleAt + 0.7, true, {}, {}};
    title.elements.append(label(prefix + QStringLiteral("heading"), QRectF(0, 0.5, kWidth, 4.5),
                                list.heading, arial(9, true)));
    ReportBand detail{BandKind::Detail, kRowPitch, true, {}, {}};
    // -1 means no summary. If several columns share the sum field, the last one wins.
    int sumColumn = -1;
    for (int i = 0; i < list.columns.size(); ++i) {
        const DetailColumn& c = list.columns.at(i);
        if (list.captions)
            title.elements.append(label(prefix + QStringLiteral("lbl") + c.field,
                                        QRectF(lefts.at(i), 5.5, widths.at(i), kRowHeight),
                                        c.caption, arial(8, true)));
        detail.elements.append(field(ElementKind::Field, prefix + QStringLiteral("fld") + c.field,
                                     QRectF(lefts.at(i), 0, widths.at(i), kRowHeight), c.field,
                                     arial(8), true, c.format));
        // The isEmpty test keeps a column with an empty field name from matching when no sum is
        // wanted.
        if (!list.sumField.isEmpty() && c.field == list.sumField)
            sumColumn = i;
    }
    title.elements.append(
        line(prefix + QStringLiteral("rule"), QRectF(0, ruleAt, kWidth, 0), Qt::darkGray));
    sub->bands.append(title);
    sub->bands.append(detail);

    // If sumField names no column, sumCaption is ignored and no summary band is added.
    if (sumColumn >= 0) {
        ReportBand summary{BandKind::Summary, 6, true, {}, {}};
        summary.elements.append(
            line(prefix + QStringLiteral("sumRule"), QRectF(0, 0.5, kWidth, 0), Qt::darkGray));
        summary.elements.append(label(prefix + QStringLiteral("sumCaption"),
                                      QRectF(0, 1.2, sumColumn > 0 ? widths.at(0) : 20, kRowHeight),
                                      list.sumCaption, arial(8, true)));
        ReportElement sum =
            field(ElementKind::Sum, prefix + QStringLiteral("sum") + list.sumField,
                  QRectF(lefts.at(sumColumn), 1.2, widths.at(sumColumn), kRowHeight), list.sumField,
                  arial(8, true), false);
        summary.elements.append(sum);
        sub->bands.append(summary);
    }
    return sub;
}

QImage paintPicture()
{
    // At 12 dots per mm the image is int(88.6 * 12) = 1063 by int(19.3 * 12) = 231 pixels. Every
    // later size is a fraction of the height h, so the drawing scales with the image.
    constexpr double dotsPerMm = 12;
    const QSize size(int(kPictureWidth * dotsPerMm), int(kPictureHeight * dotsPerMm));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The transparent fill keeps the corners outside the rounded rectangle transparent in the PNG.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, size.width(), size.height());

    // The gradient runs horizontally across the full width, from the left edge to the right edge.
    QLinearGradient sky(all.topLeft(), all.topRight());
    sky.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
    sky.setColorAt(1, QColor(0x2f, 0x7f, 0x8f));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(all, 24, 24);

    // A row of assets on one network: a desktop, a tower, a laptop and a server rack.
    const double h = all.height();
    // Devices stand on the line at 78% of the height, and the wire runs below them at base + 0.1h,
    // which is 88%.
    const double base = h * 0.78;
    QPen outline(QColor(255, 255, 255, 230), h * 0.035);
    outline.setJoinStyle(Qt::RoundJoin);
    p.setPen(outline);
    p.setBrush(QColor(255, 255, 255, 40));

    QPen wire(QColor(255, 255, 255, 150), h * 0.02);
    // Saving and restoring keeps the wire pen from replacing the outline pen and translucent brush
    // that the devices are drawn with.
    p.save();
    p.setPen(wire);
    p.drawLine(QPointF(h * 0.4, base + h * 0.1), QPointF(all.width() - h * 0.4, base + h * 0.1));
    p.restore();

    // Splits the width into four equal slots; each device is centred at step * (i + 0.5).
    const double step = all.width() / 4;
    // Draws a drop from the device's base to the wire and a white dot where they meet. The save
    // and restore put back the outline pen and brush for the next device.
    auto node = [&](double cx) {
        p.save();
        p.setPen(wire);
        p.drawLine(QPointF(cx, base), QPointF(cx, base + h * 0.1));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(cx, base + h * 0.1), h * 0.035, h * 0.035);
        p.restore();
    };

    // Desktop: screen and stand.
    double cx = step * 0.5;
    p.drawRoundedRect(QRectF(cx - h * 0.42, h * 0.14, h * 0.84, h * 0.48), 8, 8);
    p.drawLine(QPointF(cx, h * 0.62), QPointF(cx, h * 0.72));
    p.drawLine(QPointF(cx - h * 0.18, h * 0.72), QPointF(cx + h * 0.18, h * 0.72));
    node(cx);

    // Tower with drive slots.
    cx = step * 1.5;
    p.drawRoundedRect(QRectF(cx - h * 0.2, h * 0.1, h * 0.4, base - h * 0.1), 6, 6);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(cx - h * 0.12, h * (0.22 + 0.09 * i)),
                   QPointF(cx + h * 0.12, h * (0.22 + 0.09 * i)));
    node(cx);

    // Laptop: lid and base.
    cx = step * 2.5;
    p.drawRoundedRect(QRectF(cx - h * 0.36, h * 0.2, h * 0.72, h * 0.42), 6, 6);
    QPainterPath keyboard;
    keyboard.moveTo(cx - h * 0.46, base - h * 0.04);
    keyboard.lineTo(cx + h * 0.46, base - h * 0.04);
    keyboard.lineTo(cx + h * 0.38, h * 0.64);
    keyboard.lineTo(cx - h * 0.38, h * 0.64);
    keyboard.closeSubpath();
    p.drawPath(keyboard);
    node(cx);

    // Server rack: three units with lights.
    cx = step * 3.5;
    for (int i = 0; i < 3; ++i) {
        const QRectF unit(cx - h * 0.34, h * (0.1 + 0.21 * i), h * 0.68, h * 0.17);
        p.drawRoundedRect(unit, 4, 4);
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x9f, 0xe8, 0x9a));
        p.drawEllipse(QPointF(unit.right() - h * 0.08, unit.center().y()), h * 0.025, h * 0.025);
        p.restore();
    }
    node(cx);
    // Ends painting before the image is returned, so the returned image is no longer the target of
    // an active painter.
    p.end();
    return image;
}

} // namespace

QByteArray headingPicture()
{
    // The function-local static is initialised once, on the first call. Later calls return the
    // same bytes without painting again.
    static const QByteArray png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        paintPicture().save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

ReportLayout familyLayout(const QString& layoutName, const QString& title, HeadingBand band,
                          int passes, const QString& pipeline)
{
    // The heading band comes first and the footer band last. Every other layout in this file
    // inserts its bands between them.
    ReportLayout l;
    l.name = layoutName;
    l.passes = passes;
    l.pipeline = pipeline;

    ReportElement picture;
    picture.kind = ElementKind::Image;
    picture.id = QStringLiteral("imgHeading");
    // Aligns the picture to the right margin, with its left edge at 203.2 - 88.6 = 114.6 mm. The
    // title at y 21 starts just below the picture, which ends at 19.3.
    picture.rect = QRectF(kWidth - kPictureWidth, 0, kPictureWidth, kPictureHeight);
    picture.image = headingPicture();
    // HeadingBand::Title prints the heading once, at the start; Header makes it a page header that
    // repeats on every page.
    ReportBand heading{band == HeadingBand::Title ? BandKind::Title : BandKind::PageHeader,
                       38,
                       true,
                       {},
                       {label(QStringLiteral("lblProduct"), QRectF(0, 1, 60, 5),
                              QStringLiteral("Tessaly 3"), arial(10, true)),
                        picture,
                        label(QStringLiteral("lblTitle"), QRectF(0, 21, kWidth, 15), title,
                              times(36, true, true))}};
    l.bands.append(heading);

    ReportElement printed;
    printed.kind = ElementKind::SystemVar;
    printed.id = QStringLiteral("varPrinted");
    printed.systemVar = report::SystemVar::PrintDateTime;
    printed.rect = QRectF(0, 2, 100, 4.5);
    printed.font = times(9);
    // The page number copies the date element, so it shares its kind and font. Only its id,
    // variable, right-hand rect (left edge at 103.2) and right alignment differ.
    ReportElement page = printed;
    page.id = QStringLiteral("varPage");
    page.systemVar = report::SystemVar::PageNofM;
    page.rect = QRectF(kWidth - 100, 2, 100, 4.5);
    page.align = HAlign::Right;
    l.bands.append(
        {BandKind::PageFooter,
         8,
         true,
         {},
         {line(QStringLiteral("linFooter"), QRectF(0, 1, kWidth, 0), Qt::gray), printed, page}});
    return l;
}

DetailRow valueRow(const QString& label, const QString& field, const QString& format)
{
    // Makes one value item that is not a check box, with text false, so detailBand places it in
    // slot 0.
    return {{{label, field, false, format}}, false};
}

DetailRow textRow(const QString& label, const QString& field)
{
    // text true makes detailBand print this row as a growing region holding a memo.
    return {{{label, field, false, {}}}, true};
}

DetailRow sideBySide(const QList<DetailItem>& items)
{
    // The items go into slots left to right; only the first three are printed.
    return {items, false};
}

std::shared_ptr<ReportLayout> listLayout(const DetailList& list)
{
    // The empty prefix makes the list's element ids begin with "sub" + name + "_".
    return itemList(list, {});
}

std::shared_ptr<ReportLayout> nameList(const QString& name, const QString& heading,
                                       const QString& pipeline, const QString& field, double indent,
                                       double width)
{
    auto sub = std::make_shared<ReportLayout>();
    sub->name = name;
    sub->pipeline = pipeline;
    const QString prefix = QStringLiteral("sub") + name + QLatin1Char('_');
    // The heading band is added only for a non-empty heading. Its label is at least 30 mm wide, or
    // as wide as the indent.
    if (!heading.isEmpty())
        sub->bands.append({BandKind::Title,
                           kRowPitch,
                           true,
                           {},
                           {label(prefix + QStringLiteral("heading"),
                                  QRectF(0, 0.3, std::max(indent, 30.0), kRowHeight), heading,
                                  ReportFont{QStringLiteral("Arial"), 8, true, true, false})}});
    // The field runs from indent to width. summaryLayout passes indent 0 and width 203.2 - 90 =
    // 113.2, so the field fills its sub-report.
    sub->bands.append(
        {BandKind::Detail,
         kRowPitch,
         true,
         {},
         {build::field(ElementKind::Field, prefix + QStringLiteral("fld") + field,
                       QRectF(indent, 0.3, width - indent, kRowHeight), field, arial(8), true)}});
    return sub;
}

ReportBand detailBand(const DetailDesign& design)
{
    const QString& p = design.idPrefix;
    // The starting height of 10 is replaced once every element is placed.
    ReportBand band{BandKind::Detail, 10, true, {}, {}};
    QList<ReportElement>& els = band.elements;
    els.append(line(p + QStringLiteral("linRecord"), QRectF(0, 0.5, kWidth, 0), Qt::lightGray));

    // Every row goes below the row before it, however far that one grew.
    QString anchor;
    auto below = [&](ReportElement e) {
        e.shiftRelativeTo = anchor;
        els.append(std::move(e));
    };
    // The first row starts at 2 mm, just under the record rule at 0.5.
    double y = 2;
    for (const DetailRow& row : design.rows) {
        // A text row prints only its first item. Only the region is chained to the anchor; the
        // label and memo share the region's rectangle.
        if (row.text && !row.items.isEmpty()) {
            const DetailItem& item = row.items.first();
            const QString id = p + QStringLiteral("rgn") + item.field;
            below(region(id, QRectF(0, y, kWidth, kRowHeight)));
            els.append(label(p + QStringLiteral("lbl") + item.field,
                             QRectF(0, y, kLabelWidth, kRowHeight), item.label, arial(8, true)));
            els.append(field(ElementKind::Memo, p + QStringLiteral("fld") + item.field,
                             QRectF(kValueLeft, y, kValueWidth, kRowHeight), item.field, arial(8),
                             true, item.format));
            anchor = id;
            y += kRowPitch;
            continue;
        }
        QString rowAnchor;
        // std::size(kSlotLabel) limits the row to three items.
        const int n = int(std::min<qsizetype>(row.items.size(), std::size(kSlotLabel)));
        for (int k = 0; k < n; ++k) {
            const DetailItem& item = row.items.at(k);
            const double labelLeft = kSlotLabel[k];
            const double valueLeft = kSlotValue[k];
            // Every value but the last ends 2 mm before the next caption. With two items, the
            // first value runs from 46.3 to 88 (41.7 mm) and the second from 125 to 203.2 (78.2
            // mm).
            const double valueRight = k + 1 < n ? kSlotLabel[k + 1] - 2 : kWidth;
            below(label(p + QStringLiteral("lbl") + item.field,
                        QRectF(labelLeft, y, valueLeft - labelLeft - 1.3, kRowHeight), item.label,
                        arial(8, true)));
            ReportElement value;
            if (item.check) {
                value = field(ElementKind::CheckBox, p + QStringLiteral("chk") + item.field,
                              QRectF(valueLeft, y + 0.25, 3.5, 3.5), item.field, arial(8), false);
            } else {
                value = field(ElementKind::Field, p + QStringLiteral("fld") + item.field,
                              QRectF(valueLeft, y, valueRight - valueLeft, kRowHeight), item.field,
                              arial(8), true, item.format);
            }
            // The row's anchor is its first value that is not a check box. Only when none is found
            // before the last item does the last item's check box serve. In the Closed / Date
            // Completed row, the Date Completed field is the anchor.
            if (rowAnchor.isEmpty() && (!item.check || k + 1 == n))
                rowAnchor = value.id;
            below(value);
        }
        // rowAnchor stays empty only for a row with no items. The anchor is then kept, but y still
        // moves on by one pitch.
        if (!rowAnchor.isEmpty())
            anchor = rowAnchor;
        y += kRowPitch;
    }

    // The caption rows of a record stay on one page with the line above them.
    ReportElement record =
        region(p + QStringLiteral("rgnRecord"), QRectF(0, 0, kWidth, y - kRowPitch + kRowHeight));
    record.keepTogether = true;
    els.prepend(record);

    // An empty customPipeline leaves out both the custom fields and the links, whatever
    // linksPipeline holds.
    if (!design.customPipeline.isEmpty()) {
        y += 1.5;
        below(subReport(p + QStringLiteral("subCustom"), QRectF(0, y, kWidth, kRowHeight),
                        pairList(p, QStringLiteral("Custom"), design.customPipeline,
                                 QStringLiteral("Description"), QStringLiteral("Value"))));
        // The anchor equals the custom sub-report's id, so the links sub-report is placed relative
        // to it.
        anchor = p + QStringLiteral("subCustom");
        y += kRowHeight + 0.5;
        below(subReport(p + QStringLiteral("subLinks"), QRectF(0, y, kWidth, kRowHeight),
                        pairList(p, QStringLiteral("Links"), design.linksPipeline,
                                 QStringLiteral("Description"), QStringLiteral("Hyperlink"))));
        anchor = p + QStringLiteral("subLinks");
        y += kRowHeight + 1.5;
    }

    // Notes use the same region, caption and memo pattern as text rows, reading the "Notes" field.
    if (design.notes) {
        below(region(p + QStringLiteral("rgnNotes"), QRectF(0, y, kWidth, kRowHeight)));
        els.append(label(p + QStringLiteral("lblNotes"), QRectF(0, y, kLabelWidth, kRowHeight),
                         QStringLiteral("Notes"), arial(8, true)));
        els.append(field(ElementKind::Memo, p + QStringLiteral("fldNotes"),
                         QRectF(kValueLeft, y, kValueWidth, kRowHeight), QStringLiteral("Notes"),
                         arial(8), true));
        anchor = p + QStringLiteral("rgnNotes");
        y += kRowHeight;
    }

    // Each list starts 4 mm lower and is chained to the block before it. itemList gets p, so the
    // ids inside each list carry the record's prefix too.
    for (const DetailList& list : design.lists) {
        y += 4;
        const QString id = p + QStringLiteral("sub") + list.name;
        below(subReport(id, QRectF(0, y, kWidth, kRowHeight), itemList(list, p)));
        anchor = id;
        y += kRowHeight;
    }
    // The final height adds a 4 mm margin below the last block.
    band.height = y + 4;
    return band;
}

ReportLayout detailLayout(const DetailDesign& design)
{
    ReportLayout l = familyLayout(design.layoutName, design.title, HeadingBand::Title,
                                  design.passes, design.pipeline);
    // Inserting before the last band keeps the order heading, record, footer.
    l.bands.insert(l.bands.size() - 1, detailBand(design));
    return l;
}

QList<DetailRow> serviceRows()
{
    // S turns the Latin-1 literals into QStrings. The second argument of each row is the pipeline
    // field; captions and field names differ in places, such as "Labour Hours" and "LaborHours".
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    return {valueRow(S("ID"), S("ID")),
            valueRow(S("Task"), S("Task")),
            valueRow(S("Network"), S("Network")),
            valueRow(S("Machine"), S("Machine")),
            valueRow(S("Part"), S("Part")),
            valueRow(S("Software"), S("Software")),
            valueRow(S("Description"), S("Description")),
            valueRow(S("Vendor"), S("Vendor")),
            valueRow(S("Technician"), S("Technician")),
            valueRow(S("Date Serviced"), S("ServiceDate")),
            valueRow(S("Date Promised"), S("DatePromised")),
            valueRow(S("Date Delivered"), S("DateDelivered")),
            valueRow(S("Labour Hours"), S("LaborHours")),
            valueRow(S("Estimated Cost"), S("EstimatedCost")),
            valueRow(S("Actual Cost"), S("ActualCost")),
            sideBySide({{S("Closed"), S("Closed"), true, {}},
                        {S("Date Completed"), S("DateCompleted"), false, {}}})};
}

QList<DetailRow> taskRows()
{
    const auto S = [](const char* s) { return QString::fromLatin1(s); };
    return {valueRow(S("ID"), S("ID")),
            valueRow(S("Description"), S("Description")),
            valueRow(S("Service Entry"), S("ServiceLog")),
            valueRow(S("Item ID"), S("ItemID")),
            valueRow(S("Priority"), S("Priority")),
            valueRow(S("Assigned By"), S("AssignedBy")),
            valueRow(S("Assigned To"), S("AssignedTo")),
            valueRow(S("Start Date"), S("ActivationDate")),
            valueRow(S("Due Date"), S("DateDue")),
            valueRow(S("Estimated Hours"), S("EstimatedHours")),
            valueRow(S("Estimated Cost"), S("EstimatedCost")),
            sideBySide({{S("Closed"), S("Closed"), true, {}},
                        {S("Date Closed"), S("DateClosed"), false, {}}})};
}

ReportLayout summaryLayout(const QString& title, const QString& records, const QString& list,
                           const QString& pipeline, const QString& listField)
{
    // The records on the left, the list of each beside it.
    constexpr double kListLeft = 90;
    // The title is used as both the layout name and the heading text, over the pipeline "pipMain".
    ReportLayout l = familyLayout(title, title, HeadingBand::Title, 1, QStringLiteral("pipMain"));
    ReportBand captions{
        BandKind::ColumnHeader,
        7,
        true,
        {},
        {label(QStringLiteral("lbl") + records, QRectF(0, 1, 80, 4.5), records, arial(9, true)),
         label(QStringLiteral("lbl") + list, QRectF(kListLeft, 1, 80, 4.5),
               list + QStringLiteral("..."), arial(9, true)),
         line(QStringLiteral("linCaptions"), QRectF(0, 6, kPrintableWidth, 0), Qt::darkGray)}};
    ReportBand row{
        BandKind::Detail,
        5,
        true,
        {},
        {field(ElementKind::Field, QStringLiteral("fldDescription"),
               QRectF(0, 0.3, kListLeft - 3, 4), QStringLiteral("Description"), arial(8, true),
               true),
         subReport(
             QStringLiteral("sub") + list, QRectF(kListLeft, 0, kPrintableWidth - kListLeft, 4),
             nameList(list, QString(), pipeline, listField, 0, kPrintableWidth - kListLeft))}};
    // The band order becomes heading, captions, row, footer. The captions go in at index 1, and
    // the row goes before the last band.
    l.bands.insert(1, captions);
    l.bands.insert(l.bands.size() - 1, row);
    return l;
}

ReportLayout skeletonLayout()
{
    // No layout name: nothing is saved or loaded under one.
    ReportLayout l = familyLayout(QString(), QStringLiteral("Report Title"), HeadingBand::Header, 1,
                                  QStringLiteral("pipMain"));
    // An empty 4 mm Detail band sits between the heading, which repeats on every page, and the
    // footer.
    l.bands.insert(l.bands.size() - 1, {BandKind::Detail, 4, true, {}, {}});
    return l;
}

} // namespace ty3::reports

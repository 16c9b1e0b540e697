// The designer's property panel: one editor per property of the report, band or element
// selected; each change goes into the layout at once and the page follows a moment later.
#include "platform/report/DesignerPageView.h"
#include "platform/report/ReportDesigner.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace ty3::report {

using designer::NodeKind;
using designer::NodePath;

namespace {

// Range and decimals are set before the value, because QDoubleSpinBox clamps to its current range
// and the default 0..99.99 would cut 150 down to 99.99. With keyboard tracking off, valueChanged
// fires on Enter or loss of focus rather than on each keystroke. The value is set before any
// connect, so filling the box changes nothing in the layout.
QDoubleSpinBox* numberBox(const char* name, double value, double min, double max, int decimals,
                          const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setDecimals(decimals);
    box->setRange(min, max);
    // Boxes with more than two decimals step by 0.01; the others step by 0.5.
    box->setSingleStep(decimals > 2 ? 0.01 : 0.5);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    box->setValue(value);
    return box;
}

QDoubleSpinBox* lengthBox(const char* name, double value, double max = 1000)
{
    // Lengths run from 0 to the given maximum (1000 mm by default) with two decimals.
    return numberBox(name, value, 0, max, 2, QStringLiteral(" mm"));
}

QCheckBox* checkBox(const char* name, bool checked)
{
    auto* box = new QCheckBox;
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

QLineEdit* lineEdit(const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A list to choose from; an editable one takes any text. The current value is always there.
QComboBox* choiceBox(const char* name, QStringList items, const QString& current,
                     bool editable = false)
{
    // The contains check ignores case, so "arial" is not added next to "Arial". If current is
    // empty and no empty entry exists, at is -1 and nothing is selected.
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setEditable(editable);
    if (!current.isEmpty() && !items.contains(current, Qt::CaseInsensitive))
        items.append(current);
    box->addItems(items);
    const int at = box->findText(current, Qt::MatchFixedString);
    box->setCurrentIndex(at);
    // An editable box shows current exactly as stored, keeping its case.
    if (editable)
        box->setEditText(current);
    return box;
}

QPushButton* colourButton(const char* name, const QColor& colour, const QString& none = {})
{
    // An invalid colour shows the text given as none, and no swatch.
    auto* button = new QPushButton(colour.isValid() ? colour.name() : none);
    button->setObjectName(QLatin1String(name));
    if (colour.isValid()) {
        QPixmap swatch(14, 14);
        swatch.fill(colour);
        button->setIcon(QIcon(swatch));
    }
    return button;
}

const QStringList& fontFamilies()
{
    // Built once, on first use.
    static const QStringList families{QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                      QStringLiteral("Courier New"), QStringLiteral("Verdana"),
                                      QStringLiteral("Tahoma")};
    return families;
}

QString alignName(HAlign align)
{
    switch (align) {
    case HAlign::Left:
        return QStringLiteral("Left");
    case HAlign::Center:
        // Only the shown name differs from the enum here.
        return QStringLiteral("Centre");
    case HAlign::Right:
        return QStringLiteral("Right");
    }
    return {};
}

} // namespace

void ReportDesigner::showProperties()
{
    // The old panel may be the sender of the change that brought us here: it goes later.
    if (QWidget* old = m_propertyScroll->takeWidget())
        old->deleteLater();
    m_properties = new QWidget;
    m_properties->setObjectName(QStringLiteral("wgtProperties"));
    auto* form = new QFormLayout(m_properties);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The kind of the selected node decides which group of editors is built.
    switch (designer::kindOf(m_selection)) {
    case NodeKind::Report:
        addReportProperties(form);
        break;
    case NodeKind::Band:
        addBandProperties(form);
        break;
    case NodeKind::Element:
        addElementProperties(form);
        break;
    }
    m_propertyScroll->setWidget(m_properties);
}

void ReportDesigner::addReportProperties(QFormLayout* form)
{
    ReportLayout& l = m_layout;
    form->addRow(new QLabel(tr("<b>Report</b>")));
    auto* name = lineEdit("edtReportName", l.name);
    form->addRow(tr("Title:"), name);
    // Compares before writing, so leaving the box unchanged records nothing. This is the only call
    // in the file that passes true to changed.
    connect(name, &QLineEdit::editingFinished, this, handler([this, name] {
                if (m_layout.name == name->text())
                    return;
                m_layout.name = name->text();
                changed(true);
            }));
    auto* pipeline =
        choiceBox("cboReportPipeline", QStringList{QString()} + pipelineNames(), l.pipeline);
    pipeline->setToolTip(tr("The data whose rows print the detail band; none prints it once."));
    form->addRow(tr("Data pipeline:"), pipeline);
    connect(pipeline, &QComboBox::currentTextChanged, this, handler([this](const QString& text) {
                m_layout.pipeline = text;
                changed();
            }));
    form->addRow(tr("Paper:"), new QLabel(QStringLiteral("%1 (%2 × %3 mm)")
                                              .arg(l.page.paperName)
                                              .arg(l.page.size.width(), 0, 'f', 1)
                                              .arg(l.page.size.height(), 0, 'f', 1)));
    auto* follow = checkBox("chkFollowPrinter", l.page.followDefaultPrinter);
    follow->setText(tr("Default printer's paper"));
    follow->setToolTip(tr("Print on the paper the default printer is set to; the layout keeps "
                          "its margins and places."));
    form->addRow(QString(), follow);
    connect(follow, &QCheckBox::toggled, this, handler([this](bool on) {
                m_layout.page.followDefaultPrinter = on;
                changed();
            }));
    // Pairs each margin box with the QMarginsF setter it drives, so a single loop builds all four.
    const struct {
        const char* name;
        QString caption;
        void (QMarginsF::*set)(qreal);
    } margins[] = {{"spnMarginLeft", tr("Left margin:"), &QMarginsF::setLeft},
                   {"spnMarginTop", tr("Top margin:"), &QMarginsF::setTop},
                   {"spnMarginRight", tr("Right margin:"), &QMarginsF::setRight},
                   {"spnMarginBottom", tr("Bottom margin:"), &QMarginsF::setBottom}};
    // Must be in the same order as the margins table.
    const double values[] = {l.page.margins.left(), l.page.margins.top(), l.page.margins.right(),
                             l.page.margins.bottom()};
    for (int i = 0; i < 4; ++i) {
        auto* box = lengthBox(margins[i].name, values[i], 100);
        form->addRow(margins[i].caption, box);
        // The member pointer is copied into the lambda, because the table is local.
        const auto set = margins[i].set;
        connect(box, &QDoubleSpinBox::valueChanged, this, handler([this, set](double v) {
                    // Works on a copy so a rejected value never reaches the layout. For example,
                    // on a page 100 mm wide, left 60 + right 40 = 100 is refused.
                    QMarginsF m = m_layout.page.margins;
                    (m.*set)(v);
                    const QSizeF& s = m_layout.page.size;
                    if (m.left() + m.right() >= s.width() || m.top() + m.bottom() >= s.height())
                        return; // no room left to print: not taken
                    m_layout.page.margins = m;
                    changed();
                }));
    }
}

void ReportDesigner::addBandProperties(QFormLayout* form)
{
    // The path is captured rather than the band pointer, so each edit finds the band again and
    // does nothing if it is gone.
    const NodePath path = m_selection;
    ReportBand* band = designer::bandOf(m_layout, path);
    if (!band)
        return;
    form->addRow(new QLabel(QStringLiteral("<b>%1</b>").arg(designer::kindName(band->kind))));
    // Band heights run from 0 to 280 mm.
    auto* height = lengthBox("spnBandHeight", band->height, 280);
    form->addRow(tr("Height:"), height);
    connect(height, &QDoubleSpinBox::valueChanged, this, handler([this, path](double v) {
                if (ReportBand* b = designer::bandOf(m_layout, path)) {
                    b->height = v;
                    changed();
                }
            }));
    auto* visible = checkBox("chkBandVisible", band->visible);
    form->addRow(tr("Visible:"), visible);
    connect(visible, &QCheckBox::toggled, this, handler([this, path](bool on) {
                if (ReportBand* b = designer::bandOf(m_layout, path)) {
                    b->visible = on;
                    changed();
                }
            }));
    // Only group headers and footers get a group-by box, offering the fields of the band's
    // pipeline and also accepting typed text.
    if (band->kind == BandKind::GroupHeader || band->kind == BandKind::GroupFooter) {
        auto* group = choiceBox("edtGroupBy", fieldsOf(designer::pipelineOf(m_layout, path)),
                                band->groupBy, true);
        form->addRow(tr("Group by:"), group);
        connect(group, &QComboBox::currentTextChanged, this,
                handler([this, path](const QString& text) {
                    // Empty text is ignored, so clearing the box keeps the last group field.
                    if (ReportBand* b = designer::bandOf(m_layout, path); b && !text.isEmpty()) {
                        b->groupBy = text;
                        changed();
                    }
                }));
    }
    // %n selects the singular or plural form from the element count.
    form->addRow(new QLabel(tr("%n element(s)", nullptr, int(band->elements.size()))));
}

void ReportDesigner::addElementProperties(QFormLayout* form)
{
    const NodePath path = m_selection;
    ReportElement* element = designer::elementOf(m_layout, path);
    if (!element)
        return;
    const ReportElement& e = *element;
    // Every editor changes the element the panel was made for.
    const auto apply = [this, path](auto change) {
        return handler([this, path, change](auto value) {
            if (ReportElement* target = designer::elementOf(m_layout, path)) {
                change(*target, value);
                changed();
            }
        });
    };

    form->addRow(new QLabel(
        QStringLiteral("<b>%1</b> %2").arg(designer::kindName(e.kind), e.id.toHtmlEscaped())));

    if (e.kind == ElementKind::Label || e.kind == ElementKind::Memo ||
        e.kind == ElementKind::BarCode) {
        auto* text = lineEdit("edtText", e.text);
        // Only the kinds that also show fields get the fallback tooltip.
        text->setToolTip(e.kind == ElementKind::Label
                             ? QString()
                             : tr("Printed when the element shows no field."));
        form->addRow(tr("Text:"), text);
        connect(text, &QLineEdit::editingFinished, this, handler([this, path, text] {
                    ReportElement* target = designer::elementOf(m_layout, path);
                    if (!target || target->text == text->text())
                        return;
                    target->text = text->text();
                    changed();
                }));
    }

    // These kinds read a value from a pipeline field.
    const bool dataBound = e.kind == ElementKind::Field || e.kind == ElementKind::Memo ||
                           e.kind == ElementKind::CheckBox || e.kind == ElementKind::Sum ||
                           e.kind == ElementKind::BarCode || e.kind == ElementKind::Image;
    if (dataBound) {
        // The band's pipeline, which the element uses when its own pipeline is empty.
        const QString scope = designer::pipelineOf(m_layout, path);
        auto* pipeline =
            choiceBox("cboPipeline", QStringList{QString()} + pipelineNames(), e.pipeline);
        pipeline->setToolTip(tr("Empty: the band's own pipeline (%1).").arg(scope));
        form->addRow(tr("Pipeline:"), pipeline);
        connect(pipeline, &QComboBox::currentTextChanged, this,
                apply([](ReportElement& t, const QString& v) { t.pipeline = v; }));
        const QString shown = e.pipeline.isEmpty() ? scope : e.pipeline;
        // The field list comes from the pipeline shown when the panel is built.
        auto* field = choiceBox("edtField", fieldsOf(shown), e.field, true);
        form->addRow(tr("Field:"), field);
        connect(field, &QComboBox::currentTextChanged, this,
                apply([](ReportElement& t, const QString& v) { t.field = v.trimmed(); }));
    }

    if (e.kind == ElementKind::Field || e.kind == ElementKind::Sum ||
        e.kind == ElementKind::SystemVar) {
        auto* format = lineEdit("edtFormat", e.format);
        format->setToolTip(tr("Such as $#,0.00;-$#,0.00, #,0.00, 0 %, dd-mmm-yy or "
                              "d-mmm-yy h:nn AM/PM; empty: the value's own form."));
        form->addRow(tr("Display format:"), format);
        connect(format, &QLineEdit::editingFinished, this, handler([this, path, format] {
                    ReportElement* target = designer::elementOf(m_layout, path);
                    if (!target || target->format == format->text())
                        return;
                    target->format = format->text();
                    changed();
                }));
    }

    if (e.kind == ElementKind::SystemVar) {
        auto* var = new QComboBox;
        var->setObjectName(QStringLiteral("cboSystemVar"));
        // Each enum value is stored as item data, and the current one is selected as it is added.
        // A value outside this list leaves the first item, which addItem made current.
        for (SystemVar v : {SystemVar::PrintDate, SystemVar::PrintTime, SystemVar::PrintDateTime,
                            SystemVar::PageNumber, SystemVar::PageCount, SystemVar::PageNofM}) {
            var->addItem(designer::kindName(v), int(v));
            if (v == e.systemVar)
                var->setCurrentIndex(var->count() - 1);
        }
        form->addRow(tr("Shows:"), var);
        connect(var, &QComboBox::currentIndexChanged, this,
                apply([var](ReportElement& t, int index) {
                    t.systemVar = SystemVar(var->itemData(index).toInt());
                }));
    }

    // Only shown when the sub-report exists; the setter checks again because t.sub may be gone by
    // then.
    if (e.kind == ElementKind::SubReport && e.sub) {
        auto* sub =
            choiceBox("cboSubPipeline", QStringList{QString()} + pipelineNames(), e.sub->pipeline);
        sub->setToolTip(tr("The data whose rows print the sub-report's detail band."));
        form->addRow(tr("Sub-report pipeline:"), sub);
        connect(sub, &QComboBox::currentTextChanged, this,
                apply([](ReportElement& t, const QString& v) {
                    if (t.sub)
                        t.sub->pipeline = v;
                }));
    }

    // lengthBox limits these to 0..1000 mm, so negative positions cannot be entered here.
    auto* left = lengthBox("spnLeft", e.rect.x());
    auto* top = lengthBox("spnTop", e.rect.y());
    auto* width = lengthBox("spnWidth", e.rect.width());
    auto* height = lengthBox("spnHeight", e.rect.height());
    form->addRow(tr("Left:"), left);
    form->addRow(tr("Top:"), top);
    form->addRow(tr("Width:"), width);
    form->addRow(tr("Height:"), height);
    connect(left, &QDoubleSpinBox::valueChanged, this,
            apply([](ReportElement& t, double v) { t.rect.moveLeft(v); }));
    connect(top, &QDoubleSpinBox::valueChanged, this,
            apply([](ReportElement& t, double v) { t.rect.moveTop(v); }));
    connect(width, &QDoubleSpinBox::valueChanged, this,
            apply([](ReportElement& t, double v) { t.rect.setWidth(v); }));
    connect(height, &QDoubleSpinBox::valueChanged, this,
            apply([](ReportElement& t, double v) { t.rect.setHeight(v); }));

    // These kinds print text, so they get font, size, style and alignment editors.
    const bool text = e.kind == ElementKind::Label || e.kind == ElementKind::Field ||
                      e.kind == ElementKind::Memo || e.kind == ElementKind::SystemVar ||
                      e.kind == ElementKind::Sum || e.kind == ElementKind::BarCode;
    if (text) {
        auto* family = choiceBox("cboFontFamily", fontFamilies(), e.font.family, true);
        form->addRow(tr("Font:"), family);
        connect(family, &QComboBox::currentTextChanged, this,
                apply([](ReportElement& t, const QString& v) {
                    // A blank family is ignored, so the font is never cleared.
                    if (!v.trimmed().isEmpty())
                        t.font.family = v.trimmed();
                }));
        // Sizes run from 1 to 200 pt with one decimal, stepping by 0.5.
        auto* size = numberBox("spnFontSize", e.font.pointSize, 1, 200, 1, QStringLiteral(" pt"));
        form->addRow(tr("Size:"), size);
        connect(size, &QDoubleSpinBox::valueChanged, this,
                apply([](ReportElement& t, double v) { t.font.pointSize = v; }));
        // Pairs each check box with a bool member of ReportFont, so one loop builds all three.
        const struct {
            const char* name;
            QString caption;
            bool ReportFont::*flag;
        } styles[] = {{"chkBold", tr("Bold"), &ReportFont::bold},
                      {"chkItalic", tr("Italic"), &ReportFont::italic},
                      {"chkUnderline", tr("Underline"), &ReportFont::underline}};
        for (const auto& s : styles) {
            auto* box = checkBox(s.name, e.font.*(s.flag));
            box->setText(s.caption);
            form->addRow(QString(), box);
            // Copied for the capture, because styles is local.
            const auto flag = s.flag;
            connect(box, &QCheckBox::toggled, this,
                    apply([flag](ReportElement& t, bool on) { t.font.*flag = on; }));
        }
        auto* align = new QComboBox;
        align->setObjectName(QStringLiteral("cboAlign"));
        for (HAlign a : {HAlign::Left, HAlign::Center, HAlign::Right}) {
            align->addItem(alignName(a), int(a));
            if (a == e.align)
                align->setCurrentIndex(align->count() - 1);
        }
        form->addRow(tr("Alignment:"), align);
        connect(align, &QComboBox::currentIndexChanged, this,
                apply([align](ReportElement& t, int index) {
                    t.align = HAlign(align->itemData(index).toInt());
                }));
    }

    if (text || e.kind == ElementKind::Line || e.kind == ElementKind::CheckBox) {
        auto* colour = colourButton("btnColor", e.color);
        form->addRow(tr("Colour:"), colour);
        connect(colour, &QPushButton::clicked, this, handler([this, path] {
                    ReportElement* target = designer::elementOf(m_layout, path);
                    if (!target)
                        return;
                    // getColor returns an invalid colour when cancelled, and then nothing changes.
                    const QColor c = QColorDialog::getColor(target->color, this, tr("Colour"));
                    if (!c.isValid())
                        return;
                    target->color = c;
                    changed();
                    // Rebuilds the panel so the button shows the new name and swatch. This button
                    // is the sender, which is why showProperties deletes the old panel later.
                    showProperties();
                }));
    }

    if (e.kind == ElementKind::Line || e.kind == ElementKind::Region) {
        // Widths run from 0 to 10 mm.
        auto* pen = numberBox("spnLineWidth", e.lineWidth, 0, 10, 2, QStringLiteral(" mm"));
        form->addRow(tr("Line width:"), pen);
        connect(pen, &QDoubleSpinBox::valueChanged, this,
                apply([](ReportElement& t, double v) { t.lineWidth = v; }));
    }
    if (e.kind == ElementKind::Region) {
        auto* frame = checkBox("chkFrame", e.frame);
        frame->setText(tr("Framed"));
        form->addRow(QString(), frame);
        connect(frame, &QCheckBox::toggled, this,
                apply([](ReportElement& t, bool on) { t.frame = on; }));
        auto* keep = checkBox("chkKeepTogether", e.keepTogether);
        keep->setText(tr("Keep on one page"));
        form->addRow(QString(), keep);
        connect(keep, &QCheckBox::toggled, this,
                apply([](ReportElement& t, bool on) { t.keepTogether = on; }));
        auto* fill = colourButton("btnFill", e.fillColor, tr("(none)"));
        form->addRow(tr("Fill:"), fill);
        connect(fill, &QPushButton::clicked, this, handler([this, path] {
                    ReportElement* target = designer::elementOf(m_layout, path);
                    if (!target)
                        return;
                    // With no fill yet, the dialog starts at white.
                    const QColor c = QColorDialog::getColor(
                        target->fillColor.isValid() ? target->fillColor : Qt::white, this,
                        tr("Fill"));
                    if (!c.isValid())
                        return;
                    target->fillColor = c;
                    changed();
                    showProperties();
                }));
    }
    // The Load button appears only when the image has no field to read from.
    if (e.kind == ElementKind::Image && e.field.isEmpty()) {
        auto* picture = new QPushButton(tr("Load..."));
        picture->setObjectName(QStringLiteral("btnPicture"));
        form->addRow(tr("Picture:"), picture);
        connect(picture, &QPushButton::clicked, this, handler([this, path] {
                    const QString file = prompter().openFileName(
                        tr("Picture"), QString(),
                        tr("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)"));
                    if (file.isEmpty())
                        return;
                    // Yields a null image when the file cannot be read as a picture.
                    const QImage image(file);
                    ReportElement* target = designer::elementOf(m_layout, path);
                    if (image.isNull() || !target) {
                        prompter().message(
                            tr("\"%1\" is not a picture that can be read.").arg(file), QString(),
                            Prompter::Icon::Warning);
                        return;
                    }
                    // Whatever the source format, the picture is stored as PNG bytes.
                    QByteArray bytes;
                    QBuffer buffer(&bytes);
                    buffer.open(QIODevice::WriteOnly);
                    image.save(&buffer, "PNG");
                    target->image = bytes;
                    changed();
                }));
    }
    if (e.kind == ElementKind::BarCode) {
        // Three decimals give a step of 0.01, from 0.05 to 10 mm.
        auto* bar = numberBox("spnBarWidth", e.barWidth, 0.05, 10, 3, QStringLiteral(" mm"));
        form->addRow(tr("Narrowest bar:"), bar);
        connect(bar, &QDoubleSpinBox::valueChanged, this,
                apply([](ReportElement& t, double v) { t.barWidth = v; }));
        auto* readable = checkBox("chkHumanReadable", e.humanReadable);
        readable->setText(tr("Value below the bars"));
        form->addRow(QString(), readable);
        connect(readable, &QCheckBox::toggled, this,
                apply([](ReportElement& t, bool on) { t.humanReadable = on; }));
    }

    auto* visible = checkBox("chkVisible", e.visible);
    visible->setText(tr("Visible"));
    form->addRow(QString(), visible);
    connect(visible, &QCheckBox::toggled, this,
            apply([](ReportElement& t, bool on) { t.visible = on; }));
    // Lines, check boxes and labels get no grow-to-fit option.
    if (e.kind != ElementKind::Line && e.kind != ElementKind::CheckBox &&
        e.kind != ElementKind::Label) {
        auto* stretch = checkBox("chkStretch", e.stretch);
        stretch->setText(tr("Grows to fit"));
        stretch->setToolTip(tr("Grows downwards to show all it holds."));
        form->addRow(QString(), stretch);
        connect(stretch, &QCheckBox::toggled, this,
                apply([](ReportElement& t, bool on) { t.stretch = on; }));
    }

    // Placed below another element of the same band, moved down as far as that one grows.
    QStringList others{QString()};
    // The leading empty entry means not placed below anything. The list leaves out the element
    // itself and any element without an id.
    if (const ReportBand* band = designer::bandOf(m_layout, path)) {
        for (const ReportElement& o : band->elements) {
            if (o.id != e.id && !o.id.isEmpty())
                others.append(o.id);
        }
    }
    // Not editable, but an id that is missing from the band is still added as the current value.
    auto* shift = choiceBox("cboShiftRelativeTo", others, e.shiftRelativeTo);
    form->addRow(tr("Placed below:"), shift);
    connect(shift, &QComboBox::currentTextChanged, this,
            apply([](ReportElement& t, const QString& v) { t.shiftRelativeTo = v; }));
}

} // namespace ty3::report

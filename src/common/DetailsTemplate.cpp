/*
 * Gives detail pages a scrolling form of captioned items whose visibility the user can set and
 * that is kept per layout key in the settings. Items go in beside their caption (addItem) or below
 * it in a frame (addItemAbove); the file-local helpers find each row's editor and caption either
 * way. Items are named by their editor's objectName(), and `m_hidden` holds the hidden names:
 * setLayoutKey() loads it, setItemVisible() and the Customize dialog change it, applyHidden()
 * shows or hides the rows, and storeHidden() writes it back as one ';'-joined string.
 */
#include "common/DetailsTemplate.h"

#include "common/FormRegistry.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/FieldBinder.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kHiddenValue = QStringLiteral("Hidden");
const char kCaptionProperty[] = "ty3ItemCaption";

// A row's widget is in the field role, or in the spanning role for items added with their caption
// above; such a frame carries kCaptionProperty and its editor in "ty3ItemEditor", and the editor
// inside it is returned.
QWidget* rowEditor(QFormLayout* layout, int row)
{
    QLayoutItem* item = layout->itemAt(row, QFormLayout::FieldRole);
    if (!item)
        item = layout->itemAt(row, QFormLayout::SpanningRole);
    QWidget* w = item ? item->widget() : nullptr;
    // An item with its caption above: the editor inside the frame that holds both.
    if (w && w->property(kCaptionProperty).isValid()) {
        if (auto* inner = w->property("ty3ItemEditor").value<QWidget*>())
            return inner;
    }
    return w;
}

QWidget* rowWidget(QFormLayout* layout, int row)
{
    QLayoutItem* item = layout->itemAt(row, QFormLayout::FieldRole);
    if (!item)
        item = layout->itemAt(row, QFormLayout::SpanningRole);
    return item ? item->widget() : nullptr;
}

// The caption comes from the label beside the row, else from the frame's caption property, else
// from the editor's objectName(); an empty row gives an empty string.
QString rowCaption(QFormLayout* layout, int row)
{
    QLayoutItem* item = layout->itemAt(row, QFormLayout::LabelRole);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    if (label)
        return label->text();
    if (QWidget* w = rowWidget(layout, row); w && w->property(kCaptionProperty).isValid())
        return w->property(kCaptionProperty).toString();
    QWidget* editor = rowEditor(layout, row);
    return editor ? editor->objectName() : QString();
}

} // namespace

TfrmDetails::TfrmDetails(QWidget* parent)
    : QWidget(parent), dxLayout(new QWidget), scrLayout(new QScrollArea(this)),
      dxLayoutGroup_Root(new QFormLayout(dxLayout)),
      srcItem(new ty3::DataSource(QStringLiteral("srcItem"), this)),
      binder(new ty3::FieldBinder(srcItem, this)), mnuDetails(new QMenu(this)),
      mnuDetailsCustomize(new QAction(QStringLiteral("Customize..."), this))
{
    setObjectName(QStringLiteral("frmDetails"));
    dxLayout->setObjectName(QStringLiteral("dxLayout"));
    dxLayoutGroup_Root->setObjectName(QStringLiteral("dxLayoutGroup_Root"));
    mnuDetails->setObjectName(QStringLiteral("mnuDetails"));
    mnuDetailsCustomize->setObjectName(QStringLiteral("mnuDetailsCustomize"));
    mnuDetails->addAction(mnuDetailsCustomize);

    // Borderless and filling whatever hosts it; scrolling when the host is smaller than the
    // page's items need.
    scrLayout->setObjectName(QStringLiteral("scrLayout"));
    scrLayout->setFrameShape(QFrame::NoFrame);
    scrLayout->setWidgetResizable(true);
    scrLayout->setWidget(dxLayout);
    // The filter lets eventFilter() hide and show the scroll area along with `dxLayout`.
    dxLayout->installEventFilter(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrLayout);
    dxLayout->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dxLayout, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { mnuDetails->popup(dxLayout->mapToGlobal(pos)); });
    connect(mnuDetailsCustomize, &QAction::triggered, this,
            ty3::handler([this] { mnuDetailsCustomizeClick(); }));
}

TfrmDetails::~TfrmDetails() = default;

bool TfrmDetails::eventFilter(QObject* watched, QEvent* event)
{
    // The scroll area goes and comes with the layout it holds.
    if (watched == dxLayout) {
        if (event->type() == QEvent::HideToParent)
            scrLayout->hide();
        else if (event->type() == QEvent::ShowToParent)
            scrLayout->show();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmDetails::SetDataSource(ty3::DataSet* ADataset)
{
    srcItem->setDataSet(ADataset);
}

void TfrmDetails::addItem(const QString& caption, QWidget* editor)
{
    dxLayoutGroup_Root->addRow(caption, editor);
    // An item whose editor is already named in `m_hidden` is added hidden, so items added after
    // setLayoutKey() still follow the stored choice.
    if (m_hidden.contains(editor->objectName()))
        dxLayoutGroup_Root->setRowVisible(editor, false);
}

void TfrmDetails::addItemAbove(const QString& caption, QWidget* editor)
{
    auto* frame = new QWidget;
    // The frame gets the name "itm" plus the editor's name, while the item is still identified by
    // the editor's own name, found through "ty3ItemEditor".
    frame->setObjectName(QStringLiteral("itm") + editor->objectName());
    frame->setProperty(kCaptionProperty, caption);
    frame->setProperty("ty3ItemEditor", QVariant::fromValue(editor));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    auto* label = new QLabel(caption, frame);
    label->setBuddy(editor);
    box->addWidget(label);
    box->addWidget(editor, 1);
    dxLayoutGroup_Root->addRow(frame);
    if (m_hidden.contains(editor->objectName()))
        dxLayoutGroup_Root->setRowVisible(frame, false);
}

void TfrmDetails::setLayoutKey(const QString& key)
{
    m_layoutKey = key;
    m_hidden.clear();
    if (!key.isEmpty()) {
        const QString stored =
            ty3::Settings(ty3::programProfile().settingsKey() + QLatin1Char('\\') + key)
                .readString(kHiddenValue);
        // The value is split on ';' with empty parts dropped, so a missing or empty value gives an
        // empty list and every item is shown: "edtSerial;edtNotes" hides those two editors.
        m_hidden = stored.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    applyHidden();
}

void TfrmDetails::setItemVisible(const QString& editorName, bool visible)
{
    // Removing first and then appending keeps each name in the list at most once, however often an
    // item is hidden.
    m_hidden.removeAll(editorName);
    if (!visible)
        m_hidden.append(editorName);
    applyHidden();
    storeHidden();
}

bool TfrmDetails::isItemVisible(const QString& editorName) const
{
    return !m_hidden.contains(editorName);
}

void TfrmDetails::applyHidden()
{
    // Rows with no widget to name them are left as they are.
    for (int row = 0; row < dxLayoutGroup_Root->rowCount(); ++row) {
        if (QWidget* editor = rowEditor(dxLayoutGroup_Root, row))
            dxLayoutGroup_Root->setRowVisible(row, !m_hidden.contains(editor->objectName()));
    }
}

void TfrmDetails::storeHidden() const
{
    // Without a layout key the hidden list lives only as long as the page.
    if (m_layoutKey.isEmpty())
        return;
    ty3::Settings s(ty3::programProfile().settingsKey() + QLatin1Char('\\') + m_layoutKey);
    s.writeString(kHiddenValue, m_hidden.join(QLatin1Char(';')));
}

void TfrmDetails::mnuDetailsCustomizeClick()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgCustomizeLayout"));
    dlg.setWindowTitle(QStringLiteral("Customize"));
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("lstItems"));
    for (int row = 0; row < dxLayoutGroup_Root->rowCount(); ++row) {
        QWidget* editor = rowEditor(dxLayoutGroup_Root, row);
        if (!editor)
            continue;
        auto* item = new QListWidgetItem(rowCaption(dxLayoutGroup_Root, row), list);
        item->setData(Qt::UserRole, editor->objectName());
        // Checked means shown, so the boxes start as the complement of `m_hidden`.
        item->setCheckState(m_hidden.contains(editor->objectName()) ? Qt::Unchecked : Qt::Checked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Items shown on this page:"), &dlg));
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The list is rebuilt from the dialog alone, so names of editors that are not on this page are
    // dropped from the stored value.
    m_hidden.clear();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() != Qt::Checked)
            m_hidden.append(list->item(i)->data(Qt::UserRole).toString());
    }
    applyHidden();
    storeHidden();
}

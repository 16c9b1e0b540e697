/*
 * Lets the user edit the machine-type and part-type lookup lists, each type being a description
 * and a picture number, in a toolbar window that frees itself on close. A combo on the toolbar
 * picks which of dmLookup's two queries srcTypes points at. The grid, the description editor and
 * the picture combo all follow that source. Toolbar actions insert, remove, post, cancel and
 * refresh on the current list. The source's signals keep the picture combo and the enabled state
 * of the actions in step with the current row and edit state.
 */
#include "common/dialogs/DlgTypeManager.h"

#include "api/Data_Lookup.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "common/TypeImages.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DataSetModel.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kImageIndex = QStringLiteral("ImageIndex");

/// Draws a type's picture in place of its number.
class PictureDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the picture is drawn: the stored number is looked up as a type image and centred in
        // the cell.
        option->text.clear();
        option->icon = TypeImage(index.data(ty3::DataSetModel::ValueRole));
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
        option->displayAlignment = Qt::AlignCenter;
    }
};

} // namespace

TfrmDlgTypeManager* ShowTypeManager(TTypeManagerArea AArea)
{
    auto* window = new TfrmDlgTypeManager;
    // Index 1 is Parts Types. Selecting it emits the change that switches lists; index 0 is
    // already current and was bound by the constructor.
    window->dxBarComboType->setCurrentIndex(AArea == taParts ? 1 : 0);
    window->show();
    return window;
}

TfrmDlgTypeManager::TfrmDlgTypeManager(QWidget* parent)
    : QWidget(parent), tbMain(new QToolBar(QStringLiteral("Main"), this)),
      dxBarComboType(new QComboBox(this)),
      srcTypes(new ty3::DataSource(QStringLiteral("srcTypes"), this)),
      dxDBGridTypes(new ty3::GridView(srcTypes, this)), edtDescription(new QLineEdit(this)),
      cboImage(new QComboBox(this)),
      FormPlacement1(new ty3::FormStorage(this, ty3::programProfile().settingsKey(),
                                          QStringLiteral("Type Manager")))
{
    setObjectName(QStringLiteral("frmDlgTypeManager"));
    setWindowTitle(QStringLiteral("Type Manager"));
    // A window of its own, freed when closed.
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(500, 400);
    FormPlacement1->setPlacement(true);

    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dxBarComboType->setObjectName(QStringLiteral("dxBarComboType"));
    dxBarComboType->addItems({QStringLiteral("Machine Types"), QStringLiteral("Parts Types")});
    dxBarComboType->setCurrentIndex(0);
    auto* typeCaption = new QLabel(QStringLiteral("Type "), this);
    typeCaption->setBuddy(dxBarComboType);
    tbMain->addWidget(typeCaption);
    tbMain->addWidget(dxBarComboType);
    tbMain->addSeparator();
    // Each action shows on the toolbar as a text-only button, and that button is named "btn" plus
    // the action's name.
    const auto navigator = [this](const char* name, const char* caption, const char* hint) {
        auto* a = new QAction(QString::fromLatin1(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        tbMain->addAction(a);
        if (QWidget* button = tbMain->widgetForAction(a))
            button->setObjectName(QStringLiteral("btn") + QString::fromLatin1(name));
        return a;
    };
    dxBarDBNavInsert1 = navigator("dxBarDBNavInsert1", "Add", "Add a type");
    dxBarDBNavDelete1 = navigator("dxBarDBNavDelete1", "Remove", "Remove the type");
    dxBarDBNavPost1 = navigator("dxBarDBNavPost1", "Post", "Save the change");
    dxBarDBNavCancel1 = navigator("dxBarDBNavCancel1", "Cancel", "Undo the change");
    dxBarDBNavRefresh1 = navigator("dxBarDBNavRefresh1", "Refresh", "Read the list again");

    dxDBGridTypes->setObjectName(QStringLiteral("dxDBGridTypes"));
    ty3::GridColumn picture;
    picture.field = kImageIndex;
    picture.caption = QStringLiteral("Picture");
    picture.width = 60;
    ty3::GridColumn description;
    description.field = QStringLiteral("Description");
    dxDBGridTypes->setColumns({picture, description});
    dxDBGridTypes->view()->setItemDelegateForColumn(0, new PictureDelegate(dxDBGridTypes));
    dxDBGridTypes->view()->setIconSize(QSize(16, 16));
    dxDBGridTypes->groupPanel()->hide();
    dxDBGridTypes->view()->header()->setStretchLastSection(true);
    // Column 0 holds the picture delegate at a fixed 60 pixels; Description takes the remaining
    // width.
    dxDBGridTypes->view()->setColumnWidth(0, 60);

    // The current row's description and picture, typed and picked below the list.
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    cboImage->setObjectName(QStringLiteral("cboImage"));
    cboImage->setIconSize(QSize(16, 16));
    const QList<QIcon>& icons = imgTypes();
    // Each item's data is its own index. findData in showImage and itemData in pickImage rely on
    // this to map a type's ImageIndex to a combo row and back, e.g. ImageIndex 5 is item 5.
    for (int i = 0; i < icons.size(); ++i)
        cboImage->addItem(icons.at(i), QString::number(i), i);
    cboImage->setMaxVisibleItems(12);
    auto* binder = new ty3::FieldBinder(srcTypes, this);
    // Only the description is bound. The picture goes through showImage and pickImage, because the
    // combo holds item indices rather than a field value.
    binder->text(edtDescription, QStringLiteral("Description"));

    auto* editors = new QFormLayout;
    editors->addRow(QStringLiteral("Description"), edtDescription);
    editors->addRow(QStringLiteral("Picture"), cboImage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tbMain);
    layout->addWidget(dxDBGridTypes, 1);
    layout->addLayout(editors);

    connect(dxBarComboType, &QComboBox::currentIndexChanged, this,
            ty3::handler([this] { dxBarComboTypeChange(); }));
    connect(dxBarDBNavInsert1, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavInsert1Click(); }));
    connect(dxBarDBNavDelete1, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavDelete1Click(); }));
    connect(dxBarDBNavPost1, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavPost1Click(); }));
    connect(dxBarDBNavCancel1, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavCancel1Click(); }));
    connect(dxBarDBNavRefresh1, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavRefresh1Click(); }));
    connect(cboImage, &QComboBox::activated, this,
            ty3::handler([this](int index) { pickImage(index); }));
    // Events that may change the current row or its values refresh both the picture and the
    // actions.
    for (auto signal : {&ty3::DataSource::reset, &ty3::DataSource::posted,
                        &ty3::DataSource::cancelled, &ty3::DataSource::deleted})
        connect(srcTypes, signal, this, [this] {
            showImage();
            updateActions();
        });
    connect(srcTypes, &ty3::DataSource::dataChanged, this, [this] { showImage(); });
    connect(srcTypes, &ty3::DataSource::stateChanged, this, [this] { updateActions(); });
    connect(srcTypes, &ty3::DataSource::rowInserted, this, [this] { updateActions(); });
    connect(srcTypes, &ty3::DataSource::rowRemoved, this, [this] { updateActions(); });

    // Binds the initially selected list, Machine Types, so the window shows data before the user
    // touches the combo.
    dxBarComboTypeChange();
}

TfrmDlgTypeManager::~TfrmDlgTypeManager()
{
    // A row left half-typed is not kept.
    if (ty3::DataSet* ds = typeList(); ds && ds->isEditing())
        ds->cancel();
}

void TfrmDlgTypeManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // Centred on the screen unless the user has placed it before.
    if (!FormPlacement1->readValue(QStringLiteral("Geometry")).isValid()) {
        // Unlike the other dialogs this uses the primary screen, because a top-level window
        // without a parent may not be on a screen yet.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

ty3::DataSet* TfrmDlgTypeManager::typeList() const
{
    return srcTypes->dataSet();
}

void TfrmDlgTypeManager::dxBarComboTypeChange()
{
    // Without the lookup module there is no list to show; the source keeps whatever it had.
    if (!dmLookup)
        return;
    ty3::DataSet* list = nullptr;
    switch (dxBarComboType->currentIndex()) {
    case 0:
        list = dmLookup->qryMachineTypes;
        break;
    case 1:
        list = dmLookup->qryPartTypes;
        break;
    // Any other index, such as -1 for an empty combo, leaves the current list in place.
    default:
        return;
    }
    // A row still being edited in the list being left is passed through checkBrowseMode before the
    // source moves on, so the edit does not stay open on a list that is no longer shown.
    if (ty3::DataSet* old = typeList(); old && old != list && old->isEditing())
        old->checkBrowseMode();
    srcTypes->setDataSet(list);
    // The picture combo and actions are brought up to date for the new list here.
    showImage();
    updateActions();
}

void TfrmDlgTypeManager::dxBarDBNavInsert1Click()
{
    ty3::DataSet* ds = typeList();
    if (!ds)
        return;
    ds->append();
    // The new row has no description yet, so the focus goes to where it is typed.
    edtDescription->setFocus();
}

void TfrmDlgTypeManager::dxBarDBNavDelete1Click()
{
    ty3::DataSet* ds = typeList();
    // Also allowed while editing, so a new unsaved row in an empty list can still be removed.
    if (ds && (ds->isEditing() || !ds->isEmpty()))
        ds->remove();
}

void TfrmDlgTypeManager::dxBarDBNavPost1Click()
{
    if (ty3::DataSet* ds = typeList())
        ds->post();
}

void TfrmDlgTypeManager::dxBarDBNavCancel1Click()
{
    if (ty3::DataSet* ds = typeList())
        ds->cancel();
}

void TfrmDlgTypeManager::dxBarDBNavRefresh1Click()
{
    if (ty3::DataSet* ds = typeList())
        TY3_API_DataRefresh_Refresh(ds);
}

void TfrmDlgTypeManager::showImage()
{
    const ty3::DataSet* ds = typeList();
    // Signals are blocked, so showing the row's picture does not report a change from the combo.
    const QSignalBlocker block(cboImage);
    // No list, no current row or a null ImageIndex shows a blank combo. A number with no matching
    // item does too, because findData then returns -1.
    if (!ds || !ds->isOpen() || ds->currentRow() < 0 || ds->isNull(kImageIndex)) {
        cboImage->setCurrentIndex(-1);
        return;
    }
    cboImage->setCurrentIndex(cboImage->findData(ds->value(kImageIndex).toInt()));
}

void TfrmDlgTypeManager::pickImage(int comboIndex)
{
    ty3::DataSet* ds = typeList();
    // activated gives -1 only when nothing is chosen, which is ignored.
    if (!ds || !ds->isOpen() || comboIndex < 0)
        return;
    // An empty list gets a new row first, so the chosen picture has somewhere to go.
    if (ds->isEmpty())
        ds->append();
    ds->setValue(kImageIndex, cboImage->itemData(comboIndex));
}

void TfrmDlgTypeManager::updateActions()
{
    const ty3::DataSet* ds = typeList();
    const bool open = ds && ds->isOpen();
    dxBarDBNavInsert1->setEnabled(open);
    dxBarDBNavDelete1->setEnabled(open && !ds->isEmpty());
    dxBarDBNavPost1->setEnabled(open && ds->isEditing());
    dxBarDBNavCancel1->setEnabled(open && ds->isEditing());
    dxBarDBNavRefresh1->setEnabled(open);
    // A picture can only be chosen when there is a current row to store it in.
    cboImage->setEnabled(open && ds->currentRow() >= 0);
}

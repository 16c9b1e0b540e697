/*
 * Lets the user choose a machine, part or package template and returns it as a new inventory
 * object. The dialog owns a TdmTemplates holding one query per kind, and installs it as the shared
 * dmTemplates while it lives. A tab bar selects the kind. Each tab change destroys and rebuilds
 * the list grid and the preview for that kind's query, and the tab caption is the key that maps to
 * the query, the help topic and the builder used on Use. TY3_SelectTemplate_Select first trims the
 * tabs to the caller's set, which opens the first kind. Use (button or double click) builds the
 * object from the query's current row and accepts.
 */
#include "common/dialogs/DlgSelectTemplate.h"

#include "api/HelpTopics.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Records.h"
#include "common/Data_Templates.h"
#include "common/FormRegistry.h"
#include "common/TypeImages.h"
#include "common/details/Details_Container_Software_Preview.h"
#include "common/details/Details_Machines.h"
#include "common/details/Details_Parts.h"
#include "common/grids/Grid_Templates_List.h"
#include "platform/data/DataSet.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

using ty3::handler;

namespace {

const QString kMachines = QStringLiteral("Machines");
const QString kParts = QStringLiteral("Parts");
const QString kPackages = QStringLiteral("Packages");

// The type pictures that stand for each kind on its tab.
constexpr int kMachinePicture = 1;
constexpr int kPartPicture = 26;
constexpr int kPackagePicture = 15;

// Builds the flat, named buttons of the button row; the name is what object lookups and stored
// settings refer to.
QPushButton* flatButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    return b;
}

} // namespace

TfrmDlgSelectTemplate::TfrmDlgSelectTemplate(QWidget* parent)
    : QDialog(parent), tabMenu(new QTabBar(this)), splitMain(new QSplitter(Qt::Horizontal, this)),
      panGrid(new QWidget(splitMain)), panPreview(new QWidget(splitMain)),
      btnCancel(flatButton(QStringLiteral("Cancel"), "btnCancel", panPreview)),
      btnUse(flatButton(QStringLiteral("Use"), "btnUse", panPreview)),
      btnHelp(flatButton(QStringLiteral("Help"), "btnHelp", panPreview)),
      FormPlacement1(new ty3::FormStorage(this, ty3::programProfile().settingsKey(),
                                          QStringLiteral("Select Template"))),
      FTemplates(new TdmTemplates(this)), panPage(new QWidget(panPreview))
{
    setObjectName(QStringLiteral("frmDlgSelectTemplate"));
    setWindowTitle(QStringLiteral("Template Selection"));
    tabMenu->setObjectName(QStringLiteral("tabMenu"));
    splitMain->setObjectName(QStringLiteral("splitMain"));
    panGrid->setObjectName(QStringLiteral("panGrid"));
    panPreview->setObjectName(QStringLiteral("panPreview"));
    panPage->setObjectName(QStringLiteral("panPage"));
    FormPlacement1->setPlacement(true);
    // Grids and previews created later read the templates through this shared pointer, so it is
    // set before any tab is shown.
    dmTemplates = FTemplates;

    tabMenu->setDocumentMode(true);
    tabMenu->setExpanding(false);
    tabMenu->setIconSize(QSize(16, 16));
    // The tab captions double as kind keys. CurrentKind, CurrentList, HelpTopic and RestrictTo all
    // compare against these same constants, so a caption and its constant must stay the same
    // string.
    tabMenu->addTab(TypeImage(kMachinePicture), kMachines);
    tabMenu->addTab(TypeImage(kPartPicture), kParts);
    tabMenu->addTab(TypeImage(kPackagePicture), kPackages);

    auto* gridBox = new QVBoxLayout(panGrid);
    gridBox->setContentsMargins(0, 0, 0, 0);
    auto* pageBox = new QVBoxLayout(panPage);
    pageBox->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnUse);
    buttons->addWidget(btnHelp);
    auto* previewBox = new QVBoxLayout(panPreview);
    previewBox->setContentsMargins(4, 0, 0, 0);
    previewBox->addWidget(panPage, 1);
    previewBox->addLayout(buttons);
    splitMain->addWidget(panGrid);
    splitMain->addWidget(panPreview);
    splitMain->setStretchFactor(1, 1);
    splitMain->setSizes({240, 520});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabMenu);
    layout->addWidget(splitMain, 1);
    resize(780, 560);

    btnUse->setDefault(true);
    btnUse->setEnabled(false);
    connect(tabMenu, &QTabBar::currentChanged, this, handler([this] { tabMenuChange(); }));
    connect(btnUse, &QPushButton::clicked, this, handler([this] { btnUseClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, handler([this] { btnCancelClick(); }));
    connect(btnHelp, &QPushButton::clicked, this, handler([this] { btnHelpClick(); }));
    // The dataset signals keep Use enabled only while the selected kind's list has rows, even when
    // the list is re-read or closed from elsewhere.
    ty3::helpKey(this, btnHelp);
    // Use follows the list when another client adds or removes templates meanwhile.
    for (ty3::DataSet* ds :
         {FTemplates->qryMachines, FTemplates->qryParts, FTemplates->qryPackages}) {
        connect(ds, &ty3::DataSet::reset, this, [this] { updateUse(); });
        connect(ds, &ty3::DataSet::closed, this, [this] { updateUse(); });
    }
}

TfrmDlgSelectTemplate::~TfrmDlgSelectTemplate()
{
    if (FormPlacement1->isRestored())
        FormPlacement1->save();
    // Deleting through QPointer does nothing for a grid or preview that is already gone, and they
    // go before the data module they show.
    delete FGrid.data();
    delete FPreview.data();
    // Disconnected first, so the datasets closing while FTemplates is deleted cannot call
    // updateUse on a dialog that is half destroyed.
    for (ty3::DataSet* ds : FTemplates->dataSets())
        disconnect(ds, nullptr, this, nullptr);
    delete FTemplates; // which leaves dmTemplates empty
}

void TfrmDlgSelectTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FPlaced)
        return;
    FPlaced = true;
    // Centred only on the first show and only when no placement was stored, so a remembered
    // position wins.
    if (!FormPlacement1->readValue(QStringLiteral("Geometry")).isValid()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmDlgSelectTemplate::RestrictTo(TTemplateSelctionSet ASet)
{
    {
        // Tab signals stay blocked while tabs are removed and the index is set, so tabMenuChange
        // runs once below rather than for each intermediate tab.
        const QSignalBlocker quiet(tabMenu);
        const std::pair<TTemplateSelction, QString> kinds[] = {
            {TTemplateSelction::Parts, kParts},
            {TTemplateSelction::Machines, kMachines},
            {TTemplateSelction::Packages, kPackages}};
        // Removal is by caption, so the order of this array does not matter. Example:
        // Parts|Packages removes the Machines tab and leaves Parts as tab 0.
        for (const auto& [kind, caption] : kinds) {
            if (ASet.testFlag(kind))
                continue;
            for (int i = 0; i < tabMenu->count(); ++i) {
                if (tabMenu->tabText(i) == caption) {
                    tabMenu->removeTab(i);
                    break;
                }
            }
        }
        // An empty set leaves no tabs, so the index is -1. tabMenuChange then builds nothing and
        // Use stays disabled.
        tabMenu->setCurrentIndex(tabMenu->count() > 0 ? 0 : -1);
    }
    tabMenuChange();
}

QString TfrmDlgSelectTemplate::CurrentKind() const
{
    const int index = tabMenu->currentIndex();
    return index >= 0 ? tabMenu->tabText(index) : QString();
}

ty3::DataSet* TfrmDlgSelectTemplate::CurrentList() const
{
    const QString kind = CurrentKind();
    if (kind == kMachines)
        return FTemplates->qryMachines;
    if (kind == kParts)
        return FTemplates->qryParts;
    if (kind == kPackages)
        return FTemplates->qryPackages;
    return nullptr;
}

TfrmTemplatesListGrid* TfrmDlgSelectTemplate::frmGrid() const
{
    return FGrid;
}

TfrmDetails* TfrmDlgSelectTemplate::frmPreview() const
{
    return FPreview;
}

int TfrmDlgSelectTemplate::HelpTopic(const QString& AKind)
{
    if (AKind == kMachines)
        return ty3::help::kMachineTemplates;
    if (AKind == kParts)
        return ty3::help::kPartTemplates;
    if (AKind == kPackages)
        return ty3::help::kPackageTemplates;
    return 0;
}

void TfrmDlgSelectTemplate::tabMenuChange()
{
    // The splitter is hidden while its contents are swapped, so the old and new widgets are never
    // shown together.
    splitMain->hide();
    delete FGrid.data();
    delete FPreview.data();

    const QString kind = CurrentKind();
    TfrmTemplatesListGrid* grid = nullptr;
    TfrmDetails* preview = nullptr;
    if (kind == kMachines) {
        FTemplates->qryMachines->open();
        grid = new TfrmGrid_Machines_Templates_List(FTemplates);
        preview = new TfrmDetails_Machines;
        // The preview is bound to the same query as the grid, so it follows the grid's current
        // row.
        preview->SetDataSource(FTemplates->qryMachines);
    } else if (kind == kParts) {
        FTemplates->qryParts->open();
        grid = new TfrmGrid_Parts_Templates_List(FTemplates);
        preview = new TfrmDetails_Parts;
        preview->SetDataSource(FTemplates->qryParts);
    } else if (kind == kPackages) {
        FTemplates->qryPackages->open();
        // A package's preview shows the software it holds, from qryPacSoftware, rather than the
        // package row itself.
        FTemplates->qryPacSoftware->open();
        grid = new TfrmGrid_Packages_Templates_List(FTemplates);
        preview = new TfrmDetails_Container_Software_Preview;
        preview->SetDataSource(FTemplates->qryPacSoftware);
    }
    FGrid = grid;
    FPreview = preview;
    if (grid) {
        // A double click takes the same path as the Use button, including its guards.
        grid->setDoubleClickAction([this] { btnUseClick(); });
        grid->setParent(panGrid);
        panGrid->layout()->addWidget(grid);
        grid->show();
    }
    if (preview) {
        preview->setParent(panPage);
        panPage->layout()->addWidget(preview);
        preview->show();
    }
    // The kind's query has just been opened, so Use can now reflect whether it holds rows.
    updateUse();
    splitMain->show();
}

void TfrmDlgSelectTemplate::updateUse()
{
    const ty3::DataSet* list = CurrentList();
    btnUse->setEnabled(list && list->isOpen() && list->recordCount() > 0);
}

void TfrmDlgSelectTemplate::btnUseClick()
{
    ty3::DataSet* list = CurrentList();
    // Guards the double-click path too, which can fire when Use itself is disabled.
    if (!list || !list->isOpen() || list->currentRow() < 0)
        return;
    std::unique_ptr<TInventoryItem> result;
    {
        // The busy scope ends before the dialog closes, so the cursor is restored even when the
        // build throws or returns nothing.
        ty3::BusyCursor busy;
        const QString kind = CurrentKind();
        if (kind == kMachines)
            result = TY3_API_Machines_FromRecord(*list);
        else if (kind == kParts)
            result = TY3_API_Parts_FromRecord(*list);
        else
            result = TY3_API_Packages_FromRecord(*list);
    }
    // If the builder returns nothing, the dialog stays open and any earlier result is kept.
    if (!result)
        return;
    FResult = std::move(result);
    hide();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    accept();
}

void TfrmDlgSelectTemplate::btnCancelClick()
{
    FResult.reset();
    reject();
}

void TfrmDlgSelectTemplate::btnHelpClick()
{
    // HelpTopic returns 0 for an unknown caption, and that case shows no help.
    if (const int topic = HelpTopic(CurrentKind()))
        ty3::desktop().showHelp(topic);
}

std::unique_ptr<TInventoryItem> TfrmDlgSelectTemplate::TakeResult()
{
    return std::move(FResult);
}

std::unique_ptr<TInventoryItem> TY3_SelectTemplate_Select(TTemplateSelctionSet ATemplateSelctionSet)
{
    // An empty set returns before any window or query is created.
    if (!ATemplateSelctionSet)
        return nullptr;
    std::unique_ptr<TfrmDlgSelectTemplate> dlg;
    {
        ty3::BusyCursor busy;
        dlg = std::make_unique<TfrmDlgSelectTemplate>(QApplication::activeWindow());
        // Built and trimmed under the busy cursor, because RestrictTo opens the first kind's query
        // and builds its grid.
        dlg->RestrictTo(ATemplateSelctionSet);
    }
    if (dlg->exec() != QDialog::Accepted)
        return nullptr;
    return dlg->TakeResult();
}

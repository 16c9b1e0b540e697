/*
 * Records the installation of one or more software products in one step. SelectSoftware takes
 * ownership of a TSoftwareInstallation template, seeds a one-row in-memory record with its
 * installer, and shows the window. The combo and date box edit that row through the field binder.
 * On OK, who and when are copied into the template; then, for each selected grid row, the software
 * id and description are set and TY3_API_SoftwareInstalls_New is called, all in one transaction,
 * before a refresh and close.
 */
#include "common/dialogs/DlgSelectInstalls.h"

#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Records.h"
#include "common/FormRegistry.h"
#include "common/details/DetailsSupport.h"
#include "common/details/Details_SoftwareInstalls.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/LookupCombo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Field names of the in-memory row, shared by addField, the binder and the reads in btnOKClick.
const QString kInstalledByID = QStringLiteral("InstalledByID");
const QString kDateInstalled = QStringLiteral("DateInstalled");

} // namespace

TfrmDlgSelectInstalls::TfrmDlgSelectInstalls()
    : QWidget(nullptr), dxMemData(new ty3::MemDataSet(QStringLiteral("dxMemData"), this)),
      srcMemData(new ty3::DataSource(QStringLiteral("srcMemData"), dxMemData, this)),
      binder(new ty3::FieldBinder(srcMemData, this)), cboInstalledBy(new ty3::LookupCombo),
      dteDateInstalled(new ty3::DateBox),
      labSoftware(new QLabel(
          QStringLiteral("Select software to install (hold Ctrl to select multiple items)"))),
      dxDBGridSoftware(new ty3::GridView(dmLookup ? dmLookup->srcSoftware : nullptr)),
      btnOK(new QPushButton(QStringLiteral("OK"))),
      btnCancel(new QPushButton(QStringLiteral("Cancel"))),
      FormPlacement1(new ty3::FormStorage(this, ty3::programProfile().settingsKey(),
                                          QStringLiteral("Select Software To Install")))
{
    // A window of its own, not kept above the one it was opened from.
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setObjectName(QStringLiteral("frmDlgSelectInstalls"));
    setWindowTitle(QStringLiteral("Select Software To Install"));
    setMinimumSize(400, 300);
    resize(460, 420);
    FormPlacement1->setPlacement(true);
    // Over the window it was opened from (the active one) until the user places it.
    FormPlacement1->setCentredOn(nullptr);
    cboInstalledBy->setObjectName(QStringLiteral("cboInstalledBy"));
    dteDateInstalled->setObjectName(QStringLiteral("dteDateInstalled"));
    labSoftware->setObjectName(QStringLiteral("labSoftware"));
    dxDBGridSoftware->setObjectName(QStringLiteral("dxDBGridSoftware"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // Who and when, for every product chosen: one row kept in memory.
    dxMemData->addField(kInstalledByID, ty3::FieldType::Integer);
    dxMemData->addField(kDateInstalled, ty3::FieldType::DateTime);
    // Opened here so that the binder can attach to it and SelectSoftware can append its row.
    dxMemData->open();

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(QStringLiteral("Installed By"), cboInstalledBy);
    form->addRow(QStringLiteral("Date Installed"), dteDateInstalled);

    ty3::GridColumn id;
    id.field = QStringLiteral("ID");
    ty3::GridColumn description;
    description.field = QStringLiteral("Description");
    // The same two fields that btnOKClick reads from the selected rows.
    dxDBGridSoftware->setColumns({id, description});
    // A list to pick from, not to group.
    dxDBGridSoftware->groupPanel()->hide();
    dxDBGridSoftware->view()->setRootIsDecorated(false);
    dxDBGridSoftware->view()->header()->setStretchLastSection(true);
    dxDBGridSoftware->view()->header()->resizeSection(0, 70);
    labSoftware->setBuddy(dxDBGridSoftware->view());
    labSoftware->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnCancel}) {
        // With autoDefault off on both and OK the default, Enter presses OK.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnOK->setDefault(true);

    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(labSoftware);
    main->addWidget(dxDBGridSoftware, 1);
    main->addLayout(buttons);

    // Stores the technician's key in InstalledByID and shows the technician's Description.
    binder->lookup(cboInstalledBy, kInstalledByID, dmLookup ? dmLookup->srcTechnicians : nullptr,
                   QStringLiteral("Description"), TfrmDetails_SoftwareInstalls::InstalledByHint());
    binder->date(dteDateInstalled, kDateInstalled);
    cboInstalledBy->setToolTip(cboInstalledBy->emptyHint());
    ty3::details::installEmptyListHelp(cboInstalledBy);
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder(
        {cboInstalledBy, dteDateInstalled, dxDBGridSoftware->view(), btnOK, btnCancel});

    connect(btnOK, &QPushButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, ty3::handler([this] { btnCancelClick(); }));
}

TfrmDlgSelectInstalls::~TfrmDlgSelectInstalls() = default;

void TfrmDlgSelectInstalls::SelectSoftware(
    std::unique_ptr<TSoftwareInstallation> ASoftwareInstallation)
{
    SoftwareInstallation = std::move(ASoftwareInstallation);
    // Each call starts from exactly one row; DateInstalled stays null until the user sets it.
    dxMemData->clear();
    dxMemData->append();
    dxMemData->setValue(kInstalledByID, SoftwareInstallation
                                            ? ty3::toVariant(SoftwareInstallation->FInstalledByID)
                                            : QVariant());
    dxMemData->post();
    show();
    // Nothing is chosen until the user chooses: the list's current row is not a choice.
    dxDBGridSoftware->view()->selectionModel()->clearSelection();
}

void TfrmDlgSelectInstalls::btnOKClick()
{
    const QList<int> rows = dxDBGridSoftware->selectedDataRows();
    ty3::DataSet* software = dxDBGridSoftware->model()->source()->dataSet();
    // With no selection, no software data set, or no template, OK does nothing and the window
    // stays open.
    if (rows.isEmpty() || !software || !SoftwareInstallation)
        return;
    dxMemData->checkBrowseMode();
    const ty3::BusyCursor busy;
    TSoftwareInstallation& install = *SoftwareInstallation;
    // Who and when are written once; each pass below changes only the software id and description,
    // so every install shares them.
    ty3::fromDb(dxMemData->value(kInstalledByID), install.FInstalledByID);
    ty3::fromDb(dxMemData->value(kDateInstalled), install.FDateInstalled);
    const int idField = software->fieldIndex(QStringLiteral("ID"));
    const int descriptionField = software->fieldIndex(QStringLiteral("Description"));
    {
        // All or none: a failure part-way keeps nothing, so OK again records each one once.
        ty3::Transaction tx(ty3::mainConnection());
        for (const int row : rows) {
            ty3::fromDb(software->valueAt(row, idField), install.FSoftwareID);
            // Trimmed before it is stored with the install.
            install.FDescription = software->valueAt(row, descriptionField).toString().trimmed();
            TY3_API_SoftwareInstalls_New(install);
        }
        tx.commit();
    }
    // One refresh after the commit, not one per product.
    if (dmRefresh)
        dmRefresh->FrsSoftwareInstalls.Refresh();
    close();
}

void TfrmDlgSelectInstalls::btnCancelClick()
{
    close();
}

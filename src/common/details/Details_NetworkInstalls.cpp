/*
 * Edits one network-installation row: the network and technician lookups, the install date, the
 * notes, and a read-only ID label. On every save, srcItemUpdateData copies the network's shown
 * name into Description. For an insert it also composes the text "Installed <machine> on
 * <network>" and, as the Options say, prepares a service log and a journal entry. srcItemAfterPost
 * writes the journal and hands the service log over once the row is saved. Both pending items are
 * cleared at the start of each update, so nothing left from an earlier save attempt carries over.
 */
#include "common/details/Details_NetworkInstalls.h"

#include "common/FormRegistry.h"

#include "api/Data_Lookup.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_ProgramHooks.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>

using ty3::details::journalWanted;
using ty3::details::shownText;

namespace {

// These texts are shown when a lookup list is empty. They tell the user how to create the missing
// record.
const QString kNetworkHint = QStringLiteral(
    "To specify a Network for a Network Install, you must first have defined a Network in your "
    "database. Currently you have no Networks recorded in your Tessaly database. \n\n"
    "You can create a new Network by pressing Ctrl+Alt+N. ");
const QString kInstalledByHint = QStringLiteral(
    "You currently do not have any technicians defined in your Tessaly database.\n\n"
    "You can create an Individual by pressing Ctrl+Alt+I. To specify that an Individual is a "
    "technician, check the technician check box for that Individual.");
// Where the program makes neither networks nor individuals (the template editor).
const QString kNetworkHintElsewhere = QStringLiteral(
    "To specify the Network that a Machine is installed on, you must first have recorded that "
    "Network in your database. Currently you have no Networks recorded in your Tessaly "
    "database. ");
const QString kInstalledByHintElsewhere = QStringLiteral(
    "To specify the technician who installs a Network, you must first have recorded that "
    "technician as an Individual in your database. Currently you have no technicians recorded "
    "in your Tessaly database. ");

} // namespace

TfrmDetails_NetworkInstalls::TfrmDetails_NetworkInstalls(QWidget* parent)
    : TfrmDetails(parent), lblID(new QLabel), cboNetwork(new ty3::LookupCombo),
      cboInstalledBy(new ty3::LookupCombo), dteDateInstalled(new ty3::DateBox),
      rchNotes(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("frmDetails_NetworkInstalls"));
    lblID->setObjectName(QStringLiteral("lblID"));
    cboNetwork->setObjectName(QStringLiteral("cboNetwork"));
    cboInstalledBy->setObjectName(QStringLiteral("cboInstalledBy"));
    dteDateInstalled->setObjectName(QStringLiteral("dteDateInstalled"));
    rchNotes->setObjectName(QStringLiteral("rchNotes"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Network"), cboNetwork);
    addItem(QStringLiteral("Installed By"), cboInstalledBy);
    addItem(QStringLiteral("Date Installed"), dteDateInstalled);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    const bool elsewhere = ty3::programProfile().hintsPointToMainClient;
    // With no dmLookup, the lookup is bound to a null source.
    binder->lookup(cboNetwork, QStringLiteral("NetworkID"),
                   dmLookup ? dmLookup->srcNetworks : nullptr, QStringLiteral("Description"),
                   elsewhere ? kNetworkHintElsewhere : kNetworkHint);
    binder->lookup(cboInstalledBy, QStringLiteral("InstalledByID"),
                   dmLookup ? dmLookup->srcTechnicians : nullptr, QStringLiteral("Description"),
                   elsewhere ? kInstalledByHintElsewhere : kInstalledByHint);
    binder->date(dteDateInstalled, QStringLiteral("DateInstalled"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    for (ty3::LookupCombo* box : {cboNetwork, cboInstalledBy}) {
        // The tooltip repeats the empty-list hint, so the hint can be read even when the list has
        // entries.
        box->setToolTip(box->emptyHint());
        ty3::details::installEmptyListHelp(box);
    }
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({cboNetwork, cboInstalledBy, dteDateInstalled, rchNotes});

    // Both callbacks capture this page, so the destructor clears them again.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutNetworkInstalls"));
    srcItemDataChange();
}

TfrmDetails_NetworkInstalls::~TfrmDetails_NetworkInstalls()
{
    // Clears the callbacks so the data source keeps no callback that points into a destroyed page.
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_NetworkInstalls::srcItemUpdateData(ty3::DataSet& ds)
{
    m_journal.clear();
    m_serviceLog.reset();
    // Description is rewritten on every save, not only on insert, so it always matches the
    // network's shown name.
    const QString network = shownText(cboNetwork);
    ds.setValue(QStringLiteral("Description"), network);
    if (ds.state() != ty3::DataSet::State::Insert)
        return;
    // If machineText gives M and the network box shows N, the text is "Installed M on N". The same
    // text is used for both the service log and the journal.
    const QString text =
        QStringLiteral("Installed ") +
        ty3::details::machineText(ds.database(), ds.value(QStringLiteral("MachineID"))) +
        QStringLiteral(" on ") + network;
    if (ty3::programHooks().OptionFlag(QStringLiteral("Service_Networks_Install"))) {
        m_serviceLog = ty3::details::serviceLog(text);
        // The log takes the row's network and machine IDs, as read from the row being saved.
        ty3::fromDb(ds.value(QStringLiteral("NetworkID")), m_serviceLog->FNetworkID);
        ty3::fromDb(ds.value(QStringLiteral("MachineID")), m_serviceLog->FMachineID);
    }
    if (journalWanted(QStringLiteral("Journal_Networks_Install")))
        m_journal.add(QStringLiteral("New network installation"), text);
}

void TfrmDetails_NetworkInstalls::srcItemAfterPost(ty3::DataSet& ds)
{
    // Runs only after a successful save, so a new row's ID exists by the time the journal and the
    // service log are written.
    m_journal.write(ds);
    // Ownership of the prepared service log is handed over; the log is created against the saved
    // row's database.
    ty3::details::newServiceLogAfterSave(ds.database(), std::move(m_serviceLog));
}

void TfrmDetails_NetworkInstalls::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // Called on data changes and on resets, so the label follows the current row, including a move
    // to a row without an ID.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
}

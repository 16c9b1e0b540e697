/*
 * Builds the service-log details page: a "Relates To" group of link labels driven by the
 * kRelations table, bound editors for the log's own columns, and a Serviced By box whose entries
 * come from a read-only union query of live contacts and organisations. During a post, the data
 * source's update hook clears the pending journal, derives TechnicianID and VendorID from
 * ServicedByID through ServicerColumns, and queues a "New service log" entry for inserted rows.
 * The after-post hook then writes that journal. srcItemDataChange follows row changes to refresh
 * the ID and show only the relations that have a record. The destructor detaches the post hooks
 * and the refresh listeners that the constructor installed.
 */
#include "common/details/Details_Servicing.h"

#include "api/TY3_API_DataRefresh.h"
#include "common/DlgMenuTemplate.h"
#include "common/details/DetailsSupport.h"
#include "common/details/RecordLinks.h"
#include "common/dialogs/DlgGetContact.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

using ty3::details::differs;
using ty3::details::hasRow;
using ty3::details::journalWanted;
using ty3::details::named;
using ty3::details::textOf;

namespace {

// Shown as the box's tooltip and handed to the binder with the lookup, so the same text explains
// an empty Serviced By list wherever the page reports it.
const QString kServicedByHint = QStringLiteral(
    "For each service log in your database, the Serviced By field can record either the "
    "technician or service vendor who performed the servicing for you. To record a technician as "
    "having performed the servicing, you must first have recorded that technician as an "
    "Individual in your database. To record a service vendor as having performed the servicing, "
    "you must first have that service vendor recorded as an Organization in Tessaly. Currently, "
    "you do not have any technicians or service providers recorded in your Tessaly database."
    "\n\n"
    "You can create an Individual by pressing Ctrl+Alt+I. To specify that an Individual is a "
    "technician, check the technician check box for that Individual."
    "\n\n"
    "You can create an Organization by pressing Ctrl+Alt+O. To specify that an Organization is a "
    "service vendor, check the service vendor check box for that Organization.");

// Column names shared by the binder, the post hook and the picker, so all three read and write the
// same fields.
const QString kServicedByID = QStringLiteral("ServicedByID");
const QString kTechnicianID = QStringLiteral("TechnicianID");
const QString kVendorID = QStringLiteral("VendorID");
const QString kMoneyFormat = QStringLiteral(",$0.00");

// The "Relates To" labels: the display field each shows and the key column it stands for.
struct Relation {
    // A pointer to the page's member, so one table can fill the label fields in the constructor
    // and read them back in srcItemDataChange and ItemIDOf.
    ty3::details::ItemLinkLabel* TfrmDetails_Servicing::*label;
    const char* name;
    const char* caption;
    // displayField is the column whose text the label shows; keyField is the ID column that
    // ItemIDOf returns for that label.
    const char* displayField;
    const char* keyField;
};

// This order is the order of the rows in the group and the order in which ItemIDOf searches for a
// label.
const Relation kRelations[] = {
    {&TfrmDetails_Servicing::labTask, "labTask", "Task", "Task", "TaskID"},
    {&TfrmDetails_Servicing::labNetwork, "labNetwork", "Network", "Network", "NetworkID"},
    {&TfrmDetails_Servicing::labMachine, "labMachine", "Machine", "Machine", "MachineID"},
    {&TfrmDetails_Servicing::labPart, "labPart", "Part", "Part", "PartID"},
    {&TfrmDetails_Servicing::labSoftware, "labSoftware", "Software", "Software", "SoftwareID"},
};

/// A box that never drops its own list: it asks its page for the servicer picker instead, or
/// shows its hint while the list is empty.
class ServicedByCombo final : public ty3::LookupCombo {
public:
    // Set by the page's constructor; while it is empty, a drop-down does nothing beyond the help
    // check.
    std::function<void()> onDropDown;

    // The base showPopup is never called, so the list itself never opens. If CheckHelpNeeded
    // returns true, the drop-down ends there; otherwise the page's callback runs.
    void showPopup() override
    {
        if (ty3::details::CheckHelpNeeded(this))
            return;
        if (onDropDown)
            onDropDown();
    }
};

} // namespace

// The five label members start null and are filled from kRelations in the body before anything
// reads them. links gets a callback into ItemIDOf so it can find the record behind a label.
TfrmDetails_Servicing::TfrmDetails_Servicing(QWidget* parent)
    : TfrmDetails(parent),
      grpRelatesTo(named(new QGroupBox(QStringLiteral("Relates To")), "grpRelatesTo")),
      labTask(nullptr), labNetwork(nullptr), labMachine(nullptr), labPart(nullptr),
      labSoftware(nullptr), lblID(named(new QLabel, "lblID")),
      ebDescription(named(new QLineEdit, "ebDescription")),
      cboServicedBy(named(new ServicedByCombo, "cboServicedBy")),
      dteServiceDate(named(new ty3::DateBox, "dteServiceDate")),
      dteDatePromised(named(new ty3::DateBox, "dteDatePromised")),
      dteDateDelivered(named(new ty3::DateBox, "dteDateDelivered")),
      calLabourHours(named(new ty3::CalcBox, "calLabourHours")),
      calEstimatedCost(named(new ty3::CalcBox, "calEstimatedCost")),
      calActualCost(named(new ty3::CalcBox, "calActualCost")),
      chkClosed(named(new QCheckBox, "chkClosed")),
      dteDateCompleted(named(new ty3::DateBox, "dteDateCompleted")),
      rchNotes(named(new QPlainTextEdit, "rchNotes")),
      links(new ty3::details::RecordLinks(
          this, [this](const ty3::details::ItemLinkLabel* l) { return ItemIDOf(l); })),
      qryServicedBy(new ty3::DataSet(QStringLiteral("qryServicedBy"), this)),
      srcServicedBy(new ty3::DataSource(QStringLiteral("srcServicedBy"), qryServicedBy, this))
{
    setObjectName(QStringLiteral("frmDetails_Servicing"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A short pane squeezes the notes, never the rows of the group.
    grpRelatesTo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Each label is created by links, so Open and Locate can find it, and is added as a captioned
    // row in kRelations order.
    auto* relations = new QFormLayout(grpRelatesTo);
    for (const Relation& r : kRelations) {
        ty3::details::ItemLinkLabel* label = links->addLabel(QString::fromLatin1(r.name));
        this->*r.label = label;
        relations->addRow(QString::fromLatin1(r.caption), label);
    }

    // "Closed" and the date it was completed share a row.
    auto* closedRow = named(new QWidget, "pnlClosed");
    // Zero margins keep the check box and the date in line with the single-widget rows above and
    // below.
    auto* closed = new QHBoxLayout(closedRow);
    closed->setContentsMargins(0, 0, 0, 0);
    closed->addWidget(chkClosed);
    closed->addSpacing(12);
    auto* completedCaption = new QLabel(QStringLiteral("Date Completed"));
    completedCaption->setBuddy(dteDateCompleted);
    closed->addWidget(completedCaption);
    closed->addWidget(dteDateCompleted, 1);

    for (ty3::CalcBox* box : {calLabourHours, calEstimatedCost, calActualCost})
        box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Hours show at most two decimals; both costs use the shared money format.
    calLabourHours->setDisplayFormat(QStringLiteral("0.##"));
    calEstimatedCost->setDisplayFormat(kMoneyFormat);
    calActualCost->setDisplayFormat(kMoneyFormat);

    // A single-widget row, so the group spans both columns above the captioned items.
    dxLayoutGroup_Root->addRow(grpRelatesTo);
    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Description"), ebDescription);
    addItem(QStringLiteral("Serviced By"), cboServicedBy);
    addItem(QStringLiteral("Service Date"), dteServiceDate);
    addItem(QStringLiteral("Date Promised"), dteDatePromised);
    addItem(QStringLiteral("Date Delivered"), dteDateDelivered);
    addItem(QStringLiteral("Labour Hours"), calLabourHours);
    addItem(QStringLiteral("Estimated Cost"), calEstimatedCost);
    addItem(QStringLiteral("Actual Cost"), calActualCost);
    addItem(QStringLiteral("Closed"), closedRow);
    addItemAbove(QStringLiteral("Details"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Individuals and organisations alike: a log keeps naming whoever did the work, technician or
    // service vendor or not.
    qryServicedBy->setSql(QStringLiteral(
        "SELECT Contacts.ID, OrganisationID, Description, 'CONTACT' AS Type FROM Contacts "
        "WHERE Contacts.Archive=:SQLFALSE AND Contacts.Template=:SQLFALSE "
        "UNION SELECT Organisations.ID, NULL, Description, 'ORGANISATION' AS Type "
        "FROM Organisations "
        "WHERE Organisations.Archive=:SQLFALSE AND Organisations.Template=:SQLFALSE "
        "ORDER BY Description"));
    qryServicedBy->setReadOnly(true);
    qryServicedBy->setFieldType(QStringLiteral("ID"), ty3::FieldType::Integer);
    qryServicedBy->setFieldType(QStringLiteral("OrganisationID"), ty3::FieldType::Integer);
    qryServicedBy->setFieldType(QStringLiteral("Description"), ty3::FieldType::Text);
    qryServicedBy->setFieldType(QStringLiteral("Type"), ty3::FieldType::Text);
    ty3::guard([this] { qryServicedBy->open(); });
    // dmRefresh may be absent, and then no listener is added. The speakers are kept so the
    // destructor removes exactly the ones added here.
    if (dmRefresh) {
        m_speakers = {&dmRefresh->FrsIndividuals, &dmRefresh->FrsOrganisations};
        for (TRefreshSpeaker* speaker : std::as_const(m_speakers))
            speaker->AddListener(qryServicedBy);
    }

    binder->text(ebDescription, QStringLiteral("Description"));
    binder->lookup(cboServicedBy, kServicedByID, srcServicedBy, QStringLiteral("Description"),
                   kServicedByHint);
    binder->date(dteServiceDate, QStringLiteral("ServiceDate"));
    binder->date(dteDatePromised, QStringLiteral("DatePromised"));
    binder->date(dteDateDelivered, QStringLiteral("DateDelivered"));
    binder->number(calLabourHours, QStringLiteral("LaborHours"));
    binder->number(calEstimatedCost, QStringLiteral("EstimatedCost"));
    binder->number(calActualCost, QStringLiteral("ActualCost"));
    binder->check(chkClosed, QStringLiteral("Closed"));
    binder->date(dteDateCompleted, QStringLiteral("DateCompleted"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    cboServicedBy->setToolTip(kServicedByHint);
    ty3::details::installEmptyListHelp(cboServicedBy);
    // The static_cast is valid because the initialiser list created cboServicedBy as a
    // ServicedByCombo.
    static_cast<ServicedByCombo*>(cboServicedBy)->onDropDown = [this] {
        ty3::guard([this] { cboServicedByDropDown(); });
    };
    ty3::details::scrollWhenShort(this);
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({ebDescription, cboServicedBy, dteServiceDate, dteDatePromised,
                               dteDateDelivered, calLabourHours, calEstimatedCost, calActualCost,
                               chkClosed, dteDateCompleted, rchNotes});

    // Both hooks capture this; the destructor clears them so that a later post never calls into a
    // destroyed page.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    ty3::details::followRow(this, srcItem, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutServicing"));
    // Run once here so the ID and the Relates To rows match the current row before any change is
    // reported.
    srcItemDataChange();
}

TfrmDetails_Servicing::~TfrmDetails_Servicing()
{
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
    // Same condition as in the constructor; listeners are removed in the reverse order of their
    // adding.
    if (dmRefresh) {
        for (auto it = m_speakers.crbegin(); it != m_speakers.crend(); ++it)
            (*it)->RemoveListener(qryServicedBy);
    }
}

std::pair<QVariant, QVariant> TfrmDetails_Servicing::ServicerColumns(const QSqlDatabase& db,
                                                                     const QVariant& AServicedByID)
{
    // A null QVariant typed Int, so columns that get no value still receive a typed null rather
    // than an invalid variant.
    const QVariant none(QMetaType(QMetaType::Int));
    // No servicer means both columns are null.
    if (!AServicedByID.isValid() || AServicedByID.isNull())
        return {none, none};
    // The servicer's kind is read from Items. Any type other than the two matched below, including
    // an empty one when no row is found, yields two nulls.
    const QString type = textOf(ty3::sql::scalar(
        db, QStringLiteral("SELECT ItemType FROM Items WHERE ID=?"), {AServicedByID.toInt()}));
    if (type.compare(QLatin1String("CONTACT"), Qt::CaseInsensitive) == 0) {
        const QVariant organisation =
            ty3::sql::scalar(db, QStringLiteral("SELECT OrganisationID FROM Contacts WHERE ID=?"),
                             {AServicedByID.toInt()});
        // Contact 12 with organisation 5 gives {12, 5}; a contact without an organisation gives
        // {12, null}.
        return {AServicedByID.toInt(), organisation.isNull() ? none : organisation};
    }
    if (type.compare(QLatin1String("ORGANISATION"), Qt::CaseInsensitive) == 0)
        return {none, AServicedByID.toInt()};
    return {none, none};
}

void TfrmDetails_Servicing::srcItemUpdateData(ty3::DataSet& ds)
{
    // Cleared first, so an entry queued by an earlier post that never completed is not written
    // with this one.
    m_journal.clear();
    // Nothing is derived or queued outside an edit or insert.
    if (!ds.isEditing())
        return;
    // Derivation happens only when all three columns exist. Each column is set only when differs
    // reports a change, so posting an unchanged servicer leaves those fields untouched.
    if (ds.hasField(kServicedByID) && ds.hasField(kTechnicianID) && ds.hasField(kVendorID)) {
        const auto [technician, vendor] = ServicerColumns(ds.database(), ds.value(kServicedByID));
        if (differs(ds.value(kTechnicianID), technician))
            ds.setValue(kTechnicianID, technician);
        if (differs(ds.value(kVendorID), vendor))
            ds.setValue(kVendorID, vendor);
    }
    // Only inserted rows queue an entry, and only while the journal option reports it wanted.
    if (ds.state() == ty3::DataSet::State::Insert &&
        journalWanted(QStringLiteral("Journal_Service_Create")))
        m_journal.add(QStringLiteral("New service log"));
}

void TfrmDetails_Servicing::srcItemAfterPost(ty3::DataSet& ds)
{
    // Writes whatever srcItemUpdateData queued; after a post that queued nothing, the cleared
    // journal has nothing to write.
    m_journal.write(ds);
}

void TfrmDetails_Servicing::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
    // The cast holds because the constructor gave the group a QFormLayout.
    auto* relations = static_cast<QFormLayout*>(grpRelatesTo->layout());
    bool any = false;
    for (const Relation& r : kRelations) {
        const QString field = QString::fromLatin1(r.displayField);
        const QString text = ty3::details::fieldText(ds, field);
        ty3::details::ItemLinkLabel* label = this->*r.label;
        label->setText(text);
        // Whitespace-only text counts as empty and hides that row.
        const bool shown = !text.trimmed().isEmpty();
        relations->setRowVisible(label, shown);
        any = any || shown;
    }
    // Hidden by the user's layout stays hidden.
    dxLayoutGroup_Root->setRowVisible(grpRelatesTo,
                                      any && isItemVisible(grpRelatesTo->objectName()));
}

void TfrmDetails_Servicing::cboServicedByDropDown()
{
    ty3::DataSet* ds = srcItem->dataSet();
    // Without a row, or on a read-only data set, the picker never opens.
    if (!hasRow(ds) || ds->isReadOnly())
        return;
    // The picker sits over the editor, which stays in sight behind it.
    QPointer<TfrmDetails_Servicing> self = this;
    const QVariant chosen = TY3_GetServicor(this);
    // After the picker returns, the page, the choice and the row are all checked again; the page
    // may have been destroyed meanwhile and the row may be gone.
    if (!self || chosen.isNull() || !hasRow(ds))
        return;
    // The row is put into edit first so the chosen ID can be set.
    if (!ds->isEditing())
        ds->edit();
    ds->setValue(kServicedByID, chosen);
    // A servicer recorded since the list was read: read it again, so the box names it.
    if (cboServicedBy->currentIndex() < 0)
        TY3_API_DataRefresh_Refresh(qryServicedBy);
}

QVariant TfrmDetails_Servicing::ItemIDOf(const ty3::details::ItemLinkLabel* ALabel) const
{
    // Without a row, every label maps to null.
    const ty3::DataSet* ds = srcItem->dataSet();
    if (!hasRow(ds))
        return {};
    for (const Relation& r : kRelations) {
        const QString key = QString::fromLatin1(r.keyField);
        // A label found in the table whose key column is missing, or a label not in the table,
        // falls through to null.
        if (this->*r.label == ALabel && ds->hasField(key))
            return ds->value(key);
    }
    return {};
}

void TfrmDetails_Servicing::OpenItem(const ty3::details::ItemLinkLabel* ASender)
{
    // Opening and locating are delegated to links, which gets the ID through ItemIDOf.
    links->OpenItem(ASender);
}

void TfrmDetails_Servicing::LocateItem(const ty3::details::ItemLinkLabel* ASender)
{
    links->LocateItem(ASender);
}

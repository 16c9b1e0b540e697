/*
 * Builds the page for a machine's main columns. Each widget is bound to a column of the srcItem
 * row, and the Location, User and Vendor boxes are lookups whose lists come from dmLookup when it
 * exists. While a row is posted, srcItemUpdateData copies the shown lookup texts, trims the type
 * and records journal entries in m_journal; srcItemAfterPost writes them once the row is saved.
 * srcItemDataChange runs on every data change and reset, and once at construction: it refreshes
 * the ID and turns the Location item off while an AttachmentID is set. The button beside the type
 * box opens the machine type manager.
 */
#include "common/details/Details_Machines.h"

#include "api/Data_Lookup.h"
#include "common/dialogs/DlgTypeManager.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

using ty3::details::copyShownText;
using ty3::details::differs;
using ty3::details::journalWanted;
using ty3::details::named;
using ty3::details::shownText;

namespace {

// Each hint serves as the empty-list help for its lookup box, and the loop further down also uses
// it as that box's tooltip.
const QString kLocationHint = QStringLiteral(
    "To specify the location of a machine, you must first have recorded that location as an "
    "organization in your database. Currently you have no Organizations recorded in your Tessaly "
    "database. \n\nTo create a new Location, press Ctrl+Alt+O.");
const QString kUserHint = QStringLiteral(
    "To specify the user of a machine, you must first have recorded that user as an Individual in "
    "your database. Currently you have no users recorded in your Tessaly database. \n\nYou can "
    "create a new User by pressing Ctrl+Alt+I. To make an Individual a user, make sure the User "
    "check box for that Individual is checked.");
const QString kVendorHint = QStringLiteral(
    "To specify the vendor who supplied a machine, you must first have recorded that vendor as an "
    "Organization in your database. Currently you have no vendors recorded in your Tessaly "
    "database. ");

} // namespace

TfrmDetails_Machines::TfrmDetails_Machines(QWidget* parent)
    : TfrmDetails(parent), lblID(named(new QLabel, "lblID")),
      edtName(named(new QLineEdit, "edtName")),
      edtDescription(named(new QLineEdit, "edtDescription")),
      cboType(named(new QComboBox, "cboType")),
      btnTypeManager(named(new QToolButton, "btnTypeManager")),
      itmLocation(named(new QWidget, "itmLocation")),
      cboLocation(named(new ty3::LookupCombo, "cboLocation")),
      cboUser(named(new ty3::LookupCombo, "cboUser")),
      cboVendor(named(new ty3::LookupCombo, "cboVendor")), edtMake(named(new QLineEdit, "edtMake")),
      edtModel(named(new QLineEdit, "edtModel")),
      edtModelNumber(named(new QLineEdit, "edtModelNumber")),
      edtSerialNumber(named(new QLineEdit, "edtSerialNumber")),
      edtBarcodeNumber(named(new QLineEdit, "edtBarcodeNumber")),
      edtWarrantyDetails(named(new QLineEdit, "edtWarrantyDetails")),
      dteWarrantyExpires(named(new ty3::DateBox, "dteWarrantyExpires")),
      rchNotes(named(new QPlainTextEdit, "rchNotes"))
{
    setObjectName(QStringLiteral("frmDetails_Machines"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The type box with the type manager's button beside it.
    QWidget* panType = ty3::details::typeRow(cboType, btnTypeManager);

    // The location box in a frame of its own, so the frame can be switched off whatever the
    // binding does to the box.
    auto* locationRow = new QHBoxLayout(itmLocation);
    // Zero margins let the framed Location box line up with the unframed fields.
    locationRow->setContentsMargins(0, 0, 0, 0);
    locationRow->addWidget(cboLocation);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Name"), edtName);
    addItem(QStringLiteral("Description"), edtDescription);
    addItem(QStringLiteral("Type"), panType);
    addItem(QStringLiteral("Location"), itmLocation);
    addItem(QStringLiteral("User"), cboUser);
    addItem(QStringLiteral("Vendor"), cboVendor);
    addItem(QStringLiteral("Make"), edtMake);
    addItem(QStringLiteral("Model"), edtModel);
    addItem(QStringLiteral("Model Number"), edtModelNumber);
    addItem(QStringLiteral("Serial Number"), edtSerialNumber);
    addItem(QStringLiteral("Barcode"), edtBarcodeNumber);
    addItem(QStringLiteral("Warranty Details"), edtWarrantyDetails);
    addItem(QStringLiteral("Warranty Expiration"), dteWarrantyExpires);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // Each source is null when there is no dmLookup, and the binding then gets no list.
    ty3::DataSource* locations = dmLookup ? dmLookup->srcLocations : nullptr;
    ty3::DataSource* users = dmLookup ? dmLookup->srcUsers : nullptr;
    ty3::DataSource* vendors = dmLookup ? dmLookup->srcSalesVendors : nullptr;
    binder->text(edtName, QStringLiteral("Name"));
    binder->text(edtDescription, QStringLiteral("Description"));
    binder->pickList(cboType, QStringLiteral("Type"));
    ty3::details::followTypeList(cboType, srcItem, QStringLiteral("Type"),
                                 dmLookup ? dmLookup->srcMachineTypes : nullptr);
    binder->lookup(cboLocation, QStringLiteral("LocationID"), locations,
                   QStringLiteral("Description"), kLocationHint);
    binder->lookup(cboUser, QStringLiteral("UserID"), users, QStringLiteral("Description"),
                   kUserHint);
    binder->lookup(cboVendor, QStringLiteral("VendorID"), vendors, QStringLiteral("Description"),
                   kVendorHint);
    binder->text(edtMake, QStringLiteral("Make"));
    binder->text(edtModel, QStringLiteral("Model"));
    binder->text(edtModelNumber, QStringLiteral("ModelNumber"));
    binder->text(edtSerialNumber, QStringLiteral("SerialNumber"));
    binder->text(edtBarcodeNumber, QStringLiteral("BarcodeNumber"));
    binder->text(edtWarrantyDetails, QStringLiteral("WarrantyDetails"));
    binder->date(dteWarrantyExpires, QStringLiteral("WarrantyExpires"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    // Each box takes its tooltip from its own emptyHint, so the text is not repeated from the
    // constants here.
    for (ty3::LookupCombo* box : {cboLocation, cboUser, cboVendor}) {
        box->setToolTip(box->emptyHint());
        ty3::details::installEmptyListHelp(box);
    }
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({edtName, edtDescription, cboType, cboLocation, cboUser, cboVendor,
                               edtMake, edtModel, edtModelNumber, edtSerialNumber, edtBarcodeNumber,
                               edtWarrantyDetails, dteWarrantyExpires, rchNotes});

    // Both hooks capture this, which is why the destructor clears them.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });
    connect(btnTypeManager, &QToolButton::clicked, this,
            ty3::handler([this] { btnTypeManagerClick(); }));

    setLayoutKey(QStringLiteral("LayoutMachines"));
    // Sets the ID and the Location state for the current row before any signal arrives.
    srcItemDataChange();
}

TfrmDetails_Machines::~TfrmDetails_Machines()
{
    // Nothing of the page may run in a post once it is gone.
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_Machines::srcItemUpdateData(ty3::DataSet& ds)
{
    m_journal.clear();
    // The state is read once, before any field is set, and then used for the "New machine"
    // decision.
    const bool inserting = ds.state() == ty3::DataSet::State::Insert;
    // Each call copies the text a box currently shows into the text column of that name, where the
    // data set has such a column.
    copyShownText(ds, QStringLiteral("Location"), cboLocation);
    copyShownText(ds, QStringLiteral("User"), cboUser);
    copyShownText(ds, QStringLiteral("Vendor"), cboVendor);
    if (ds.hasField(QStringLiteral("Type"))) {
        const QVariant type = ds.value(QStringLiteral("Type"));
        // A null type is left null. Example: " Laptop " is stored as "Laptop", and "Laptop" is not
        // written again.
        if (!type.isNull() && type.toString() != type.toString().trimmed())
            ds.setValue(QStringLiteral("Type"), type.toString().trimmed());
    }

    // Against the row as it was when editing began; a new row was nothing before.
    if (inserting && journalWanted(QStringLiteral("Journal_Machines_Create")))
        m_journal.add(QStringLiteral("New machine"));
    // The entry appears only when LocationID differs from its value at the start of editing, and
    // it names the location by the text the box shows, e.g. "Machine location changed to "
    // followed by that text.
    if (ds.hasField(QStringLiteral("LocationID")) &&
        differs(ds.value(QStringLiteral("LocationID")),
                ds.oldValue(QStringLiteral("LocationID"))) &&
        journalWanted(QStringLiteral("Journal_Machines_ChangeLocation")))
        m_journal.add(QStringLiteral("Machine location changed to ") + shownText(cboLocation));
    // The user change is judged the same way, against UserID as it was when editing began.
    if (ds.hasField(QStringLiteral("UserID")) &&
        differs(ds.value(QStringLiteral("UserID")), ds.oldValue(QStringLiteral("UserID"))) &&
        journalWanted(QStringLiteral("Journal_Machines_ChangeUser")))
        m_journal.add(QStringLiteral("User for Machine changed to ") + shownText(cboUser));
}

void TfrmDetails_Machines::srcItemAfterPost(ty3::DataSet& ds)
{
    // Writes the entries recorded during this post's srcItemUpdateData, now that the row has been
    // written.
    m_journal.write(ds);
}

void TfrmDetails_Machines::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // A new row has its ID only once it is saved.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
    // Location stays usable when there is no open row or no AttachmentID column. With that column,
    // it is usable only while the value is null; any attachment ID turns it off.
    bool enabled = true;
    if (ds && ds->isOpen() && !ds->isEmpty() && ds->hasField(QStringLiteral("AttachmentID")))
        enabled = ds->isNull(QStringLiteral("AttachmentID"));
    itmLocation->setEnabled(enabled);
    // The row's label is dimmed together with the field so that the whole item looks disabled.
    if (QWidget* label = dxLayoutGroup_Root->labelForField(itmLocation))
        label->setEnabled(enabled);
}

void TfrmDetails_Machines::btnTypeManagerClick()
{
    // Opens the type manager for machine types.
    ShowTypeManager(taMachines);
}

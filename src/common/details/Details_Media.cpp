/*
 * Builds the software-medium page: the constructor lays out the ID label and the edit fields,
 * binds each editor to its field, attaches the empty-list help to the two lookups and hooks into
 * the data source. While a row is posted, srcItemUpdateData decides the pending journal entries
 * into m_journal. srcItemAfterPost writes them once the row is saved. Any data change or reset
 * refreshes the shown ID.
 */
#include "common/details/Details_Media.h"

#include "api/Data_Lookup.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using ty3::details::differs;
using ty3::details::journalWanted;
using ty3::details::named;
using ty3::details::shownText;

namespace {

// Each hint is both the lookup's empty-list text and, below, its tooltip.
const QString kVendorHint = QStringLiteral(
    "To specify the vendor who supplied a software license, you must first have recorded that "
    "vendor as an Organization in your database. Currently you have no vendors recorded in your "
    "Tessaly database. ");
const QString kLocationHint = QStringLiteral(
    "To specify the location of software media, you must first have recorded that location as "
    "an organization in your database. Currently you have no Organizations recorded in your "
    "Tessaly database. ");

// The same field name serves the location binding and the journal's change check, so the two
// cannot drift apart.
const QString kLocationID = QStringLiteral("LocationID");

} // namespace

TfrmDetails_Media::TfrmDetails_Media(QWidget* parent)
    : TfrmDetails(parent), lblID(named(new QLabel, "lblID")),
      edtDescription(named(new QLineEdit, "edtDescription")),
      cboVendor(named(new ty3::LookupCombo, "cboVendor")),
      cboLocation(named(new ty3::LookupCombo, "cboLocation")),
      calLicenses(named(new ty3::CalcBox, "calLicenses")),
      edtSerialNumber(named(new QLineEdit, "edtSerialNumber")),
      edtBarcodeNumber(named(new QLineEdit, "edtBarcodeNumber")),
      rchNotes(named(new QPlainTextEdit, "rchNotes"))
{
    setObjectName(QStringLiteral("frmDetails_Media"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Whole licences only.
    calLicenses->setDisplayFormat(QStringLiteral("0"));

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Description"), edtDescription);
    addItem(QStringLiteral("Vendor"), cboVendor);
    addItem(QStringLiteral("Location"), cboLocation);
    addItem(QStringLiteral("Licenses"), calLicenses);
    addItem(QStringLiteral("Serial Number"), edtSerialNumber);
    addItem(QStringLiteral("Barcode"), edtBarcodeNumber);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->text(edtDescription, QStringLiteral("Description"));
    // When the lookup module is absent the combos are bound with no list source.
    binder->lookup(cboVendor, QStringLiteral("VendorID"),
                   dmLookup ? dmLookup->srcSalesVendors : nullptr, QStringLiteral("Description"),
                   kVendorHint);
    binder->lookup(cboLocation, kLocationID, dmLookup ? dmLookup->srcLocations : nullptr,
                   QStringLiteral("Description"), kLocationHint);
    binder->number(calLicenses, QStringLiteral("Licenses"));
    binder->text(edtSerialNumber, QStringLiteral("SerialNumber"));
    binder->text(edtBarcodeNumber, QStringLiteral("BarcodeNumber"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    for (ty3::LookupCombo* box : {cboVendor, cboLocation}) {
        box->setToolTip(box->emptyHint());
        ty3::details::installEmptyListHelp(box);
    }
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({edtDescription, cboVendor, cboLocation, calLicenses, edtSerialNumber,
                               edtBarcodeNumber, rchNotes});

    // Both callbacks capture this. The destructor clears them, so the data source cannot call into
    // a destroyed page.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutMedia"));
    // The first call fills the ID label for whatever row is already current.
    srcItemDataChange();
}

TfrmDetails_Media::~TfrmDetails_Media()
{
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_Media::srcItemUpdateData(ty3::DataSet& ds)
{
    // The list is emptied on every post, so entries decided for an earlier post that never
    // completed are not written with this one.
    m_journal.clear();
    if (ds.state() == ty3::DataSet::State::Insert &&
        journalWanted(QStringLiteral("Journal_Media_Create")))
        m_journal.add(QStringLiteral("New software media"));
    // Against the row as it was when editing began (nothing, for a new row): a store that leaves
    // the location alone writes nothing.
    if (ds.hasField(kLocationID) && differs(ds.value(kLocationID), ds.oldValue(kLocationID)) &&
        journalWanted(QStringLiteral("Journal_Media_ChangeLocation")))
        m_journal.add(QStringLiteral("Software medium location changed to ") +
                      shownText(cboLocation));
}

void TfrmDetails_Media::srcItemAfterPost(ty3::DataSet& ds)
{
    // Runs only after a successful post, so nothing is journalled for a row that failed to save.
    m_journal.write(ds);
}

void TfrmDetails_Media::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // A new row has its ID only once it is saved.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
}

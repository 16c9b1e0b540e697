/*
 * Edits one part row: its description, a type with a type-manager button, location and vendor
 * lookups, maker and model details, serial and barcode numbers, warranty details and notes. Before
 * each save, srcItemUpdateData copies the vendor's shown name into the row, trims the type, and
 * queues journal entries for a new part or a changed location. srcItemAfterPost writes them once
 * the row is stored. srcItemDataChange keeps the ID label current and shows the Location row only
 * for a part whose AttachmentID is null.
 */
#include "common/details/Details_Parts.h"

#include "api/Data_Lookup.h"
#include "common/dialogs/DlgTypeManager.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QToolButton>

using ty3::details::copyShownText;
using ty3::details::differs;
using ty3::details::journalWanted;
using ty3::details::named;
using ty3::details::shownText;

namespace {

const QString kLocationHint = QStringLiteral(
    "To specify the location of a part, you must first have recorded that location as an "
    "organization in your database. Currently you have no Organizations recorded in your Tessaly "
    "database. ");
const QString kVendorHint = QStringLiteral(
    "To specify the vendor who supplied a part, you must first have recorded that vendor as an "
    "Organization in your database. Currently you have no vendors recorded in your Tessaly "
    "database. ");

} // namespace

TfrmDetails_Parts::TfrmDetails_Parts(QWidget* parent)
    : TfrmDetails(parent), lblID(named(new QLabel, "lblID")),
      edtDescription(named(new QLineEdit, "edtDescription")),
      cboType(named(new QComboBox, "cboType")),
      btnTypeManager(named(new QToolButton, "btnTypeManager")),
      cboLocation(named(new ty3::LookupCombo, "cboLocation")),
      cboVendor(named(new ty3::LookupCombo, "cboVendor")), edtMake(named(new QLineEdit, "edtMake")),
      edtModel(named(new QLineEdit, "edtModel")),
      edtModelNumber(named(new QLineEdit, "edtModelNumber")),
      edtSerialNumber(named(new QLineEdit, "edtSerialNumber")),
      edtBarcodeNumber(named(new QLineEdit, "edtBarcodeNumber")),
      edtWarrantyDetails(named(new QLineEdit, "edtWarrantyDetails")),
      dteWarrantyExpires(named(new ty3::DateBox, "dteWarrantyExpires")),
      rchNotes(named(new QPlainTextEdit, "rchNotes"))
{
    setObjectName(QStringLiteral("frmDetails_Parts"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The type combo and its manager button share one widget, so they take a single form row.
    QWidget* panType = ty3::details::typeRow(cboType, btnTypeManager);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Description"), edtDescription);
    addItem(QStringLiteral("Type"), panType);
    addItem(QStringLiteral("Location"), cboLocation);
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

    // Weekends marked in the warranty calendar.
    QTextCharFormat weekend;
    // Weekend days in the warranty date picker are drawn in red.
    weekend.setForeground(Qt::red);
    dteWarrantyExpires->calendar()->setWeekdayTextFormat(Qt::Saturday, weekend);
    dteWarrantyExpires->calendar()->setWeekdayTextFormat(Qt::Sunday, weekend);

    binder->text(edtDescription, QStringLiteral("Description"));
    binder->pickList(cboType, QStringLiteral("Type"));
    // The type list is fed from the part types lookup, or from no source when dmLookup is missing.
    ty3::details::followTypeList(cboType, srcItem, QStringLiteral("Type"),
                                 dmLookup ? dmLookup->srcPartTypes : nullptr);
    binder->lookup(cboLocation, QStringLiteral("LocationID"),
                   dmLookup ? dmLookup->srcLocations : nullptr, QStringLiteral("Description"),
                   kLocationHint);
    binder->lookup(cboVendor, QStringLiteral("VendorID"),
                   dmLookup ? dmLookup->srcSalesVendors : nullptr, QStringLiteral("Description"),
                   kVendorHint);
    binder->text(edtMake, QStringLiteral("Make"));
    binder->text(edtModel, QStringLiteral("Model"));
    binder->text(edtModelNumber, QStringLiteral("ModelNumber"));
    binder->text(edtSerialNumber, QStringLiteral("SerialNumber"));
    binder->text(edtBarcodeNumber, QStringLiteral("BarcodeNumber"));
    binder->text(edtWarrantyDetails, QStringLiteral("WarrantyDetails"));
    binder->date(dteWarrantyExpires, QStringLiteral("WarrantyExpires"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    for (ty3::LookupCombo* box : {cboLocation, cboVendor}) {
        box->setToolTip(box->emptyHint());
        ty3::details::installEmptyListHelp(box);
    }
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({edtDescription, cboType, cboLocation, cboVendor, edtMake, edtModel,
                               edtModelNumber, edtSerialNumber, edtBarcodeNumber,
                               edtWarrantyDetails, dteWarrantyExpires, rchNotes});

    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });
    connect(btnTypeManager, &QToolButton::clicked, this,
            ty3::handler([this] { btnTypeManagerClick(); }));

    setLayoutKey(QStringLiteral("LayoutParts"));
    srcItemDataChange();
}

TfrmDetails_Parts::~TfrmDetails_Parts()
{
    // Clears the callbacks so the data source keeps none that point into this page after it is
    // destroyed.
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_Parts::srcItemUpdateData(ty3::DataSet& ds)
{
    m_journal.clear();
    const bool inserting = ds.state() == ty3::DataSet::State::Insert;
    // The vendor's shown name is stored along with its ID in the Vendor column.
    copyShownText(ds, QStringLiteral("Vendor"), cboVendor);
    if (ds.hasField(QStringLiteral("Type"))) {
        const QVariant type = ds.value(QStringLiteral("Type"));
        // The value is written back only when trimming changes it, for example " Laptop " becomes
        // "Laptop". A null type is left alone.
        if (!type.isNull() && type.toString() != type.toString().trimmed())
            ds.setValue(QStringLiteral("Type"), type.toString().trimmed());
    }
    if (inserting && journalWanted(QStringLiteral("Journal_Parts_Create")))
        m_journal.add(QStringLiteral("New part"));
    // The row's location as it was when editing began, so an unchanged one writes nothing.
    if (ds.hasField(QStringLiteral("LocationID")) &&
        differs(ds.value(QStringLiteral("LocationID")),
                ds.oldValue(QStringLiteral("LocationID"))) &&
        journalWanted(QStringLiteral("Journal_Parts_ChangeLocation")))
        m_journal.add(QStringLiteral("Part location changed to ") + shownText(cboLocation));
}

void TfrmDetails_Parts::srcItemAfterPost(ty3::DataSet& ds)
{
    m_journal.write(ds);
}

void TfrmDetails_Parts::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // A new row has its ID only once it is saved.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
    // Without an open, non-empty data set that has AttachmentID, the Location row keeps whatever
    // visibility it last had.
    if (!ds || !ds->isOpen() || ds->isEmpty() || !ds->hasField(QStringLiteral("AttachmentID")))
        return;
    // A null AttachmentID marks a loose part; for any other part the Location row is hidden.
    const bool loose = ds->isNull(QStringLiteral("AttachmentID"));
    // Hidden by the user's layout stays hidden.
    dxLayoutGroup_Root->setRowVisible(cboLocation,
                                      loose && isItemVisible(cboLocation->objectName()));
}

void TfrmDetails_Parts::btnTypeManagerClick()
{
    // Opens the shared type manager for part types.
    ShowTypeManager(taParts);
}

/*
 * Edits one organisation row: its name, the service and sales vendor flags, phone, fax, both
 * addresses and notes, with a read-only ID label. Each flag sits on one form row with a number box
 * beside it, built by flagRow, and the Phone and Fax captions are sized alike so that the number
 * boxes line up. When a new row is saved and the Options ask for it, srcItemUpdateData queues a
 * creation journal entry, and srcItemAfterPost writes it once the row is stored.
 */
#include "common/details/Details_Organisations.h"

#include "platform/data/DataSource.h"
#include "platform/widgets/FieldBinder.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using ty3::details::named;

namespace {

/// A row of a vendor flag with a number beside it: the box, then the number's caption and box.
QWidget* flagRow(const char* name, QCheckBox* flag, QLabel* caption, QLineEdit* number)
{
    // The row takes the name given, so it can be addressed like the form's other items.
    auto* row = named(new QWidget, name);
    auto* layout = new QHBoxLayout(row);
    // Zero margins keep the check box level with the plain fields above and below it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(flag);
    layout->addSpacing(12);
    layout->addWidget(caption);
    // Stretch factor 1 gives the number box all the spare width.
    layout->addWidget(number, 1);
    // Ties the caption to the number box it labels.
    caption->setBuddy(number);
    return row;
}

} // namespace

TfrmDetails_Organisations::TfrmDetails_Organisations(QWidget* parent)
    : TfrmDetails(parent), lblID(named(new QLabel, "lblID")),
      edtDescription(named(new QLineEdit, "edtDescription")),
      chkServiceVendor(named(new QCheckBox, "chkServiceVendor")),
      edtPhone(named(new QLineEdit, "edtPhone")),
      chkSalesVendor(named(new QCheckBox, "chkSalesVendor")),
      edtFax(named(new QLineEdit, "edtFax")),
      rchPhysicalAddress(named(new QPlainTextEdit, "rchPhysicalAddress")),
      rchPostalAddress(named(new QPlainTextEdit, "rchPostalAddress")),
      rchNotes(named(new QPlainTextEdit, "rchNotes"))
{
    setObjectName(QStringLiteral("frmDetails_Organisations"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // "Phone" and "Fax" share a width so that their boxes line up.
    auto* labPhone = named(new QLabel(QStringLiteral("Phone")), "labPhone");
    auto* labFax = named(new QLabel(QStringLiteral("Fax")), "labFax");
    // Both captions get the width of the wider one. For example, widths of 40 and 28 make both 40.
    const int captionWidth = qMax(labPhone->sizeHint().width(), labFax->sizeHint().width());
    labPhone->setMinimumWidth(captionWidth);
    labFax->setMinimumWidth(captionWidth);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Organization"), edtDescription);
    addItem(QStringLiteral("Service Vendor"),
            flagRow("itmServiceVendor", chkServiceVendor, labPhone, edtPhone));
    addItem(QStringLiteral("Sales Vendor"),
            flagRow("itmSalesVendor", chkSalesVendor, labFax, edtFax));
    addItemAbove(QStringLiteral("Physical Address"), rchPhysicalAddress);
    addItemAbove(QStringLiteral("Postal Address"), rchPostalAddress);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (QPlainTextEdit* memo : {rchPhysicalAddress, rchPostalAddress})
        memo->setMinimumHeight(3 * memo->fontMetrics().lineSpacing() + 12);

    binder->text(edtDescription, QStringLiteral("Description"));
    binder->check(chkServiceVendor, QStringLiteral("ServiceVendor"));
    binder->text(edtPhone, QStringLiteral("Phone"));
    binder->check(chkSalesVendor, QStringLiteral("SalesVendor"));
    binder->text(edtFax, QStringLiteral("Fax"));
    binder->memo(rchPhysicalAddress, QStringLiteral("PhysicalAddress"));
    binder->memo(rchPostalAddress, QStringLiteral("PostalAddress"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    ty3::details::installQuickTyper(this);
    // The tab order runs through each flag and then its number, in the same order as they appear
    // on screen.
    ty3::details::setTabOrder({edtDescription, chkServiceVendor, edtPhone, chkSalesVendor, edtFax,
                               rchPhysicalAddress, rchPostalAddress, rchNotes});

    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutOrganizations"));
    srcItemDataChange();
}

TfrmDetails_Organisations::~TfrmDetails_Organisations()
{
    // Clears the callbacks so the data source keeps none that point into a destroyed page.
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

void TfrmDetails_Organisations::srcItemUpdateData(ty3::DataSet& ds)
{
    // Clearing first keeps a repeated save attempt from queuing the entry twice.
    m_journal.clear();
    if (ds.state() == ty3::DataSet::State::Insert &&
        ty3::details::journalWanted(QStringLiteral("Journal_Organisations_Create")))
        m_journal.add(QStringLiteral("New Organisation created"));
}

void TfrmDetails_Organisations::srcItemAfterPost(ty3::DataSet& ds)
{
    m_journal.write(ds);
}

void TfrmDetails_Organisations::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // A new row has its ID only once it is saved.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
}

/*
 * Builds the page of one journal entry: description, contact, date and notes are bound to the
 * srcItem row, while the ID and the item text appear as read-only labels. The item label is
 * created by a RecordLinks helper, which asks ItemIDOf for the record behind a label; OpenItem and
 * LocateItem pass their sender on to that same helper. followRow calls srcItemDataChange whenever
 * the row moves, and the constructor calls it once so both labels start filled.
 */
#include "common/details/Details_Journal.h"

#include "api/Data_Lookup.h"
#include "common/details/DetailsSupport.h"
#include "common/details/RecordLinks.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using ty3::details::hasRow;
using ty3::details::named;

namespace {

// Serves as the Contact box's tooltip and as the empty-list hint given to the binder.
const QString kContactHint = QStringLiteral(
    "A journal entry records the Individual who made it. Currently you have no Individuals "
    "recorded in your Tessaly database."
    "\n\n"
    "You can create an Individual by pressing Ctrl+Alt+I.");

} // namespace

TfrmDetails_Journal::TfrmDetails_Journal(QWidget* parent)
    : TfrmDetails(parent), lblID(named(new QLabel, "lblID")),
      ebDescription(named(new QLineEdit, "ebDescription")),
      cboContact(named(new ty3::LookupCombo, "cboContact")), labItem(nullptr),
      dteEventDate(named(new ty3::DateBox, "dteEventDate")),
      rchNotes(named(new QPlainTextEdit, "rchNotes")),
      links(new ty3::details::RecordLinks(
          this, [this](const ty3::details::ItemLinkLabel* l) { return ItemIDOf(l); }))
{
    setObjectName(QStringLiteral("frmDetails_Journal"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The item label has to come from the links helper so that Open and Locate can work from it.
    labItem = links->addLabel(QStringLiteral("labItem"));

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Description"), ebDescription);
    addItem(QStringLiteral("Contact"), cboContact);
    addItem(QStringLiteral("Item"), labItem);
    addItem(QStringLiteral("Date"), dteEventDate);
    addItemAbove(QStringLiteral("Details"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->text(ebDescription, QStringLiteral("Description"));
    binder->lookup(cboContact, QStringLiteral("ContactID"),
                   dmLookup ? dmLookup->srcIndividuals : nullptr, QStringLiteral("Description"),
                   kContactHint);
    binder->date(dteEventDate, QStringLiteral("EventDate"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    cboContact->setToolTip(kContactHint);
    ty3::details::installEmptyListHelp(cboContact);
    ty3::details::scrollWhenShort(this);
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({ebDescription, cboContact, dteEventDate, rchNotes});

    ty3::details::followRow(this, srcItem, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutJournal"));
    // Fills the labels for the current row before any row change arrives.
    srcItemDataChange();
}

TfrmDetails_Journal::~TfrmDetails_Journal() = default;

void TfrmDetails_Journal::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
    // The label shows the Item column's text, while the record ID it opens comes from ItemIDOf.
    labItem->setText(ty3::details::fieldText(ds, QStringLiteral("Item")));
}

QVariant TfrmDetails_Journal::ItemIDOf(const ty3::details::ItemLinkLabel* ALabel) const
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // Any label other than this page's own labItem, an empty data set or one without an ItemID
    // column yields an invalid QVariant, which means there is nothing to open.
    if (ALabel != labItem || !hasRow(ds) || !ds->hasField(QStringLiteral("ItemID")))
        return {};
    return ds->value(QStringLiteral("ItemID"));
}

void TfrmDetails_Journal::OpenItem(const ty3::details::ItemLinkLabel* ASender)
{
    links->OpenItem(ASender);
}

void TfrmDetails_Journal::LocateItem(const ty3::details::ItemLinkLabel* ASender)
{
    links->LocateItem(ASender);
}

/*
 * Builds the software-product page: bound editors for product, publisher, version, platform,
 * contract expiry and notes, under a description band. During a post, srcItemUpdateData sets
 * Description from product and version through DescriptionFor and, for inserts the option asks
 * for, queues a "New software" entry; srcItemAfterPost writes it. srcItemDataChange runs on every
 * data change or reset, and once at construction, to fill the ID label and the band.
 */
#include "common/details/Details_Software.h"

#include "api/Data_Lookup.h"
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
using ty3::details::shownText;
using ty3::details::textOf;

namespace {

// Shown as the publisher box's tooltip and passed to the binder as the lookup's empty-list hint.
const QString kPublisherHint = QStringLiteral(
    "To specify the publisher of a particular Software Product, you must first have recorded "
    "that publisher as a sales vendor in your database. Currently you have no sales vendors "
    "recorded in your Tessaly database. \n\nYou can create a new Organization by pressing "
    "Ctrl+Alt+O. To make an Organization a sales vendor, make sure the sales vendor check box "
    "for that Organization is checked.");

// Column names used by the binder, the post hook and the band alike.
const QString kDescription = QStringLiteral("Description");
const QString kProduct = QStringLiteral("Product");
const QString kVersion = QStringLiteral("Version");

} // namespace

TfrmDetails_Software::TfrmDetails_Software(QWidget* parent)
    : TfrmDetails(parent), labDescription(named(new QLabel, "labDescription")),
      lblID(named(new QLabel, "lblID")), ebProduct(named(new QLineEdit, "ebProduct")),
      ebPublisher(named(new ty3::LookupCombo, "ebPublisher")),
      ebVersion(named(new QLineEdit, "ebVersion")), ebPlatform(named(new QLineEdit, "ebPlatform")),
      dteContractExpirey(named(new ty3::DateBox, "dteContractExpirey")),
      rchNotes(named(new QPlainTextEdit, "rchNotes"))
{
    setObjectName(QStringLiteral("frmDetails_Software"));
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The product's description in a grey band across the top.
    ty3::details::showDescriptionBand(this, labDescription);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Product"), ebProduct);
    addItem(QStringLiteral("Publisher"), ebPublisher);
    addItem(QStringLiteral("Version"), ebVersion);
    addItem(QStringLiteral("Platform"), ebPlatform);
    addItem(QStringLiteral("Contract Expires"), dteContractExpirey);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    binder->text(ebProduct, kProduct);
    // Publishers are picked from dmLookup's sales vendors; without dmLookup, the lookup gets a
    // null source.
    binder->lookup(ebPublisher, QStringLiteral("PublisherID"),
                   dmLookup ? dmLookup->srcSalesVendors : nullptr, kDescription, kPublisherHint);
    binder->text(ebVersion, kVersion);
    binder->text(ebPlatform, QStringLiteral("Platform"));
    binder->date(dteContractExpirey, QStringLiteral("ContractExpirey"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    ebPublisher->setToolTip(kPublisherHint);
    ty3::details::installEmptyListHelp(ebPublisher);
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder(
        {ebProduct, ebPublisher, ebVersion, ebPlatform, dteContractExpirey, rchNotes});

    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    // Both a data change and a reset refresh the band and ID, so the page stays current when the
    // row or the whole data set changes.
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutSoftware"));
    srcItemDataChange();
}

TfrmDetails_Software::~TfrmDetails_Software()
{
    // Nothing of the page may run in a post once it is gone.
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

QString TfrmDetails_Software::DescriptionFor(const QVariant& AProduct, const QVariant& AVersion)
{
    // Each value passes through textOf and is joined by one blank, so two empty values give a
    // single blank.
    return textOf(AProduct) + QLatin1Char(' ') + textOf(AVersion);
}

void TfrmDetails_Software::srcItemUpdateData(ty3::DataSet& ds)
{
    // Cleared first, so no entry from an earlier post is written with this one.
    m_journal.clear();
    // Outside an edit, or where product or version is missing, neither the description nor the
    // journal is touched.
    if (!ds.isEditing() || !ds.hasField(kProduct) || !ds.hasField(kVersion))
        return;
    const QString description = DescriptionFor(ds.value(kProduct), ds.value(kVersion));
    // Written only when the column exists and its text differs, so an unchanged product leaves the
    // row's Description as it is.
    if (ds.hasField(kDescription) && textOf(ds.value(kDescription)) != description)
        ds.setValue(kDescription, description);
    if (ds.state() == ty3::DataSet::State::Insert &&
        ty3::details::journalWanted(QStringLiteral("Journal_Software_Create")))
        m_journal.add(QStringLiteral("New software"),
                      shownText(ebPublisher) + QLatin1Char(' ') + textOf(ds.value(kProduct)) +
                          QLatin1Char(' ') + textOf(ds.value(kVersion)));
}

void TfrmDetails_Software::srcItemAfterPost(ty3::DataSet& ds)
{
    m_journal.write(ds);
}

void TfrmDetails_Software::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // A new row has its ID only once it is saved.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
    // A new product is named as the save will name it, and until something is typed says what it
    // is: the band is never an empty grey bar.
    QString shown = ty3::details::fieldText(ds, kDescription);
    // With an empty Description, the band shows what the post will write: product "Office" and
    // version "2000" show "Office 2000".
    if (shown.trimmed().isEmpty() && hasRow(ds) && ds->hasField(kProduct) && ds->hasField(kVersion))
        shown = DescriptionFor(ds->value(kProduct), ds->value(kVersion));
    // If that is still blank, a row being inserted shows a placeholder; any other row leaves the
    // band empty.
    if (shown.trimmed().isEmpty())
        shown = hasRow(ds) && ds->state() == ty3::DataSet::State::Insert
                    ? QStringLiteral("New Software Product")
                    : QString();
    labDescription->setText(shown);
}

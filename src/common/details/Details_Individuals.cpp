/*
 * Builds the page of one individual: it creates the widgets, lays them out as labelled rows, binds
 * each one to a column of the srcItem row and hooks into the posting of that row. While a row is
 * posted, srcItemUpdateData sets the description from the two names, replaces the password with
 * its stored form and may record a creation entry in m_journal. srcItemAfterPost then writes
 * whatever that step recorded. srcItemDataChange refreshes the ID label and the description band
 * on every data change and reset, and the constructor calls it once so the page is filled before
 * any signal arrives.
 */
#include "common/details/Details_Individuals.h"

#include "api/Data_Lookup.h"
#include "api/TY3_API_Passwords.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/FieldBinder.h"
#include "platform/widgets/LookupCombo.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using ty3::details::hasRow;
using ty3::details::journalWanted;
using ty3::details::named;
using ty3::details::textOf;

namespace {

// Used twice: as the Organization box's tooltip and as the empty-list hint handed to the binder.
const QString kOrganisationHint = QStringLiteral(
    "To specify the Organization that an Individual belongs to, you must first have recorded that "
    "Organization in your database. Currently you have no Organizations recorded in your Tessaly "
    "database. ");

// The same column name serves as the column the Organization list shows and as the individual's
// own description field.
const QString kDescription = QStringLiteral("Description");
const QString kFirstName = QStringLiteral("FirstName");
const QString kLastName = QStringLiteral("LastName");
const QString kPassword = QStringLiteral("Password");

} // namespace

TfrmDetails_Individuals::TfrmDetails_Individuals(QWidget* parent)
    : TfrmDetails(parent), labDescription(named(new QLabel, "labDescription")),
      lblID(named(new QLabel, "lblID")),
      cboOrganisations(named(new ty3::LookupCombo, "cboOrganisations")),
      edtTitle(named(new QLineEdit, "edtTitle")),
      edtFirstName(named(new QLineEdit, "edtFirstName")),
      edtLastName(named(new QLineEdit, "edtLastName")),
      edtWorkPhone(named(new QLineEdit, "edtWorkPhone")),
      edtHomePhone(named(new QLineEdit, "edtHomePhone")),
      edtMobilePhone(named(new QLineEdit, "edtMobilePhone")),
      edtFaxNumber(named(new QLineEdit, "edtFaxNumber")),
      grpCategories(named(new QGroupBox(QStringLiteral("Categories")), "grpCategories")),
      chkManager(named(new QCheckBox(QStringLiteral("Manager")), "chkManager")),
      chkTechnician(named(new QCheckBox(QStringLiteral("Technician")), "chkTechnician")),
      chkUser(named(new QCheckBox(QStringLiteral("User")), "chkUser")),
      rchNotes(named(new QPlainTextEdit, "rchNotes"))
{
    setObjectName(QStringLiteral("frmDetails_Individuals"));
    // The ID can be selected and copied but not edited.
    lblID->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The name of the individual in a grey band across the top.
    ty3::details::showDescriptionBand(this, labDescription);

    // The three category boxes share one row inside the group box, and the stretch keeps them
    // packed to the left.
    auto* categories = new QHBoxLayout(grpCategories);
    categories->addWidget(chkManager);
    categories->addWidget(chkTechnician);
    categories->addWidget(chkUser);
    categories->addStretch(1);

    addItem(QStringLiteral("ID"), lblID);
    addItem(QStringLiteral("Organization"), cboOrganisations);
    addItem(QStringLiteral("Title"), edtTitle);
    addItem(QStringLiteral("First Name"), edtFirstName);
    addItem(QStringLiteral("Last Name"), edtLastName);
    addItem(QStringLiteral("Work Phone"), edtWorkPhone);
    addItem(QStringLiteral("Home Phone"), edtHomePhone);
    addItem(QStringLiteral("Mobile"), edtMobilePhone);
    addItem(QStringLiteral("Fax"), edtFaxNumber);
    // The group box is added as an unlabelled full-width row because it carries its own title.
    dxLayoutGroup_Root->addRow(grpCategories);
    addItemAbove(QStringLiteral("Notes"), rchNotes);
    dxLayoutGroup_Root->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    // When there is no dmLookup, the binding gets a null source in place of the Organization list.
    binder->lookup(cboOrganisations, QStringLiteral("OrganisationID"),
                   dmLookup ? dmLookup->srcLocations : nullptr, kDescription, kOrganisationHint);
    binder->text(edtTitle, QStringLiteral("Title"));
    binder->text(edtFirstName, kFirstName);
    binder->text(edtLastName, kLastName);
    binder->text(edtWorkPhone, QStringLiteral("WorkPhone"));
    binder->text(edtHomePhone, QStringLiteral("HomePhone"));
    binder->text(edtMobilePhone, QStringLiteral("MobilePhone"));
    binder->text(edtFaxNumber, QStringLiteral("FaxNumber"));
    binder->check(chkManager, QStringLiteral("Manager"));
    binder->check(chkTechnician, QStringLiteral("Technician"));
    binder->check(chkUser, QStringLiteral("User"));
    binder->memo(rchNotes, QStringLiteral("Notes"));
    cboOrganisations->setToolTip(kOrganisationHint);
    ty3::details::installEmptyListHelp(cboOrganisations);
    ty3::details::installQuickTyper(this);
    ty3::details::setTabOrder({cboOrganisations, edtTitle, edtFirstName, edtLastName, edtWorkPhone,
                               edtHomePhone, edtMobilePhone, edtFaxNumber, chkManager,
                               chkTechnician, chkUser, rchNotes});

    // Both hooks capture this, so they are set here and cleared again in the destructor.
    srcItem->onUpdateData = [this](ty3::DataSet& ds) { srcItemUpdateData(ds); };
    srcItem->onAfterPost = [this](ty3::DataSet& ds) { srcItemAfterPost(ds); };
    // A reset refreshes the page in the same way as a change to the data.
    connect(srcItem, &ty3::DataSource::dataChanged, this, [this] { srcItemDataChange(); });
    connect(srcItem, &ty3::DataSource::reset, this, [this] { srcItemDataChange(); });

    setLayoutKey(QStringLiteral("LayoutIndividuals"));
    // Fills the ID label and the band for whatever row is current before any signal has fired.
    srcItemDataChange();
}

TfrmDetails_Individuals::~TfrmDetails_Individuals()
{
    // Nothing of the page may run in a post once it is gone.
    srcItem->onUpdateData = nullptr;
    srcItem->onAfterPost = nullptr;
}

// Example: ("Ann", "Lee") gives "Ann Lee", ("Ann", Null) gives "Ann ", and two empty names give an
// invalid QVariant, which callers take to mean "leave the description alone".
QVariant TfrmDetails_Individuals::DescriptionFor(const QVariant& AFirstName,
                                                 const QVariant& ALastName)
{
    const QString first = textOf(AFirstName);
    const QString last = textOf(ALastName);
    if (first.isEmpty() && last.isEmpty())
        return {};
    // A first name alone keeps its trailing blank, a last name alone its leading one.
    return first + QLatin1Char(' ') + last;
}

void TfrmDetails_Individuals::srcItemUpdateData(ty3::DataSet& ds)
{
    // Cleared on every post, so srcItemAfterPost writes only what this post decided and never an
    // entry left over from an earlier one.
    m_journal.clear();
    // A data set that is not editing gets no changes and no journal entry.
    if (!ds.isEditing())
        return;
    // The description is derived only on data sets that have all three columns; others are left
    // untouched.
    if (ds.hasField(kFirstName) && ds.hasField(kLastName) && ds.hasField(kDescription)) {
        const QVariant description = DescriptionFor(ds.value(kFirstName), ds.value(kLastName));
        // It writes only when a name exists and the text actually differs, so a row with both
        // names empty keeps the description that was typed.
        if (description.isValid() && ds.value(kDescription).toString() != description.toString())
            ds.setValue(kDescription, description);
    }
    // Whatever put a password on the row (a template, an older database), only its hash is kept.
    if (ds.hasField(kPassword)) {
        const QVariant password = ds.value(kPassword);
        const QVariant stored = TY3_StoredPassword(password);
        // The value is compared both as a value and as text, and it is set only when the stored
        // form is different. A value already in stored form is therefore not written again.
        if (ty3::details::differs(password, stored) || textOf(password) != textOf(stored))
            ds.setValue(kPassword, stored);
    }
    // Only an inserted row is journalled, and only when the Options flag asks for it.
    if (ds.state() == ty3::DataSet::State::Insert &&
        journalWanted(QStringLiteral("Journal_Individuals_Create")))
        m_journal.add(QStringLiteral("New contact created"));
}

void TfrmDetails_Individuals::srcItemAfterPost(ty3::DataSet& ds)
{
    // Writes the entries srcItemUpdateData recorded for this post, now that the row has been
    // written.
    m_journal.write(ds);
}

void TfrmDetails_Individuals::srcItemDataChange()
{
    const ty3::DataSet* ds = srcItem->dataSet();
    // A new row has its ID only once it is saved.
    lblID->setText(ty3::details::fieldText(ds, QStringLiteral("ID")));
    // A new individual is named as the save will name it, and until a name is typed says what it
    // is: the band is never an empty grey bar.
    QString shown = ty3::details::fieldText(ds, kDescription);
    // While the description is still blank, the band falls back to the names. Example: a new row
    // with FirstName "Ann" typed shows "Ann " before the post sets the same text.
    if (shown.trimmed().isEmpty() && hasRow(ds) && ds->hasField(kFirstName) &&
        ds->hasField(kLastName))
        shown = DescriptionFor(ds->value(kFirstName), ds->value(kLastName)).toString();
    // With no description and no names, an inserted row reads "New Individual" and any other row
    // shows an empty band.
    if (shown.trimmed().isEmpty())
        shown = hasRow(ds) && ds->state() == ty3::DataSet::State::Insert
                    ? QStringLiteral("New Individual")
                    : QString();
    labDescription->setText(shown);
}

/*
 * Builds the contact picker and its list. TY3_ContactTreeRows reads one list through readList, a
 * UNION of Contacts and Organisations, into ListTreeRows. TY3_SetUpContactTree tells a tree model
 * which fields are the key, the parent, the picture and the text, so each individual hangs under
 * the organisation whose ID matches its OrganisationID. The constructor lays out the dialog and
 * calls FormCreate, which loads the rows, records each key's type word and selects the first row.
 * treeContactExplorerClick keeps OK enabled in step with the current node, btnOKClick sets
 * SelectedContact and accepts, and pick runs the whole dialog modally.
 */
#include "common/dialogs/DlgGetContact.h"

#include "api/Connection.h"
#include "common/FormRegistry.h"
#include "platform/data/Sql.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/TreeView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QSqlRecord>
#include <QStyle>
#include <QVBoxLayout>

using ty3::handler;

namespace {

// Must match the literal type words in readList's SQL; IsContact compares against kContact.
const QString kContact = QStringLiteral("CONTACT");
const QString kOrganisation = QStringLiteral("ORGANISATION");
// The order matches the SELECT column order, because TY3_ContactTreeRows copies the values by
// position.
const QStringList kFields{QStringLiteral("ID"), QStringLiteral("OrganisationID"),
                          QStringLiteral("Description"), QStringLiteral("Type"),
                          QStringLiteral("ImageIndex")};

// A Null of type Int, the same type as a chosen id, rather than an invalid QVariant.
QVariant nullID()
{
    return QVariant(QMetaType(QMetaType::Int));
}

// Keys become decimal text, so an int and a long long holding the same id find the same hash
// entry; an invalid or Null key gives an empty string.
QString keyText(const QVariant& key)
{
    return key.isValid() && !key.isNull() ? QString::number(key.toLongLong()) : QString();
}

/// The live individuals and organisations, an organisation with Null for its parent; for a
/// servicer only technicians and service vendors.
QList<QSqlRecord> readList(TfrmDlgGetContact::TContactList AList)
{
    const bool servicors = AList == TfrmDlgGetContact::TContactList::Servicors;
    QString sql = QStringLiteral("SELECT ID, OrganisationID, Description, 'CONTACT' AS Type, "
                                 "1 AS ImageIndex FROM Contacts WHERE Archive=? AND Template=?");
    // The binds follow the placeholder order. For a servicer list the full list is {false, false,
    // true, false, false, true}: Contacts' Archive, Template and Technician, then Organisations'
    // Archive, Template and ServiceVendor.
    QVariantList binds{false, false};
    if (servicors) {
        sql += QStringLiteral(" AND Technician=?");
        binds << true;
    }
    // The organisation half has the same column count and order, with NULL as the parent, so
    // organisations become roots of the tree.
    sql += QStringLiteral(" UNION ALL SELECT ID, NULL, Description, 'ORGANISATION' AS Type, "
                          "0 AS ImageIndex FROM Organisations WHERE Archive=? AND Template=?");
    binds << false << false;
    if (servicors) {
        sql += QStringLiteral(" AND ServiceVendor=?");
        binds << true;
    }
    // Sorts the whole union; ID orders rows whose descriptions are equal.
    sql += QStringLiteral(" ORDER BY Description, ID");
    return ty3::sql::rows(ty3::mainConnection(), sql, binds);
}

QIcon standardIcon(QStyle::StandardPixmap APixmap)
{
    // Without an application style the icon is empty.
    return QApplication::style() ? QApplication::style()->standardIcon(APixmap) : QIcon();
}

} // namespace

TfrmDlgGetContact::TfrmDlgGetContact(QWidget* AOwner, TContactList AList, bool AAllowOrgs)
    : QDialog(AOwner), AllowOrgs(AAllowOrgs), treeContactExplorer(new ty3::TreeView(this)),
      panConfirm(new QWidget(this)), btnOK(new QPushButton(QStringLiteral("OK"), panConfirm)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), panConfirm)),
      FormStorage1(new ty3::FormStorage(this, ty3::programProfile().settingsKey(),
                                        QStringLiteral("Select Contact")))
{
    setObjectName(QStringLiteral("frmDlgGetContact"));
    setWindowTitle(QStringLiteral("Select a contact"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    treeContactExplorer->setObjectName(QStringLiteral("treeContactExplorer"));
    panConfirm->setObjectName(QStringLiteral("panConfirm"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setDefault(true);
    // OK is the default button, so Enter chooses, while Cancel never takes the default.
    btnCancel->setAutoDefault(false);

    // The model is configured before any rows are handed to the view in FormCreate.
    TY3_SetUpContactTree(*treeContactExplorer->treeModel());

    // Cancel at the bottom right, OK just left of it, wherever the window is stretched.
    auto* buttons = new QHBoxLayout(panConfirm);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(treeContactExplorer, 1);
    layout->addWidget(panConfirm);

    // Only the width can change; the placement is kept, else the picker opens centred.
    resize(320, 420);
    setMinimumWidth(width());
    setFixedHeight(height());
    FormStorage1->setPlacement(true);
    if (!FormStorage1->readValue(QStringLiteral("Geometry")).isValid()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }

    // currentKeyChanged re-checks OK's state, and the view's opened signal acts like OK.
    connect(treeContactExplorer, &ty3::TreeView::currentKeyChanged, this,
            handler([this] { treeContactExplorerClick(); }));
    connect(treeContactExplorer, &ty3::TreeView::opened, this, handler([this] { btnOKClick(); }));
    connect(btnOK, &QPushButton::clicked, this, handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, handler([this] { btnCancelClick(); }));
    FormCreate(AList);
}

TfrmDlgGetContact::~TfrmDlgGetContact()
{
    // The tree view is a child and outlives m_rows, which is destroyed right after this body;
    // without this call the view would keep a dangling pointer to the rows.
    treeContactExplorer->setRows(nullptr);
}

void TfrmDlgGetContact::FormCreate(TContactList AList)
{
    SelectedContact = nullID();
    m_rows = TY3_ContactTreeRows(AList);
    // m_firstKey is the first valid ID met, normally the one in row 0.
    for (int i = 0; i < m_rows->rowCount(); ++i) {
        const QVariant key = m_rows->value(i, QStringLiteral("ID"));
        m_types.insert(keyText(key), m_rows->value(i, QStringLiteral("Type")).toString());
        if (!m_firstKey.isValid())
            m_firstKey = key;
    }
    treeContactExplorer->setRows(m_rows.get());
    // The list stands on its first row, and so does the tree.
    if (m_firstKey.isValid())
        treeContactExplorer->setCurrentKey(m_firstKey);
    // Called directly so that OK is set even when the list is empty and no key change is
    // signalled.
    treeContactExplorerClick();
}

bool TfrmDlgGetContact::IsContact(const QVariant& AKey) const
{
    // A key that is not in the list gives an empty type and so counts as not an individual.
    return m_types.value(keyText(AKey)) == kContact;
}

int TfrmDlgGetContact::RecordCount() const
{
    return m_rows ? m_rows->rowCount() : 0;
}

void TfrmDlgGetContact::treeContactExplorerClick()
{
    const QVariant key = treeContactExplorer->currentKey();
    bool enabled = RecordCount() > 0 && key.isValid();
    if (enabled && !AllowOrgs && !IsContact(key))
        enabled = false;
    btnOK->setEnabled(enabled);
}

void TfrmDlgGetContact::btnOKClick()
{
    const QVariant key = treeContactExplorer->currentKey();
    // Checked again here because a double-click reaches this method even while OK is disabled.
    if (RecordCount() > 0 && key.isValid() && !key.isNull()) {
        if (AllowOrgs || IsContact(key)) {
            SelectedContact = QVariant(key.toInt());
        } else {
            // Either answer leaves the picker open for another choice.
            ty3::prompter().question(
                QStringLiteral("Please select a individual, not an organisation"),
                QStringLiteral("Please try again"), QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Ok, ty3::Prompter::Icon::Warning);
        }
    }
    // A refused organisation leaves SelectedContact Null, so the picker stays open.
    if (!SelectedContact.isNull())
        accept();
}

void TfrmDlgGetContact::btnCancelClick()
{
    // Cancel always leaves a Null answer, even after an earlier choice.
    SelectedContact = nullID();
    reject();
}

std::unique_ptr<ty3::ListTreeRows> TY3_ContactTreeRows(TfrmDlgGetContact::TContactList AList)
{
    auto rows = std::make_unique<ty3::ListTreeRows>(kFields);
    for (const QSqlRecord& r : readList(AList)) {
        QVariantList row;
        for (int i = 0; i < kFields.size(); ++i)
            row.append(r.value(i));
        rows->append(std::move(row));
    }
    return rows;
}

void TY3_SetUpContactTree(ty3::TreeModel& AModel)
{
    AModel.setKeyField(QStringLiteral("ID"));
    AModel.setParentField(QStringLiteral("OrganisationID"));
    AModel.setImageField(QStringLiteral("ImageIndex"));
    AModel.setDisplayField(QStringLiteral("Description"));
    // By "ImageIndex": an organisation, an individual.
    AModel.setImages({standardIcon(QStyle::SP_DirHomeIcon), standardIcon(QStyle::SP_FileIcon)});
}

namespace {

QVariant pick(QWidget* AOwner, TfrmDlgGetContact::TContactList AList, bool AAllowOrgs)
{
    std::unique_ptr<TfrmDlgGetContact> dlg;
    {
        // Reading the list may take a moment on a large database.
        ty3::BusyCursor busy;
        // Inside the busy scope because the constructor reads the database through FormCreate.
        dlg = std::make_unique<TfrmDlgGetContact>(AOwner, AList, AAllowOrgs);
    }
    dlg->exec();
    // Closed by its frame or Escape: whatever OK took, else nothing.
    return dlg->result() == QDialog::Accepted ? dlg->SelectedContact : nullID();
}

} // namespace

QVariant TY3_GetContact(QWidget* AOwner)
{
    // Individuals only; organisations are refused with a message.
    return pick(AOwner, TfrmDlgGetContact::TContactList::Contacts, false);
}

QVariant TY3_GetServicor(QWidget* AOwner)
{
    // Technicians and service vendors, and organisations may be chosen.
    return pick(AOwner, TfrmDlgGetContact::TContactList::Servicors, true);
}

/*
 * Builds the "Set Current User" dialog over the lookup module's list of individuals. On creation
 * it saves the list's place, fills the combo from each row's ID and Description, and enables Login
 * only when there is a row. Choosing an entry, through the combo or an installed contact picker,
 * moves the list onto that ID. Login then copies the list's current row into CurrentUser and
 * stores it. The destructor puts the list back on the saved place, and a process-wide contact
 * picker, when set, replaces the combo's own drop-down.
 */
#include "tessaly/TY3_API_Login.h"

#include "api/Data_Lookup.h"
#include "api/HelpTopics.h"
#include "api/TY3_Constants.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/LookupCombo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A function-local static, so the picker exists on first use and is shared by every dialog; an
// empty std::function means none is installed.
TLoginContactPicker& contactPicker()
{
    static TLoginContactPicker picker;
    return picker;
}

const QString kID = QStringLiteral("ID");
const QString kDescription = QStringLiteral("Description");

/// The list of individuals, read here when nothing has read it before.
ty3::DataSet* individuals()
{
    // Gives Null without the lookup module; otherwise the list is returned even when openForUse
    // fails, so callers check isOpen or recordCount themselves.
    if (!dmLookup)
        return nullptr;
    dmLookup->qryIndividuals->openForUse();
    return dmLookup->qryIndividuals;
}

/// The box whose drop-down is the login form's to answer.
class LoginCombo final : public ty3::LookupCombo {
public:
    LoginCombo(TfrmLogin* form, QWidget* parent) : ty3::LookupCombo(parent), m_form(form) {}

    // With a picker installed, the combo's own list is never shown; the form's cboLoginDropDown
    // runs inside ty3::guard instead.
    void showPopup() override
    {
        if (contactPicker())
            ty3::guard([this] { m_form->cboLoginDropDown(); });
        else
            ty3::LookupCombo::showPopup();
    }

private:
    // Not owned: the form is also the combo's parent and deletes it.
    TfrmLogin* m_form;
};

QPushButton* flatButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    // No button here is auto-default, so none becomes the dialog's default just by taking focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace

void TY3_SetLoginContactPicker(TLoginContactPicker APicker)
{
    // Replaces any earlier picker; an empty function brings back the combo's own list.
    contactPicker() = std::move(APicker);
}

TfrmLogin::TfrmLogin(QWidget* AOwner)
    : QDialog(AOwner), labLogin(new QLabel(QStringLiteral("Log in as"), this)),
      cboLogin(new LoginCombo(this, this)),
      btnLogin(flatButton(QStringLiteral("Login"), "btnLogin", this)),
      btnCancel(flatButton(QStringLiteral("Cancel"), "btnCancel", this)),
      btnHelp(flatButton(QStringLiteral("Help"), "btnHelp", this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Set Current User"));
    labLogin->setObjectName(QStringLiteral("labLogin"));
    cboLogin->setObjectName(QStringLiteral("cboLogin"));
    labLogin->setBuddy(cboLogin);

    auto* row = new QHBoxLayout;
    row->addWidget(labLogin);
    row->addWidget(cboLogin, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setMinimumSize(300, 100);
    setMaximumHeight(100);
    resize(300, 100);
    // Centred on the primary screen's available area; without a screen, the default position
    // stays.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(cboLogin, &ty3::LookupCombo::keyEdited, this,
            ty3::handler([this](const QVariant& id) { cboLoginChoose(id); }));
    connect(btnLogin, &QPushButton::clicked, this, ty3::handler([this] { btnLoginClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, ty3::handler([this] { btnCancelClick(); }));
    connect(btnHelp, &QPushButton::clicked, this, ty3::handler([this] { btnHelpClick(); }));
    ty3::helpKey(this, btnHelp);
    // Filling runs last, once cboLogin and btnLogin exist.
    FormCreate();
}

TfrmLogin::~TfrmLogin()
{
    FormDestroy();
}

void TfrmLogin::FormCreate()
{
    ty3::DataSet* list = individuals();
    if (list && list->isOpen()) {
        // The place is saved only while the list is open, so otherwise FormDestroy has nothing to
        // restore.
        SavePlace = list->bookmark();
        QList<QPair<QVariant, QString>> entries;
        const int id = list->fieldIndex(kID);
        const int description = list->fieldIndex(kDescription);
        // Rows are read by index with valueAt, one entry per record, in list order.
        for (int r = 0; r < list->recordCount(); ++r)
            entries.append({list->valueAt(r, id), list->valueAt(r, description).toString()});
        cboLogin->setEntries(entries);
    }
    // Login needs at least one row; with no list or an empty one it stays disabled.
    btnLogin->setEnabled(list && list->recordCount() > 0);
}

void TfrmLogin::FormDestroy() noexcept
{
    // Runs from a noexcept destructor, so a failure while moving back is swallowed; the saved
    // place is cleared either way.
    try {
        // Reads dmLookup directly rather than calling individuals(), which would open the list
        // while the dialog is going away.
        ty3::DataSet* list = dmLookup ? dmLookup->qryIndividuals : nullptr;
        if (list && list->isOpen() && SavePlace.isValid())
            list->gotoBookmark(SavePlace);
    } catch (...) {
        // The list moved on or closed meanwhile: it stays where it is.
    }
    SavePlace = {};
}

bool TfrmLogin::cboLoginDropDown()
{
    if (!contactPicker()) {
        cboLogin->showPopup();
        return false;
    }
    // The picker runs with this form as owner; when NotNull rejects its result, Login is disabled
    // even if an earlier choice had enabled it.
    const QVariant id = contactPicker()(this);
    const bool chosen = NotNull(id);
    if (chosen)
        cboLoginChoose(id);
    btnLogin->setEnabled(chosen);
    return chosen;
}

void TfrmLogin::cboLoginChoose(const QVariant& AID)
{
    ty3::DataSet* list = individuals();
    if (!list || !NotNull(AID))
        return;
    // An ID not in the list changes neither the combo nor the button.
    if (list->locate(kID, AID)) {
        cboLogin->setCurrentKey(AID);
        btnLogin->setEnabled(true);
    }
}

void TfrmLogin::btnLoginClick()
{
    ty3::DataSet* list = individuals();
    // Without a list, a row or a CurrentUser object, the click does nothing and the dialog stays
    // open.
    if (!list || list->recordCount() == 0 || !CurrentUser)
        return;
    CurrentUser->setDescription(list->value(kDescription).toString());
    CurrentUser->setID(list->value(kID));
    // Stored before accept, so the choice is kept whatever the caller does next.
    CurrentUser->StoreToReg();
    accept();
}

void TfrmLogin::btnCancelClick()
{
    reject();
}

void TfrmLogin::btnHelpClick()
{
    ty3::desktop().showHelp(ty3::help::kSetCurrentUser);
}

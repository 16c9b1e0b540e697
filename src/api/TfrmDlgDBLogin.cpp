/*
 * Builds the server engine's "Database Login" dialog and shows it through DlgDBLogin_GetLogon. The
 * constructor lays out the server and database boxes, the "Integrated Security" box, the name and
 * password boxes, and a bottom panel with flat OK, Cancel and Help buttons. chkIntegratedClick
 * keeps the name and password boxes usable only while integrated security is off. OK and Cancel
 * set the Cancelled flag before closing, and GetLogon reads every box back after exec returns.
 */
#include "api/TfrmDlgDBLogin.h"

#include "api/HelpTopics.h"
#include "platform/ui/Desktop.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* makeEdit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Flat buttons on the framed bottom panel; the label and edit helpers likewise parent each widget
// to the dialog so Qt deletes them with it.
QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    return b;
}

} // namespace

TfrmDlgDBLogin::TfrmDlgDBLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmDlgDBLogin"));
    setWindowTitle(QStringLiteral("Database Login"));

    labDBTypeLocation = makeLabel(QStringLiteral("labDBTypeLocation"),
                                  QStringLiteral("Database Type/Location"), this);
    // Copies the label's own font so that only its weight changes.
    QFont bold = labDBTypeLocation->font();
    bold.setBold(true);
    labDBTypeLocation->setFont(bold);
    labServer = makeLabel(QStringLiteral("labServer"), QStringLiteral("Server"), this);
    ebDBServer = makeEdit(QStringLiteral("ebDBServer"), this);
    labDatabase = makeLabel(QStringLiteral("labDatabase"), QStringLiteral("Database"), this);
    ebDBName = makeEdit(QStringLiteral("ebDBName"), this);

    chkIntegrated = new QCheckBox(QStringLiteral("Integrated Security"), this);
    chkIntegrated->setObjectName(QStringLiteral("chkIntegrated"));
    chkIntegrated->setLayoutDirection(Qt::RightToLeft); // the text stands left of the box
    chkIntegrated->setChecked(true);

    labName = makeLabel(QStringLiteral("labName"), QStringLiteral("Name"), this);
    ebUserID = makeEdit(QStringLiteral("ebUserID"), this);
    labPassword = makeLabel(QStringLiteral("labPassword"), QStringLiteral("Password"), this);
    ebPassword = makeEdit(QStringLiteral("ebPassword"), this);
    ebPassword->setEchoMode(QLineEdit::Password);
    ebPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // Starts disabled to match the checked box; the call at the end of the constructor also sets
    // their colours.
    ebUserID->setEnabled(false);
    ebPassword->setEnabled(false);
    labServer->setBuddy(ebDBServer);
    labDatabase->setBuddy(ebDBName);
    labName->setBuddy(ebUserID);
    labPassword->setBuddy(ebPassword);

    panBottom = new QFrame(this);
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setFrameShape(QFrame::StyledPanel);
    btnOK = makeButton(QStringLiteral("btnOK"), QStringLiteral("OK"), panBottom);
    btnCancel = makeButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), panBottom);
    btnHelp = makeButton(QStringLiteral("btnHelp"), QStringLiteral("Help"), panBottom);
    // Enter anywhere in the dialog presses OK.
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout(panBottom);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto* fields = new QGridLayout;
    // Row 0 is the heading over both columns, rows 1–2 pair labels over boxes (server | database),
    // row 3 is the check box across both, and rows 4–5 pair name | password.
    fields->addWidget(labDBTypeLocation, 0, 0, 1, 2);
    fields->addWidget(labServer, 1, 0);
    fields->addWidget(labDatabase, 1, 1);
    fields->addWidget(ebDBServer, 2, 0);
    fields->addWidget(ebDBName, 2, 1);
    fields->addWidget(chkIntegrated, 3, 0, 1, 2, Qt::AlignAbsolute | Qt::AlignLeft);
    fields->addWidget(labName, 4, 0);
    fields->addWidget(labPassword, 4, 1);
    fields->addWidget(ebUserID, 5, 0);
    fields->addWidget(ebPassword, 5, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(panBottom);
    // The dialog takes the layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // toggled fires on every state change, setChecked included, so GetLogon's setChecked updates
    // the boxes whenever the value changes.
    connect(chkIntegrated, &QCheckBox::toggled, this, &TfrmDlgDBLogin::chkIntegratedClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDlgDBLogin::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDlgDBLogin::btnCancelClick);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ty3::desktop().showHelp(ty3::help::kDatabaseLogin); });
    ty3::helpKey(this, btnHelp);
    // The box was checked before the connection existed, so the enabled states and colours are
    // applied here once.
    chkIntegratedClick();
}

void TfrmDlgDBLogin::chkIntegratedClick()
{
    // True when the user logs in with a name and password of their own.
    const bool own = !chkIntegrated->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(labName), static_cast<QWidget*>(labPassword),
                       static_cast<QWidget*>(ebUserID), static_cast<QWidget*>(ebPassword)}) {
        w->setEnabled(own);
    }
    // Greyed like an inactive border while the system login is used.
    for (QLineEdit* e : {ebUserID, ebPassword}) {
        QPalette p = e->palette();
        // Set for all colour groups, so the boxes' background does not change as the window gains
        // or loses focus.
        p.setColor(QPalette::All, QPalette::Base,
                   own ? palette().color(QPalette::Active, QPalette::Base)
                       : palette().color(QPalette::Inactive, QPalette::Window));
        e->setPalette(p);
    }
}

void TfrmDlgDBLogin::btnOKClick()
{
    // Set before closing, because isCancelled is read only after exec has returned.
    Cancelled = false;
    accept();
}

void TfrmDlgDBLogin::btnCancelClick()
{
    Cancelled = true;
    reject();
}

bool DlgDBLogin_GetLogon(QString& AServerName, QString& ADBName, QString& AUserName,
                         bool& AIntegratedSecurity, QString& APassword)
{
    TfrmDlgDBLogin dlg;
    dlg.ebDBServer->setText(AServerName);
    dlg.ebDBName->setText(ADBName);
    dlg.chkIntegrated->setChecked(AIntegratedSecurity);
    // Called directly because toggled is not emitted when the stored value equals the box's
    // default, e.g. true stays true.
    dlg.chkIntegratedClick();
    dlg.ebUserID->setText(AUserName);
    // The incoming APassword is never shown; the user types it each time.
    dlg.ebPassword->clear();

    // The name is what the user types first; the server and database are filled in already.
    if (dlg.ebUserID->isEnabled())
        dlg.ebUserID->setFocus();

    // Sizes the dialog first so that rect() below is its final size for centering.
    dlg.adjustSize();
    // Without a primary screen the dialog stays where Qt places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dlg.move(screen->availableGeometry().center() - dlg.rect().center());
    dlg.exec();

    AServerName = dlg.ebDBServer->text();
    ADBName = dlg.ebDBName->text();
    AIntegratedSecurity = dlg.chkIntegrated->isChecked();
    AUserName = dlg.ebUserID->text();
    APassword = dlg.ebPassword->text();
    // exec's result is ignored: only the Cancel button's flag decides the result.
    return !dlg.isCancelled();
}

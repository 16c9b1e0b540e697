/*
 * Two small modal dialogs used by the field manager: one names a new generic custom field or
 * hyperlink for an item type, the other confirms removing one. The public entry points call
 * Prepare to set the kind, the item type and the caption, then exec the dialog. Create or OK calls
 * the custom-field or hyperlink API for that kind, refreshes the matching refresh list when
 * dmRefresh exists, and accepts. Both dialogs share the button helpers and fixHeight, so they keep
 * a fixed height and a minimum width of kDesignWidth.
 */
#include "tessaly/DlgGeneric.h"
#include "api/HelpTopics.h"

#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Hyperlinks.h"
#include "common/FormRegistry.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The starting width and the minimum width of both dialogs.
constexpr int kDesignWidth = 420;

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(S(caption), parent);
    b->setObjectName(S(name));
    // Off, so Enter does not press whichever button has focus; only the button made default
    // answers it.
    b->setAutoDefault(false);
    return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first and pushes the buttons to the right edge.
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

// The height stays as designed; the width may only grow.
void fixHeight(QDialog* dialog)
{
    // The width is set before the height is read, so wrapped text is measured at 420. If the
    // height hint is then 110, the dialog is 420 by 110 and can grow wider but never taller or
    // shorter.
    dialog->resize(kDesignWidth, dialog->sizeHint().height());
    dialog->setMinimumWidth(kDesignWidth);
    dialog->setFixedHeight(dialog->sizeHint().height());
}

} // namespace

// --- New generic --------------------------------------------------------------------------------

TfrmDlgNewGeneric::TfrmDlgNewGeneric(QWidget* AOwner)
    : QDialog(AOwner), labDescription(new QLabel(S("Description"), this)),
      ebDescription(new QLineEdit(this)),
      chkAddAll(new QCheckBox(S("Add to all items of this type currently in the database"), this)),
      btnCreate(button(this, "btnCreate", "Create")),
      btnCancel(button(this, "btnCancel", "Cancel")), btnHelp(button(this, "btnHelp", "Help")),
      FormStorage1(
          new ty3::FormStorage(this, ty3::programProfile().settingsKey(), S("New Generic")))
{
    setObjectName(S("frmDlgNewGeneric"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    labDescription->setObjectName(S("labDescription"));
    ebDescription->setObjectName(S("ebDescription"));
    chkAddAll->setObjectName(S("chkAddAll"));
    labDescription->setBuddy(ebDescription);
    btnCreate->setDefault(true);

    auto* description = new QHBoxLayout;
    description->addWidget(labDescription);
    description->addWidget(ebDescription, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(description);
    layout->addSpacing(4);
    layout->addWidget(chkAddAll);
    layout->addSpacing(6);
    layout->addLayout(buttonRow({btnCreate, btnCancel, btnHelp}));

    FormStorage1->setPlacement(true);
    // Over the field manager until the user has placed it elsewhere.
    FormStorage1->setCentredOn(AOwner);
    // Create and Help go through ty3::handler; Cancel only closes and is connected directly.
    connect(btnCreate, &QPushButton::clicked, this, ty3::handler([this] { btnCreateClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QPushButton::clicked, this, ty3::handler([this] { btnHelpClick(); }));
    ty3::helpKey(this, btnHelp);
    fixHeight(this);
}

TfrmDlgNewGeneric::~TfrmDlgNewGeneric() = default;

// Focus is asked for before exec, so the description box has it when the dialog appears.
void TfrmDlgNewGeneric::Prepare(TGenericType AType, const QString& AItemType)
{
    FGenericType = AType;
    FItemType = AItemType;
    setWindowTitle(AType == gtField ? S("New Generic Field") : S("New Generic Hyperlink"));
    ebDescription->setFocus();
}

void TfrmDlgNewGeneric::NewGenericField(const QString& AItemType)
{
    Prepare(gtField, AItemType);
    exec();
}

void TfrmDlgNewGeneric::NewGenericLink(const QString& AItemType)
{
    Prepare(gtLink, AItemType);
    exec();
}

void TfrmDlgNewGeneric::btnCreateClick()
{
    const QString description = ebDescription->text();
    const bool field = FGenericType == gtField;
    // A blank name would give every record of the type a field nobody can tell apart.
    if (description.trimmed().isEmpty()) {
        ty3::prompter().message(S("Please enter a description."),
                                field ? S("Unable to create Custom Field")
                                      : S("Unable to create Hyperlink"),
                                ty3::Prompter::Icon::Warning);
        ebDescription->setFocus();
        return;
    }
    if (field) {
        if (TY3_API_CustomFields_Exists(description, FItemType)) {
            // The answer is ignored: OK and Cancel both leave the dialog open with the description
            // still there to change.
            ty3::prompter().question(S("A generic custom field of this description already "
                                       "exists. Try changing the field description."),
                                     S("Unable to create Custom Field"),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                                     ty3::Prompter::Icon::Warning);
            return;
        }
        TCustomField object;
        object.FDescription = description;
        // chkAddAll chooses whether the field is also added to the records of the type that exist
        // now.
        TY3_API_CustomFields_New(object, FItemType, chkAddAll->isChecked(), true);
        // Open lists listening to the custom-field refresh reload; the field manager refreshes its
        // own query after exec as well.
        if (dmRefresh)
            dmRefresh->FrsCustom.Refresh();
    } else {
        if (TY3_API_Hyperlinks_Exists(description, FItemType)) {
            ty3::prompter().question(
                S("A generic hyperlink of this description already exists. Try changing the link "
                  "description or using the Link Customiser instead (see help for details)."),
                S("Unable to create Hyperlink"), QMessageBox::Ok | QMessageBox::Cancel,
                QMessageBox::Ok, ty3::Prompter::Icon::Warning);
            return;
        }
        THyperlink object;
        object.FDescription = description;
        TY3_API_Hyperlinks_New(object, FItemType, chkAddAll->isChecked(), true);
        if (dmRefresh)
            dmRefresh->FrsLinks.Refresh();
    }
    // The dialog reaches accept only after the definition has been written.
    accept();
}

void TfrmDlgNewGeneric::btnCancelClick()
{
    reject();
}

void TfrmDlgNewGeneric::btnHelpClick()
{
    ty3::desktop().showHelp(ty3::help::kGenericFields);
}

void TfrmDlgNewGeneric::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter always run Create, even when Cancel or Help has focus; Escape closes the
    // dialog as Cancel does.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ty3::guard([this] { btnCreateClick(); });
        return;
    case Qt::Key_Escape:
        btnCancelClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// --- Delete generic -----------------------------------------------------------------------------

TfrmDlgDeleteGeneric::TfrmDlgDeleteGeneric(QWidget* AOwner)
    : QDialog(AOwner), labQuestion(new QLabel(S("Are you sure you wish to remove this"), this)),
      chkDeleteAll(
          new QCheckBox(S("Remove from all items of this type currently in the database"), this)),
      btnOK(button(this, "btnOK", "OK")), btnCancel(button(this, "btnCancel", "Cancel")),
      btnHelp(button(this, "btnHelp", "Help")),
      FormStorage1(
          new ty3::FormStorage(this, ty3::programProfile().settingsKey(), S("Remove Generic")))
{
    setObjectName(S("frmDlgDeleteGeneric"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    labQuestion->setObjectName(S("labQuestion"));
    labQuestion->setWordWrap(true);
    chkDeleteAll->setObjectName(S("chkDeleteAll"));
    btnOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labQuestion);
    layout->addSpacing(4);
    layout->addWidget(chkDeleteAll);
    layout->addSpacing(6);
    layout->addLayout(buttonRow({btnOK, btnCancel, btnHelp}));

    FormStorage1->setPlacement(true);
    // Over the field manager until the user has placed it elsewhere.
    FormStorage1->setCentredOn(AOwner);
    connect(btnOK, &QPushButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QPushButton::clicked, this, ty3::handler([this] { btnHelpClick(); }));
    ty3::helpKey(this, btnHelp);
    fixHeight(this);
}

TfrmDlgDeleteGeneric::~TfrmDlgDeleteGeneric() = default;

void TfrmDlgDeleteGeneric::Prepare(TGenericType AType, const QString& ADescription,
                                   const QString& AItemType)
{
    FGenericType = AType;
    FGenericDescription = ADescription;
    FItemType = AItemType;
    setWindowTitle(AType == gtField ? S("Delete Custom Field") : S("Delete Hyperlink"));
    // The suffix goes onto the constructor's text, so a field reads "Are you sure you wish to
    // remove this Custom Field?".
    labQuestion->setText(labQuestion->text() +
                         (AType == gtField ? S(" Custom Field?") : S(" Hyperlink?")));
}

void TfrmDlgDeleteGeneric::DeleteGenericField(const QString& ADescription, const QString& AItemType)
{
    Prepare(gtField, ADescription, AItemType);
    exec();
}

void TfrmDlgDeleteGeneric::DeleteGenericLink(const QString& ADescription, const QString& AItemType)
{
    Prepare(gtLink, ADescription, AItemType);
    exec();
}

void TfrmDlgDeleteGeneric::btnOKClick()
{
    if (FGenericType == gtField) {
        // chkDeleteAll chooses whether the field is also removed from the existing records of the
        // type; no further question is asked.
        TY3_API_CustomFields_Delete(FGenericDescription, FItemType, chkDeleteAll->isChecked(),
                                    true);
        // Open records show their fields again without the removed ones.
        if (dmRefresh)
            dmRefresh->FrsCustom.Refresh();
    } else {
        TY3_API_Hyperlinks_Delete(FGenericDescription, FItemType, chkDeleteAll->isChecked(), true);
        if (dmRefresh)
            dmRefresh->FrsLinks.Refresh();
    }
    accept();
}

void TfrmDlgDeleteGeneric::btnCancelClick()
{
    reject();
}

void TfrmDlgDeleteGeneric::btnHelpClick()
{
    // Removal has its own help topic, apart from the one the new-generic dialog opens.
    ty3::desktop().showHelp(ty3::help::kRemoveGeneric);
}

/*
 * Builds the modal import-choice dialog and acts on the chosen list row. OK or a double-click maps
 * the row to an import program through ProgramOf and checks that the program file sits beside this
 * one. It then asks whether to close, starts the program and, only once it has started, sets the
 * closing flag and accepts. Each failing step shows a message and leaves the dialog open. Cancel
 * rejects, and Help opens the import help topic.
 */
#include "tessaly/SelectImportFormat.h"
#include "api/HelpTopics.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns an ASCII literal into a QString; every caption and object name in this file goes through
// it.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

TfrmSelectImportFormat::TfrmSelectImportFormat(QWidget* AOwner)
    : QDialog(AOwner), labFormat(new QLabel(S("What format is the data in?"), this)),
      lstFormat(new QListWidget(this)), btnOK(new QPushButton(S("OK"), this)),
      btnCancel(new QPushButton(S("Cancel"), this)), btnHelp(new QPushButton(S("Help"), this))
{
    setObjectName(S("frmSelectImportFormat"));
    setWindowTitle(S("Select data source"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    labFormat->setObjectName(S("labFormat"));
    lstFormat->setObjectName(S("lstFormat"));
    btnOK->setObjectName(S("btnOK"));
    btnCancel->setObjectName(S("btnCancel"));
    btnHelp->setObjectName(S("btnHelp"));
    labFormat->setBuddy(lstFormat);
    // ProgramOf switches on this row order: row 0 has no program, while rows 1 and 2 each have
    // one. Adding or moving an entry means changing both places.
    lstFormat->addItems({S("Tessaly 2.33/Lite"), S("Tessaly 3.0"), S("Other...")});
    // Row 0 starts selected, so OK normally has a row; btnOKClick still checks for -1, which
    // currentRow gives when no item is current.
    lstFormat->setCurrentRow(0);
    btnOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnOK, btnCancel, btnHelp})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labFormat);
    layout->addWidget(lstFormat, 1);
    layout->addLayout(buttons);
    resize(320, 190);

    // OK and a double-click run the same step, both wrapped by ty3::handler; Cancel and Help are
    // connected without it.
    connect(btnOK, &QPushButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(lstFormat, &QListWidget::itemDoubleClicked, this,
            ty3::handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    ty3::helpKey(this, btnHelp);
}

TfrmSelectImportFormat::~TfrmSelectImportFormat() = default;

// Maps a row to the base name of its import program. For example, ProgramOf(2) gives "brimfeed",
// while row 0 or any number out of range gives an empty string, which btnOKClick takes as having
// no program.
QString TfrmSelectImportFormat::ProgramOf(int AEntry)
{
    switch (AEntry) {
    case 1:
        return S("ty3import");
    case 2:
        return S("brimfeed");
    default:
        return QString();
    }
}

void TfrmSelectImportFormat::btnOKClick()
{
    const int entry = lstFormat->currentRow();
    if (entry < 0)
        return;
    const QString program = ProgramOf(entry);
    // The empty case is row 0, the older product's data, which only gets an explanation.
    if (program.isEmpty()) {
        ty3::prompter().message(
            S("Importing the databases of Tessaly 2.33 and Tessaly Lite is not part of this "
              "system. Bring such data over with the tools of the older product, or export it "
              "to a file and choose \"Other...\"."),
            S("Import"), ty3::Prompter::Icon::Information);
        return;
    }
    // The path comes from siblingProgram and must be an existing regular file, so a missing
    // program is reported before the user is asked to close anything.
    const QString path = ty3::Desktop::siblingProgram(program);
    if (!QFileInfo(path).isFile()) {
        ty3::prompter().message(
            S("This feature has not been installed: the import program \"%1\" is missing from "
              "the Tessaly folder. Install it from the Tessaly package, which you can get from "
              "the Corvane web site.")
                .arg(program),
            S("Import"), ty3::Prompter::Icon::Warning);
        return;
    }
    // Any answer but Yes leaves the dialog open with nothing started.
    if (ty3::prompter().question(
            S("In order for the import program to function properly Tessaly will have to be "
              "closed. Do you want to close Tessaly now and continue with the import?"),
            S("Confirm"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    if (!ty3::desktop().startProgram(path)) {
        ty3::prompter().message(S("%1 could not be started.").arg(path), S("Import"),
                                ty3::Prompter::Icon::Warning);
        return;
    }
    // The flag is set only after the start succeeds, so ClosingClient stays false on every earlier
    // return; the caller reads it once exec has returned.
    FClosingClient = true;
    accept();
}

void TfrmSelectImportFormat::btnCancelClick()
{
    reject();
}

void TfrmSelectImportFormat::btnHelpClick()
{
    ty3::desktop().showHelp(ty3::help::kImport);
}

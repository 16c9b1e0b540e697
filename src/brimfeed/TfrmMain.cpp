/*
 * Runs one import end to end: the window asks for a table, the wizard is run through `m_runWizard`
 * to pick the source, and ImportRecords() feeds the wizard's reader through a TImportRun while a
 * progress dialog shows counts and offers Cancel. Afterwards the user gets either a report of the
 * result or, on a ty3::Error, the error text with a report of what had already been done.
 * btnOKClick() always closes the window at the end, whether the wizard was accepted or not.
 */
#include "brimfeed/TfrmMain.h"

#include "api/HelpTopics.h"
#include "brimfeed/ImportRun.h"
#include "brimfeed/ImportWizard.h"
#include "platform/core/Errors.h"
#include "platform/fileio/TextReader.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The progress bar runs from 0 to this value; a fraction of 0.375 from the run shows as step 375.
constexpr int kProgressSteps = 1000;

} // namespace

QString TY3_BrimfeedProgramName()
{
    return QStringLiteral("Brimfeed");
}

TfrmMain::TfrmMain(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      labTable(new QLabel(QStringLiteral("Import into which table?"))), cboTable(new QComboBox),
      btnOK(new QPushButton(QStringLiteral("OK"))),
      btnClose(new QPushButton(QStringLiteral("Close"))),
      btnHelp(new QPushButton(QStringLiteral("&Help"))), statBar(new QStatusBar),
      m_runWizard([](TImportWizard& w) { return w.exec(); })
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Import"));
    labTable->setObjectName(QStringLiteral("labTable"));
    cboTable->setObjectName(QStringLiteral("cboTable"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // Left off so that pressing Enter while Help has focus still presses OK, the default button.
    btnHelp->setAutoDefault(false);
    statBar->setObjectName(QStringLiteral("statBar"));
    // No size grip, since the layout below fixes the window's size.
    statBar->setSizeGripEnabled(false);

    cboTable->addItems(TY3_ImportTables());
    cboTable->setCurrentIndex(0);
    labTable->setBuddy(cboTable);
    btnOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    auto* body = new QVBoxLayout;
    body->addWidget(labTable);
    body->addWidget(cboTable);
    body->addSpacing(8);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* inner = new QWidget;
    inner->setLayout(body);
    layout->addWidget(inner);
    layout->addWidget(statBar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The fixed size follows the contents; wide enough besides for the whole title, which the
    // window system shows with the program's name after it, and the title bar's buttons.
    QString title = windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && program != title)
        title += QStringLiteral(" \u2014 ") + program;
    QFont bold = font();
    bold.setBold(true);
    // At least 320 pixels, or the bold title's width plus 160 for the title bar's buttons; a title
    // 130 pixels wide gives 290, so 320 is used.
    inner->setMinimumWidth(qMax(320, QFontMetrics(bold).horizontalAdvance(title) + 160));

    connect(btnOK, &QPushButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    // Brimfeed's page in the help, from the Help button and F1.
    const auto help = [] { ty3::desktop().showHelp(ty3::help::kBrimfeed); };
    connect(btnHelp, &QPushButton::clicked, this, help);
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, help);
}

void TfrmMain::btnOKClick()
{
    const QString table = cboTable->currentText();
    // One import per run: whatever happens, the window closes afterwards.
    btnOK->setEnabled(false);
    cboTable->setEnabled(false);
    statBar->showMessage(QStringLiteral("Getting field list..."));
    TImportWizard wizard(table, importFields(table), this);
    // The wizard starts on a file named after the table in the current directory: table "Parts"
    // proposes "<current dir>/Parts.txt".
    wizard.setFileName(QDir::current().absoluteFilePath(table + QStringLiteral(".txt")));
    statBar->showMessage(QStringLiteral("Getting source data..."));
    // Cancelled: the user knows that nothing was imported.
    if (m_runWizard(wizard) == QDialog::Accepted)
        ImportRecords(wizard);
    statBar->showMessage(QStringLiteral("Done."));
    close();
}

void TfrmMain::ImportRecords(TImportWizard& AWizard)
{
    const TImportProfile profile = AWizard.profile();
    // Filled by the run as it goes, so that when it throws, the rows handled before the error can
    // still be reported.
    TImportResult partial;
    try {
        const std::unique_ptr<ty3::fileio::TableReader> reader = AWizard.openReader();
        statBar->showMessage(QStringLiteral("Adding data to database..."));
        ty3::BusyCursor busy;
        QProgressDialog progress(QStringLiteral("Importing..."), QStringLiteral("Cancel"), 0,
                                 kProgressSteps, this);
        progress.setObjectName(QStringLiteral("dlgProgress"));
        progress.setWindowTitle(QStringLiteral("Importing..."));
        progress.setWindowModality(Qt::WindowModal);
        // The dialog appears only when the import takes longer than 400 ms, so short imports show
        // no flash of a window.
        progress.setMinimumDuration(400);
        TImportRun run(cboTable->currentText(), profile);
        run.setProgress([&progress](double fraction, const TImportResult& sofar) {
            progress.setValue(int(fraction * kProgressSteps));
            progress.setLabelText(QStringLiteral("Importing... %1 rows imported, %2 failed.")
                                      .arg(sofar.imported)
                                      .arg(sofar.failures.size()));
            // Lets the dialog repaint and see the Cancel button while the run keeps the event loop
            // busy.
            QApplication::processEvents();
            // Returns false once Cancel has been pressed.
            return !progress.wasCanceled();
        });
        const TImportResult result = run.run(*reader, &partial);
        progress.reset();
        // The cursor goes back to normal before any message box waits for the user.
        busy.restore();
        // "Nothing to import!" only when no row was handled and the run neither was cancelled nor
        // stopped; otherwise the report is shown, with a warning icon if any row failed or the run
        // was cancelled or stopped.
        if (result.rows() == 0 && !result.cancelled && !result.stopped())
            ty3::prompter().message(QStringLiteral("Nothing to import!"));
        else
            ty3::prompter().message(TY3_ImportReport(result), QString(),
                                    result.failures.isEmpty() && !result.cancelled &&
                                            !result.stopped()
                                        ? ty3::Prompter::Icon::Information
                                        : ty3::Prompter::Icon::Warning);
    } catch (const ty3::Error& e) {
        QString text = e.message();
        // The partial report is added only when some rows were handled before the error.
        if (partial.rows() > 0)
            text += QStringLiteral("\n\n") + TY3_ImportReport(partial);
        ty3::prompter().message(text, QString(), ty3::Prompter::Icon::Critical);
    }
}

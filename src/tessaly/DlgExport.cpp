/*
 * Exports one database table in two steps. TfrmDlgExport accepts only a table name found in
 * TY3_ExportTables, builds and checks a TExportRun, hides itself and runs the wizard modally. The
 * wizard lets the user pick a format, tick columns and name a target file. On Export it validates
 * those choices, hands the columns to the run, creates a writer and runs the export under a
 * progress dialog whose Cancel stops the run. The run is owned by the choice dialog's stack frame
 * and lent to the wizard by reference for the wizard's whole life.
 */
#include "tessaly/DlgExport.h"

#include "api/HelpTopics.h"
#include "platform/core/Errors.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QApplication>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using ty3::fileio::ExportFormat;

// Latin-1 conversion; only ASCII literals are passed here.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// Fixed range of the progress bar, independent of the record count.
constexpr int kProgressSteps = 1000;
const QString kCaption = QStringLiteral("Export Data");
const QString kChoiceCaption = QStringLiteral("Select data to Export");

// autoDefault is off so that Enter triggers only the button explicitly made default, not whichever
// button has focus.
QPushButton* button(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QPushButton(S(caption), parent);
    b->setObjectName(S(name));
    b->setAutoDefault(false);
    return b;
}

// Both windows of the export open its page in the help, by their Help button and by F1.
QPushButton* helpButton(QWidget* window)
{
    QPushButton* b = button(window, "btnHelp", "Help");
    QObject::connect(b, &QPushButton::clicked, window,
                     [] { ty3::desktop().showHelp(ty3::help::kExport); });
    ty3::helpKey(window, b);
    return b;
}

} // namespace

// --- Wizard -------------------------------------------------------------------------------------

TfrmExportWizard::TfrmExportWizard(TExportRun& ARun, QWidget* AParent)
    : QDialog(AParent), lstFormat(new QListWidget(this)), labDates(new QLabel(this)),
      labChanges(new QLabel(this)), ebFileName(new QLineEdit(this)),
      btnBrowse(button(this, "btnBrowse", "Browse...")), lstColumns(new QListWidget(this)),
      btnAll(button(this, "btnAll", "All")), btnNone(button(this, "btnNone", "None")),
      btnExport(button(this, "btnExport", "Export")),
      btnCancel(button(this, "btnCancel", "Cancel")), btnHelp(helpButton(this)), FRun(ARun)
{
    setObjectName(S("smeExport"));
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lstFormat->setObjectName(S("lstFormat"));
    labDates->setObjectName(S("labDates"));
    labDates->setWordWrap(true);
    labChanges->setObjectName(S("labChanges"));
    labChanges->setWordWrap(true);
    // Both notes are refitted whenever their width changes; see fitNote.
    labDates->installEventFilter(this);
    labChanges->installEventFilter(this);
    ebFileName->setObjectName(S("ebFileName"));
    lstColumns->setObjectName(S("lstColumns"));
    btnExport->setDefault(true);

    // Each entry stores its format's enum value under UserRole, which Format reads back.
    for (ExportFormat f : ty3::fileio::exportFormats()) {
        auto* item = new QListWidgetItem(ty3::fileio::exportFormatName(f), lstFormat);
        item->setData(Qt::UserRole, int(f));
    }
    // Selected before the signal is connected below, so lstFormatChange does not run here. The
    // notes are filled by hand instead.
    lstFormat->setCurrentRow(0);
    labDates->setText(ty3::fileio::exportDateNote(Format()));
    showChanges();
    // Every column starts ticked.
    for (const TExportColumn& c : FRun.AllColumns()) {
        auto* item = new QListWidgetItem(c.name, lstColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // The file is named after the table, as text at first.
    ebFileName->setText(QDir::home().filePath(FRun.Table() + S(".TXT")));

    auto* formatBox = new QGroupBox(S("Format"), this);
    auto* formatLayout = new QVBoxLayout(formatBox);
    formatLayout->addWidget(lstFormat);
    formatLayout->addWidget(labDates);
    auto* columnBox = new QGroupBox(S("Columns"), this);
    auto* columnLayout = new QVBoxLayout(columnBox);
    columnLayout->addWidget(lstColumns, 1);
    auto* columnButtons = new QHBoxLayout;
    columnButtons->addWidget(btnAll);
    columnButtons->addWidget(btnNone);
    columnButtons->addStretch();
    columnLayout->addLayout(columnButtons);

    auto* fileLabel = new QLabel(S("&File:"), this);
    fileLabel->setBuddy(ebFileName);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(ebFileName, 1);
    fileRow->addWidget(btnBrowse);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);

    auto* lists = new QHBoxLayout;
    lists->addWidget(formatBox, 1);
    lists->addWidget(columnBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(S("Export \"%1\":").arg(FRun.Table()), this));
    layout->addLayout(lists, 1);
    // Across the whole width, where a few sentences take few lines.
    layout->addWidget(labChanges);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);
    resize(560, 400);

    connect(lstFormat, &QListWidget::currentRowChanged, this,
            ty3::handler([this] { lstFormatChange(); }));
    connect(btnBrowse, &QPushButton::clicked, this, ty3::handler([this] { btnBrowseClick(); }));
    connect(btnExport, &QPushButton::clicked, this, ty3::handler([this] { btnExportClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // Shared by the All and None buttons, each holding its own copy.
    const auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < lstColumns->count(); ++i)
            lstColumns->item(i)->setCheckState(state);
    };
    connect(btnAll, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(btnNone, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
}

TfrmExportWizard::~TfrmExportWizard() = default;

// Gives Text when no row is current.
ExportFormat TfrmExportWizard::Format() const
{
    const QListWidgetItem* item = lstFormat->currentItem();
    return item ? ExportFormat(item->data(Qt::UserRole).toInt()) : ExportFormat::Text;
}

// A format missing from the list yields index -1, which clears the selection, so Format then
// returns Text.
void TfrmExportWizard::SetFormat(ExportFormat AFormat)
{
    lstFormat->setCurrentRow(int(ty3::fileio::exportFormats().indexOf(AFormat)));
}

QString TfrmExportWizard::FileName() const
{
    return ebFileName->text();
}

// Names come in list order, ticked ones only.
QStringList TfrmExportWizard::CheckedColumns() const
{
    QStringList names;
    for (int i = 0; i < lstColumns->count(); ++i) {
        if (lstColumns->item(i)->checkState() == Qt::Checked)
            names << lstColumns->item(i)->text();
    }
    return names;
}

// The clipboard format disables the file name and Browse.
void TfrmExportWizard::lstFormatChange()
{
    const ExportFormat format = Format();
    labDates->setText(ty3::fileio::exportDateNote(format));
    showChanges();
    const bool toFile = format != ExportFormat::Clipboard;
    ebFileName->setEnabled(toFile);
    btnBrowse->setEnabled(toFile);
    if (!toFile)
        return;
    // The file's extension follows the format when it is one of the formats' own.
    QString name = ebFileName->text();
    const QFileInfo info(name);
    QStringList suffixes;
    for (ExportFormat f : ty3::fileio::exportFormats())
        suffixes << ty3::fileio::exportFormatSuffix(f);
    // The old extension is removed only if it is one of the formats' suffixes, compared without
    // case. If TXT is such a suffix, "Orders.TXT" loses 4 characters (the suffix plus the dot)
    // before the new suffix is added. "notes.bak" keeps .bak and becomes "notes.bak." plus the new
    // suffix. An empty name stays empty.
    if (!info.suffix().isEmpty() && suffixes.contains(info.suffix(), Qt::CaseInsensitive))
        name.chop(info.suffix().size() + 1);
    if (!name.isEmpty())
        ebFileName->setText(name + QLatin1Char('.') + ty3::fileio::exportFormatSuffix(format));
}

// The save dialog starts at targetPath. A chosen path is remembered in FConfirmedFile so
// btnExportClick does not ask again about replacing it.
void TfrmExportWizard::btnBrowseClick()
{
    const QString chosen = ty3::prompter().saveFileName(kCaption, targetPath(),
                                                        ty3::fileio::exportFileFilter(Format()));
    if (chosen.isEmpty())
        return;
    ebFileName->setText(chosen);
    FConfirmedFile = chosen;
}

// The note depends on both the format and the table's export settings, and is hidden when the text
// is empty.
void TfrmExportWizard::showChanges()
{
    const QString changes =
        ty3::fileio::exportFormatChanges(Format(), TY3_ExportSettings(FRun.Table()));
    labChanges->setText(changes);
    labChanges->setVisible(!changes.isEmpty());
    fitNote(labChanges);
}

bool TfrmExportWizard::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Resize && (AWatched == labDates || AWatched == labChanges))
        fitNote(static_cast<QLabel*>(AWatched));
    return QDialog::eventFilter(AWatched, AEvent);
}

void TfrmExportWizard::fitNote(QLabel* ALabel)
{
    // A box layout gives a label that wraps its words the room of its size hint, which may be
    // fewer lines than the text takes at the label's width.
    const int height = ALabel->width() > 0 ? ALabel->heightForWidth(ALabel->width()) : 0;
    // A label not yet laid out (width 0) is left alone. The minimum height is set only when it
    // changes.
    if (height > 0 && height != ALabel->minimumHeight())
        ALabel->setMinimumHeight(height);
}

// Trims the typed name, and places a relative name in the home folder: "out.csv" becomes the home
// path plus "/out.csv". An empty name stays empty.
QString TfrmExportWizard::targetPath() const
{
    const QString name = ebFileName->text().trimmed();
    if (name.isEmpty())
        return name;
    return QFileInfo(name).isRelative() ? QDir::home().filePath(name) : name;
}

// btnHelp is not in the list, so help stays usable during a run. When re-enabling, the clipboard
// rule for the file fields is applied again, because the loop enabled them all.
void TfrmExportWizard::setBusy(bool busy)
{
    for (QWidget* w : {static_cast<QWidget*>(lstFormat), static_cast<QWidget*>(lstColumns),
                       static_cast<QWidget*>(ebFileName), static_cast<QWidget*>(btnBrowse),
                       static_cast<QWidget*>(btnAll), static_cast<QWidget*>(btnNone),
                       static_cast<QWidget*>(btnExport), static_cast<QWidget*>(btnCancel)})
        w->setEnabled(!busy);
    if (!busy) {
        const bool toFile = Format() != ExportFormat::Clipboard;
        ebFileName->setEnabled(toFile);
        btnBrowse->setEnabled(toFile);
    }
}

// Checks run in order: a file name (file formats only), at least one ticked column, not a folder,
// and replacing an existing file. Replacing defaults to No and is skipped for the path chosen
// through Browse.
void TfrmExportWizard::btnExportClick()
{
    const ExportFormat format = Format();
    const bool toFile = format != ExportFormat::Clipboard;
    const QString path = targetPath();
    if (toFile && path.isEmpty()) {
        ty3::prompter().message(S("Please enter the name of the file to export to."), kCaption,
                                ty3::Prompter::Icon::Warning);
        return;
    }
    const QStringList columns = CheckedColumns();
    if (columns.isEmpty()) {
        ty3::prompter().message(S("Please tick at least one column to export."), kCaption,
                                ty3::Prompter::Icon::Warning);
        return;
    }
    if (toFile && QFileInfo(path).isDir()) {
        ty3::prompter().message(S("%1 is a folder. Please enter the name of a file.").arg(path),
                                kCaption, ty3::Prompter::Icon::Warning);
        return;
    }
    if (toFile && QFileInfo::exists(path) && path != FConfirmedFile &&
        ty3::prompter().question(
            S("%1 already exists. Do you want to replace it?").arg(QFileInfo(path).fileName()),
            kCaption, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The run receives the columns only after every check has passed.
    FRun.SetColumns(columns);

    // Created outside the busy scope, so it outlives the progress dialog and is released only
    // after the run ends.
    std::unique_ptr<ty3::fileio::TableWriter> writer =
        ty3::fileio::createTableWriter(format, path, TY3_ExportSettings(FRun.Table()));
    {
        setBusy(true);
        // Its destructor re-enables the widgets when the scope ends, including when Run throws.
        struct Restore {
            TfrmExportWizard* w;
            ~Restore() { w->setBusy(false); }
        } restore{this};
        ty3::BusyCursor busy;
        // Not modal: the wizard waits disabled behind it, and Cancel stays within reach.
        QProgressDialog progress(S("Exporting %1...").arg(FRun.Table()), S("Cancel"), 0,
                                 kProgressSteps, this);
        progress.setObjectName(S("dlgExportProgress"));
        progress.setWindowTitle(kCaption);
        progress.setWindowModality(Qt::NonModal);
        // The dialog appears only after 400 ms. Auto close and reset are off, so reaching the last
        // step neither hides nor resets it mid-run.
        progress.setMinimumDuration(400);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        // The step is computed in long long. For example, 1,234 of 5,000 records gives 1,234,000 /
        // 5,000 = 246. processEvents lets a click on Cancel register, and returning false tells
        // the run to stop.
        FResult = FRun.Run(*writer, [&](long long done, long long total) {
            progress.setValue(total > 0 ? int(done * kProgressSteps / total) : 0);
            progress.setLabelText(
                S("Exporting %1... %L2 of %L3 records").arg(FRun.Table()).arg(done).arg(total));
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    }
    writer.reset(); // a stopped export leaves nothing behind
    if (FResult.cancelled) {
        ty3::prompter().message(S("The export was stopped. Nothing was written."), kCaption);
        return;
    }
    // Singular for exactly one record; %L groups digits by locale.
    const QString records =
        FResult.rows == 1 ? S("1 record was") : S("%L1 records were").arg(FResult.rows);
    QString text = toFile ? S("%1 exported to %2.").arg(records, path)
                          : S("%1 copied to the clipboard.").arg(records);
    if (!FResult.warnings.isEmpty())
        text += S("\n\n") + FResult.warnings.join(QLatin1Char('\n'));
    // The warning icon is used when the result reports lost data; otherwise the information icon.
    ty3::prompter().message(text, kCaption,
                            FResult.lost ? ty3::Prompter::Icon::Warning
                                         : ty3::Prompter::Icon::Information);
    accept();
}

void TfrmExportWizard::btnCancelClick()
{
    reject();
}

// --- Table choice -------------------------------------------------------------------------------

TfrmDlgExport::TfrmDlgExport(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      labTable(new QLabel(S("Select a table to export?"), this)), cboTable(new QComboBox(this)),
      btnOK(new QPushButton(S("OK"), this)), btnCancel(new QPushButton(S("Cancel"), this)),
      btnHelp(helpButton(this))
{
    setObjectName(S("frmDlgExport"));
    setWindowTitle(kChoiceCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    labTable->setObjectName(S("labTable"));
    cboTable->setObjectName(S("cboTable"));
    btnOK->setObjectName(S("btnOK"));
    btnCancel->setObjectName(S("btnCancel"));
    // Typed text is never added to the list; btnOKClick checks it against the list.
    cboTable->setEditable(true);
    cboTable->setInsertPolicy(QComboBox::NoInsert);
    cboTable->addItems(TY3_ExportTables());
    cboTable->setCurrentIndex(0);
    labTable->setBuddy(cboTable);
    btnOK->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labTable);
    layout->addWidget(cboTable);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Wide enough for the whole title too.
    setFixedSize(std::max({300, sizeHint().width(), ty3::titleWidth(this)}), sizeHint().height());

    connect(btnOK, &QPushButton::clicked, this, ty3::handler([this] { btnOKClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TfrmDlgExport::~TfrmDlgExport() = default;

void TfrmDlgExport::btnOKClick()
{
    const QString typed = cboTable->currentText();
    // Empty text does nothing, without a message.
    if (typed.isEmpty())
        return;
    const QStringList& tables = TY3_ExportTables();
    // Matched without case. The list's own spelling, *it, is the name used from here on.
    const auto it = std::find_if(tables.cbegin(), tables.cend(), [&](const QString& t) {
        return t.compare(typed, Qt::CaseInsensitive) == 0;
    });
    // Only a table of the list reaches the database: a typed name could be any SQL at all.
    if (it == tables.cend()) {
        ty3::prompter().message(
            S("\"%1\" cannot be exported. Choose one of the tables in the list.").arg(typed),
            windowTitle(), ty3::Prompter::Icon::Warning);
        return;
    }
    TExportRun run(*it);
    run.Check();
    // The chooser hides while the wizard runs. The wizard is parented to this dialog's parent, not
    // to the hidden dialog.
    hide();
    {
        TfrmExportWizard wizard(run, parentWidget());
        wizard.exec();
    }
    // Accepted whatever the wizard's outcome; the wizard and its scope have ended by this point.
    accept();
}

void TfrmDlgExport::btnCancelClick()
{
    reject();
}

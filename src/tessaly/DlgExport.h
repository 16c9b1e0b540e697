#pragma once

#include "platform/fileio/TableWriter.h"
#include "tessaly/ExportRun.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

/// The export wizard of one table: the format, the file and the columns, then the export itself
/// with its progress and a way to stop it. Stopped or failed, it leaves no file behind; done, it
/// says how many records went where. Shown modally.
class TfrmExportWizard : public QDialog {
    Q_OBJECT
public:
    /// The run must outlive the wizard.
    explicit TfrmExportWizard(TExportRun& ARun, QWidget* AParent = nullptr);
    ~TfrmExportWizard() override;

    ty3::fileio::ExportFormat Format() const;
    void SetFormat(ty3::fileio::ExportFormat AFormat);
    /// The file the export writes, as typed (a relative name lies in the home folder).
    QString FileName() const;
    /// The columns ticked, in the table's order.
    QStringList CheckedColumns() const;

    void lstFormatChange();
    void btnBrowseClick();
    /// Checks the choices, asks before replacing a file that was not chosen in the file dialog,
    /// and runs the export.
    void btnExportClick();
    void btnCancelClick();

    /// What the last export did.
    const TExportResult& Result() const { return FResult; }

    QListWidget* lstFormat;
    /// How the chosen format writes dates.
    QLabel* labDates;
    /// What the chosen format will change of what is exported, said before it is written.
    QLabel* labChanges;
    QLineEdit* ebFileName;
    QPushButton* btnBrowse;
    QListWidget* lstColumns;
    QPushButton* btnAll;
    QPushButton* btnNone;
    QPushButton* btnExport;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

protected:
    /// The notes under the format take the lines their text needs at the width they are given.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    QString targetPath() const;
    void showChanges();
    void fitNote(QLabel* ALabel);
    void setBusy(bool busy);

    TExportRun& FRun;
    TExportResult FResult;
    QString FConfirmedFile; // chosen in the file dialog, which asked about replacing it
};

/// Asks which table to export and opens the export wizard on it. Only the tables of its list can
/// be exported; a name typed that is not among them is refused. Shown modally by the main window.
class TfrmDlgExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgExport(QWidget* AOwner = nullptr);
    ~TfrmDlgExport() override;

    /// With a table chosen: checks that the database can give it, hides this dialog, runs the
    /// wizard and closes. A database error leaves the dialog as it was.
    void btnOKClick();
    void btnCancelClick();

    QLabel* labTable;
    QComboBox* cboTable;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
};

#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

/// Asks what the data to import is and starts the program that imports it: the transfer program
/// for another database of this version, the file import program for files. Those programs
/// change the database this client has open, so the client closes when one is started; the
/// caller closes the main window when ClosingClient() says so. Shown modally.
class TfrmSelectImportFormat : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectImportFormat(QWidget* AOwner = nullptr);
    ~TfrmSelectImportFormat() override;

    /// The program of an entry ("ty3import", "brimfeed"); empty for the older product's.
    static QString ProgramOf(int AEntry);

    /// OK and a double-click on the list.
    void btnOKClick();
    void btnCancelClick();
    void btnHelpClick();

    /// True once an import program has been started: the client must close now.
    bool ClosingClient() const { return FClosingClient; }

    QLabel* labFormat;
    QListWidget* lstFormat;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    bool FClosingClient = false;
};

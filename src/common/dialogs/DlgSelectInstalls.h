#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class TSoftwareInstallation;

namespace ty3 {
class DataSource;
class DateBox;
class FieldBinder;
class FormStorage;
class GridView;
class LookupCombo;
class MemDataSet;
} // namespace ty3

/// "Select Software To Install": a window of its own in which the user picks several software
/// products at once (hold Ctrl), who installed them and when, and OK records one installation
/// of each on the container (a machine) the dialog was opened for. Cancel only closes; the
/// dialog frees itself when closed.
///
/// OK writes every chosen installation in one transaction: when one of them fails, none is kept,
/// the dialog stays open with the choice and says why, and OK again writes each one once.
/// Installations added this way write no journal entry and open no service log.
class TfrmDlgSelectInstalls : public QWidget {
    Q_OBJECT
public:
    TfrmDlgSelectInstalls();
    ~TfrmDlgSelectInstalls() override;

    /// Takes the installation the chosen products are recorded from (its container, flags and
    /// installer set), puts its installer in "Installed By", shows the dialog and returns.
    void SelectSoftware(std::unique_ptr<TSoftwareInstallation> ASoftwareInstallation);

    /// Nothing chosen: nothing happens. Otherwise records the chosen products and closes.
    void btnOKClick();
    void btnCancelClick();

    std::unique_ptr<TSoftwareInstallation> SoftwareInstallation;

    ty3::MemDataSet* dxMemData;
    ty3::DataSource* srcMemData;
    ty3::FieldBinder* binder;
    ty3::LookupCombo* cboInstalledBy;
    ty3::DateBox* dteDateInstalled;
    QLabel* labSoftware;
    ty3::GridView* dxDBGridSoftware;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    ty3::FormStorage* FormPlacement1;
};

#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QToolBar;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class GridView;
} // namespace ty3

enum TTypeManagerArea { taMachines = 0, taParts = 1 };

/// Opens a new type manager on the machine or the part types and shows it; returns at once.
class TfrmDlgTypeManager;
TfrmDlgTypeManager* ShowTypeManager(TTypeManagerArea AArea);

/// A tool window of its own in which the user keeps the two lists of types that the Type boxes
/// of the machine and part pages offer. It edits the lookup module's type lists themselves, so
/// every open page sees a change at once. "Add" appends a row to type its description and pick
/// its picture; "Remove" deletes the current row without asking (the Type text of machines and
/// parts that use it stays as it is); "Post", "Cancel" and "Refresh" act on the list shown.
class TfrmDlgTypeManager : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDlgTypeManager(QWidget* parent = nullptr);
    ~TfrmDlgTypeManager() override;

    /// Shows the list of the combo's entry: 0 machine types, 1 part types; others change nothing.
    void dxBarComboTypeChange();
    void dxBarDBNavInsert1Click();
    void dxBarDBNavDelete1Click();
    void dxBarDBNavPost1Click();
    void dxBarDBNavCancel1Click();
    void dxBarDBNavRefresh1Click();

    /// The list shown (the lookup module's machine or part types).
    ty3::DataSet* typeList() const;

    QToolBar* tbMain;
    QComboBox* dxBarComboType;
    QAction* dxBarDBNavInsert1;
    QAction* dxBarDBNavDelete1;
    QAction* dxBarDBNavPost1;
    QAction* dxBarDBNavCancel1;
    QAction* dxBarDBNavRefresh1;
    ty3::DataSource* srcTypes;
    ty3::GridView* dxDBGridTypes;
    QLineEdit* edtDescription;
    QComboBox* cboImage;
    ty3::FormStorage* FormPlacement1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateActions();
    void showImage();
    void pickImage(int comboIndex);
    bool m_placed = false;
};

#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class TMachine;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class LookupCombo;
} // namespace ty3

/// Asks for one live machine (neither a template nor archived), leaving out the machines whose
/// IDs the caller lists. The list is read again, sorted by ID, name or description, whenever the
/// user picks another order.
class TfrmDlgSelectMachine : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDlgSelectMachine(QWidget* parent = nullptr);
    ~TfrmDlgSelectMachine() override;

    /// Machine IDs in decimal, separated by commas; empty for none.
    void setIDExclusions(const QString& AIDExclusions) { fIDExclusions = AIDExclusions; }
    QString IDExclusions() const { return fIDExclusions; }

    /// Re-reads and opens qryMachines under the busy cursor.
    void PrepareQuery();
    /// "ID", "Name" or "Description": the order of the list; re-reads it.
    void SetOrderQueryBy(const QString& Value);
    QString OrderQueryBy() const { return fOrderQueryBy; }

    /// The chosen machine after OK (nullptr before, and after Cancel); the caller takes it.
    std::unique_ptr<TMachine> TakeSelection();

    void btnOKClick();
    void btnCancelClick();
    void radIDClick();
    void radNameClick();
    void radDescClick();

    QLabel* labPrompt;
    ty3::LookupCombo* cboMachine;
    QRadioButton* radID;
    QRadioButton* radName;
    QRadioButton* radDesc;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    ty3::DataSet* qryMachines;
    ty3::DataSource* srcMachines;
    ty3::FormStorage* FormStorage1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void fillList();
    void setListField(const QString& field);

    QString fIDExclusions;
    QString fOrderQueryBy = QStringLiteral("Description");
    QString fListField = QStringLiteral("Description");
    std::unique_ptr<TMachine> fSelection;
    bool fSized = false;
};

/// Shows the picker modally with the prompt and returns the chosen machine (with its sub-lists),
/// or nullptr when the user cancelled. `AIDExclusions`: machine IDs in decimal separated by
/// commas, or empty.
std::unique_ptr<TMachine> TY3_SelectMachine_Select(const QString& APrompt,
                                                   const QString& AIDExclusions);

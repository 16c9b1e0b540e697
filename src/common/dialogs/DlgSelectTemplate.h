#pragma once

#include <QDialog>
#include <QFlags>
#include <QPointer>
#include <QString>

#include <memory>

class QPushButton;
class QSplitter;
class QTabBar;
class TInventoryItem;
class TdmTemplates;
class TfrmDetails;
class TfrmTemplatesListGrid;

namespace ty3 {
class DataSet;
class FormStorage;
} // namespace ty3

/// The kinds of template a caller lets the user choose from; as one byte, bit 1 stands for parts,
/// bit 2 for machines and bit 4 for packages.
enum class TTemplateSelction : unsigned char {
    Parts = 1,
    Machines = 2,
    Packages = 4,
};
Q_DECLARE_FLAGS(TTemplateSelctionSet, TTemplateSelction)
Q_DECLARE_OPERATORS_FOR_FLAGS(TTemplateSelctionSet)

/// The template chooser: a tab per kind ("Machines", "Parts", "Packages"), the list of that
/// kind's templates on the left and a read-only preview of the selected one on the right. Use
/// (or a double click on a template) takes the template as a new object; Cancel takes nothing.
/// Its lists live in a TdmTemplates of its own, which is the program's dmTemplates meanwhile.
class TfrmDlgSelectTemplate : public QDialog {
    Q_OBJECT
public:
    /// FormCreate: the lists module, no result, no tab shown yet.
    explicit TfrmDlgSelectTemplate(QWidget* parent = nullptr);
    /// FormDestroy: the list, the preview and the lists module go.
    ~TfrmDlgSelectTemplate() override;

    /// Leaves only the tabs of the kinds in the set, selects the first and shows it.
    void RestrictTo(TTemplateSelctionSet ASet);

    /// Shows the list and preview of the selected tab's kind, built anew.
    void tabMenuChange();
    /// Takes the selected template and closes; nothing happens while the list is empty.
    void btnUseClick();
    void btnCancelClick();
    /// The help topic of the selected kind.
    void btnHelpClick();

    /// The chosen template after Use (nullptr before, and after Cancel); the caller takes it.
    std::unique_ptr<TInventoryItem> TakeResult();

    /// The caption of the selected tab, empty when there is none.
    QString CurrentKind() const;
    /// The list of the selected kind, nullptr when there is none.
    ty3::DataSet* CurrentList() const;
    TdmTemplates* Templates() const { return FTemplates; }
    TfrmTemplatesListGrid* frmGrid() const;
    TfrmDetails* frmPreview() const;

    /// The help topic of a tab: 184 for machines, 182 for parts, 186 for packages; 0 otherwise.
    static int HelpTopic(const QString& AKind);

    QTabBar* tabMenu;
    QSplitter* splitMain;
    QWidget* panGrid;
    QWidget* panPreview;
    QPushButton* btnCancel;
    QPushButton* btnUse;
    QPushButton* btnHelp;
    ty3::FormStorage* FormPlacement1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateUse();

    TdmTemplates* FTemplates;
    QWidget* panPage; // the preview's place above the buttons
    QPointer<TfrmTemplatesListGrid> FGrid;
    QPointer<TfrmDetails> FPreview;
    std::unique_ptr<TInventoryItem> FResult;
    bool FPlaced = false;
};

/// Shows the chooser modally with the tabs of the set (starting on the first of "Machines",
/// "Parts", "Packages" that it holds) and returns the chosen template: a TMachine, a TPart, or for
/// a package a plain TInventoryItem, with its custom fields and links (a machine with its parts,
/// installations, network memberships and peripherals). nullptr when the set is empty (no window
/// then) or the user cancels. The caller owns the result.
std::unique_ptr<TInventoryItem>
TY3_SelectTemplate_Select(TTemplateSelctionSet ATemplateSelctionSet);

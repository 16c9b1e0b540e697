#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class GridView;
} // namespace ty3

/// The tool window in which the user keeps the generic custom fields and hyperlinks of each item
/// type: the ones every record of the type made from then on receives. Adds them (on request to
/// every live record of the type too), renames them with every field of the type made from them,
/// and removes them. A window of its own, shown without waiting; it frees itself when closed.
class TfrmDlgFieldManager : public QWidget {
    Q_OBJECT
public:
    /// Closed with `AOwner` (the main window), when one is given.
    explicit TfrmDlgFieldManager(QObject* AOwner = nullptr);
    ~TfrmDlgFieldManager() override;

    /// The item-type words of the combo's entries, in its order.
    static const QStringList& ItemTypeWords();

    /// The item type shown ("CONTACT" for "Individuals", ...).
    QString ItemType() const { return FItemType; }
    /// The list the grid shows: the fields on "Fields", the links on "Links".
    ty3::DataSet* ShownQuery() const;

    void dxBarComboItemTypeChange();
    void tabMenuChange();
    void actAddFieldExecute();
    void actAddLinkExecute();
    /// Asks for the new name; a blank name, or one that the type has already, is refused.
    void actRenameExecute();
    void actRemoveExecute();
    void dxBarDBNavPostClick();
    void dxBarDBNavCancelClick();
    void dxBarDBNavRefreshClick();

    QToolBar* barMain;
    QComboBox* dxBarComboItemType;
    QToolButton* btnAdd;
    QAction* actAddField;
    QAction* actAddLink;
    QAction* actRename;
    QAction* actRemove;
    QAction* dxBarDBNavPost;
    QAction* dxBarDBNavCancel;
    QAction* dxBarDBNavRefresh;
    QAction* actHelp;
    ty3::DataSet* qryGenericFields;
    ty3::DataSet* qryGenericLinks;
    ty3::DataSource* srcFields;
    ty3::DataSource* srcLinks;
    QTabBar* tabMenu;
    ty3::GridView* dxDBGrid;
    QMenu* popMenu;
    ty3::FormStorage* FormPlacement1;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fieldsShown() const;
    QString currentDescription() const;
    void deleteGridRow();
    void updateActions();

    ty3::DataSource* m_gridSource;
    QString FItemType;
    bool m_placed = false;
};

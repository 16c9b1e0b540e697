#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QAction;
class QMenu;

namespace ty3 {
class DataSource;
class GridView;
} // namespace ty3

/// A column of a list grid: the field and, where it differs from the field's name, its caption.
struct ListGridColumn {
    QString field;
    QString caption;
    /// The text shown for a value, where the stored value is a code ("1" -> "High"); unset: the
    /// value itself.
    std::function<QString(const QVariant& value)> text = {};
};

/// A list grid hosted by the main window: the rows of one of the main data module's lists, with a
/// pop-up menu whose New, Edit and Delete items a descendant binds to the main data module's
/// actions. A double-click runs Edit. The grid's layout is kept under "\Grids\<sub-key>".
class TfrmGrid : public QWidget {
    Q_OBJECT
public:
    explicit TfrmGrid(QWidget* parent = nullptr);
    ~TfrmGrid() override;

    /// Shows the data set of the source (and follows the source when it switches data sets).
    void SetDataSource(ty3::DataSource* ADataSource);
    ty3::DataSource* dataSource() const { return m_outer; }
    /// Clears the sorted state of every column.
    void RemoveSorting();
    /// The grid's settings sub-key below the program's "Grids" key ("Machines"): "\Software\Corvane
    /// \Tessaly 3\Grids" in the main client, "...\Moldwell\Grids" in the template editor.
    void setGridKey(const QString& subKey);

    /// Makes a pop-up item run `action` and follow its enabled state.
    static void BindItem(QAction* item, QAction* action);

    /// Runs Edit; the lists of the template chooser run their own action instead.
    virtual void dxDBGridDblClick();
    void mnuCustomizeClick();

    ty3::DataSource* srcGrid; // relays the data set of the source handed in
    ty3::GridView* dxDBGrid;
    QMenu* mnuItem;
    QAction* mnuNew;
    QAction* mnuEdit;
    QAction* mnuDelete;
    QAction* mnuCustomize;

private:
    ty3::DataSource* m_outer = nullptr;
    QMetaObject::Connection m_follow;
};

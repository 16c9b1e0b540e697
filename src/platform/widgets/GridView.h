#pragma once

#include "platform/widgets/DataSetModel.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QTreeView;
class QSortFilterProxyModel;

namespace ty3 {

class GroupModel;

/// A grid over a data source: the columns given (GridColumn), a current row in step with the data
/// set both ways, header-click sorting, a column chooser ("Customize"), grouping by one or more
/// columns shown in a group panel above the rows, group rows with a count ("(##### Machines)"),
/// a footer with column summaries, and navigation over the data rows in the order shown.
///
/// The layout (column order, visibility, widths, grouping) is kept under the grid's settings key
/// ("\Grids\Machines"): read by setColumns() and written by saveLayout() and on destruction.
class GridView : public QWidget {
    Q_OBJECT

public:
    /// Sort states of a column, as the header shows them.
    enum class SortState { None, Descending, Ascending };

    /// Decides a header-click sort: the column and the order wanted; false refuses it (nothing
    /// changes). Without a handler the grid sorts the rows itself.
    using SortHandler = std::function<bool(const GridColumn& column, Qt::SortOrder order)>;

    explicit GridView(DataSource* source, QWidget* parent = nullptr);
    ~GridView() override;

    DataSetModel* model() const { return m_model; }
    QTreeView* view() const { return m_view; }
    /// The group panel above the rows (its labels are the grouped columns).
    QWidget* groupPanel() const { return m_groupPanel; }
    QWidget* footer() const { return m_footer; }

    /// The registry-style key of the grid's layout; empty keeps nothing.
    void setSettingsKey(const QString& keyPath) { m_settingsKey = keyPath; }
    QString settingsKey() const { return m_settingsKey; }
    /// Sets the columns, then applies the layout stored under the settings key.
    void setColumns(const QList<GridColumn>& columns);
    void saveLayout() const;

    /// The format of a group row's count: "(##### Machines)".
    void setGroupSummary(const QString& format);
    QString groupSummary() const { return m_groupSummary; }

    void setSortHandler(SortHandler handler) { m_sortHandler = std::move(handler); }
    /// What a click on a column's header does: the first click sorts descending, the next
    /// ascending, and so on; the other columns lose their sort.
    void clickHeader(int column);
    SortState sortState(int column) const;
    /// Clears every column's sort state and the grid's own sorting.
    void removeSorting();

    /// Columns by field name: shown or hidden, and moved to a visual position.
    void setColumnVisible(const QString& field, bool visible);
    bool isColumnVisible(const QString& field) const;
    void moveColumn(const QString& field, int visualPosition);
    /// Fields in the order shown, hidden ones included.
    QStringList visualOrder() const;

    /// Grouping by fields, outermost first; empty for none.
    void setGrouping(const QStringList& fields);
    QStringList grouping() const;
    /// Opens the column chooser: show, hide and order the columns.
    void customize();

    /// Moves among the data rows in the order shown, group rows skipped (groups are opened as
    /// needed); the data set follows.
    void first();
    void prior();
    void next();
    void last();

    /// Whether a data row is shown before (after) the current one: where first()/prior()
    /// (last()/next()) would go. With no current row, whether there is any data row.
    bool canMoveBack() const;
    bool canMoveOn() const;

    /// The data set row of the view's current row; -1 on a group row or none.
    int currentDataRow() const;
    /// The data set rows of the selected rows, in the order shown (group rows left out).
    QList<int> selectedDataRows() const;
    /// Selects the data set rows given (and no others); the first becomes the current row.
    void selectDataRows(const QList<int>& dataSetRows);
    /// The data set row shown next after the current one, or, at the end, the one shown before
    /// it (group rows skipped); -1 when there is none. Where the selection goes when the current
    /// row leaves the list.
    int neighbourDataRow() const;
    /// The texts of the footer per column, for tests and printing.
    QString footerText(const QString& field) const;

signals:
    /// A data row was double-clicked (the forms' Edit).
    void rowDoubleClicked(int dataSetRow);
    /// The order the rows are shown in changed (grouping).
    void orderChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncFromDataSet();
    void syncToDataSet(const QModelIndex& current);
    QModelIndex viewIndexOfRow(int dataSetRow) const;
    int dataRowOf(const QModelIndex& viewIndex) const;
    void moveToViewRow(const QModelIndex& index);
    QList<QModelIndex> dataRowsInOrder() const;
    void applyLayout();
    void regroup();
    void updateGroupPanel();
    void updateFooter();
    void placeFooter();
    void showHeaderMenu(const QPoint& pos);

    DataSetModel* m_model;
    QSortFilterProxyModel* m_sorter;
    GroupModel* m_groups;
    QTreeView* m_view;
    QWidget* m_groupPanel;
    QHBoxLayout* m_groupLayout;
    QWidget* m_footer;
    QList<QLabel*> m_footerLabels;
    QString m_settingsKey;
    QString m_groupSummary;
    SortHandler m_sortHandler;
    QList<SortState> m_sortStates;
    QStringList m_grouping;
    bool m_syncing = false;
    QPoint m_pressedAt;
};

/// Where a main window's navigator can go from a list's current row: back (First, Prior) when a
/// row comes before it, on (Next, Last) when one follows, in the order a grouped grid shows (when
/// one is given), else the list's own. Neither while the list is closed, empty or being edited.
struct NavigationRoom {
    bool back = false;
    bool on = false;
};
NavigationRoom navigationRoom(const DataSet* ds, const GridView* groupedGrid);

/// A main window's navigator button: moves through a grouped grid (when one is given) in the
/// order it shows, else through the list when it is open.
enum class Move { First, Prior, Next, Last };
void navigate(DataSet* ds, GridView* groupedGrid, Move move);

} // namespace ty3

#pragma once

#include "common/GridTemplate.h"
#include "platform/data/DataSource.h"
#include "platform/widgets/DataSetModel.h"
#include "tessaly/Data_Main.h"

#include <QList>
#include <QString>

class TdmExplorer;

namespace ty3 {
class DataSet;
class DataSource;
} // namespace ty3

/// How a list grid orders its rows when a column header is clicked.
enum class ListGridSort {
    Statement,     // on the server: the member's statement with " order by " the column
    TaskFilter,    // on the server: the statement of the task list's filter
    ServiceFilter, // on the server: the statement of the service-log list's filter
    InMemory,      // the grid sorts the rows it holds
};

struct ListGridFooter {
    QString field;
    ty3::GridColumn::Summary summary = ty3::GridColumn::Summary::None;
    QString format;
    QString formatOne; // a count of one, where the words differ
};

/// What one member of the list grid family shows and does; the family is one class read from a
/// table of these (ListGrids.cpp).
struct ListGridMember {
    QString gridKey;                      // the layout's sub-key below "\Grids"
    ty3::DataSource* TdmMain::*source;    // the list shown
    ty3::DataSet* TdmExplorer::*explorer; // where a click locates the record; nullptr: nowhere
    bool (*archive)(int AID, bool AConfirm);
    ListGridSort sort;
    QString sortStatement; // ListGridSort::Statement: the text before " order by " (":SQLFALSE")
    QString groupSummary;
    QAction* TdmMain::*newAction; // nullptr: New hidden
    QAction* TdmMain::*editAction;
    QList<QAction * TdmMain::*> extraActions; // after Delete, behind a separator
    QList<ListGridColumn> visible;
    QList<ListGridColumn> hidden;
    bool otherFieldsHidden = false; // the list's remaining fields as hidden columns
    QList<ListGridFooter> footers;
};

/// A list grid of the main window: one of the main data module's lists with its columns, group
/// counts and footers; New and Edit run the module's actions, Delete archives the record (the
/// list then shows its neighbour), a click shows the record in the explorer tree, and a header
/// click re-queries the list in that column's order (the first click descending).
class TfrmListGrid : public TfrmGrid {
    Q_OBJECT
public:
    /// A grid bound to the member's list of `AModule` (the program's dmMain when nullptr).
    TfrmListGrid(const ListGridMember& AMember, TdmMain* AModule, QWidget* parent = nullptr);
    ~TfrmListGrid() override;

    const ListGridMember& member() const { return FMember; }
    TdmMain* module() const { return FModule; }
    /// The pop-up items bound to the module's extra actions, in menu order.
    const QList<QAction*>& extraItems() const { return FExtraItems; }

    /// Edit; on a record whose kind cannot be opened yet, says so.
    void dxDBGridDblClick() override;
    /// Shows the current record in the member's explorer tree.
    void dxDBGridClick();
    /// Archives the current record (the routine asks and tells by itself).
    void mnuDeleteClick();
    /// Re-queries the grid's list in the column's order; false when the column cannot be sorted
    /// on the server (it is said why) or the grid has no list.
    bool dxDBGridColumnClick(const ty3::GridColumn& Column, Qt::SortOrder AOrder);
    /// The statement a server-side sort orders, as the list's filter stands now.
    QString SortStatement() const;

    /// The text the task list shows for a filter (sorting appends its order).
    static QString TaskStatement(TActivityViewType AViewType);
    /// The text the service-log list shows for a filter (sorting appends its order).
    static QString ServiceStatement(TActivityViewType AViewType);

protected:
    /// Whether the grid is on a record.
    bool hasCurrentRecord() const;
    /// Enables the items that work on the current record; runs whenever the rows change.
    virtual void updateItems();

private:
    void buildColumns();

    const ListGridMember& FMember;
    TdmMain* FModule;
    QList<QAction*> FExtraItems;
};

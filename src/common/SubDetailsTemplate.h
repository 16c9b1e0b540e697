#pragma once

#include "common/DetailsTemplate.h"

#include <QPointer>

class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class TfrmDlgMenu;

namespace ty3 {
class EditGrid;
class FormStorage;
class ToolBarLayout;
} // namespace ty3

/// A details pane listing the child rows of a record: a grid on `srcItem` with its own commands
/// (New, Edit, Print, Preview, Archive, Post, Cancel, Refresh) beside an inner details pane that a
/// descendant creates. A descendant gives `actNew`, `actEdit` and `actDelete` their handlers, its
/// report to Print/Preview (after calling the base handler, which posts first), and names the
/// section of `storSubMenu` in which the grid's width is kept.
///
/// The grid is read-only until a descendant lets its cells be edited in place; a double-click
/// always runs Edit. A descendant may keep the tool bar's layout (which buttons it shows, whether
/// it is shown) under a key of its own (SetToolBarKey()).
class TfrmSubDetails : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmSubDetails(QWidget* parent = nullptr);
    ~TfrmSubDetails() override;

    /// Also points the inner details pane at the data set.
    void SetDataSource(ty3::DataSet* ADataset) override;

    /// Places the inner details pane in `panDetails` (the form owns it from then on).
    void SetInnerDetails(TfrmDetails* ADetails);
    TfrmDetails* InnerDetails() const { return FDetails; }

    /// New: when the master of the shown data set has a row. Edit, Print, Preview, Archive: when
    /// the shown data set has one. New and Edit also need the editor of the rows' kind, Print
    /// and Preview the report's plug-in (without a report they only post, so they are offered
    /// while a row is being edited).
    void srcItemDataChange();
    /// The item-type word of the rows ("PART"): New and Edit open its editor.
    void SetEditorKind(const QString& AItemType);
    /// The report Print and Preview run ("PartDetails"); without one they are not offered.
    void SetReportName(const QString& AReportName);
    /// Posts the shown data set when it is being edited; descendants then run their report.
    virtual void actPrintExecute();
    virtual void actPreviewExecute();
    /// Re-reads the shown data set, staying on the same "ID".
    void dxBarBDBNavRefreshClick();
    /// The Edit command, as the pop-up's Edit item runs it.
    void dxDBGridDblClick();
    void Customize1Click();
    /// Keeps the tool bar's layout under "\Software\Corvane\Tessaly 3\Details\<key>" and applies
    /// what is kept there; `shownByDefault` when nothing is.
    void SetToolBarKey(const QString& key, bool shownByDefault = true);
    ty3::ToolBarLayout* toolBarLayout() const { return FToolBarLayout; }

    /// The editors this page's commands opened that are still open.
    QList<TfrmDlgMenu*> OwnedEditors() const;
    /// Where the program's pages own the editors they open (the template editor), closes each of
    /// them the way the user closes it (asking to save a change). False when one stays open
    /// because the user kept it: whoever is about to free the page then keeps it. Elsewhere the
    /// editors are windows of their own and this does nothing.
    bool CloseOwnedEditors();

    ty3::EditGrid* dxDBGrid;
    QSplitter* Splitter1;
    QWidget* panDetails;
    QAction* actNew;
    QAction* actEdit;
    QAction* actPrint;
    QAction* actPreview;
    QAction* actDelete;
    QMenu* mnuSubItem;
    QAction* Customize1;
    QToolBar* dxBarMan_Main;
    QAction* dxBarDBNavPost;
    QAction* dxBarDBNavCancel;
    QAction* dxBarDBNavRefresh;
    ty3::FormStorage* storSubMenu;

protected:
    /// Counts the editors that `action` opens as this page's own (New, Edit and Print are;
    /// descendants add their own commands that open editors before connecting them).
    void ownEditorsOf(QAction* action);

private:
    void updateNavigator();
    void watchMaster();
    void trackOwnedEditors();
    void noteOpenedEditors();
    QList<QAction*> m_opening;
    QList<TfrmDlgMenu*> m_editorsBefore;
    QList<QPointer<TfrmDlgMenu>> m_ownedEditors;
    bool m_tracking = false;
    QPointer<TfrmDetails> FDetails;
    ty3::ToolBarLayout* FToolBarLayout = nullptr;
    QString FEditorKind;
    QString FReportName;
    QList<QMetaObject::Connection> m_masterConnections;
};

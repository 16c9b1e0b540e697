#pragma once

#include "api/TY3_Constants.h"
#include "common/DetailsTemplate.h"
#include "common/MenuTemplate.h"

#include "platform/data/DataSource.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <memory>

class QAction;
class QToolBar;
class TInventoryItem;
class TdmLookup;
class TRefreshSpeaker;

namespace ty3 {
class DataSet;
class DataSource;
class FormStorage;
class MemDataSet;
class ToolBarLayout;
} // namespace ty3

/// The base of every record editor: a window of its own that edits one row of one record table,
/// with tabs for the record's details, hyperlinks and custom fields and the commands Save and
/// Close, Save and New, Print, Preview, Archive and Help.
///
/// The row is read by its ID (`qryItem`); the custom fields and links follow it (`qryCustom`,
/// `qryLinks`). A new record has no ID until it is saved: its custom fields and links (copied from
/// the template) and the sub-items a descendant keeps wait in memory, and SaveChanges() writes
/// them with the record, the ID taken then, in one short transaction. Nothing stays open while the
/// user types, and a record that is never saved leaves nothing behind. Every save of the editor
/// (Save and Close, Save and New, leaving the first tab of a new record, the close question,
/// Print, Preview, Archive) runs SaveChanges(); when it fails, every data set holds the user's
/// entries as before and nothing is written.
///
/// A descendant names its table and item-type word, its settings places, its speaker, its
/// details page (CreatePane), its template columns, its archive routine, its report and its help
/// topic, and ends its constructor with FormCreate(). The caller creates it, calls NewItem() or
/// EditItem() and forgets it: the editor frees itself when closed.
class TfrmDlgMenu : public TfrmMenu {
    Q_OBJECT
public:
    TfrmDlgMenu(const QString& ATableName, const QString& AItemType);
    ~TfrmDlgMenu() override;

    /// Opens the data sets, hooks the custom fields and links to the refresh bus and builds the
    /// first tab. Descendants call it at the end of their constructor.
    void FormCreate();

    /// Opens the editor on a new record made from `ATemplate` (may be null: a blank item of the
    /// editor's kind, whose generic custom fields and links the record receives). The editor owns
    /// the template from now on. Shows the window and returns.
    virtual void NewItem(std::unique_ptr<TInventoryItem> ATemplate);
    /// Opens the editor on the record with that ID and shows it. When there is no such record the
    /// user is told, the editor frees itself and false comes back.
    virtual bool EditItem(int AItemID);
    TInventoryItem* GetTemplate() const { return FTemplate.get(); }

    /// Display updates of every data set of the editor off or on (counted).
    void DisableControls();
    void EnableControls();

    /// Writes every pending change: sub-lists, custom fields, links and the record, in one
    /// transaction; a new record gets its ID here. What is still being typed into a grid's cell
    /// is taken first; a cell that refuses its text stops the save, naming the column. The
    /// record is checked inside the transaction before anything is written: when another user
    /// deleted or archived it meanwhile, nothing is written (its custom fields, links and
    /// sub-rows neither). Then refreshes the editor's speaker once when the record or a sub-list
    /// was written. Throws on failure, with every entry back as it was.
    void SaveChanges();
    /// Hands what is still typed into a cell of any of the editor's grids to its row, as leaving
    /// the cell would; throws ty3::InputError naming the column when a cell refuses its text
    /// (its editor stays open, with the focus when the editor is shown).
    void commitCellEntries();
    /// Whether the record, its custom fields, its links or a sub-list holds an unsaved change.
    /// A new record always counts as one: saving it writes it.
    bool HasPendingChanges() const;
    /// Whether the user changed anything since the editor opened or last saved: a new record
    /// that still holds only what it started with (its template's values) has no changes.
    bool HasUserChanges() const;
    /// Drops every unsaved change.
    void CancelChanges();
    /// Whether the editor is on a new record that is not saved yet.
    bool IsNewRecord() const;

    void actSaveAndCloseExecute();
    void actSaveAndNewExecute();
    void actPrintExecute();
    void actPreviewExecute();
    void actDeleteExecute();
    void actHelpExecute();

    void tabMenuChange() override;
    /// Refuses while a page is being built; a new record leaving "Details" is saved first (after
    /// the confirm-new question, unless the user chose not to be asked).
    bool tabMenuChanging(int from, int to) override;

    /// The editors open in this program.
    static QList<TfrmDlgMenu*> openEditors();

    QString TableName() const { return m_tableName; }
    QString ItemType() const { return m_itemType; }

    ty3::DataSet* qryItem;
    ty3::DataSet* qryCustom;
    ty3::DataSet* qryLinks;
    /// A new record's custom fields and links until it is saved.
    ty3::MemDataSet* memCustom;
    ty3::MemDataSet* memLinks;
    ty3::DataSource* srcItem;
    ty3::DataSource* srcLinks;
    ty3::DataSource* srcCustom;
    QToolBar* dxBarManager1;
    QAction* actSaveAndClose;
    QAction* actSaveAndNew;
    QAction* actPrint;
    QAction* actPreview;
    QAction* actDelete;
    QAction* actHelp;
    ty3::FormStorage* FormPlacement1;
    /// Set when the last close, or leaving the first tab, saved the record.
    bool SavedChanges = false;
    QPointer<TfrmDetails> frmDetailsLinks;
    QPointer<TfrmDetails> frmDetailsCustom;

signals:
    /// After every successful save, with the record's ID.
    void saved(int id);

protected:
    /// The toolbar's settings sub-key below "\Dialogs" ("Machines"), where the layout the user
    /// chose for the bar is kept (set before FormCreate()), and the placement section
    /// ("Edit Machine").
    void setToolbarKey(const QString& key) { m_toolbarKey = key; }
    QString toolbarKey() const { return m_toolbarKey; }
    void setPlacementSection(const QString& section);
    /// A display field of the row: the text, from a list of the lookup module, of the record
    /// its key field names.
    struct LookupDisplay {
        const char* field;
        const char* keyField;
        ty3::DataSet* TdmLookup::*list;
    };
    /// Adds the display fields to `qryItem` (none without the lookup module).
    void addLookupDisplays(std::initializer_list<LookupDisplay> displays);

    /// The speaker of the editor's table, refreshed after a save (nullptr: none).
    virtual TRefreshSpeaker* Speaker() const;
    /// Fills a new row: the header from the template (or a blank item), then CopyFromTemplate(),
    /// and the template's custom fields and links into memory.
    virtual void qryItemNewRecord(ty3::DataSet& ADataSet);
    /// The descendant's own columns from the template.
    virtual void CopyFromTemplate(ty3::DataSet& ADataSet, const TInventoryItem& ATemplate);
    /// A new record's ID, given while it is saved: columns derived from it (bar codes).
    virtual void NewRecordID(int AID);
    /// For NewRecordID(): the row's "BarcodeNumber" made from the new ID, where this program makes
    /// bar codes and the Options ask for them, unless the user typed one over `AStamped` (the
    /// one the row took from its template).
    void stampBarcode(int AID, const QVariant& AStamped);
    /// A new row of one of the record's lists: the list never types a row itself, the kind's own
    /// editor makes it from `AItem`, which takes the record's System and Template flags. Nothing
    /// while the record has no ID yet.
    void openSubEditor(ty3::DataSet& ADataSet, const QString& AItemType,
                       std::unique_ptr<TInventoryItem> AItem);
    /// Data sets of sub-items, posted before the custom fields in this order.
    virtual QList<ty3::DataSet*> SubLists() const;
    /// Writes a new record's sub-items kept in memory, inside the save's transaction.
    virtual void SaveSubLists(int AID, bool ANewRecord);
    /// The archive routine of the kind (TY3_API_<Entity>_Delete(ID, true)); true when archived.
    virtual bool DeleteItem(int AID);
    /// The report of the record ("NetworkDetails") and its criterion (by default "ID=<id>").
    virtual QString ReportName() const;
    virtual QString ReportCriterion(int AID) const;
    /// The help topic of the editor; 0 for none.
    virtual int HelpContext() const;
    /// The caption of the window on a new record ("New Machine"); empty leaves the caption to
    /// the description.
    virtual QString NewItemCaption() const;

    void closeEvent(QCloseEvent* event) override;
    /// Whether the tab shows the record's own row (its details, its financials), which a new
    /// record edits without being saved first.
    bool tabShowsRecord(const QString& caption);

    std::unique_ptr<TInventoryItem> FTemplate;

private:
    struct Snapshot;
    struct UnsettledSave;
    void startNewRecord();
    void rebindPages();
    ty3::DataSet* activeCustom() const;
    ty3::DataSet* activeLinks() const;
    QList<ty3::DataSet*> editedDataSets() const;
    QList<Snapshot> capture() const;
    /// What a new record holds: its row, its custom fields and links, and whether a sub-list is
    /// in edit.
    QVariantList newRecordContents() const;
    static bool restore(const QList<Snapshot>& snapshots);
    /// Finds out how the save whose COMMIT the server never answered ended, and tells the user
    /// (when `saving`, an undone save is saved now instead, without a word). True when that is
    /// settled; false when nothing may be saved now. Throws when the server cannot be asked.
    bool settleSave(bool saving);
    /// After a save the server kept unbeknown to the editor: shows the record as saved, with
    /// what the user changed since on top.
    void takeOnSavedRecord(const UnsettledSave& save);
    void runReport(TReportMethod method);
    /// Print and Preview enabled when the report's plug-in is there, else greyed with the reason.
    void offerReport();
    void srcItemDataChange();
    /// After a refused save: the editor shown again in front, with the focus where the user
    /// must look (the entry refused, else `focus`), and the error told.
    void showRefusal(const QPointer<QWidget>& focus, const std::exception* error);
    /// Shows the page holding `w` (without the confirm-new rule: nothing is saved by it).
    void showPageOf(QWidget* w);
    void placeOnScreen();
    /// Grows the window, within its screen, to show the whole tab bar and the page shown.
    void growToShow();

    QString m_tableName;
    QString m_itemType;
    QString m_toolbarKey;
    QHash<QString, QPointer<TfrmDetails>> m_pages;
    QList<ty3::DataSet*> m_controlsDisabled;
    QAction* m_printSeparator = nullptr;
    ty3::ToolBarLayout* FToolBarLayout = nullptr;
    /// newRecordContents() when the new record was started.
    QVariantList m_newRecordStart;
    bool m_closing = false;
    /// The cell editor that refused its text in the last save.
    QPointer<QWidget> m_refusedCell;
    bool m_created = false;
    /// A save whose outcome is not known yet: the connection broke during its COMMIT.
    std::unique_ptr<UnsettledSave> m_unsettled;
};

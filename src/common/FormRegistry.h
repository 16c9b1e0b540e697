#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;
class TInventoryItem;
class TfrmDetails;
class TfrmDlgMenu;
class TfrmExplorer;
class TfrmGrid;
class TfrmMenu;

namespace ty3 {

class DataSet;

/// What differs between the main client and the template editor, which run the same forms: the
/// program's name in captions, the settings key of the forms' layouts, and the side effects on
/// live inventory. Fixed at start-up, before the first form is created.
struct ProgramProfile {
    enum class Kind { MainClient, TemplateEditor };

    Kind kind = Kind::MainClient;
    /// The program's name as captions show it: "Tessaly" or "Moldwell".
    QString programName = QStringLiteral("Tessaly");
    /// The key below "\Software\Corvane\Tessaly 3" that holds the forms' placement, sub-grid
    /// widths and explorer settings: "Tessaly" or "Moldwell".
    QString settingsSection = QStringLiteral("Tessaly");
    bool journalEntries = true;
    bool serviceLogs = true;
    bool barCodes = true;
    bool currentUser = true;
    /// "Add Software" picks several products at once in the select-installs dialog; without it,
    /// it opens the installation editor on one new installation.
    bool selectInstalls = true;
    /// The empty-list hints of the lookup boxes also say how to create the missing record in
    /// the main client (this program cannot create it), or name no shortcut of their own.
    bool hintsPointToMainClient = false;
    /// The lists on a record's pages offer the commands that act on live inventory (move,
    /// uninstall, attach, detach, service) and the detail reports of their rows.
    bool liveCommands = true;
    /// The editors that the lists on a record's pages open belong to that page: before the
    /// page goes, they are closed the way the user closes them (asking to save).
    bool pagesOwnEditors = false;

    /// "\Software\Corvane\Tessaly 3\" followed by the settings section.
    QString settingsKey() const;
    /// Where the layouts of the lists on a record's pages are kept: "\Software\Corvane\Tessaly
    /// 3\Grids" in the main client, below the settings section in the template editor.
    QString gridsKey() const;
    bool isTemplateEditor() const { return kind == Kind::TemplateEditor; }

    static ProgramProfile mainClient();
    static ProgramProfile templateEditor();
};

/// The profile of this program (the main client's until a program sets another).
const ProgramProfile& programProfile();
/// Also tells the data layer whether it serves the template editor (ty3::templateBuild()).
void setProgramProfile(const ProgramProfile& profile);

/// The product's settings root, where "ConfirmNew" lives.
inline constexpr char kProductKey[] = "\\Software\\Corvane\\Tessaly 3";

// The form bases are built before the forms that derive from them, and the forms need the bases:
// the programs fill these registries at start-up, so that the bases reach the forms by name.

/// Creates an editor (not yet shown) for records of one item-type word.
using EditorFactory = std::function<TfrmDlgMenu*()>;
void registerEditor(const QString& itemType, EditorFactory factory);
/// The editor class, made by its default constructor, for records of the word.
template <typename Editor> void registerEditor(const QString& itemType)
{
    registerEditor(itemType, [] { return new Editor; });
}
/// Whether an editor is registered for the word (commands that need one stay disabled without).
bool hasEditor(const QString& itemType);
/// A new editor for the word, or nullptr when none is registered.
TfrmDlgMenu* createEditor(const QString& itemType);
/// Opens the record in a new editor of its kind; false (and no editor) when the kind has none or
/// the record is not found (the editor tells the user).
bool editItem(const QString& itemType, int id);
/// Tells the user that records of this kind cannot be opened yet: what a double-click on a record
/// whose kind has no editor says.
void sayNoEditor();
/// Opens a new record of the kind from a template (may be null; the editor takes it over); the
/// editor, or nullptr when the kind has none.
TfrmDlgMenu* newItem(const QString& itemType, std::unique_ptr<TInventoryItem> itemTemplate);
/// Opens a new record of the kind that belongs to the current row of `master` (a part of the
/// machine, ...), from the template `make` fills in from that row; tells the user
/// `emptyMessage` instead when `master` has no row to add it to.
void newChildItem(const QString& itemType, const ty3::DataSet& master,
                  const std::function<std::unique_ptr<TInventoryItem>(const ty3::DataSet&)>& make,
                  const QString& emptyMessage);

/// Creates a page (a details pane), without parent. Pages are registered under one of two kinds
/// of key:
/// - the tab captions "Links" and "Custom", whose pages every tabbed pane and editor shows on
///   the record's hyperlinks and custom fields (TY3_RegisterCustomPages());
/// - the page's class name ("TfrmDetails_Machines", "TfrmDetails_Financials", ...) for every
///   other page: the tabbed panes of the main window make their tabs' pages by these names, and
///   each kind of record registers its pages under them when its forms are added. The pane then
///   hands the page its data set through SetDataSource().
using PageFactory = std::function<TfrmDetails*()>;
void registerPage(const QString& key, PageFactory factory);
/// The page class, made by its default constructor, under the key.
template <typename Page> void registerPage(const QString& key)
{
    registerPage(key, [] { return new Page; });
}
/// A new page for the key, or nullptr when none is registered.
TfrmDetails* createPage(const QString& key);
bool hasPage(const QString& key);

/// The hyperlinks and custom fields of the main window's current record: the main data module
/// installs these; the tabbed panes of the main window show them on "Links" and "Custom".
struct RecordDetailData {
    std::function<DataSet*()> links;
    std::function<DataSet*()> custom;
};
void setRecordDetailData(RecordDetailData data);
/// The installed data set for "Links" or "Custom"; nullptr when none is installed.
DataSet* recordLinks();
DataSet* recordCustom();

/// The program's record routing: a record shown in its area of the main window (locate) or
/// opened in its editor (open), by its ID. Pages that name other records (a task's item, a
/// service log's machine) go through it; the program installs it at start-up. Until then both
/// do nothing. A Null ID does nothing.
struct RecordRouting {
    std::function<void(const QVariant& AID)> locate;
    std::function<void(const QVariant& AID)> open;
};
void setRecordRouting(RecordRouting routing);
void locateRecord(const QVariant& AID);
void openRecord(const QVariant& AID);

/// The forms of one area of the main window ("Machines", "Networks", ...); any may be empty.
struct AreaForms {
    std::function<TfrmGrid*()> grid;
    std::function<TfrmMenu*()> pane;
    std::function<TfrmExplorer*()> explorer;
};
void registerArea(const QString& area, AreaForms forms);
/// The forms of the area; empty functions when it has none.
AreaForms areaForms(const QString& area);
QStringList registeredAreas();

/// The stock dialogs of a miscellany item, by their word ("Restock", "Loan", "Return", "Write
/// Off"): each opens its modeless dialog on the item and, for a return, on one of its uses.
using StockDialog = std::function<void(int AMiscID, const QVariant& AUsesID)>;
void registerStockDialog(const QString& word, StockDialog dialog);
bool hasStockDialog(const QString& word);
/// Opens the dialog; false when none is registered for the word.
bool openStockDialog(const QString& word, int AMiscID, const QVariant& AUsesID);

/// Empties every registry and goes back to the main client's profile (tests).
void clearFormRegistries();

} // namespace ty3

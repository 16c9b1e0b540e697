/*
 * Builds the field manager window: a tool bar with an item-type combo, a tab bar that picks
 * between the fields list and the links list, and one grid that shows whichever list the tab
 * picks. Both queries are reopened with the chosen type word bound as a parameter whenever the
 * combo changes; the tab only switches the grid's data source between them. Add, Rename and Remove
 * open the generic dialogs or a prompt and then refresh the shown query. Resets, row inserts, row
 * removals and state changes of the grid source all run updateActions. The queries join the
 * refresh module's listeners when it exists and leave them in the destructor.
 */
#include "tessaly/DlgFieldManager.h"
#include "api/HelpTopics.h"

#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_Hyperlinks.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/ToolBarLayout.h"
#include "tessaly/DlgGeneric.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString S(const char* text)
{
    return QString::fromLatin1(text);
}

// The combo's entries and the item-type words they stand for.
struct ItemTypeEntry {
    const char* caption;
    const char* word;
};
// The order here is the combo's order and the order of ItemTypeWords, so entry i of one matches
// entry i of the other; entry 0 is the type shown when the window opens.
constexpr ItemTypeEntry kItemTypes[] = {
    {"Individuals", "CONTACT"},
    {"Journal Entries", "JOURNAL"},
    {"Machines", "MACHINE"},
    {"Miscellany", "MISCELLANY"},
    {"Networks", "NETWORK"},
    {"Network Installations", "NETWORK_INSTALL"},
    {"Organizations", "ORGANISATION"},
    {"Parts", "PART"},
    {"Service Logs", "SERVICE"},
    {"Software Installations", "SOFTWARE_INSTALL"},
    {"Software Media", "MEDIUM"},
    {"Software Products", "SOFTWARE"},
    {"Tasks", "TASK"},
};

// The grid's only column, and the value currentDescription reads from whichever query is shown.
const QString kDescription = QStringLiteral("Description");

} // namespace

// Built on the first call and kept for the life of the program; C++ makes the static's
// initialisation run once even with concurrent callers.
const QStringList& TfrmDlgFieldManager::ItemTypeWords()
{
    static const QStringList words = [] {
        QStringList w;
        for (const ItemTypeEntry& e : kItemTypes)
            w << S(e.word);
        return w;
    }();
    return words;
}

// The window gets no Qt parent, so AOwner only decides when it closes. The grid's own source
// starts on the fields query, which matches the first tab, and the last step opens both queries
// for the first item type.
TfrmDlgFieldManager::TfrmDlgFieldManager(QObject* AOwner)
    : QWidget(nullptr), barMain(new QToolBar(S("Field Manager"), this)),
      dxBarComboItemType(new QComboBox(this)), btnAdd(new QToolButton(this)),
      qryGenericFields(new ty3::DataSet(S("qryGenericFields"), this)),
      qryGenericLinks(new ty3::DataSet(S("qryGenericLinks"), this)),
      srcFields(new ty3::DataSource(S("srcFields"), qryGenericFields, this)),
      srcLinks(new ty3::DataSource(S("srcLinks"), qryGenericLinks, this)),
      tabMenu(new QTabBar(this)), popMenu(new QMenu(this)),
      FormPlacement1(
          new ty3::FormStorage(this, ty3::programProfile().settingsKey(), S("Field Manager"))),
      m_gridSource(new ty3::DataSource(S("srcGrid"), qryGenericFields, this))
{
    setObjectName(S("frmDlgFieldManager"));
    setWindowTitle(S("Field Manager"));
    // A window of its own, without a parent window, freed when closed.
    setWindowFlag(Qt::Window, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    FormPlacement1->setPlacement(true);
    // With WA_DeleteOnClose set, closing on the owner's destruction also frees this window.
    if (AOwner)
        connect(AOwner, &QObject::destroyed, this, &QWidget::close);

    // The definitions of the type shown: the word is bound, never pasted into the text.
    qryGenericFields->setSql(S("Select * from GenericFields Where ItemType = :ItemType"));
    qryGenericLinks->setSql(S("Select * from GenericLinks Where ItemType = :ItemType"));

    // Each action is owned by the window, so the tool bar, the add button and the popup menu share
    // the same objects, and enabling or disabling one changes it in all of them.
    const auto action = [this](const char* name, const char* caption) {
        auto* a = new QAction(S(caption), this);
        a->setObjectName(S(name));
        return a;
    };
    actAddField = action("actAddField", "Add Field");
    actAddLink = action("actAddLink", "Add Hyperlink");
    actRename = action("actRename", "Rename");
    actRemove = action("actRemove", "Remove");
    dxBarDBNavPost = action("dxBarDBNavPost", "Post");
    dxBarDBNavCancel = action("dxBarDBNavCancel", "Cancel");
    dxBarDBNavRefresh = action("dxBarDBNavRefresh", "Refresh");
    actHelp = action("actHelp", "Help");

    barMain->setObjectName(S("barMain"));
    barMain->setMovable(false);
    barMain->setFloatable(false);
    barMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    dxBarComboItemType->setObjectName(S("dxBarComboItemType"));
    // The item data holds the type word; dxBarComboItemTypeChange reads the data, never the
    // caption.
    for (const ItemTypeEntry& e : kItemTypes)
        dxBarComboItemType->addItem(S(e.caption), S(e.word));
    // The combo's signal is not connected yet, so nothing runs here; the constructor calls
    // dxBarComboItemTypeChange itself at the end.
    dxBarComboItemType->setCurrentIndex(0);
    // The caption and its box come and go on the bar together.
    auto* itemType = new QWidget(this);
    auto* itemTypeLayout = new QHBoxLayout(itemType);
    itemTypeLayout->setContentsMargins(0, 0, 0, 0);
    itemTypeLayout->setSpacing(0);
    auto* typeCaption = new QLabel(S("Item Type "), itemType);
    typeCaption->setBuddy(dxBarComboItemType);
    itemTypeLayout->addWidget(typeCaption);
    itemTypeLayout->addWidget(dxBarComboItemType);
    // The bar returns an action for the caption-and-box widget; a widget action has no text of its
    // own, so it is given a name and text here.
    QAction* itemTypeItem = barMain->addWidget(itemType);
    itemTypeItem->setObjectName(S("dxBarComboItemTypeItem"));
    itemTypeItem->setText(S("Item Type"));
    barMain->addSeparator();
    btnAdd->setObjectName(S("btnAdd"));
    btnAdd->setAutoRaise(true);
    btnAdd->setDefaultAction(actAddField);
    // The same width for both of its captions.
    btnAdd->setMinimumWidth(btnAdd->sizeHint().width() +
                            btnAdd->fontMetrics().horizontalAdvance(actAddLink->text()) -
                            btnAdd->fontMetrics().horizontalAdvance(actAddField->text()));
    QAction* addItem = barMain->addWidget(btnAdd);
    addItem->setObjectName(S("btnAddItem"));
    addItem->setText(S("Add"));
    barMain->addActions({actRename, actRemove});
    barMain->addSeparator();
    barMain->addActions({dxBarDBNavPost, dxBarDBNavCancel, dxBarDBNavRefresh});
    barMain->addSeparator();
    barMain->addAction(actHelp);
    new ty3::ToolBarLayout(barMain, S(ty3::kProductKey) + S("\\Dialogs\\Field Manager"), true,
                           this);

    tabMenu->setObjectName(S("tabMenu"));
    tabMenu->addTab(S("Fields"));
    tabMenu->addTab(S("Links"));
    tabMenu->setExpanding(false);

    // The grid is bound to m_gridSource, not to srcFields or srcLinks; tabMenuChange moves that
    // one source between the two queries.
    dxDBGrid = new ty3::GridView(m_gridSource, this);
    dxDBGrid->setObjectName(S("dxDBGrid"));
    ty3::GridColumn description;
    description.field = kDescription;
    dxDBGrid->setColumns({description});
    dxDBGrid->groupPanel()->hide();
    dxDBGrid->view()->header()->setStretchLastSection(true);
    dxDBGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid never edits in place; every change goes through the actions or through Ctrl+Delete.
    dxDBGrid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // eventFilter below catches Ctrl+Delete on the grid's view.
    dxDBGrid->view()->installEventFilter(this);
    dxDBGrid->view()->setContextMenuPolicy(Qt::CustomContextMenu);

    popMenu->setObjectName(S("popMenu"));
    popMenu->addActions({actAddField, actRename, actRemove});
    connect(dxDBGrid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popMenu->popup(dxDBGrid->view()->mapToGlobal(pos)); });

    auto* layout = new QVBoxLayout(this);
    // These margins of 4 on each side are the 8 added to the bar's width below: a bar wanting 500
    // pixels makes the window 508 wide, while one wanting 400 leaves it at the floor of 460.
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(barMain);
    layout->addWidget(tabMenu);
    layout->addWidget(dxDBGrid, 1);
    // Wide enough at first for every button of the tool bar.
    resize(std::max(460, barMain->sizeHint().width() + 8), 380);

    // Binds an action to a member handler through ty3::handler; the pointer to member lets one
    // lambda serve all seven actions.
    const auto on = [this](QAction* a, void (TfrmDlgFieldManager::*handler)()) {
        connect(a, &QAction::triggered, this,
                ty3::handler([this, handler] { (this->*handler)(); }));
    };
    on(actAddField, &TfrmDlgFieldManager::actAddFieldExecute);
    on(actAddLink, &TfrmDlgFieldManager::actAddLinkExecute);
    on(actRename, &TfrmDlgFieldManager::actRenameExecute);
    on(actRemove, &TfrmDlgFieldManager::actRemoveExecute);
    on(dxBarDBNavPost, &TfrmDlgFieldManager::dxBarDBNavPostClick);
    on(dxBarDBNavCancel, &TfrmDlgFieldManager::dxBarDBNavCancelClick);
    on(dxBarDBNavRefresh, &TfrmDlgFieldManager::dxBarDBNavRefreshClick);
    // The Help action opens the generic-fields topic, while the window's help key leads to the
    // field manager topic.
    connect(actHelp, &QAction::triggered, this,
            [] { ty3::desktop().showHelp(ty3::help::kGenericFields); });
    ty3::helpKey(this, ty3::help::kFieldManager);
    // Connected only after the combo is filled, so filling it fires no handler.
    connect(dxBarComboItemType, &QComboBox::currentIndexChanged, this,
            ty3::handler([this] { dxBarComboItemTypeChange(); }));
    connect(tabMenu, &QTabBar::currentChanged, this, ty3::handler([this] { tabMenuChange(); }));
    // The grid source follows the tab, so these four signals keep the actions in step with the
    // list that is actually shown.
    connect(m_gridSource, &ty3::DataSource::reset, this, [this] { updateActions(); });
    connect(m_gridSource, &ty3::DataSource::rowInserted, this, [this] { updateActions(); });
    connect(m_gridSource, &ty3::DataSource::rowRemoved, this, [this] { updateActions(); });
    connect(m_gridSource, &ty3::DataSource::stateChanged, this, [this] { updateActions(); });

    // Both lists follow every change of their table, whoever makes it.
    if (dmRefresh) {
        dmRefresh->FrsCustom.AddListener(qryGenericFields);
        dmRefresh->FrsLinks.AddListener(qryGenericLinks);
    }
    // Runs last, once the combo holds its entries and the grid source is wired, so both queries
    // open for the first entry's word and updateActions sees them open.
    dxBarComboItemTypeChange();
}

// Undoes the constructor's registrations while the queries still exist; as children of this
// window, Qt deletes them only after this body has run.
TfrmDlgFieldManager::~TfrmDlgFieldManager()
{
    if (dmRefresh) {
        dmRefresh->FrsLinks.RemoveListener(qryGenericLinks);
        dmRefresh->FrsCustom.RemoveListener(qryGenericFields);
    }
}

// Only the first show places the window; m_placed keeps later shows from moving it back to the
// centre.
void TfrmDlgFieldManager::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // Centred on the screen unless the user has placed it before.
    if (!FormPlacement1->readValue(S("Geometry")).isValid()) {
        // With no primary screen, the window stays where Qt put it.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

// Any index but 1 counts as fields, so a tab bar with no current tab (-1) also shows the fields.
bool TfrmDlgFieldManager::fieldsShown() const
{
    return tabMenu->currentIndex() != 1;
}

ty3::DataSet* TfrmDlgFieldManager::ShownQuery() const
{
    return fieldsShown() ? qryGenericFields : qryGenericLinks;
}

// Reads the current row of the shown query; each caller checks first that the query is open and
// not empty.
QString TfrmDlgFieldManager::currentDescription() const
{
    return ShownQuery()->value(kDescription).toString();
}

void TfrmDlgFieldManager::dxBarComboItemTypeChange()
{
    const int index = dxBarComboItemType->currentIndex();
    // -1 means the combo has no current entry; the type and the queries are then left as they
    // were.
    if (index < 0)
        return;
    FItemType = dxBarComboItemType->itemData(index).toString();
    // The query is closed before its parameter is set, so the new word takes effect when it
    // reopens. Both lists reload, so switching tabs needs no query of its own.
    for (ty3::DataSet* q : {qryGenericFields, qryGenericLinks}) {
        q->close();
        q->setParam(S("ItemType"), FItemType);
        q->open();
    }
    updateActions();
}

void TfrmDlgFieldManager::tabMenuChange()
{
    const bool fields = fieldsShown();
    // One command at a time: a second one would make the button a menu button.
    btnAdd->removeAction(fields ? actAddLink : actAddField);
    btnAdd->setDefaultAction(fields ? actAddField : actAddLink);
    // The popup is rebuilt so that its add command matches the shown tab.
    popMenu->clear();
    popMenu->addActions({fields ? actAddField : actAddLink, actRename, actRemove});
    // The grid switches lists before updateActions, which judges rows by the query now shown.
    m_gridSource->setDataSet(ShownQuery());
    updateActions();
}

void TfrmDlgFieldManager::actAddFieldExecute()
{
    {
        TfrmDlgNewGeneric dialog(this);
        dialog.NewGenericField(FItemType);
    }
    TY3_API_DataRefresh_Refresh(qryGenericFields);
}

void TfrmDlgFieldManager::actAddLinkExecute()
{
    {
        TfrmDlgNewGeneric dialog(this);
        dialog.NewGenericLink(FItemType);
    }
    TY3_API_DataRefresh_Refresh(qryGenericLinks);
}

void TfrmDlgFieldManager::actRemoveExecute()
{
    ty3::DataSet* shown = ShownQuery();
    // Nothing to remove on an empty or closed list; the description of the current row is read
    // before the dialog opens.
    if (!shown->isOpen() || shown->isEmpty())
        return;
    {
        TfrmDlgDeleteGeneric dialog(this);
        if (fieldsShown())
            dialog.DeleteGenericField(currentDescription(), FItemType);
        else
            dialog.DeleteGenericLink(currentDescription(), FItemType);
    }
    TY3_API_DataRefresh_Refresh(shown);
}

// The comparison with the old name is case-insensitive, so renaming "Phone" to "PHONE" skips the
// existence check, which would otherwise find the field itself. Renaming "Phone" to "Fax" is
// refused when "Fax" already exists for the type.
void TfrmDlgFieldManager::actRenameExecute()
{
    ty3::DataSet* shown = ShownQuery();
    if (!shown->isOpen() || shown->isEmpty())
        return;
    const bool fields = fieldsShown();
    const QString old = currentDescription();
    // The box starts empty; refreshing afterwards shows what the list holds in any case.
    const std::optional<QString> name = ty3::prompter().input(
        S("New Field Name"), fields ? S("What would you like to rename the field?")
                                    : S("What would you like to rename the link?"));
    // With no name back from the prompt, nothing is renamed, but the list is still refreshed.
    if (name) {
        const QString caption =
            fields ? S("Unable to rename Custom Field") : S("Unable to rename Hyperlink");
        // A blank name would blank that field on every record of the type, beyond undoing.
        if (name->trimmed().isEmpty()) {
            ty3::prompter().message(S("Please enter a name. The name cannot be blank."), caption,
                                    ty3::Prompter::Icon::Warning);
        } else if (name->compare(old, Qt::CaseInsensitive) != 0 &&
                   (fields ? TY3_API_CustomFields_Exists(*name, FItemType)
                           : TY3_API_Hyperlinks_Exists(*name, FItemType))) {
            ty3::prompter().message(
                fields ? S("A generic custom field of this description already exists. Try "
                           "another name.")
                       : S("A generic hyperlink of this description already exists. Try another "
                           "name."),
                caption, ty3::Prompter::Icon::Warning);
        } else if (fields) {
            TY3_API_CustomFields_Rename(FItemType, old, *name);
        } else {
            TY3_API_Hyperlinks_Rename(FItemType, old, *name);
        }
    }
    TY3_API_DataRefresh_Refresh(shown);
}

// Post and Cancel act on the fields query whichever tab is shown; updateActions enables them from
// that query's edit state too.
void TfrmDlgFieldManager::dxBarDBNavPostClick()
{
    if (qryGenericFields->isEditing())
        qryGenericFields->post();
}

void TfrmDlgFieldManager::dxBarDBNavCancelClick()
{
    qryGenericFields->cancel();
}

void TfrmDlgFieldManager::dxBarDBNavRefreshClick()
{
    TY3_API_DataRefresh_Refresh(ShownQuery());
}

// Unlike Remove, this deletes only the current row of the shown query itself, after a question
// whose default answer is Cancel.
void TfrmDlgFieldManager::deleteGridRow()
{
    ty3::DataSet* shown = ShownQuery();
    if (!shown->isOpen() || shown->isEmpty())
        return;
    if (ty3::prompter().question(S("Delete record?"), QString(),
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    shown->remove();
}

bool TfrmDlgFieldManager::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's own row delete: Ctrl+Delete, with its confirmation.
    if (watched == dxDBGrid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Plain Delete goes on to the view. Ctrl+Delete is consumed even on an empty list, where
        // deleteGridRow does nothing.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            ty3::guard([this] { deleteGridRow(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Rename and Remove need a current row in the shown list. The add actions stay enabled at all
// times.
void TfrmDlgFieldManager::updateActions()
{
    const ty3::DataSet* shown = ShownQuery();
    const bool rows = shown->isOpen() && !shown->isEmpty();
    actRename->setEnabled(rows);
    actRemove->setEnabled(rows);
    dxBarDBNavPost->setEnabled(qryGenericFields->isEditing());
    dxBarDBNavCancel->setEnabled(qryGenericFields->isEditing());
}

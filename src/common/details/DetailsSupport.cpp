/*
 * Helpers shared by the item details pages. They cover page layout (a scroll area around the
 * fields, a description band, a grid in place of the fields) and key filters that move the focus
 * on Enter or explain an empty lookup list. They also wire data-source signals to refresh
 * callbacks: per row, per list and per master dataset, where MasterWatch keeps the connections it
 * makes so it can drop them when the master changes. followTypeList keeps an editable combo in
 * step with a type list and writes its trimmed text back to the page's dataset. The rest compares
 * and reads values with null handling, and writes journal entries and service logs, honouring the
 * program profile and the current user.
 */
#include "common/details/DetailsSupport.h"

#include "api/Connection.h"
#include "api/TY3_API_Common.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Journal.h"
#include "api/TY3_API_ProgramHooks.h"
#include "api/TY3_Constants.h"
#include "common/DetailsTemplate.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/LookupCombo.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

namespace ty3::details {

namespace {

/// Moves the focus on when Enter is pressed in a single-line box.
class QuickTyper final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter alone, or with only the keypad flag, moves the focus; Shift, Ctrl or Alt with
        // Enter passes through untouched.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w)
            return false;
        // What Tab does, so the order is the page's own tab order.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
        // The Enter press is consumed, so a box that would act on Enter never sees it.
        return true;
    }
};

/// Shows a lookup box's hint for a key typed while its list is empty.
class EmptyListHelp final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        // These keys keep their normal meaning even in an empty box.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        default:
            break;
        }
        // Characters only: a modifier or a cursor key alone asks for nothing.
        if (key->text().isEmpty() && key->key() != Qt::Key_Delete)
            return false;
        auto* combo = qobject_cast<LookupCombo*>(watched);
        // A filled list, or a watched object that is no LookupCombo, takes keys as usual.
        if (!combo || combo->count() > 0)
            return false;
        if (key->key() == Qt::Key_Delete)
            return false; // clearing an empty box is harmless
        CheckHelpNeeded(combo);
        // The key is eaten, so nothing is typed into a box whose list offers no choice.
        return true;
    }
};

QStringList descriptions(const DataSource* list)
{
    QStringList out;
    const DataSet* ds = list ? list->dataSet() : nullptr;
    // No list, a closed dataset or no Description column all give an empty list.
    if (!ds || !ds->isOpen())
        return out;
    const int column = ds->fieldIndex(QStringLiteral("Description"));
    if (column < 0)
        return out;
    for (int r = 0; r < ds->recordCount(); ++r) {
        const QVariant v = ds->valueAt(r, column);
        // A row still being typed in the type manager has no text yet.
        if (!v.isNull() && !v.toString().isEmpty())
            out.append(v.toString());
    }
    return out;
}

} // namespace

void setTabOrder(std::initializer_list<QWidget*> editors)
{
    // Each editor follows the one before it: for {a, b, c}, Tab goes from a to b and from b to c.
    // One editor or none sets nothing.
    QWidget* before = nullptr;
    for (QWidget* w : editors) {
        if (before)
            QWidget::setTabOrder(before, w);
        before = w;
    }
}

void scrollWhenShort(TfrmDetails* page)
{
    // Does nothing unless the page's layout is a box layout that holds dxLayout.
    auto* outer = page ? qobject_cast<QBoxLayout*>(page->layout()) : nullptr;
    if (!outer)
        return;
    const int at = outer->indexOf(page->dxLayout);
    if (at < 0)
        return;
    outer->removeWidget(page->dxLayout);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("scrDetails"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page->dxLayout);
    // The scroll area takes dxLayout's place and stretch. Because it is widget-resizable, the
    // fields grow with the page and scroll bars appear only when the page is shorter than they
    // are.
    outer->insertWidget(at, scroll, 1);
}

void showDescriptionBand(TfrmDetails* page, QLabel* band)
{
    band->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Mid);
    band->setForegroundRole(QPalette::BrightText);
    band->setContentsMargins(6, 4, 6, 4);
    QFont bold = band->font();
    bold.setBold(true);
    band->setFont(bold);
    // Plain text, so a description containing markup shows literally.
    band->setTextFormat(Qt::PlainText);
    // Index 0 puts the band above everything already in the page layout.
    qobject_cast<QVBoxLayout*>(page->layout())->insertWidget(0, band);
}

void installQuickTyper(QWidget* page)
{
    // Parented to the page, so the filter lives as long as the page. Only line edits and combos
    // that exist at this call get it; editors created later do not.
    auto* typer = new QuickTyper(page);
    typer->setObjectName(QStringLiteral("QuickTyper"));
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        edit->installEventFilter(typer);
    for (QComboBox* combo : page->findChildren<QComboBox*>())
        combo->installEventFilter(typer);
}

void installEmptyListHelp(LookupCombo* combo)
{
    combo->installEventFilter(new EmptyListHelp(combo));
}

bool CheckHelpNeeded(LookupCombo* combo)
{
    if (!combo || combo->count() > 0)
        return false;
    // An empty list counts as needing help and returns true even when the combo has no hint to
    // show.
    if (!combo->emptyHint().isEmpty())
        prompter().message(combo->emptyHint());
    return true;
}

void followTypeList(QComboBox* combo, DataSource* page, const QString& field, DataSource* list)
{
    const auto fill = [combo, list] {
        const QStringList items = descriptions(list);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown.append(combo->itemText(i));
        // Unchanged items leave the combo alone, so the text and cursor position being typed are
        // not disturbed by the list's frequent signals.
        if (shown == items)
            return;
        const QString text = combo->currentText();
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(items);
        // No item is selected after a rebuild, and the text the user had is put back. With signals
        // blocked, the rebuild neither changes the record nor runs trim.
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    };
    if (list) {
        for (auto signal : {&DataSource::reset, &DataSource::opened, &DataSource::closed,
                            &DataSource::posted, &DataSource::deleted, &DataSource::cancelled})
            QObject::connect(list, signal, combo, fill);
        QObject::connect(list, &DataSource::dataSetChanged, combo, fill);
        QObject::connect(list, &DataSource::rowInserted, combo, fill);
        QObject::connect(list, &DataSource::rowRemoved, combo, fill);
        QObject::connect(list, &DataSource::rowChanged, combo, fill);
    }
    fill();

    // The text as the user leaves it or picks it, without surrounding blanks.
    const auto trim = [combo, page, field] {
        DataSet* ds = page ? page->dataSet() : nullptr;
        // Writes only while the page's dataset is being edited and has the field.
        if (!ds || !ds->isEditing() || !ds->hasField(field))
            return;
        const QString text = combo->currentText().trimmed();
        // A blank entry is stored as Null, not as an empty string.
        const QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
        // Writes only when the stored value or its text differs, so an unchanged field is not set
        // again.
        if (differs(ds->value(field), value) || ds->value(field).toString() != text)
            ds->setValue(field, value);
        if (combo->currentText() != text) {
            // Shows the trimmed text without firing activated or edit signals that would run trim
            // again.
            const QSignalBlocker block(combo);
            combo->setEditText(text);
        }
    };
    if (combo->lineEdit())
        QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, handler(trim));
    QObject::connect(combo, &QComboBox::activated, combo, handler(trim));
}

QWidget* typeRow(QComboBox* combo, QToolButton* manager)
{
    auto* panType = named(new QWidget, "panType");
    auto* row = new QHBoxLayout(panType);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    combo->setEditable(true);
    // Typed text is never added to the items, which come only from the type list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    row->addWidget(combo, 1);
    manager->setText(QStringLiteral("..."));
    manager->setToolTip(QStringLiteral("Type Manager"));
    manager->setAutoRaise(true);
    // The manager button takes no focus, so Tab passes from the combo to the next editor.
    manager->setFocusPolicy(Qt::NoFocus);
    row->addWidget(manager);
    return panType;
}

QString shownText(const QComboBox* box)
{
    // Empty when no item is selected, even if text has been typed into an editable box.
    return box && box->currentIndex() >= 0 ? box->currentText() : QString();
}

void copyShownText(DataSet& ds, const QString& field, const QComboBox* box)
{
    const int index = ds.fieldIndex(field);
    // Calculated, lookup and read-only fields are skipped silently.
    if (index < 0 || ds.field(index).kind != DataSet::FieldKind::Data || !ds.field(index).writable)
        return;
    ds.setValue(index, shownText(box));
}

QVariant currentUserID()
{
    if (programProfile().currentUser && CurrentUser)
        return CurrentUser->ID();
    // A null of integer type rather than an invalid variant, for when no user is signed in or the
    // profile keeps no current user.
    return QVariant(QMetaType(QMetaType::Int));
}

bool journalWanted(const QString& optionFlag)
{
    // Both the program profile and the option flag must allow the entry.
    return programProfile().journalEntries && programHooks().OptionFlag(optionFlag);
}

bool serviceWanted(const QString& optionFlag)
{
    return programProfile().serviceLogs && programHooks().OptionFlag(optionFlag);
}

bool hasRow(const DataSet* ds)
{
    return ds && ds->isOpen() && ds->currentRow() >= 0;
}

QString fieldText(const DataSet* ds, const QString& field)
{
    return hasRow(ds) && ds->hasField(field) ? textOf(ds->value(field)) : QString();
}

void followRow(QObject* receiver, DataSource* source, const std::function<void()>& show)
{
    QObject::connect(source, &DataSource::dataChanged, receiver, show);
    QObject::connect(source, &DataSource::reset, receiver, show);
    QObject::connect(source, &DataSource::rowChanged, receiver, show);
    QObject::connect(source, &DataSource::cancelled, receiver, show);
    QObject::connect(source, &DataSource::posted, receiver, show);
}

void followRows(QObject* receiver, DataSource* source, const std::function<void()>& changed)
{
    QObject::connect(source, &DataSource::dataChanged, receiver, changed);
    QObject::connect(source, &DataSource::reset, receiver, changed);
    QObject::connect(source, &DataSource::rowInserted, receiver, changed);
    QObject::connect(source, &DataSource::rowRemoved, receiver, changed);
    QObject::connect(source, &DataSource::stateChanged, receiver, changed);
    QObject::connect(source, &DataSource::dataSetChanged, receiver, changed);
}

QAction* makeAction(QObject* owner, const char* name, const char* caption, const char* hint)
{
    auto* a = new QAction(QString::fromLatin1(caption), owner);
    a->setObjectName(QString::fromLatin1(name));
    // hint must point to a string; an empty one leaves both tips unset.
    if (*hint) {
        a->setToolTip(QString::fromLatin1(hint));
        a->setStatusTip(QString::fromLatin1(hint));
    }
    return a;
}

void showGridInstead(TfrmDetails* page, QToolBar* bar, QWidget* grid)
{
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The customize menu is hidden along with the fields it would arrange.
    page->dxLayout->hide();
    page->mnuDetailsCustomize->setVisible(false);
    auto* main = qobject_cast<QVBoxLayout*>(page->layout());
    main->addWidget(bar);
    main->addWidget(grid, 1);
}

void nameBarButtons(QToolBar* bar)
{
    for (QAction* a : bar->actions()) {
        // Each button takes its action's name plus "Button", so the action actPost gives
        // actPostButton. Separators are skipped, and actions added after this call get no name.
        if (QWidget* button = bar->widgetForAction(a); button && !a->isSeparator())
            button->setObjectName(a->objectName() + QStringLiteral("Button"));
    }
}

void bindPostAndCancel(QObject* receiver, DataSource* source, QAction* post, QAction* cancel)
{
    QObject::connect(post, &QAction::triggered, receiver, handler([source] {
                         // The dataset is looked up when the action fires, so a dataset set on the
                         // source later is the one posted or cancelled.
                         if (DataSet* ds = source->dataSet())
                             ds->post();
                     }));
    QObject::connect(cancel, &QAction::triggered, receiver, handler([source] {
                         if (DataSet* ds = source->dataSet())
                             ds->cancel();
                     }));
}

void MasterWatch::follow(QObject* receiver, const DataSource* source,
                         const std::function<void()>& changed, States states)
{
    const DataSet* ds = source->dataSet();
    DataSource* master = ds ? ds->masterSource() : nullptr;
    // The same master as before keeps the existing connections. A second call with different
    // states therefore changes nothing until the master itself changes.
    if (master == m_master)
        return;
    for (const auto& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    m_master = master;
    // A dataset with no master leaves no connections.
    if (!master)
        return;
    m_connections << QObject::connect(master, &DataSource::reset, receiver, changed)
                  << QObject::connect(master, &DataSource::rowInserted, receiver, changed)
                  << QObject::connect(master, &DataSource::rowRemoved, receiver, changed)
                  << QObject::connect(master, &DataSource::currentRowChanged, receiver, changed);
    // The master's state changes reach changed only when the caller asks for them.
    if (states == States::Followed)
        m_connections << QObject::connect(master, &DataSource::stateChanged, receiver, changed);
    m_connections << QObject::connect(master, &DataSource::dataSetChanged, receiver, changed);
}

bool differs(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    // Invalid and null count as the same: QVariant() against a null int does not differ, while a
    // null against 0 does.
    if (aNull || bNull)
        return aNull != bNull;
    return a != b;
}

QString textOf(const QVariant& v)
{
    return !v.isValid() || v.isNull() ? QString() : v.toString();
}

void writeJournal(const QSqlDatabase& db, const QVariant& AItemID, const QString& ADescription,
                  const QString& ANotes)
{
    TJournalEntry entry;
    entry.FDescription = ADescription;
    // Notes are attached only when there is text.
    if (!ANotes.isEmpty())
        entry.FNotes = QStringList{ANotes};
    entry.FSystem = false;
    entry.FTemplate = false;
    // The entry names the current user as contact only when there is one; otherwise the contact
    // stays unset.
    if (programProfile().currentUser && CurrentUser)
        fromDb(CurrentUser->ID(), entry.FContactID);
    entry.FEventDate = QDateTime::currentDateTime();
    fromDb(AItemID, entry.FItemID);
    TY3_API_Journal_New(entry, db);
}

QString machineText(const QSqlDatabase& db, const QVariant& AMachineID)
{
    if (!AMachineID.isValid() || AMachineID.isNull())
        return QString();
    return textOf(sql::scalar(db, QStringLiteral("SELECT Description FROM Machines WHERE ID=?"),
                              {AMachineID}));
}

QString itemText(const QSqlDatabase& db, const QVariant& AItemID)
{
    if (!AItemID.isValid() || AItemID.isNull())
        return QString();
    const QString type =
        textOf(sql::scalar(db, QStringLiteral("SELECT ItemType FROM Items WHERE ID=?"), {AItemID}));
    // The table comes from the fixed list of item types, never from the row itself.
    const QString table = TY3_API_Common_TableFromTypeStr(type);
    if (table.isEmpty())
        return QString();
    return textOf(sql::scalar(
        db, QStringLiteral("SELECT Description FROM %1 WHERE ID=?").arg(table), {AItemID}));
}

std::unique_ptr<TServiceLog> serviceLog(const QString& ADescription)
{
    auto log = std::make_unique<TServiceLog>();
    log->FSystem = false;
    log->FTemplate = false;
    // As in writeJournal, the serviced-by contact is set only when there is a current user.
    if (programProfile().currentUser && CurrentUser)
        fromDb(CurrentUser->ID(), log->FServicedByID);
    const QDateTime now = QDateTime::currentDateTime();
    // Service and completion dates are the same moment.
    log->FServiceDate = now;
    log->FDateCompleted = now;
    log->FDescription = ADescription;
    return log;
}

void newServiceLogAfterSave(const QSqlDatabase& db, std::unique_ptr<TServiceLog> ALog)
{
    // A missing log, or a profile without service logs, drops the log here.
    if (!ALog || !programProfile().serviceLogs)
        return;
    // Shared so the queued work can be copied; it hands the log on exactly once.
    auto held = std::make_shared<std::unique_ptr<TServiceLog>>(std::move(ALog));
    runAfterCommit(db, [held] {
        if (*held)
            programHooks().NewServiceLog(std::move(*held));
    });
}

void PendingJournal::write(const DataSet& ADataSet)
{
    // The pending texts are emptied before any is written, so a second call writes nothing again.
    // All entries carry the ID of the dataset's current row.
    const auto texts = std::exchange(m_texts, {});
    if (texts.isEmpty())
        return;
    const QVariant id = ADataSet.value(QStringLiteral("ID"));
    for (const auto& [text, notes] : texts)
        writeJournal(ADataSet.database(), id, text, notes);
}

} // namespace ty3::details

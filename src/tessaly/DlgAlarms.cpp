/*
 * Shows the rows of the Alarms table in a grid inside a window of its own. Toolbar and
 * context-menu actions open an alarm's item, remove the alarm, and post, cancel or refresh edits.
 * The Alarm column shows each row's caption and icon in place of its stored kind. The Remind Me
 * column shows a date and time with a "..." button; the button, F2 or F4 put the current row into
 * edit and write the reminder dialog's answer into RemindMe. Every change signal from srcAlarms
 * runs srcAlarmsDataChange, which recomputes which actions are enabled. The query is registered
 * with the alarm refresh listener in the constructor and removed in the destructor.
 */
#include "tessaly/DlgAlarms.h"
#include "api/HelpTopics.h"

#include "api/AlarmProcedures.h"
#include "api/Data_Lookup.h"
#include "api/Dialect.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSource.h"
#include "platform/settings/FormStorage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"
#include "platform/widgets/DataSetModel.h"
#include "platform/widgets/DisplayFormat.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/ToolBarLayout.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgGetDateTime.h"
#include "tessaly/TY3_Alarms.h"
#include "tessaly/TY3_Search.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// Field names used both to read row values and to find grid columns through columnOf, so one
// spelling serves both.
const QString kAlarmType = QStringLiteral("AlarmType");
const QString kItemID = QStringLiteral("ItemID");
const QString kRemindMe = QStringLiteral("RemindMe");
constexpr int kHelpTopic = ty3::help::kAlarms;

// Latin-1 conversion; only ASCII literals are passed here.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

/// An alarm's kind as its picture and text.
class AlarmTypeDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Replaces the cell's text with the caption for the stored kind and adds that kind's 16×16
    // icon. HasDecoration is set by hand because the base class sets it only when the model itself
    // supplies a decoration.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The raw stored kind from ValueRole, not the displayed text.
        const QString type = index.data(ty3::DataSetModel::ValueRole).toString();
        option->text = TY3_Alarms_Caption(type);
        option->icon = TY3_Alarms_Image(TY3_Alarms_ImageIndex(type));
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }
};

/// A cell with a small "..." button at its right edge; a click on the button runs `click`.
class EllipsisDelegate final : public QStyledItemDelegate {
public:
    EllipsisDelegate(std::function<void()> click, QObject* parent)
        : QStyledItemDelegate(parent), m_click(std::move(click))
    {}

    // The rightmost 20 pixels of the cell, at full height, or the whole cell when it is narrower.
    // For example, a cell at x=100 and 160 wide has right()=259, so the button spans x=240..259.
    static QRect buttonRect(const QRect& cell)
    {
        const int w = qMin(cell.width(), 20);
        return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
    }

    // Draws the text in the part of the cell left of the button, then draws a raised push button
    // inset by one pixel.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem text(option);
        // Stops long text from running under the button.
        text.rect.setRight(buttonRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect).adjusted(1, 1, -1, -1);
        button.text = S("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        const QWidget* widget = option.widget;
        // Falls back to the application style when the option carries no widget.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }

    // Widens the hint by the button's full 20 pixels, the most buttonRect ever takes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width() + 20, size.height()};
    }

protected:
    // A reminder is a moment, not a day: the time is shown too.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // An invalid or empty stored value shows a blank cell. Otherwise the text is the
        // application's date format, a space, and the locale's short time.
        const QDateTime at = ty3::dateTimeFromDb(index.data(ty3::DataSetModel::ValueRole));
        option->text = at.isValid() ? at.toString(ty3::display::dateFormat() + QLatin1Char(' ') +
                                                  QLocale().timeFormat(QLocale::ShortFormat))
                                    : QString();
    }

    // Reacts only to a left-button release inside the button. The press is left to the base class,
    // which makes the row current before the release arrives.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                buttonRect(option.rect).contains(mouse->position().toPoint())) {
                // The row is current by now; the dialog opens once the click is over.
                QMetaObject::invokeMethod(
                    parent(), [click = m_click] { click(); }, Qt::QueuedConnection);
                // The release is consumed, so the base delegate does not also handle it.
                return true;
            }
        }
        // Every other event, and any click on the text part, gets the default handling.
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    // Set once at construction; the dialog passes a call to RemindMeButtonClick.
    std::function<void()> m_click;
};

} // namespace

// The member initialisers depend on the header's declaration order: srcAlarms needs qryAlarms, and
// dxDBGrid needs srcAlarms, already built. Reordering the fields in the header would break this.
TfrmDlgAlarms::TfrmDlgAlarms(QObject* AOwner)
    : QWidget(nullptr), tbMain(new QToolBar(S("Alarms"), this)), mnuGrid(new QMenu(this)),
      qryAlarms(new ty3::DataSet(S("qryAlarms"), this)),
      srcAlarms(new ty3::DataSource(S("srcAlarms"), qryAlarms, this)),
      dxDBGrid(new ty3::GridView(srcAlarms, this)),
      FormStorage1(new ty3::FormStorage(this, S(ty3::kProductKey) + S("\\Tessaly"), S("Alarms")))
{
    setObjectName(S("frmDlgAlarms"));
    setWindowTitle(S("Alarms"));
    // A window of its own: it may sit behind the main window.
    setWindowFlag(Qt::Window, true);
    // The window has no Qt parent. Closing it deletes it, and the owner's destroyed signal closes
    // it, which also deletes it. With no owner, it lives until the user closes it.
    setAttribute(Qt::WA_DeleteOnClose, true);
    resize(700, 320);
    if (AOwner)
        connect(AOwner, &QObject::destroyed, this, &QWidget::close);
    FormStorage1->setPlacement(true);

    qryAlarms->setSql(S("Select * From Alarms"));
    // Without dmLookup, no Item lookup field is added.
    if (dmLookup)
        qryAlarms->addLookupField(S("Item"), kItemID, dmLookup->qryItems);

    tbMain->setObjectName(S("tbMain"));
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMain->setIconSize(QSize(16, 16));
    // Builds a toolbar action with a standard icon. It also names the toolbar button "btn" plus
    // the action's name (for example "btnactGo") so the button can be found by name.
    const auto action = [this](const char* name, const char* caption, QStyle::StandardPixmap icon) {
        auto* a = new QAction(style()->standardIcon(icon), S(caption), this);
        a->setObjectName(S(name));
        tbMain->addAction(a);
        if (QWidget* button = tbMain->widgetForAction(a))
            button->setObjectName(S("btn") + S(name));
        return a;
    };
    actGo = action("actGo", "Open alarm item", QStyle::SP_DialogOpenButton);
    actDelete = action("actDelete", "Remove alarm", QStyle::SP_TrashIcon);
    tbMain->addSeparator();
    dxBarDBNavPost = action("dxBarDBNavPost", "Post", QStyle::SP_DialogSaveButton);
    dxBarDBNavCancel = action("dxBarDBNavCancel", "Cancel", QStyle::SP_DialogCancelButton);
    dxBarDBNavRefresh = action("dxBarDBNavRefresh", "Refresh", QStyle::SP_BrowserReload);
    // Added to the window, not the toolbar, so F1 works anywhere in the window and no help button
    // is shown.
    auto* help = new QAction(this);
    help->setObjectName(S("actHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, [] { ty3::desktop().showHelp(kHelpTopic); });
    mnuGrid->setObjectName(S("mnuGrid"));
    // The menu reuses the same action objects, so it follows their enabled state.
    mnuGrid->addActions({actGo, actDelete});

    dxDBGrid->setObjectName(S("dxDBGrid"));
    dxDBGrid->setSettingsKey(S(ty3::kProductKey) + S("\\Grids\\Alarms"));
    ty3::GridColumn item;
    item.field = S("Item");
    item.width = 200;
    ty3::GridColumn type;
    type.field = kAlarmType;
    type.caption = S("Alarm");
    type.width = 250;
    ty3::GridColumn remind;
    remind.field = kRemindMe;
    remind.caption = S("Remind Me");
    remind.width = 160;
    ty3::GridColumn id;
    id.field = kItemID;
    id.width = 60;
    // Columns in order: Item, Alarm, Remind Me, ItemID.
    dxDBGrid->setColumns({item, type, remind, id});
    dxDBGrid->groupPanel()->hide();
    QTreeView* view = dxDBGrid->view();
    view->setIconSize(QSize(16, 16));
    // Each delegate is placed by the column number the model reports for its field, not by a fixed
    // index.
    view->setItemDelegateForColumn(dxDBGrid->model()->columnOf(kAlarmType),
                                   new AlarmTypeDelegate(view));
    view->setItemDelegateForColumn(
        dxDBGrid->model()->columnOf(kRemindMe),
        new EllipsisDelegate(ty3::handler([this] { RemindMeButtonClick(); }), view));
    // Needed for customContextMenuRequested to be emitted.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter catch F2 and F4 before the view handles them.
    view->installEventFilter(this);

    new ty3::ToolBarLayout(tbMain, S(ty3::kProductKey) + S("\\Common\\Alarms"), true, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tbMain);
    layout->addWidget(dxDBGrid, 1);

    connect(actGo, &QAction::triggered, this, ty3::handler([this] { actGoExecute(); }));
    connect(actDelete, &QAction::triggered, this, ty3::handler([this] { actDeleteExecute(); }));
    connect(dxBarDBNavPost, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavPostClick(); }));
    connect(dxBarDBNavCancel, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavCancelClick(); }));
    connect(dxBarDBNavRefresh, &QAction::triggered, this,
            ty3::handler([this] { dxBarDBNavRefreshClick(); }));
    // The view reports the position in viewport coordinates, so the mapping is done from the
    // viewport.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { mnuGrid->popup(view->viewport()->mapToGlobal(at)); });
    connect(dxDBGrid, &ty3::GridView::rowDoubleClicked, this, ty3::handler([this, view] {
                // A quick second click on the Remind Me button is no double-click on the row.
                const QPoint at = view->viewport()->mapFromGlobal(QCursor::pos());
                const QModelIndex cell = view->indexAt(at);
                if (cell.column() == dxDBGrid->model()->columnOf(kRemindMe) &&
                    EllipsisDelegate::buttonRect(view->visualRect(cell)).contains(at))
                    return;
                actGoExecute();
            }));
    // Signals are grouped by signature, since a braced list needs elements of one type. Every
    // group leads to the same recomputation.
    for (auto signal : {&ty3::DataSource::reset, &ty3::DataSource::posted,
                        &ty3::DataSource::cancelled, &ty3::DataSource::deleted})
        connect(srcAlarms, signal, this, [this] { srcAlarmsDataChange(); });
    for (auto signal : {&ty3::DataSource::rowInserted, &ty3::DataSource::rowRemoved,
                        &ty3::DataSource::dataChanged})
        connect(srcAlarms, signal, this, [this] { srcAlarmsDataChange(); });
    connect(srcAlarms, &ty3::DataSource::stateChanged, this, [this] { srcAlarmsDataChange(); });

    // FormCreate.
    qryAlarms->open();
    // The query is registered only after it has been opened.
    if (dmRefresh)
        dmRefresh->FrsAlarms.AddListener(qryAlarms);
    // Sets the action states directly once, instead of relying on a signal from open.
    srcAlarmsDataChange();
}

// Removes the listener before qryAlarms, a child, is deleted by QObject's destructor, which runs
// after this body.
TfrmDlgAlarms::~TfrmDlgAlarms()
{
    if (dmRefresh)
        dmRefresh->FrsAlarms.RemoveListener(qryAlarms);
}

void TfrmDlgAlarms::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centring happens only on the first show; a window shown again after hiding keeps its place.
    if (m_placed)
        return;
    m_placed = true;
    // Centred on the screen unless the user has placed it before.
    if (!FormStorage1->readValue(S("Geometry")).isValid()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmDlgAlarms::closeEvent(QCloseEvent* event)
{
    // A reminder picked but not yet posted is kept rather than lost with the window.
    if (qryAlarms->isEditing() && !ty3::guard([this] { qryAlarms->checkBrowseMode(); })) {
        // The close is refused, so the window stays open with the row still in edit.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// F2 and F4 open the reminder dialog for the current row. Returning true keeps the view from
// acting on the key itself.
bool TfrmDlgAlarms::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dxDBGrid->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F2 || key == Qt::Key_F4) {
            ty3::guard([this] { RemindMeButtonClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// For example, an open query with three rows and no edit enables Go, Delete and Refresh and
// disables Post and Cancel. While a row is in edit, Refresh is disabled.
void TfrmDlgAlarms::srcAlarmsDataChange()
{
    const bool open = qryAlarms->isOpen();
    const bool rows = open && qryAlarms->recordCount() > 0;
    const bool editing = open && qryAlarms->isEditing();
    actGo->setEnabled(rows);
    actDelete->setEnabled(rows);
    dxBarDBNavPost->setEnabled(editing);
    dxBarDBNavCancel->setEnabled(editing);
    dxBarDBNavRefresh->setEnabled(open && !editing);
}

void TfrmDlgAlarms::actGoExecute()
{
    // The double-click handler calls this directly, not through the action, so an empty set or a
    // missing current row must be checked here.
    if (qryAlarms->isEmpty() || qryAlarms->currentRow() < 0)
        return;
    TY3_Search_Open(qryAlarms->value(kItemID));
}

// Answering Yes keeps the kind switched on. Any other answer clears the Options field named after
// the kind, but only for raised kinds and only when dmMain exists.
void TfrmDlgAlarms::actDeleteExecute()
{
    if (qryAlarms->isEmpty() || qryAlarms->currentRow() < 0)
        return;
    const QString type = qryAlarms->value(kAlarmType).toString();
    const auto answer = ty3::prompter().question(
        S("Do you wish to receive reminders of this type in future?"), S("Confirm"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Only a kind the check raises has a flag; the other kinds leave the options as they are.
    if (answer != QMessageBox::Yes && dmMain && ty3::alarms::isRaisedKind(type)) {
        ty3::DataSet* options = dmMain->qryOptions;
        if (!options->isOpen())
            options->open();
        // On failure, the pending Options edit is cancelled and the exception is rethrown, so the
        // alarm is not removed.
        try {
            options->setValue(type, false);
            options->post();
        } catch (...) {
            if (options->isEditing())
                options->cancel();
            throw;
        }
    }
    // A pending, unposted change to this row is discarded before the row is removed.
    if (qryAlarms->isEditing())
        qryAlarms->cancel();
    qryAlarms->remove();
}

// A null answer from the dialog leaves RemindMe unchanged. Either way, the row stays in edit until
// it is posted or cancelled.
void TfrmDlgAlarms::RemindMeButtonClick()
{
    if (qryAlarms->isEmpty() || qryAlarms->currentRow() < 0)
        return;
    if (!qryAlarms->isEditing())
        qryAlarms->edit();
    const QVariant at = TY3_GetReminderDateTime(this);
    if (!at.isNull())
        qryAlarms->setValue(kRemindMe, at);
}

void TfrmDlgAlarms::dxBarDBNavPostClick()
{
    qryAlarms->post();
}

void TfrmDlgAlarms::dxBarDBNavCancelClick()
{
    qryAlarms->cancel();
}

void TfrmDlgAlarms::dxBarDBNavRefreshClick()
{
    TY3_API_DataRefresh_Refresh(qryAlarms);
}

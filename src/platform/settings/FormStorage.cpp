/*
 * Keeps a form's placement and chosen properties across sessions in Settings, under the key path
 * joined with the section. The storage object is a child of the form and filters its events: the
 * first Show restores the stored geometry, main-window state and properties, then queues one more
 * fit to the screen once the window's frame is known, and each Close saves them again. Properties
 * are stored as the object name, a dot and the property name, and are found by object name among
 * the form and its children. Width and height are applied by resizing, through the splitter when
 * the widget sits in one along that direction. fitToScreen() and centreOn() place windows inside a
 * screen's available area.
 */
#include "platform/settings/FormStorage.h"

#include "platform/settings/Settings.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMetaProperty>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace ty3 {

namespace {

// Keys for the form's saveGeometry() and, for a main window, its saveState(), in the form's own
// section.
const QString kGeometry = QStringLiteral("Geometry");
const QString kState = QStringLiteral("State");

QString stateName(const QObject* object, const QString& name)
{
    // An empty name takes the object's own name, so a splitter named split with no name given is
    // stored under split.State.
    return (name.isEmpty() ? object->objectName() : name) + QStringLiteral(".State");
}

// Gives a widget inside a splitter its width (or height) by moving the splitter: the splitter
// would undo a plain resize.
void setSplitterExtent(QSplitter* splitter, QWidget* widget, int extent)
{
    const int at = splitter->indexOf(widget);
    QList<int> sizes = splitter->sizes();
    // A widget not in the splitter, or a splitter with one pane, is left as it is.
    if (at < 0 || sizes.size() < 2)
        return;
    int total = 0;
    for (const int s : sizes)
        total += s;
    // Sizes that add up to zero, as before the splitter has been laid out, fall back to its width
    // or height along its orientation.
    if (total <= 0)
        total = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    extent = qBound(0, extent, total);
    // The difference goes to the next pane, or to the previous one for the last pane: sizes 200,
    // 300 and extent 250 give 250, 250; an extent of 600 is first clamped to 500 and gives 500, 0.
    const int neighbour = at + 1 < sizes.size() ? at + 1 : at - 1;
    sizes[neighbour] = qMax(0, sizes[neighbour] + sizes[at] - extent);
    sizes[at] = extent;
    splitter->setSizes(sizes);
}

// The frame the window manager puts around the window: known once it has been shown, else a
// title bar's height above it.
QMargins frameOf(const QWidget* window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    // Measured only when the outer rectangle truly surrounds the inner one; before the window is
    // shown the two are the same.
    if (outer != inner && outer.contains(inner)) {
        return {inner.left() - outer.left(), inner.top() - outer.top(),
                outer.right() - inner.right(), outer.bottom() - inner.bottom()};
    }
    // Otherwise the style's frame width is taken for the sides and bottom and its title-bar height
    // for the top.
    const int side = window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window);
    return {side, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), side,
            side};
}

} // namespace

QString shownTitle(const QWidget* window)
{
    QString title = window ? window->windowTitle() : QString();
    // Without a display name of its own the program's name is given back, and nothing is added.
    const QString program = QGuiApplication::applicationDisplayName();
    // The display name is added after an em dash only when it differs from the application name
    // and ends no title yet: a title Orders with display name Books becomes Orders, an em dash,
    // and Books.
    if (!program.isEmpty() && program != QCoreApplication::applicationName() &&
        !title.endsWith(program)) {
        if (!title.isEmpty())
            title += QStringLiteral(" \u2014 ");
        title += program;
    }
    return title;
}

int titleWidth(const QWidget* window)
{
    QFont bold = window ? window->font() : QGuiApplication::font();
    bold.setBold(true);
    // The picture, the buttons and the margins of a title bar.
    constexpr int kTitleBarRest = 160;
    // The shown title in the window's font made bold, plus a fixed 160 pixels for the rest of the
    // title bar.
    return QFontMetrics(bold).horizontalAdvance(shownTitle(window)) + kTitleBarRest;
}

void fitToScreen(QWidget* window)
{
    // Maximized and full-screen windows are left where the window system put them.
    if (!window || window->isMaximized() || window->isFullScreen())
        return;
    const QRect inner = window->geometry();
    // The screen under the window's centre comes first, then the window's own screen, then the
    // primary one; with none the window is not moved.
    const QScreen* screen = QGuiApplication::screenAt(inner.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    // The frame is taken off the available area so that the frame too stays on the screen.
    const QRect room = free.marginsRemoved(frame);
    // Never below what the window needs at least, nor above what it may have.
    const QSize size = inner.size()
                           .boundedTo(room.size())
                           .expandedTo(window->minimumSize())
                           .boundedTo(window->maximumSize());
    QPoint at = inner.topLeft();
    // Moved left or up just far enough to end inside the room, yet never before its start: with a
    // room from 0 to 1919 and a width of 800, x 1500 becomes 1120; a window wider than the room
    // keeps its left edge at the room's edge.
    at.setX(qMax(room.left(), qMin(at.x(), room.right() + 1 - size.width())));
    at.setY(qMax(room.top(), qMin(at.y(), room.bottom() + 1 - size.height())));
    const QRect fitted(at, size);
    // Set only when something changed, so a window that already fits gets no move or resize.
    if (fitted != inner)
        window->setGeometry(fitted);
}

void centreOn(QWidget* window, const QWidget* owner)
{
    if (!window)
        return;
    // A missing, hidden or self owner is replaced by the active window, unless that is the window
    // itself.
    if (!owner || !owner->isVisible() || owner == window) {
        owner = QApplication::activeWindow();
        if (owner == window)
            owner = nullptr;
    }
    // The rectangle keeps the window's size and is centred on the owner's frame, or on the
    // screen's available area without a visible owner.
    QRect frame(window->geometry().topLeft(), window->size());
    if (owner && owner->isVisible()) {
        frame.moveCenter(owner->window()->frameGeometry().center());
    } else {
        const QScreen* screen = window->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            frame.moveCenter(screen->availableGeometry().center());
    }
    window->move(frame.topLeft());
    // A window centred on an owner near an edge may run off the screen, so it is fitted inside it
    // afterwards.
    fitToScreen(window);
}

FormStorage::FormStorage(QWidget* form, const QString& keyPath, const QString& section)
    : QObject(form), m_form(form), m_keyPath(keyPath), m_section(section)
{
    // The filter ties restoring and saving to the form's own Show and Close events.
    if (form)
        form->installEventFilter(this);
}

FormStorage::~FormStorage() = default;

QString FormStorage::storageKey() const
{
    // Joined with a backslash: key path Forms and section Orders give Forms\Orders.
    return m_keyPath + QLatin1Char('\\') + m_section;
}

QByteArray FormStorage::qtPropertyName(const QString& storedProperty)
{
    // Only the first letter is lowered: a stored Checked names the property checked and
    // WindowTitle names windowTitle.
    QString name = storedProperty;
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name.toLatin1();
}

QObject* FormStorage::component(const QString& name) const
{
    if (!m_form)
        return nullptr;
    // A stored name may refer to the form itself as well as to any descendant that findChild()
    // finds.
    if (m_form->objectName() == name)
        return m_form;
    return m_form->findChild<QObject*>(name);
}

void FormStorage::save()
{
    if (!m_form)
        return;
    Settings settings(storageKey());
    // Written only with placement on; a QMainWindow also stores its toolbars and dock widgets.
    if (m_placement) {
        settings.writeVariant(kGeometry, m_form->saveGeometry());
        if (const auto* main = qobject_cast<QMainWindow*>(m_form.data()))
            settings.writeVariant(kState, main->saveState());
    }
    for (const QString& stored : m_properties) {
        // The part after the last dot is the property and the rest the object name:
        // main.list.Visible gives main.list and Visible; a name with no dot or a leading dot is
        // skipped.
        const qsizetype dot = stored.lastIndexOf(QLatin1Char('.'));
        QObject* object = component(stored.left(dot));
        if (dot <= 0 || !object)
            continue;
        const QVariant value = object->property(qtPropertyName(stored.mid(dot + 1)));
        // An invalid value, as for a property the object lacks, is not written, so the value
        // stored before stays.
        if (value.isValid())
            settings.writeVariant(stored, value);
    }
    settings.sync();
}

void FormStorage::restore()
{
    if (!m_form)
        return;
    const Settings settings(storageKey());
    if (m_placement) {
        const QByteArray geometry = settings.readVariant(kGeometry).toByteArray();
        // Without stored geometry the form is centred only when centring is on, and otherwise
        // keeps the geometry it was created with.
        if (!geometry.isEmpty())
            m_form->restoreGeometry(geometry);
        else if (m_centre)
            centreOn(m_form, m_owner);
        // Stored on another screen, or a larger one: inside this one.
        if (m_form->isWindow())
            fitToScreen(m_form);
        if (auto* main = qobject_cast<QMainWindow*>(m_form.data())) {
            const QByteArray state = settings.readVariant(kState).toByteArray();
            if (!state.isEmpty())
                main->restoreState(state);
        }
    }
    for (const QString& stored : m_properties) {
        const qsizetype dot = stored.lastIndexOf(QLatin1Char('.'));
        QObject* object = component(stored.left(dot));
        // A property with no stored value keeps the form's own value.
        if (dot <= 0 || !object || !settings.valueExists(stored))
            continue;
        const QByteArray property = qtPropertyName(stored.mid(dot + 1));
        auto* widget = qobject_cast<QWidget*>(object);
        // QWidget's width and height are read-only properties, so they are applied by resizing;
        // inside a splitter of the same direction the splitter's sizes are moved, since it would
        // undo a plain resize.
        if (widget && (property == "width" || property == "height")) {
            const int extent = settings.readInteger(stored, -1);
            // A negative value, or the -1 given back as default, leaves the size alone.
            if (extent < 0)
                continue;
            auto* splitter = qobject_cast<QSplitter*>(widget->parentWidget());
            const Qt::Orientation along = property == "width" ? Qt::Horizontal : Qt::Vertical;
            if (splitter && splitter->orientation() == along)
                setSplitterExtent(splitter, widget, extent);
            else if (along == Qt::Horizontal)
                widget->resize(extent, widget->height());
            else
                widget->resize(widget->width(), extent);
            continue;
        }
        // A property the object does not declare is skipped rather than set as a dynamic property.
        const int index = object->metaObject()->indexOfProperty(property.constData());
        if (index < 0)
            continue;
        const QMetaType type = object->metaObject()->property(index).metaType();
        QVariant value;
        // After a restart every value comes back as text; the wrapper reads it as the type.
        switch (type.id()) {
        case QMetaType::Bool:
            value = settings.readBool(stored);
            break;
        case QMetaType::Int:
            value = settings.readInteger(stored);
            break;
        case QMetaType::Double:
            value = settings.readFloat(stored);
            break;
        case QMetaType::QString:
            value = settings.readString(stored);
            break;
        // Other types are read as stored and converted to the property's type; a value that cannot
        // be converted is skipped.
        default:
            value = settings.readVariant(stored);
            if (!value.convert(type))
                continue;
        }
        object->setProperty(property.constData(), value);
    }
    // Set before restored() is emitted, so a later Show does not restore again; listeners see the
    // form with its stored values in place.
    m_restored = true;
    emit restored();
}

QVariant FormStorage::readValue(const QString& name, const QVariant& defaultValue) const
{
    // Each call opens Settings on the form's key, so these values share one section with the
    // placement and properties.
    return Settings(storageKey()).readVariant(name, defaultValue);
}

void FormStorage::writeValue(const QString& name, const QVariant& value)
{
    Settings(storageKey()).writeVariant(name, value);
}

void FormStorage::saveSplitter(const QSplitter* splitter, const QString& name)
{
    Settings(storageKey()).writeVariant(stateName(splitter, name), splitter->saveState());
}

bool FormStorage::restoreSplitter(QSplitter* splitter, const QString& name) const
{
    const QByteArray state =
        Settings(storageKey()).readVariant(stateName(splitter, name)).toByteArray();
    // An empty state, as when nothing was stored yet, gives false without touching the splitter;
    // otherwise the result of restoreState().
    return !state.isEmpty() && splitter->restoreState(state);
}

void FormStorage::saveHeader(const QHeaderView* header, const QString& name)
{
    Settings(storageKey()).writeVariant(stateName(header, name), header->saveState());
}

bool FormStorage::restoreHeader(QHeaderView* header, const QString& name) const
{
    const QByteArray state =
        Settings(storageKey()).readVariant(stateName(header, name)).toByteArray();
    // As for a splitter: false without a stored state, else the header's own answer.
    return !state.isEmpty() && header->restoreState(state);
}

bool FormStorage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form) {
        // Restored at the first Show rather than at construction, so children and properties set
        // up after the storage was made are in place.
        if (event->type() == QEvent::Show && !m_restored)
            restore();
        if (event->type() == QEvent::Show && !m_refitted) {
            m_refitted = true;
            // Once shown, the window system has put its frame around the window: fitted again
            // with the frame it really has.
            if (m_placement && m_form->isWindow()) {
                // Queued so it runs after this Show has been handled and the window has its real
                // frame; form is checked before use in case the form has gone by then.
                QTimer::singleShot(0, m_form, [form = m_form] {
                    if (form)
                        fitToScreen(form);
                });
            }
        }
        // Each Close saves, so a form shown and closed several times stores its latest state every
        // time.
        if (event->type() == QEvent::Close)
            save();
    }
    // The event is never consumed: the form still handles its Show and Close itself.
    return QObject::eventFilter(watched, event);
}

} // namespace ty3

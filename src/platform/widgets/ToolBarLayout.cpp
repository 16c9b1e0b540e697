/*
 * Keeps a tool bar's visibility and its hidden buttons under a settings key, and lets the user
 * tick buttons on and off from the bar's context menu. The constructor takes the bar's actions as
 * the full set and records each tool button's drop-down menu, popup mode, style and object name.
 * It then reads the kept state. Every later change rebuilds the bar from m_actions less the names
 * in m_hidden, restoring the recorded looks on the new buttons, and then saves straight away.
 */
#include "platform/widgets/ToolBarLayout.h"

#include "platform/settings/Settings.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace ty3 {

namespace {
const QString kVisible = QStringLiteral("Visible");
const QString kHidden = QStringLiteral("Hidden");
} // namespace

ToolBarLayout::ToolBarLayout(QToolBar* bar, const QString& settingsKey, bool shownByDefault,
                             QObject* parent)
    : QObject(parent), m_bar(bar), m_key(settingsKey), m_actions(bar->actions())
{
    setObjectName(QStringLiteral("toolBarLayout"));
    // A button with a drop-down keeps it when it comes back on the bar.
    for (QAction* a : std::as_const(m_actions)) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            m_looks.insert(a, {button->menu(), button->popupMode(), button->toolButtonStyle(),
                               button->objectName()});
    }
    const Settings s(m_key);
    // "a;;b" gives {a, b}; a name not on this bar stays in the set but is not written by the next
    // save.
    for (const QString& name : s.readString(kHidden).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_hidden.insert(name);
    bar->setVisible(s.readBool(kVisible, shownByDefault));
    // With nothing hidden the bar is left exactly as it was built.
    if (!m_hidden.isEmpty())
        rebuild();
    // The layout is there to be found (and changed by hand) from the first showing on.
    if (!s.valueExists(kVisible))
        save();
    // The menu is made anew for each right-click and deleted once it closes.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = createMenu(m_bar);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_bar->mapToGlobal(pos));
    });
}

QToolBar* ToolBarLayout::bar() const
{
    return m_bar;
}

QStringList ToolBarLayout::buttons() const
{
    QStringList out;
    for (const QAction* a : m_actions) {
        // An action without an object name cannot be kept under a name, so it is never listed.
        if (!a->isSeparator() && !a->objectName().isEmpty())
            out.append(a->objectName());
    }
    return out;
}

void ToolBarLayout::setButtonShown(const QString& name, bool shown)
{
    // An unchanged state causes neither a rebuild nor a settings write.
    if (shown == isButtonShown(name))
        return;
    if (shown)
        m_hidden.remove(name);
    else
        m_hidden.insert(name);
    rebuild();
    save();
}

bool ToolBarLayout::isButtonShown(const QString& name) const
{
    return !m_hidden.contains(name);
}

void ToolBarLayout::setBarShown(bool shown)
{
    // m_bar is null once the bar is destroyed; the state is still written, with the bar counted as
    // not shown.
    if (m_bar)
        m_bar->setVisible(shown);
    save();
}

bool ToolBarLayout::isBarShown() const
{
    // isHidden() is true only after an explicit hide, so a bar whose window is not shown yet still
    // counts as shown.
    return m_bar && !m_bar->isHidden();
}

QMenu* ToolBarLayout::createMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuToolBarLayout"));
    for (QAction* a : std::as_const(m_actions)) {
        if (a->isSeparator() || !a->isVisible() || a->objectName().isEmpty())
            continue;
        // The caption the button shows on the bar.
        QAction* item = menu->addAction(QString(a->iconText()).remove(QLatin1Char('&')));
        item->setObjectName(QStringLiteral("show_") + a->objectName());
        item->setCheckable(true);
        item->setChecked(isButtonShown(a->objectName()));
        const QString name = a->objectName();
        // The name is captured by value; each toggle rebuilds the bar and saves.
        connect(item, &QAction::toggled, this, [this, name](bool on) { setButtonShown(name, on); });
    }
    return menu;
}

void ToolBarLayout::rebuild()
{
    if (!m_bar)
        return;
    m_bar->clear();
    QAction* separator = nullptr;
    bool any = false;
    for (QAction* a : std::as_const(m_actions)) {
        if (a->isSeparator()) {
            // A separator is held back until a shown button follows it, so none leads or trails.
            // For A, |, B hidden, |, C, the result is A | C.
            separator = any ? a : nullptr;
            continue;
        }
        if (m_hidden.contains(a->objectName())) {
            // Off the bar, its shortcut still works in the window.
            if (!a->shortcut().isEmpty() && m_bar->parentWidget())
                m_bar->parentWidget()->addAction(a);
            continue;
        }
        // A separator only between two groups that both keep a button.
        if (separator)
            m_bar->addAction(separator);
        separator = nullptr;
        m_bar->addAction(a);
        any = true;
        // Buttons made by addAction() are new widgets; the recorded name, style and drop-down are
        // put back on them.
        const auto look = m_looks.constFind(a);
        if (look == m_looks.cend())
            continue;
        if (auto* button = qobject_cast<QToolButton*>(m_bar->widgetForAction(a))) {
            button->setObjectName(look->objectName);
            button->setToolButtonStyle(look->style);
            // m_looks holds the menu through a QPointer; a menu deleted since is not put back.
            if (look->menu) {
                button->setMenu(look->menu);
                button->setPopupMode(look->mode);
            }
        }
    }
}

void ToolBarLayout::save() const
{
    Settings s(m_key);
    QStringList hidden;
    // Only this bar's names are written, in bar order.
    for (const QString& name : buttons()) {
        if (m_hidden.contains(name))
            hidden.append(name);
    }
    s.writeBool(kVisible, isBarShown());
    s.writeString(kHidden, hidden.join(QLatin1Char(';')));
    s.sync();
}

} // namespace ty3

#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QToolButton>

class QAction;
class QMenu;
class QToolBar;

namespace ty3 {

/// Keeps a tool bar's layout under a settings key: whether the bar is shown ("Visible") and which
/// of its buttons are left off it ("Hidden": their commands' object names, joined by ';').
/// Right-clicking the bar offers its buttons to tick or untick; the choice is kept at once. A
/// button left off the bar takes nothing from its command, which menus still offer.
///
/// Every tool bar whose layout the user keeps goes through here: build the bar whole, then make
/// its layout. A box or button put on the bar as a widget is offered by the name and text of its
/// action (QToolBar::addWidget() returns it): give that action both. A command that is not
/// visible (one the window never shows, or not in the current area) is not offered.
class ToolBarLayout : public QObject {
    Q_OBJECT
public:
    /// Takes the bar's buttons as they stand as the full set, then applies what is kept under
    /// the key; `shownByDefault` says whether the bar shows when nothing is kept.
    ToolBarLayout(QToolBar* bar, const QString& settingsKey, bool shownByDefault,
                  QObject* parent = nullptr);

    QString settingsKey() const { return m_key; }
    QToolBar* bar() const;
    /// The buttons' command names, in bar order (separators left out).
    QStringList buttons() const;
    void setButtonShown(const QString& name, bool shown);
    bool isButtonShown(const QString& name) const;
    void setBarShown(bool shown);
    bool isBarShown() const;

    /// The menu that right-clicking the bar opens (made anew each time).
    QMenu* createMenu(QWidget* parent);

private:
    void rebuild();
    void save() const;

    struct ButtonLook {
        QPointer<QMenu> menu;
        QToolButton::ToolButtonPopupMode mode = QToolButton::DelayedPopup;
        Qt::ToolButtonStyle style = Qt::ToolButtonFollowStyle;
        QString objectName;
    };

    QPointer<QToolBar> m_bar;
    QString m_key;
    QList<QAction*> m_actions; // every button and separator, in order
    QHash<QAction*, ButtonLook> m_looks;
    QSet<QString> m_hidden;
};

} // namespace ty3

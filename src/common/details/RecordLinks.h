#pragma once

#include <QLabel>
#include <QPointer>
#include <QVariant>

#include <functional>

class QAction;
class QMenu;

namespace ty3::details {

/// A label that names another record (a task's item, a service log's machine): navy text and a
/// hand cursor; a double-click opens the record, the pop-up menu offers "Locate" and "Open".
class ItemLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit ItemLinkLabel(QWidget* parent = nullptr);

    /// A long name never widens the page: the label shrinks, its name cut short with "...".
    QSize minimumSizeHint() const override;

signals:
    void doubleClicked();
    void menuRequested(const QPoint& globalPos);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

/// The record labels of a page and their pop-up menu `mnuLookup` ("Locate", "Open"), which act on
/// the label it was opened on through the program's record routing; a double-click on a label
/// opens. The page says which record a label stands for; it answers Null while its data set has
/// no row, and then nothing happens. The menu and the double-click reach the routing from the
/// event loop, after the event that asked, as showing a record may replace the page.
class RecordLinks : public QObject {
    Q_OBJECT
public:
    using IdOf = std::function<QVariant(const ItemLinkLabel* ALabel)>;

    RecordLinks(QWidget* APage, IdOf AIdOf);

    /// A new label of the page, named `AObjectName`.
    ItemLinkLabel* addLabel(const QString& AObjectName);

    /// Shows the label's record in its area of the main window / opens it in its editor, at once.
    void LocateItem(const ItemLinkLabel* ALabel) const;
    void OpenItem(const ItemLinkLabel* ALabel) const;

    /// The label the menu was last opened on.
    ItemLinkLabel* menuLabel() const { return m_menuLabel; }

    QMenu* mnuLookup;
    QAction* mnuLookup_Locate;
    QAction* mnuLookup_Open;

private:
    void route(bool ALocate, const ItemLinkLabel* ALabel) const;

    IdOf m_idOf;
    QPointer<ItemLinkLabel> m_menuLabel;
};

} // namespace ty3::details

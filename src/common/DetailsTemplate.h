#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QFormLayout;
class QMenu;
class QScrollArea;

namespace ty3 {
class DataSet;
class DataSource;
class FieldBinder;
} // namespace ty3

/// A details pane: one data set shown in a layout of labelled editors. Created without parent and
/// given one by its host (a tabbed pane, a sub-item pane, an editor), whose area it fills.
///
/// "Customize..." on the pane's pop-up menu lets the user hide and show the layout's items; the
/// choice is kept under the pane's layout key ("LayoutMachines") below the program's settings key.
class TfrmDetails : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDetails(QWidget* parent = nullptr);
    ~TfrmDetails() override;

    /// Points `srcItem` at the data set. Panes that host further panes pass it on.
    virtual void SetDataSource(ty3::DataSet* ADataset);

    /// Adds a labelled item to the layout (the editor's object name identifies it).
    void addItem(const QString& caption, QWidget* editor);
    /// Adds an item whose caption stands above its editor, across the whole width (a memo).
    void addItemAbove(const QString& caption, QWidget* editor);
    /// The settings sub-key of the layout ("LayoutMachines"); empty keeps nothing.
    void setLayoutKey(const QString& key);
    QString layoutKey() const { return m_layoutKey; }
    /// Hides or shows the item of an editor and remembers the choice.
    void setItemVisible(const QString& editorName, bool visible);
    bool isItemVisible(const QString& editorName) const;

    /// Opens the layout's customisation: a list of its items to tick or untick.
    void mnuDetailsCustomizeClick();

    QWidget* dxLayout;
    /// Holds the layout: a page that does not fit its pane scrolls rather than pressing its
    /// items together. Hidden with the layout (the pages that show a grid instead).
    QScrollArea* scrLayout;
    QFormLayout* dxLayoutGroup_Root;
    ty3::DataSource* srcItem;
    ty3::FieldBinder* binder; // editors of descendants bind to `srcItem` through it
    QMenu* mnuDetails;
    QAction* mnuDetailsCustomize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHidden();
    void storeHidden() const;
    QStringList m_hidden;
    QString m_layoutKey;
};

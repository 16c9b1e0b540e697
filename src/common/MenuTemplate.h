#pragma once

#include "common/DetailsTemplate.h"

#include <QPointer>
#include <QWidget>

class QTabBar;
class QVBoxLayout;

/// A tabbed pane: flat tab buttons over one details pane at a time. The main window's panes build
/// the page of a tab anew on every change; the edit dialogs keep theirs (TfrmDlgMenu).
///
/// A descendant adds or renames tabs in its constructor, answers CreatePane() for its own
/// captions and calls FormCreate() at the end of its constructor, which selects the first tab and
/// builds its page. "Links" and "Custom" are served by the pages registered under those captions,
/// on the current record's links and custom fields that the main data module provides.
///
/// The tab bar cannot refuse a change, so a refused change is put back: while a page is being
/// built (`changing`) or when tabMenuChanging() says no, the previous tab is selected again.
class TfrmMenu : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMenu(QWidget* parent = nullptr);
    ~TfrmMenu() override;

    /// Forgets the current pane, selects tab 0 and builds its page.
    void FormCreate();

    /// Builds the page of the selected tab (tab 0 when none is selected). Returns at once while
    /// a page is being built.
    virtual void tabMenuChange();
    /// Whether the pane may leave tab `from` for tab `to`; refused while `changing` is set.
    virtual bool tabMenuChanging(int from, int to);

    /// The caption of a tab, or empty.
    QString tabCaption(int index) const;
    /// The index of the tab with that caption, -1 when there is none.
    int tabIndex(const QString& caption) const;
    /// Selects a tab the way a click does (the change may be refused); true when it is selected.
    bool selectTab(int index);

    TfrmDetails* currentPane() const { return FCurrentPane; }

    QTabBar* tabMenu;
    /// Set while the page is being rebuilt; tab changes are refused meanwhile.
    bool changing = false;

signals:
    /// After the page of a tab has been shown.
    void paneShown(TfrmDetails* pane);

protected:
    /// The page of one of the descendant's own tab captions, without parent; nullptr for none.
    virtual TfrmDetails* CreatePane(const QString& caption);
    /// Whether the pane hides itself while it rebuilds (the main window's panes do).
    void setHideWhileChanging(bool on) { m_hideWhileChanging = on; }
    /// Gives the pane this form's page area as parent and shows it (nullptr: no pane).
    void ShowPane(TfrmDetails* pane);
    /// The selected tab, with "none selected" taken as tab 0 (which is then selected).
    int ensureSelected();

    QPointer<TfrmDetails> FCurrentPane;
    QWidget* panPage;

private:
    void onCurrentChanged(int index);
    QVBoxLayout* m_pageLayout;
    int m_shownIndex = -1;
    bool m_hideWhileChanging = false;
};

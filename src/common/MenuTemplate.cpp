/*
 * Puts a tab bar over a page area and swaps one details pane into that area for each selected tab.
 * A click reaches onCurrentChanged, which asks tabMenuChanging for consent. It then either puts
 * the previous tab back or records the new index in m_shownIndex and calls tabMenuChange.
 * tabMenuChange frees the old pane, obtains a page by caption (registered pages for Links and
 * Custom, CreatePane for the rest) and hands it to ShowPane. m_shownIndex holds the tab whose page
 * is shown, and signal blockers keep index changes made in code out of that path.
 */
#include "common/MenuTemplate.h"

#include "common/DetailsTemplate.h"
#include "common/FormRegistry.h"
#include "platform/ui/Handler.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

TfrmMenu::TfrmMenu(QWidget* parent)
    : QWidget(parent), tabMenu(new QTabBar(this)), panPage(new QWidget(this)),
      m_pageLayout(new QVBoxLayout(panPage))
{
    setObjectName(QStringLiteral("frmMenu"));
    tabMenu->setObjectName(QStringLiteral("tabMenu"));
    panPage->setObjectName(QStringLiteral("panPage"));
    tabMenu->setDocumentMode(true);
    tabMenu->setExpanding(false);
    tabMenu->setDrawBase(false);
    {
        // Blocked because adding the first tab makes it current, which would otherwise run
        // onCurrentChanged and build a page before the descendant's constructor has finished.
        const QSignalBlocker block(tabMenu);
        for (const char* caption : {"Details", "Links", "Custom"})
            tabMenu->addTab(QString::fromLatin1(caption));
    }
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tabMenu);
    layout->addWidget(panPage, 1);
    connect(tabMenu, &QTabBar::currentChanged, this, &TfrmMenu::onCurrentChanged);
}

TfrmMenu::~TfrmMenu()
{
    // The QPointer is null once the pane has been destroyed elsewhere, and deleting null does
    // nothing.
    delete FCurrentPane.data();
}

void TfrmMenu::FormCreate()
{
    FCurrentPane = nullptr;
    {
        const QSignalBlocker block(tabMenu);
        tabMenu->setCurrentIndex(0);
    }
    // Recorded before building, so that a later click on tab 0 is seen as no change.
    m_shownIndex = tabMenu->currentIndex();
    tabMenuChange();
}

QString TfrmMenu::tabCaption(int index) const
{
    return index >= 0 && index < tabMenu->count() ? tabMenu->tabText(index) : QString();
}

int TfrmMenu::tabIndex(const QString& caption) const
{
    for (int i = 0; i < tabMenu->count(); ++i) {
        if (tabMenu->tabText(i) == caption)
            return i;
    }
    return -1;
}

bool TfrmMenu::selectTab(int index)
{
    tabMenu->setCurrentIndex(index);
    // True only when the bar took the index and onCurrentChanged accepted it. For example, with
    // tab 0 shown, a refused selectTab(2) puts the bar back on 0, so the result is false.
    return tabMenu->currentIndex() == index && m_shownIndex == index;
}

int TfrmMenu::ensureSelected()
{
    // Blocked so that forcing tab 0 does not re-enter onCurrentChanged from inside tabMenuChange.
    if (tabMenu->currentIndex() < 0 && tabMenu->count() > 0) {
        const QSignalBlocker block(tabMenu);
        tabMenu->setCurrentIndex(0);
    }
    m_shownIndex = tabMenu->currentIndex();
    return m_shownIndex;
}

bool TfrmMenu::tabMenuChanging(int, int)
{
    return !changing;
}

void TfrmMenu::onCurrentChanged(int index)
{
    // Nothing to do when the bar reports the tab whose page is already shown.
    if (index == m_shownIndex)
        return;
    bool allowed = false;
    // allowed stays false unless the lambda completes and sets it, so a failing check refuses the
    // change.
    ty3::guard([&] { allowed = tabMenuChanging(m_shownIndex, index); });
    if (!allowed) {
        const QSignalBlocker block(tabMenu);
        // Falls back to tab 0 when the recorded index is out of range, for example -1 before
        // FormCreate has run.
        tabMenu->setCurrentIndex(m_shownIndex >= 0 && m_shownIndex < tabMenu->count() ? m_shownIndex
                                                                                      : 0);
        return;
    }
    // Recorded before the page is built, so a further change during the build is compared against
    // the new tab.
    m_shownIndex = index;
    ty3::guard([this] { tabMenuChange(); });
}

TfrmDetails* TfrmMenu::CreatePane(const QString&)
{
    return nullptr;
}

void TfrmMenu::tabMenuChange()
{
    if (changing)
        return;
    changing = true;
    const bool wasVisible = isVisible();
    if (m_hideWhileChanging && wasVisible)
        hide();
    // Clears changing and shows the form again on every way out of this function, including
    // unwinding.
    struct Done {
        TfrmMenu* self;
        bool show;
        ~Done()
        {
            self->changing = false;
            if (self->m_hideWhileChanging && show)
                self->show();
        }
    } done{this, wasVisible};

    // The previous page is freed before the next one is made, so FCurrentPane is null while the
    // new page is being created.
    delete FCurrentPane.data();
    FCurrentPane = nullptr;
    const QString caption = tabCaption(ensureSelected());
    TfrmDetails* pane = nullptr;
    // These two captions are served by registered pages on the record's links and custom-field
    // data sets; every other caption goes to the descendant's CreatePane.
    if (caption == QLatin1String("Links") || caption == QLatin1String("Custom")) {
        pane = ty3::createPage(caption);
        if (pane)
            pane->SetDataSource(caption == QLatin1String("Links") ? ty3::recordLinks()
                                                                  : ty3::recordCustom());
    } else {
        pane = CreatePane(caption);
    }
    ShowPane(pane);
}

void TfrmMenu::ShowPane(TfrmDetails* pane)
{
    FCurrentPane = pane;
    if (!pane)
        return;
    // A pane is reparented and added to the layout only once; a pane that already lives in panPage
    // is simply shown again.
    if (pane->parentWidget() != panPage) {
        pane->setParent(panPage);
        m_pageLayout->addWidget(pane);
    }
    pane->show();
    emit paneShown(pane);
}

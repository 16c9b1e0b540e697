/*
 * Shows a Qt Help collection in a main window, with contents, index and search tabs beside a
 * browser. The constructor copies the shipped collection and the help files it names into a
 * temporary folder, then opens that copy read-only with a QHelpEngine. It finds the documentation
 * root from the URL of the contents page, and every page is then addressed as that root plus a
 * relative path. A failure along the way is kept in m_error and makes the window invalid instead
 * of throwing. installHelpWindow() registers a desktop viewer that makes one window at the first
 * request and hands each topic number to showTopic().
 */
#include "platform/ui/HelpWindow.h"

#include "platform/settings/FormStorage.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace ty3 {

namespace {

// Pages inside the collection carry this scheme; both the link handler and loadResource() test for
// it.
const QString kHelpScheme = QStringLiteral("qthelp");

/// Shows the pages of the collection; links to anything outside it go to the desktop.
class HelpBrowser final : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), m_engine(engine)
    {
        setObjectName(QStringLiteral("helpBrowser"));
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
            // Links are resolved against the current page, so a relative "other.html" keeps the
            // collection's namespace and folder. With openLinks off, only a qthelp URL stays in
            // the browser; every other link goes to Desktop::openDocument, which refuses programs.
            const QUrl target = source().resolved(link);
            if (target.scheme() == kHelpScheme)
                setSource(target);
            else
                desktop().openDocument(target.toString());
        });
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        // Pages, images and style sheets of the collection come from the engine's compressed
        // files; any other resource is left to QTextBrowser.
        if (name.scheme() == kHelpScheme)
            return m_engine->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine* m_engine;
};

/// Where the working copy of the collection goes: the user's runtime folder, emptied when the
/// session ends, else the temporary folder.
QString workBase()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString withoutFragment(const QString& page)
{
    // Example: "editor.html#types" gives "editor.html"; a page without '#' is returned as it is.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    return hash < 0 ? page : page.left(hash);
}

/// Copies the collection, and the compressed help files it names beside itself, into `into`;
/// the path of the copy, or empty with `error` set.
QString copyCollection(const QFileInfo& shipped, const QTemporaryDir& into, QString& error)
{
    if (!shipped.isFile()) {
        error = HelpWindow::tr("The help file \"%1\" is missing.").arg(shipped.absoluteFilePath());
        return {};
    }
    if (!into.isValid()) {
        error = HelpWindow::tr("No folder for the help could be made: %1").arg(into.errorString());
        return {};
    }
    // The collection always comes first; every entry is a path relative to the collection's
    // folder.
    QStringList files{shipped.fileName()};
    {
        // A second, read-only engine on the shipped file only reads which documentation files are
        // registered; the braces end its life before any file is copied.
        QHelpEngineCore source(shipped.absoluteFilePath());
        source.setReadOnly(true);
        if (!source.setupData()) {
            error = HelpWindow::tr("The help file \"%1\" could not be read: %2")
                        .arg(shipped.absoluteFilePath(), source.error());
            return {};
        }
        for (const QString& ns : source.registeredDocumentations()) {
            const QString relative =
                shipped.dir().relativeFilePath(source.documentationFileName(ns));
            // Only files at or below the collection's folder are copied, keeping their subfolders.
            // Example: with the collection at /opt/help/app.qhc, /opt/help/docs/app.qch gives
            // "docs/app.qch", while a file registered in ../shared, or on another drive where the
            // path stays absolute, is skipped.
            if (!relative.startsWith(QLatin1String("..")) && QDir::isRelativePath(relative))
                files << relative;
        }
    }
    for (const QString& file : files) {
        const QString target = into.filePath(file);
        // Makes the subfolder a nested help file needs; for a file beside the collection the
        // folder exists already.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The first copy that fails ends the whole copy with its message; files copied before it
        // stay in the folder.
        if (!QFile::copy(shipped.dir().filePath(file), target)) {
            error = HelpWindow::tr("The help file \"%1\" could not be copied to \"%2\".")
                        .arg(shipped.dir().filePath(file), target);
            return {};
        }
        // The copies get owner read and write, whatever the shipped permissions were.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    // The engine is pointed at the copy, never at the shipped file.
    return into.filePath(shipped.fileName());
}

// QPointer turns null when the window is deleted, by installHelpWindow() or at quit, so the viewer
// then makes a new one.
QPointer<HelpWindow> g_window;

} // namespace

HelpWindow::HelpWindow(const Setup& setup, QWidget* parent)
    : QMainWindow(parent), m_setup(setup),
      m_workDir(std::make_unique<QTemporaryDir>(workBase() + QStringLiteral("/ty3help-XXXXXX")))
{
    setObjectName(QStringLiteral("frmHelp"));
    // An open help window never keeps a program running once its own windows are closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(setup.title);

    const QFileInfo shipped(setup.collectionFile);
    const QString working = copyCollection(shipped, *m_workDir, m_error);
    // The engine is made even when copying failed (working is then empty), so the widgets below
    // can still be built from it; m_error already says why, and setupData is not tried.
    m_engine = new QHelpEngine(working, this);
    // Nothing is ever written to the collection; the search index lives beside it.
    m_engine->setReadOnly(true);
    if (m_error.isEmpty()) {
        if (!m_engine->setupData()) {
            m_error = m_engine->error();
        } else {
            for (const QString& ns : m_engine->registeredDocumentations()) {
                for (const QUrl& url : m_engine->files(ns, QString(), QStringLiteral("html"))) {
                    const QString path = url.path();
                    if (path.endsWith(QLatin1Char('/') + setup.contentsPage)) {
                        m_root = url.toString(QUrl::RemovePath) +
                                 path.left(path.size() - setup.contentsPage.size());
                        break;
                    }
                }
                if (!m_root.isEmpty())
                    break;
            }
            if (m_root.isEmpty())
                m_error = tr("The help file \"%1\" has no contents page.")
                              .arg(shipped.absoluteFilePath());
        }
    }
    // Only a collection that was copied, set up and holds the contents page is valid; otherwise
    // hasPage(), and with it showPage(), refuses every page, and the search is never indexed.
    m_valid = m_error.isEmpty();

    // Contents, index and search on the left; the page on the right.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitHelp"));
    m_navigation = new QTabWidget(m_splitter);
    m_navigation->setObjectName(QStringLiteral("tabNavigation"));

    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("treeContents"));
    contents->setHeaderHidden(true);
    m_navigation->addTab(contents, tr("Contents"));

    auto* indexPage = new QWidget(m_navigation);
    indexPage->setObjectName(QStringLiteral("tabIndex"));
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* lookFor = new QLabel(tr("&Look for:"), indexPage);
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setObjectName(QStringLiteral("ebIndexFilter"));
    m_indexFilter->setClearButtonEnabled(true);
    lookFor->setBuddy(m_indexFilter);
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("lstIndex"));
    indexLayout->addWidget(lookFor);
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(index);
    m_navigation->addTab(indexPage, tr("Index"));

    auto* searchPage = new QWidget(m_navigation);
    searchPage->setObjectName(QStringLiteral("tabSearch"));
    auto* searchLayout = new QVBoxLayout(searchPage);
    QHelpSearchEngine* search = m_engine->searchEngine();
    search->queryWidget()->setObjectName(QStringLiteral("searchQuery"));
    search->resultWidget()->setObjectName(QStringLiteral("searchResults"));
    searchLayout->addWidget(search->queryWidget());
    searchLayout->addWidget(search->resultWidget(), 1);
    m_navigation->addTab(searchPage, tr("Search"));

    m_browser = new HelpBrowser(m_engine, m_splitter);
    m_splitter->addWidget(m_navigation);
    m_splitter->addWidget(m_browser);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Starting widths in pixels for navigation and page; the restored signal below may replace
    // them with the saved split.
    m_splitter->setSizes({240, 620});
    setCentralWidget(m_splitter);

    auto* bar = addToolBar(tr("Navigation"));
    bar->setObjectName(QStringLiteral("barNavigation"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), tr("Back"));
    m_back->setObjectName(QStringLiteral("actBack"));
    m_back->setShortcut(QKeySequence::Back);
    m_back->setEnabled(false);
    m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), tr("Forward"));
    m_forward->setObjectName(QStringLiteral("actForward"));
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setEnabled(false);
    m_home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("Contents"));
    m_home->setObjectName(QStringLiteral("actContents"));
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    // Contents goes through showPage(), so it does nothing when the contents page is missing.
    connect(m_home, &QAction::triggered, this, [this] { showPage(m_setup.contentsPage); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);
    // The browser tells the new page before source() and documentTitle() give it.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        updateTitle();
        syncContents(url);
    });

    // One slot for every view that yields a URL: the contents tree and the search results.
    const auto show = [this](const QUrl& url) { m_browser->setSource(url); };
    connect(contents, &QHelpContentWidget::linkActivated, this, show);
    // The contents tree exists only once the model signals it, so expanding it and matching it to
    // the page shown wait for that.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, this, [this] {
        m_engine->contentWidget()->expandToDepth(0);
        syncContents(currentUrl());
    });
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& document) { m_browser->setSource(document.url); });
    // A keyword naming several documents opens the first of them; an empty list opens nothing.
    connect(index, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink>& documents) {
                if (!documents.isEmpty())
                    m_browser->setSource(documents.first().url);
            });
    connect(m_indexFilter, &QLineEdit::textChanged, index,
            [index](const QString& text) { index->filterIndices(text); });
    connect(m_indexFilter, &QLineEdit::returnPressed, index,
            &QHelpIndexWidget::activateCurrentItem);
    connect(search->queryWidget(), &QHelpSearchQueryWidget::search, search,
            [search] { search->search(search->queryWidget()->searchInput()); });
    connect(search->resultWidget(), &QHelpSearchResultWidget::requestShowLink, this, show);
    connect(m_navigation, &QTabWidget::currentChanged, this, [this, search](int page) {
        // The full-text index is made once, in the background, when the search is first wanted.
        if (page == 2 && !m_indexed && m_valid) {
            m_indexed = true;
            search->reindexDocumentation();
        }
    });

    resize(900, 640);
    // Centres the window on the primary screen's available area; with no screen it stays where Qt
    // puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // With placement on, FormStorage keeps the window's placement; the splitter sizes are restored
    // when it signals restored, replacing the 240/620 start.
    m_storage = new FormStorage(this, setup.settingsKey, setup.settingsSection);
    m_storage->setPlacement(true);
    connect(m_storage, &FormStorage::restored, this,
            [this] { m_storage->restoreSplitter(m_splitter); });
}

HelpWindow::~HelpWindow()
{
    // The views go before the models of the engine they show, and the engine (with the threads
    // of its search) before the folder its files live in.
    delete m_splitter;
    m_splitter = nullptr;
    // m_workDir is a member and goes only after this body, so the folder outlives the engine.
    delete m_engine;
    m_engine = nullptr;
}

QUrl HelpWindow::pageUrl(const QString& page) const
{
    return QUrl(m_root + page);
}

bool HelpWindow::hasPage(const QString& page) const
{
    // The anchor is no part of the file, so fileData() is asked without it; an empty result counts
    // as no page.
    return m_valid && !page.isEmpty() &&
           !m_engine->fileData(pageUrl(withoutFragment(page))).isEmpty();
}

bool HelpWindow::showPage(const QString& page)
{
    if (!hasPage(page))
        return false;
    m_browser->setSource(pageUrl(page));
    return true;
}

bool HelpWindow::showTopic(int topic)
{
    // A topic missing from topicPages gives an empty page, which hasPage() refuses, so the
    // contents are shown instead.
    const QString page =
        topic == Desktop::kHelpContents ? m_setup.contentsPage : m_setup.topicPages.value(topic);
    bool shown = showPage(page);
    if (!shown) {
        qWarning("ty3::HelpWindow: no help page for topic %d", topic);
        // The result of this fallback is not checked; the window is presented even when neither
        // page exists.
        showPage(m_setup.contentsPage);
    }
    present();
    return shown;
}

QUrl HelpWindow::currentUrl() const
{
    return m_browser->source();
}

QString HelpWindow::currentTitle() const
{
    return m_browser->documentTitle();
}

void HelpWindow::present()
{
    // A modal dialog would keep every other window from input: over one, the help is modal
    // itself until it is closed, and an ordinary window otherwise.
    const Qt::WindowModality wanted =
        QApplication::activeModalWidget() && QApplication::activeModalWidget() != this
            ? Qt::ApplicationModal
            : Qt::NonModal;
    if (windowModality() != wanted) {
        // Qt takes a change of modality only while the window is hidden, so it is hidden here and
        // shown again below.
        hide();
        setWindowModality(wanted);
    }
    // show() would leave a minimized window minimized, so it is restored instead.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // The splitter sizes are saved each time the window is closed by the user, before the base
    // class accepts the close.
    m_storage->saveSplitter(m_splitter);
    QMainWindow::closeEvent(event);
}

void HelpWindow::updateTitle()
{
    const QString page = currentTitle();
    // Example: page "Editor" under the title "Help" gives "Editor - Help"; an untitled page, or
    // one titled like the window, gives "Help" alone.
    setWindowTitle(page.isEmpty() || page == m_setup.title
                       ? m_setup.title
                       : page + QStringLiteral(" - ") + m_setup.title);
}

void HelpWindow::syncContents(QUrl url)
{
    // The contents follow the page, so that the reader sees where it stands.
    QHelpContentWidget* contents = m_engine->contentWidget();
    // Contents entries name whole pages, so the fragment is dropped before the lookup; a page not
    // in the tree leaves the selection as it was.
    url.setFragment(QString());
    const QModelIndex at = contents->indexOf(url);
    if (at.isValid()) {
        contents->setCurrentIndex(at);
        contents->scrollTo(at);
    }
}

void installHelpWindow(const HelpWindow::Setup& setup)
{
    // Another setup, another window.
    delete g_window.data();
    desktop().setHelpViewer([setup](int topic) {
        if (!g_window) {
            // Made with no parent, so it is a top-level window of its own.
            g_window = new HelpWindow(setup);
            // Its working folder goes when the program ends normally.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_window.data(),
                             [] { delete g_window.data(); });
        }
        // An invalid window is kept, so every later request shows the warning again without
        // copying the collection again.
        if (!g_window->isValid()) {
            prompter().message(g_window->errorString(), setup.title, Prompter::Icon::Warning);
            return;
        }
        g_window->showTopic(topic);
    });
}

HelpWindow* installedHelpWindow()
{
    // Null before the first help request and again after the window was deleted.
    return g_window.data();
}

} // namespace ty3

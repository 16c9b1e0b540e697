/*
 * Tests the help window that the programs' help requests reach. initTestCase installs the
 * collection the build made and opens the contents through the desktop; every later test reaches
 * that same window through window(), so each one inherits the page, history and modality the
 * previous one left. The tests check that each topic of the table opens its own page and contents
 * entry, and that an unknown topic falls back to the contents with a warning. Others check the
 * index keywords, full-text search, back and forward, modality over a modal dialog, page text,
 * links and anchors, and a missing collection. A scripted prompter answers for the user, and
 * cleanup fails any test that left a question unanswered.
 */
#include "api/HelpTopics.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QDialog>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

namespace {

namespace help = ty3::help;

// Path of the collection beside the built programs, joined from the compile-time bin directory and
// the file name the help API names; initTestCase fails if nothing is there.
QString collectionFile()
{
    return QStringLiteral(TY3_BIN_DIR "/") + QString::fromLatin1(help::kCollectionFileName);
}

QString pageOf(const QUrl& url)
{
    return url.path().section(QLatin1Char('/'), -1);
}

// The window the programs' help requests reach, made by the first request.
ty3::HelpWindow* window()
{
    return ty3::installedHelpWindow();
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

    // Nothing may ask the user anything here; a help that cannot open would.
    ty3::ScriptedPrompter m_prompter;
    // Declared after m_prompter, so the prompter is built before this scope takes it and is
    // destroyed after the scope ends.
    ty3::ScopedPrompter m_scopedPrompter{m_prompter};

private slots:
    void initTestCase()
    {
        // The programs' own installation, with the collection the build made.
        QVERIFY2(QFileInfo::exists(collectionFile()), qPrintable(collectionFile()));
        // Installation has to come before the first request, since that request is what makes the
        // window.
        TY3_InstallHelp(collectionFile());
        ty3::desktop().showHelp(help::kContents);
        // An empty list of asks shows the installation opened without turning to the user.
        QVERIFY2(m_prompter.asks().isEmpty(), qPrintable(m_prompter.describe()));
        QVERIFY(window());
        QVERIFY2(window()->isValid(), qPrintable(window()->errorString()));
        QVERIFY(window()->isVisible());
        // The help works on a copy of its own: the collection beside the programs is untouched.
        QVERIFY(!window()->engine()->collectionFile().startsWith(QStringLiteral(TY3_BIN_DIR)));
    }

    void cleanup()
    {
        // Read before clearing, and checked only after, so a failing test still leaves an empty
        // prompter for the next one.
        const QString unanswered = ty3test::unansweredAsks(m_prompter);
        m_prompter.clear();
        QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered));
    }

    // One row per table entry, named by its number and page, so a failure names the topic.
    void eachTopicOpensItsOwnPage_data()
    {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        for (const help::Topic& t : help::topics()) {
            QTest::addRow("%d %s", t.number, t.page)
                << t.number << QString::fromLatin1(t.page) << QString::fromLatin1(t.title);
        }
    }
    void eachTopicOpensItsOwnPage()
    {
        QFETCH(int, topic);
        QFETCH(QString, page);
        QFETCH(QString, title);
        // A topic that falls back to the contents says so: that is a failure here.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no help page")));
        // Start elsewhere, so that the page shown is the topic's own doing.
        QVERIFY(window()->showPage(QStringLiteral("performance-tips.html")) ||
                page == QStringLiteral("performance-tips.html"));
        // When the topic's own page is the starting page, move to the contents so the comparison
        // below still proves the topic did the navigating.
        if (page == QStringLiteral("performance-tips.html"))
            window()->showPage(QStringLiteral("index.html"));

        ty3::desktop().showHelp(topic);
        QCOMPARE(pageOf(window()->currentUrl()), page);
        QVERIFY(!window()->browser()->toPlainText().trimmed().isEmpty());
        // Both the browser's title and the window title must come from the topic's page.
        QCOMPARE(window()->currentTitle(), title);
        QVERIFY(window()->windowTitle().startsWith(title));
        QVERIFY(window()->isVisible());
    }

    // Checks that the table has no repeated number, page or title, and that looking a number up
    // returns the table's own entry rather than an equal copy.
    void topicsAreOneTableOfDistinctPages()
    {
        QSet<int> numbers;
        QSet<QString> pages;
        QSet<QString> titles;
        for (const help::Topic& t : help::topics()) {
            QVERIFY2(!numbers.contains(t.number), qPrintable(QString::number(t.number)));
            QVERIFY2(!pages.contains(QString::fromLatin1(t.page)), t.page);
            QVERIFY2(!titles.contains(QString::fromLatin1(t.title)), t.title);
            numbers.insert(t.number);
            pages.insert(QString::fromLatin1(t.page));
            titles.insert(QString::fromLatin1(t.title));
            // Compares addresses, so topic() must point into the table that topics() walks.
            QCOMPARE(help::topic(t.number), &t);
        }
        // Every number the windows ask for is in the table.
        for (const int number : {help::kContents,
                                 help::kSetCurrentUser,
                                 help::kAlarms,
                                 help::kFieldManager,
                                 help::kOptions,
                                 help::kImport,
                                 help::kPerformanceTips,
                                 help::kNetworkEditor,
                                 help::kMachineEditor,
                                 help::kNetworkInstallationEditor,
                                 help::kSoftwareInstallationEditor,
                                 help::kPartEditor,
                                 help::kSoftwareEditor,
                                 help::kMediumEditor,
                                 help::kMiscellanyEditor,
                                 help::kOrganizationEditor,
                                 help::kIndividualEditor,
                                 help::kTaskEditor,
                                 help::kServiceLogEditor,
                                 help::kJournalEditor,
                                 help::kPackageEditor,
                                 help::kMoldwell,
                                 help::kPartTemplates,
                                 help::kMachineTemplates,
                                 help::kPackageTemplates,
                                 help::kNewCustomField,
                                 help::kNewHyperlink,
                                 help::kGenericFields,
                                 help::kRemoveCustom,
                                 help::kRemoveGeneric,
                                 help::kLoan,
                                 help::kReturn,
                                 help::kWriteOff,
                                 help::kRestock,
                                 help::kReportDesigner,
                                 help::kDatabaseLogin,
                                 help::kTransfer,
                                 help::kExport,
                                 help::kBrimfeed,
                                 help::kSearch,
                                 help::kVellumar})
            QVERIFY2(numbers.contains(number), qPrintable(QString::number(number)));
        // Equals the count of constants listed above, so a table entry that none of them names
        // shows up as a larger set.
        QCOMPARE(numbers.size(), 41);
        // A number outside the table gives a null pointer, the case showTopic reports with a
        // warning.
        QCOMPARE(help::topic(9999), nullptr);
    }

    void unknownTopicShowsTheContentsAndSaysSo()
    {
        // Starting away from the contents makes the fallback to index.html visible.
        window()->showPage(QStringLiteral("machine-editor.html"));
        // The warning must match this exact text; any other wording fails the test.
        QTest::ignoreMessage(QtWarningMsg, "ty3::HelpWindow: no help page for topic 9999");
        QVERIFY(!window()->showTopic(9999));
        QCOMPARE(pageOf(window()->currentUrl()), QStringLiteral("index.html"));
        // An unknown page is reported both by the query and by the attempt to show it.
        QVERIFY(!window()->hasPage(QStringLiteral("no-such-page.html")));
        QVERIFY(!window()->showPage(QStringLiteral("no-such-page.html")));
    }

    void contentsAndIndexHoldEveryPage()
    {
        QHelpEngine* engine = window()->engine();
        QHelpContentWidget* contents = engine->contentWidget();
        // The content model fills after the engine has read the collection, so this waits rather
        // than checking once.
        QTRY_VERIFY(contents->model()->rowCount() > 0);
        for (const help::Topic& t : help::topics()) {
            const QUrl url = window()->pageUrl(QString::fromLatin1(t.page));
            // Each topic's page must have an entry in the contents tree.
            QVERIFY2(contents->indexOf(url).isValid(), t.page);
        }
        // Showing a page selects it in the contents.
        ty3::desktop().showHelp(help::kLoan);
        // The selected contents row must follow the page that showHelp opened.
        QHelpContentItem* item = engine->contentModel()->contentItemAt(contents->currentIndex());
        QVERIFY(item);
        QCOMPARE(pageOf(item->url()), QStringLiteral("loan.html"));
        QCOMPARE(item->title(), QStringLiteral("Loan"));

        // The index knows the windows by the names they show.
        QTRY_VERIFY(engine->indexModel()->rowCount() > 0);
        const QStringList keywords = engine->indexModel()->stringList();
        for (const char* name :
             {"Alarms", "Database Login", "Field Manager", "Machine editor", "New Custom Field",
              "Program Options", "Reminder", "Restock", "Search", "Select Machine",
              "Select a contact", "Select data source", "Set Current User", "Template Selection",
              "Tessaly Import", "Type Manager", "Vellumar", "Moldwell"})
            QVERIFY2(keywords.contains(QString::fromLatin1(name)), name);
        // Both windows of the export.
        for (const char* name : {"Select data to Export", "Export Data"})
            QVERIFY2(keywords.contains(QString::fromLatin1(name)), name);
        // A keyword that points into a page reaches its section through the URL's fragment, not a
        // page of its own.
        const QList<QHelpLink> links = engine->documentsForKeyword(QStringLiteral("Type Manager"));
        QCOMPARE(links.size(), 1);
        QCOMPARE(pageOf(links.first().url), QStringLiteral("machine-editor.html"));
        QCOMPARE(links.first().url.fragment(), QStringLiteral("type-manager"));
    }

    void searchFindsTheWords()
    {
        QHelpSearchEngine* search = window()->engine()->searchEngine();
        // The spy is made before the tab is switched, so an indexing signal sent at once is not
        // missed.
        QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
        // Opening the search tab builds the index.
        window()->navigation()->setCurrentIndex(2);
        // Building the search index can take a while; the wait allows up to thirty seconds.
        QVERIFY(indexed.wait(30000));
        QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
        search->search(QStringLiteral("depreciation"));
        QVERIFY(searched.wait(30000));
        QVERIFY(search->searchResultCount() > 0);
        QStringList pages;
        // Asks for every result from the first, so the check below sees all pages that matched.
        for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount()))
            pages << pageOf(r.url());
        QVERIFY2(pages.contains(QStringLiteral("machine-editor.html")),
                 qPrintable(pages.join(' ')));
    }

    void backAndForward()
    {
        // Two requests and one followed link build a history of three pages: machine editor, part
        // editor, then the editors page.
        ty3::desktop().showHelp(help::kMachineEditor);
        ty3::desktop().showHelp(help::kPartEditor);
        // A link within the help.
        window()->browser()->setSource(window()->pageUrl(QStringLiteral("editors.html#archive")));
        QCOMPARE(window()->currentTitle(), QStringLiteral("Working in an editor"));
        // The actions are found by object name; renaming one in the window leaves a null pointer
        // here.
        auto* back = window()->findChild<QAction*>(QStringLiteral("actBack"));
        auto* forward = window()->findChild<QAction*>(QStringLiteral("actForward"));
        QVERIFY(back->isEnabled());
        back->trigger();
        QCOMPARE(pageOf(window()->currentUrl()), QStringLiteral("part-editor.html"));
        back->trigger();
        QCOMPARE(pageOf(window()->currentUrl()), QStringLiteral("machine-editor.html"));
        QVERIFY(forward->isEnabled());
        forward->trigger();
        QCOMPARE(pageOf(window()->currentUrl()), QStringLiteral("part-editor.html"));
        // The contents action returns to the contents page, whose title is the help's own.
        window()->findChild<QAction*>(QStringLiteral("actContents"))->trigger();
        QCOMPARE(window()->currentTitle(), QStringLiteral("Tessaly Help"));
    }

    void overAModalDialogTheHelpTakesInput()
    {
        // A modal dialog shuts every other window off: help asked for there is modal too, and an
        // ordinary window again once the dialog has gone.
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        // Waits until Qt reports the dialog as the active modal widget before asking for help.
        QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
        ty3::desktop().showHelp(help::kDatabaseLogin);
        // While the dialog shuts other windows off, the help must be application modal too, or it
        // could not take input.
        QCOMPARE(window()->windowModality(), Qt::ApplicationModal);
        QVERIFY(window()->isVisible());
        window()->close();
        dialog.close();
        // Both windows are closed and the dialog must be gone before the next request, which is
        // expected to be non-modal again.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        ty3::desktop().showHelp(help::kContents);
        QCOMPARE(window()->windowModality(), Qt::NonModal);
        QVERIFY(window()->isVisible());
    }

    void pagesSpeakOfTessalyAlone()
    {
        // Words of another platform or product have no place in the pages.
        const QRegularExpression foreign(
            QStringLiteral("\\b(Windows|registry|CHM|HTML Help|Delphi|Jet|MDAC|ADO|VCL)\\b"));
        QHelpEngine* engine = window()->engine();
        int pages = 0;
        // Walks every HTML file of every registered documentation, not only the topics' pages.
        for (const QString& ns : engine->registeredDocumentations()) {
            for (const QUrl& url : engine->files(ns, QString(), QStringLiteral("html"))) {
                const QString text = QString::fromUtf8(engine->fileData(url));
                const QRegularExpressionMatch m = foreign.match(text);
                QVERIFY2(!m.hasMatch(),
                         qPrintable(pageOf(url) + QStringLiteral(": ") + m.captured(0)));
                ++pages;
            }
        }
        // More pages than topics proves the loop read the whole set rather than an empty file
        // list.
        QVERIFY(pages > int(help::topics().size()));
    }

    void linksReachTheirPagesAndAnchors()
    {
        // The build checks that linked pages exist; the anchors are checked here, in the pages'
        // links and in the index.
        QHelpEngine* engine = window()->engine();
        QList<QUrl> targets;
        // Takes the quoted target of every href attribute in the page text.
        const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
        for (const QString& ns : engine->registeredDocumentations()) {
            for (const QUrl& url : engine->files(ns, QString(), QStringLiteral("html"))) {
                const QString text = QString::fromUtf8(engine->fileData(url));
                for (const QRegularExpressionMatch& m : href.globalMatch(text))
                    targets << url.resolved(QUrl(m.captured(1)));
            }
        }
        // Index entries are targets too, so their fragments are checked with the links.
        for (const QString& keyword : engine->indexModel()->stringList()) {
            for (const QHelpLink& link : engine->documentsForKeyword(keyword))
                targets << link.url;
        }
        // Guards against a pattern that matches nothing, which would make the loop below pass
        // trivially.
        QVERIFY(targets.size() > 100);
        int anchors = 0;
        for (const QUrl& target : targets) {
            // Only links into the help are checked; other schemes point outside the collection.
            if (target.scheme() != QStringLiteral("qthelp"))
                continue;
            QUrl page = target;
            // fileData reads a file, so the fragment is dropped before reading and checked
            // separately.
            page.setFragment(QString());
            const QString text = QString::fromUtf8(engine->fileData(page));
            QVERIFY2(!text.isEmpty(), qPrintable(target.toString()));
            if (target.hasFragment()) {
                ++anchors;
                // The anchor must appear in exactly this form; a section marked another way does
                // not count.
                QVERIFY2(text.contains(QStringLiteral("<a name=\"%1\">").arg(target.fragment())),
                         qPrintable(target.toString()));
            }
        }
        // Makes sure at least one fragment was actually checked.
        QVERIFY(anchors > 0);
    }

    // Runs last, as Qt Test calls slots in the order declared, and it reinstalls the help with a
    // collection that does not exist, leaving the installed window hidden and not valid for any
    // test after it.
    void aMissingCollectionIsReported()
    {
        ty3::HelpWindow::Setup setup;
        setup.collectionFile = ty3test::tempRoot() + QStringLiteral("/none/TSY.qhc");
        setup.contentsPage = QStringLiteral("index.html");
        setup.title = QStringLiteral("Tessaly Help");
        {
            // Made in its own scope, so this window is destroyed before the installation below
            // makes the one window() returns.
            ty3::HelpWindow missing(setup);
            QVERIFY(!missing.isValid());
            QVERIFY(missing.errorString().contains(QStringLiteral("missing")));
            // The warning carries help::kMachineEditor's number, the topic asked for below.
            QTest::ignoreMessage(QtWarningMsg, "ty3::HelpWindow: no help page for topic 40");
            QVERIFY(!missing.showTopic(help::kMachineEditor));
        }

        // Through the programs' installation the user is told, and no empty window shows.
        m_prompter.clear();
        TY3_InstallHelp(setup.collectionFile);
        ty3::desktop().showHelp(help::kMachineEditor);
        // Exactly one message reaches the user, with the help's title as caption and the missing
        // file's path in its text.
        QCOMPARE(m_prompter.asks().size(), 1);
        QCOMPARE(m_prompter.asks().first().caption, QStringLiteral("Tessaly Help"));
        QVERIFY(m_prompter.asks().first().text.contains(setup.collectionFile));
        QVERIFY(window());
        // The window exists but stays hidden, so the user sees the message and no empty help.
        QVERIFY(!window()->isVisible());
    }
};

TY3_TEST_MAIN(TestHelp)
#include "tst_help.moc"

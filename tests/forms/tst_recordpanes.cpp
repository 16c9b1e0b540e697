// The tabbed record panes as a family: each member's tabs and the page and data set behind each,
// pages made through the registry by class name and rebuilt on every tab change, tabs whose page
// is not registered, and "Links" and "Custom" served by the base.

#include "common/FormRegistry.h"
#include "common/menus/Menu_Records.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemDataSet.h"
#include "support/TestMain.h"

#include <QHash>
#include <QPointer>
#include <QTabBar>

#include <memory>

namespace {

// Turns a UTF-8 literal into a QString; every caption, class name and query name in this test goes
// through it.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

/// A page standing in for a kind's own page: named after the class it is registered under.
class StandInPage : public TfrmDetails {
public:
    // The object name is the class the page was registered under, so a test can tell which factory
    // built the current page by comparing `currentPane()->objectName()`.
    explicit StandInPage(const QString& className) { setObjectName(className); }
};

// Each page class that a member's own tab names. `init` registers a counting factory for each one.
// `TfrmDetails_Financials` and `TfrmDetails_Container_Software` each appear once here but back
// tabs in two members.
const char* const kPageClasses[] = {"TfrmDetails_Machines",
                                    "TfrmDetails_Financials",
                                    "TfrmDetails_Machines_Parts",
                                    "TfrmDetails_Container_Software",
                                    "TfrmDetails_Machines_Peripherals",
                                    "TfrmDetails_Machines_Networks",
                                    "TfrmDetails_Parts",
                                    "TfrmDetails_Software",
                                    "TfrmDetails_Software_Media",
                                    "TfrmDetails_Miscellany",
                                    "TfrmDetails_Miscellany_Uses",
                                    "TfrmDetails_Networks",
                                    "TfrmDetails_Organisations",
                                    "TfrmDetails_Individuals",
                                    "TfrmDetails_Tasks",
                                    "TfrmDetails_Servicing",
                                    "TfrmDetails_Journal",
                                    "TfrmDetails_Packages"};

/// How many pages of each class were made.
QHash<QString, int>& made()
{
    // A function-local static, so counts survive across test functions; `init` clears it so that
    // each test counts from zero.
    static QHash<QString, int> counts;
    return counts;
}

} // namespace

class TestRecordPanes : public QObject {
    Q_OBJECT

    QObject m_owner;
    // One data set per query name, each owned by `m_owner`. `query` hands back the same pointer
    // for a name every time, so comparing with `query(dataSet)` checks identity, not equal
    // contents.
    QHash<QString, ty3::MemDataSet*> m_queries;

    // Builds a data set lazily on first request: it has one Integer field `ID` and is opened
    // before it is cached. Later calls with the same name return the cached object.
    ty3::MemDataSet* query(const QString& name)
    {
        if (!m_queries.contains(name)) {
            auto* ds = new ty3::MemDataSet(name, &m_owner);
            ds->addField(S("ID"), ty3::FieldType::Integer);
            ds->open();
            m_queries.insert(name, ds);
        }
        return m_queries.value(name);
    }

    // Captures `this`, so a pane given this resolver must not outlive the test object.
    TfrmMenu_Records::DataSetResolver resolver()
    {
        return [this](const QString& name) { return query(name); };
    }

private slots:
    // Runs before every test function and re-registers everything, because `cleanup` clears the
    // registries. `Links` and `Custom` are registered under their captions rather than a class
    // name.
    void init()
    {
        made().clear();
        for (const char* c : kPageClasses) {
            const QString name = S(c);
            // `name` is captured by value, so each factory counts under its own class and names
            // its page after it.
            ty3::registerPage(name, [name] {
                ++made()[name];
                return new StandInPage(name);
            });
        }
        ty3::registerPage(S("Links"), [] { return new StandInPage(S("frmDetails_Links")); });
        ty3::registerPage(S("Custom"), [] { return new StandInPage(S("frmDetails_Custom")); });
        // The first provider backs the `Links` tab and the second backs `Custom`, as `members`
        // checks against `qryLinks` and `qryCustom`.
        ty3::setRecordDetailData(
            {[this] { return query(S("qryLinks")); }, [this] { return query(S("qryCustom")); }});
    }

    // Clearing after each test stops the reduced registry in `unregisteredPageShowsNothing` from
    // leaking into later tests.
    void cleanup() { ty3::clearFormRegistries(); }

    // Every member: its tabs in order and, for each of its own, the page class and the query.
    void members_data()
    {
        QTest::addColumn<QString>("className");
        // For example, `Details=TfrmDetails_Machines@qryMachines` means the caption `Details`, the
        // page class `TfrmDetails_Machines` and the query `qryMachines`.
        QTest::addColumn<QStringList>("tabs"); // "caption=page class@query"
        const auto row = [](const char* cls, QStringList tabs) {
            QTest::newRow(cls) << S(cls) << tabs;
        };
        row("TfrmMenu_Machines",
            {S("Details=TfrmDetails_Machines@qryMachines"),
             S("Financials=TfrmDetails_Financials@qryMachines"),
             S("Components=TfrmDetails_Machines_Parts@qryMacParts"),
             S("Software=TfrmDetails_Container_Software@qryMacSoftware"),
             S("Peripherals=TfrmDetails_Machines_Peripherals@qryMacPeripherals"),
             S("Networks=TfrmDetails_Machines_Networks@qryMacNetworks")});
        row("TfrmMenu_Parts", {S("Details=TfrmDetails_Parts@qryParts"),
                               S("Financials=TfrmDetails_Financials@qryParts")});
        row("TfrmMenu_Software", {S("Details=TfrmDetails_Software@qrySoftware"),
                                  S("Media=TfrmDetails_Software_Media@qrySoftMedia")});
        row("TfrmMenu_Miscellany", {S("Details=TfrmDetails_Miscellany@qryMiscellany"),
                                    S("Usage=TfrmDetails_Miscellany_Uses@qryMiscUses")});
        row("TfrmMenu_Networks", {S("Details=TfrmDetails_Networks@qryNetworks")});
        row("TfrmMenu_Organisations", {S("Details=TfrmDetails_Organisations@qryOrganisations")});
        row("TfrmMenu_Individuals", {S("Details=TfrmDetails_Individuals@qryIndividuals")});
        row("TfrmMenu_Tasks", {S("Details=TfrmDetails_Tasks@qryTasks")});
        row("TfrmMenu_Servicing", {S("Details=TfrmDetails_Servicing@qryService")});
        row("TfrmMenu_Journal", {S("Details=TfrmDetails_Journal@qryJournal")});
        row("TfrmMenu_Packages", {S("Details=TfrmDetails_Packages@qryPackages"),
                                  S("Software=TfrmDetails_Container_Software@qryPacSoftware")});
    }
    void members()
    {
        QFETCH(QString, className);
        QFETCH(QStringList, tabs);
        // The class must be listed as a member, otherwise `Create` is expected to refuse it.
        QVERIFY(TfrmMenu_Records::MemberClasses().contains(className));
        std::unique_ptr<TfrmMenu_Records> pane(TfrmMenu_Records::Create(className, resolver()));
        QVERIFY(pane);
        QCOMPARE(pane->ClassName(), className);
        // The object name drops the leading `T`: `TfrmMenu_Machines` becomes `frmMenu_Machines`.
        QCOMPARE(pane->objectName(), className.mid(1));

        QStringList captions;
        // Keeps the text before the first `=`, which is the caption.
        for (const QString& t : tabs)
            captions << t.section(u'=', 0, 0);
        QStringList shown;
        for (int i = 0; i < pane->tabMenu->count(); ++i)
            shown << pane->tabMenu->tabText(i);
        // `Links` and `Custom` always come after the member's own tabs, in that order.
        QCOMPARE(shown, captions + QStringList({S("Links"), S("Custom")}));

        // The first tab's page is there at once; each tab builds its own page on its query.
        QCOMPARE(pane->tabMenu->currentIndex(), 0);
        for (int i = 0; i < tabs.size(); ++i) {
            // Worked example: `section('=', 1)` gives `TfrmDetails_Machines@qryMachines`, then
            // `section('@', 0, 0)` gives `TfrmDetails_Machines`. The next line takes `qryMachines`
            // from after the `@`.
            const QString pageClass = tabs[i].section(u'=', 1).section(u'@', 0, 0);
            const QString dataSet = tabs[i].section(u'@', 1);
            QCOMPARE(pane->PageClass(captions[i]), pageClass);
            QCOMPARE(pane->PageDataSet(captions[i]), dataSet);
            QVERIFY(pane->selectTab(i));
            QVERIFY(pane->currentPane());
            QCOMPARE(pane->currentPane()->objectName(), pageClass);
            // Pointer identity: the page must sit on the exact data set the resolver handed out
            // for that name.
            QCOMPARE(pane->currentPane()->srcItem->dataSet(), query(dataSet));
        }
        QVERIFY(pane->selectTab(pane->tabIndex(S("Links"))));
        QCOMPARE(pane->currentPane()->srcItem->dataSet(), query(S("qryLinks")));
        // `Links` has no page class of its own even though its page is built; its data set comes
        // from `setRecordDetailData`.
        QVERIFY(pane->PageClass(S("Links")).isEmpty());
        QVERIFY(pane->selectTab(pane->tabIndex(S("Custom"))));
        QCOMPARE(pane->currentPane()->srcItem->dataSet(), query(S("qryCustom")));
    }

    void onlyTheFamily()
    {
        // Eleven matches the eleven rows of `members_data`, so those rows cover the whole family.
        QCOMPARE(TfrmMenu_Records::MemberClasses().size(), 11);
        // Names outside the family, including the base `TfrmMenu`, give no pane.
        QVERIFY(!TfrmMenu_Records::Create(S("TfrmMenu_Software_Installs"), resolver()));
        QVERIFY(!TfrmMenu_Records::Create(S("TfrmMenu"), resolver()));
    }

    // Components to Peripherals and back: a new page each time, the old one freed.
    void tabChangesRebuildThePage()
    {
        std::unique_ptr<TfrmMenu_Records> pane(
            TfrmMenu_Records::Create(S("TfrmMenu_Machines"), resolver()));
        // Shown, so that the visibility check on the built page below means something.
        pane->show();
        const int components = pane->tabIndex(S("Components"));
        const int peripherals = pane->tabIndex(S("Peripherals"));
        // A `QPointer` turns null when its page is deleted, so `!details` below proves the tab
        // change freed the old page.
        QPointer<TfrmDetails> details = pane->currentPane();
        QVERIFY(pane->selectTab(components));
        QVERIFY(!details);
        QPointer<TfrmDetails> first = pane->currentPane();
        QVERIFY(first && first->isVisible());
        QVERIFY(pane->selectTab(peripherals));
        QVERIFY(!first);
        QVERIFY(pane->selectTab(components));
        QVERIFY(pane->currentPane());
        // `TfrmDetails_Machines_Parts` was built twice (first and third selection) and
        // `TfrmDetails_Machines_Peripherals` once, so returning to a tab rebuilds rather than
        // reuses its page.
        QCOMPARE(made().value(S("TfrmDetails_Machines_Parts")), 2);
        QCOMPARE(made().value(S("TfrmDetails_Machines_Peripherals")), 1);
        // After three changes only the current page is left as a child.
        QCOMPARE(pane->findChildren<TfrmDetails*>().size(), 1);
        QVERIFY(pane->isVisible());
        QVERIFY(!pane->changing);

        // Refused while a page is being built.
        pane->changing = true;
        // With `changing` set, the index change is reverted and the tab stays on `components`.
        pane->tabMenu->setCurrentIndex(peripherals);
        QCOMPARE(pane->tabMenu->currentIndex(), components);
        pane->changing = false;
    }

    // A tab whose page is not registered yet shows an empty page; the others still work.
    void unregisteredPageShowsNothing()
    {
        // Drops `init`'s registrations so that only the Parts page exists. `Financials`, `Links`
        // and `Custom` then have no factory.
        ty3::clearFormRegistries();
        ty3::registerPage(S("TfrmDetails_Parts"),
                          [] { return new StandInPage(S("TfrmDetails_Parts")); });
        std::unique_ptr<TfrmMenu_Records> pane(
            TfrmMenu_Records::Create(S("TfrmMenu_Parts"), resolver()));
        QVERIFY(pane->currentPane());
        QVERIFY(pane->selectTab(pane->tabIndex(S("Financials"))));
        // No page and no leftover child: the previous page was freed even though nothing replaced
        // it.
        QVERIFY(!pane->currentPane());
        QVERIFY(pane->findChildren<TfrmDetails*>().isEmpty());
        QVERIFY(pane->selectTab(pane->tabIndex(S("Links"))));
        QVERIFY(!pane->currentPane());
        // Going back to a registered tab builds its page again.
        QVERIFY(pane->selectTab(0));
        QCOMPARE(pane->currentPane()->objectName(), S("TfrmDetails_Parts"));
        // Without a main data module the page has nothing to show, and says so by having none.
        std::unique_ptr<TfrmMenu_Records> bare(TfrmMenu_Records::Create(
            S("TfrmMenu_Parts"), [](const QString&) -> ty3::DataSet* { return nullptr; }));
        QVERIFY(bare->currentPane());
        // The page is still built; only its source has no data set.
        QVERIFY(!bare->currentPane()->srcItem->dataSet());
    }
};

TY3_TEST_MAIN(TestRecordPanes)
#include "tst_recordpanes.moc"

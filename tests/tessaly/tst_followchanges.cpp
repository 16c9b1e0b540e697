// Lists and drop-downs follow what others write, on both engines: rows that another program
// (the file import, the transfer) or another area's save adds to the database show in the
// current area's list and in the Location, User and Vendor boxes of its details page at the next
// refresh tick, or when the user presses Refresh, without refreshing another area first.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Machines.h"
#include "common/menus/Menu_Records.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/LookupCombo.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAction>

using fixtures::S;

namespace {

enum class Change { Location, User, Vendor, Machine, Part, VendorSavedInItsArea };
enum class See { RefreshButton, RefreshTick, AtOnce };

// Collects the box's item texts in index order, so a check can test membership and print the whole
// list when it fails.
QStringList entries(const ty3::LookupCombo* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// QTest::addColumn<Change>, addColumn<See> and QFETCH need both enums registered as metatypes.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(See)

class TestFollowChanges : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    // A second connection, cloned from m_db under the name "other client". Rows written through it
    // come from outside the window's data modules, the way another program's would.
    QSqlDatabase m_other;
    // Each module is built in rowsWrittenElsewhereShow and released by cleanup in the reverse of
    // its creation order.
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

    /// A record written by another client: its own connection, its own Items row.
    int writeElsewhere(const QString& itemType, const QString& table, const QString& description,
                       const QStringList& flags = {})
    {
        // Inserts the shared Items row first and takes its ID from RETURNING. The kind's own table
        // then gets a row with that same ID, so the two rows pair up the way the application's
        // records do.
        const int id =
            ty3::sql::scalar(m_other, S("INSERT INTO Items (ItemType) VALUES (?) RETURNING ID"),
                             {itemType})
                .toInt();
        // Columns and values grow in step. Each flag adds one column with the value true, so the
        // placeholder count below always matches.
        QStringList columns{S("ID"), S("Description")};
        QVariantList values{id, description};
        for (const QString& f : flags) {
            // Flag names are quoted by the dialect of m_other, so a flag named User, an SQL
            // keyword, works as a column on both engines.
            columns << ty3::Dialect::forDatabase(m_other).quoteIdentifier(f);
            values << true;
        }
        // For the User case this runs INSERT INTO Contacts (ID,Description,<quoted User>) VALUES
        // (?,?,?) with id, "New starter" and true.
        ty3::sql::exec(
            m_other,
            S("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(u','), QStringList(columns.size(), S("?")).join(u',')),
            values);
        return id;
    }

private slots:
    void initTestCase()
    {
        // The locale is fixed once for the whole run, so formatting does not depend on the machine
        // running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterTessalyForms();
    }

    void cleanup()
    {
        // Windows are finished before anything they use is freed.
        finishWindows();
        m_window.reset();
        // CurrentUser is a global raw pointer. It is deleted and nulled so the next row builds its
        // own user.
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        // The handle must be dropped before removeDatabase. Otherwise Qt reports the named
        // connection as still in use and keeps it.
        m_other = QSqlDatabase();
        QSqlDatabase::removeDatabase(S("other client"));
        m_db = QSqlDatabase();
    }

    // Each engine gets five changes times two ways of seeing them, plus the vendor-saved row:
    // eleven rows per engine, twenty-two in all.
    void rowsWrittenElsewhereShow_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<Change>("change");
        QTest::addColumn<See>("see");
        const std::pair<Change, const char*> changes[] = {{Change::Location, "location"},
                                                          {Change::User, "user"},
                                                          {Change::Vendor, "vendor"},
                                                          {Change::Machine, "machine"},
                                                          {Change::Part, "part"}};
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& [change, changeName] : changes) {
                QTest::addRow("%s, %s, Refresh", engine, changeName)
                    << S(engine) << change << See::RefreshButton;
                QTest::addRow("%s, %s, refresh tick", engine, changeName)
                    << S(engine) << change << See::RefreshTick;
            }
            // An organisation saved as a vendor in its own area reaches the machine page's box
            // through the refresh bus, with no refresh at all.
            QTest::addRow("%s, vendor saved in its area", engine)
                << S(engine) << Change::VendorSavedInItsArea << See::AtOnce;
        }
    }

    // Only Change::Part uses the parts area. Every other change is checked on the machine details
    // page, whose Location, User and Vendor boxes are read back.
    void rowsWrittenElsewhereShow()
    {
        QFETCH(QString, engine);
        QFETCH(Change, change);
        QFETCH(See, see);
        TY3_REQUIRE_ENGINE(engine);
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // cloneDatabase copies the connection settings under the new name, but the clone still has
        // to be opened by itself.
        m_other = QSqlDatabase::cloneDatabase(m_db, S("other client"));
        QVERIFY(m_other.open());
        startWindows();
        // Seeded before the modules exist, so the first load already holds one machine and one
        // part. That is why the later counts expect 2.
        fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Desk 1"));
        fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Spare disk"));
        // Acme gets no SalesVendor flag here, so it starts outside the vendor box.
        const int acme =
            fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S("Acme"));

        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        // CurrentUser is created after the data modules and before the main window.
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        // Lets the shown window finish its pending events before an area is chosen.
        QCoreApplication::processEvents();
        const bool parts = change == Change::Part;
        (parts ? m_window->actGoParts : m_window->actGoMachines)->trigger();
        QCoreApplication::processEvents();
        // In the parts area there is no machine page, so page stays null. Only the Part check runs
        // in that case, and it reads qryParts instead.
        auto* page =
            parts ? nullptr
                  : qobject_cast<TfrmDetails_Machines*>(m_window->hostedDetails()->currentPane());
        QVERIFY(parts || page);

        // Written by another program while the window shows its lists.
        switch (change) {
        case Change::Location:
            writeElsewhere(S("ORGANISATION"), S("Organisations"), S("Branch office"));
            break;
        case Change::User:
            writeElsewhere(S("CONTACT"), S("Contacts"), S("New starter"), {S("User")});
            break;
        case Change::Vendor:
            writeElsewhere(S("ORGANISATION"), S("Organisations"), S("New supplier"),
                           {S("SalesVendor")});
            break;
        case Change::Machine:
            writeElsewhere(S("MACHINE"), S("Machines"), S("Imported PC"));
            break;
        case Change::Part:
            writeElsewhere(S("PART"), S("Parts"), S("Imported disk"));
            break;
        case Change::VendorSavedInItsArea:
            // As an organisation's editor saves it: a query the bus knows for organisations.
            QVERIFY(!entries(page->cboVendor).contains(S("Acme")));
            // The change goes through the main module's organisations query (locate, edit, set,
            // post), not through the other connection.
            QVERIFY(m_main->qryOrganisations->locate(S("ID"), acme));
            m_main->qryOrganisations->edit();
            m_main->qryOrganisations->setValue(S("SalesVendor"), true);
            m_main->qryOrganisations->post();
            break;
        }

        if (see == See::RefreshButton) {
            // The Refresh button must be usable in the current area without refreshing another
            // area first.
            QVERIFY(m_window->dxBarDBNavRefresh->isEnabled());
            m_window->dxBarDBNavRefresh->trigger();
        } else if (see == See::RefreshTick) {
            // Calls the timer's handler directly rather than waiting for the real interval.
            m_refresh->tmRefreshTimer();
        }
        // Delivers whatever the refresh queued before the boxes and lists are read.
        QCoreApplication::processEvents();

        switch (change) {
        case Change::Location:
            QVERIFY2(entries(page->cboLocation).contains(S("Branch office")),
                     qPrintable(entries(page->cboLocation).join(u',')));
            break;
        case Change::User:
            QVERIFY2(entries(page->cboUser).contains(S("New starter")),
                     qPrintable(entries(page->cboUser).join(u',')));
            break;
        case Change::Vendor:
            QVERIFY2(entries(page->cboVendor).contains(S("New supplier")),
                     qPrintable(entries(page->cboVendor).join(u',')));
            break;
        case Change::Machine:
            // 2 is the seeded "Desk 1" plus the imported machine.
            QCOMPARE(m_main->qryMachines->recordCount(), 2);
            QVERIFY(m_main->qryMachines->find(S("Description"), S("Imported PC")) >= 0);
            break;
        case Change::Part:
            QCOMPARE(m_main->qryParts->recordCount(), 2);
            break;
        case Change::VendorSavedInItsArea:
            QVERIFY2(entries(page->cboVendor).contains(S("Acme")),
                     qPrintable(entries(page->cboVendor).join(u',')));
            break;
        }
        // Nobody was asked anything on the way.
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
    }
};

TY3_TEST_MAIN(TestFollowChanges)
#include "tst_followchanges.moc"

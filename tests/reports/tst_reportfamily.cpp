// The report form family and the report host data module, used directly: the window's
// preparation, the saved layouts in Report_Items, and the host data module's own connection.
#include "ReportHost.h"
#include "api/RecordFixtures.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"
#include "reports/Data_Main.h"
#include "reports/ReportLayouts.h"
#include "reports/ReportTemplate.h"
#include "support/WindowTest.h"

#include <QDateTime>
#include <QTest>

namespace {

// A report window built only for these tests. Its constructor gives three data sets a boolean
// placeholder in three different letter cases (:SQLFalse, :sqltrue, :SQLTRUE) and gives the window
// a built-in layout, so formCreate can see which of them the base class's preparation rewrites.
class TfrmReport_Probe final : public TfrmReport {
public:
    // "Probe Layout" is also the ItemName under which savedLayout finds the window's row in
    // Report_Items.
    TfrmReport_Probe()
        : TfrmReport(QStringLiteral("frmReport_Probe"), QStringLiteral("Probe Layout")),
          qryOther(addQuery(QStringLiteral("qryOther"),
                            QStringLiteral("Select * From Machines Where Template=:sqltrue"))),
          tblOther(new ty3::DataSet(QStringLiteral("tblOther"), this))
    {
        // The placeholder sits after a line break and is written in mixed case; formCreate still
        // expects this query to return only the network that is not archived.
        qryMain->setSql(QStringLiteral("Select * From Networks\nWhere Archive=:SQLFalse"));
        // tblOther is a plain child DataSet, not added through addQuery; formCreate expects its
        // SQL text back unchanged.
        tblOther->setSql(QStringLiteral("Select * From Parts Where Archive=:SQLTRUE"));
        // The title passed here is what titleOf reads from the lblTitle element, and it is what
        // formCreate compares with "Probe Title".
        repMain->setLayout(ty3::reports::familyLayout(QStringLiteral("Probe Layout"),
                                                      QStringLiteral("Probe Title"),
                                                      ty3::reports::HeadingBand::Title, 1, {}));
    }
    ty3::DataSet* const qryOther;
    ty3::DataSet* const tblOther;
};

using fixtures::S;

/// The IDs a query finds, opened afresh.
QList<int> idsOf(ty3::DataSet* query)
{
    // Closing first makes the query run again against the current rows rather than keeping an
    // earlier result; the query is left closed on return, and an empty result gives an empty list.
    query->close();
    query->open();
    QList<int> ids;
    for (query->first(); !query->eof(); query->next())
        ids.append(query->value(QStringLiteral("ID")).toInt());
    query->close();
    return ids;
}

QString titleOf(const ty3::report::ReportLayout& layout)
{
    // Returns an empty string when the layout has no lblTitle, so a missing element shows up as a
    // failed comparison instead of a null dereference.
    const ty3::report::ReportElement* title = layout.element(QStringLiteral("lblTitle"));
    return title ? title->text : QString();
}

} // namespace

class TestReportFamily : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TY3_SetProgramFolder(reporttest::kBin); }

    // Runs after every test row. dmAPI is only set by hostDataModule, and deleting a null pointer
    // does nothing. The current program is reset to Tessaly because hostDataModule switches it to
    // Report.
    void cleanup()
    {
        delete dmAPI;
        dmAPI = nullptr;
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_ClearConnectionGlobals();
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
    }

    // The placeholders of the window's queries, in any case, become the database's own true and
    // false: each query finds just the rows its condition names. Tables are left as they are.
    void formCreate_data() { ty3test::addEngineRows(); }
    void formCreate()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // The expected IDs show that "Old LAN" must fall outside Archive=false and "Desk" outside
        // Template=true, so each query has exactly one row it should return.
        const int live = fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Live LAN"));
        fixtures::makeRecord(db, S("NETWORK"), S("Networks"), S("Old LAN"), false, true);
        const int model = fixtures::makeRecord(db, S("MACHINE"), S("Machines"), S("Model"), true);
        fixtures::makeRecord(db, S("MACHINE"), S("Machines"), S("Desk"));
        const auto window = createReportWindow<TfrmReport_Probe>();
        // The postgres row expects the window to report "MS SQL Server"; every other engine row
        // expects "MS Access".
        const bool server = engine == QLatin1String("postgres");
        QCOMPARE(window->DatabaseType(),
                 server ? QStringLiteral("MS SQL Server") : QStringLiteral("MS Access"));
        QCOMPARE(idsOf(window->qryMain), QList<int>{live});
        QCOMPARE(idsOf(window->qryOther), QList<int>{model});
        QCOMPARE(window->tblOther->sql(),
                 QStringLiteral("Select * From Parts Where Archive=:SQLTRUE"));
        // The queries run on the calling program's connection.
        QCOMPARE(window->qryMain->database().connectionName(), QStringLiteral("adoMain"));
        QCOMPARE(titleOf(window->repMain->layout()), QStringLiteral("Probe Title"));
    }

    // A saved layout replaces the built-in one at the next preparation; the row keeps one name,
    // folder 0, item type 1, its size and the time of the save, whatever was set before.
    void savedLayout_data() { ty3test::addEngineRows(); }
    void savedLayout()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        auto window = createReportWindow<TfrmReport_Probe>();
        // This is a copy. Editing it does not change the window's layout until SaveLayout stores
        // it.
        ty3::report::ReportLayout changed = window->repMain->layout();
        changed.element(QStringLiteral("lblTitle"))->text = QStringLiteral("First Save");
        // before and after bracket both saves, so the stored Modified value has to fall between
        // them.
        const QDateTime before = QDateTime::currentDateTime();
        window->SaveLayout(changed);
        changed.element(QStringLiteral("lblTitle"))->text = QStringLiteral("Second Save");
        window->SaveLayout(changed);
        const QDateTime after = QDateTime::currentDateTime();

        const QList<QSqlRecord> rows = ty3::sql::rows(
            db,
            QStringLiteral("SELECT FolderId, ItemType, ItemSize, Modified, Template FROM "
                           "Report_Items WHERE ItemName = ?"),
            {QStringLiteral("Probe Layout")});
        QCOMPARE(rows.size(), 1);
        const QSqlRecord& row = rows.first();
        QCOMPARE(row.value(0).toInt(), 0);
        QCOMPARE(row.value(1).toInt(), 1);
        const QByteArray stored = row.value(4).toByteArray();
        // ItemSize has to equal the byte length of the stored Template.
        QCOMPARE(row.value(2).toInt(), int(stored.size()));
        const double modified = row.value(3).toDouble();
        // Date numbers count days, so a tolerance of 1e-6 is under a tenth of a second and only
        // absorbs floating-point rounding.
        QVERIFY(modified >= ty3::Settings::toDateNumber(before) - 1e-6);
        QVERIFY(modified <= ty3::Settings::toDateNumber(after) + 1e-6);
        QCOMPARE(titleOf(ty3::report::fromJson(stored)), QStringLiteral("Second Save"));

        // A new window runs the preparation again, and that preparation is what should load the
        // saved row in place of the built-in layout.
        window = createReportWindow<TfrmReport_Probe>();
        QCOMPARE(titleOf(window->repMain->layout()), QStringLiteral("Second Save"));

        // A row written with other values gets folder 0 and item type 1 all the same.
        ty3::DataSet& items = *window->tblReportItems;
        items.setParam(QStringLiteral("ItemName"), QStringLiteral("Other"));
        items.open();
        items.append();
        items.setValue(QStringLiteral("ItemName"), QStringLiteral("Other"));
        items.setValue(QStringLiteral("FolderId"), 7);
        items.setValue(QStringLiteral("ItemType"), 9);
        items.post();
        // FolderId * 10 + ItemType packs both columns into one number: 0 * 10 + 1 gives 1, while
        // the values as written would give 79.
        QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT FolderId * 10 + ItemType FROM "
                                                     "Report_Items WHERE ItemName = 'Other'"))
                     .toInt(),
                 1);
    }

    // The built-in layouts come back the same from the stored form.
    void builtInLayoutSurvivesSaving()
    {
        ty3::reports::DetailDesign d;
        d.layoutName = QStringLiteral("Probe Details");
        d.title = QStringLiteral("Probe");
        d.pipeline = QStringLiteral("pipProbe");
        d.rows = {
            ty3::reports::valueRow(QStringLiteral("ID"), QStringLiteral("ID")),
            ty3::reports::sideBySide({{QStringLiteral("Closed"), QStringLiteral("Closed"), true},
                                      {QStringLiteral("On"), QStringLiteral("DateClosed")}}),
            ty3::reports::textRow(QStringLiteral("Address"), QStringLiteral("Address"))};
        d.lists = {{QStringLiteral("Usage"),
                    QStringLiteral("Usage"),
                    QStringLiteral("pipUsage"),
                    {{QStringLiteral("Loaned To"), QStringLiteral("Description"), 100},
                     {QStringLiteral("Using"), QStringLiteral("UsageCount"), 0}},
                    QStringLiteral("Sum"),
                    QStringLiteral("UsageCount")}};
        const ty3::report::ReportLayout layout = ty3::reports::detailLayout(d);
        const QByteArray json = ty3::report::toJson(layout);
        // The serialized bytes are compared, so any field that fromJson drops or changes shows up
        // as a difference.
        QCOMPARE(ty3::report::toJson(ty3::report::fromJson(json)), json);
        // The sub-report element and its sum element are named from the list's name "Usage" and
        // its summed field "UsageCount".
        QVERIFY(layout.element(QStringLiteral("subUsage")));
        QVERIFY(layout.element(QStringLiteral("subUsage_sumUsageCount")));
        QVERIFY(!ty3::reports::headingPicture().isEmpty());
    }

    // The host data module opens a second connection to the connection module's database with
    // the same login and asks nothing; it needs an open connection module.
    void hostDataModule_data() { ty3test::addEngineRows(); }
    void hostDataModule()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase host = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        ty3::ScriptedPrompter prompter;
        const ty3::ScopedPrompter scope(prompter);
        const ty3test::FailOnUnanswered answered(prompter);

        // With no connection module open yet, building the host data module has to throw instead
        // of opening a connection of its own.
        QVERIFY_THROWS_EXCEPTION(ty3::DatabaseError,
                                 reporting::TdmMain(QStringLiteral("VR3_Probe.dmMain")));

        TY3_SetCurrentProgram(TY3_Program::Report); // the login of the call, asked nowhere
        // dmAPI is the global connection module that TdmMain reads from; cleanup deletes it.
        dmAPI = new TdmAPI(QStringLiteral("VR3_Probe.adoMain"));
        QVERIFY(dmAPI->Connected());
        {
            reporting::TdmMain module(QStringLiteral("VR3_Probe.dmMain"));
            const QSqlDatabase db = module.adoMain();
            QVERIFY(db.isOpen());
            QCOMPARE(db.connectionName(), QStringLiteral("VR3_Probe.dmMain"));
            QCOMPARE(db.databaseName(), host.databaseName());
            QCOMPARE(module.qryFolders->sql(), QStringLiteral("Select * From rbFolder"));
            module.qryFolders->open();
            // The fresh database has no folders, so rbFolder opens empty.
            QCOMPARE(module.qryFolders->recordCount(), 0);
            if (engine == QLatin1String("postgres")) {
                // On postgres the second connection has to log in as the same server user, with
                // the same password, as the connection the test opened.
                QCOMPARE(ty3::sql::scalar(db, QStringLiteral("SELECT current_user")).toString(),
                         ty3test::pgServer().user);
                QVERIFY(db.password() == host.password());
            }
        }
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("VR3_Probe.dmMain")));
        QVERIFY2(prompter.asks().isEmpty(), qPrintable(prompter.describe()));
    }
};

TY3_TEST_MAIN(TestReportFamily)
#include "tst_reportfamily.moc"

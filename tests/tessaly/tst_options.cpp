// The options dialog on both engines: what it shows when created (every flag of the Options row,
// the database the program opened, the user's own settings), Cancel and OK on the Options row
// (OK writes only the columns that changed), the settings it writes and when a change of
// database is noticed, and how the main window opens it.

#include "api/Connection.h"
#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/CalcBox.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgOptions.h"
#include "tessaly/Main.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QStackedWidget>

#include <memory>

using fixtures::S;
using ty3::DataSet;

namespace {

// Connection name for a second client opened with openCopy; cleanup closes it.
const QString kOther = S("optionsOther");

/// The one Options row as stored, by column.
QVariantMap optionsRow(const QSqlDatabase& db)
{
    // Field names are lowercased so keys match on both engines. Anything but exactly one row gives
    // an empty map.
    const QList<QSqlRecord> rows = ty3::sql::rows(db, S("SELECT * FROM Options"));
    QVariantMap out;
    if (rows.size() != 1)
        return out;
    for (int i = 0; i < rows[0].count(); ++i)
        out.insert(rows[0].fieldName(i).toLower(), rows[0].value(i));
    return out;
}

/// The columns whose stored values differ.
QStringList changedColumns(const QVariantMap& before, const QVariantMap& after)
{
    QStringList out;
    // Only keys of before are visited. With before {a:1, b:2} and after {a:1, b:3} the result is
    // [b]; a key missing from after compares with an invalid QVariant and counts as changed.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (after.value(it.key()) != it.value())
            out << it.key();
    }
    return out;
}

} // namespace

// Each test opens a database and the data modules, and builds the dialog through dialog(). A
// window is built only where the main window's commands are tested.
class TestOptions : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;
    // A QPointer, so cleanup's delete does nothing once the dialog has already been freed.
    QPointer<TfrmDlgOptions> m_dlg;

    // The current user is ID 7, named Ann; the database tests check that ID, and the window title
    // shows the name.
    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(7);
        CurrentUser->setDescription(S("Ann"));
    }

    TfrmDlgOptions* dialog()
    {
        m_dlg = new TfrmDlgOptions;
        return m_dlg;
    }

    bool flag(const QString& column) const
    {
        // Reads the flag from the stored row on each call, not from the dialog's query.
        return optionsRow(m_db).value(column.toLower()).toBool();
    }

    static int asks(const ty3::ScriptedPrompter& p) { return int(p.asks().size()); }

private slots:
    void init()
    {
        ty3test::clearSettings();
        startWindows();
    }

    void cleanup()
    {
        finishWindows();
        delete m_dlg;
        m_window.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        ty3::closeConnection(kOther);
        m_db = QSqlDatabase();
    }

    // Created: the first page, a box for every flag of the Options row showing its value, the
    // database as the program opened it, the user's own settings ("Networks" for no start area).
    void whatItShows_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("startIn");
        QTest::addColumn<QString>("shown");
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s no start area", engine) << S(engine) << QString() << S("Networks");
            QTest::addRow("%s Parts", engine) << S(engine) << S("Parts") << S("Parts");
            QTest::addRow("%s misspelt", engine) << S(engine) << S("Partz") << S("Networks");
        }
    }
    void whatItShows()
    {
        QFETCH(QString, engine);
        QFETCH(QString, startIn);
        QFETCH(QString, shown);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The stored values change first, and the query is refreshed, so the dialog built
        // afterwards sees false, true and 90.
        ty3::sql::exec(m_db,
                       S("UPDATE Options SET Journal_Parts_Move=?, Service_Parts_Install=?, "
                         "Refresh_Interval=?"),
                       {false, true, 90});
        m_main->qryOptions->refresh();
        {
            ty3::Settings reg;
            if (!startIn.isEmpty())
                reg.writeString(S("Start In"), startIn);
            reg.writeString(S("Alarm Sound"), S("/sounds/bell.wav"));
        }

        TfrmDlgOptions* dlg = dialog();
        QCOMPARE(dlg->windowTitle(), S("Program Options"));
        QStringList entries;
        for (int i = 0; i < dlg->areaList->count(); ++i)
            entries << dlg->areaList->item(i)->text();
        // Five pages in this order; the list row picks the page, so row 3 shows page 3.
        QCOMPARE(entries, (QStringList{S("Journal Entries"), S("Service Logs"), S("Confirmations"),
                                       S("Alarms"), S("Databases")}));
        QCOMPARE(dlg->pgArea->currentIndex(), 0);
        dlg->areaList->setCurrentRow(3);
        QCOMPARE(dlg->pgArea->currentIndex(), 3);

        // One box per Boolean column, each showing the stored value.
        QStringList flagColumns;
        // Every Boolean column of the query needs one box, tagged with its column in the
        // "optionsColumn" property. There are 67 such columns, and the two sorted lists must be
        // equal.
        const DataSet* options = m_main->qryOptions;
        for (int i = 0; i < options->fieldCount(); ++i) {
            if (options->field(i).type == ty3::FieldType::Boolean)
                flagColumns << options->field(i).name.toLower();
        }
        QCOMPARE(flagColumns.size(), 67);
        QStringList boxColumns;
        for (QCheckBox* box : dlg->flagBoxes()) {
            const QString column = box->property("optionsColumn").toString();
            boxColumns << column.toLower();
            QVERIFY2(box->isEnabled(), qPrintable(column));
            QCOMPARE(box->isChecked(), flag(column));
        }
        std::sort(flagColumns.begin(), flagColumns.end());
        std::sort(boxColumns.begin(), boxColumns.end());
        QCOMPARE(boxColumns, flagColumns);
        QCOMPARE(dlg->flagBox(S("Journal_Parts_Move"))->text(), S("Transplant"));
        QVERIFY(!dlg->flagBox(S("Journal_Parts_Move"))->isChecked());
        QVERIFY(dlg->flagBox(S("Service_Parts_Install"))->isChecked());
        QCOMPARE(dlg->ebRefreshInterval->value().toInt(), 90);

        // chkMSDE stands for the server engine (postgres here) and chkAccess for the file engine.
        // Only the fields of the chosen engine are enabled.
        const bool server = engine == QLatin1String("postgres");
        QCOMPARE(dlg->chkMSDE->isChecked(), server);
        QCOMPARE(dlg->chkAccess->isChecked(), !server);
        QCOMPARE(dlg->ebDBLocation->text(), DBLocation);
        QCOMPARE(dlg->ebDBServer->text(), DBServer);
        QCOMPARE(dlg->ebDBName->text(), DBName);
        QCOMPARE(dlg->ebDBLocation->isEnabled(), !server);
        QCOMPARE(dlg->ebDBServer->isEnabled(), server);
        QCOMPARE(dlg->ebDBName->isEnabled(), server);
        // Clicking an engine switches the enabled fields at once.
        dlg->chkMSDE->click();
        QVERIFY(!dlg->ebDBLocation->isEnabled());
        QVERIFY(dlg->ebDBServer->isEnabled());
        dlg->chkAccess->click();
        QVERIFY(dlg->ebDBLocation->isEnabled());
        QVERIFY(!dlg->ebDBName->isEnabled());

        QVERIFY(!dlg->chkIntegrated->isChecked()); // no value stored
        QCOMPARE(dlg->ebAlarmSound->text(), S("/sounds/bell.wav"));
        // The start-area combo shows the stored Start In, or Networks when it is absent or unknown
        // (as with "Partz"). It offers 10 entries.
        QCOMPARE(dlg->cboStartArea->currentText(), shown);
        QCOMPARE(dlg->cboStartArea->count(), 10);

        // The sound box chooses a WAV file.
        m_prompter->answerFile(S("/sounds/gong.wav"));
        dlg->ebAlarmSound->findChild<QAction*>(S("ebAlarmSoundBrowse"))->trigger();
        QCOMPARE(dlg->ebAlarmSound->text(), S("/sounds/gong.wav"));
        QCOMPARE(m_prompter->asks().last().filter, S("Wav files (*.wav)"));
        dlg->btnHelp->click();
        // Help opens topic 20.
        QCOMPARE(m_desktop->helpTopics(), QList<int>{20});
    }

    // Cancel after ticking flags: the row in the database and in the list as it was, nothing
    // written to the settings. Closing the window does the same.
    void cancelChangesNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("closeBox");
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s Cancel", engine) << S(engine) << false;
            QTest::addRow("%s close box", engine) << S(engine) << true;
        }
    }
    void cancelChangesNothing()
    {
        QFETCH(QString, engine);
        QFETCH(bool, closeBox);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QVariantMap before = optionsRow(m_db);

        TfrmDlgOptions* dlg = dialog();
        dlg->show();
        for (const char* column : {"Journal_Networks_Create", "Comfirm_Delete_Parts",
                                   "Alarm_ContractExpired", "Login_Required"})
            dlg->flagBox(S(column))->click();
        // Clicking a box puts the Options query into editing at once.
        QVERIFY(m_main->qryOptions->isEditing());
        dlg->cboStartArea->setCurrentText(S("Journal"));
        dlg->chkIntegrated->click();
        if (closeBox)
            dlg->close();
        else
            dlg->btnCancel->click();

        // Cancel and the close box both end the edit. The stored row and the query value are as
        // before, neither settings key is written, and no prompt appears.
        QVERIFY(!m_main->qryOptions->isEditing());
        QCOMPARE(optionsRow(m_db), before);
        QCOMPARE(m_main->qryOptions->value(S("Journal_Networks_Create")).toBool(),
                 before.value(S("journal_networks_create")).toBool());
        const ty3::Settings reg;
        QVERIFY(!reg.valueExists(S("Start In")));
        QVERIFY(!reg.valueExists(S("Integrated Seurity")));
        QCOMPARE(asks(*m_prompter), 0);
    }

    // OK posts the row writing only the columns that changed: a column another client changed
    // meanwhile keeps that client's value. The refresh timer follows at once.
    void okWritesChangedColumns_data() { ty3test::addEngineRows(); }
    void okWritesChangedColumns()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const QVariantMap before = optionsRow(m_db);

        TfrmDlgOptions* dlg = dialog();
        dlg->flagBox(S("Journal_Machines_ChangeLocation"))->click();
        dlg->flagBox(S("Refresh_Enabled"))->click();
        dlg->ebRefreshInterval->selectAll();
        QTest::keyClicks(dlg->ebRefreshInterval, S("45"));
        dlg->cboStartArea->setCurrentText(S("Tasks"));

        // Another client changes one flag in the meantime.
        const QSqlDatabase other = ty3::openCopy(kOther, m_db);
        ty3::sql::exec(other, S("UPDATE Options SET Alarm_Overdue_Task=?"),
                       {!before.value(S("alarm_overdue_task")).toBool()});
        dlg->btnOK->click();

        const QVariantMap after = optionsRow(m_db);
        QStringList changed = changedColumns(before, after);
        std::sort(changed.begin(), changed.end());
        // Four columns differ: the two flags clicked, the interval, and the other client's flag,
        // which keeps that client's value.
        QCOMPARE(changed,
                 (QStringList{S("alarm_overdue_task"), S("journal_machines_changelocation"),
                              S("refresh_enabled"), S("refresh_interval")}));
        QCOMPARE(after.value(S("journal_machines_changelocation")).toBool(),
                 !before.value(S("journal_machines_changelocation")).toBool());
        QCOMPARE(after.value(S("alarm_overdue_task")).toBool(),
                 !before.value(S("alarm_overdue_task")).toBool());
        QCOMPARE(after.value(S("refresh_interval")).toInt(), 45);
        QVERIFY(!m_main->qryOptions->isEditing());
        QVERIFY(m_refresh->tmRefresh()->isActive());
        // The interval is in seconds and the timer in milliseconds: 45 becomes 45000, and the
        // timer is running.
        QCOMPARE(m_refresh->tmRefresh()->interval(), 45000);

        const ty3::Settings reg;
        // Start In is written, Alarm Sound is written empty, and the integrated key exists. No
        // Database Type is written, because the database did not change.
        QCOMPARE(reg.readString(S("Start In")), S("Tasks"));
        QCOMPARE(reg.readString(S("Alarm Sound")), QString());
        QVERIFY(reg.valueExists(S("Integrated Seurity")));
        QVERIFY(!reg.valueExists(S("Database Type")));
        QCOMPARE(asks(*m_prompter), 0);
        // After OK the dialog is freed or hidden.
        QVERIFY(m_dlg.isNull() || !m_dlg->isVisible());
    }

    // "Refresh Interval" typed into, or worked out in its calculator, with the focus then on OK:
    // a whole number of seconds is stored; anything else refuses OK with the box's name, the
    // dialog staying open with the text.
    void refreshIntervalTyped_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("typed");      // keys into the box
        QTest::addColumn<QString>("calculated"); // keys into its calculator, after the typing
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("message");
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = S(engine);
            ty3test::newEngineRow(e, qPrintable(e + S(": typed")))
                << S("90") << QString() << 90 << QString();
            // "60" and then "*5=" in the calculator store 300.
            ty3test::newEngineRow(e, qPrintable(e + S(": calculated")))
                << S("60") << S("*5=") << 300 << QString();
            ty3test::newEngineRow(e, qPrintable(e + S(": not whole")))
                << S("1.5") << QString() << 0 << S("Refresh Interval: '1.5' is not a whole number");
            // "10" and then "/4=" give 2.5, which is refused; the message quotes the calculator's
            // result, not the typed text.
            ty3test::newEngineRow(e, qPrintable(e + S(": calculated, not whole")))
                << S("10") << S("/4=") << 0 << S("Refresh Interval: '2.5' is not a whole number");
            ty3test::newEngineRow(e, qPrintable(e + S(": words")))
                << S("a minute") << QString() << 0
                << S("Refresh Interval: 'a minute' is not a number");
        }
    }
    void refreshIntervalTyped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QString, calculated);
        QFETCH(int, stored);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The stored value starts at 7, so a refusal can be seen to leave it at 7.
        ty3::sql::exec(m_db, S("UPDATE Options SET Refresh_Interval=?"), {7});
        TY3_API_DataRefresh_Refresh(m_main->qryOptions);
        TfrmDlgOptions* dlg = dialog();
        dlg->show();
        // The dialog must be the active window for the focus moves below to take effect.
        QApplication::setActiveWindow(dlg);
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        ty3::CalcBox* box = dlg->ebRefreshInterval;
        QCOMPARE(box->text(), S("7"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        if (!calculated.isEmpty()) {
            // Alt+Down opens the box's calculator.
            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
            QVERIFY(box->isCalculatorVisible());
            QTest::keyClicks(box->calculator(), calculated);
            box->calculator()->btnOK->click();
            QVERIFY(!box->isCalculatorVisible());
        }
        dlg->btnOK->setFocus();
        dlg->btnOK->click();
        const int now = optionsRow(m_db).value(S("refresh_interval")).toInt();
        if (message.isEmpty()) {
            QCOMPARE(asks(*m_prompter), 0);
            QCOMPARE(now, stored);
            return;
        }
        // A refusal shows one message, leaves the row unchanged, marks the box and keeps the
        // dialog open.
        QCOMPARE(asks(*m_prompter), 1);
        QCOMPARE(m_prompter->asks().first().text, message);
        QCOMPARE(now, 7);
        QVERIFY(box->isMarked());
        QVERIFY(!m_dlg.isNull() && m_dlg->isVisible());
    }

    // A post the database refuses (another client removed the row): the error is shown, the
    // dialog stays open with the user's choices and nothing is written to the settings.
    void refusedPostKeepsTheDialog_data() { ty3test::addEngineRows(); }
    void refusedPostKeepsTheDialog()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const bool was = m_main->qryOptions->value(S("Login_Required")).toBool();
        TfrmDlgOptions* dlg = dialog();
        dlg->show();
        dlg->flagBox(S("Login_Required"))->click();
        dlg->cboStartArea->setCurrentText(S("Parts"));
        const QSqlDatabase other = ty3::openCopy(kOther, m_db);
        // Another client deletes the only row, so the post fails.
        ty3::sql::exec(other, S("DELETE FROM Options"));
        dlg->btnOK->click();

        // One critical message appears. The dialog stays open and editing, its box keeps the
        // user's choice, and Start In is not written.
        QCOMPARE(asks(*m_prompter), 1);
        QCOMPARE(m_prompter->asks()[0].icon, ty3::Prompter::Icon::Critical);
        QVERIFY(!m_dlg.isNull());
        QVERIFY(dlg->isVisible());
        QVERIFY(m_main->qryOptions->isEditing());
        QCOMPARE(dlg->flagBox(S("Login_Required"))->isChecked(), !was);
        QVERIFY(!ty3::Settings().valueExists(S("Start In")));
        // Cancel after the refusal ends the edit.
        dlg->btnCancel->click();
        QVERIFY(!m_main->qryOptions->isEditing());
    }

    // When the database choice counts as changed: then the four values are written, the
    // current user is forgotten and the hint is shown once; else none of that.
    void databaseChoice_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        for (const char* engine : {"sqlite", "postgres"}) {
            const auto row = [engine](const char* change, bool changed) {
                QTest::addRow("%s %s", engine, change) << S(engine) << S(change) << changed;
            };
            row("integrated security only", false);
            row("same names typed again", false);
            row("the other engine", true);
            row("a name differing in case", true);
        }
    }
    void databaseChoice()
    {
        QFETCH(QString, engine);
        QFETCH(QString, change);
        QFETCH(bool, changed);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const bool server = engine == QLatin1String("postgres");
        const QString location = DBLocation;
        const QString serverName = DBServer;
        const QString database = DBName;

        TfrmDlgOptions* dlg = dialog();
        // Row 4 shows the database page, tabOptions.
        dlg->areaList->setCurrentRow(4);
        QCOMPARE(dlg->pgArea->currentWidget(), dlg->tabOptions);
        // The expected stored values start as the values the program opened with; only the
        // other-engine and case rows change them.
        QString wantType = server ? S("SQL") : S("Access");
        QString wantLocation = location;
        QString wantServer = serverName;
        QString wantName = database;
        if (change == QLatin1String("integrated security only")) {
            dlg->chkIntegrated->click();
        } else if (change == QLatin1String("same names typed again")) {
            // The same text typed again must not count as a change.
            dlg->ebDBLocation->setText(QString(location));
            dlg->ebDBServer->setText(QString(serverName));
            dlg->ebDBName->setText(QString(database));
        } else if (change == QLatin1String("the other engine")) {
            if (server) {
                dlg->chkAccess->click();
                // Switching to the file engine needs a location; switching to the server needs a
                // server and a name.
                wantLocation = S("/srv/inventory/TY3.mdb");
                dlg->ebDBLocation->setText(wantLocation);
                wantType = S("Access");
            } else {
                dlg->chkMSDE->click();
                wantServer = S("dbhost:5432");
                wantName = S("inventory");
                dlg->ebDBServer->setText(wantServer);
                dlg->ebDBName->setText(wantName);
                wantType = S("SQL");
            }
        } else {
            // A difference in case counts as a change: the server name is uppercased, and the file
            // location has its last three characters replaced by "MDB".
            if (server) {
                wantName = database.toUpper();
                dlg->ebDBName->setText(wantName);
            } else {
                wantLocation = location.left(location.size() - 3) + S("MDB");
                dlg->ebDBLocation->setText(wantLocation);
            }
        }
        // DatabaseChanged gives the verdict before OK is clicked.
        QCOMPARE(dlg->DatabaseChanged(), changed);
        dlg->btnOK->click();

        const ty3::Settings reg;
        // The integrated key reads true only in the row that ticked it.
        QCOMPARE(reg.readBool(S("Integrated Seurity")),
                 change == QLatin1String("integrated security only"));
        QCOMPARE(reg.valueExists(S("Database Type")), changed);
        // On a change, the four values are written, the user ID is cleared, and a single Hint
        // message is shown.
        if (changed) {
            QCOMPARE(reg.readString(S("Database Type")), wantType);
            QCOMPARE(reg.readString(S("Database Location")), wantLocation);
            QCOMPARE(reg.readString(S("Database Server")), wantServer);
            QCOMPARE(reg.readString(S("Database Name")), wantName);
            QVERIFY(CurrentUser->ID().isNull());
            QCOMPARE(asks(*m_prompter), 1);
            const auto& ask = m_prompter->asks().constFirst();
            QCOMPARE(ask.kind, ty3::ScriptedPrompter::Kind::Message);
            QCOMPARE(ask.caption, S("Hint"));
            QCOMPARE(ask.text, S("Please note that you will have to restart Tessaly for some of "
                                 "these changes to take effect."));
        } else {
            QCOMPARE(CurrentUser->ID().toInt(), 7);
            QCOMPARE(asks(*m_prompter), 0);
        }
        // The running program keeps its database.
        QCOMPARE(DBType, server ? S("SQL") : S("Access"));
        QVERIFY(m_db.isOpen());
    }

    // Tools > Options opens the dialog on its first page, Databases > Select... on the database
    // page; both modal, freed when closed. Compact and Repair is offered for the file engine.
    void mainWindowOpensIt_data() { ty3test::addEngineRows(); }
    void mainWindowOpensIt()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        m_window = std::make_unique<TfrmMain>();
        m_window->show();
        QCoreApplication::processEvents();
        auto* options = m_window->findChild<QAction*>(S("actOptions"));
        auto* select = m_window->findChild<QAction*>(S("actSelectDatabase"));
        auto* compact = m_window->findChild<QAction*>(S("dxBarButtonCompactAndRepair"));
        QVERIFY(options->isEnabled());
        QVERIFY(select->isEnabled());
        // Offered for the file engine only; a hidden action cannot be run.
        QCOMPARE(compact->isVisible(), engine == QLatin1String("sqlite"));
        QCOMPARE(compact->isEnabled(), engine == QLatin1String("sqlite"));

        QPointer<TfrmDlgOptions> shown;
        int page = -1;
        ty3test::ModalDriver driver;
        // record(ok) builds the handler the ModalDriver runs when frmDlgOptions shows. The handler
        // notes the dialog and its page, then clicks OK or Cancel.
        const auto record = [&](bool ok) {
            return [&, ok](QWidget* w) {
                shown = qobject_cast<TfrmDlgOptions*>(w);
                page = shown ? shown->pgArea->currentIndex() : -1;
                if (shown)
                    (ok ? shown->btnOK : shown->btnCancel)->click();
            };
        };
        driver.expect(S("frmDlgOptions"), record(false));
        options->trigger();
        QCOMPARE(page, 0);
        // Deferred deletes are run, so a dialog freed by deleteLater is gone, and the null
        // QPointer shows it was freed on closing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.isNull());

        driver.expect(S("frmDlgOptions"), record(true));
        select->trigger();
        // Select Database opens the dialog on page 4.
        QCOMPARE(page, 4);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shown.isNull());
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        // OK through Select writes the Start In shown (Networks), and the title now carries the
        // user's name.
        QCOMPARE(ty3::Settings().readString(S("Start In")), S("Networks"));
        QCOMPARE(m_window->windowTitle(), S("Tessaly - Ann"));
        // Its place on the screen is kept.
        QVERIFY(ty3::Settings::keyExists(S("\\Tessaly\\Program Options")));
    }
};

TY3_TEST_MAIN(TestOptions)
#include "tst_options.moc"

// The alarm list, the reminder dialog and the main window's alarm indication over a seeded
// database on both engines: what the list shows, "Remove alarm" with each answer, opening the
// alarm's record, snoozing with the reminder dialog; the reminder's choices; the bell, tray and
// sound on new alarms until the list is opened; a failing check shown once.

#include "api/AlarmProcedures.h"
#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/DataSetModel.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/GridView.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/DlgAlarms.h"
#include "tessaly/DlgGetDateTime.h"
#include "tessaly/Main.h"
#include "tessaly/MainAlarms.h"
#include "tessaly/RegisterForms.h"
#include "tessaly/TY3_Alarms.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <ctime>
#include <memory>

using fixtures::S;

namespace {

QVariant when(int days)
{
    return TY3_Dialect().dateTimeValue(QDateTime::currentDateTime().addDays(days));
}

void addAlarm(const QSqlDatabase& db, int itemId, const QString& type)
{
    ty3::sql::exec(db, S("INSERT INTO Alarms (ItemID, AlarmTime, AlarmType) VALUES (?, ?, ?)"),
                   {itemId, when(-10), type});
}

bool optionFlag(const QSqlDatabase& db, const QString& flag)
{
    return ty3::sql::scalar(db, QStringLiteral("SELECT %1 FROM Options").arg(flag)).toBool();
}

QList<TfrmDlgAlarms*> alarmLists()
{
    QList<TfrmDlgAlarms*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<TfrmDlgAlarms*>(w); d && !d->isHidden())
            out << d;
    }
    return out;
}

/// While alive, the process's local time is that of the POSIX zone `tz` (the TZ variable, which
/// Qt's local time follows); the zone before comes back after.
class LocalZone {
public:
    explicit LocalZone(const QByteArray& tz)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_before(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_before);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool m_had;
    QByteArray m_before;
};

/// The cell texts of a grid column, in row order.
QStringList columnTexts(ty3::GridView* grid, const QString& field)
{
    QStringList out;
    QAbstractItemModel* model = grid->view()->model();
    const int column = grid->model()->columnOf(field);
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

} // namespace

class TestAlarmForms : public ty3test::WindowTest {
    Q_OBJECT

    QSqlDatabase m_db;
    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    std::unique_ptr<TdmExplorer> m_explorer;
    std::unique_ptr<TdmMain> m_main;
    std::unique_ptr<TfrmMain> m_window;

    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
    }

    void modules()
    {
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        m_explorer = std::make_unique<TdmExplorer>();
        m_explorer->DataModuleCreate();
        m_main = std::make_unique<TdmMain>();
        m_main->dbMainCreate();
    }

    TfrmMain* newWindow()
    {
        CurrentUser = new TCurrentUser;
        m_window = std::make_unique<TfrmMain>();
        frmMain = m_window.get();
        m_window->resize(1000, 700);
        m_window->show();
        QCoreApplication::processEvents();
        return m_window.get();
    }

    TMainAlarms* indication() const { return m_window->findChild<TMainAlarms*>(); }

    int task(const char* description, int dueInDays)
    {
        const int id = fixtures::makeRecord(m_db, S("TASK"), S("Tasks"), S(description));
        fixtures::setColumns(m_db, S("Tasks"), id, {S("DateDue")}, {when(dueInDays)});
        return id;
    }

    QStringList messages() const
    {
        QStringList list;
        for (const auto& a : m_prompter->asks())
            list << a.caption + S(": ") + a.text;
        return list;
    }

private slots:
    void init()
    {
        ty3test::clearSettings();
        ty3::clearFormRegistries();
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    void cleanup()
    {
        finishWindows();
        for (TfrmDlgAlarms* d : alarmLists())
            delete d;
        m_window.reset();
        frmMain = nullptr;
        delete CurrentUser;
        CurrentUser = nullptr;
        m_main.reset();
        m_explorer.reset();
        m_lookup.reset();
        m_refresh.reset();
        m_db = QSqlDatabase();
    }

    // The list: each alarm with its record's description, its kind as picture and text, its
    // reminder and the record's ID; the commands follow whether there are rows.
    void listShowsAlarms_data() { ty3test::addEngineRows(); }
    void listShowsAlarms()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int late = task("Replace the UPS batteries", -2);
        const int pc = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Büro-PC 7"));
        addAlarm(m_db, late, S("Alarm_Overdue_Task"));
        addAlarm(m_db, pc, S("Alarm_NoWarranty_Machine"));
        addAlarm(m_db, pc, S("Alarm_New_Device"));
        modules();

        auto* list = new TfrmDlgAlarms;
        list->show();
        QCOMPARE(list->windowTitle(), S("Alarms"));
        QVERIFY(!list->parentWidget());
        QCOMPARE(list->qryAlarms->recordCount(), 3);
        QCOMPARE(m_refresh->FrsAlarms.ListenerIndex(list->qryAlarms), 0);
        QStringList items = columnTexts(list->dxDBGrid, S("Item"));
        items.sort();
        QCOMPARE(items,
                 QStringList({S("Büro-PC 7"), S("Büro-PC 7"), S("Replace the UPS batteries")}));
        QCOMPARE(list->dxDBGrid->model()->headerData(1, Qt::Horizontal).toString(), S("Alarm"));
        QCOMPARE(list->dxDBGrid->model()->headerData(2, Qt::Horizontal).toString(), S("Remind Me"));
        // The kind is shown by its text and picture.
        QTreeView* view = list->dxDBGrid->view();
        QVERIFY(view->itemDelegateForColumn(1));
        QStringList shown;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            shown << TY3_Alarms_Caption(
                view->model()->index(r, 1).data(ty3::DataSetModel::ValueRole).toString());
        }
        shown.sort();
        QCOMPARE(shown, QStringList({S("Machine warranty expired"), S("New device detected"),
                                     S("Task overdue")}));
        QVERIFY(list->actGo->isEnabled());
        QVERIFY(list->actDelete->isEnabled());
        QVERIFY(!list->dxBarDBNavPost->isEnabled());
        QVERIFY(list->dxBarDBNavRefresh->isEnabled());
        list->findChild<QAction*>(S("actHelp"))->trigger();
        QCOMPARE(m_desktop->helpTopics(), QList<int>{15});

        // Emptied by another client and refreshed: nothing to open or remove.
        ty3::sql::exec(m_db, S("DELETE FROM Alarms"));
        list->dxBarDBNavRefresh->trigger();
        QCOMPARE(list->qryAlarms->recordCount(), 0);
        QVERIFY(!list->actGo->isEnabled());
        QVERIFY(!list->actDelete->isEnabled());
        list->actDeleteExecute();
        QVERIFY(m_prompter->asks().isEmpty());

        ty3::DataSet* query = list->qryAlarms;
        list->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_refresh->FrsAlarms.ListenerIndex(query), -1);
    }

    // "Remove alarm" says what each answer does. Yes removes the alarm only: it stays away at the
    // next check while its cause holds. No also switches its kind off for everybody; No for a
    // kind the check never raises leaves the options alone (and not in edit). Cancel keeps it.
    void removeAlarm_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<bool>("flagAfter");
        for (const char* engine : {"sqlite", "postgres"}) {
            const QString e = S(engine);
            ty3test::newEngineRow(e, qPrintable(e + S(" yes")))
                << S("Alarm_Overdue_Task") << int(QMessageBox::Yes) << true << true;
            ty3test::newEngineRow(e, qPrintable(e + S(" no")))
                << S("Alarm_Overdue_Task") << int(QMessageBox::No) << true << false;
            ty3test::newEngineRow(e, qPrintable(e + S(" cancel")))
                << S("Alarm_Overdue_Task") << int(QMessageBox::Cancel) << false << true;
            ty3test::newEngineRow(e, qPrintable(e + S(" no, never raised")))
                << S("Alarm_Missing_Software") << int(QMessageBox::No) << true << true;
        }
    }
    void removeAlarm()
    {
        QFETCH(QString, engine);
        QFETCH(QString, type);
        QFETCH(int, answer);
        QFETCH(bool, removed);
        QFETCH(bool, flagAfter);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int late = task("Late", -2);
        addAlarm(m_db, late, type);
        addAlarm(m_db, late, S("Alarm_NoWarranty_Part"));
        modules();
        TfrmDlgAlarms list;
        QVERIFY(list.qryAlarms->locate(S("AlarmType"), type));

        m_prompter->answerButton(QMessageBox::StandardButton(answer));
        list.actDelete->trigger();
        QCOMPARE(m_prompter->asks().size(), 1);
        const auto& ask = m_prompter->asks().first();
        QVERIFY2(ask.text.startsWith(S("Do you wish to receive reminders of this type in future?")),
                 qPrintable(ask.text));
        // Each answer is explained; the kind is named where No switches it off.
        for (const char* said : {"Yes", "Cancel: the alarm stays."})
            QVERIFY2(ask.text.contains(S(said)), said);
        if (ty3::alarms::isRaisedKind(type)) {
            QVERIFY(ask.text.contains(S("No: this alarm is removed, and \"Task overdue\" alarms "
                                        "are switched off in the program options, for every "
                                        "user.")));
        }
        QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QVERIFY(m_prompter->unexpected().isEmpty());

        const QString shown = S("Alarms WHERE AlarmType = ? AND ") + ty3::alarms::shownCondition();
        QCOMPARE(fixtures::count(m_db, shown, {type}), removed ? 0 : 1);
        QCOMPARE(fixtures::count(m_db, shown, {S("Alarm_NoWarranty_Part")}), 1);
        QCOMPARE(list.qryAlarms->recordCount(), removed ? 1 : 2);
        QCOMPARE(optionFlag(m_db, S("Alarm_Overdue_Task")), flagAfter);
        QVERIFY(!m_main->qryOptions->isEditing());
        QCOMPARE(m_main->qryOptions->value(S("Alarm_Overdue_Task")).toBool(), flagAfter);
        // Every other flag as it was.
        QVERIFY(optionFlag(m_db, S("Alarm_NoWarranty_Part")));
        QVERIFY(optionFlag(m_db, S("Alarm_Overdue_Service")));

        // The next check, with the task still overdue, brings no removed alarm back.
        TY3_Alarms_NewAlarms();
        QCOMPARE(fixtures::count(m_db, shown, {type}), removed ? 0 : 1);
    }

    // "Open alarm item" and a double-click open the alarm's record in its editor; an archived
    // record is reported.
    void openAlarmItem_data() { ty3test::addEngineRows(); }
    void openAlarmItem()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int pc = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old PC"));
        const int gone = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Gone"), false, true);
        addAlarm(m_db, pc, S("Alarm_NoWarranty_Machine"));
        addAlarm(m_db, gone, S("Alarm_NoWarranty_Part"));
        modules();
        TY3_RegisterTessalyForms();
        newWindow();
        TfrmDlgAlarms list(m_window.get());
        list.show();

        QVERIFY(list.qryAlarms->locate(S("ItemID"), pc));
        list.actGo->trigger();
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 1);
        QCOMPARE(S(TfrmDlgMenu::openEditors().last()->metaObject()->className()),
                 S("TfrmDlgMenu_Machines"));
        QCOMPARE(TfrmDlgMenu::openEditors().last()->qryItem->value(S("ID")).toInt(), pc);

        QVERIFY(list.qryAlarms->locate(S("ItemID"), gone));
        emit list.dxDBGrid->rowDoubleClicked(list.qryAlarms->currentRow());
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 1);
        QCOMPARE(messages(), QStringList{S("Open Error: The requested item has been archived and "
                                           "is unavailable for editing.")});
    }

    // Remind Me: the reminder's answer goes into the row, which is saved when posted; a cancelled
    // reminder changes nothing. A pending reminder is saved when the window closes.
    void remindMe_data() { ty3test::addEngineRows(); }
    void remindMe()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int late = task("Late", -2);
        addAlarm(m_db, late, S("Alarm_Overdue_Task"));
        modules();
        auto* list = new TfrmDlgAlarms;
        list->show();

        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetDateTime"), [](QWidget* w) {
            auto* d = static_cast<TfrmDlgGetDateTime*>(w);
            d->spnPeriods->setValue(90);
            d->cboPeriodType->setCurrentText(S("Minutes"));
            d->btnOK->click();
        });
        driver.expect(S("frmDlgGetDateTime"),
                      [](QWidget* w) { static_cast<TfrmDlgGetDateTime*>(w)->btnCancel->click(); });
        const QDateTime before = QDateTime::currentDateTime();
        list->RemindMeButtonClick();
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(list->qryAlarms->isEditing());
        QVERIFY(list->dxBarDBNavPost->isEnabled());
        const QDateTime chosen = ty3::dateTimeFromDb(list->qryAlarms->value(S("RemindMe")));
        QVERIFY(chosen >= before.addSecs(90 * 60) && chosen <= after.addSecs(90 * 60));
        list->dxBarDBNavPost->trigger();
        QVERIFY(!list->qryAlarms->isEditing());
        QCOMPARE(ty3::dateTimeFromDb(ty3::sql::scalar(m_db, S("SELECT RemindMe FROM Alarms"))),
                 chosen);

        list->RemindMeButtonClick();
        QCOMPARE(ty3::dateTimeFromDb(list->qryAlarms->value(S("RemindMe"))), chosen);
        QVERIFY(!list->qryAlarms->isModified());
        QVERIFY(driver.allHandled());
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));

        // Set through the cell and left unposted: closing the window keeps it.
        const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(0, 0));
        list->qryAlarms->setValue(S("RemindMe"), tomorrow);
        QPointer<TfrmDlgAlarms> guard(list);
        list->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(ty3::dateTimeFromDb(ty3::sql::scalar(m_db, S("SELECT RemindMe FROM Alarms"))),
                 tomorrow);
    }

    // The reminder's choices: a count of minutes, hours, days or weeks from now, or a later day
    // at midnight; today (or an empty date) is refused and the dialog stays open.
    void reminderChoices_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("dayOffset");
        // From now: days on the calendar (the same time of day) and then seconds; -1: refused;
        // -2: the chosen day's midnight.
        QTest::addColumn<int>("expectedDays");
        QTest::addColumn<qint64>("expectedSecs");
        // Days from today to a change to summer time in the zone of the row; 0: the machine's.
        QTest::addColumn<int>("summerTimeIn");
        QTest::newRow("90 minutes") << true << 90 << S("Minutes") << 0 << 0 << qint64(90 * 60) << 0;
        QTest::newRow("2 weeks") << true << 2 << S("Weeks") << 0 << 14 << qint64(0) << 0;
        QTest::newRow("3 hours") << true << 3 << S("Hours") << 0 << 0 << qint64(3 * 3600) << 0;
        QTest::newRow("1 day") << true << 1 << S("Days") << 0 << 1 << qint64(0) << 0;
        QTest::newRow("65535 minutes")
            << true << 65535 << S("Minutes") << 0 << 0 << qint64(65535 * 60) << 0;
        QTest::newRow("typed unit") << true << 5 << S("Fortnights") << 0 << 0 << qint64(0) << 0;
        QTest::newRow("today") << false << 0 << S("") << 0 << -1 << qint64(0) << 0;
        QTest::newRow("yesterday") << false << 0 << S("") << -1 << -1 << qint64(0) << 0;
        QTest::newRow("no date") << false << 0 << S("") << 9999 << -1 << qint64(0) << 0;
        QTest::newRow("tomorrow") << false << 0 << S("") << 1 << -2 << qint64(0) << 0;
        // Two weeks that hold a change of the clocks are two weeks on the calendar: the same time
        // of day, an hour less in between.
        QTest::newRow("2 weeks over a change to summer time")
            << true << 2 << S("Weeks") << 0 << 14 << qint64(0) << 3;
    }
    void reminderChoices()
    {
        QFETCH(bool, in);
        QFETCH(int, count);
        QFETCH(QString, unit);
        QFETCH(int, dayOffset);
        QFETCH(int, expectedDays);
        QFETCH(qint64, expectedSecs);
        QFETCH(int, summerTimeIn);
        std::unique_ptr<LocalZone> zone;
        if (summerTimeIn > 0) {
            // A zone whose clocks go forward an hour at 02:00 that many days from today (the
            // day of the year counted from 0, leap days included), and back 60 days later.
            const QDate change = QDateTime::currentDateTimeUtc().date().addDays(summerTimeIn);
            const QDate back = change.addDays(60);
            zone = std::make_unique<LocalZone>(QByteArray("TST0TDT,") +
                                               QByteArray::number(change.dayOfYear() - 1) + "/2," +
                                               QByteArray::number(back.dayOfYear() - 1) + "/2");
            // The zone is really in force: the clocks go forward by then.
            const QDateTime now = QDateTime::currentDateTime();
            QCOMPARE(now.offsetFromUtc(), 0);
            QCOMPARE(now.addDays(summerTimeIn + 1).offsetFromUtc(), 3600);
        }
        TfrmDlgGetDateTime dialog;
        QCOMPARE(dialog.windowTitle(), S("Reminder"));
        QVERIFY(dialog.radIn->isChecked());
        QCOMPARE(dialog.spnPeriods->value(), 15);
        QCOMPARE(dialog.cboPeriodType->currentText(), S("Minutes"));
        QCOMPARE(dialog.ebOnDate->date(), QDate::currentDate());
        QVERIFY(dialog.SelectedDate.isNull());
        dialog.show();
        if (in) {
            dialog.spnPeriods->setValue(count);
            dialog.cboPeriodType->setCurrentText(unit);
        } else {
            dialog.radOn->setChecked(true);
            dialog.ebOnDate->setDate(dayOffset == 9999 ? QDate()
                                                       : QDate::currentDate().addDays(dayOffset));
        }
        const QDateTime before = QDateTime::currentDateTime();
        dialog.btnOKClick();
        const QDateTime after = QDateTime::currentDateTime();
        if (expectedDays == -1) {
            QCOMPARE(messages(), QStringList{S("Date precedes today: Please select a date and time "
                                               "which has not already passed.")});
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.SelectedDate.isNull());
            return;
        }
        QVERIFY(messages().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QDateTime chosen = dialog.SelectedDate.toDateTime();
        if (expectedDays == -2) {
            QCOMPARE(chosen, QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
            return;
        }
        QVERIFY2(chosen >= before.addDays(expectedDays).addSecs(expectedSecs) &&
                     chosen <= after.addDays(expectedDays).addSecs(expectedSecs),
                 qPrintable(chosen.toString(Qt::ISODateWithMs)));
        if (zone) {
            // The hour the clocks went forward is not waited for.
            const qint64 waited = 14 * 86400 * 1000LL - 3600 * 1000LL;
            QVERIFY(before.msecsTo(chosen) >= waited && after.msecsTo(chosen) <= waited);
            QCOMPARE(chosen.offsetFromUtc(), 3600);
        }
    }

    // The day typed into its box, the focus then on OK: the typing chooses "On the following
    // day" at the first key, so a text that is no date refuses OK by name instead of giving the
    // reminder "In 15 minutes".
    void reminderDateTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("chosen"); // invalid: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("a whole date") << S("1/6/2100") << QDate(2100, 6, 1) << QString();
        QTest::newRow("ISO") << S("2100-06-01") << QDate(2100, 6, 1) << QString();
        QTest::newRow("no such day")
            << S("31/2/2100") << QDate() << S("Date: '31/2/2100' is not a date");
        QTest::newRow("half a date") << S("31/12") << QDate() << S("Date: '31/12' is not a date");
        QTest::newRow("words") << S("soon") << QDate() << S("Date: 'soon' is not a date");
    }
    void reminderDateTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, chosen);
        QFETCH(QString, message);
        const QLocale before;
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TfrmDlgGetDateTime dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(dialog.radIn->isChecked());
        dialog.ebOnDate->setFocus();
        dialog.ebOnDate->selectAll();
        QTest::keyClicks(dialog.ebOnDate, typed);
        QVERIFY(dialog.radOn->isChecked());
        dialog.btnOK->setFocus();
        dialog.btnOK->click();
        if (!chosen.isValid()) {
            QCOMPARE(m_prompter->asks().size(), 1);
            QCOMPARE(m_prompter->asks().first().text, message);
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.SelectedDate.isNull());
            QCOMPARE(dialog.ebOnDate->text(), typed);
            QVERIFY(dialog.ebOnDate->isMarked());
            return;
        }
        QVERIFY(messages().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.SelectedDate.toDateTime(), QDateTime(chosen, QTime(0, 0)));
    }

    void reminderCancelGivesNull()
    {
        ty3test::ModalDriver driver;
        driver.expect(S("frmDlgGetDateTime"), [](QWidget* w) {
            auto* d = static_cast<TfrmDlgGetDateTime*>(w);
            QVERIFY(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            d->spnPeriods->setValue(3);
            d->btnCancel->click();
        });
        QVERIFY(TY3_GetReminderDateTime(nullptr).isNull());
        QVERIFY(driver.allHandled());
        QVERIFY(driver.failures().isEmpty());
    }

    // New alarms ring the bell, show the tray icon and play the sound at every tick until the
    // list is opened; a check with nothing new starts nothing; the list opens once.
    void indicationUntilListOpened_data() { ty3test::addEngineRows(); }
    void indicationUntilListOpened()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        modules();
        newWindow();
        TMainAlarms* alarms = indication();
        QVERIFY(alarms);
        QVERIFY(m_window->actAlarms->isEnabled());
        QVERIFY(m_window->tmAlarms->isActive());
        QCOMPARE(m_window->tmAlarms->interval(), 30000);
        QVERIFY(!alarms->IsAnimating());
        QCOMPARE(alarms->Frame(), TMainAlarms::kIdleFrame);
        QVERIFY(!m_desktop->isTrayVisible());

        // Nothing due: nothing happens, not even with a sound set.
        ty3::Settings key(QString::fromLatin1(ty3::kProductKey));
        key.writeString(S("Alarm Sound"), S("/tmp/bell.wav"));
        key.sync();
        alarms->tmAlarmsTimer();
        QVERIFY(!alarms->IsAnimating());
        QVERIFY(m_desktop->sounds().isEmpty());

        task("Late", -1);
        alarms->tmAlarmsTimer();
        QVERIFY(alarms->IsAnimating());
        QVERIFY(m_desktop->isTrayVisible());
        QCOMPARE(m_desktop->sounds(), QStringList{S("/tmp/bell.wav")});
        QVERIFY(m_window->tmAlarms->isActive());
        // The bell and the tray icon move.
        const int trayChanges = m_desktop->trayIconChanges();
        QTRY_VERIFY(alarms->Frame() != TMainAlarms::kIdleFrame);
        QTRY_VERIFY(m_desktop->trayIconChanges() > trayChanges);

        // Nothing new, but still ringing: the sound again.
        alarms->tmAlarmsTimer();
        QCOMPARE(m_desktop->sounds().size(), 2);

        m_window->actAlarms->trigger();
        QCOMPARE(alarmLists().size(), 1);
        QCOMPARE(alarms->AlarmList()->qryAlarms->recordCount(), 1);
        QVERIFY(!alarms->IsAnimating());
        QCOMPARE(alarms->Frame(), TMainAlarms::kIdleFrame);
        QVERIFY(!m_desktop->isTrayVisible());
        alarms->tmAlarmsTimer();
        QCOMPARE(m_desktop->sounds().size(), 2);

        // A click on the bell brings the same list forward.
        QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window->imgAlarms, &click);
        QCOMPARE(alarmLists().size(), 1);

        // A new alarm is seen by the open list; with no sound set, only bell and tray.
        key.writeString(S("Alarm Sound"), QString());
        key.sync();
        const int machine = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Old"));
        fixtures::setColumns(m_db, S("Machines"), machine, {S("WarrantyExpires")}, {when(-30)});
        alarms->tmAlarmsTimer();
        QVERIFY(alarms->IsAnimating());
        QVERIFY(m_desktop->isTrayVisible());
        QCOMPARE(m_desktop->sounds().size(), 2);
        QCOMPARE(alarms->AlarmList()->qryAlarms->recordCount(), 2);

        // The tray icon: the program comes forward and the list opens; the indication stops.
        alarms->AlarmList()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(alarmLists().size(), 0);
        m_desktop->activateTray();
        QCOMPARE(alarmLists().size(), 1);
        QVERIFY(m_window->isVisible());
        QVERIFY(!m_window->isMinimized());
        QVERIFY(!alarms->IsAnimating());
        QVERIFY(!m_desktop->isTrayVisible());

        // The list goes with the main window.
        QPointer<TfrmDlgAlarms> list(alarms->AlarmList());
        m_window.reset();
        frmMain = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!list);
    }

    // A check that keeps failing is shown once; after a good check the next failure is shown.
    void failingCheckShownOnce_data() { ty3test::addEngineRows(); }
    void failingCheckShownOnce()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        task("Late", -1);
        fixtures::failWhen(m_db, S("Alarms"), S("INSERT"));
        modules();
        newWindow();
        TMainAlarms* alarms = indication();

        for (int i = 0; i < 3; ++i)
            alarms->tmAlarmsTimer();
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().icon, ty3::Prompter::Icon::Critical);
        QVERIFY(m_prompter->asks().first().text.contains(S("forced failure")));
        QVERIFY(m_window->tmAlarms->isActive());
        QVERIFY(!alarms->IsAnimating());
        QVERIFY(TY3_Alarms_GetLastChecked().isNull());

        // Task alarms switched off: the check works again, and a later failure is told.
        ty3::sql::exec(m_db, S("UPDATE Options SET Alarm_Overdue_Task = ?"), {false});
        TY3_API_DataRefresh_Refresh(m_main->qryOptions);
        alarms->tmAlarmsTimer();
        QCOMPARE(m_prompter->asks().size(), 1);
        QVERIFY(!TY3_Alarms_GetLastChecked().isNull());
        ty3::sql::exec(m_db, S("UPDATE Options SET Alarm_Overdue_Task = ?"), {true});
        TY3_API_DataRefresh_Refresh(m_main->qryOptions);
        alarms->tmAlarmsTimer();
        alarms->tmAlarmsTimer();
        QCOMPARE(m_prompter->asks().size(), 2);
    }

#ifdef TY3_SCREENSHOTS
    // The two windows at their first-run size, for a look.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        const int t = task("Replace the UPS batteries in room 2", -2);
        const int pc = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Büro-PC 7"));
        const int sw = fixtures::makeRecord(m_db, S("SOFTWARE"), S("Software"), S("Office suite"));
        const int misc = fixtures::makeRecord(m_db, S("MISCELLANY"), S("Miscellany"), S("Toner"));
        addAlarm(m_db, t, S("Alarm_Overdue_Task"));
        addAlarm(m_db, pc, S("Alarm_NoWarranty_Machine"));
        addAlarm(m_db, sw, S("Alarm_ContractExpired"));
        addAlarm(m_db, misc, S("Alarm_UnderStock_Miscellany"));
        addAlarm(m_db, pc, S("Alarm_New_Device"));
        fixtures::setColumns(m_db, S("Alarms"), 1, {S("RemindMe")}, {when(1)});
        modules();
        auto* list = new TfrmDlgAlarms;
        list->show();
        QCoreApplication::processEvents();
        list->grab().save(dir + S("/h31-alarm-list.png"));
        // The removal question as the box shows it.
        m_prompter->answerButton(QMessageBox::Cancel);
        list->actDelete->trigger();
        if (!m_prompter->asks().isEmpty()) {
            const auto& ask = m_prompter->asks().last();
            QMessageBox box(QMessageBox::Question, ask.caption, ask.text, ask.buttons);
            box.show();
            QCoreApplication::processEvents();
            box.grab().save(dir + S("/h50-remove-alarm.png"));
        }
        TfrmDlgGetDateTime reminder;
        reminder.show();
        QCoreApplication::processEvents();
        reminder.grab().save(dir + S("/h31-reminder.png"));
        list->close();
        reminder.close();

        // The main window's header while new alarms ring.
        newWindow();
        TMainAlarms* alarms = indication();
        alarms->tmAlarmsTimer();
        QTRY_COMPARE(alarms->Frame(), 0);
        m_window->grab().save(dir + S("/h31-main-ringing.png"));
        QTRY_COMPARE(alarms->Frame(), 2);
        m_window->outHeader->grab().save(dir + S("/h31-header-frame2.png"));
        m_window->actAlarms->trigger();
        m_window->outHeader->grab().save(dir + S("/h31-header-still.png"));
    }
#endif
};

TY3_TEST_MAIN(TestAlarmForms)
#include "tst_alarmforms.moc"

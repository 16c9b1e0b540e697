// The service-log, task and journal editors, on both engines, driven through their controls:
// what a new record starts with, the servicer and the columns derived from it, the assigner
// stamp, the journal entries (once, and only for a save that holds), the "Relates To" labels and
// their Locate and Open, and the editors' toolbar (help, reports, archive).

#include "api/Data_Lookup.h"
#include "api/ModalDriver.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TdmAPI.h"
#include "common/ActivityForms.h"
#include "common/DlgMenu_Journal.h"
#include "common/DlgMenu_Servicing.h"
#include "common/DlgMenu_Tasks.h"
#include "common/FormRegistry.h"
#include "common/details/Details_Journal.h"
#include "common/details/Details_Servicing.h"
#include "common/details/Details_Tasks.h"
#include "common/details/RecordLinks.h"
#include "common/dialogs/DlgGetContact.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NumberBox.h"
#include "platform/widgets/TreeView.h"
#include "support/FormInput.h"
#include "support/LogCapture.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>

using fixtures::S;
using ty3test::choose;
using ty3test::LogCapture;
using ty3test::processDeletes;

namespace {

const QStringList kTables{S("Items"),   S("Service"),      S("Tasks"),
                          S("Journal"), S("CustomFields"), S("Hyperlinks")};

void type(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

struct Entry {
    QString description;
    int itemId;
    int contactId;
    bool operator==(const Entry&) const = default;
};

QList<Entry> journal(const QSqlDatabase& db)
{
    QList<Entry> out;
    for (const QSqlRecord& r :
         ty3::sql::rows(db, S("SELECT Description, ItemID, ContactID FROM Journal ORDER BY ID")))
        out.append({r.value(0).toString(), r.value(1).toInt(), r.value(2).toInt()});
    return out;
}

/// What the pages asked of the record routing.
struct Routed {
    QString what; // "locate" or "open"
    int id;
    bool operator==(const Routed&) const = default;
};

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

/// An editor whose report criterion a test may ask for.
template <typename E> struct Exposed : E {
    using E::ReportCriterion;
};

} // namespace

class TestActivityForms : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    QSqlDatabase m_db;
    QList<Routed> m_routed;
    int m_ann = 0;

    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // The current user, whose entries the journal rows carry.
        m_ann = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Ann"));
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
        m_routed.clear();
        ty3::setRecordRouting({[this](const QVariant& id) {
                                   m_routed.append({S("locate"), id.toInt()});
                               },
                               [this](const QVariant& id) {
                                   m_routed.append({S("open"), id.toInt()});
                               }});
    }

    void options(const QStringList& flags, bool on)
    {
        for (const QString& flag : flags)
            ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(flag), {on});
    }

    int record(const char* itemType, const char* table, const char* description,
               bool archived = false)
    {
        const int id =
            fixtures::makeRecord(m_db, S(itemType), S(table), S(description), false, archived);
        TY3_API_DataRefresh_Refresh(m_lookup->qryItems);
        return id;
    }

    int organisation(const char* name, bool serviceVendor = true)
    {
        const int id = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), S(name));
        fixtures::setColumns(m_db, S("Organisations"), id, {S("ServiceVendor")}, {serviceVendor});
        m_refresh->FrsOrganisations.Refresh();
        return id;
    }

    int individual(const char* name, const QVariant& organisationId, bool technician = true)
    {
        const int id = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S(name));
        fixtures::setColumns(m_db, S("Contacts"), id, {S("OrganisationID"), S("Technician")},
                             {organisationId, technician});
        m_refresh->FrsIndividuals.Refresh();
        return id;
    }

    QVariant column(const char* table, int id, const char* field)
    {
        return fixtures::columnOf(m_db, S(table), id, S(field));
    }

    int newest(const char* table)
    {
        return ty3::sql::scalar(m_db, S("SELECT MAX(ID) FROM %1").arg(S(table))).toInt();
    }

    template <typename T> T* lastEditor() const
    {
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last());
    }

    template <typename P> P* pageOf(TfrmDlgMenu* editor) const
    {
        return editor ? editor->findChild<P*>() : nullptr;
    }

    /// Picks the servicer in the picker opened from the page's box (Null: cancels).
    void pickServicer(TfrmDetails_Servicing* page, const QVariant& servicer)
    {
        ty3test::ModalDriver driver;
        bool editorShown = false;
        driver.expect(S("frmDlgGetContact"), [&](QWidget* w) {
            auto* dlg = static_cast<TfrmDlgGetContact*>(w);
            // The editor stays in sight behind the picker.
            editorShown = page->window()->isVisible();
            if (isNull(servicer)) {
                dlg->btnCancel->click();
                return;
            }
            dlg->treeContactExplorer->expandAll();
            QVERIFY(dlg->treeContactExplorer->setCurrentKey(servicer));
            dlg->btnOK->click();
        });
        page->cboServicedBy->showPopup();
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        QVERIFY(editorShown);
    }

    void saveAndClose(TfrmDlgMenu* editor)
    {
        editor->actSaveAndClose->trigger();
        processDeletes();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterActivityForms();
    }

    void cleanup()
    {
        finishWindows();
        processDeletes();
        ty3::setRecordRouting({});
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        TY3_SetProgramFolder(QString());
        m_db = QSqlDatabase();
    }

    void registration()
    {
        for (const char* word : {"SERVICE", "TASK", "JOURNAL"})
            QVERIFY2(ty3::hasEditor(S(word)), word);
        for (const char* page :
             {"TfrmDetails_Servicing", "TfrmDetails_Tasks", "TfrmDetails_Journal"})
            QVERIFY2(ty3::hasPage(S(page)), page);
    }

    // A new log from nothing: not closed, no cost or hours, no dates or links, serviced by the
    // current user (by nobody without one), no "Relates To". Saved, "New service log" is written
    // once with the flag, never without it and never for an edit.
    void newServiceLog_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("user");
        ty3test::newEngineRow(S("sqlite"), "sqlite-journal") << true << true;
        ty3test::newEngineRow(S("sqlite"), "sqlite-none-nobody") << false << false;
        ty3test::newEngineRow(S("postgres"), "postgres-journal") << true << true;
        ty3test::newEngineRow(S("postgres"), "postgres-none-nobody") << false << false;
    }
    void newServiceLog()
    {
        QFETCH(QString, engine);
        QFETCH(bool, flag);
        QFETCH(bool, user);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Service_Create")}, flag);
        if (!user)
            CurrentUser->setID(QVariant(QMetaType(QMetaType::Int)));

        TfrmDlgMenu* editor = NewServiceLog(nullptr);
        QVERIFY(qobject_cast<TfrmDlgMenu_Servicing*>(editor));
        QCOMPARE(editor->windowTitle(), S("New Service Entry"));
        QVERIFY(!editor->actDelete->isEnabled());
        auto* page = pageOf<TfrmDetails_Servicing>(editor);
        QVERIFY(page && page->isVisible());
        QVERIFY(!page->grpRelatesTo->isVisible());
        QVERIFY(!page->chkClosed->isChecked());
        QCOMPARE(page->cboServicedBy->currentText(), user ? S("Ann") : QString());
        type(page->ebDescription, S("Cleaned the fans"));
        QVERIFY(journal(m_db).isEmpty());
        saveAndClose(editor);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());

        const int id = newest("Service");
        QVERIFY(id > 0);
        QCOMPARE(column("Service", id, "Description").toString(), S("Cleaned the fans"));
        QVERIFY(!column("Service", id, "Closed").toBool());
        QCOMPARE(column("Service", id, "EstimatedCost").toDouble(), 0.0);
        QCOMPARE(column("Service", id, "LaborHours").toDouble(), 0.0);
        for (const char* field :
             {"ActualCost", "ServiceDate", "DatePromised", "DateDelivered", "DateCompleted",
              "TaskID", "NetworkID", "MachineID", "PartID", "SoftwareID"})
            QVERIFY2(column("Service", id, field).isNull(), field);
        if (user) {
            QCOMPARE(column("Service", id, "ServicedByID").toInt(), m_ann);
            // Ann belongs to no organisation.
            QCOMPARE(column("Service", id, "TechnicianID").toInt(), m_ann);
        } else {
            QVERIFY(column("Service", id, "ServicedByID").isNull());
            QVERIFY(column("Service", id, "TechnicianID").isNull());
        }
        QVERIFY(column("Service", id, "VendorID").isNull());
        const QList<Entry> expected =
            flag ? QList<Entry>{{S("New service log"), id, m_ann}} : QList<Entry>{};
        QCOMPARE(journal(m_db), expected);

        // An edit writes no entry.
        QVERIFY(ty3::editItem(S("SERVICE"), id));
        editor = lastEditor<TfrmDlgMenu_Servicing>();
        QCOMPARE(editor->windowTitle(), S("Cleaned the fans"));
        page = pageOf<TfrmDetails_Servicing>(editor);
        QCOMPARE(page->lblID->text(), QString::number(id));
        page->chkClosed->click();
        saveAndClose(editor);
        QVERIFY(column("Service", id, "Closed").toBool());
        QCOMPARE(journal(m_db), expected);
    }

    // The servicer chosen in the picker fills the derived columns: an individual gives the
    // technician and the individual's organisation (none when it has none), an organisation no
    // technician and itself as vendor; a cleared box stores none of the three.
    void servicerColumns_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("servicer");
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const char* servicer : {"technician", "loner", "vendor", "cleared"}) {
                const QByteArray tag = QByteArray(engine) + '-' + servicer;
                ty3test::newEngineRow(S(engine), tag.constData()) << S(servicer);
            }
        }
    }
    void servicerColumns()
    {
        QFETCH(QString, engine);
        QFETCH(QString, servicer);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int acme = organisation("Acme Repairs");
        const int tess = individual("Tess", acme);
        const int lone = individual("Lone Tech", QVariant());
        const QHash<QString, QList<QVariant>> expected{
            {S("technician"), {tess, tess, acme}},
            {S("loner"), {lone, lone, QVariant()}},
            {S("vendor"), {acme, QVariant(), acme}},
            {S("cleared"), {QVariant(), QVariant(), QVariant()}}};

        TfrmDlgMenu* editor = NewServiceLog(nullptr);
        auto* page = pageOf<TfrmDetails_Servicing>(editor);
        type(page->ebDescription, S("Fixed"));
        if (servicer == S("cleared")) {
            QCOMPARE(page->cboServicedBy->currentText(), S("Ann"));
            page->cboServicedBy->setFocus();
            QTest::keyClick(page->cboServicedBy, Qt::Key_Delete);
            QCOMPARE(page->cboServicedBy->currentText(), QString());
        } else {
            const int chosen = expected[servicer][0].toInt();
            pickServicer(page, chosen);
            // The editor is back, showing the servicer.
            QVERIFY(editor->isVisible());
            QCOMPARE(page->cboServicedBy->currentKey().toInt(), chosen);
        }
        saveAndClose(editor);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        const int id = newest("Service");
        const QList<QVariant>& want = expected[servicer];
        const char* fields[] = {"ServicedByID", "TechnicianID", "VendorID"};
        for (int i = 0; i < 3; ++i) {
            const QVariant got = column("Service", id, fields[i]);
            if (isNull(want[i]))
                QVERIFY2(got.isNull(), fields[i]);
            else
                QCOMPARE(got.toInt(), want[i].toInt());
        }

        // Changing the servicer of a stored log follows too.
        if (servicer == S("technician")) {
            QVERIFY(ty3::editItem(S("SERVICE"), id));
            editor = lastEditor<TfrmDlgMenu_Servicing>();
            pickServicer(pageOf<TfrmDetails_Servicing>(editor), acme);
            saveAndClose(editor);
            QCOMPARE(column("Service", id, "ServicedByID").toInt(), acme);
            QVERIFY(column("Service", id, "TechnicianID").isNull());
            QCOMPARE(column("Service", id, "VendorID").toInt(), acme);
        }
    }

    // The picker cancelled changes nothing; with nobody to pick from the box shows its hint
    // instead, for a drop-down as for a key.
    void servicerPickerCancelledOrEmpty()
    {
        open(S("sqlite"));
        TfrmDlgMenu* editor = NewServiceLog(nullptr);
        auto* page = pageOf<TfrmDetails_Servicing>(editor);
        pickServicer(page, QVariant());
        QVERIFY(editor->isVisible());
        QCOMPARE(page->cboServicedBy->currentText(), S("Ann"));
        QCOMPARE(editor->qryItem->value(S("ServicedByID")).toInt(), m_ann);
        delete editor;
        processDeletes();

        // Nobody recorded: the box's list is empty and explains what to record first.
        ty3::sql::exec(m_db, S("UPDATE Contacts SET Archive=?"), {true});
        m_refresh->FrsIndividuals.Refresh();
        editor = NewServiceLog(nullptr);
        page = pageOf<TfrmDetails_Servicing>(editor);
        QCOMPARE(page->cboServicedBy->count(), 0);
        page->cboServicedBy->showPopup();
        page->cboServicedBy->setFocus();
        QTest::keyClick(page->cboServicedBy, Qt::Key_A);
        QCOMPARE(m_prompter->asks().size(), 2);
        for (const auto& ask : m_prompter->asks()) {
            QVERIFY(ask.text.startsWith(S("For each service log in your database, the Serviced "
                                          "By field")));
            QVERIFY(ask.text.contains(S("\n\nYou can create an Individual by pressing "
                                        "Ctrl+Alt+I.")));
            QVERIFY(ask.text.endsWith(S("check the service vendor check box for that "
                                        "Organization.")));
        }
        QVERIFY(TfrmDlgMenu::openEditors().size() == 1);
    }

    // A log pre-filled with a machine and a part relates to exactly those two; a servicer in
    // the template is kept; Save and New starts the next log from the same pre-fill, not from
    // what was typed.
    void preFilledLog_data() { ty3test::addEngineRows(); }
    void preFilledLog()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Service_Create")}, true);
        const int acme = organisation("Acme Repairs");
        const int host = record("MACHINE", "Machines", "Host");
        const int disk = record("PART", "Parts", "Disk");
        const QDateTime when(QDate(2024, 3, 5), QTime(9, 15));

        auto log = std::make_unique<TServiceLog>();
        log->FMachineID = host;
        log->FPartID = disk;
        log->FServicedByID = acme;
        log->FServiceDate = when;
        log->FDescription = S("Replaced disk");
        log->FEstimatedCost = ty3::Money::fromDouble(120.5);
        TfrmDlgMenu* editor = NewServiceLog(std::move(log));
        QCOMPARE(editor->windowTitle(), S("New Service Entry"));
        auto* page = pageOf<TfrmDetails_Servicing>(editor);
        QVERIFY(page->grpRelatesTo->isVisible());
        QCOMPARE(page->labMachine->text(), S("Host"));
        QCOMPARE(page->labPart->text(), S("Disk"));
        for (auto* hidden : {page->labTask, page->labNetwork, page->labSoftware})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        for (auto* shown : {page->labMachine, page->labPart})
            QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
        QCOMPARE(page->cboServicedBy->currentText(), S("Acme Repairs"));
        QCOMPARE(page->dteServiceDate->date(), when.date());
        QCOMPARE(page->ebDescription->text(), S("Replaced disk"));

        // The pop-up offers Locate and Open only on a label that names a record.
        QVERIFY(!page->links->mnuLookup_Locate->isEnabled());
        emit page->labTask->menuRequested(QPoint(1, 1));
        page->links->mnuLookup->hide();
        QVERIFY(!page->links->mnuLookup_Locate->isEnabled());
        QVERIFY(!page->links->mnuLookup_Open->isEnabled());
        emit page->labMachine->menuRequested(QPoint(1, 1));
        page->links->mnuLookup->hide();
        QVERIFY(page->links->mnuLookup_Locate->isEnabled());
        QVERIFY(page->links->mnuLookup_Open->isEnabled());
        page->links->mnuLookup_Open->trigger();
        QVERIFY(m_routed.isEmpty()); // after the command is over
        QCoreApplication::processEvents();
        QCOMPARE(m_routed, (QList<Routed>{{S("open"), host}}));
        m_routed.clear();

        // Locate and Open on the labels go to the records they name.
        page->links->LocateItem(page->labMachine);
        page->links->OpenItem(page->labPart);
        QTest::mouseDClick(page->labMachine, Qt::LeftButton);
        QCoreApplication::processEvents(); // the routing runs after the click
        QCOMPARE(m_routed,
                 (QList<Routed>{{S("locate"), host}, {S("open"), disk}, {S("open"), host}}));

        type(page->ebDescription, S("Typed text"));
        editor->actSaveAndNew->trigger();
        QCOMPARE(editor->windowTitle(), S("New Service Entry"));
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(page->ebDescription->text(), S("Replaced disk"));
        QCOMPARE(page->labMachine->text(), S("Host"));
        saveAndClose(editor);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());

        const QList<QSqlRecord> rows = ty3::sql::rows(
            m_db, S("SELECT ID, Description, MachineID, PartID, ServicedByID, TechnicianID, "
                    "VendorID, ServiceDate, EstimatedCost FROM Service ORDER BY ID"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(1).toString(), S("Typed text"));
        QCOMPARE(rows[1].value(1).toString(), S("Replaced disk"));
        for (const QSqlRecord& r : rows) {
            QCOMPARE(r.value(2).toInt(), host);
            QCOMPARE(r.value(3).toInt(), disk);
            QCOMPARE(r.value(4).toInt(), acme);
            QVERIFY(r.value(5).isNull());
            QCOMPARE(r.value(6).toInt(), acme);
            QCOMPARE(r.value(7).toDateTime(), when);
            QCOMPARE(r.value(8).toDouble(), 120.5);
        }
        QCOMPARE(journal(m_db),
                 (QList<Entry>{{S("New service log"), rows[0].value(0).toInt(), m_ann},
                               {S("New service log"), rows[1].value(0).toInt(), m_ann}}));
    }

    // A save the database refuses leaves no log and no entry, and the editor keeps what was
    // typed; the retry writes the entry once. Given up with "No", nothing is left at all.
    void failedAndCancelledSaves_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("entry");
        for (const char* engine : {"sqlite", "postgres"}) {
            ty3test::newEngineRow(S(engine), (QByteArray(engine) + "-service").constData())
                << S("SERVICE") << S("Service") << S("Journal_Service_Create")
                << S("New service log");
            ty3test::newEngineRow(S(engine), (QByteArray(engine) + "-task").constData())
                << S("TASK") << S("Tasks") << S("Journal_Tasks_Create") << S("New task");
            ty3test::newEngineRow(S(engine), (QByteArray(engine) + "-journal").constData())
                << S("JOURNAL") << S("Journal") << QString() << QString();
        }
    }
    void failedAndCancelledSaves()
    {
        QFETCH(QString, engine);
        QFETCH(QString, itemType);
        QFETCH(QString, table);
        QFETCH(QString, flag);
        QFETCH(QString, entry);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        if (!flag.isEmpty())
            options({flag}, true);
        const QString before = fixtures::dump(m_db, kTables);
        const auto description = [](TfrmDlgMenu* e) {
            return e->findChild<QLineEdit*>(S("ebDescription"));
        };

        // Given up: nothing written.
        TfrmDlgMenu* editor = ty3::newItem(itemType, nullptr);
        type(description(editor), S("Gone"));
        m_prompter->answerButton(QMessageBox::No);
        editor->close();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, S("Save changes before closing this window?"));
        QCOMPARE(fixtures::dump(m_db, kTables), before);

        // Refused by the database: nothing written, the editor back with its entries.
        fixtures::failWhen(m_db, table, S("INSERT"));
        editor = ty3::newItem(itemType, nullptr);
        type(description(editor), S("Kept"));
        saveAndClose(editor);
        QCOMPARE(TfrmDlgMenu::openEditors().size(), 1);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->IsNewRecord());
        QCOMPARE(description(editor)->text(), S("Kept"));
        saveAndClose(editor);
        QCOMPARE(fixtures::dump(m_db, kTables), before);
        QCOMPARE(m_prompter->asks().size(), 3); // both failures were shown

        // Once the database takes it, the entry is written once.
        if (fixtures::isPostgres(m_db))
            ty3::sql::exec(m_db, S("DROP FUNCTION ty3_test_fail() CASCADE"));
        else
            for (const QSqlRecord& r :
                 ty3::sql::rows(m_db, S("SELECT name FROM sqlite_master WHERE type='trigger' "
                                        "AND name LIKE 'ty3_test_fail_%'")))
                ty3::sql::exec(m_db, S("DROP TRIGGER ") + r.value(0).toString());
        saveAndClose(editor);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        const int id = ty3::sql::scalar(m_db, S("SELECT ID FROM %1 WHERE Description=?").arg(table),
                                        {S("Kept")})
                           .toInt();
        QVERIFY(id > 0);
        // A journal entry writes none about itself: the journal holds just the entry.
        const QList<Entry> expected = entry.isEmpty() ? QList<Entry>{{S("Kept"), 0, m_ann}}
                                                      : QList<Entry>{{entry, id, m_ann}};
        QCOMPARE(journal(m_db), expected);
    }

    // A task made for a record carries the record and the current user as assigner before
    // anything is typed, and names the record (an archived one too). "New task" is written once
    // per new task with the flag.
    void taskForItem_data() { ty3test::addEngineRows(); }
    void taskForItem()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        options({S("Journal_Tasks_Create")}, true);
        const int host = record("MACHINE", "Machines", "Host");
        const int gone = record("PART", "Parts", "Old disk", true);

        // The list of every record is read when the page first names a record.
        QVERIFY(!m_lookup->qryItems->isOpen());
        TfrmDlgMenu* editor = TaskForItem(host);
        QVERIFY(qobject_cast<TfrmDlgMenu_Tasks*>(editor));
        QCOMPARE(editor->windowTitle(), S("New Task"));
        auto* page = pageOf<TfrmDetails_Tasks>(editor);
        QVERIFY(page && page->isVisible());
        QCOMPARE(editor->qryItem->value(S("ItemID")).toInt(), host);
        QCOMPARE(editor->qryItem->value(S("AssignedByID")).toInt(), m_ann);
        QVERIFY(editor->qryItem->isNull(S("AssignedToID")));
        QCOMPARE(page->labItem->text(), S("Host"));
        QCOMPARE(page->cboPriority->currentIndex(), -1);
        QVERIFY(!page->chkClosed->isChecked());
        page->links->LocateItem(page->labItem);
        page->links->OpenItem(page->labServiceEntry); // no service log: nothing
        QCOMPARE(m_routed, (QList<Routed>{{S("locate"), host}}));
        type(page->ebDescription, S("Check fans"));
        saveAndClose(editor);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        const int task = newest("Tasks");
        QCOMPARE(column("Tasks", task, "ItemID").toInt(), host);
        QCOMPARE(column("Tasks", task, "AssignedByID").toInt(), m_ann);
        QVERIFY(column("Tasks", task, "Priority").isNull());
        QVERIFY(!column("Tasks", task, "Closed").toBool());

        editor = TaskForItem(gone);
        QCOMPARE(pageOf<TfrmDetails_Tasks>(editor)->labItem->text(), S("Old disk"));
        saveAndClose(editor);
        QCOMPARE(journal(m_db), (QList<Entry>{{S("New task"), task, m_ann},
                                              {S("New task"), newest("Tasks"), m_ann}}));

        // Edits write no entry.
        QVERIFY(ty3::editItem(S("TASK"), task));
        editor = lastEditor<TfrmDlgMenu_Tasks>();
        type(pageOf<TfrmDetails_Tasks>(editor)->ebDescription, S("Check all fans"));
        saveAndClose(editor);
        QCOMPARE(journal(m_db).size(), 2);
    }

    // Whoever assigns or re-assigns a task is its assigner: a new task with an assignee, a
    // stored one whose assignee changes or is cleared; a new task without one keeps the
    // assigner it started with, and an edit that leaves the assignee alone keeps the stored one.
    void assignerStamp_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("stamped");
        for (const char* engine : {"sqlite", "postgres"}) {
            const auto row = [engine](const char* step) { return QByteArray(engine) + '-' + step; };
            ty3test::newEngineRow(S(engine), row("new-unassigned").constData())
                << S("new-unassigned") << false;
            ty3test::newEngineRow(S(engine), row("new-assigned").constData())
                << S("new-assigned") << true;
            ty3test::newEngineRow(S(engine), row("reassigned").constData())
                << S("reassigned") << true;
            ty3test::newEngineRow(S(engine), row("cleared").constData()) << S("cleared") << true;
            ty3test::newEngineRow(S(engine), row("description").constData())
                << S("description") << false;
        }
    }
    void assignerStamp()
    {
        QFETCH(QString, engine);
        QFETCH(QString, step);
        QFETCH(bool, stamped);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int tess = individual("Tess", QVariant());
        const int tom = individual("Tom", QVariant());
        const int boss = individual("Boss", QVariant(), false);
        // The user at work now.
        const int me = individual("Mel", QVariant(), false);
        CurrentUser->setID(me);

        TfrmDlgMenu* editor = nullptr;
        QVariant before; // the assigner before the save
        if (step.startsWith(S("new"))) {
            editor = ty3::newItem(S("TASK"), nullptr);
            before = QVariant();
        } else {
            const int task = record("TASK", "Tasks", "Stored task");
            fixtures::setColumns(m_db, S("Tasks"), task, {S("AssignedToID"), S("AssignedByID")},
                                 {tess, boss});
            QVERIFY(ty3::editItem(S("TASK"), task));
            editor = lastEditor<TfrmDlgMenu_Tasks>();
            before = boss;
        }
        auto* page = pageOf<TfrmDetails_Tasks>(editor);
        type(page->ebDescription, S("Task text"));
        if (step == S("new-assigned") || step == S("reassigned"))
            choose(page->cboAssignedTo, S("Tom"));
        if (step == S("cleared")) {
            page->cboAssignedTo->setFocus();
            QTest::keyClick(page->cboAssignedTo, Qt::Key_Delete);
        }
        saveAndClose(editor);
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        const int id =
            ty3::sql::scalar(m_db, S("SELECT ID FROM Tasks WHERE Description=?"), {S("Task text")})
                .toInt();
        const QVariant assigner = column("Tasks", id, "AssignedByID");
        if (stamped)
            QCOMPARE(assigner.toInt(), me);
        else if (isNull(before))
            QVERIFY(assigner.isNull());
        else
            QCOMPARE(assigner.toInt(), before.toInt());
        const QVariant assignee = column("Tasks", id, "AssignedToID");
        if (step == S("new-assigned") || step == S("reassigned"))
            QCOMPARE(assignee.toInt(), tom);
        else if (step == S("description"))
            QCOMPARE(assignee.toInt(), tess);
        else
            QVERIFY(assignee.isNull());
    }

    // The priority box shows the names and stores the codes; a stored code shows its name.
    void priorities()
    {
        open(S("sqlite"));
        TfrmDlgMenu* editor = ty3::newItem(S("TASK"), nullptr);
        auto* page = pageOf<TfrmDetails_Tasks>(editor);
        QStringList names;
        for (int i = 0; i < page->cboPriority->count(); ++i) {
            names << page->cboPriority->itemText(i);
            QVERIFY(!page->cboPriority->itemIcon(i).isNull());
        }
        QCOMPARE(names, (QStringList{S("Urgent"), S("High"), S("Normal"), S("Low"), S("Lowest")}));
        type(page->ebDescription, S("Prioritised"));
        choose(page->cboPriority, S("High"));
        saveAndClose(editor);
        const int id = newest("Tasks");
        QCOMPARE(column("Tasks", id, "Priority").toString(), S("1"));
        fixtures::setColumns(m_db, S("Tasks"), id, {S("Priority")}, {S("4")});
        QVERIFY(ty3::editItem(S("TASK"), id));
        QCOMPARE(
            pageOf<TfrmDetails_Tasks>(lastEditor<TfrmDlgMenu_Tasks>())->cboPriority->currentText(),
            S("Lowest"));
    }

    // A task made from a service log names it under "Service Entry", which opens it.
    void taskFromServiceLog()
    {
        open(S("sqlite"));
        const int log = record("SERVICE", "Service", "Fan replaced");
        auto task = std::make_unique<TTask>();
        task->FServiceID = log;
        TfrmDlgMenu* editor = ty3::newItem(S("TASK"), std::move(task));
        auto* page = pageOf<TfrmDetails_Tasks>(editor);
        QCOMPARE(page->labServiceEntry->text(), S("Fan replaced"));
        QVERIFY(page->labItem->text().isEmpty());
        QTest::mouseDClick(page->labServiceEntry, Qt::LeftButton);
        QCoreApplication::processEvents();    // the routing runs after the click
        page->links->OpenItem(page->labItem); // no record: nothing
        QCOMPARE(m_routed, (QList<Routed>{{S("open"), log}}));
    }

    // A journal entry made from nothing is signed by the current user, about nothing and not
    // dated until the user says; one about a record names it, and Locate and Open go to it; it
    // writes no entry of its own.
    void journalEntries_data() { ty3test::addEngineRows(); }
    void journalEntries()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The list of individuals is read by the first box that offers them.
        QVERIFY(!m_lookup->qryIndividuals->isOpen());
        TfrmDlgMenu* editor = ty3::newItem(S("JOURNAL"), nullptr);
        QVERIFY(qobject_cast<TfrmDlgMenu_Journal*>(editor));
        QCOMPARE(editor->windowTitle(), S("New Journal Entry"));
        auto* page = pageOf<TfrmDetails_Journal>(editor);
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->cboContact->currentText(), S("Ann"));
        QCOMPARE(page->cboContact->count(), 1);
        // A contact recorded meanwhile is offered at once, the one shown stays.
        fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Abe"));
        m_refresh->FrsIndividuals.Refresh();
        QCOMPARE(page->cboContact->count(), 2);
        QCOMPARE(page->cboContact->itemText(0), S("Abe"));
        QCOMPARE(page->cboContact->currentText(), S("Ann"));
        QVERIFY(page->labItem->text().isEmpty());
        QVERIFY(page->dteEventDate->date().isNull());
        page->links->OpenItem(page->labItem);
        QVERIFY(m_routed.isEmpty());
        type(page->ebDescription, S("Called the vendor"));
        saveAndClose(editor);
        const int own = newest("Journal");
        QCOMPARE(journal(m_db), (QList<Entry>{{S("Called the vendor"), 0, m_ann}}));
        QVERIFY(column("Journal", own, "ItemID").isNull());
        QVERIFY(column("Journal", own, "EventDate").isNull());

        const int host = record("MACHINE", "Machines", "Host");
        const int about = record("JOURNAL", "Journal", "Moved to room 2");
        fixtures::setColumns(m_db, S("Journal"), about, {S("ItemID"), S("ContactID")},
                             {host, m_ann});
        QVERIFY(ty3::editItem(S("JOURNAL"), about));
        editor = lastEditor<TfrmDlgMenu_Journal>();
        page = pageOf<TfrmDetails_Journal>(editor);
        QCOMPARE(page->labItem->text(), S("Host"));
        QVERIFY(m_lookup->qryItems->isOpen());
        // The record renamed and saved elsewhere: the label follows.
        ty3::sql::exec(m_db, S("UPDATE Machines SET Description=? WHERE ID=?"),
                       {S("Host 2"), host});
        m_refresh->FrsMachines.Refresh();
        QCOMPARE(page->labItem->text(), S("Host 2"));
        page->links->LocateItem(page->labItem);
        QTest::mouseDClick(page->labItem, Qt::LeftButton);
        QCoreApplication::processEvents(); // the routing runs after the click
        QCOMPARE(m_routed, (QList<Routed>{{S("locate"), host}, {S("open"), host}}));
        page->dteEventDate->setDate(QDate(2024, 1, 2));
        emit page->dteEventDate->dateEdited(QDate(2024, 1, 2));
        saveAndClose(editor);
        QCOMPARE(column("Journal", about, "EventDate").toDate(), QDate(2024, 1, 2));
        QCOMPARE(fixtures::count(m_db, S("Journal")), 2);
    }

    // Locate and Open act only where the page shows a row.
    void linksWithoutRows()
    {
        open(S("sqlite"));
        ty3::DataSet empty(S("qryEmpty"), nullptr);
        empty.setSql(S("SELECT * FROM Service WHERE ID=-1"));
        empty.open();
        TfrmDetails_Servicing servicing;
        servicing.SetDataSource(&empty);
        TfrmDetails_Tasks tasks;
        ty3::DataSet noTasks(S("qryNoTasks"), nullptr);
        noTasks.setSql(S("SELECT * FROM Tasks WHERE ID=-1"));
        noTasks.open();
        tasks.SetDataSource(&noTasks);
        QVERIFY(servicing.ItemIDOf(servicing.labMachine).isNull());
        servicing.links->OpenItem(servicing.labMachine);
        tasks.links->LocateItem(tasks.labItem);
        QVERIFY(m_routed.isEmpty());
        QVERIFY(!servicing.grpRelatesTo->isVisibleTo(&servicing));
    }

    // Help shows each editor's topic; Print saves the typed record first and asks for the
    // editor's report on it; Archive declined keeps the editor working, confirmed archives the
    // record and closes.
    void toolbar_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("question");
        QTest::newRow("service") << S("SERVICE") << S("Service") << 140 << S("ServiceDetails")
                                 << S("Are you sure you want to delete this Service Log?");
        QTest::newRow("task") << S("TASK") << S("Tasks") << 130 << S("TaskDetails")
                              << S("Are you sure you want to delete this Task?");
        QTest::newRow("journal") << S("JOURNAL") << S("Journal") << 150 << S("JournalDetails")
                                 << S("Are you sure you want to delete this Journal Entry?");
    }
    void toolbar()
    {
        QFETCH(QString, itemType);
        QFETCH(QString, table);
        QFETCH(int, topic);
        QFETCH(QString, report);
        QFETCH(QString, question);
        open(S("sqlite"));
        options(
            {S("Comfirm_Delete_Service"), S("Comfirm_Delete_Tasks"), S("Comfirm_Delete_Journal")},
            true);
        ty3::RecordingDesktop desktop;
        ty3::ScopedDesktop scopedDesktop(desktop);
        QTemporaryDir noPlugins;
        TY3_SetProgramFolder(noPlugins.path());
        TfrmDlgMenu* editor = ty3::newItem(itemType, nullptr);
        editor->actHelp->trigger();
        QCOMPARE(desktop.helpTopics(), QList<int>{topic});

        type(editor->findChild<QLineEdit*>(S("ebDescription")), S("Printed"));
        LogCapture log;
        LogCapture::lines().clear();
        // No plug-in in the folder: Print and Preview are greyed and say which file is missing.
        for (const QAction* a : {editor->actPrint, editor->actPreview}) {
            QVERIFY(!a->isEnabled());
            QVERIFY2(a->toolTip().contains(S("VR3_") + report + S(".so")),
                     qPrintable(a->toolTip()));
        }
        // Run all the same, Print stores the record first.
        editor->actPrintExecute();
        QVERIFY(!editor->IsNewRecord());
        const int id = editor->qryItem->value(S("ID")).toInt();
        QCOMPARE(column(table.toLatin1().constData(), id, "Description").toString(), S("Printed"));
        // No plug-in in the folder: the call for the report ends in a beep and a line.
        QCOMPARE(m_prompter->beeps(), 1);
        QVERIFY2(
            LogCapture::lines().join(u'\n').contains(S("Data_Reports_Report(") + report + u')'),
            qPrintable(LogCapture::lines().join(u'\n')));

        QVERIFY(editor->actDelete->isEnabled());
        m_prompter->answerButton(QMessageBox::Cancel);
        editor->actDelete->trigger();
        QCOMPARE(m_prompter->asks().last().text, question);
        QVERIFY(editor->isVisible());
        QVERIFY(!column(table.toLatin1().constData(), id, "Archive").toBool());
        QVERIFY(editor->findChild<QLineEdit*>(S("ebDescription"))->isEnabled());
        m_prompter->answerButton(QMessageBox::Ok);
        editor->actDelete->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QVERIFY(column(table.toLatin1().constData(), id, "Archive").toBool());
    }

    // Each editor's report is asked for its own record: the journal's by the journal's ID, as
    // its report joins the journal with the contacts.
    void reportCriteria()
    {
        open(S("sqlite"));
        Exposed<TfrmDlgMenu_Servicing> service;
        Exposed<TfrmDlgMenu_Tasks> task;
        Exposed<TfrmDlgMenu_Journal> entry;
        QCOMPARE(service.ReportCriterion(42), S("ID=42"));
        QCOMPARE(task.ReportCriterion(42), S("ID=42"));
        QCOMPARE(entry.ReportCriterion(42), S("Journal.ID=42"));
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures of the three editors at their first size, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        const int acme = organisation("Acme Repairs");
        individual("Tess Tech", acme);
        const int host = record("MACHINE", "Machines", "Reception PC");
        const int disk = record("PART", "Parts", "Seagate 2 TB disk");
        auto log = std::make_unique<TServiceLog>();
        log->FMachineID = host;
        log->FPartID = disk;
        log->FDescription = S("Replaced the disk");
        log->FServiceDate = QDateTime::currentDateTime();
        TfrmDlgMenu* editor = NewServiceLog(std::move(log));
        QTest::qWait(200);
        editor->grab().save(dir + S("/h27-service-log.png"));
        delete editor;
        editor = TaskForItem(host);
        QTest::qWait(200);
        editor->grab().save(dir + S("/h27-task.png"));
        delete editor;
        const int entry = record("JOURNAL", "Journal", "New machine");
        fixtures::setColumns(m_db, S("Journal"), entry,
                             {S("ItemID"), S("ContactID"), S("EventDate")},
                             {host, m_ann, QDateTime::currentDateTime()});
        QVERIFY(ty3::editItem(S("JOURNAL"), entry));
        QTest::qWait(200);
        lastEditor<TfrmDlgMenu>()->grab().save(dir + S("/h27-journal.png"));
    }
#endif
};

TY3_TEST_MAIN(TestActivityForms)
#include "tst_activityforms.moc"

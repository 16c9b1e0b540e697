// The miscellany editor, the four stock dialogs and the loans page, on both engines, driven
// through their controls: every stock change leaves figures that agree with the rows, asking
// for more than exists changes nothing, a loans-page write-off is all or nothing, and a loan
// keeps the borrower's whole name, on a new database and on one upgraded from the old width.

#include "api/Check_DB.h"
#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_Archive.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_API_Stock.h"
#include "api/TdmAPI.h"
#include "common/DlgMenu_Miscellany.h"
#include "common/FormRegistry.h"
#include "common/MiscellanyForms.h"
#include "common/details/Details_Miscellany.h"
#include "common/details/Details_Miscellany_Uses.h"
#include "common/dialogs/DlgMiscAction.h"
#include "platform/data/DataSource.h"
#include "platform/settings/Settings.h"
#include "platform/ui/RecordingDesktop.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/CalcBox.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/TreeCombo.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <climits>

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

/// The stock dialogs that are open now.
QList<TfrmDlgMiscAction*> openDialogs()
{
    // Only visible dialogs count, so a dialog hidden by OK or Cancel drops out of the list at
    // once, even while it still waits in the deferred-delete queue.
    QList<TfrmDlgMiscAction*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<TfrmDlgMiscAction*>(w); d && d->isVisible())
            out.append(d);
    }
    return out;
}

/// The figures of a category counted by hand from its rows.
struct Figures {
    // Total comes from the category's row, inUse is the sum of UsageCount over its loan rows, and
    // available is their difference. For example, a total of 10 with one loan of 4 gives {10, 4,
    // 6}.
    qlonglong total = 0;
    qlonglong inUse = 0;
    qlonglong available = 0;
    // The defaulted comparison checks all three members, which is what lets QCOMPARE take whole
    // Figures values.
    bool operator==(const Figures&) const = default;
};

// QTest finds this overload for Figures by argument-dependent lookup and prints it when a QCOMPARE
// fails. The text is copied with qstrdup because QTest frees the returned buffer with delete[].
char* toString(const Figures& f)
{
    return qstrdup(qPrintable(QStringLiteral("total %1, in use %2, available %3")
                                  .arg(f.total)
                                  .arg(f.inUse)
                                  .arg(f.available)));
}

using Loans = QMap<QString, int>; // borrower -> count

} // namespace

// Each test builds its own database through open(), adds rows with the helper methods, drives the
// forms through their controls and then reads the rows back. cleanup() tears everything down, so
// no state carries over from one test to the next.
class TestMiscellanyForms : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    // This member is created in open() and reset in cleanup(). While it is null, organisation()
    // skips refreshing locations.
    std::unique_ptr<TdmLookup> m_lookup;
    // The connection to the fresh database. Every helper and every direct SQL statement in these
    // tests goes through it.
    QSqlDatabase m_db;
    // Holds the ID of the individual "Ann Archer", created in open() and made the current user.
    // Tests use it as the borrower of the loans they create directly.
    int m_ann = 0;

    // The steps run in a set order. The database comes first, then the windows, then the upgrade
    // when an older format is asked for, and only after those the current user and the two modules
    // that read the database.
    void open(const QString& engine, ty3::schema::Step format = ty3::schema::kLatestStep)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine), S("adoMain"), format);
        startWindows();
        if (format != ty3::schema::kLatestStep) {
            // The upgrade's confirmation is answered before it is asked. Clearing the answers
            // afterwards means each test counts only its own asks.
            m_prompter->answerButton(QMessageBox::Ok);
            QVERIFY(EnsureLatestDataFormat(m_db));
            m_prompter->clear();
        }
        // Ann belongs to no organisation, because the organisation ID passed is a null QVariant.
        m_ann = individual("Ann Archer", QVariant());
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(m_ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
    }

    // Every row of Options gets each named column set to the value. Column names cannot be bound,
    // so they go into the SQL text; only the value is bound.
    void options(const QStringList& flags, bool on)
    {
        for (const QString& flag : flags)
            ty3::sql::exec(m_db, S("UPDATE Options SET %1=?").arg(flag), {on});
    }

    // The location query is refreshed after the insert, so combos built from it list the new
    // organisation. editorFiguresAndNewCategory relies on this when it finds "Acme" in
    // cboLocation.
    int organisation(const QString& name)
    {
        const int id = fixtures::makeRecord(m_db, S("ORGANISATION"), S("Organisations"), name);
        TY3_API_DataRefresh_Refresh(m_lookup ? m_lookup->qryLocations : nullptr);
        return id;
    }

    // A null organisationId stores a null OrganisationID, which makes the individual a top-level
    // entry. Otherwise the individual sits under that organisation.
    int individual(const QString& name, const QVariant& organisationId)
    {
        const int id = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), name);
        fixtures::setColumns(m_db, S("Contacts"), id, {S("OrganisationID")}, {organisationId});
        return id;
    }

    // The category starts with the given Total and a Minimum of 0, and no loans.
    int category(const QString& name, int total)
    {
        const int id = fixtures::makeRecord(m_db, S("MISCELLANY"), S("Miscellany"), name);
        fixtures::setColumns(m_db, S("Miscellany"), id, {S("Total"), S("Minimum")}, {total, 0});
        return id;
    }

    // The loan row is written straight into MiscUses, bypassing every dialog.
    // dialogFollowsOtherChanges uses this to play a change made by another client. No ReturnDate
    // is given, and the new ID is read back as the largest ID in the table.
    int loan(int misc, int user, const QString& name, int count)
    {
        ty3::sql::exec(m_db,
                       S("INSERT INTO MiscUses (Description, MiscID, UserID, UsageCount) VALUES "
                         "(?, ?, ?, ?)"),
                       {name, misc, user, count});
        return ty3::sql::scalar(m_db, S("SELECT max(ID) FROM MiscUses")).toInt();
    }

    // The figures are counted from the rows and not read from any form, so they can be set against
    // what the editor shows. With no loan rows, inUse stays 0.
    Figures counted(int misc)
    {
        Figures f;
        f.total = fixtures::columnOf(m_db, S("Miscellany"), misc, S("Total")).toLongLong();
        for (const QSqlRecord& r :
             ty3::sql::rows(m_db, S("SELECT UsageCount FROM MiscUses WHERE MiscID=?"), {misc}))
            f.inUse += r.value(0).toLongLong();
        f.available = f.total - f.inUse;
        return f;
    }

    // Loans are keyed by Description. Two loans with the same description collapse into one entry
    // holding the count of whichever row came last.
    Loans loans(int misc)
    {
        Loans out;
        for (const QSqlRecord& r : ty3::sql::rows(
                 m_db, S("SELECT Description, UsageCount FROM MiscUses WHERE MiscID=?"), {misc}))
            out.insert(r.value(0).toString(), r.value(1).toInt());
        return out;
    }

    /// Opens the stock dialog of the word as the commands do, and finds it.
    template <typename T> T* openDialog(const char* word, int misc, const QVariant& uses = {})
    {
        if (!ty3::openStockDialog(S(word), misc, uses))
            return nullptr;
        for (TfrmDlgMiscAction* d : openDialogs()) {
            if (auto* found = qobject_cast<T*>(d))
                return found;
        }
        return nullptr;
    }

    // Returns nullptr when no editor is open or the newest one is not of type T.
    template <typename T> T* lastEditor() const
    {
        const QList<TfrmDlgMenu*> open = TfrmDlgMenu::openEditors();
        return open.isEmpty() ? nullptr : qobject_cast<T*>(open.last());
    }

    // Selects the tab titled "Usage", then processes events so the selected page is shown before
    // it is looked up among the editor's children.
    TfrmDetails_Miscellany_Uses* usagePage(TfrmDlgMenu_Miscellany* editor)
    {
        for (int i = 0; i < editor->tabMenu->count(); ++i) {
            if (editor->tabMenu->tabText(i) == S("Usage"))
                editor->tabMenu->setCurrentIndex(i);
        }
        QCoreApplication::processEvents();
        return editor->findChild<TfrmDetails_Miscellany_Uses*>();
    }

    /// The figures the editor's Details page shows.
    static Figures shown(TfrmDlgMenu_Miscellany* editor)
    {
        // The page is used without a null check. Empty text converts to 0, so an empty In Use box
        // compares equal to a counted inUse of 0.
        auto* page = editor->findChild<TfrmDetails_Miscellany*>();
        return {page->edtTotal->text().toLongLong(), page->edtInUse->text().toLongLong(),
                page->edtAvailable->text().toLongLong()};
    }

private slots:
    // The default locale is fixed for the whole run, so the number and date texts the forms show
    // and accept do not depend on the machine's settings.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TY3_RegisterMiscellanyForms();
    }

    // Windows are finished first, then any stock dialog a refusal left open is closed. Deferred
    // deletes run before the modules and CurrentUser go. The program folder is reset for
    // archiveHelpAndPrint, and the connection handle is dropped last.
    void cleanup()
    {
        finishWindows();
        for (TfrmDlgMiscAction* d : openDialogs())
            d->close();
        processDeletes();
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        TY3_SetProgramFolder(QString());
        m_db = QSqlDatabase();
    }

    // Every form these tests open must have been registered by initTestCase.
    void registration()
    {
        QVERIFY(ty3::hasEditor(S("MISCELLANY")));
        QVERIFY(ty3::hasPage(S("TfrmDetails_Miscellany")));
        QVERIFY(ty3::hasPage(S("TfrmDetails_Miscellany_Uses")));
        for (const char* word : {"Restock", "Loan", "Return", "Write Off"})
            QVERIFY2(ty3::hasStockDialog(S(word)), word);
    }

    // Starting with a total of 10 and Ann's loan of 4, each stock action through its dialog (or
    // the loans page) leaves the rows as expected, and the figures the open editor shows agree
    // with a count made from the rows. Asking for more than exists is refused with the message,
    // keeps the dialog open and changes nothing.
    void stockActions_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("total");
        QTest::addColumn<Loans>("after");
        // Why an amount is refused; empty: it is not.
        QTest::addColumn<QString>("refusal");
        // Every row starts from this state: a total of 10 and Ann's loan of 4, which leaves 6
        // available.
        const Loans start{{S("Ann Archer"), 4}};
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            // Each row's tag is the engine name, a space and the short tag, for example "sqlite
            // loan 3".
            const auto row = [&](const char* tag) -> QTestData& {
                return ty3test::newEngineRow(e, qPrintable(e + u' ' + QLatin1String(tag)));
            };
            // A restock of 0 is accepted and leaves the total at 10. It has no refusal and closes
            // like any other action.
            row("restock 5") << S("Restock") << 5 << 15 << start << QString();
            row("restock 0") << S("Restock") << 0 << 10 << start << QString();
            row("loan 3") << S("Loan") << 3 << 10
                          << Loans{{S("Ann Archer"), 4}, {S("Bob Brown"), 3}} << QString();
            // Lending exactly the 6 available is allowed. Lending 7 is one more than 10 − 4 and is
            // refused.
            row("loan all 6") << S("Loan") << 6 << 10
                              << Loans{{S("Ann Archer"), 4}, {S("Bob Brown"), 6}} << QString();
            row("loan 7") << S("Loan") << 7 << 10 << start
                          << S("Cannot loan 7: 6 available, 4 in use, 10 in total.");
            row("return 1") << S("Return") << 1 << 10 << Loans{{S("Ann Archer"), 3}} << QString();
            // "All" carries an amount of 0 because the dialog's All button fills in the loan's 4
            // itself. Returning everything removes Ann's row.
            row("return All") << S("All") << 0 << 10 << Loans{} << QString();
            row("return 5") << S("Return") << 5 << 10 << start
                            << S("Cannot return 5: this loan holds 4.");
            // A write-off lowers the total and leaves the loans alone: writing off 2 gives 8, and
            // writing off 6 gives 4, with in use 4 and available 0. Writing off 7 exceeds the 6
            // available.
            row("write off 2") << S("Write Off") << 2 << 8 << start << QString();
            row("write off 6") << S("Write Off") << 6 << 4 << start << QString();
            row("write off 7") << S("Write Off") << 7 << 10 << start
                               << S("Cannot write off 7: 6 available, 4 in use, 10 in total.");
            // The page write-off removes Ann's loan and takes its 4 off the total, giving 6.
            row("loans page write-off") << S("Page Write Off") << 0 << 6 << Loans{} << QString();
        }
    }
    void stockActions()
    {
        QFETCH(QString, engine);
        QFETCH(QString, action);
        QFETCH(int, amount);
        QFETCH(int, total);
        QFETCH(Loans, after);
        QFETCH(QString, refusal);
        const bool refused = !refusal.isEmpty();
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int acme = organisation(S("Acme"));
        const int bob = individual(S("Bob Brown"), acme);
        const int cables = category(S("Cables"), 10);
        const int annLoan = loan(cables, m_ann, S("Ann Archer"), 4);
        const int other = category(S("Toner"), 3);
        // The snapshot is taken after all setup, so a refused action must leave these two tables
        // identical to it.
        const QString before = fixtures::dump(m_db, {S("Miscellany"), S("MiscUses")});

        QVERIFY(ty3::editItem(S("MISCELLANY"), cables));
        auto* editor = lastEditor<TfrmDlgMenu_Miscellany>();
        QVERIFY(editor);
        // Before any action, the editor's Details page must agree with the rows: {10, 4, 6}.
        QCOMPARE(shown(editor), counted(cables));

        TfrmDlgMiscAction* dialog = nullptr;
        if (action == S("Page Write Off")) {
            auto* page = usagePage(editor);
            QVERIFY(page && page->isVisible());
            // The loan is located first so that the page's Write Off acts on Ann's row. The single
            // Ok answers the one confirmation the page asks.
            QVERIFY(editor->qryMiscUses->locate(S("ID"), annLoan));
            m_prompter->answerButton(QMessageBox::Ok);
            page->actWriteOff->trigger();
            QCOMPARE(m_prompter->asks().size(), 1);
            QCOMPARE(m_prompter->asks().first().text,
                     S("Are you sure you want to write off the miscellany for this loan?"));
        } else {
            if (action == S("Restock"))
                dialog = openDialog<TfrmDlgMiscAction_Restock>("Restock", cables);
            else if (action == S("Loan"))
                dialog = openDialog<TfrmDlgMiscActionLoan>("Loan", cables);
            else if (action == S("Write Off"))
                dialog = openDialog<TfrmDlgMiscActionWriteOff>("Write Off", cables);
            else
                dialog = openDialog<TfrmDlgMiscActionReturn>("Return", cables, annLoan);
            QVERIFY(dialog);
            // Whichever dialog opens shows the starting figures and proposes a quantity of 1.
            QCOMPARE(dialog->labTotal->text(), S("10"));
            QCOMPARE(dialog->labUsing->text(), S("4"));
            QCOMPARE(dialog->labAvailable->text(), S("6"));
            QCOMPARE(dialog->spnHowMany->value(), 1);
            if (auto* lend = qobject_cast<TfrmDlgMiscActionLoan*>(dialog)) {
                // Bob is an individual under Acme. The loan dialog accepts him as borrower, and
                // his name is what the new row's Description must hold.
                QVERIFY(lend->ltvLoanTo->setCurrentKey(bob));
                QCOMPARE(lend->ltvLoanTo->currentText(), S("Bob Brown"));
            }
            if (action == S("All")) {
                auto* back = qobject_cast<TfrmDlgMiscActionReturn*>(dialog);
                // The All button must fill the box with the whole loan of 4 before OK is pressed.
                back->btnAll->click();
                QCOMPARE(dialog->spnHowMany->value(), 4);
            } else {
                // Typed, as a person would: the box takes more than the limit its arrows keep.
                type(dialog->spnHowMany->findChild<QLineEdit*>(), QString::number(amount));
            }
            dialog->btnOK->click();
        }
        // Deferred deletions run before the rows and the editor's figures are read.
        processDeletes();

        QCOMPARE(loans(cables), after);
        QCOMPARE(counted(cables).total, total);
        const Figures now = counted(cables);
        // No figure may go below zero. "write off 6" is the edge: total 4, in use 4, available 0.
        QVERIFY(now.inUse >= 0 && now.available >= 0 && now.total >= 0);
        QCOMPARE(shown(editor), now);
        // The other category, Toner, must stay at {3, 0, 3} whatever happens to Cables.
        QCOMPARE(counted(other), (Figures{3, 0, 3}));
        if (refused) {
            // A refusal leaves the tables unchanged, shows exactly the expected message, and keeps
            // the same dialog open.
            QCOMPARE(fixtures::dump(m_db, {S("Miscellany"), S("MiscUses")}), before);
            QCOMPARE(m_prompter->asks().size(), 1);
            QCOMPARE(m_prompter->asks().first().text, refusal);
            QVERIFY(openDialogs().contains(dialog));
        } else {
            QVERIFY(openDialogs().isEmpty());
            // The page write-off always asks its confirmation, so only the dialog paths are
            // expected to ask nothing.
            if (action != S("Page Write Off"))
                QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        }
        if (action == S("Loan") && !refused) {
            // Bob's new loan row must carry his ID as UserID and no ReturnDate.
            const auto row = ty3::sql::rows(
                m_db, S("SELECT UserID, ReturnDate FROM MiscUses WHERE Description=?"),
                {S("Bob Brown")});
            QCOMPARE(row.size(), 1);
            QCOMPARE(row.first().value(0).toInt(), bob);
            QVERIFY(row.first().isNull(1)); // no due date: open-ended
        }
    }

    // A loans-page write-off is one piece of work: when removing the loan or lowering the total
    // fails, both stay as they were and the user is told; a declined question tries nothing.
    // The routine tells the three endings apart.
    void loanWriteOffIsAllOrNothing_data()
    {
        ty3test::addEngineColumn();
        // Each row names a table and a statement kind. The trigger set up by failWhen refuses that
        // statement, covering both halves of the write-off.
        QTest::addColumn<QString>("failing"); // the table a trigger refuses to change
        QTest::addColumn<QString>("event");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            ty3test::newEngineRow(e, qPrintable(e + S(" removal fails")))
                << S("MiscUses") << S("DELETE");
            ty3test::newEngineRow(e, qPrintable(e + S(" total fails")))
                << S("Miscellany") << S("UPDATE");
        }
    }
    void loanWriteOffIsAllOrNothing()
    {
        QFETCH(QString, engine);
        QFETCH(QString, failing);
        QFETCH(QString, event);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int cables = category(S("Cables"), 10);
        const int annLoan = loan(cables, m_ann, S("Ann Archer"), 4);
        const QStringList tables{S("Miscellany"), S("MiscUses")};
        // The snapshot of both tables is what every failed or declined attempt below is compared
        // with.
        const QString before = fixtures::dump(m_db, tables);

        // Declined: nothing tried, nothing said.
        m_prompter->answerButton(QMessageBox::Cancel);
        // Answering Cancel to the one question must return Declined and leave the rows as they
        // were.
        QCOMPARE(TY3_API_MiscUses_WriteOff(annLoan, true), TY3_DeleteResult::Declined);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(fixtures::dump(m_db, tables), before);

        // Failed: undone whole, and said.
        fixtures::failWhen(m_db, failing, event);
        m_prompter->clear();
        m_prompter->answerButton(QMessageBox::Ok);
        // With Ok, the call now asks twice: the question, then the failure message. Whichever of
        // the two steps the trigger stops, neither step remains.
        QCOMPARE(TY3_API_MiscUses_WriteOff(annLoan, true), TY3_DeleteResult::Failed);
        QCOMPARE(m_prompter->asks().size(), 2);
        QVERIFY2(m_prompter->asks().at(1).text.startsWith(
                     S("Tessaly could not write off the miscellany for this loan: ")),
                 qPrintable(m_prompter->asks().at(1).text));
        QCOMPARE(fixtures::dump(m_db, tables), before);

        // The same through the loans page of the editor.
        QVERIFY(ty3::editItem(S("MISCELLANY"), cables));
        auto* editor = lastEditor<TfrmDlgMenu_Miscellany>();
        auto* page = usagePage(editor);
        // The page's action must take the same failing path. The editor must still show {10, 4, 6}
        // and list the loan.
        QVERIFY(page->actWriteOff->isEnabled());
        m_prompter->clear();
        m_prompter->answerButton(QMessageBox::Ok);
        page->actWriteOff->trigger();
        QCOMPARE(m_prompter->asks().size(), 2);
        QCOMPARE(fixtures::dump(m_db, tables), before);
        QCOMPARE(shown(editor), (Figures{10, 4, 6}));
        QCOMPARE(editor->qryMiscUses->recordCount(), 1);

        // Done once the database takes it; with the question switched off none is asked.
        if (fixtures::isPostgres(m_db))
            ty3::sql::exec(m_db, S("DROP FUNCTION ty3_test_fail() CASCADE"));
        else
            for (const QSqlRecord& r :
                 ty3::sql::rows(m_db, S("SELECT name FROM sqlite_master WHERE type='trigger' "
                                        "AND name LIKE 'ty3_test_fail_%'")))
                ty3::sql::exec(m_db, S("DROP TRIGGER ") + r.value(0).toString());
        // With the question switched off, the write-off must ask nothing and succeed. The total
        // drops from 10 by the loan's 4 to 6, and the loan row goes.
        options({S("Comfirm_Delete_MiscUses")}, false);
        m_prompter->clear();
        page->actWriteOff->trigger();
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(counted(cables), (Figures{6, 0, 6}));
        QCOMPARE(shown(editor), (Figures{6, 0, 6}));
        QCOMPARE(editor->qryMiscUses->recordCount(), 0);
        // With no loan left, the page disables Return and Write Off.
        QVERIFY(!page->actWriteOff->isEnabled());
        QVERIFY(!page->actReturn->isEnabled());
        // A loan gone meanwhile fails rather than taking its count off twice.
        QCOMPARE(TY3_API_MiscUses_WriteOff(annLoan, false), TY3_DeleteResult::Failed);
        QCOMPARE(counted(cables), (Figures{6, 0, 6}));
    }

    // A loan to an individual with a long name, one with an apostrophe, and one with a due date,
    // stored whole, on a new database and on one upgraded from the old 50-character width.
    void loaneeNamesStoredWhole_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("upgraded");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            ty3test::newEngineRow(e, qPrintable(e + S(" new"))) << false;
            ty3test::newEngineRow(e, qPrintable(e + S(" upgraded"))) << true;
        }
    }
    void loaneeNamesStoredWhole()
    {
        QFETCH(QString, engine);
        QFETCH(bool, upgraded);
        TY3_REQUIRE_ENGINE(engine);
        // An upgraded database starts at the Types step, and open() brings it to the latest step
        // before any row is added.
        open(engine, upgraded ? ty3::schema::Step::Types : ty3::schema::kLatestStep);
        // The name is 12 characters of "Maximiliana " plus 188 copies of one character, 200 in
        // all.
        const QString longName = S("Maximiliana ") + QString(188, QChar(0x0151));
        QCOMPARE(longName.size(), 200);
        const int max = individual(longName, QVariant());
        const int pat = individual(S("Pat O'Neil"), QVariant());
        const int cables = category(S("Cables"), 10);
        const QDate due(2031, 2, 28);

        // Two loans are made in turn: 2 to the long-named individual, and 3 to Pat with a due
        // date. Each dialog must close on OK, which leaves 10 − 5 = 5 available.
        for (const auto& [who, count] : {std::pair{max, 2}, std::pair{pat, 3}}) {
            auto* dialog = openDialog<TfrmDlgMiscActionLoan>("Loan", cables);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), S("Loan Cables"));
            QVERIFY(dialog->ltvLoanTo->setCurrentKey(who));
            if (who == pat)
                dialog->ebDueBack->setDate(due);
            dialog->spnHowMany->setValue(count);
            dialog->btnOK->click();
            processDeletes();
            QVERIFY2(openDialogs().isEmpty(), qPrintable(m_prompter->describe()));
        }
        QCOMPARE(loans(cables), (Loans{{longName, 2}, {S("Pat O'Neil"), 3}}));
        const QVariant returnDate =
            ty3::sql::scalar(m_db, S("SELECT ReturnDate FROM MiscUses WHERE UserID=?"), {pat});
        // The stored due date must read back as midnight of the chosen day.
        QCOMPARE(ty3::dateTimeFromDb(returnDate), QDateTime(due, QTime(0, 0)));
        QCOMPARE(counted(cables), (Figures{10, 5, 5}));
    }

    // The loan's "Due back" typed into, the focus then on OK: a two-digit year takes the
    // import's century, an emptied box lends without a date, and a text that is no date is
    // refused by name, the dialog staying with nothing stored.
    void dueBackTyped_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<QString>("typed");
        // An invalid date means nothing is lent when a message is expected. When none is expected,
        // an invalid date means the loan has no due date.
        QTest::addColumn<QDate>("stored"); // invalid: nothing lent
        QTest::addColumn<QString>("message");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            // The two-digit year is read as day, month and year in that order, under the locale
            // set in initTestCase.
            ty3test::newEngineRow(e, qPrintable(e + S(" two-digit year")))
                << S("28/2/29") << QDate(2029, 2, 28) << QString();
            ty3test::newEngineRow(e, qPrintable(e + S(" emptied")))
                << QString() << QDate() << QString();
            ty3test::newEngineRow(e, qPrintable(e + S(" no such day")))
                << S("31/2/2031") << QDate() << S("Due back: '31/2/2031' is not a date");
        }
    }
    void dueBackTyped()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const int pat = individual(S("Pat O'Neil"), QVariant());
        const int cables = category(S("Cables"), 10);
        auto* dialog = openDialog<TfrmDlgMiscActionLoan>("Loan", cables);
        QVERIFY(dialog);
        QVERIFY(dialog->ltvLoanTo->setCurrentKey(pat));
        // setFocus only gives focus within the active window, so the dialog is activated before
        // the keys are sent.
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // A date is set first so the box starts with text; selecting all and pressing Delete then
        // really empties it.
        dialog->ebDueBack->setDate(QDate(2030, 1, 1));
        dialog->ebDueBack->setFocus();
        dialog->ebDueBack->selectAll();
        QTest::keyClick(dialog->ebDueBack, Qt::Key_Delete);
        QTest::keyClicks(dialog->ebDueBack, typed);
        // Focus moves to OK before the click, as when a user leaves the box, so the typed text is
        // left behind before OK runs.
        dialog->btnOK->setFocus();
        dialog->btnOK->click();
        processDeletes();
        // For a text that is not a date, the test expects exactly one message naming the box. The
        // dialog stays open with the box marked, and no loan row exists.
        if (!message.isEmpty()) {
            QCOMPARE(m_prompter->asks().size(), 1);
            QCOMPARE(m_prompter->asks().first().text, message);
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->ebDueBack->isMarked());
            QCOMPARE(loans(cables), Loans{});
            return;
        }
        // Otherwise the dialog closes and stores one loan of the proposed quantity, 1.
        QVERIFY2(openDialogs().isEmpty(), qPrintable(m_prompter->describe()));
        QCOMPARE(loans(cables), (Loans{{S("Pat O'Neil"), 1}}));
        const QVariant returnDate =
            ty3::sql::scalar(m_db, S("SELECT ReturnDate FROM MiscUses WHERE UserID=?"), {pat});
        if (stored.isValid())
            QCOMPARE(ty3::dateTimeFromDb(returnDate), QDateTime(stored, QTime(0, 0)));
        else
            QVERIFY(returnDate.isNull());
    }

    // Only an individual may borrow: an organisation (even one with nobody in it), or no choice
    // at all, is answered with "Invalid loanee" and the dialog stays with nothing stored. A node
    // with individuals beneath it cannot be chosen at all.
    void invalidLoanee()
    {
        open(S("sqlite"));
        const int acme = organisation(S("Acme"));
        const int empty = organisation(S("Empty Ltd"));
        const int bob = individual(S("Bob Brown"), acme);
        const int cables = category(S("Cables"), 10);
        const QString before = fixtures::dump(m_db, {S("Miscellany"), S("MiscUses")});

        auto* dialog = openDialog<TfrmDlgMiscActionLoan>("Loan", cables);
        QVERIFY(dialog);
        // Acme has Bob beneath it, so it cannot be selected, and the current key stays empty.
        QVERIFY(!dialog->ltvLoanTo->setCurrentKey(acme));
        QVERIFY(dialog->ltvLoanTo->currentKey().isNull() ||
                !dialog->ltvLoanTo->currentKey().isValid());
        // No selection at all, and an organisation with nobody in it, can both be selected. The
        // test expects OK to refuse each of them with the same message, caption and buttons,
        // keeping the dialog open.
        for (const QVariant& choice : {QVariant(), QVariant(empty)}) {
            QVERIFY(dialog->ltvLoanTo->setCurrentKey(choice));
            m_prompter->clear();
            m_prompter->answerButton(QMessageBox::Ok);
            dialog->btnOK->click();
            QCOMPARE(m_prompter->asks().size(), 1);
            const auto& ask = m_prompter->asks().first();
            QCOMPARE(ask.text,
                     S("Please select a valid user (you may only loan miscellany to individuals)"));
            QCOMPARE(ask.caption, S("Invalid loanee"));
            QCOMPARE(ask.buttons, QMessageBox::Ok | QMessageBox::Cancel);
            QVERIFY(dialog->isVisible());
        }
        QCOMPARE(fixtures::dump(m_db, {S("Miscellany"), S("MiscUses")}), before);
        // The tree shows organisations with their individuals beneath them.
        const ty3::TreeModel* model = dialog->ltvLoanTo->treeModel();
        // Bob's node in the tree sits under the node keyed by Acme's ID.
        QCOMPARE(model->keyOf(model->indexOfKey(bob).parent()).toInt(), acme);
        // Cancel only closes.
        dialog->btnCancel->click();
        processDeletes();
        QVERIFY(openDialogs().isEmpty());
        QCOMPARE(fixtures::dump(m_db, {S("Miscellany"), S("MiscUses")}), before);
    }

    // With nobody on record to lend to (only an organisation, and an individual who left), the
    // "Loan to" list says so as soon as the user opens it, rather than offering an empty list
    // and explaining only after OK. Once there is an individual, the list opens.
    void loanWithNobodyToLendTo()
    {
        open(S("sqlite"));
        // Only an organisation is added, and Ann is archived, so there is no individual left who
        // can borrow.
        organisation(S("Acme"));
        fixtures::setColumns(m_db, S("Contacts"), m_ann, {S("Archive")}, {true});
        const int cables = category(S("Cables"), 10);
        const QString hint =
            S("To loan miscellany to an individual, you must first have recorded that individual "
              "in your databases. Currently you have no individuals recorded in your Tessaly "
              "databases. ");

        auto* dialog = openDialog<TfrmDlgMiscActionLoan>("Loan", cables);
        QVERIFY(dialog);
        // Opening the list must show the hint once and keep the popup closed.
        dialog->ltvLoanTo->showPopup();
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, hint);
        QVERIFY(!dialog->ltvLoanTo->isPopupVisible());
        dialog->btnCancel->click();
        processDeletes();

        // A fresh dialog is opened after Bob is recorded. Its list must open without any message
        // and let Bob be chosen.
        const int bob = individual(S("Bob Brown"), QVariant());
        m_prompter->clear();
        dialog = openDialog<TfrmDlgMiscActionLoan>("Loan", cables);
        QVERIFY(dialog);
        dialog->ltvLoanTo->showPopup();
        QVERIFY(dialog->ltvLoanTo->isPopupVisible());
        QVERIFY(m_prompter->asks().isEmpty());
        dialog->ltvLoanTo->hidePopup();
        QVERIFY(dialog->ltvLoanTo->setCurrentKey(bob));
    }

    // Each dialog's texts, help topic and remembered place; only the width may change.
    void dialogTexts_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("section");
        QTest::newRow("restock") << S("Restock") << S("Restock Cables")
                                 << S("Add how many to total?") << 270 << S("Misc Restock");
        QTest::newRow("loan") << S("Loan") << S("Loan Cables") << S("Loan how many?") << 240
                              << S("Misc Loan");
        QTest::newRow("return") << S("Return") << S("Return Cables") << S("Return how many?") << 250
                                << S("Misc Return");
        QTest::newRow("write off") << S("Write Off") << S("Write off Cables")
                                   << S("Write off how many?") << 260 << S("Misc Write Off");
    }
    void dialogTexts()
    {
        QFETCH(QString, word);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(int, topic);
        QFETCH(QString, section);
        open(S("sqlite"));
        const int cables = category(S("Cables"), 10);
        const int annLoan = loan(cables, m_ann, S("Ann Archer"), 4);
        // While desktop is in scope, help requests go to it, so the test can read back which
        // topics were asked for.
        ty3::RecordingDesktop desktop;
        ty3::ScopedDesktop scopedDesktop(desktop);

        // Only Return needs a loan, so only that word is given Ann's loan ID.
        QVERIFY(ty3::openStockDialog(word, cables,
                                     word == S("Return") ? QVariant(annLoan) : QVariant()));
        QCOMPARE(openDialogs().size(), 1);
        TfrmDlgMiscAction* dialog = openDialogs().first();
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(dialog->labHowMany->text(), label);
        QCOMPARE(dialog->grpCurrent->title(), S("Current"));
        QCOMPARE(dialog->grpHowMany->title(), S("How Many?"));
        // Height is fixed and width may only grow: the minimum equals the current size, and the
        // maximum width is larger.
        QCOMPARE(dialog->minimumWidth(), dialog->width());
        QCOMPARE(dialog->minimumHeight(), dialog->height());
        QCOMPARE(dialog->maximumHeight(), dialog->height());
        QVERIFY(dialog->maximumWidth() > dialog->width());
        // The maximum depends on the dialog. For a restock it is INT_MAX − 10, so the total of 10
        // plus the largest restock still fits an int. For a return it is the loan's 4. For a loan
        // or a write-off it is the 6 available.
        QCOMPARE(dialog->Maximum(), word == S("Restock")  ? INT_MAX - 10
                                    : word == S("Return") ? 4
                                                          : 6);
        dialog->btnHelp->click();
        QCOMPARE(desktop.helpTopics(), QList<int>{topic});
        dialog->btnCancel->click();
        processDeletes();
        QVERIFY(openDialogs().isEmpty());
        // After Cancel, the dialog's remembered place must be stored under the product key,
        // "\Tessaly\" and the dialog's own section.
        const QString key = QString::fromLatin1(ty3::kProductKey) + S("\\Tessaly\\") + section;
        QVERIFY2(!ty3::Settings(key).valueNames().isEmpty(), qPrintable(key));
        // Opening, asking for help and cancelling must leave the figures at {10, 4, 6}.
        QCOMPARE(counted(cables), (Figures{10, 4, 6}));
    }

    // A dialog follows stock changes made elsewhere: its figures and its maximum are those of
    // now. When another user takes the last items between the figures and OK, the database's
    // own count refuses the loan and the dialog shows the new figures.
    void dialogFollowsOtherChanges()
    {
        open(S("sqlite"));
        const int bob = individual(S("Bob Brown"), QVariant());
        const int cables = category(S("Cables"), 10);
        auto* dialog = openDialog<TfrmDlgMiscActionLoan>("Loan", cables);
        QVERIFY(dialog);
        // With no loans yet, the loan dialog's maximum is the whole total of 10.
        QCOMPARE(dialog->Maximum(), 10);
        // A restock of 5 through a second dialog must reach the open loan dialog: its total and
        // maximum become 15 without reopening it.
        auto* restock = openDialog<TfrmDlgMiscAction_Restock>("Restock", cables);
        restock->spnHowMany->setValue(5);
        restock->btnOK->click();
        processDeletes();
        QCOMPARE(dialog->labTotal->text(), S("15"));
        QCOMPARE(dialog->Maximum(), 15);

        // Another client lends 14 without this one hearing of it.
        loan(cables, m_ann, S("Ann Archer"), 14);
        QVERIFY(dialog->ltvLoanTo->setCurrentKey(bob));
        dialog->spnHowMany->setValue(3);
        // Lending 3 must be refused: only 15 − 14 = 1 is available. The dialog then shows 1
        // available, and its box holds 1, the new limit.
        dialog->btnOK->click();
        QCOMPARE(m_prompter->asks().size(), 1);
        // The figures as they are now, not as the dialog last showed them.
        QCOMPARE(m_prompter->asks().first().text,
                 S("Cannot loan 3: 1 available, 14 in use, 15 in total."));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labAvailable->text(), S("1"));
        QCOMPARE(dialog->spnHowMany->value(), 1);
        QCOMPARE(counted(cables), (Figures{15, 14, 1}));
    }

    // The editor's counts: In Use is empty without loans; a new category starts at 0 with no
    // location, and "New miscellany" is written once, only with its flag.
    void editorFiguresAndNewCategory_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<bool>("flag");
        for (const QString& e : {S("sqlite"), S("postgres")}) {
            ty3test::newEngineRow(e, qPrintable(e + S(" journal"))) << true;
            ty3test::newEngineRow(e, qPrintable(e + S(" none"))) << false;
        }
    }
    void editorFiguresAndNewCategory()
    {
        QFETCH(QString, engine);
        QFETCH(bool, flag);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        // The journal option is set before the category is created, since it decides whether
        // creating a category writes a "New miscellany" entry.
        options({S("Journal_Miscellany_Create")}, flag);
        const int acme = organisation(S("Acme"));
        const int cables = category(S("Cables"), 10);
        // Two loans of 3 and 2 make 5 in use, leaving 5 of the 10 available.
        loan(cables, m_ann, S("Ann Archer"), 3);
        loan(cables, m_ann, S("Ann Archer"), 2);
        const int toner = category(S("Toner"), 7);

        QVERIFY(ty3::editItem(S("MISCELLANY"), cables));
        auto* page = lastEditor<TfrmDlgMenu_Miscellany>()->findChild<TfrmDetails_Miscellany*>();
        QCOMPARE(page->edtInUse->text(), S("5"));
        QCOMPARE(page->edtAvailable->text(), S("5"));
        // The total cannot be typed into. It must change only through the stock actions.
        QVERIFY(page->edtTotal->isReadOnly());
        QVERIFY(ty3::editItem(S("MISCELLANY"), toner));
        page = lastEditor<TfrmDlgMenu_Miscellany>()->findChild<TfrmDetails_Miscellany*>();
        // Toner has no loans, so In Use is empty rather than "0", while Available shows the whole
        // total of 7.
        QCOMPARE(page->edtInUse->text(), QString());
        QCOMPARE(page->edtAvailable->text(), S("7"));

        // A new item starts at a total and minimum of 0 with no location. Saving it writes exactly
        // those values, and one journal entry only when the option is on.
        TfrmDlgMenu* editor = ty3::newItem(S("MISCELLANY"), nullptr);
        QCOMPARE(editor->windowTitle(), S("New Miscellany"));
        page = editor->findChild<TfrmDetails_Miscellany*>();
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->edtTotal->text(), S("0"));
        QCOMPARE(page->edtMinimum->text(), S("0"));
        QVERIFY(page->cboLocation->currentKey().isNull());
        type(page->edtDescription, S("Mice"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        const int mice =
            ty3::sql::scalar(m_db, S("SELECT ID FROM Miscellany WHERE Description=?"), {S("Mice")})
                .toInt();
        QVERIFY(mice > 0);
        QCOMPARE(fixtures::columnOf(m_db, S("Miscellany"), mice, S("Total")).toInt(), 0);
        QCOMPARE(fixtures::columnOf(m_db, S("Miscellany"), mice, S("Minimum")).toInt(), 0);
        QVERIFY(fixtures::columnOf(m_db, S("Miscellany"), mice, S("LocationID")).isNull());
        QCOMPARE(fixtures::count(m_db, S("Journal WHERE Description=? AND ItemID=?"),
                                 {S("New miscellany"), mice}),
                 flag ? 1 : 0);

        // An edit sets location and minimum and writes no entry.
        QVERIFY(ty3::editItem(S("MISCELLANY"), mice));
        editor = lastEditor<TfrmDlgMenu_Miscellany>();
        page = editor->findChild<TfrmDetails_Miscellany*>();
        const int index = page->cboLocation->findText(S("Acme"));
        QVERIFY(index >= 0);
        page->cboLocation->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which in Qt is only emitted for user
        // interaction, so the signal is sent by hand as a user's choice would send it.
        emit page->cboLocation->activated(index);
        type(page->edtMinimum, S("4"));
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(fixtures::columnOf(m_db, S("Miscellany"), mice, S("LocationID")).toInt(), acme);
        QCOMPARE(fixtures::columnOf(m_db, S("Miscellany"), mice, S("Minimum")).toInt(), 4);
        // All journal rows are counted here. The edit must add none, so the count is still the one
        // from creating the category.
        QCOMPARE(fixtures::count(m_db, S("Journal")), flag ? 1 : 0);
    }

    // A new row in the Usage list is never typed: the loan dialog opens for the category. The
    // loans page offers its commands only when they can act; the return date is edited in
    // place and saved with the record, the other columns are shown only.
    void usageList()
    {
        open(S("sqlite"));
        const int cables = category(S("Cables"), 10);
        // Empty has no loans, so only Restock and Loan are enabled on its page.
        const int empty = category(S("Empty"), 2);

        QVERIFY(ty3::editItem(S("MISCELLANY"), empty));
        auto* editor = lastEditor<TfrmDlgMenu_Miscellany>();
        auto* page = usagePage(editor);
        QVERIFY(page);
        QVERIFY(page->actRestock->isEnabled() && page->actLoan->isEnabled());
        QVERIFY(!page->actReturn->isEnabled() && !page->actWriteOff->isEnabled());
        // The empty entry is the action without text that stands between the stock commands and
        // the navigation commands.
        const QStringList bar{S("Restock"), S("Loan"), S("Return"), S("Write Off"),
                              QString(),    S("Post"), S("Cancel"), S("Refresh")};
        QStringList shownBar;
        for (QAction* a : page->dxBarManager1->actions())
            shownBar << a->text();
        QCOMPARE(shownBar, bar);
        QCOMPARE(page->actWriteOff->toolTip(), S("Write Off/Consume"));

        // Appending to the loans query must neither start a new row nor store anything. Instead, a
        // loan dialog opens for this category.
        editor->qryMiscUses->append();
        QVERIFY(!editor->qryMiscUses->isEditing());
        QCOMPARE(editor->qryMiscUses->recordCount(), 0);
        QCOMPARE(fixtures::count(m_db, S("MiscUses")), 0);
        QCOMPARE(openDialogs().size(), 1);
        auto* lend = qobject_cast<TfrmDlgMiscActionLoan*>(openDialogs().first());
        QVERIFY(lend);
        QCOMPARE(lend->MiscID.toInt(), empty);
        lend->close();
        processDeletes();

        // Restock from the page opens the dialog on this category.
        page->actRestock->trigger();
        QCOMPARE(openDialogs().size(), 1);
        QCOMPARE(openDialogs().first()->MiscID.toInt(), empty);
        openDialogs().first()->close();
        processDeletes();
        // The first editor is deleted before the loan is added, so the next editor is built with
        // the loan already in its query.
        delete editor;
        processDeletes();

        const int annLoan = loan(cables, m_ann, S("Ann Archer"), 4);
        QVERIFY(ty3::editItem(S("MISCELLANY"), cables));
        editor = lastEditor<TfrmDlgMenu_Miscellany>();
        page = usagePage(editor);
        // With a loan present, Return and Write Off are enabled. Return opens its dialog on the
        // current loan.
        QVERIFY(page->actReturn->isEnabled() && page->actWriteOff->isEnabled());
        page->actReturn->trigger();
        QCOMPARE(openDialogs().size(), 1);
        QCOMPARE(openDialogs().first()->UsesID.toInt(), annLoan);
        openDialogs().first()->close();
        processDeletes();

        ty3::DataSetModel* model = page->dxDBGrid->dataModel();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), S("User"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), S("Using"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), S("Return Date"));
        // Only the Return Date column accepts edits. Setting it enables Post, and saving the
        // record stores the date.
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
        const QDate due(2030, 6, 1);
        QVERIFY(model->setData(model->index(0, 2), QDateTime(due, QTime(0, 0))));
        QVERIFY(page->dxBarDBNavPost->isEnabled());
        editor->actSaveAndClose->trigger();
        processDeletes();
        QCOMPARE(ty3::dateTimeFromDb(ty3::sql::scalar(
                     m_db, S("SELECT ReturnDate FROM MiscUses WHERE ID=?"), {annLoan})),
                 QDateTime(due, QTime(0, 0)));
    }

    // Archive from the editor archives the category and removes its loans; Print asks for the
    // category's report and Help shows the editor's topic.
    void archiveHelpAndPrint()
    {
        open(S("sqlite"));
        const int cables = category(S("Cables"), 10);
        loan(cables, m_ann, S("Ann Archer"), 4);
        ty3::RecordingDesktop desktop;
        ty3::ScopedDesktop scopedDesktop(desktop);
        QTemporaryDir noPlugins;
        // The program folder points at an empty temporary directory, so the report plug-in file is
        // not found there.
        TY3_SetProgramFolder(noPlugins.path());

        QVERIFY(ty3::editItem(S("MISCELLANY"), cables));
        auto* editor = lastEditor<TfrmDlgMenu_Miscellany>();
        editor->actHelp->trigger();
        QCOMPARE(desktop.helpTopics(), QList<int>{100});
        // No plug-in here: Print is greyed, saying which file is missing; run all the same, the
        // report call beeps.
        QVERIFY(!editor->actPrint->isEnabled());
        QVERIFY(editor->actPrint->toolTip().contains(S("VR3_MiscellanyDetails.so")));
        // Running Print directly while it is greyed out must make one beep and do nothing else.
        editor->actPrintExecute();
        QCOMPARE(m_prompter->beeps(), 1);

        // Ok answers the question asked by Delete. The category is then marked archived, all its
        // loans are removed and the editor closes.
        m_prompter->answerButton(QMessageBox::Ok);
        editor->actDelete->trigger();
        processDeletes();
        QVERIFY(TfrmDlgMenu::openEditors().isEmpty());
        QVERIFY(fixtures::columnOf(m_db, S("Miscellany"), cables, S("Archive")).toBool());
        QCOMPARE(fixtures::count(m_db, S("MiscUses")), 0);
    }

#ifdef TY3_SCREENSHOTS
    // Not a check: pictures for a person to look at, when asked for.
    void screenshots()
    {
        const QString dir = ty3test::shotDir();
        QVERIFY2(!dir.isEmpty(), "TY3_SHOT_DIR not set");
        open(S("sqlite"));
        const int acme = organisation(S("Acme Services"));
        const int bob = individual(S("Bob Brown"), acme);
        individual(S("Carla Cruz"), acme);
        const int cables = category(S("Network cables, 2 m"), 25);
        // A location and a minimum are set so the pictures show those fields filled in.
        fixtures::setColumns(m_db, S("Miscellany"), cables, {S("LocationID"), S("Minimum")},
                             {acme, 5});
        const int annLoan = loan(cables, m_ann, S("Ann Archer"), 4);
        loan(cables, bob, S("Bob Brown"), 2);

        QVERIFY(ty3::editItem(S("MISCELLANY"), cables));
        auto* editor = lastEditor<TfrmDlgMenu_Miscellany>();
        QCoreApplication::processEvents();
        editor->grab().save(dir + S("/h28-miscellany.png"));
        usagePage(editor);
        QCoreApplication::processEvents();
        editor->grab().save(dir + S("/h28-usage.png"));

        // Return is the only dialog that opens on a loan, so only it gets Ann's loan ID.
        const QList<std::pair<const char*, QVariant>> words{
            {"Restock", {}}, {"Loan", {}}, {"Return", annLoan}, {"Write Off", {}}};
        for (const auto& [word, uses] : words) {
            QVERIFY(ty3::openStockDialog(S(word), cables, uses));
            TfrmDlgMiscAction* dialog = openDialogs().first();
            auto* lend = qobject_cast<TfrmDlgMiscActionLoan*>(dialog);
            if (lend)
                lend->ltvLoanTo->setCurrentKey(bob);
            QCoreApplication::processEvents();
            // The file name is the lower-cased word with spaces removed; for example, "Write Off"
            // becomes h28-writeoff.png.
            dialog->grab().save(dir + S("/h28-") + S(word).toLower().remove(u' ') + S(".png"));
            if (lend) {
                // For the loan dialog, the tree is also opened and fully expanded, and its popup
                // window is captured separately.
                lend->ltvLoanTo->showPopup();
                lend->ltvLoanTo->tree()->expandAll();
                QCoreApplication::processEvents();
                lend->ltvLoanTo->tree()->window()->grab().save(dir + S("/h28-loanto.png"));
                lend->ltvLoanTo->hidePopup();
            }
            dialog->close();
            processDeletes();
        }
    }
#endif
};

TY3_TEST_MAIN(TestMiscellanyForms)
#include "tst_miscellanyforms.moc"

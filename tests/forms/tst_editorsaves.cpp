// Saving an editor as its user does, on both engines. What is still typed into a cell of one of
// its grids (links, custom fields, a machine's lists, the loans of a stock category) is saved by
// the tool bar's button pressed at once, and a cell that refuses its text stops the save naming
// the column. Nothing is written into a record another user deleted or archived meanwhile, its
// links, custom fields and listed rows neither. A refused save brings the editor back in front
// of the main window, with the focus where the user must look.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_API_InventoryObjects.h"
#include "api/TY3_Constants.h"
#include "common/DlgMenuTemplate.h"
#include "common/FormRegistry.h"
#include "common/MachineAndPartForms.h"
#include "common/MiscellanyForms.h"
#include "common/NetworkForms.h"
#include "common/SoftwareForms.h"
#include "common/details/Details_Custom.h"
#include "forms/EditorSave.h"
#include "platform/core/Money.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/widgets/EditGrid.h"
#include "platform/widgets/EntryMark.h"
#include "support/FormInput.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>

using fixtures::S;
using ty3test::processDeletes;
using ty3test::type;

namespace {

const QString kOther = S("otherUser");
const QString kRemoved =
    S("Another user deleted this record after it was read, so your changes were not saved.");
const QString kChanged = S("Another user changed this record after it was read, so your changes "
                           "were not saved. To see the other user's changes, discard yours and "
                           "open the record again.");

/// The grids of an editor, and the rows they show.
enum class Cell { Link, CustomField, PartName, PartPrice, PartRate, NetworkDate, LoanReturn };

struct CellPlace {
    const char* itemType; // the editor's
    const char* tab;
    const char* table; // the row the cell belongs to
    const char* column;
};

CellPlace placeOf(Cell cell)
{
    switch (cell) {
    case Cell::Link:
        return {"MACHINE", "Links", "Hyperlinks", "Hyperlink"};
    case Cell::CustomField:
        return {"MACHINE", "Custom", "CustomFields", "Value"};
    case Cell::PartName:
        return {"MACHINE", "Components", "Parts", "Description"};
    case Cell::PartPrice:
        return {"MACHINE", "Components", "Parts", "PurchasePrice"};
    case Cell::PartRate:
        return {"MACHINE", "Components", "Parts", "DepreciationRate"};
    case Cell::NetworkDate:
        return {"MACHINE", "Networks", "NetworkInstalls", "DateInstalled"};
    case Cell::LoanReturn:
        break;
    }
    return {"MISCELLANY", "Usage", "MiscUses", "ReturnDate"};
}

/// The other user: a connection of its own to the same database.
QSqlDatabase otherUser(const QString& engine)
{
    const QString location = ty3test::lastDatabaseLocation();
    if (engine == QLatin1String("sqlite"))
        return ty3::openSqlite(kOther, location);
    const ty3test::PgServer s = ty3test::pgServer();
    return ty3::openPostgres(kOther, {s.serverText(), location, s.user, s.password, false});
}

/// A column's value as the tables below write it: dates ISO, money with four decimals.
QString asText(const QVariant& v, ty3::FieldType type)
{
    if (!v.isValid() || v.isNull())
        return S("NULL");
    switch (type) {
    case ty3::FieldType::DateTime:
        return ty3::dateTimeFromDb(v).date().toString(Qt::ISODate);
    case ty3::FieldType::Money: {
        const auto m = ty3::Money::fromVariant(v);
        return m ? m->toString() : S("<unreadable>");
    }
    case ty3::FieldType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

/// The grid the editor shows now.
ty3::EditGrid* shownGrid(QWidget* editor)
{
    for (ty3::EditGrid* g : editor->findChildren<ty3::EditGrid*>()) {
        if (g->isVisible())
            return g;
    }
    return nullptr;
}

QWidget* saveButton(TfrmDlgMenu* editor)
{
    return editor->dxBarManager1->widgetForAction(editor->actSaveAndClose);
}

} // namespace

Q_DECLARE_METATYPE(Cell)

class TestEditorSaves : public ty3test::WindowTest {
    Q_OBJECT

    std::unique_ptr<TdmRefresh> m_refresh;
    std::unique_ptr<TdmLookup> m_lookup;
    QSqlDatabase m_db;
    int m_machine = 0;

    void open(const QString& engine)
    {
        m_db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        // No journal entries, service logs or bar codes: only what is typed changes.
        ty3::sql::exec(m_db,
                       S("UPDATE Options SET Journal_Machines_Create=?, "
                         "Journal_Parts_Create=?, BarCodes_Generate=?"),
                       {false, false, false});
        const int ann = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Ann"));
        CurrentUser = new TCurrentUser;
        CurrentUser->setID(ann);
        m_refresh = std::make_unique<TdmRefresh>();
        m_lookup = std::make_unique<TdmLookup>();
        m_lookup->dbLookupCreate();
        startWindows();
        ty3::Settings(QString::fromLatin1(ty3::kProductKey)).writeBool(S("ConfirmNew"), false);
        m_machine = fixtures::makeRecord(m_db, S("MACHINE"), S("Machines"), S("Desk 7"));
    }

    int insertReturningId(const QString& sql, const QVariantList& binds)
    {
        return ty3::sql::scalar(m_db, sql + S(" RETURNING ID"), binds).toInt();
    }

    /// The record whose editor shows the cell, and the row of the cell, made in the database.
    std::pair<int, int> makeRows(Cell cell)
    {
        switch (cell) {
        case Cell::Link:
            return {m_machine,
                    insertReturningId(S("INSERT INTO Hyperlinks (ItemID, Description, "
                                        "Hyperlink) VALUES (?, ?, ?)"),
                                      {m_machine, S("Vendor"), S("http://old.example")})};
        case Cell::CustomField:
            return {m_machine, insertReturningId(S("INSERT INTO CustomFields (ItemID, Description, "
                                                   "Value) VALUES (?, ?, ?)"),
                                                 {m_machine, S("Speed"), S("10 Mbit")})};
        case Cell::PartName:
        case Cell::PartPrice:
        case Cell::PartRate: {
            const int part = fixtures::makeRecord(m_db, S("PART"), S("Parts"), S("Disk"));
            fixtures::setColumns(m_db, S("Parts"), part,
                                 {S("AttachmentID"), S("PurchasePrice"), S("DepreciationRate")},
                                 {m_machine, 7, 7});
            return {m_machine, part};
        }
        case Cell::NetworkDate: {
            const int install =
                fixtures::makeRecord(m_db, S("NETWORK_INSTALL"), S("NetworkInstalls"), S("LAN"));
            fixtures::setColumns(
                m_db, S("NetworkInstalls"), install, {S("MachineID"), S("DateInstalled")},
                {m_machine,
                 TY3_Dialect().dateTimeValue(QDateTime(QDate(2020, 5, 5), QTime(9, 30)))});
            return {m_machine, install};
        }
        case Cell::LoanReturn:
            break;
        }
        const int category =
            fixtures::makeRecord(m_db, S("MISCELLANY"), S("Miscellany"), S("Cables"));
        fixtures::setColumns(m_db, S("Miscellany"), category, {S("Total"), S("Minimum")}, {10, 0});
        const int bob = fixtures::makeRecord(m_db, S("CONTACT"), S("Contacts"), S("Bob"));
        return {category, insertReturningId(S("INSERT INTO MiscUses (Description, MiscID, UserID, "
                                              "UsageCount) VALUES (?, ?, ?, ?)"),
                                            {S("Bob"), category, bob, 2})};
    }

    /// The editor of the record on the tab, shown and active.
    TfrmDlgMenu* openEditor(const QString& itemType, int id, const QString& tab)
    {
        TfrmDlgMenu* editor = ty3::createEditor(itemType);
        if (!editor || !editor->EditItem(id))
            return nullptr;
        if (tab != QLatin1String("Details") && !editor->selectTab(editor->tabIndex(tab)))
            return nullptr;
        QApplication::setActiveWindow(editor);
        if (!QTest::qWaitForWindowActive(editor))
            return nullptr;
        return editor;
    }

    /// Opens the cell of the row's column for editing and types `text` over what it holds, as
    /// the user does; the editor of the cell, which has the focus.
    ty3::FieldType typeOf(const CellPlace& place)
    {
        ty3::DataSet probe;
        probe.setSql(S("Select * From %1 Where 1=0").arg(S(place.table)));
        probe.open();
        return probe.field(probe.fieldIndex(S(place.column))).type;
    }

private slots:
    void initTestCase()
    {
        // Month first: "6/5/2024" is the 5th of June.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterMachineAndPartForms();
        TY3_RegisterNetworkForms();
        TY3_RegisterSoftwareForms();
        TY3_RegisterMiscellanyForms();
        TY3_RegisterCustomPages();
    }

    void cleanup()
    {
        finishWindows();
        m_lookup.reset();
        m_refresh.reset();
        delete CurrentUser;
        CurrentUser = nullptr;
        m_db = QSqlDatabase();
        ty3::closeConnection(kOther);
    }

    // A value typed into a cell and saved at once, the cell still being edited, by the tool
    // bar's "Save and Close" or "Save and New", or by closing the editor with "Yes" to the save
    // question: the row holds what was typed. A text the cell refuses stops the save with the
    // column named; the editor stays with the cell open on the text, and the row keeps what it
    // held.
    void typedCellIsSaved_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");  // as asText() writes it
        QTest::addColumn<QString>("message"); // the refusal; empty when saved
        struct Row {
            const char* tag;
            Cell cell;
            QString typed;
            QString stored;
            QString message;
        };
        const Row rows[] = {
            {"link",
             Cell::Link,
             S("https://new.example/support"),
             S("https://new.example/support"),
             {}},
            {"custom field", Cell::CustomField, S("1 Gbit"), S("1 Gbit"), {}},
            {"component name", Cell::PartName, S("Disk 2TB"), S("Disk 2TB"), {}},
            {"component price", Cell::PartPrice, S("1234.56"), S("1234.5600"), {}},
            {"component rate", Cell::PartRate, S("12.5"), S("12.5"), {}},
            {"network installation date", Cell::NetworkDate, S("6/5/2024"), S("2024-06-05"), {}},
            {"loan return date", Cell::LoanReturn, S("12/24/2025"), S("2025-12-24"), {}},
            {"rate past its range", Cell::PartRate, S("99999999999999999999999"), S("7"),
             S("Depreciation Rate: '99999999999999999999999' is too large (at most 100)")},
            {"price with a letter", Cell::PartPrice, S("12O"), S("7.0000"),
             S("Purchase Price: '12O' is not a number")},
            {"no such day", Cell::NetworkDate, S("2/31/2024"), S("2020-05-05"),
             S("Date Installed: '2/31/2024' is not a date")},
        };
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const Row& r : rows) {
                for (const char* how : {"Save and Close", "Save and New", "close, Yes"}) {
                    if (!r.message.isEmpty() && S(how) != QLatin1String("Save and Close"))
                        continue;
                    ty3test::newEngineRow(
                        S(engine), qPrintable(S("%1, %2, %3").arg(S(engine), S(r.tag), S(how))))
                        << r.cell << S(how) << r.typed << r.stored << r.message;
                }
            }
        }
    }
    void typedCellIsSaved()
    {
        QFETCH(QString, engine);
        QFETCH(Cell, cell);
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const CellPlace place = placeOf(cell);
        const auto [record, row] = makeRows(cell);
        const ty3::FieldType type = typeOf(place);
        const QString before =
            asText(fixtures::columnOf(m_db, S(place.table), row, S(place.column)), type);

        TfrmDlgMenu* editor = openEditor(S(place.itemType), record, S(place.tab));
        QVERIFY(editor);
        ty3::EditGrid* grid = shownGrid(editor);
        QVERIFY(grid);
        QLineEdit* box = ty3test::typeIntoCell(grid, S(place.column), typed);
        QVERIFY(box);
        QCOMPARE(box->text(), typed);

        // A click on a button of the tool bar leaves the focus, and the cell's editor, where
        // they are.
        QPointer<TfrmDlgMenu> alive(editor);
        ty3test::saveEditorBy(editor, how, *m_prompter);
        processDeletes();

        const QString now =
            asText(fixtures::columnOf(m_db, S(place.table), row, S(place.column)), type);
        if (message.isEmpty()) {
            if (how == QLatin1String("close, Yes")) {
                QCOMPARE(m_prompter->asks().size(), 1);
                QCOMPARE(m_prompter->asks().first().text,
                         S("Save changes before closing this window?"));
            } else {
                QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(m_prompter->describe()));
            }
            QCOMPARE(now, stored);
            if (how == QLatin1String("Save and New")) {
                QVERIFY(alive && editor->IsNewRecord());
                QVERIFY(!editor->HasUserChanges());
            } else {
                QVERIFY(!alive);
            }
            return;
        }
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, message);
        QVERIFY(alive && editor->isVisible());
        QCOMPARE(now, before);
        QCOMPARE(now, stored);
        // The cell stays open on what was typed, marked, with the focus, for the user to mend.
        QCOMPARE(grid->indexWidget(grid->currentIndex()), box);
        QCOMPARE(box->text(), typed);
        QVERIFY(ty3::isEntryMarked(box));
        QCOMPARE(QApplication::focusWidget(), box);
    }

    // Another user deletes or archives the record while its links, custom fields or listed rows
    // have changes pending here: the save writes nothing, the user is told the record was
    // deleted, and the changes stay pending in the editor.
    void subRowsOfAGoneRecord_data()
    {
        ty3test::addEngineColumn();
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<bool>("deleted"); // else archived
        const std::pair<Cell, const char*> cells[] = {{Cell::Link, "link"},
                                                      {Cell::CustomField, "custom field"},
                                                      {Cell::PartName, "component"},
                                                      {Cell::NetworkDate, "network installation"}};
        for (const char* engine : {"sqlite", "postgres"}) {
            for (const auto& [cell, name] : cells) {
                for (const bool deleted : {false, true}) {
                    ty3test::newEngineRow(
                        S(engine), qPrintable(S("%1, %2 of a record %3")
                                                  .arg(S(engine), S(name),
                                                       deleted ? S("deleted") : S("archived"))))
                        << cell << deleted;
                }
            }
        }
    }
    void subRowsOfAGoneRecord()
    {
        QFETCH(QString, engine);
        QFETCH(Cell, cell);
        QFETCH(bool, deleted);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        const CellPlace place = placeOf(cell);
        const auto [record, row] = makeRows(cell);
        const ty3::FieldType type = typeOf(place);
        TfrmDlgMenu* editor = openEditor(S(place.itemType), record, S(place.tab));
        QVERIFY(editor);
        ty3::EditGrid* grid = shownGrid(editor);
        QVERIFY(grid);
        const QString typed = cell == Cell::NetworkDate ? S("6/5/2024") : S("Changed here");
        QLineEdit* box = ty3test::typeIntoCell(grid, S(place.column), typed);
        QVERIFY(box);
        // Left with Enter: the change waits in the row for the save.
        QTest::keyClick(box, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!grid->indexWidget(grid->currentIndex()));
        ty3::DataSet* rows = grid->dataModel()->dataSet();
        QVERIFY(rows->isEditing());
        QVERIFY(!editor->qryItem->isEditing());

        // Meanwhile the other user deletes or archives the record (and only the record).
        const QSqlDatabase other = otherUser(engine);
        if (deleted)
            ty3::sql::exec(other, S("DELETE FROM Machines WHERE ID=?"), {record});
        else
            ty3::sql::exec(other, S("UPDATE Machines SET Archive=? WHERE ID=?"), {true, record});
        const QStringList tables{S("Machines"), S("Parts"), S("NetworkInstalls"), S("Hyperlinks"),
                                 S("CustomFields")};
        const QString before = fixtures::dump(other, tables);

        QPointer<TfrmDlgMenu> alive(editor);
        QTest::mouseClick(saveButton(editor), Qt::LeftButton);
        processDeletes();
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, kRemoved);
        QCOMPARE(fixtures::dump(other, tables), before);
        // Nothing taken for saved: the editor is there with the change still pending.
        QVERIFY(alive && editor->isVisible());
        QVERIFY(rows->isEditing());
        QCOMPARE(asText(rows->value(S(place.column)), type),
                 cell == Cell::NetworkDate ? S("2024-06-05") : typed);
    }

    // A save refused (another user changed or archived the record meanwhile, or a box holds no
    // value) brings the editor back in front of the main window, which took the front while the
    // editor was hidden for the save, with the focus in the box concerned: the box that holds
    // no value, else the one the user was typing in.
    void refusedSaveComesToTheFront_data()
    {
        ty3test::addEngineRows("cause", {"changed", "archived", "no date"});
    }
    void refusedSaveComesToTheFront()
    {
        QFETCH(QString, engine);
        QFETCH(QString, cause);
        TY3_REQUIRE_ENGINE(engine);
        open(engine);
        QWidget mainWindow;
        mainWindow.setObjectName(S("mainWindow"));
        mainWindow.resize(400, 300);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        TfrmDlgMenu* editor = openEditor(S("MACHINE"), m_machine, S("Details"));
        QVERIFY(editor);
        const auto box = [editor](const char* name) {
            for (QLineEdit* e : editor->findChildren<QLineEdit*>(S(name))) {
                if (e->isVisible())
                    return e;
            }
            return static_cast<QLineEdit*>(nullptr);
        };
        QLineEdit* expiry = box("dteWarrantyExpires");
        QLineEdit* model = box("edtModel");
        QVERIFY(expiry && model);
        QLineEdit* concerned = model;
        QString message;
        if (cause == QLatin1String("no date")) {
            expiry->setFocus();
            type(expiry, S("2/31/2024"));
            concerned = expiry;
            message = S("Warranty Expiration: '2/31/2024' is not a date");
        }
        model->setFocus();
        type(model, S("T-200"));
        QCOMPARE(QApplication::focusWidget(), model);
        const QSqlDatabase other = otherUser(engine);
        if (cause == QLatin1String("changed")) {
            ty3::sql::exec(other, S("UPDATE Machines SET Model=? WHERE ID=?"),
                           {S("X-1"), m_machine});
            message = kChanged;
        } else if (cause == QLatin1String("archived")) {
            ty3::sql::exec(other, S("UPDATE Machines SET Archive=? WHERE ID=?"), {true, m_machine});
            message = kRemoved;
        }
        // Hidden for the save, the editor leaves the front to the main window, as the window
        // manager gives it.
        struct ToFront : QObject {
            QWidget* window;
            explicit ToFront(QWidget* w) : window(w) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Hide)
                    window->activateWindow();
                return false;
            }
        } toFront(&mainWindow);
        editor->installEventFilter(&toFront);

        QTest::mouseClick(saveButton(editor), Qt::LeftButton);
        processDeletes();
        editor->removeEventFilter(&toFront);
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().first().text, message);
        QVERIFY(editor->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        QCOMPARE(QApplication::focusWidget(), concerned);
        QCOMPARE(model->text(), S("T-200"));
        QVERIFY(editor->qryItem->isEditing());
    }
};

TY3_TEST_MAIN(TestEditorSaves)
#include "tst_editorsaves.moc"

// The report designer of the plug-ins, opened as the programs open it (report type 2): a caption
// changed and an element moved there, then saved, is what the next preview of the report prints
// (from Tessaly's call as from any other); Save As under another name keeps the built-in layout;
// the saved row follows the table's rules; every plug-in opens its designer on a layout that
// lays out. On both engines where the database matters.
#include "Inventory.h"
#include "ReportHost.h"
#include "api/ModalDriver.h"
#include "api/ReportPluginEntry.h"
#include "platform/data/Sql.h"
#include "platform/ui/RecordingDesktop.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QLocale>
#include <QSqlRecord>
#include <QTest>
#include <QTreeWidget>

using reporttest::Host;
using ty3test::ModalDriver;

namespace {

// Short converter used for every object name, SQL text and expected string below.
inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// Selects the structure tree's item of an element by its id.
bool selectInTree(QWidget* designer, const QString& id)
{
    // Walks every item of the structure tree at any depth. An element's item text starts with its
    // id and a colon, so matching "id:" keeps an id from matching a longer one that begins with
    // it. Returns false when the tree or the item is missing, so the caller can verify it.
    auto* tree = designer->findChild<QTreeWidget*>(S("trvStructure"));
    if (!tree)
        return false;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0).startsWith(id + QLatin1Char(':'))) {
            tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

// A missing action is only logged. The handler goes on, and the driver's and test's later checks
// show what went wrong.
void trigger(QWidget* w, const char* action)
{
    if (auto* a = w->findChild<QAction*>(S(action)))
        a->trigger();
    else
        qWarning("no action %s", action);
}

// setText does not emit editingFinished, so the signal is emitted by hand to run whatever the
// designer does when an edit finishes.
void setText(QWidget* w, const char* name, const QString& text)
{
    if (auto* edit = w->findChild<QLineEdit*>(S(name))) {
        edit->setText(text);
        emit edit->editingFinished();
    } else {
        qWarning("no editor %s", name);
    }
}

// How many layout rows carry a name, and the first of them; row is an empty record when count is
// 0.
struct Saved {
    int count = 0;
    QSqlRecord row;
};

// Reads the rows straight from the table, with the name bound as a parameter, so the checks see
// exactly what the designer stored.
Saved layoutRow(const QString& name)
{
    const QList<QSqlRecord> rows = ty3::sql::rows(
        ty3::mainConnection(),
        S("SELECT ItemId, FolderId, ItemName, ItemSize, ItemType, Modified, Template FROM "
          "Report_Items WHERE ItemName = ?"),
        {name});
    // QList::value returns a default record when the list is empty.
    return {int(rows.size()), rows.value(0)};
}

QJsonObject elementOf(const QByteArray& layout, const QString& id)
{
    // The layout is JSON with a bands array, each band holding an elements array.
    const QJsonArray bands = QJsonDocument::fromJson(layout).object().value(S("bands")).toArray();
    for (const QJsonValue& b : bands) {
        for (const QJsonValue& e : b.toObject().value(S("elements")).toArray()) {
            if (e.toObject().value(S("id")).toString() == id)
                return e.toObject();
        }
    }
    // An empty object when no element has the id, so the callers' comparisons fail rather than
    // crash.
    return {};
}

// The left edge, in points, of the first word of a PDF's first page that is `word`.
double wordLeft(const QString& pdf, const QString& word)
{
    // pdftotext reads the first page only and writes its word boxes to standard output, in points.
    const QString html = reporttest::runTool(
        S("pdftotext"), {S("-bbox"), S("-f"), S("1"), S("-l"), S("1"), pdf, S("-")});
    // Compiled once. It captures each word's left edge and its text; the other coordinates only
    // have to be present.
    static const QRegularExpression box(S("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" "
                                          "xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (auto it = box.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(2) == word)
            return m.captured(1).toDouble();
    }
    // -1 stands for not found, which callers rule out by requiring a positive edge.
    return -1;
}

// Previews a report as Tessaly's menus do and prints the preview; the PDF's path or a reason.
QString previewAndPrint(Host& host, const QString& report, const QString& criterion)
{
    // The driver handles the modal preview when it appears: print, then close, so the report call
    // can return.
    ModalDriver driver;
    driver.expect(S("ReportPreview"), [](QWidget* w) {
        trigger(w, "actPrint");
        trigger(w, "actClose");
    });
    Data_Reports_Report(report, rmPreview, criterion);
    // Fails when the preview never came up, a handler failed or nothing was printed. The reason is
    // wrapped in angle brackets so callers can tell it from a path by its first character.
    if (!driver.allHandled() || !driver.failures().isEmpty() || host.printer().files().isEmpty())
        return S("<no preview: %1>").arg(driver.failures().join(u'\n'));
    // The newest printed file is the one this preview made.
    return host.printer().files().last();
}

// 72 points to the inch over 25.4 mm to the inch, about 2.835, so 20 mm is about 56.7 points.
constexpr double kPointsPerMm = 72 / 25.4;

// Closes a designer that a failed check left open, without its save question.
struct CloseAtEnd {
    QWidget* w;
    // Runs when the handler returns, including an early return after a failed QVERIFY. It rejects
    // the dialog directly so no close question is asked, and leaves alone a dialog its actions
    // already closed.
    ~CloseAtEnd()
    {
        if (w->isVisible())
            static_cast<QDialog*>(w)->done(QDialog::Rejected);
    }
};

} // namespace

class TestDesigner : public QObject {
    Q_OBJECT

    std::unique_ptr<ty3::RecordingDesktop> m_desktop;
    // Declared after the desktop, so it is destroyed first; cleanup resets it first as well.
    std::unique_ptr<ty3::ScopedDesktop> m_desktopScope;

private slots:
    // US English fixes how dates and numbers print. kBin is also the folder the BrandComparison
    // row loads its library from.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_SetProgramFolder(reporttest::kBin);
    }

    // Each test function gets a new recording desktop installed for its duration, so the recorded
    // help topics start empty.
    void init()
    {
        m_desktop = std::make_unique<ty3::RecordingDesktop>();
        m_desktopScope = std::make_unique<ty3::ScopedDesktop>(*m_desktop);
    }

    // The scope goes before the desktop it refers to. The main connection and its globals are
    // dropped so the next row opens its own fresh database.
    void cleanup()
    {
        m_desktopScope.reset();
        m_desktop.reset();
        ty3::closeConnection(S("adoMain"));
        TY3_ClearConnectionGlobals();
    }

    // One row per database engine.
    void savedLayoutPrintsNext_data() { ty3test::addEngineRows(); }
    void savedLayoutPrintsNext()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        const reporttest::Inventory inv = reporttest::makeInventory(db);
        // Restricts the report to one machine.
        const QString criterion = S("ID=") + inv.idText("alpha");
        Host host(S("designer-save-") + engine);

        // Before: the built-in layout.
        const QString before = previewAndPrint(host, S("MachineDetails"), criterion);
        QVERIFY2(!before.startsWith(u'<'), qPrintable(before));
        QVERIFY(reporttest::pdfText(before).contains(S("Machine Details")));
        // The built-in title's left edge is the reference for the move; requiring a positive value
        // also rules out the -1 of a missing word.
        const double builtInLeft = wordLeft(before, S("Machine"));
        QVERIFY(builtInLeft > 0);

        QString caption;
        {
            ModalDriver driver;
            driver.expect(S("ppDesigner"), [&](QWidget* w) {
                const CloseAtEnd close{w};
                caption = w->windowTitle();
                // The text and position editors act on the element selected in the structure tree,
                // so the title is selected first.
                QVERIFY(selectInTree(w, S("lblTitle")));
                setText(w, "edtText", S("Inventory of Machines"));
                // The title 20 mm further right.
                auto* left = w->findChild<QDoubleSpinBox*>(S("spnLeft"));
                QVERIFY(left);
                // The printout check turns this 20 into points with kPointsPerMm.
                left->setValue(left->value() + 20);
                trigger(w, "actHelpContents");
                // Saving before closing leaves nothing unsaved, which is why no question is
                // expected at close.
                trigger(w, "actSave");
                trigger(w, "actClose");
            });
            // rmDesign opens the designer instead of printing; the call returns once the handler
            // has closed it.
            Data_Reports_Report(S("MachineDetails"), rmDesign, criterion);
            QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join(u'\n')));
            QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join(u'\n')));
        }
        QCOMPARE(caption, S("Report Designer - Machine Details"));
        QCOMPARE(host.prompter().beeps(), 0);
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
        // Help was asked for once, and exactly one topic was recorded.
        QCOMPARE(m_desktop->helpTopics(), QList<int>{600});

        // The row as the table keeps it.
        const Saved saved = layoutRow(S("Machine Details"));
        QCOMPARE(saved.count, 1);
        QCOMPARE(saved.row.value(S("FolderId")).toInt(), 0);
        QCOMPARE(saved.row.value(S("ItemType")).toInt(), 1);
        const QByteArray layout = saved.row.value(S("Template")).toByteArray();
        // ItemSize holds the byte length of the stored layout.
        QCOMPARE(saved.row.value(S("ItemSize")).toInt(), int(layout.size()));
        const double now = ty3::Settings::toDateNumber(QDateTime::currentDateTime());
        // Modified is a day number, so 1 / 24 / 60 of a day is one minute: the row was written
        // within the last minute.
        QVERIFY(qAbs(saved.row.value(S("Modified")).toDouble() - now) < 1.0 / 24 / 60);
        QCOMPARE(elementOf(layout, S("lblTitle")).value(S("text")).toString(),
                 S("Inventory of Machines"));
        // The first entry of rect is the left edge, where the spin box's new value was stored.
        QCOMPARE(elementOf(layout, S("lblTitle")).value(S("rect")).toArray().at(0).toDouble(),
                 20.0);

        // The next preview prints the saved layout: the new caption, 20 mm further right.
        const QString after = previewAndPrint(host, S("MachineDetails"), criterion);
        QVERIFY2(!after.startsWith(u'<'), qPrintable(after));
        const QString text = reporttest::pdfText(after);
        QVERIFY2(text.contains(S("Inventory of Machines")), qPrintable(text));
        QVERIFY2(!text.contains(S("Machine Details")), qPrintable(text));
        QVERIFY(text.contains(S("Workstation Alpha")));
        const double movedLeft = wordLeft(after, S("Inventory"));
        // Within one point of the built-in edge plus 20 × 2.835, about 56.7 points.
        QVERIFY2(qAbs(movedLeft - builtInLeft - 20 * kPointsPerMm) < 1.0,
                 qPrintable(S("%1 -> %2").arg(builtInLeft).arg(movedLeft)));
    }

    // Save As under a new name keeps the built-in layout for the report; a name taken is
    // replaced only when the user agrees; a name too long for the table is refused.
    void saveAsKeepsBuiltIn_data() { ty3test::addEngineRows(); }
    void saveAsKeepsBuiltIn()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        reporttest::makeInventory(db);
        Host host(S("designer-saveas-") + engine);
        // Answers are used in order: the new name for the first Save As, a 51-character name for
        // the second, the taken name for the third, No to replacing it, and No to saving at close.
        // The refusal of the long name takes no answer, so five answers cover six asks.
        host.prompter()
            .answerInput(S("My Machine Details"))
            .answerInput(QString(51, u'x'))
            .answerInput(S("My Machine Details"))
            .answerButton(QMessageBox::No)
            .answerButton(QMessageBox::No); // the close question: leave the last change
        {
            ModalDriver driver;
            driver.expect(S("ppDesigner"), [&](QWidget* w) {
                const CloseAtEnd close{w};
                QVERIFY(selectInTree(w, S("lblTitle")));
                // The text the copy stores.
                setText(w, "edtText", S("Copied Title"));
                trigger(w, "actSaveAs");
                // Changed after the copy and never stored: both later Save As attempts fail and
                // the close question is answered No.
                setText(w, "edtText", S("Copied Again"));
                trigger(w, "actSaveAs"); // too long
                trigger(w, "actSaveAs"); // taken, not replaced
                trigger(w, "actClose");
            });
            Data_Reports_Report(S("MachineDetails"), rmDesign, QString());
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        QVERIFY2(host.prompter().unexpected().isEmpty(), qPrintable(host.prompter().describe()));
        // Every scripted answer was used.
        QCOMPARE(host.prompter().pendingAnswers(), 0);
        const QList<ty3::ScriptedPrompter::Ask>& asks = host.prompter().asks();
        // The indexes follow the order above: 0 and 1 are the first two name inputs, 2 the
        // refusal, 3 the third input, 4 the replace question and 5 the close question.
        QVERIFY(asks.at(2).text.contains(S("at most 50 characters")));
        QVERIFY(asks.at(4).text.contains(S("already exists. Replace it?")));
        // After Save As the designer works on the copy, so the close question names it.
        QCOMPARE(asks.at(5).text, S("Save changes to \"My Machine Details\"?"));

        // Save As wrote no row under the built-in name.
        QCOMPARE(layoutRow(S("Machine Details")).count, 0);
        const Saved copy = layoutRow(S("My Machine Details"));
        QCOMPARE(copy.count, 1);
        QCOMPARE(elementOf(copy.row.value(S("Template")).toByteArray(), S("lblTitle"))
                     .value(S("text"))
                     .toString(),
                 S("Copied Title"));

        // Printing afterwards still uses the built-in layout, since only the copy was stored.
        Data_Reports_Report(S("MachineDetails"), rmPrint, QString());
        const QString text = host.lastText();
        QVERIFY2(text.contains(S("Machine Details")), qPrintable(text));
        QVERIFY(!text.contains(S("Copied")));
    }

    // The organisations' layout is saved under "Organisation Details", the name the report looks
    // it up by; its page, its preview and the PDF's title all say "Organization Details".
    void organisationLayoutKeepsItsName_data() { ty3test::addEngineRows(); }
    void organisationLayoutKeepsItsName()
    {
        QFETCH(QString, engine);
        TY3_REQUIRE_ENGINE(engine);
        const QSqlDatabase db = ty3test::freshDatabase(ty3test::engineFromName(engine));
        reporttest::writeDatabaseSettings();
        reporttest::makeInventory(db);
        Host host(S("designer-organisation-") + engine);
        {
            ModalDriver driver;
            driver.expect(S("ppDesigner"), [&](QWidget* w) {
                const CloseAtEnd close{w};
                // The product caption is changed this time, leaving the page title as it is.
                QVERIFY(selectInTree(w, S("lblProduct")));
                setText(w, "edtText", S("Tessaly Inventory"));
                trigger(w, "actSave");
                trigger(w, "actClose");
            });
            // The report is called by the American spelling.
            Data_Reports_Report(S("OrganizationDetails"), rmDesign, QString());
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        // The row goes under the British spelling and none under the American.
        QCOMPARE(layoutRow(S("Organisation Details")).count, 1);
        QCOMPARE(layoutRow(S("Organization Details")).count, 0);

        QString title;
        {
            ModalDriver driver;
            driver.expect(S("ReportPreview"), [&](QWidget* w) {
                title = w->windowTitle();
                trigger(w, "actPrint");
                trigger(w, "actClose");
            });
            Data_Reports_Report(S("OrganizationDetails"), rmPreview, QString());
            QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                     qPrintable(driver.failures().join(u'\n')));
        }
        // The preview's window title uses the American spelling.
        QCOMPARE(title, S("Print Preview - Organization Details"));
        QVERIFY(!host.printer().files().isEmpty());
        const QString pdf = host.printer().files().last();
        // The saved layout printed: the changed caption, under the page's title.
        const QString text = reporttest::pdfText(pdf);
        QVERIFY2(text.contains(S("Tessaly Inventory")), qPrintable(text));
        QVERIFY2(text.contains(S("Organization Details")), qPrintable(text));
        // pdfinfo prints the document's metadata, one field per line; MultilineOption lets ^ and $
        // match around the Title line alone.
        const QString info = reporttest::runTool(S("pdfinfo"), {pdf});
        QVERIFY2(QRegularExpression(S("^Title: +Organization Details$"),
                                    QRegularExpression::MultilineOption)
                     .match(info)
                     .hasMatch(),
                 qPrintable(info));
        QCOMPARE(host.prompter().beeps(), 0);
    }

    // Every plug-in opens its designer (after its parameter dialog) on a layout that lays out
    // over the report's data, with its pipelines in the data tree.
    void everyPluginDesigns_data()
    {
        // The report name the designer is opened for.
        QTest::addColumn<QString>("report");
        // Object name of the parameter dialog shown before the designer; empty for reports without
        // one.
        QTest::addColumn<QString>("dialog");
        const char* reports[][2] = {{"MachineDetails", ""},
                                    {"SoftwareDetails", ""},
                                    {"ServiceDetails", ""},
                                    {"PartDetails", ""},
                                    {"OrganizationDetails", ""},
                                    {"MiscellanyDetails", ""},
                                    {"IndividualDetails", ""},
                                    {"TaskDetails", ""},
                                    {"NetworkDetails", ""},
                                    {"JournalDetails", ""},
                                    {"InProgress", "dlgInProgress"},
                                    {"Barcodes", "dlgBarcodes"},
                                    {"TotalCostOfOwnership", "dlgTotalCostOfOwnership"},
                                    {"MachineHistory", ""},
                                    {"OrganizationHistory", ""},
                                    {"TechnicianHistory", ""},
                                    {"PartHistory", ""},
                                    {"SoftwareHistory", ""},
                                    {"NetworkHistory", ""},
                                    {"Alarms", ""},
                                    {"MachineSummary", ""},
                                    {"ContactList", ""},
                                    {"SoftwareSummary", ""},
                                    {"NetworkSummary", ""},
                                    {"TechnicianPerformance", ""},
                                    {"VendorPerformance", ""},
                                    {"SoftwareLegitimacy", ""},
                                    {"VendorComparison", ""},
                                    {"BrandComparison", ""}};
        for (const auto& r : reports)
            QTest::newRow(r[0]) << S(r[0]) << S(r[1]);
    }
    void everyPluginDesigns()
    {
        QFETCH(QString, report);
        QFETCH(QString, dialog);
        // SQLite only, since the checks concern the layouts rather than the engine.
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        reporttest::writeDatabaseSettings();
        reporttest::makeInventory(db);
        Host host(S("designer-every-") + report);
        QString message;
        int bands = 0;
        int pipelines = 0;
        ModalDriver driver;
        // Ticks every option and confirms with OK so that the designer follows the dialog.
        if (!dialog.isEmpty())
            driver.expect(dialog, [](QWidget* w) {
                for (QCheckBox* box : w->findChildren<QCheckBox*>())
                    box->setChecked(true);
                w->findChild<QAbstractButton*>(S("btnOK"))->click();
            });
        // Bands are counted as the children of the structure tree's first top-level item, and
        // pipelines as the data tree's top-level items. A missing tree leaves its count at 0 for
        // the checks below.
        driver.expect(S("ppDesigner"), [&](QWidget* w) {
            if (auto* tree = w->findChild<QTreeWidget*>(S("trvStructure")))
                bands = tree->topLevelItem(0)->childCount();
            if (auto* data = w->findChild<QTreeWidget*>(S("trvData")))
                pipelines = data->topLevelItemCount();
            // The view page's "message" property must stay empty for the layout to count as laid
            // out.
            if (QWidget* page = w->findChild<QWidget*>(S("pagView")))
                message = page->property("message").toString();
            trigger(w, "actClose");
        });
        if (report == S("BrandComparison")) {
            // This report is reached through the entry point exported by its own library instead
            // of Data_Reports_Report. PreventUnloadHint keeps the library loaded after the
            // QLibrary object goes out of scope.
            QLibrary library(reporttest::kBin + S("/VR3_BrandComparison.so"));
            library.setLoadHints(QLibrary::PreventUnloadHint);
            using Entry = int (*)(unsigned char);
            const auto entry =
                reinterpret_cast<Entry>(library.resolve("TY3_Report_BrandComparison"));
            QVERIFY(entry);
            // The mode is passed as the unsigned char the entry point takes.
            QCOMPARE(entry(rmDesign), int(TY3_REPORT_OK));
        } else {
            Data_Reports_Report(report, rmDesign, QString());
        }
        QVERIFY2(driver.allHandled() && driver.failures().isEmpty(),
                 qPrintable(driver.failures().join(u'\n')));
        QCOMPARE(host.prompter().beeps(), 0);
        QVERIFY2(host.prompter().asks().isEmpty(), qPrintable(host.prompter().describe()));
        // At least one band and one pipeline, together with an empty message, show that the
        // designer opened on the report's data.
        QVERIFY(bands >= 1);
        QVERIFY(pipelines >= 1);
        QVERIFY2(message.isEmpty(), qPrintable(message));
        // Closing without a change stores nothing.
        QCOMPARE(ty3::sql::scalar(db, S("SELECT Count(*) FROM Report_Items")).toInt(), 0);
    }
};

TY3_TEST_MAIN(TestDesigner)
#include "tst_designer.moc"

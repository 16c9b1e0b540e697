// The report designer over a report whose data is in memory: the structure tree, selecting an
// element on the page, changing its properties, moving it with the mouse and the keys, adding
// and deleting elements and bands, Save and Save As through the host, the question when it
// closes with changes, and the data page of a report with its own data sets. Also the engine's
// page limit that the designer's view uses, and the data sets kept in a saved layout.
#include "platform/data/MemDataSet.h"
#include "platform/report/DesignerDataPage.h"
#include "platform/report/DesignerPageView.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace ty3::report;
using ty3::FieldType;
using ty3::MemDataSet;

namespace {

// Converts UTF-8 literals such as "Grüße" to QString.
inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// Builds an open in-memory data set named qryItems with an integer ID and a text Type. For
// example, rows = 3 gives IDs 1 to 3 and types "Type 1" to "Type 3". The caller owns the set.
std::unique_ptr<MemDataSet> items(int rows)
{
    auto ds = std::make_unique<MemDataSet>(S("qryItems"), nullptr);
    ds->addField(S("ID"), FieldType::Integer);
    ds->addField(S("Type"), FieldType::Text);
    ds->open();
    for (int i = 1; i <= rows; ++i) {
        ds->append();
        ds->setValue(S("ID"), i);
        ds->setValue(S("Type"), S("Type %1").arg(i));
        ds->post();
    }
    return ds;
}

ReportElement element(ElementKind kind, const char* id, const QRectF& rect, const char* what)
{
    ReportElement e;
    e.kind = kind;
    e.id = S(id);
    e.rect = rect;
    // Labels keep their argument as text; every other kind keeps it as the name of a data field.
    if (kind == ElementKind::Label)
        e.text = S(what);
    else
        e.field = S(what);
    return e;
}

// Three bands in order: Title (index 0), Detail (index 1) and PageFooter (index 2). Node paths
// such as {1, 1} in the tests index into this order.
ReportLayout stockLayout()
{
    ReportLayout l;
    l.name = S("Stock");
    l.pipeline = S("pipItems");
    l.bands = {{BandKind::Title,
                20,
                true,
                {},
                {element(ElementKind::Label, "lblTitle", QRectF(0, 2, 120, 12), "Stock List")}},
               {BandKind::Detail,
                6,
                true,
                {},
                {element(ElementKind::Field, "fldID", QRectF(0, 0, 20, 5), "ID"),
                 element(ElementKind::Field, "fldType", QRectF(30, 0, 60, 5), "Type")}},
               {BandKind::PageFooter,
                8,
                true,
                {},
                {element(ElementKind::Label, "lblFooter", QRectF(0, 1, 50, 5), "The end")}}};
    // fldType, the second element of the Detail band, is tied to fldID; addAndDeleteElements
    // checks that this tie is cleared when fldID is deleted.
    l.bands[1].elements[1].shiftRelativeTo = S("fldID");
    return l;
}

class Host final : public DesignerHost {
public:
    // The data set is owned by m_items; data only registers it under the pipeline name pipItems
    // used by stockLayout.
    explicit Host(int rows = 5) : m_items(items(rows)) { data.add(S("pipItems"), m_items.get()); }

    // Offers one pipeline, whatever the layout, with the data set's field names (ID and Type),
    // which the designer's data tree shows.
    QList<DesignerPipeline> pipelines(const ReportLayout&) override
    {
        return {{S("pipItems"), m_items->fieldNames()}};
    }
    // Runs the real ReportEngine over the in-memory data, so page counts and drawn operations in
    // the tests come from actual layout.
    ReportDocument layOut(const ReportLayout& layout, int pageLimit) override
    {
        ++layouts;
        ReportEngine engine(layout, data);
        engine.setPageLimit(pageLimit);
        return engine.run();
    }
    void preview(const ReportLayout&) override { ++previews; }
    // Every attempt is recorded, refused ones included, as a name with the saveAs flag; saved
    // changes only when the host accepts.
    bool save(const ReportLayout& layout, const QString& name, bool saveAs) override
    {
        saves.append({name, saveAs});
        if (refuse)
            return false;
        saved = layout;
        return true;
    }
    void help() override { ++helps; }
    bool sqlEditing() const override { return sql; }
    DataDictionary dictionary() override
    {
        DataDictionary d;
        // MachineDetails has the alias Machines and PartDetails has none; the data page lists the
        // two tables by alias.
        d.tables = {{S("MachineDetails"), S("Machines")}, {S("PartDetails"), QString()}};
        // Secret has false in its last column and is left out of the data page's field list, which
        // shows two fields. Description appears under its alias Machine.
        d.fields = {{S("MachineDetails"), S("ID"), QString(), S("Integer"), true},
                    {S("MachineDetails"), S("Description"), S("Machine"), S("Text"), true},
                    {S("MachineDetails"), S("Secret"), QString(), S("Text"), false}};
        // One left outer join, MachineDetails.ID = PartDetails.AttachmentID; the data page's
        // Insert Join produces it as SQL.
        d.joins = {{S("MachineDetails"), S("PartDetails"), S("left outer"), S("ID"), S("="),
                    S("AttachmentID")}};
        return d;
    }
    QStringList testQuery(const QString& text) override
    {
        // Case-sensitive check: only text starting with "Select" passes and yields two fixed field
        // names. Anything else throws, and the data page shows the error text.
        if (!text.startsWith(S("Select")))
            throw std::runtime_error("syntax error");
        return {S("ID"), S("Description")};
    }

    ReportData data;
    QList<QPair<QString, bool>> saves;
    ReportLayout saved;
    int layouts = 0;
    int previews = 0;
    int helps = 0;
    bool refuse = false;
    bool sql = false;

private:
    std::unique_ptr<MemDataSet> m_items;
};

// Converts the centre of a rectangle given in millimetres to widget pixels, so clicks land on what
// the view draws there.
QPoint centreOf(const DesignerPageView& view, const QRectF& mm)
{
    return view.toWidget(mm.center()).toPoint();
}

// Looks a child up by object name and aborts the whole run with qFatal when it is missing, so a
// renamed widget fails loudly instead of through a null pointer.
template <class T> T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(S(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

QAction* action(QWidget* parent, const char* name)
{
    return child<QAction>(parent, name);
}

} // namespace

// Each test starts and finishes the window helper from WindowTest; m_prompter, used below, is that
// helper's scripted prompter.
class TestReportDesigner : public ty3test::WindowTest {
    Q_OBJECT

private slots:
    void init() { startWindows(); }

    void cleanup() { finishWindows(); }

    // The engine stops at the page limit; the pages laid out count themselves.
    void pageLimit()
    {
        // 200 rows fill more than three pages, so a limit of 0 lays out past three pages here,
        // while limits of 2 and 1 stop at exactly that many pages.
        Host host(200);
        const ReportLayout layout = stockLayout();
        QVERIFY(host.layOut(layout, 0).pages.size() > 3);
        const ReportDocument first = host.layOut(layout, 2);
        QCOMPARE(first.pages.size(), 2);
        QCOMPARE(host.layOut(layout, 1).pages.size(), 1);
    }

    // A layout keeps its own data sets when saved.
    void dataSetsSaved()
    {
        ReportLayout layout = stockLayout();
        layout.data = {{S("pipMachines"), S("Select * From MachineDetails"), QString()},
                       {S("pipParts"), S("Select * From PartDetails Where AttachmentID = :ID"),
                        S("pipMachines")}};
        // Round trip through JSON: the data-set definitions, master links included, come back
        // equal.
        const ReportLayout back = fromJson(toJson(layout));
        QCOMPARE(back.data, layout.data);
        QVERIFY(fromJson(toJson(stockLayout())).data.isEmpty());
        // A data entry with only an sql key is rejected with ReportError rather than read with
        // defaults.
        QVERIFY_THROWS_EXCEPTION(
            ReportError, fromJson(QByteArray(R"({"format":"tyreport/1","data":[{"sql":"x"}]})")));
    }

    void structureAndSelection()
    {
        Host host;
        ReportDesigner designer(stockLayout(), S("Stock"), host);
        auto* tree = child<QTreeWidget>(&designer, "trvStructure");
        QTreeWidgetItem* root = tree->topLevelItem(0);
        // The root stands for the report and has one child per band; the second child is Detail,
        // with its two fields.
        QCOMPARE(root->childCount(), 3);
        QCOMPARE(root->child(1)->text(0), S("Detail"));
        QCOMPARE(root->child(1)->childCount(), 2);
        QVERIFY(root->child(1)->child(1)->text(0).startsWith(S("fldType: Field Type")));

        // A click on the page selects what is drawn there; the properties follow.
        DesignerPageView* page = designer.pageView();
        QCOMPARE(page->pageCount(), 1);
        const QRectF title = page->elementRect(S("lblTitle"));
        QVERIFY(!title.isNull());
        QCOMPARE(page->elementAt(centreOf(*page, title)), S("lblTitle"));
        // Clicking the centre of the title's drawn rectangle selects it as the path {band 0,
        // element 0}; the tree and the text box follow the selection.
        QTest::mouseClick(page, Qt::LeftButton, {}, centreOf(*page, title));
        QCOMPARE(designer.selection(), (designer::NodePath{0, 0}));
        QCOMPARE(tree->currentItem()->text(0), S("lblTitle: Label \"Stock List\""));
        QCOMPARE(child<QLineEdit>(&designer, "edtText")->text(), S("Stock List"));

        // A field of the second row of the detail band.
        const QRectF type = page->elementRect(S("fldType"));
        QTest::mouseClick(page, Qt::LeftButton, {}, centreOf(*page, type));
        QCOMPARE(designer.selection(), (designer::NodePath{1, 1}));
        QCOMPARE(child<QComboBox>(&designer, "edtField")->currentText(), S("Type"));
        // The shift-relative box shows fldID, the tie made in stockLayout.
        QCOMPARE(child<QComboBox>(&designer, "cboShiftRelativeTo")->currentText(), S("fldID"));
        // The paper around the page selects the report.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(3, 3));
        // An empty path is the report itself; its pipeline box is present and Delete is disabled
        // because there is nothing to delete.
        QCOMPARE(designer.selection(), designer::NodePath());
        QVERIFY(child<QComboBox>(&designer, "cboReportPipeline"));
        QVERIFY(!action(&designer, "actDelete")->isEnabled());
    }

    void propertiesChangeTheLayout()
    {
        Host host;
        ReportDesigner designer(stockLayout(), S("Stock"), host);
        QVERIFY(designer.selectElement(S("lblTitle")));
        auto* text = child<QLineEdit>(&designer, "edtText");
        text->setText(S("Stock in Hand"));
        // setText alone does not emit editingFinished, so the test emits it to commit the text the
        // way leaving the box would. The spin box below commits on setValue.
        emit text->editingFinished();
        child<QDoubleSpinBox>(&designer, "spnLeft")->setValue(25);
        QCOMPARE(designer.layout().bands[0].elements[0].text, S("Stock in Hand"));
        QCOMPARE(designer.layout().bands[0].elements[0].rect.left(), 25.0);
        QVERIFY(designer.isModified());

        designer.refreshPage();
        bool found = false;
        for (const DrawOp& op : designer.pageView()->document().pages.at(0).ops) {
            if (op.elementId == S("lblTitle")) {
                QCOMPARE(op.text, S("Stock in Hand"));
                // The drawn rectangle is offset by 6.35 from the element's own left of 25, so it
                // lies at 31.35.
                QCOMPARE(op.rect.left(), 6.35 + 25);
                found = true;
            }
        }
        QVERIFY(found);
        // The band's height, and a band hidden.
        designer.select({1});
        auto* height = child<QDoubleSpinBox>(&designer, "spnBandHeight");
        height->setValue(9.5);
        QCOMPARE(designer.layout().bands[1].height, 9.5);
        child<QCheckBox>(&designer, "chkBandVisible")->setChecked(false);
        designer.refreshPage();
        for (const DrawOp& op : designer.pageView()->document().pages.at(0).ops)
            QVERIFY(op.elementId != S("fldType"));
    }

    // Dragging the selected element moves it by the distance dragged; the arrow keys by 1 mm
    // (0.1 mm with Ctrl); nothing goes above or left of its band's corner.
    void moveByMouseAndKeys()
    {
        Host host;
        ReportDesigner designer(stockLayout(), S("Stock"), host);
        designer.show();
        // The window must be shown and exposed, because the drag below maps points to global
        // coordinates and the keys need focus.
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        DesignerPageView* page = designer.pageView();
        auto* zoom = child<QComboBox>(&designer, "cboZoom");
        zoom->setCurrentIndex(zoom->findText(S("100 %")));
        // At 100 % one millimetre is 96/25.4 ≈ 3.78 pixels.
        QCOMPARE(page->scale(), 96 / 25.4);
        QVERIFY(designer.selectElement(S("fldType")));
        const QRectF before = designer.layout().bands[1].elements[1].rect;
        const QPoint from = centreOf(*page, page->elementRect(S("fldType")));
        // 10 mm and 4 mm become qRound(37.8) = 38 and qRound(15.1) = 15 pixels, which is about
        // 10.05 mm and 3.97 mm. The 0.25 mm tolerance below covers this rounding.
        const QPoint to = from + QPoint(qRound(10 * page->scale()), qRound(4 * page->scale()));
        // Moves with the button held, sent as the window system sends them.
        const auto drag = [page](const QPoint& at) {
            QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(page, &move);
        };
        QTest::mousePress(page, Qt::LeftButton, {}, from);
        // An intermediate step before the final point, so the view receives more than one move
        // while the button is held.
        drag(from + QPoint(5, 2));
        drag(to);
        QTest::mouseRelease(page, Qt::LeftButton, {}, to);
        const QRectF after = designer.layout().bands[1].elements[1].rect;
        QVERIFY2(qAbs(after.left() - before.left() - 10) < 0.25,
                 qPrintable(QString::number(after.left())));
        QVERIFY2(qAbs(after.top() - before.top() - 4) < 0.25,
                 qPrintable(QString::number(after.top())));
        // A drag moves the element but never resizes it.
        QCOMPARE(after.size(), before.size());
        QVERIFY(designer.isModified());

        // Key events go to the focused widget, so the view needs focus for the arrow keys.
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(designer.layout().bands[1].elements[1].rect.left(), after.left() + 1);
        QTest::keyClick(page, Qt::Key_Up, Qt::ControlModifier);
        // Ctrl+Up moves by 0.1 mm and the expected top is rounded to a tenth, for example 3.97 −
        // 0.1 = 3.87, which becomes 3.9.
        QCOMPARE(designer.layout().bands[1].elements[1].rect.top(),
                 std::round((after.top() - 0.1) * 10) / 10);
        // A move far past the band's corner stops at (0, 0), and the Left box shows the clamped
        // value.
        designer.moveSelected(QPointF(-500, -500));
        QCOMPARE(designer.layout().bands[1].elements[1].rect.topLeft(), QPointF(0, 0));
        QCOMPARE(child<QDoubleSpinBox>(&designer, "spnLeft")->value(), 0.0);
    }

    void addAndDeleteElements()
    {
        Host host;
        ReportDesigner designer(stockLayout(), S("Stock"), host);
        designer.select({1});
        QVERIFY(designer.addElement(ElementKind::Label));
        QCOMPARE(designer.selection(), (designer::NodePath{1, 2}));
        // The first label added is named lbl1 and is selected as the third element of Detail.
        QCOMPARE(designer.layout().bands[1].elements[2].id, S("lbl1"));

        // A field needs a field: from the data tree.
        designer.select({1});
        // With no data field current, adding a field is refused with one prompt.
        QVERIFY(!designer.addElement(ElementKind::Field));
        QCOMPARE(m_prompter->asks().size(), 1);
        auto* data = child<QTreeWidget>(&designer, "trvData");
        QTreeWidgetItem* pipeline = data->topLevelItem(0);
        QCOMPARE(pipeline->text(0), S("pipItems"));
        QTreeWidgetItem* typeField = pipeline->child(1);
        QCOMPARE(typeField->text(0), S("Type"));
        // Double-clicking a data field adds a Field bound to it in the selected band and selects
        // the new element.
        emit data->itemDoubleClicked(typeField, 0);
        const ReportElement* added = designer::elementOf(designer.layout(), designer.selection());
        QVERIFY(added);
        QCOMPARE(added->kind, ElementKind::Field);
        QCOMPARE(added->field, S("Type"));
        QVERIFY(added->pipeline.isEmpty()); // the band's own pipeline

        // Every kind can be added from its action.
        for (const char* name :
             {"actAddMemo", "actAddCheckBox", "actAddLine", "actAddSystemVariable", "actAddSum",
              "actAddRegion", "actAddSubReport", "actAddBarCode"}) {
            // Each pass reselects the band and makes Type current, because the previous action
            // moved the selection to the element it added.
            designer.select({1});
            data->setCurrentItem(typeField);
            const qsizetype count = designer.layout().bands[1].elements.size();
            action(&designer, name)->trigger();
            QVERIFY2(designer.layout().bands[1].elements.size() == count + 1, name);
        }
        // Each new element lands below the ones before it, inside its band: none hides another.
        const ReportBand& band = designer.layout().bands[1];
        // Starts at index 2 so it checks only the elements added in this test, each against every
        // element before it in the band.
        for (qsizetype i = 2; i < band.elements.size(); ++i) {
            const QRectF placed = band.elements.at(i).rect;
            QVERIFY2(placed.bottom() <= band.height, qPrintable(band.elements.at(i).id));
            for (qsizetype j = 0; j < i; ++j) {
                QVERIFY2(!placed.intersects(band.elements.at(j).rect),
                         qPrintable(band.elements.at(i).id + S(" on ") + band.elements.at(j).id));
            }
        }
        designer.refreshPage();
        // An empty message means the refreshed layout reported no problem with the new elements.
        QVERIFY2(designer.pageView()->message().isEmpty(),
                 qPrintable(designer.pageView()->message()));

        // Deleting fldID frees fldType, which was placed below it.
        QVERIFY(designer.selectElement(S("fldID")));
        action(&designer, "actDelete")->trigger();
        QVERIFY(!designer::findElement(designer.layout(), S("fldID")));
        QVERIFY(designer::elementOf(designer.layout(),
                                    *designer::findElement(designer.layout(), S("fldType")))
                    ->shiftRelativeTo.isEmpty());
        // After a delete the selection moves up to the deleted element's band.
        QCOMPARE(designer.selection(), designer::NodePath{1});
    }

    void addAndDeleteBands()
    {
        Host host;
        ReportDesigner designer(stockLayout(), S("Stock"), host);
        // The new Summary band goes in at index 2, between Detail and PageFooter, and is selected.
        QVERIFY(designer.addBand(BandKind::Summary));
        QCOMPARE(designer.layout().bands.size(), 4);
        QCOMPARE(designer.layout().bands[2].kind, BandKind::Summary);
        QCOMPARE(designer.selection(), designer::NodePath{2});
        // A second Title band is refused, with a message naming the existing one.
        QVERIFY(!designer.addBand(BandKind::Title));
        QVERIFY(m_prompter->asks().last().text.contains(S("Title band already")));
        m_prompter->answerInput(S("Type"));
        // A group header needs a field to group by, taken from the scripted input, and goes in
        // before Detail at index 1. The bands are now Title, GroupHeader, Detail, Summary and
        // PageFooter.
        QVERIFY(designer.addBand(BandKind::GroupHeader));
        QCOMPARE(designer.layout().bands[1].kind, BandKind::GroupHeader);
        QCOMPARE(designer.layout().bands[1].groupBy, S("Type"));

        // A band goes only when the user agrees.
        designer.select({3});
        // Index 3 is now the Summary band; answering No to the confirmation keeps all five bands.
        m_prompter->answerButton(QMessageBox::No);
        QVERIFY(!designer.deleteSelected());
        QCOMPARE(designer.layout().bands.size(), 5);
        m_prompter->answerButton(QMessageBox::Yes);
        QVERIFY(designer.deleteSelected());
        QCOMPARE(designer.layout().bands.size(), 4);
        QVERIFY(m_prompter->asks().last().text.contains(S("Summary band")));
    }

    void saveAndSaveAs()
    {
        Host host;
        // An empty name means the report has never been saved, so Save has to ask for a name.
        ReportDesigner designer(stockLayout(), QString(), host);
        designer.selectElement(S("lblTitle"));
        designer.moveSelected(QPointF(1, 0));
        // No name yet: Save asks for one.
        m_prompter->answerInput(S("My Stock"));
        QVERIFY(action(&designer, "actSave")->isEnabled());
        action(&designer, "actSave")->trigger();
        QCOMPARE(host.saves.size(), 1);
        // The first save of an unnamed report reaches the host with saveAs true; once saved, the
        // report counts as unchanged.
        QCOMPARE(host.saves.last(), (QPair<QString, bool>{S("My Stock"), true}));
        QCOMPARE(designer.layoutName(), S("My Stock"));
        QVERIFY(!designer.isModified());
        QCOMPARE(host.saved.bands[0].elements[0].rect.left(), 1.0);

        designer.moveSelected(QPointF(1, 0));
        action(&designer, "actSave")->trigger();
        // With a name, Save passes it on with saveAs false.
        QCOMPARE(host.saves.last(), (QPair<QString, bool>{S("My Stock"), false}));

        // A name the host refuses: not saved, the name and the changes stay.
        designer.moveSelected(QPointF(1, 0));
        host.refuse = true;
        m_prompter->answerInput(S("Taken"));
        // A refused name leaves the old name and the modified state in place, so nothing is lost.
        QVERIFY(!designer.saveAs());
        QCOMPARE(designer.layoutName(), S("My Stock"));
        QVERIFY(designer.isModified());
        // Cancelled: nothing asked of the host.
        m_prompter->cancelInput();
        const qsizetype before = host.saves.size();
        QVERIFY(!designer.saveAs());
        QCOMPARE(host.saves.size(), before);
        // An empty list means every prompt the designer raised had a scripted answer.
        QVERIFY(m_prompter->unexpected().isEmpty());

        action(&designer, "actHelpContents")->trigger();
        action(&designer, "actHelp")->trigger(); // F1: the designer's help, here the same
        action(&designer, "actPreview")->trigger();
        // Both help actions reach the host's help; Preview reaches the host's preview once.
        QCOMPARE(host.helps, 2);
        QCOMPARE(host.previews, 1);
    }

    void closeAsksToSave()
    {
        Host host;
        ReportDesigner designer(stockLayout(), S("Stock"), host);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        // Unchanged: closes without a question.
        {
            // An unchanged designer closes without asking anything; the scope ends it before the
            // changed designer is tested.
            ReportDesigner quiet(stockLayout(), S("Stock"), host);
            quiet.show();
            action(&quiet, "actClose")->trigger();
            QVERIFY(!quiet.isVisible());
            QVERIFY(m_prompter->asks().isEmpty());
        }
        designer.selectElement(S("lblTitle"));
        designer.moveSelected(QPointF(0, 1));
        m_prompter->answerButton(QMessageBox::Cancel);
        action(&designer, "actClose")->trigger();
        // Cancel keeps the window open.
        QVERIFY(designer.isVisible());
        QCOMPARE(m_prompter->asks().last().text, S("Save changes to \"Stock\"?"));
        m_prompter->answerButton(QMessageBox::Yes);
        designer.reject(); // Escape and the window frame
        QVERIFY(!designer.isVisible());
        // Yes saves under the current name, with saveAs false, before the window closes.
        QCOMPARE(host.saves.size(), 1);
        QCOMPARE(host.saves.last(), (QPair<QString, bool>{S("Stock"), false}));
    }

    // A report with its own data sets: the data page edits them, with the dictionary.
    void dataPage()
    {
        Host host;
        // sql = true makes the host allow SQL editing, and the cleared pipeline leaves the layout
        // without a data source of its own.
        host.sql = true;
        ReportLayout layout = stockLayout();
        layout.pipeline.clear();
        ReportDesigner designer(layout, QString(), host);
        auto* page = designer.findChild<DesignerDataPage*>(S("pgData"));
        QVERIFY(page);
        auto* add = child<QPushButton>(page, "btnAddDataSet");
        add->click();
        QCOMPARE(page->definitions().size(), 1);
        // New data sets are numbered pipQuery1, pipQuery2 and so on; the first also becomes the
        // report's pipeline.
        QCOMPARE(page->definitions().at(0).name, S("pipQuery1"));
        // The first data set drives the report.
        QCOMPARE(designer.layout().pipeline, S("pipQuery1"));

        // The dictionary: tables by alias, their selectable fields, their joins.
        auto* tables = child<QListWidget>(page, "lstTables");
        QCOMPARE(tables->count(), 2);
        QCOMPARE(tables->item(0)->text(), S("Machines"));
        tables->setCurrentRow(0);
        auto* fields = child<QListWidget>(page, "lstFields");
        QCOMPARE(fields->count(), 2);
        // Only the two selectable fields are listed, Description under its alias Machine.
        QCOMPARE(fields->item(1)->text(), S("Machine"));
        fields->item(0)->setSelected(true);
        fields->item(1)->setSelected(true);
        child<QPushButton>(page, "btnInsertSelect")->click();
        child<QPushButton>(page, "btnInsertJoin")->click();
        const QString sql = child<QPlainTextEdit>(page, "edtSql")->toPlainText();
        // The generated SQL uses table names, not aliases, and the join comes from the dictionary
        // entry.
        QCOMPARE(sql,
                 S("Select MachineDetails.ID, MachineDetails.Description\nFrom MachineDetails\n"
                   "LEFT OUTER JOIN PartDetails ON MachineDetails.ID = PartDetails.AttachmentID"));
        QCOMPARE(designer.layout().data.at(0).sql, sql);

        QVERIFY(page->testCurrent());
        QCOMPARE(child<QLabel>(page, "lblTestResult")->text(), S("2 field(s): ID, Description"));
        child<QPlainTextEdit>(page, "edtSql")->setPlainText(S("Delete From Machines"));
        // Text the host rejects makes the test fail, and the label shows the host's error text.
        QVERIFY(!page->testCurrent());
        QVERIFY(child<QLabel>(page, "lblTestResult")->text().contains(S("syntax error")));

        // A second data set follows the first; renaming the first follows everywhere.
        add->click();
        QCOMPARE(page->definitions().at(1).name, S("pipQuery2"));
        // Index 1 of the master box sets the second set's master to pipQuery1.
        child<QComboBox>(page, "cboMaster")->setCurrentIndex(1);
        QCOMPARE(page->definitions().at(1).master, S("pipQuery1"));
        page->setCurrent(0);
        auto* name = child<QLineEdit>(page, "edtDataSetName");
        name->setText(S("pipQuery2"));
        emit name->editingFinished();
        // A rename to a name already in use is refused with a message, and the old name stays.
        QCOMPARE(page->definitions().at(0).name, S("pipQuery1")); // taken: refused
        QVERIFY(m_prompter->asks().last().text.contains(S("already exists")));
        name->setText(S("pipMachines"));
        emit name->editingFinished();
        QCOMPARE(designer.layout().data.at(0).name, S("pipMachines"));
        QCOMPARE(designer.layout().data.at(1).master, S("pipMachines"));
        // An accepted rename follows into the layout's data, the second set's master link and the
        // report pipeline.
        QCOMPARE(designer.layout().pipeline, S("pipMachines"));
    }

    // A pipeline name typed and saved at once (Ctrl+S while the box still has the focus) is the
    // name saved, and the report follows it.
    void pipelineNameSavedWhileTyped()
    {
        Host host;
        host.sql = true;
        ReportLayout layout = stockLayout();
        layout.pipeline.clear();
        ReportDesigner designer(layout, S("Stock"), host);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
        auto* page = designer.findChild<DesignerDataPage*>(S("pgData"));
        QVERIFY(page);
        child<QPushButton>(page, "btnAddDataSet")->click();
        designer.findChild<QTabWidget*>(S("tabCentre"))->setCurrentWidget(page);
        auto* name = child<QLineEdit>(page, "edtDataSetName");
        name->setFocus();
        name->selectAll();
        // keyClicks types into the box without finishing the edit, so the definition still has its
        // old name.
        QTest::keyClicks(name, S("pipStock"));
        QCOMPARE(page->definitions().at(0).name, S("pipQuery1")); // still being typed
        // Save must commit the pending name first: the host receives pipStock in both the data set
        // and the pipeline, and the designer counts as unchanged.
        action(&designer, "actSave")->trigger();
        QCOMPARE(host.saves.size(), 1);
        QCOMPARE(host.saved.data.size(), 1);
        QCOMPARE(host.saved.data.at(0).name, S("pipStock"));
        QCOMPARE(host.saved.pipeline, S("pipStock"));
        QVERIFY(!designer.isModified());
    }
};

TY3_TEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"

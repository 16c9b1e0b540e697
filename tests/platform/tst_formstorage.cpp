#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/widgets/TreeView.h"
#include "support/TestMain.h"

#include <QAction>
#include <QHeaderView>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>

using ty3::FormStorage;
using ty3::Settings;

namespace {

const QString kTessalyKey = QStringLiteral("\\Software\\Corvane\\Tessaly 3\\Tessaly");

// An explorer-like pane: a checkable menu item, a tree with a display field, and a grid beside an
// inner pane in a splitter.
struct Pane {
    QWidget form;
    QAction* chkID;
    ty3::TreeView* tree;
    QSplitter* splitter;
    QTableView* grid;

    Pane()
    {
        form.setObjectName(QStringLiteral("frmExplorer"));
        form.resize(600, 400);
        chkID = new QAction(QStringLiteral("Show ID"), &form);
        chkID->setObjectName(QStringLiteral("chkID"));
        chkID->setCheckable(true);
        chkID->setChecked(true);
        splitter = new QSplitter(&form);
        splitter->setObjectName(QStringLiteral("Splitter1"));
        splitter->resize(600, 400);
        grid = new QTableView(splitter);
        grid->setObjectName(QStringLiteral("dxDBGrid"));
        tree = new ty3::TreeView(splitter);
        tree->setObjectName(QStringLiteral("treeExplorer"));
        splitter->setSizes({300, 300});
    }
};

} // namespace

class TestFormStorage : public QObject {
    Q_OBJECT

private slots:
    void storedPropertiesComeBack()
    {
        {
            Pane pane;
            FormStorage storage(&pane.form, kTessalyKey, QStringLiteral("Machine Explorer"));
            storage.setStoredProperties({QStringLiteral("chkID.Checked"),
                                         QStringLiteral("treeExplorer.DisplayField"),
                                         QStringLiteral("dxDBGrid.Width")});
            QCOMPARE(storage.storageKey(),
                     QStringLiteral("\\Software\\Corvane\\Tessaly 3\\Tessaly\\Machine Explorer"));
            pane.chkID->setChecked(false);
            pane.tree->setDisplayField(QStringLiteral("ID; Description"));
            pane.form.show();
            const int total = pane.splitter->sizes().at(0) + pane.splitter->sizes().at(1);
            pane.splitter->setSizes({180, total - 180});
            QCOMPARE(pane.grid->width(), 180);
            storage.save();
        }
        // Under the key and section the forms name, with the value names as they spell them.
        const Settings stored(QStringLiteral("\\Tessaly\\Machine Explorer"));
        QCOMPARE(stored.readString(QStringLiteral("chkID.Checked")), QStringLiteral("false"));
        QCOMPARE(stored.readString(QStringLiteral("treeExplorer.DisplayField")),
                 QStringLiteral("ID; Description"));
        QCOMPARE(stored.readInteger(QStringLiteral("dxDBGrid.Width")), 180);
        QCOMPARE(stored.valueNames().size(), 3);

        Pane pane;
        FormStorage storage(&pane.form, kTessalyKey, QStringLiteral("Machine Explorer"));
        storage.setStoredProperties({QStringLiteral("chkID.Checked"),
                                     QStringLiteral("treeExplorer.DisplayField"),
                                     QStringLiteral("dxDBGrid.Width")});
        QSignalSpy restored(&storage, &FormStorage::restored);
        QVERIFY(pane.chkID->isChecked());
        pane.form.show(); // the first show restores
        QCOMPARE(restored.size(), 1);
        QVERIFY(!pane.chkID->isChecked());
        QCOMPARE(pane.tree->displayField(), QStringLiteral("ID; Description"));
        QCOMPARE(pane.grid->width(), 180);
        pane.form.hide();
        pane.form.show();
        QCOMPARE(restored.size(), 1);
    }

    void valuesStoredAsTextAreRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("true") << "True" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("rubbish keeps false") << "perhaps" << false;
    }

    void valuesStoredAsTextAreRead()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        Settings(kTessalyKey + QStringLiteral("\\Text Explorer"))
            .writeString(QStringLiteral("chkID.Checked"), stored);
        Pane pane;
        pane.chkID->setChecked(!checked);
        FormStorage storage(&pane.form, kTessalyKey, QStringLiteral("Text Explorer"));
        storage.setStoredProperties({QStringLiteral("chkID.Checked")});
        storage.restore();
        QCOMPARE(pane.chkID->isChecked(), checked);
    }

    void missingValuesLeavePropertiesAlone()
    {
        Pane pane;
        pane.tree->setDisplayField(QStringLiteral("Description"));
        FormStorage storage(&pane.form, kTessalyKey, QStringLiteral("Never Stored"));
        storage.setStoredProperties({QStringLiteral("chkID.Checked"),
                                     QStringLiteral("treeExplorer.DisplayField"),
                                     QStringLiteral("nothing.Here")});
        storage.restore();
        QVERIFY(pane.chkID->isChecked());
        QCOMPARE(pane.tree->displayField(), QStringLiteral("Description"));
        QVERIFY(!Settings::keyExists(storage.storageKey()));
    }

    void placementAndStates()
    {
        QByteArray headerState;
        {
            QMainWindow window;
            window.setObjectName(QStringLiteral("TfrmDlgMenu"));
            auto* bar = window.addToolBar(QStringLiteral("Main"));
            bar->setObjectName(QStringLiteral("barMain"));
            auto* splitter = new QSplitter(&window);
            splitter->setObjectName(QStringLiteral("Splitter1"));
            auto* grid = new QTableView(splitter);
            new QWidget(splitter);
            QStandardItemModel model(2, 4);
            grid->setModel(&model);
            window.setCentralWidget(splitter);
            window.setGeometry(40, 50, 640, 480);
            FormStorage storage(&window, kTessalyKey, QStringLiteral("Edit Machine"));
            storage.setPlacement(true);
            window.show();
            window.setGeometry(70, 80, 500, 300);
            window.removeToolBar(bar);
            window.addToolBar(Qt::LeftToolBarArea, bar);
            bar->show();
            QCoreApplication::processEvents();
            const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
            splitter->setSizes({100, total - 100});
            grid->horizontalHeader()->moveSection(0, 3);
            grid->horizontalHeader()->hideSection(1);
            headerState = grid->horizontalHeader()->saveState();
            storage.saveSplitter(splitter);
            storage.saveHeader(grid->horizontalHeader(), QStringLiteral("dxDBGrid"));
            window.close(); // closing saves the placement
        }
        QMainWindow window;
        auto* bar = window.addToolBar(QStringLiteral("Main"));
        bar->setObjectName(QStringLiteral("barMain"));
        auto* splitter = new QSplitter(&window);
        splitter->setObjectName(QStringLiteral("Splitter1"));
        auto* grid = new QTableView(splitter);
        new QWidget(splitter);
        QStandardItemModel model(2, 4);
        grid->setModel(&model);
        window.setCentralWidget(splitter);
        window.setGeometry(10, 10, 200, 200);
        FormStorage storage(&window, kTessalyKey, QStringLiteral("Edit Machine"));
        storage.setPlacement(true);
        storage.restore();
        window.show();
        QCoreApplication::processEvents();
        QCOMPARE(window.geometry().size(), QSize(500, 300));
        QCOMPARE(window.toolBarArea(bar), Qt::LeftToolBarArea);
        QVERIFY(storage.restoreSplitter(splitter));
        QCOMPARE(splitter->sizes().first(), 100);
        QVERIFY(storage.restoreHeader(grid->horizontalHeader(), QStringLiteral("dxDBGrid")));
        QCOMPARE(grid->horizontalHeader()->saveState(), headerState);
        QCOMPARE(grid->horizontalHeader()->logicalIndex(3), 0);
        QVERIFY(grid->horizontalHeader()->isSectionHidden(1));
        QVERIFY(!storage.restoreHeader(grid->horizontalHeader(), QStringLiteral("other")));
    }

    void namedValues()
    {
        QWidget form;
        FormStorage storage(&form, kTessalyKey, QStringLiteral("MachineParts"));
        QCOMPARE(storage.readValue(QStringLiteral("Show Name"), 7).toInt(), 7);
        storage.writeValue(QStringLiteral("Show Name"), true);
        QCOMPARE(Settings(QStringLiteral("\\Tessaly\\MachineParts"))
                     .readBool(QStringLiteral("Show Name")),
                 true);
    }
};

TY3_TEST_MAIN(TestFormStorage)

#include "tst_formstorage.moc"

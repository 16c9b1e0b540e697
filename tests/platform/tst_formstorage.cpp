/*
 * Tests for FormStorage, which keeps a form's state in settings under a key plus section and puts
 * it back later. Each test builds a form with named children, lets FormStorage write what it was
 * told to track, then builds a fresh form under the same key and section and checks what comes
 * back. What is tracked is set up before the form is shown or restore() is called. The tracked
 * state covers listed "child.Property" values, window placement and toolbar area, splitter sizes,
 * header states and single named values. The tests also check that a restored window is fitted to
 * the screen, and that a dialog with nothing stored is centred on its owner.
 */
#include "platform/settings/FormStorage.h"
#include "platform/settings/Settings.h"
#include "platform/widgets/TreeView.h"
#include "support/TestMain.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <algorithm>

using ty3::FormStorage;
using ty3::Settings;

namespace {

// The tests read stored values back through Settings paths starting at "\\Tessaly", so they expect
// those paths to reach the same values this key holds.
const QString kTessalyKey = QStringLiteral("\\Software\\Corvane\\Tessaly 3\\Tessaly");

// An explorer-like pane: a checkable menu item, a tree with a display field, and a grid beside an
// inner pane in a splitter.
struct Pane {
    // The children's object names are the prefixes of the stored property paths, such as "chkID"
    // in "chkID.Checked", so renaming one breaks the match.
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
        // It starts checked so that storing false and getting false back proves a change, not the
        // default.
        chkID->setChecked(true);
        splitter = new QSplitter(&form);
        splitter->setObjectName(QStringLiteral("Splitter1"));
        splitter->resize(600, 400);
        grid = new QTableView(splitter);
        grid->setObjectName(QStringLiteral("dxDBGrid"));
        tree = new ty3::TreeView(splitter);
        tree->setObjectName(QStringLiteral("treeExplorer"));
        // The split starts equal at 300/300; the tests move the handle away from this so a
        // restored width differs from a fresh pane's.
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
            // The inner scope destroys the pane and its storage before the stored values are read,
            // so only what save() wrote is checked.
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
            // Sizes are summed after show because the splitter's real total may not be 600 by
            // then; keeping the total fixed makes the first pane exactly 180.
            const int total = pane.splitter->sizes().at(0) + pane.splitter->sizes().at(1);
            pane.splitter->setSizes({180, total - 180});
            // The grid is the splitter's first pane, so its width is the 180 that "dxDBGrid.Width"
            // must store.
            QCOMPARE(pane.grid->width(), 180);
            storage.save();
        }
        // Under the key and section the forms name, with the value names as they spell them.
        const Settings stored(QStringLiteral("\\Tessaly\\Machine Explorer"));
        QCOMPARE(stored.readString(QStringLiteral("chkID.Checked")), QStringLiteral("false"));
        QCOMPARE(stored.readString(QStringLiteral("treeExplorer.DisplayField")),
                 QStringLiteral("ID; Description"));
        QCOMPARE(stored.readInteger(QStringLiteral("dxDBGrid.Width")), 180);
        // Exactly three values: nothing beyond the listed properties is written, since placement
        // is not switched on.
        QCOMPARE(stored.valueNames().size(), 3);

        Pane pane;
        FormStorage storage(&pane.form, kTessalyKey, QStringLiteral("Machine Explorer"));
        storage.setStoredProperties({QStringLiteral("chkID.Checked"),
                                     QStringLiteral("treeExplorer.DisplayField"),
                                     QStringLiteral("dxDBGrid.Width")});
        // The spy is attached before the first show so the restore that the show triggers is
        // counted.
        QSignalSpy restored(&storage, &FormStorage::restored);
        QVERIFY(pane.chkID->isChecked());
        pane.form.show(); // the first show restores
        QCOMPARE(restored.size(), 1);
        QVERIFY(!pane.chkID->isChecked());
        QCOMPARE(pane.tree->displayField(), QStringLiteral("ID; Description"));
        QCOMPARE(pane.grid->width(), 180);
        // Hiding and showing again leaves the count at 1, so a restore happens only on the first
        // show.
        pane.form.hide();
        pane.form.show();
        QCOMPARE(restored.size(), 1);
    }

    // Text is read as a boolean: "True" counts despite the capital, "1" and "0" count too, and any
    // other text reads as false.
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
        // This writes straight to storageKey(), which is the key plus "\\" plus the section, as
        // the first test checks.
        Settings(kTessalyKey + QStringLiteral("\\Text Explorer"))
            .writeString(QStringLiteral("chkID.Checked"), stored);
        Pane pane;
        // The action starts opposite to the expected result, so a restore that did nothing would
        // fail the comparison.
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
        // Restoring when nothing was stored must not create the key.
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
            // The window is moved and resized after show, so what gets stored is the later
            // geometry and not this first one.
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
            // Moving logical section 0 to visual position 3 and hiding section 1 gives a header
            // state that differs from the default.
            grid->horizontalHeader()->moveSection(0, 3);
            grid->horizontalHeader()->hideSection(1);
            headerState = grid->horizontalHeader()->saveState();
            storage.saveSplitter(splitter);
            storage.saveHeader(grid->horizontalHeader(), QStringLiteral("dxDBGrid"));
            // No explicit save() is called, so the placement reaches settings only through the
            // close.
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
        // The second window starts at another geometry so the restore has to change it; only its
        // size is compared below.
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
        // Logical section 0 sits at visual position 3, as it was moved before saving.
        QCOMPARE(grid->horizontalHeader()->logicalIndex(3), 0);
        QVERIFY(grid->horizontalHeader()->isSectionHidden(1));
        // A header name that was never saved makes restoreHeader return false.
        QVERIFY(!storage.restoreHeader(grid->horizontalHeader(), QStringLiteral("other")));
    }

    // A window stored on a larger screen, or partly off this one, comes back inside the screen it
    // opens on, as large as it fits; one that fits is left where it was.
    void restoredPlacementFitsTheScreen_data()
    {
        // Each row names a rectangle as an offset from the free area's top-left; the test shifts
        // it by that corner below.
        QTest::addColumn<QRect>("stored"); // relative to the screen's free area
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("wider than the screen") << QRect(0, 40, 1920 * 4, 300) << false;
        QTest::newRow("taller than the screen") << QRect(40, 40, 300, 1200 * 4) << false;
        // A left edge of -1 is a marker handled below: the window then starts half its width
        // before the free area's right edge.
        QTest::newRow("past the right edge") << QRect(-1, 40, 300, 200) << false;
        // Offsets of -5000 put the whole window above and to the left of the free area.
        QTest::newRow("above and left") << QRect(-5000, -5000, 300, 200) << false;
        QTest::newRow("inside") << QRect(60, 70, 300, 200) << true;
    }
    void restoredPlacementFitsTheScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(bool, unchanged);
        const QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect free = screen->availableGeometry();
        QRect placed = stored.translated(free.topLeft());
        if (stored.left() == -1) // its left edge half a window before the right edge
            placed.moveLeft(free.right() - stored.width() / 2);
        // A separate section for each data row keeps one row's stored placement from being read by
        // another.
        const QString section = QStringLiteral("Fit %1").arg(QTest::currentDataTag());
        {
            QWidget window;
            window.setMinimumSize(120, 80);
            FormStorage storage(&window, kTessalyKey, section);
            storage.setPlacement(true);
            window.setGeometry(placed);
            window.show();
            QCoreApplication::processEvents();
            // The geometry is set again after showing, so the saved placement is the one asked for
            // whatever showing did to it.
            window.setGeometry(placed);
            storage.save();
        }
        QWidget window;
        window.setMinimumSize(120, 80);
        FormStorage storage(&window, kTessalyKey, section);
        storage.setPlacement(true);
        storage.restore();
        window.show();
        QCoreApplication::processEvents();
        const QRect frame = window.frameGeometry();
        // The frame, not just the client area, must lie inside the free area; on failure the
        // message prints the frame as x,y WxH.
        QVERIFY2(free.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(frame.x())
                                                      .arg(frame.y())
                                                      .arg(frame.width())
                                                      .arg(frame.height())));
        // A window that fits keeps its exact geometry. Any other must be at least as wide as it
        // was stored, or 120 (its minimum) if that is smaller.
        if (unchanged)
            QCOMPARE(window.geometry(), placed);
        else
            QVERIFY(window.width() >= std::min(stored.width(), 120));
    }

    // fitToScreen on its own: too large for the screen it is on, a window is made to fit, but
    // never below its minimum size.
    void fitToScreenShrinksAndMoves()
    {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.setMinimumSize(100, 60);
        // The window is twice the free width and 10 pixels taller than the free area, so it must
        // shrink both ways.
        window.setGeometry(free.left() + 50, free.top() + 50, free.width() * 2, free.height() + 10);
        ty3::fitToScreen(&window);
        QVERIFY(free.contains(window.geometry()));
        // Wider than half the free area: the window is shrunk to fit, not dropped to its 100-wide
        // minimum.
        QVERIFY(window.width() > free.width() / 2);

        QWidget small;
        small.setMinimumSize(100, 60);
        // Its top-left is 10 pixels inside the bottom-right corner, so the 100x60 window hangs 90
        // and 50 pixels off. It is already at its minimum size, so it can only be moved.
        small.setGeometry(free.right() - 10, free.bottom() - 10, 100, 60);
        ty3::fitToScreen(&small);
        QCOMPARE(small.size(), QSize(100, 60));
        QVERIFY(free.contains(small.geometry()));
    }

    // A dialog without a stored place opens centred on the window it was opened from.
    void firstOpeningIsCentredOnTheOwner()
    {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        owner.setGeometry(free.left() + 40, free.top() + 60, 400, 300);
        owner.show();
        // Waiting for the owner to be exposed gives it a real frame geometry to centre on.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QWidget dialog;
        dialog.resize(200, 100);
        FormStorage storage(&dialog, kTessalyKey, QStringLiteral("Centred"));
        storage.setPlacement(true);
        storage.setCentredOn(&owner);
        storage.restore();
        const QPoint offset = dialog.geometry().center() - owner.frameGeometry().center();
        // Up to 2 pixels of combined offset are allowed when comparing the dialog's centre with
        // the owner's frame centre.
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    void namedValues()
    {
        QWidget form;
        FormStorage storage(&form, kTessalyKey, QStringLiteral("MachineParts"));
        // With nothing stored, readValue gives back the default passed in, 7 here.
        QCOMPARE(storage.readValue(QStringLiteral("Show Name"), 7).toInt(), 7);
        // writeValue stores at once; the Settings read below sees the bool with no save() call.
        storage.writeValue(QStringLiteral("Show Name"), true);
        QCOMPARE(Settings(QStringLiteral("\\Tessaly\\MachineParts"))
                     .readBool(QStringLiteral("Show Name")),
                 true);
    }
};

TY3_TEST_MAIN(TestFormStorage)

#include "tst_formstorage.moc"

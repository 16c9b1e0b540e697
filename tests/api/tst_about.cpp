// The About box and the two splashes.
#include "ModalDriver.h"

#include "api/About.h"
#include "api/TdmAPI.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace {

// Counts the paint events of About windows and their parts, wherever they are delivered.
class PaintCounter : public QObject {
public:
    // Installed on the application rather than on one widget, the filter also sees paint events
    // for the About window's child widgets and for windows created after the counter. The
    // destructor removes it so that later tests are not counted.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    // Counts a paint only when the watched object is a widget whose top-level window is a
    // TfrmAbout. Returning false passes every event on to its target, so counting never stops
    // painting.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            qobject_cast<TfrmAbout*>(static_cast<QWidget*>(watched)->window())) {
            ++count;
        }
        return false;
    }
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

private slots:
    // Closes any About window a test left open and waits until frmAbout reads null. It then makes
    // Tessaly the current program again, so a data row's program does not carry into the next
    // test.
    void cleanup()
    {
        if (frmAbout)
            frmAbout->close();
        QTRY_VERIFY(frmAbout.isNull());
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
    }

    // The About box: modal, with its OK button and no "Loading..."; OK closes and frees it.
    void aboutBoxIsModal_data()
    {
        QTest::addColumn<int>("program");
        QTest::addColumn<QString>("version");
        // The expected label text is the program name, a newline, a space, then the version.
        QTest::newRow("Tessaly") << int(TY3_Program::Tessaly) << "Tessaly\n Version 3.0i";
        QTest::newRow("Moldwell") << int(TY3_Program::Moldwell) << "Moldwell\n Version 3.0i";
        QTest::newRow("Vellumar") << int(TY3_Program::Vellumar) << "Vellumar\n Version 3.0i";
    }
    void aboutBoxIsModal()
    {
        QFETCH(int, program);
        QFETCH(QString, version);
        TY3_SetCurrentProgram(TY3_Program(program));
        bool okVisible = false;
        bool loadingVisible = true;
        QString versionText;
        QString caption;
        QSize size;
        Qt::WindowFlags flags;
        // The step reads every property while the box is still open, storing the results through
        // reference captures. The checks after the call only compare those stored values.
        ty3test::ModalDriver driver;
        driver.expect(QStringLiteral("frmAbout"), [&](QWidget* w) {
            okVisible = w->findChild<QToolButton*>(QStringLiteral("btnOK"))->isVisible();
            loadingVisible = w->findChild<QLabel*>(QStringLiteral("labLoading"))->isVisible();
            versionText = w->findChild<QLabel*>(QStringLiteral("labVersion"))->text();
            caption = w->windowTitle();
            size = w->size();
            flags = w->windowFlags();
            QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });

        TY3_About_ShowAbout(assNormal);
        // failures() lists any dialog the driver did not expect or had to cancel at its deadline,
        // and handled() must be exactly one.
        QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join('\n')));
        QCOMPARE(driver.handled(), 1);
        QVERIFY(okVisible);
        QVERIFY(!loadingVisible);
        QCOMPARE(versionText, version);
        QCOMPARE(caption, QStringLiteral("About"));
        QCOMPARE(size, QSize(462, 186));
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QTRY_VERIFY(frmAbout.isNull()); // closing freed it
    }

    // A splash is painted before the call returns, shows its text and no OK button, and stays
    // until the program closes it.
    void splashIsPaintedAtOnce_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("text");
        QTest::newRow("start-up") << int(assStartUp) << "Loading...";
        QTest::newRow("shut-down") << int(assShutDown) << "Exiting...";
    }
    void splashIsPaintedAtOnce()
    {
        QFETCH(int, style);
        QFETCH(QString, text);
        // The counter is created before the call, so a count above zero right after it shows the
        // splash was painted before the call returned.
        PaintCounter paints;
        TY3_About_ShowAbout(TAboutShowStyle(style));
        QVERIFY(paints.count > 0);
        QVERIFY(frmAbout);
        QVERIFY(frmAbout->isVisible());
        QVERIFY(!frmAbout->isModal());
        QVERIFY(!frmAbout->btnOK->isVisible());
        QVERIFY(frmAbout->labLoading->isVisible());
        QCOMPARE(frmAbout->labLoading->text(), text);

        // Each call makes a new window; the global names the last.
        QPointer<TfrmAbout> first = frmAbout;
        // A second call while the first splash is up must create another window and point frmAbout
        // at it. The first window, guarded by the QPointer, stays alive until it is closed.
        TY3_About_ShowAbout(assShutDown);
        QVERIFY(frmAbout != first);
        QVERIFY(first);
        first->close();
        // Freeing may happen on a later event-loop pass, so QTRY_VERIFY keeps spinning until the
        // pointer clears. Closing the old splash must leave the global untouched.
        QTRY_VERIFY(first.isNull());
        QVERIFY(frmAbout);
    }
};

TY3_TEST_MAIN(TestAbout)
#include "tst_about.moc"

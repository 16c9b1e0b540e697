// The main window's first-run size, its pictures and the details pages in small panes: before
// the user has placed it, the window opens as large as its panes need within the screen and
// never narrower than its tool bar, which shows whole in every area; the side bar and the tool
// bar show the icon theme's pictures, each noted with its source; a details page that does not
// fit its pane scrolls instead of pressing its captions and boxes together.

#include "api/Data_Lookup.h"
#include "api/RecordFixtures.h"
#include "api/TY3_API_DataRefresh.h"
#include "common/DetailsTemplate.h"
#include "common/FormRegistry.h"
#include "common/MenuTemplate.h"
#include "platform/settings/Settings.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "tessaly/Data_Explorer.h"
#include "tessaly/Data_Main.h"
#include "tessaly/Main.h"
#include "tessaly/RegisterForms.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using fixtures::S;

namespace {

/// The overflow button a tool bar shows when its items do not all fit.
bool barIsWhole(const QToolBar* bar)
{
    const auto* more = bar->findChild<QToolButton*>(S("qt_toolbar_ext_button"));
    return !more || !more->isVisible();
}

} // namespace

class TestWindowSize : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TY3_RegisterTessalyForms();
    }

    void firstRunSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("toolBar");
        QTest::addColumn<QSize>("size");
        QTest::newRow("laptop") << QSize(1280, 800) << 700 << QSize(1100, 752);
        QTest::newRow("large screen") << QSize(2560, 1400) << 700 << QSize(1100, 760);
        QTest::newRow("small screen") << QSize(1024, 740) << 700 << QSize(992, 692);
        QTest::newRow("tiny screen") << QSize(700, 500) << 700 << QSize(668, 480);
        QTest::newRow("smaller than the least size") << QSize(600, 400) << 700 << QSize(640, 480);
        QTest::newRow("a wider tool bar") << QSize(2560, 1400) << 1300 << QSize(1316, 760);
        QTest::newRow("a tool bar wider than the screen")
            << QSize(1280, 800) << 1400 << QSize(1248, 752);
    }
    void firstRunSize()
    {
        QFETCH(QSize, screen);
        QFETCH(int, toolBar);
        QFETCH(QSize, size);
        QCOMPARE(TfrmMain::FirstRunSize(screen, toolBar), size);
    }

    // The window as it first opens, with its forms over a small inventory: its size fits the
    // screen and the whole tool bar, and the bar shows whole in every area.
    void windowOpensWhole()
    {
        const QSqlDatabase db = ty3test::freshDatabase(ty3::Engine::Sqlite);
        fixtures::makeRecord(db, S("MACHINE"), S("Machines"), S("Desk 1"));
        fixtures::makeRecord(db, S("PART"), S("Parts"), S("Disk"), false);
        TdmRefresh refresh;
        TdmLookup lookup;
        lookup.dbLookupCreate();
        TdmExplorer explorer;
        explorer.DataModuleCreate();
        TdmMain main;
        main.dbMainCreate();
        CurrentUser = new TCurrentUser;
        ty3::Settings().writeBool(S("RunBefore"), true);
        {
            TfrmMain window;
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(window.size(),
                     TfrmMain::FirstRunSize(screen.size(), window.FullToolBarWidth()));
            QVERIFY(screen.contains(window.geometry()));
            QVERIFY(window.width() >= window.FullToolBarWidth());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            for (QAction* go : {window.actGoNetworks, window.actGoMachines, window.actGoParts,
                                window.actGoSoftware, window.actGoMiscellany,
                                window.actGoOrganisations, window.actGoIndividuals,
                                window.actGoTasks, window.actGoServicing, window.actGoJournal}) {
                go->trigger();
                QCoreApplication::processEvents();
                QVERIFY2(barIsWhole(window.barStandard), qPrintable(window.CurrentArea()));
            }
            window.dxBarComboSoftware->setCurrentIndex(1);
            window.actGoSoftware->trigger();
            QCoreApplication::processEvents();
            QVERIFY(barIsWhole(window.barStandard));
        }
        CurrentUser = nullptr;
    }

    // Every side-bar item and every tool-bar command with a picture shows one of the theme's
    // pictures the program carries, and each of those is noted with its source and licence.
    void picturesComeFromTheTheme()
    {
        QHash<QByteArray, QString> theme; // 16-pixel picture -> file
        QFile readme(S(TY3_SOURCE_DIR "/src/common/icons/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString noted = QString::fromUtf8(readme.readAll());
        QVERIFY(noted.contains(S("oxygen-icon-theme")) && noted.contains(S("LGPL-3+")));
        QVERIFY(QFile::exists(S(TY3_SOURCE_DIR "/src/common/icons/COPYRIGHT")));
        const QDir dir(S(":/icons"));
        const QStringList files = dir.entryList({S("*-16.png")});
        QVERIFY(files.size() >= 20);
        for (const QString& file : files) {
            const QString name = file.chopped(int(qstrlen("-16.png")));
            QVERIFY2(noted.contains(name), qPrintable(name));
            QVERIFY2(dir.exists(name + S("-32.png")), qPrintable(name));
            const QImage image =
                QImage(dir.filePath(file)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            theme.insert(
                QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
                file);
        }
        const auto fromTheme = [&theme](const QIcon& icon) {
            const QImage image = icon.pixmap(QSize(16, 16))
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return theme.contains(
                QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        };

        CurrentUser = new TCurrentUser;
        {
            TfrmMain window;
            int checked = 0;
            for (QAction* go : {window.actGoNetworks, window.actGoMachines, window.actGoParts,
                                window.actGoSoftware, window.actGoMiscellany,
                                window.actGoOrganisations, window.actGoIndividuals,
                                window.actGoTasks, window.actGoServicing, window.actGoJournal}) {
                QVERIFY2(fromTheme(go->icon()), qPrintable(go->text()));
                ++checked;
            }
            for (QAction* a : window.barStandard->actions()) {
                if (a->isSeparator() || qobject_cast<QWidgetAction*>(a))
                    continue;
                QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
                QVERIFY2(fromTheme(a->icon()), qPrintable(a->text()));
                ++checked;
            }
            QVERIFY(checked > 30);
        }
        delete CurrentUser;
        CurrentUser = nullptr;
    }

    // Every details page in a pane smaller than it needs: the captions and boxes keep their
    // height and the page scrolls; in a pane large enough it does not.
    void detailsPagesScroll_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QSize>("pane");
        QTest::addColumn<bool>("scrolls");
        for (const char* page :
             {"TfrmDetails_Machines", "TfrmDetails_Parts", "TfrmDetails_Financials",
              "TfrmDetails_Networks", "TfrmDetails_NetworkInstalls"}) {
            QTest::addRow("%s, small pane", page) << S(page) << QSize(420, 160) << true;
            QTest::addRow("%s, large pane", page) << S(page) << QSize(900, 1000) << false;
        }
    }
    void detailsPagesScroll()
    {
        QFETCH(QString, page);
        QFETCH(QSize, pane);
        QFETCH(bool, scrolls);
        // A pane of that size, as a splitter gives it, whatever the page would like.
        QWidget host;
        host.setFixedSize(pane);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        TfrmDetails* details = ty3::createPage(page);
        QVERIFY(details);
        layout->addWidget(details);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        QScrollBar* bar = details->scrLayout->verticalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        const QFormLayout* form = details->dxLayoutGroup_Root;
        int checked = 0;
        for (int row = 0; row < form->rowCount(); ++row) {
            for (const auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole}) {
                const QLayoutItem* item = form->itemAt(row, role);
                const QWidget* w = item ? item->widget() : nullptr;
                if (!w || w->isHidden())
                    continue;
                QVERIFY2(w->height() >= w->minimumSizeHint().height(),
                         qPrintable(S("%1: %2 is %3 high, needs %4")
                                        .arg(page, w->objectName())
                                        .arg(w->height())
                                        .arg(w->minimumSizeHint().height())));
                ++checked;
            }
        }
        QVERIFY(checked > 4);
    }
};

TY3_TEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"

/*
 * A main window that copies a chosen source database, either a PostgreSQL server or an SQLite
 * file, into the target database named by the settings. The constructor builds the widgets and the
 * layout, then FormCreate reads the settings once and shows the target. btnGoClick blocks a second
 * run while one is going, runs runTransfer inside ty3::guard, turns the outcome into the status
 * text and closes both named connections. runTransfer opens the source and then the target, ties
 * the Transfer observer to the progress bars and to pump, asks before a Replace, and runs the
 * transfer. A close request during a run sets FCancel and FCloseAfterRun instead of closing, and
 * btnGoClick closes the window once the run has unwound.
 */
#include "TfrmMain.h"

#include "api/HelpTopics.h"
#include "api/TfrmDlgDBLogin.h"
#include "platform/core/Errors.h"
#include "platform/data/Sql.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Handler.h"
#include "platform/ui/Prompter.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Every run opens its connections under these two names, and btnGoClick closes both after each
// run, so the next run can use the same names again.
const QString kSourceConnection = QStringLiteral("ty3import.source");
const QString kTargetConnection = QStringLiteral("ty3import.target");

// Sets the object name, read as Latin-1, and returns the same pointer, so a widget can be created,
// named and stored in one expression.
template <class T> T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// A flat tool button with its icon beside its text, the icon taken from the parent's style; the
// minimum width of 80 stops the bottom buttons from shrinking to their text.
QToolButton* flatButton(QWidget* parent, const char* name, const QString& text,
                        QStyle::StandardPixmap icon)
{
    auto* b = named(new QToolButton(parent), name);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(80);
    return b;
}

// Starts at 0 within 0..100 and shows no text; the observer in runTransfer later sets the range to
// row counts.
QProgressBar* smoothBar(QWidget* parent, const char* name)
{
    auto* bar = named(new QProgressBar(parent), name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

// The source login starts empty: nobody's name is offered for a server the user chose. The
// target's starts with the server and database of the settings.
bool askSourceLogin(ty3::ServerLogin& login)
{
    return DlgDBLogin_GetLogon(login.server, login.database, login.user, login.integratedSecurity,
                               login.password);
}

} // namespace

// Both prompts start as the same dialog; the target's differs only in the server, database and
// user that runTransfer fills in before calling it.
TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent), loginPrompt(askSourceLogin), targetLoginPrompt(askSourceLogin)
{
    setObjectName(QStringLiteral("frmMain"));
    // Named as the program is: the window system adds nothing to a title that ends so.
    setWindowTitle(QStringLiteral("Tessaly Import"));

    pgMain = named(new QTabWidget(this), "pgMain");
    tabDetails = named(new QWidget(pgMain), "tabDetails");
    pgMain->addTab(tabDetails, QStringLiteral("Settings"));
    // The page sits in a tab widget, but with its one tab bar hidden it reads as a plain panel.
    pgMain->tabBar()->hide(); // one plain panel
    pgMain->setDocumentMode(true);
    setCentralWidget(pgMain);

    Label1 =
        named(new QLabel(QStringLiteral("Specify Source Database Type and Location"), tabDetails),
              "Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    // The engines as they are here: a server or a file.
    chkMSDE = named(new QRadioButton(QStringLiteral("PostgreSQL server"), tabDetails), "chkMSDE");
    Label2 = named(new QLabel(QStringLiteral("Server"), tabDetails), "Label2");
    ebDBServer = named(new QLineEdit(tabDetails), "ebDBServer");
    Label4 = named(new QLabel(QStringLiteral("Database"), tabDetails), "Label4");
    ebDBName = named(new QLineEdit(tabDetails), "ebDBName");
    chkIntegratedSecurity = named(new QCheckBox(QStringLiteral("Integrated Security"), tabDetails),
                                  "chkIntegratedSecurity");
    chkAccess = named(new QRadioButton(QStringLiteral("SQLite file"), tabDetails), "chkAccess");
    chkAccess->setChecked(true);
    // Typed, pasted or chosen with the browse button.
    ebDBLocation = named(new QLineEdit(tabDetails), "ebDBLocation");
    ebDBLocation->setPlaceholderText(QStringLiteral("Database file"));
    btnDBLocation = named(new QToolButton(tabDetails), "btnDBLocation");
    btnDBLocation->setText(QStringLiteral("..."));
    btnDBLocation->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnDBLocation->setToolTip(QStringLiteral("Browse"));

    labTarget = named(new QLabel(tabDetails), "labTarget");
    labTarget->setTextFormat(Qt::PlainText);

    radMethod = named(new QGroupBox(QStringLiteral("Import Method"), tabDetails), "radMethod");
    // The ids given to the buttons below are what methodIndex returns; runTransfer maps 1 to
    // Replace and every other id to Append.
    radMethodItems = new QButtonGroup(radMethod);
    auto* append = named(new QRadioButton(QStringLiteral("Append to current data"), radMethod),
                         "radMethodAppend");
    auto* replace = named(
        new QRadioButton(QStringLiteral("Replace current data (empty database before importing)"),
                         radMethod),
        "radMethodReplace");
    radMethodItems->addButton(append, 0);
    radMethodItems->addButton(replace, 1);
    append->setChecked(true);
    auto* methodLayout = new QVBoxLayout(radMethod);
    methodLayout->setContentsMargins(2, 2, 0, 4); // the Replace text needs the whole width
    methodLayout->setSpacing(2);
    methodLayout->addWidget(append);
    methodLayout->addWidget(replace);

    imgHint = named(new QLabel(tabDetails), "imgHint");
    imgHint->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    labHint = named(new QLabel(QStringLiteral("Remember, it can't hurt to perform a backup before "
                                              "proceeding (hint, hint)!"),
                               tabDetails),
                    "labHint");
    labHint->setFont(bold);
    labHint->setWordWrap(true);
    labHint->setStyleSheet(QStringLiteral("color: maroon;"));

    grpStatus = named(new QGroupBox(QStringLiteral("Status"), tabDetails), "grpStatus");
    Label5 = named(new QLabel(QStringLiteral("Total"), grpStatus), "Label5");
    prgTotal = smoothBar(grpStatus, "prgTotal");
    labCurrent = named(new QLabel(QStringLiteral("Current Table"), grpStatus), "labCurrent");
    prgCurrent = smoothBar(grpStatus, "prgCurrent");
    auto* statusLayout = new QGridLayout(grpStatus);
    statusLayout->setContentsMargins(8, 2, 8, 4);
    statusLayout->setVerticalSpacing(2);
    statusLayout->addWidget(Label5, 0, 0);
    statusLayout->addWidget(prgTotal, 0, 1);
    statusLayout->addWidget(labCurrent, 1, 0);
    statusLayout->addWidget(prgCurrent, 1, 1);
    statusLayout->setColumnMinimumWidth(0, 110);
    // Hidden until the totals callback of a run shows it; it shares a grid cell with the hint.
    grpStatus->hide();

    btnGo = flatButton(tabDetails, "btnGo", QStringLiteral("Go!"), QStyle::SP_MediaPlay);
    btnExit =
        flatButton(tabDetails, "btnExit", QStringLiteral("Exit"), QStyle::SP_DialogCloseButton);
    btnHelp =
        flatButton(tabDetails, "btnHelp", QStringLiteral("Help"), QStyle::SP_DialogHelpButton);

    // Layout: the source choices, the method, the hint (or the status during a run), the buttons.
    auto* page = new QVBoxLayout(tabDetails);
    page->setContentsMargins(5, 6, 3, 6);
    page->setSpacing(3);
    page->addWidget(Label1);
    page->addWidget(chkMSDE);
    auto* server = new QGridLayout();
    server->setContentsMargins(20, 0, 0, 0);
    server->setVerticalSpacing(3);
    server->addWidget(Label2, 0, 0);
    server->addWidget(ebDBServer, 0, 1);
    server->addWidget(Label4, 1, 0);
    server->addWidget(ebDBName, 1, 1);
    server->addWidget(chkIntegratedSecurity, 2, 1);
    page->addLayout(server);
    page->addWidget(chkAccess);
    auto* location = new QHBoxLayout();
    location->setContentsMargins(20, 0, 0, 0);
    location->addWidget(ebDBLocation);
    location->addWidget(btnDBLocation);
    page->addLayout(location);
    page->addWidget(labTarget);
    page->addWidget(radMethod);
    auto* hintArea = new QGridLayout();
    auto* hint = new QHBoxLayout();
    hint->addWidget(imgHint, 0, Qt::AlignTop);
    hint->addWidget(labHint, 1);
    hintArea->addLayout(hint, 0, 0);
    // Both sit in cell 0,0: runTransfer hides the hint, and the totals callback shows the status
    // group in the same place.
    hintArea->addWidget(grpStatus, 0, 0); // in the hint's place during a run
    page->addLayout(hintArea);
    page->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnGo);
    buttons->addWidget(btnExit);
    page->addLayout(buttons);

    statbar = named(new QStatusBar(this), "statbar");
    statbar->setSizeGripEnabled(false);
    setStatusBar(statbar);
    setStatus(QStringLiteral("Idle"));

    // FormCreate below elides the target label to width() - 16, so the size must be fixed before
    // it runs.
    setFixedSize(384, 366);
    // Centred on the primary screen's free area; with no primary screen the window keeps the
    // placement Qt gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(btnGo, &QToolButton::clicked, this, [this] { btnGoClick(); });
    connect(btnExit, &QToolButton::clicked, this, [this] { btnExitClick(); });
    connect(btnDBLocation, &QToolButton::clicked, this,
            ty3::handler([this] { ebDBLocationButtonClick(); }));
    connect(btnHelp, &QToolButton::clicked, this,
            [] { ty3::desktop().showHelp(ty3::help::kTransfer); });
    ty3::helpKey(this, btnHelp);

    // Last step of construction, because it fills labTarget, which must already exist, and
    // measures against the fixed width.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The same two closes that end every run, also done when the window is destroyed.
    ty3::closeConnection(kSourceConnection);
    ty3::closeConnection(kTargetConnection);
}

void TfrmMain::FormCreate()
{
    // Read once; the transfer never writes a setting.
    const ty3::Settings settings;
    FDBType = settings.readString(QStringLiteral("Database Type"));
    FDBLocation = settings.readString(QStringLiteral("Database Location"));
    FDBServer = settings.readString(QStringLiteral("Database Server"));
    FDBName = settings.readString(QStringLiteral("Database Name"));
    FDBIntegratedSecurity = settings.readBool(QStringLiteral("Integrated Seurity"), false);

    // Which database the copy goes into: the one Tessaly opens.
    QString target;
    // Only "SQL" means a server target; any other value, empty included, uses the file location.
    // Example: name "main" on server "db1" gives "database main on db1"; if either is empty, the
    // "none is set" text is shown.
    if (FDBType == QLatin1String("SQL"))
        target = FDBName.isEmpty() || FDBServer.isEmpty()
                     ? QString()
                     : QStringLiteral("database %1 on %2").arg(FDBName, FDBServer);
    else
        target = QDir::toNativeSeparators(FDBLocation);
    if (target.isEmpty())
        target = QStringLiteral("none is set (start Tessaly once to choose one)");
    const QString text = QStringLiteral("Copies into: %1").arg(target);
    labTarget->setToolTip(text);
    // A long path keeps its beginning and its file name, within the fixed window.
    labTarget->setText(labTarget->fontMetrics().elidedText(text, Qt::ElideMiddle, width() - 16));
}

int TfrmMain::methodIndex() const
{
    // With the two buttons in one exclusive group and Append checked at the start, one id is
    // always checked.
    return radMethodItems->checkedId();
}

void TfrmMain::ebDBLocationButtonClick()
{
    const QString file = ty3::prompter().openFileName(
        QStringLiteral("Please specify a valid Tessaly 3.0 database"), QStringLiteral("."),
        QStringLiteral("Tessaly 3.0 Files (*.mdb)"));
    // A cancelled file dialog returns an empty name, and the typed location is kept.
    if (!file.isEmpty())
        ebDBLocation->setText(file);
}

void TfrmMain::setStatus(const QString& text)
{
    statbar->showMessage(text);
}

void TfrmMain::pump(bool force)
{
    // Keep the window alive without paying for a full event pass on every row.
    if (!force && FPump.isValid() && FPump.elapsed() < 40)
        return;
    FPump.restart();
    QCoreApplication::processEvents();
}

namespace {

// Replace empties the target first: never without the user's word. `others`: the sessions of
// other programs on the target now (-1: not known, as on a file).
bool replaceConfirmed(const QString& target, qint64 records, qint64 others)
{
    // others of -1 or 0 adds nothing, 1 adds the singular sentence, and 3 gives "3 other programs
    // are connected". The default button is No, so Enter alone does not empty the target.
    QString connected;
    if (others == 1)
        connected = QStringLiteral("\n\n1 other program is connected to it now: what its user is "
                                   "working on and sees will be gone as well.");
    else if (others > 1)
        connected = QStringLiteral("\n\n%1 other programs are connected to it now: what their "
                                   "users are working on and see will be gone as well.")
                        .arg(QLocale().toString(others));
    return ty3::prompter().question(
               QStringLiteral("Replace empties %1 before the import: %2 records of its current "
                              "data will be removed for good.%3\n\nDo you want to go on?")
                   .arg(target, QLocale().toString(records), connected),
               QStringLiteral("Replace current data"), QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No, ty3::Prompter::Icon::Warning) == QMessageBox::Yes;
}

// The other sessions on the server's database (other users' programs, reports); -1 when the
// server does not tell.
qint64 otherSessions(const QSqlDatabase& target)
{
    try {
        // Counts the client sessions on the same database other than this connection's own; any
        // DatabaseError from the query gives -1, and the question then says nothing about other
        // programs.
        return ty3::sql::scalar(target,
                                QStringLiteral("SELECT count(*) FROM pg_catalog.pg_stat_activity "
                                               "WHERE datname = current_database() AND pid <> "
                                               "pg_catalog.pg_backend_pid() AND backend_type = "
                                               "'client backend'"))
            .toLongLong();
    } catch (const ty3::DatabaseError&) {
        return -1;
    }
}

} // namespace

void TfrmMain::btnGoClick()
{
    // The window stays live during a run: a second click must not start a run inside it.
    if (FRunning)
        return;
    // Cleared at each start, so a cancel left over from an earlier request cannot stop this run.
    FRunning = true;
    FCancel = false;
    btnGo->setEnabled(false);
    // "Done" only after a run that did its work: a failed or stopped one says so.
    bool cancelled = false;
    bool unknown = false;
    // The two catches only note which kind of failure it was and rethrow, so ty3::guard still gets
    // every exception; done is guard's result, and the flags only choose the status text.
    const bool done = ty3::guard([this, &cancelled, &unknown] {
        try {
            runTransfer();
        } catch (const ty3::UserCancelled&) {
            cancelled = true;
            throw;
        } catch (const ty3::CommitUnknown&) {
            unknown = true;
            throw;
        }
    });
    setStatus(done        ? QStringLiteral("Done")
              : cancelled ? QStringLiteral("Cancelled: nothing was imported")
              : unknown   ? QStringLiteral("Failed: whether the import was kept is not known")
                          : QStringLiteral("Failed: nothing was imported"));
    // Closed after every outcome, whether success, cancel or failure; the connection objects of
    // runTransfer are already out of scope here.
    ty3::closeConnection(kSourceConnection);
    ty3::closeConnection(kTargetConnection);
    btnGo->setEnabled(true);
    FRunning = false;
    // Set by closeEvent during the run; now that FRunning is false, close() goes through.
    if (FCloseAfterRun)
        close();
}

void TfrmMain::runTransfer()
{
    ty3::BusyCursor busy;
    imgHint->hide();
    labHint->hide();
    setStatus(QStringLiteral("Connecting to databases"));
    pump(true);

    // The target engine comes from the settings, not from the source radio buttons.
    const bool serverTarget = FDBType == QLatin1String("SQL");
    QSqlDatabase source;
    if (chkMSDE->isChecked()) {
        ty3::ServerLogin login;
        login.server = ebDBServer->text();
        login.database = ebDBName->text();
        login.integratedSecurity = chkIntegratedSecurity->isChecked();
        if (!login.integratedSecurity) {
            // The busy cursor is restored before each dialog so the dialog is not shown under a
            // wait cursor.
            busy.restore();
            if (!loginPrompt(login))
                throw ty3::UserCancelled();
        }
        source = ty3::openPostgres(kSourceConnection, login);
    } else {
        const QString file = ebDBLocation->text();
        // Refused before anything is opened; the transfer checks again on the open connections.
        if (!serverTarget && ty3::transfer::sameFile(file, FDBLocation)) {
            throw ty3::Error(QStringLiteral("The source database is the target database itself. "
                                            "Choose another database to import from."));
        }
        source = ty3::openSqlite(kSourceConnection, file, true);
    }

    QSqlDatabase target;
    if (serverTarget) {
        // The target's login as Tessaly asks for it: the system login when the settings choose
        // integrated security, else the login dialog; a login that fails asks again.
        ty3::ServerLogin login;
        login.server = FDBServer;
        login.database = FDBName;
        login.user = FTargetUser;
        login.integratedSecurity = FDBIntegratedSecurity;
        bool ask = !login.integratedSecurity;
        // Leaves only on a successful open or a cancelled prompt. With integrated security the
        // first try is made without asking; any failed open shows the error and forces the dialog
        // from then on. The password is cleared before each ask, while the user name is kept in
        // FTargetUser for the next run.
        for (;;) {
            if (ask) {
                busy.restore();
                login.password.clear();
                if (!targetLoginPrompt(login))
                    throw ty3::UserCancelled();
                FTargetUser = login.user;
            }
            try {
                target = ty3::openPostgres(kTargetConnection, login);
                break;
            } catch (const ty3::DatabaseError& e) {
                ty3::prompter().message(e.message(), {}, ty3::Prompter::Icon::Warning);
                ask = true;
            }
        }
    } else {
        target = ty3::openSqlite(kTargetConnection, FDBLocation);
    }

    // The observer callbacks below are how the transfer drives this window: status text, progress
    // and polling for cancel all run on this thread through them.
    ty3::transfer::Transfer transfer(source, target);
    ty3::transfer::Observer observer;
    observer.status = [this](const QString& text) {
        setStatus(text);
        pump(true);
    };
    observer.totals = [this](qint64 total) {
        // QProgressBar takes int, so counts are capped at INT_MAX. Example: a total of
        // 3,000,000,000 gives a range of 0..2147483647, and the values are capped the same way.
        prgTotal->setRange(0, int(qMin<qint64>(total, INT_MAX)));
        prgTotal->setValue(0);
        grpStatus->show();
    };
    observer.tableStarted = [this](const QString& table, qint64 rows) {
        FTableRows = rows;
        labCurrent->setText(table);
        prgCurrent->setRange(0, int(qMin<qint64>(rows, INT_MAX)));
        prgCurrent->setValue(0);
        // Repaints at once so the new table name shows before the first rows are sent.
        grpStatus->repaint();
        pump(true);
    };
    observer.advanced = [this](qint64 tableDone, qint64 totalDone) {
        // Moves the bars only on a table's last row, before the first pump, or once 40 ms have
        // passed since the last event pass. Example: a table of 20,000 rows done in 10 ms updates
        // the bars once, at row 20,000, with a forced pump.
        if (tableDone == FTableRows || !FPump.isValid() || FPump.elapsed() >= 40) {
            prgCurrent->setValue(int(qMin<qint64>(tableDone, INT_MAX)));
            prgTotal->setValue(int(qMin<qint64>(totalDone, INT_MAX)));
            pump(tableDone == FTableRows);
        }
    };
    // Polled by the transfer between rows; closeEvent sets FCancel, and the run then stops and
    // rolls back.
    observer.cancelRequested = [this] { return FCancel; };
    // An unforced pump, so repeated waits cost at most one event pass every 40 ms.
    observer.waiting = [this] { pump(false); };
    transfer.setObserver(observer);

    const auto method =
        methodIndex() == 1 ? ty3::transfer::Method::Replace : ty3::transfer::Method::Append;
    std::optional<ty3::BusyCursor> working;
    if (method == ty3::transfer::Method::Replace) {
        // Counted before the question so the dialog can give the number of records that would be
        // removed.
        const qint64 records = transfer.TargetRecordCount();
        busy.restore();
        const qint64 others = serverTarget ? otherSessions(target) : -1;
        const QString named =
            serverTarget ? QStringLiteral("the database \"%1\" on %2").arg(FDBName, FDBServer)
                         : QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(FDBLocation));
        if (!replaceConfirmed(named, records, others))
            throw ty3::UserCancelled();
        // The confirm dialog ran with the cursor restored, so a new busy cursor covers the Replace
        // run itself.
        working.emplace();
    }
    transfer.run(method);

    // Both cursors are given back before the success message, so the message is not shown under a
    // wait cursor.
    working.reset();
    busy.restore();
    ty3::prompter().message(QStringLiteral("Import completed successfully"),
                            QStringLiteral("Success"), ty3::Prompter::Icon::None);
}

void TfrmMain::btnExitClick()
{
    close();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The window stays open while a run is in progress: the close is refused now and repeated by
    // btnGoClick after the run ends.
    if (FRunning) {
        // Stop between two rows; the run rolls back and the window closes when it has unwound.
        FCancel = true;
        FCloseAfterRun = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// ty3samples: draws the pictures of Vellumar's report catalogue when the program is built. Each
// sample is the first page of its report, printed by the report's own plug-in over a small
// inventory (the one the report tests use) in a database of its own, and drawn at 699 × 904
// pixels. Runs without a display and touches no settings but its own.
//
//   ty3samples <plug-in folder> <output folder> [<database copy>]
//
// The database the samples were printed from is copied to <database copy> when one is named
// (to look at the data, or to try the programs on it).

#include "Activity.h"
#include "api/Connection.h"
#include "api/DataSetSchemaSupport.h"
#include "api/Data_Reports.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/data/Sql.h"
#include "platform/report/ReportPrint.h"
#include "platform/report/ReportRender.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Prompter.h"
#include "vellumar/SampleClasses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace {

constexpr QSize kPicture{699, 904};
constexpr int kDeadlineMs = 120000; // a report that takes longer has gone wrong

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Keeps what the plug-ins print instead of sending it to a printer.
class Capture final : public ty3::report::PrintTarget {
public:
    ty3::report::PrinterPaper defaultPaper() override
    {
        return {QStringLiteral("Letter"), QSizeF(215.9, 279.401)};
    }
    bool print(const ty3::report::ReportDocument& document, bool, QWidget*) override
    {
        last = document;
        return true;
    }
    std::optional<ty3::report::ReportDocument> last;
};

// Nobody answers: every message goes to standard error, questions take what Escape gives.
class Reporter final : public ty3::Prompter {
public:
    int beeps = 0;

protected:
    void doMessage(const QString& text, const QString&, Icon) override
    {
        err() << "ty3samples: message: " << text << Qt::endl;
    }
    QMessageBox::StandardButton doQuestion(const QString& text, const QString&,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton, Icon) override
    {
        err() << "ty3samples: question: " << text << Qt::endl;
        return escapeButton(buttons);
    }
    std::optional<QString> doInput(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    QString doOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString doSaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void doBeep() override { ++beeps; }
};

// The parameter dialogs of three reports: every box ticked, then OK.
void answerDialogs()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        return;
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        box->setChecked(true);
    if (auto* ok = w->findChild<QAbstractButton*>(QStringLiteral("btnOK")); ok && ok->isEnabled())
        ok->click();
}

QImage samplePicture(const ty3::report::ReportDocument& document)
{
    // The page is drawn a little larger and scaled down, which smooths its text.
    const double dpi = 2.0 * kPicture.width() / (document.pageSize.width() / 25.4);
    const QImage page = ty3::report::pageImage(document, 0, dpi);
    return page.scaled(kPicture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

int run(const QString& pluginFolder, const QString& outputFolder, const QString& work,
        const QString& databaseCopy)
{
    // A database of our own with the inventory, opened as a program opens its database.
    const QString file = QDir(work).filePath(QStringLiteral("samples.db"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            throw ty3::FileError(QStringLiteral("\"%1\" could not be created.").arg(file));
    }
    const QSqlDatabase db = ty3::openSqlite(QStringLiteral("adoMain"), file, false, true);
    ty3::schema::createDatabase(db);
    ty3::useWriteAheadLog(db);
    TY3_ClearConnectionGlobals();
    DBType = QStringLiteral("Access");
    DBLocation = file;
    ty3::setMainConnectionName(QStringLiteral("adoMain"));
    ty3::installDataSetSupport();
    reporttest::Inventory inventory = reporttest::makeInventory(db);
    reporttest::addActivity(db, inventory);

    // The settings the plug-ins read to find the database.
    {
        ty3::Settings reg;
        reg.writeString(QStringLiteral("Database Type"), DBType);
        reg.writeString(QStringLiteral("Database Location"), DBLocation);
        reg.writeString(QStringLiteral("Database Server"), QString());
        reg.writeString(QStringLiteral("Database Name"), QString());
        reg.writeBool(QStringLiteral("Integrated Seurity"), false);
        reg.sync();
    }

    Capture capture;
    ty3::report::ScopedPrintTarget printing(capture);
    Reporter reporter;
    ty3::ScopedPrompter prompting(reporter);
    QTimer dialogs;
    dialogs.setInterval(20);
    QObject::connect(&dialogs, &QTimer::timeout, &answerDialogs);
    dialogs.start();
    TY3_SetProgramFolder(pluginFolder);
    QDir().mkpath(outputFolder);

    int failed = 0;
    for (const TSampleClass& sample : kSampleClasses) {
        const QString report = QString::fromLatin1(sample.report);
        capture.last.reset();
        const int beepsBefore = reporter.beeps;
        QElapsedTimer clock;
        clock.start();
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&] {
            err() << "ty3samples: " << report << " took too long; stopped." << Qt::endl;
            std::fflush(stderr);
            std::_Exit(2);
        });
        deadline.start(kDeadlineMs);
        Data_Reports_Report(report, rmPrint, QString());
        deadline.stop();
        if (!capture.last || capture.last->pages.isEmpty() || reporter.beeps != beepsBefore) {
            err() << "ty3samples: the report " << report << " printed nothing." << Qt::endl;
            ++failed;
            continue;
        }
        const QString target = QDir(outputFolder).filePath(report + QStringLiteral(".png"));
        const QString partial = target + QStringLiteral(".part");
        if (!samplePicture(*capture.last).save(partial, "PNG") ||
            (QFile::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
            err() << "ty3samples: " << target << " could not be written." << Qt::endl;
            ++failed;
        }
    }
    dialogs.stop();
    if (!databaseCopy.isEmpty()) {
        QFile::remove(databaseCopy);
        ty3::sql::exec(db, QStringLiteral("VACUUM INTO ?"), {databaseCopy});
    }
    return failed == 0 ? 0 : 1;
}

// The offscreen platform says so of every dialog; it means nothing here.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (text.contains(QLatin1String("propagateSizeHints")))
        return;
    if (type != QtDebugMsg)
        err() << text << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(&quietMessages);
    // No display is needed, and no settings but a folder of our own are read or written.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "ty3samples: no temporary folder.\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.path()));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        err() << "usage: ty3samples <plug-in folder> <output folder> [<database copy>]" << Qt::endl;
        return 1;
    }
    try {
        const int code = run(args.at(1), args.at(2), work.path(), args.value(3));
        ty3::closeConnection(QStringLiteral("adoMain"));
        return code;
    } catch (const std::exception& e) {
        err() << "ty3samples: " << e.what() << Qt::endl;
        return 1;
    }
}

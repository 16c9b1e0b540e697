/*
 * Runs report plug-ins. A report name picks a shared library in the program's folder and an entry
 * point in it, which is called with the report type, the connection globals and a criterion.
 * runReport does the work and throws on any failure. Data_Reports_Report wraps it so that every
 * failure ends as a warning line and a beep. The availability functions only look for the library
 * file, so a command can be greyed with the reason in its tool tip. CursorKeeper puts the
 * override-cursor stack back around the load and the call.
 */
#include "api/Data_Reports.h"

#include "api/ReportPluginEntry.h"
#include "platform/core/Errors.h"
#include "platform/ui/Prompter.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QRegularExpression>

#include <optional>

// Starts null; nothing in this file sets it.
TdmReports* dmReports = nullptr;

namespace {

// The cursor shown before a call, put back afterwards however the plug-in left the stack of
// override cursors.
class CursorKeeper {
public:
    // Records only the shape of the top override cursor. With none on the stack, m_shape stays
    // empty and restore() just pops whatever was pushed since.
    CursorKeeper()
    {
        if (const QCursor* c = QGuiApplication::overrideCursor())
            m_shape = c->shape();
    }
    ~CursorKeeper() { restore(); }
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;

    // Pops override cursors until the top one has the recorded shape, or none is left, with at
    // most 256 pops. If a shape was recorded but the stack ended empty, that shape is pushed
    // again. Example: recorded Arrow, stack Arrow, Wait, Wait gives two pops. A second call finds
    // the shape on top and does nothing, so the explicit call plus the destructor's call is
    // harmless.
    void restore()
    {
        for (int guard = 0; guard < 256; ++guard) {
            const QCursor* c = QGuiApplication::overrideCursor();
            if (!c || (m_shape && c->shape() == *m_shape))
                break;
            QGuiApplication::restoreOverrideCursor();
        }
        if (m_shape && !QGuiApplication::overrideCursor())
            QGuiApplication::setOverrideCursor(QCursor(*m_shape));
    }

private:
    // Empty when no override cursor existed at construction.
    std::optional<Qt::CursorShape> m_shape;
};

void runReport(const QString& name, TReportMethod type, const QString& criterion)
{
    // The name becomes part of a file name and a symbol: nothing but a plain identifier.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    // The pattern needs at least one character, so an empty name is refused. Any dot, slash or
    // space is refused too, so the name cannot reach another folder or file.
    if (!plain.match(name).hasMatch())
        throw ty3::Error(QStringLiteral("\"%1\" is not a report name").arg(name));

    // Example: name "Stock" gives the file "VR3_Stock.so" and the symbol "TY3_Report_Stock".
    const QString fileName = QStringLiteral("VR3_") + name + QStringLiteral(".so");
    const QString procName = QStringLiteral("TY3_Report_") + name;

    // Made before the wait cursor is pushed, so it records the cursor from before the call.
    CursorKeeper cursor;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QLibrary library(QDir(TY3_ProgramFolder()).filePath(fileName));
    // Unloading code that registered Qt types crashes the host later; the plug-in resets its
    // own state at every call instead.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    const bool loaded = library.load();
    // Pops the wait cursor pushed above, so the plug-in runs under the caller's cursor. The
    // keeper's destructor checks again after the call, however the plug-in left the stack.
    cursor.restore(); // the hourglass shows only while the library loads
    if (!loaded) {
        throw ty3::Error(
            QStringLiteral("Unable to Load %1: %2").arg(fileName, library.errorString()));
    }

    // Its destructor calls unload() on every way out once the load has succeeded, throws included.
    struct Unload {
        QLibrary& lib;
        ~Unload() { lib.unload(); }
    } unload{library};

    // The symbol is passed as Latin-1 bytes; the name check above keeps it plain ASCII.
    const auto proc =
        reinterpret_cast<TY3_ReportProc>(library.resolve(procName.toLatin1().constData()));
    if (!proc)
        throw ty3::Error(QStringLiteral("Unable to obtain procedure address: ") + procName);

    // The byte arrays outlive the call, so every pointer handed to the plug-in stays valid while
    // it runs.
    const QByteArray dbType = DBType.toUtf8();
    const QByteArray dbLocation = DBLocation.toUtf8();
    const QByteArray dbServer = DBServer.toUtf8();
    const QByteArray dbName = DBName.toUtf8();
    const QByteArray dbUserID = DBUserID.toUtf8();
    const QByteArray dbPassword = DBPassword.toUtf8();
    const QByteArray crit = criterion.toUtf8();
    // The report type goes as one unsigned byte, and integrated security as 0 or 1.
    const int status =
        proc(static_cast<unsigned char>(type), DBIntegratedSecurity ? 1 : 0, dbType.constData(),
             dbLocation.constData(), dbServer.constData(), dbName.constData(), dbUserID.constData(),
             dbPassword.constData(), crit.constData());
    // Any status other than TY3_REPORT_OK becomes an error that names the procedure and its
    // number.
    if (status != TY3_REPORT_OK)
        throw ty3::Error(QStringLiteral("%1 reported a failure (%2)").arg(procName).arg(status));
}

} // namespace

TdmReports::TdmReports(QObject* parent) : QObject(parent), dlgSelectFile(new TOpenDialog(this))
{
    setObjectName(QStringLiteral("dmReports"));
    dlgSelectFile->setObjectName(QStringLiteral("dlgSelectFile"));
    // The programs here carry no ".exe": the filter names the file as it is.
    dlgSelectFile->Filter = QStringLiteral("Moldwell (moldwell)");
    dlgSelectFile->InitialDir = QStringLiteral(".");
    dlgSelectFile->Title = QStringLiteral("Please specify the location of the Moldwell");
}

// Only tests that a regular file of that name exists. The name is not checked and nothing is
// loaded, so a file that exists may still fail in Data_Reports_Report.
bool Data_Reports_Available(const QString& AReportName)
{
    return QFileInfo(QDir(TY3_ProgramFolder())
                         .filePath(QStringLiteral("VR3_") + AReportName + QStringLiteral(".so")))
        .isFile();
}

QString Data_Reports_Unavailable(const QString& AReportName)
{
    if (Data_Reports_Available(AReportName))
        return {};
    return QStringLiteral("This report is not installed: %1 is missing from %2.")
        .arg(QStringLiteral("VR3_") + AReportName + QStringLiteral(".so"),
             QDir::toNativeSeparators(TY3_ProgramFolder()));
}

// An empty report name skips the file check: the command is disabled and keeps AHint. A missing
// file also disables it, with the reason as the tool tip.
void Data_Reports_Offer(QAction* ACommand, const QString& AReportName, bool AOtherwiseEnabled,
                        const QString& AHint)
{
    const QString missing =
        AReportName.isEmpty() ? QString() : Data_Reports_Unavailable(AReportName);
    ACommand->setEnabled(AOtherwiseEnabled && !AReportName.isEmpty() && missing.isEmpty());
    ACommand->setToolTip(missing.isEmpty() ? AHint : missing);
}

// A success returns from inside the try. Each kind of exception is reduced to a message, so
// nothing leaves this function.
void Data_Reports_Report(const QString& AReportName, TReportMethod AReportType,
                         const QString& ACriterion)
{
    QString failure;
    try {
        runReport(AReportName, AReportType, ACriterion);
        return;
    } catch (const ty3::Error& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    // The only trace of a failure is this warning line and the beep.
    qWarning().noquote() << QStringLiteral("Data_Reports_Report(%1): %2").arg(AReportName, failure);
    ty3::prompter().beep();
}

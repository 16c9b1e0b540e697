// The report plug-in call, against the test plug-in VR3_TestProbe.so.
#include "api/Connection.h"
#include "api/Data_Reports.h"
#include "api/Schema.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <elf.h>

namespace {

// TY3_BIN_DIR expands to a string literal, so the probe path is built by literal concatenation at
// compile time. initTestCase and cleanup both point the program folder back at kBin, where the
// report call then looks for VR3_<name>.so.
const QString kBin = QStringLiteral(TY3_BIN_DIR);
const QString kProbe = QStringLiteral(TY3_BIN_DIR "/VR3_TestProbe.so");

// init resets this application property to an invalid QVariant, whose toMap() is empty. An empty
// map after a report call therefore means the probe wrote no record during that call.
QVariantMap probeRecord()
{
    return qApp->property("ty3test.probe").toMap();
}

// The names of the symbols a shared object defines in its dynamic symbol table.
QStringList definedDynamicSymbols(const QString& path, QString* error)
{
    // On any failure the function sets *error and returns an empty list, so callers must pass a
    // non-null error and check it rather than the list.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    const QByteArray data = f.readAll();
    const auto* base = reinterpret_cast<const uchar*>(data.constData());
    const auto size = static_cast<size_t>(data.size());
    // Comparing offset with size first keeps size - offset from wrapping below zero. For example,
    // with size 100, offset 90 and length 20, the test 20 <= 10 fails.
    const auto fits = [size](size_t offset, size_t length) {
        return offset <= size && length <= size - offset;
    };
    // The file must hold at least a whole 64-bit ELF header, start with the ELF magic bytes and be
    // of the 64-bit class; a 32-bit object is rejected here.
    if (!fits(0, sizeof(Elf64_Ehdr)) || memcmp(base, ELFMAG, SELFMAG) != 0 ||
        base[EI_CLASS] != ELFCLASS64) {
        *error = QStringLiteral("not a 64-bit ELF file");
        return {};
    }
    Elf64_Ehdr eh;
    // Header fields are copied into a local struct instead of read through a cast, because the
    // QByteArray buffer has no guaranteed alignment for Elf64_Ehdr.
    memcpy(&eh, base, sizeof eh);
    // e_shnum is widened to size_t before the multiply, and sizeof(Elf64_Shdr) is 64. With 30
    // sections, for instance, 1920 bytes starting at e_shoff must lie inside the file.
    if (eh.e_shentsize != sizeof(Elf64_Shdr) ||
        !fits(eh.e_shoff, size_t(eh.e_shnum) * sizeof(Elf64_Shdr))) {
        *error = QStringLiteral("bad section headers");
        return {};
    }
    // Copies the i-th section header out of the table at e_shoff, whose bounds were checked above
    // for indices below e_shnum.
    const auto section = [&](size_t i) {
        Elf64_Shdr sh;
        memcpy(&sh, base + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    QStringList out;
    // Only SHT_DYNSYM sections are read, so names found only in the static symbol table are
    // ignored.
    for (size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        // For a dynamic symbol section, sh_link holds the index of the string table that its
        // st_name offsets refer to.
        const Elf64_Shdr strtab = section(sh.sh_link);
        if (!fits(sh.sh_offset, sh.sh_size) || !fits(strtab.sh_offset, strtab.sh_size) ||
            sh.sh_entsize != sizeof(Elf64_Sym)) {
            *error = QStringLiteral("bad symbol table");
            return {};
        }
        // Entry 0 of an ELF symbol table is the reserved null symbol, so counting starts at 1.
        // Elf64_Sym is 24 bytes, so sh_size 72 gives k = 1 and 2.
        for (size_t k = 1; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym;
            memcpy(&sym, base + sh.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
            // Undefined entries are imports from other objects and are not defined here, so they
            // are skipped. Names whose offset falls outside the string table are skipped too.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name >= strtab.sh_size)
                continue;
            const char* name = reinterpret_cast<const char*>(base + strtab.sh_offset + sym.st_name);
            // The length is capped at the bytes left in the string table, so a name with no
            // terminator stops at the table's end.
            out.append(QString::fromLatin1(name, qstrnlen(name, strtab.sh_size - sym.st_name)));
        }
    }
    return out;
}

} // namespace

// m_prompter comes from the WindowTest base and counts beeps and prompts for these tests to check.
// asksText() turns the recorded prompts into a failure message.
class TestReports : public ty3test::WindowTest {
    Q_OBJECT

    QString asksText() const { return m_prompter->describe(); }

private slots:
    // Fails at once if the probe library was not built. It then points the program folder at the
    // build's bin directory for every test.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kProbe), qPrintable(kProbe));
        TY3_SetProgramFolder(kBin);
    }
    // Clearing the probe record and the connection globals gives each test a blank start. Setting
    // the program to Tessaly is what the later checks on "Tessaly" and "Tessaly Report" rely on.
    void init()
    {
        startWindows();
        qApp->setProperty("ty3test.probe", QVariant());
        TY3_ClearConnectionGlobals();
        TY3_SetCurrentProgram(TY3_Program::Tessaly);
    }
    // Every override cursor is popped so a stack left by one test cannot affect the next. The
    // program folder is restored because missingProcedureBeeps redirects it to a temporary folder.
    void cleanup()
    {
        finishWindows();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        ty3::closeConnection(QStringLiteral("adoMain"));
        TY3_SetProgramFolder(kBin);
    }

    // The plug-in gets the report type, the connection globals and the criterion, in order and
    // unaltered; it works on its own copy of the globals and leaves the host's alone.
    void passesTheNineArguments_data()
    {
        QTest::addColumn<int>("reportType");
        QTest::addColumn<bool>("integrated");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("criterion");
        // Empty strings, a path with a space and non-ASCII letters, and an empty criterion must
        // all arrive unchanged.
        QTest::newRow("print, file") << int(rmPrint) << false << "Access"
                                     << "/srv/inventar/TY3 Büro.mdb"
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "";
        // The password mixes ; = ' and ", so any splitting or quoting on the way would show up as
        // a mismatch in the recorded value.
        QTest::newRow("preview, server") << int(rmPreview) << true << "SQL"
                                         << ""
                                         << "db.example:5433"
                                         << "Inventar Süd"
                                         << "jörg"
                                         << "pa;ss=w'o\"rd"
                                         << "ID=5";
        QTest::newRow("design, journal") << int(rmDesign) << false << "SQL"
                                         << "/x"
                                         << "/run/postgresql"
                                         << "ty3"
                                         << "anna"
                                         << "€ and ; = '"
                                         << "Journal.ID=17";
    }
    void passesTheNineArguments()
    {
        QFETCH(int, reportType);
        QFETCH(bool, integrated);
        QFETCH(QString, type);
        QFETCH(QString, location);
        QFETCH(QString, server);
        QFETCH(QString, name);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, criterion);
        // The host's connection globals are set directly before the call; the probe's record is
        // then compared with these values.
        DBType = type;
        DBLocation = location;
        DBServer = server;
        DBName = name;
        DBUserID = user;
        DBPassword = password;
        DBIntegratedSecurity = integrated;

        Data_Reports_Report(QStringLiteral("TestProbe"), TReportMethod(reportType), criterion);

        const QVariantMap rec = probeRecord();
        QVERIFY2(!rec.isEmpty(), "the plug-in was not called");
        QCOMPARE(m_prompter->beeps(), 0);
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(asksText()));
        QCOMPARE(rec.value("reportType").toInt(), reportType);
        // The probe records the method it was handed separately from the report type, and both
        // must equal the row's reportType.
        QCOMPARE(rec.value("method").toInt(), reportType);
        // The probe records integrated security as an integer, 1 or 0.
        QCOMPARE(rec.value("integrated").toInt(), integrated ? 1 : 0);
        QCOMPARE(rec.value("type").toString(), type);
        QCOMPARE(rec.value("location").toString(), location);
        QCOMPARE(rec.value("server").toString(), server);
        QCOMPARE(rec.value("name").toString(), name);
        QCOMPARE(rec.value("user").toString(), user);
        QCOMPARE(rec.value("password").toString(), password);
        QCOMPARE(rec.value("criterion").toString(), criterion);

        // The plug-in's own globals: empty when it starts, then the values of the call.
        const QVariantMap before = rec.value("before").toMap();
        for (const char* g :
             {"DBType", "DBLocation", "DBServer", "DBName", "DBUserID", "DBPassword"}) {
            QVERIFY2(before.value(g).toString().isEmpty(), g);
        }
        QCOMPARE(before.value("DBIntegratedSecurity").toBool(), false);
        const QVariantMap stored = rec.value("stored").toMap();
        QCOMPARE(stored.value("DBType").toString(), type);
        QCOMPARE(stored.value("DBPassword").toString(), password);
        QCOMPARE(stored.value("DBIntegratedSecurity").toBool(), integrated);
        // Inside the plug-in the program name reads "Tessaly Report", while the host's name is
        // checked below to still be plain "Tessaly".
        QCOMPARE(rec.value("program").toString(), QStringLiteral("Tessaly Report"));

        // The host's copy is untouched by the plug-in's storing and clearing.
        QCOMPARE(DBType, type);
        QCOMPARE(DBLocation, location);
        QCOMPARE(DBUserID, user);
        QCOMPARE(DBPassword, password);
        QCOMPARE(DBIntegratedSecurity, integrated);
        QCOMPARE(TY3_ProgramMessageName(), QStringLiteral("Tessaly"));
    }

    // A call that opened a connection of its own and left it, with its connection module, is
    // cleaned up: the next call finds the plug-in as a fresh load would, and the host's
    // connection stays open throughout.
    void secondCallFindsACleanPlugin()
    {
        // The SQLite connection named adoMain stands in for the host's main connection, which must
        // stay open through both calls.
        QSqlDatabase host = ty3test::freshDatabase(ty3::Engine::Sqlite, QStringLiteral("adoMain"));
        {
            // The Settings object is scoped and synced before the call, so the values are written
            // before the plug-in runs.
            ty3::Settings reg;
            reg.writeString(QStringLiteral("Database Type"), QStringLiteral("Access"));
            reg.writeString(QStringLiteral("Database Location"), DBLocation);
            reg.sync();
        }

        // The criterion "mode:connect" makes the probe open its own connection. Its name carries
        // the VR3_TestProbe. prefix, as the comparison below shows.
        Data_Reports_Report(QStringLiteral("TestProbe"), rmPreview, QStringLiteral("mode:connect"));
        QVariantMap rec = probeRecord();
        QCOMPARE(m_prompter->beeps(), 0);
        QVERIFY(rec.value("connected").toBool());
        QCOMPARE(rec.value("ownConnectionsDuring").toStringList(),
                 QStringList{QStringLiteral("VR3_TestProbe.adoMain")});
        // The plug-in reached the host's prompt interface.
        QCOMPARE(m_prompter->asks().size(), 1);
        QCOMPARE(m_prompter->asks().at(0).text, QStringLiteral("probe connected"));
        // After the call returns, no connection whose name starts with VR3_ may remain registered.
        for (const QString& name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(QStringLiteral("VR3_")), qPrintable(name));
        QVERIFY(host.isOpen());
        QCOMPARE(ty3::mainConnection().connectionName(), QStringLiteral("adoMain"));

        // The record is cleared so that a non-empty record afterwards proves the second call
        // reached the plug-in.
        qApp->setProperty("ty3test.probe", QVariant());
        Data_Reports_Report(QStringLiteral("TestProbe"), rmPrint, QString());
        rec = probeRecord();
        QVERIFY2(!rec.isEmpty(), "the plug-in was not called the second time");
        const QVariantMap before = rec.value("before").toMap();
        // A false dmAPI and empty DBType and DBLocation at entry show that the first call's module
        // and globals did not survive into the second.
        QCOMPARE(before.value("dmAPI").toBool(), false);
        QCOMPARE(before.value("DBType").toString(), QString());
        QCOMPARE(before.value("DBLocation").toString(), QString());
        QCOMPARE(rec.value("ownConnectionsBefore").toStringList(), QStringList());
        QCOMPARE(m_prompter->beeps(), 0);
        QVERIFY(host.isOpen());
    }

    // Every failure ends in one beep and a line on standard error, and shows nothing.
    void failuresOnlyBeep_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QStringList>("warnings");
        // Each expected warning is an anchored regular expression. A report name that loads
        // nothing gives a single line from Data_Reports_Report.
        QTest::newRow("no library")
            << "NoSuchReport"
            << ""
            << QStringList{"^Data_Reports_Report\\(NoSuchReport\\): Unable to Load "
                           "VR3_NoSuchReport\\.so"};
        // A name containing a path is refused before any load is attempted.
        QTest::newRow("not a report name")
            << "../bin/TestProbe"
            << ""
            << QStringList{"^Data_Reports_Report\\(\\.\\./bin/TestProbe\\): .*not a report name"};
        // A failing or throwing probe gives two lines: the probe's own message, then the host's
        // report that the entry procedure failed.
        QTest::newRow("report fails")
            << "TestProbe"
            << "mode:fail"
            << QStringList{"^TY3_Report_TestProbe: the probe was asked to fail$",
                           "^Data_Reports_Report\\(TestProbe\\): TY3_Report_TestProbe reported a "
                           "failure"};
        QTest::newRow("report throws")
            << "TestProbe"
            << "mode:throw"
            << QStringList{"^TY3_Report_TestProbe: the probe threw$",
                           "^Data_Reports_Report\\(TestProbe\\): TY3_Report_TestProbe reported a "
                           "failure"};
    }
    void failuresOnlyBeep()
    {
        QFETCH(QString, report);
        QFETCH(QString, criterion);
        QFETCH(QStringList, warnings);
        // QTest fails the test if an expected message does not arrive, so each row must produce
        // every listed warning.
        for (const QString& w : warnings)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(w));
        Data_Reports_Report(report, rmPreview, criterion);
        QCOMPARE(m_prompter->beeps(), 1);
        QVERIFY2(m_prompter->asks().isEmpty(), qPrintable(asksText()));
        // No override cursor may be left once a failure has been handled.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    // A library that exports another procedure than the one its name promises.
    void missingProcedureBeeps()
    {
        // The copy keeps the probe's code under the file name VR3_Renamed.so. Loading succeeds,
        // but the library defines TY3_Report_TestProbe, so the lookup of TY3_Report_Renamed fails.
        const QString folder = ty3test::tempRoot() + QStringLiteral("/renamed");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(kProbe, folder + QStringLiteral("/VR3_Renamed.so")));
        TY3_SetProgramFolder(folder);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^Data_Reports_Report\\(Renamed\\): Unable to obtain procedure "
                                 "address: TY3_Report_Renamed$")));
        Data_Reports_Report(QStringLiteral("Renamed"), rmPrint, QString());
        QCOMPARE(m_prompter->beeps(), 1);
        QVERIFY(m_prompter->asks().isEmpty());
        QVERIFY(probeRecord().isEmpty()); // nothing of the library ran
    }

    // The cursor after the call is the one before it, whatever the plug-in did with it, and the
    // hourglass is gone by the time the report runs.
    void cursorIsRestored_data()
    {
        // The value is a Qt::CursorShape cast to int, or -1 for no override cursor, and the probe
        // records cursorAtEntry in the same form.
        QTest::addColumn<int>("before"); // -1: no override cursor
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("criterion");
        // The number of warnings the row emits: a failing probe gives 2 (its own and the host's),
        // a missing library gives 1, and a success gives none.
        QTest::addColumn<int>("warnings");
        QTest::newRow("none, plain call") << -1 << "TestProbe"
                                          << "" << 0;
        QTest::newRow("none, plug-in leaves cursors") << -1 << "TestProbe"
                                                      << "mode:cursor" << 0;
        QTest::newRow("hand, plug-in leaves cursors") << int(Qt::PointingHandCursor) << "TestProbe"
                                                      << "mode:cursor" << 0;
        QTest::newRow("hand, plug-in fails") << int(Qt::PointingHandCursor) << "TestProbe"
                                             << "mode:fail" << 2;
        QTest::newRow("hand, no library") << int(Qt::PointingHandCursor) << "NoSuchReport"
                                          << "" << 1;
    }
    void cursorIsRestored()
    {
        QFETCH(int, before);
        QFETCH(QString, report);
        QFETCH(QString, criterion);
        QFETCH(int, warnings);
        if (before >= 0)
            QGuiApplication::setOverrideCursor(QCursor(Qt::CursorShape(before)));
        // Each "." pattern matches any one non-empty warning, so the count, not the wording, is
        // checked here.
        for (int i = 0; i < warnings; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
        Data_Reports_Report(report, rmPreview, criterion);
        const QCursor* after = QGuiApplication::overrideCursor();
        if (before < 0) {
            QCOMPARE(after, nullptr);
        } else {
            QVERIFY(after);
            QCOMPARE(int(after->shape()), before);
            // Pops the test's own cursor, so it is not left for cleanup to remove.
            QGuiApplication::restoreOverrideCursor();
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr); // exactly one left
        }
        if (report == QLatin1String("TestProbe")) {
            const QVariantMap rec = probeRecord();
            QVERIFY(!rec.isEmpty());
            // A probe record that equals before shows the plug-in saw the caller's cursor at
            // entry, with no hourglass still set.
            QCOMPARE(rec.value("cursorAtEntry").toInt(), before);
        }
    }

    // The report module's one component: the question for the template editor's file.
    void reportModuleAsksForTheTemplateEditor()
    {
        // The module is created on its own, with no report call. The scripted prompter answers the
        // dialog's file question with the path given below.
        TdmReports reports;
        QCOMPARE(reports.dlgSelectFile->objectName(), QStringLiteral("dlgSelectFile"));
        m_prompter->answerFile(QStringLiteral("/opt/tessaly/moldwell"));
        QCOMPARE(reports.dlgSelectFile->Execute(), QStringLiteral("/opt/tessaly/moldwell"));
        QCOMPARE(m_prompter->asks().size(), 1);
        const auto& ask = m_prompter->asks().at(0);
        QCOMPARE(ask.kind, ty3::ScriptedPrompter::Kind::OpenFile);
        QCOMPARE(ask.caption, QStringLiteral("Please specify the location of the Moldwell"));
        QCOMPARE(ask.filter, QStringLiteral("Moldwell (moldwell)"));
        // Besides the returned path, the dialog must ask for an existing file with this caption,
        // filter and start folder ".".
        QCOMPARE(ask.dir, QStringLiteral("."));
    }

    // Only the entry procedure is visible outside the plug-in: its own copy of the data layer,
    // Qt's inline code and the static libraries stay inside.
    void exportsOnlyItsEntry()
    {
        // Reads the probe's file on disk, so this checks the built library and needs no loading.
        QString error;
        const QStringList symbols = definedDynamicSymbols(kProbe, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Comparing whole lists means any other defined dynamic symbol, or a second copy of this
        // one, fails the test.
        QCOMPARE(symbols, QStringList{QStringLiteral("TY3_Report_TestProbe")});
    }
};

// The moc output is included after this line because TestReports declares Q_OBJECT in this source
// file rather than in a header.
TY3_TEST_MAIN(TestReports)
#include "tst_reports.moc"

#pragma once

// A test host for the report plug-ins: a database on the main connection with the settings that
// name it, a scripted prompter, PDF output in place of the printer, and the PDF read back as
// text with poppler's pdftotext.

#include "api/Connection.h"
#include "api/Data_Reports.h"
#include "api/TY3_Constants.h"
#include "platform/report/ReportPrint.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ScriptedPrompter.h"
#include "support/TestDb.h"
#include "support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>

#include <memory>

namespace reporttest {

inline const QString kBin = QStringLiteral(TY3_BIN_DIR);

/// The settings a report plug-in reads to find the database of the host's connection.
inline void writeDatabaseSettings()
{
    ty3::Settings reg;
    reg.writeString(QStringLiteral("Database Type"), DBType);
    reg.writeString(QStringLiteral("Database Location"), DBLocation);
    reg.writeString(QStringLiteral("Database Server"), DBServer);
    reg.writeString(QStringLiteral("Database Name"), DBName);
    reg.writeBool(QStringLiteral("Integrated Seurity"), false);
    reg.sync();
}

/// Runs a program and gives its standard output, or a text in angle brackets saying why not.
inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>")
            .arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The text of a PDF file with its layout kept (a printed row stays one line).
inline QString pdfText(const QString& path)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

/// Whether `part` stands in `line` at or after `from` as a whole phrase (spaces or the line's
/// ends around it); the position after it, or -1.
inline qsizetype findPhrase(const QString& line, const QString& part, qsizetype from)
{
    for (qsizetype at = line.indexOf(part, from); at >= 0; at = line.indexOf(part, at + 1)) {
        const qsizetype end = at + part.size();
        const bool before = at == 0 || line.at(at - 1).isSpace();
        const bool after = end == line.size() || line.at(end).isSpace();
        if (before && after)
            return end;
    }
    return -1;
}

/// Checks that every expected line is there, in order, each later than the one before: a line
/// that holds all the parts of an expectation in their order. Empty when all were found, else
/// what was missing, with the text.
inline QString checkLines(const QString& text, const QList<QStringList>& expected)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype next = 0;
    for (const QStringList& parts : expected) {
        bool found = false;
        for (qsizetype i = next; i < lines.size() && !found; ++i) {
            qsizetype pos = 0;
            for (const QString& part : parts) {
                pos = findPhrase(lines.at(i), part, pos);
                if (pos < 0)
                    break;
            }
            if (pos >= 0) {
                found = true;
                next = i + 1;
            }
        }
        if (!found)
            return QStringLiteral("missing after line %1: [%2]\n--- text ---\n%3")
                .arg(next)
                .arg(parts.join(QStringLiteral("] [")), text);
    }
    return {};
}

/// The values of every printed row "ID <number>", in order.
inline QList<int> printedIds(const QString& text)
{
    static const QRegularExpression row(QStringLiteral("^\\s*ID\\s+(\\d+)\\s*$"),
                                        QRegularExpression::MultilineOption);
    QList<int> out;
    for (auto it = row.globalMatch(text); it.hasNext();)
        out.append(it.next().captured(1).toInt());
    return out;
}

/// The names of the open database connections, sorted: a report call leaves none behind.
inline QStringList connectionNames()
{
    QStringList names = QSqlDatabase::connectionNames();
    names.sort();
    return names;
}

/// A prompter and a PDF printer installed for the lifetime of the object.
class Host {
public:
    explicit Host(const QString& folderName, ty3::report::PrinterPaper paper = {})
        : m_folder(ty3test::tempRoot() + QLatin1Char('/') + folderName),
          m_made(QDir().mkpath(m_folder)), m_printer(m_folder, std::move(paper)),
          m_prompterScope(m_prompter), m_printerScope(m_printer)
    {}

    ty3::ScriptedPrompter& prompter() { return m_prompter; }
    ty3::report::PdfPrintTarget& printer() { return m_printer; }
    QString folder() const { return m_folder; }

    /// The text of the last PDF printed, or empty when nothing was printed.
    QString lastText() const
    {
        return m_printer.files().isEmpty() ? QString() : pdfText(m_printer.files().last());
    }

private:
    QString m_folder;
    bool m_made;
    ty3::ScriptedPrompter m_prompter;
    ty3::report::PdfPrintTarget m_printer;
    ty3::ScopedPrompter m_prompterScope;
    ty3::report::ScopedPrintTarget m_printerScope;
};

} // namespace reporttest

/*
 * Implements the report window base. The constructor puts the main query and the `Report_Items`
 * table on the connection that reportDatabase() picks, and the add* helpers create further data
 * sets owned by the window, registering them with `repMain` as pipelines or look-up sources.
 * FormCreate runs after a subclass has built its queries: it rewrites the SQL of each child data
 * set named "qry…" and then loads the layout saved under the layout name. Every load and save
 * reopens `tblReportItems` with its ItemName parameter. The designer reaches these methods through
 * WindowDesignerHost.
 */
#include "reports/ReportTemplate.h"

#include "api/Connection.h"
#include "api/HelpTopics.h"
#include "api/TY3_Constants.h"
#include "api/TdmAPI.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrint.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "reports/DetailTable.h"

#include <QApplication>
#include <QDateTime>

using ty3::DataSet;
using ty3::DataSource;

namespace {

// The longest layout name `Report_Items` keeps.
constexpr int kLayoutNameWidth = 50;

// The designer of a report window: the window's pipelines, its report for the page view and
// the preview, and its table of saved layouts.
class WindowDesignerHost final : public ty3::report::DesignerHost {
public:
    // Keeps only a reference. ShowDesigner creates the host on its own stack, so the window
    // outlives it.
    explicit WindowDesignerHost(TfrmReport& window) : m_window(window) {}

    // Lists each registered pipeline with its field names. A closed data set is opened first, so
    // that fieldNames() has columns to report.
    QList<ty3::report::DesignerPipeline> pipelines(const ty3::report::ReportLayout&) override
    {
        QList<ty3::report::DesignerPipeline> out;
        const ty3::report::ReportData& data = m_window.repMain->data();
        for (const QString& name : data.names()) {
            DataSet* ds = data.find(name);
            if (!ds)
                continue;
            try {
                if (!ds->isOpen())
                    ds->open();
            } catch (const std::exception&) {
                // The pipeline is listed; the page view says what is wrong with it.
            }
            out.append({name, ds->fieldNames()});
        }
        return out;
    }

    ty3::report::ReportDocument layOut(const ty3::report::ReportLayout& layout,
                                       int pageLimit) override
    {
        return m_window.repMain->layOut(layout, pageLimit);
    }

    void preview(const ty3::report::ReportLayout& layout) override
    {
        // Lays the layout out again without passing a page limit, unlike layOut() above.
        ty3::report::previewReport(m_window.repMain->layOut(layout), QApplication::activeWindow());
    }

    bool save(const ty3::report::ReportLayout& layout, const QString& name, bool saveAs) override
    {
        // Refuses names longer than kLayoutNameWidth with a warning, and false tells the designer
        // nothing was saved; for example, a 51-character name never reaches SaveLayoutAs.
        if (name.size() > kLayoutNameWidth) {
            ty3::prompter().message(
                QStringLiteral("A report layout name has at most %1 characters.")
                    .arg(kLayoutNameWidth),
                QString(), ty3::Prompter::Icon::Warning);
            return false;
        }
        // Only Save As asks before overwriting, and a plain save of an existing name replaces it
        // silently. No is the default, and any answer other than Yes cancels.
        if (saveAs && m_window.LayoutExists(name) &&
            ty3::prompter().question(
                QStringLiteral("A report layout named \"%1\" already exists. Replace it?")
                    .arg(name),
                QString(), QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
        m_window.SaveLayoutAs(layout, name);
        return true;
    }

    void help() override { m_window.mnuContentsClick(); }

private:
    TfrmReport& m_window;
};

} // namespace

// Members are built in declaration order with the window as parent. Each DataSource is therefore
// constructed after the data set it is given.
TfrmReport::TfrmReport(const QString& objectName, const QString& layoutName, QObject* parent)
    : QObject(parent), qryMain(new DataSet(QStringLiteral("qryMain"), this)),
      srcMain(new DataSource(QStringLiteral("srcMain"), qryMain, this)),
      tblReportItems(new DataSet(QStringLiteral("tblReportItems"), this)),
      srcReportItems(new DataSource(QStringLiteral("srcReportItems"), tblReportItems, this)),
      repMain(new ty3::reports::ReportComponent(QStringLiteral("repMain"), this)),
      m_layoutName(layoutName)
{
    setObjectName(objectName);
    const QSqlDatabase db = reportDatabase();
    qryMain->setDatabase(db);
    // The main query only reads. `tblReportItems` stays writable because SaveLayoutAs appends and
    // edits its rows.
    qryMain->setReadOnly(true);
    tblReportItems->setDatabase(db);
    tblReportItems->setSql(
        QStringLiteral("Select * From Report_Items Where ItemName = :ItemName Order By ItemId"));
    // Every posted layout row passes through this hook, which is why SaveLayoutAs does not set
    // Modified, FolderId or ItemType itself.
    tblReportItems->hooks().beforePost = [this](DataSet& ds) { tblReportItemsBeforePost(ds); };
    repMain->BeforePrint = [this] { repMainBeforePrint(); };
}

TfrmReport::~TfrmReport() = default;

// The host connection is used only when it is valid and open. Otherwise the plug-in's connection
// is used if `dmAPI` exists and is connected. Failing both, the unusable host handle is returned.
QSqlDatabase TfrmReport::reportDatabase()
{
    // The calling program's connection carries the main name; the plug-in's own has another.
    const QSqlDatabase host = QSqlDatabase::database(ty3::mainConnectionName(), false);
    if (host.isValid() && host.isOpen())
        return host;
    if (dmAPI && dmAPI->Connected())
        return dmAPI->adoMain();
    return host;
}

DataSet* TfrmReport::addQuery(const QString& objectName, const QString& sql)
{
    // Each call makes a new child of the window, so placeholderQueries() picks it up when its name
    // begins with "qry".
    auto* q = new DataSet(objectName, this);
    q->setDatabase(reportDatabase());
    q->setSql(sql);
    q->setReadOnly(true);
    return q;
}

DataSet* TfrmReport::addDetailQuery(const QString& objectName, const QString& sql,
                                    const QString& pipeline, DataSource* master)
{
    DataSet* ds = addQuery(objectName, sql);
    // A null master falls back to `srcMain`, so by default a detail follows the current row of the
    // main query.
    ds->setMasterSource(master ? master : srcMain);
    repMain->data().add(pipeline, ds);
    return ds;
}

DataSet* TfrmReport::addDetailTable(const QString& objectName, const QString& tableOrView,
                                    const QString& indexField, const QString& pipeline,
                                    DataSource* master, const QString& columns)
{
    auto* ds = new ty3::reports::DetailTable(objectName, tableOrView, indexField, columns, this);
    ds->setDatabase(reportDatabase());
    ds->setMasterSource(master ? master : srcMain);
    repMain->data().add(pipeline, ds);
    return ds;
}

DataSet* TfrmReport::addLookupTable(const QString& objectName, const QString& table,
                                    const QString& columns)
{
    // Builds the SQL text from the arguments; for example, ("Name, ID", "Items") gives "Select
    // Name, ID From Items".
    DataSet* ds = addQuery(objectName, QStringLiteral("Select %1 From %2").arg(columns, table));
    repMain->addLookupSource(ds);
    return ds;
}

// Walks the children in creation order and keeps only data sets whose name starts with "qry".
// `qryMain` qualifies; `tblReportItems` does not.
QList<DataSet*> TfrmReport::placeholderQueries() const
{
    QList<DataSet*> out;
    for (QObject* child : children()) {
        auto* ds = qobject_cast<DataSet*>(child);
        if (ds && ds->objectName().startsWith(QLatin1String("qry")))
            out.append(ds);
    }
    return out;
}

void TfrmReport::FormCreate()
{
    m_databaseType =
        TY3_IsServerEngine() ? QStringLiteral("MS SQL Server") : QStringLiteral("MS Access");
    // Each query is closed before its SQL is replaced, so it is next opened with the rewritten
    // text.
    for (DataSet* q : placeholderQueries()) {
        q->close();
        q->setSql(TY3_ApplyPlaceholders(q->sql()));
    }
    if (m_layoutName.isEmpty())
        return;
    try {
        tblReportItems->close();
        tblReportItems->setParam(QStringLiteral("ItemName"), m_layoutName);
        tblReportItems->open();
        // An empty result means nothing is saved under the name. Only the first row is read.
        if (!tblReportItems->isEmpty()) {
            tblReportItems->first();
            ty3::report::ReportLayout saved = ty3::report::fromJson(
                tblReportItems->value(QStringLiteral("Template")).toByteArray());
            repMain->setLayout(std::move(saved));
        }
    } catch (const std::exception&) {
        // No saved layout, or one that cannot be read: the built-in layout stays.
    }
    // Sits after the try block, so the table is closed whether loading succeeded or threw.
    tblReportItems->close();
}

void TfrmReport::repMainBeforePrint()
{
    const ty3::report::PrinterPaper paper = ty3::report::printTarget().defaultPaper();
    auto& setup = repMain->printerSetup();
    // A valid default paper is copied in. Otherwise the setup is reset to its default-constructed
    // state, dropping any paper set for an earlier print.
    if (paper.isValid()) {
        setup.paperName = paper.name;
        setup.paperSize = paper.size;
    } else {
        setup = {};
    }
}

void TfrmReport::tblReportItemsBeforePost(DataSet& dataSet)
{
    dataSet.setValue(QStringLiteral("Modified"),
                     ty3::Settings::toDateNumber(QDateTime::currentDateTime()));
    dataSet.setValue(QStringLiteral("FolderId"), 0);
    dataSet.setValue(QStringLiteral("ItemType"), 1);
}

void TfrmReport::SaveLayout(const ty3::report::ReportLayout& layout)
{
    SaveLayoutAs(layout, m_layoutName);
}

// Reopens the table filtered on `name` and closes it again, leaving it closed as after every other
// use.
bool TfrmReport::LayoutExists(const QString& name)
{
    tblReportItems->close();
    tblReportItems->setParam(QStringLiteral("ItemName"), name);
    tblReportItems->open();
    const bool exists = !tblReportItems->isEmpty();
    tblReportItems->close();
    return exists;
}

void TfrmReport::SaveLayoutAs(const ty3::report::ReportLayout& layout, const QString& name)
{
    const QByteArray bytes = ty3::report::toJson(layout);
    tblReportItems->close();
    tblReportItems->setParam(QStringLiteral("ItemName"), name);
    tblReportItems->open();
    // With no row under `name`, a new one is appended and given the name. Otherwise the first
    // matching row is edited.
    if (tblReportItems->isEmpty()) {
        tblReportItems->append();
        tblReportItems->setValue(QStringLiteral("ItemName"), name);
    } else {
        tblReportItems->first();
        tblReportItems->edit();
    }
    tblReportItems->setValue(QStringLiteral("Template"), bytes);
    // Stores the byte length of the JSON; for example, a 2048-byte layout gives ItemSize 2048.
    // post() then runs tblReportItemsBeforePost through the hook.
    tblReportItems->setValue(QStringLiteral("ItemSize"), int(bytes.size()));
    tblReportItems->post();
    tblReportItems->close();
}

void TfrmReport::ShowDesigner()
{
    WindowDesignerHost host(*this);
    // The designer starts from the layout currently in `repMain`, which is the saved one if
    // FormCreate loaded it. exec() blocks until the designer closes.
    ty3::report::ReportDesigner designer(repMain->layout(), m_layoutName, host,
                                         QApplication::activeWindow());
    designer.setObjectName(QStringLiteral("ppDesigner"));
    designer.setWindowTitle(ty3::reports::designerTitle(m_layoutName));
    designer.setSettingsKey(QStringLiteral("Vellumar\\Designer"));
    designer.setWindowState(Qt::WindowMaximized);
    designer.exec();
}

void TfrmReport::mnuContentsClick()
{
    ty3::desktop().showHelp(ty3::help::kReportDesigner);
}

namespace ty3::reports {

QString designerTitle(const QString& reportName)
{
    // simplified() trims the name and collapses its inner whitespace. "  Machine   Details " gives
    // "Report Designer - Machine Details", and an all-space name gives "Report Designer".
    const QString name = reportName.simplified();
    return name.isEmpty() ? QStringLiteral("Report Designer")
                          : QStringLiteral("Report Designer - ") + name;
}

void addSqlLine(DataSet& query, const QString& line)
{
    // Closes the query so the new text applies on the next open. The line is joined with '\n', so
    // "Select * From Items" plus "Where ID = 1" becomes two lines.
    query.close();
    query.setSql(query.sql() + QLatin1Char('\n') + line);
}

} // namespace ty3::reports

/*
 * Keeps the user's own reports as layouts in `rbItem` under folders in `rbFolder`, using the
 * module's connection. Each report's data sets run through OwnReportData on a separate connection
 * named after the module's connection. Open and New read a layout and hand it to the modal
 * designer, which calls back through OwnDesignerHost into Pipelines, LayOut, Dictionary, TestQuery
 * and SaveReport. Print and Preview load a layout, lay it out and then output the finished
 * document. `m_data` caches the data sets of the last layout run and is kept only while its
 * definitions stay the same. releaseData closes those data sets before it closes their connection.
 */
#include "reports/ReportExplorer.h"

#include "api/Connection.h"
#include "api/Dialect.h"
#include "api/HelpTopics.h"
#include "api/ReportLogin.h"
#include "api/Schema.h"
#include "api/TY3_API_DataRefresh.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportPrint.h"
#include "platform/settings/Settings.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Prompter.h"
#include "reports/Data_Main.h"
#include "reports/ReportTemplate.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QTimer>

#include <utility>
#include <vector>

using ty3::DataSet;
using ty3::DataSource;
using ty3::report::ReportDataDef;
using ty3::report::ReportLayout;

namespace reporting {

// The data sets of a report of one's own, made from its definitions on the connection of the
// reports' own queries.
class OwnReportData {
public:
    // Works in two passes because a detail may name a master defined after it: the first pass
    // builds every data set and indexes names, and the second checks master chains and links them.
    // For example, if A follows B and B follows A, then for A the set seen is {A}, B is added, the
    // chain returns to A, and the constructor throws.
    OwnReportData(const QSqlDatabase& db, const QList<ReportDataDef>& defs) : m_defs(defs)
    {
        // Names are keyed in lower case, so "Orders" and "orders" count as a duplicate, and a
        // master reference matches regardless of case.
        QHash<QString, int> byName; // lower-case pipeline name -> index
        for (int i = 0; i < defs.size(); ++i) {
            const ReportDataDef& d = defs.at(i);
            if (d.name.trimmed().isEmpty())
                throw ty3::report::ReportError(
                    QStringLiteral("A data set of the report has no pipeline name."));
            if (byName.contains(d.name.toLower()))
                throw ty3::report::ReportError(
                    QStringLiteral("The report has two data sets named \"%1\".").arg(d.name));
            byName.insert(d.name.toLower(), i);
            // No QObject parent: each data set is owned only through `m_sets`.
            auto ds = std::make_unique<DataSet>(d.name, nullptr);
            ds->setDatabase(db);
            ds->setSql(d.sql);
            ds->setGuarded(true);
            // A detail that fails for one of its master's rows would print the rows of the one
            // before: the report is not laid out then.
            QObject::connect(ds.get(), &DataSet::requeryFailed, ds.get(),
                             [this, name = d.name](const QString& message) {
                                 // Only the first requery failure is kept; later ones are dropped
                                 // until takeRequeryError empties the text.
                                 if (m_requeryError.isEmpty())
                                     m_requeryError =
                                         QStringLiteral("The data set \"%1\" does not run: %2")
                                             .arg(name, message);
                             });
            // Each data set gets its own DataSource so that a detail can be attached to its master
            // through setMasterSource in the second pass.
            m_sources.push_back(std::make_unique<DataSource>(d.name, ds.get(), nullptr));
            m_data.add(d.name, ds.get());
            m_sets.push_back(std::move(ds));
        }
        for (int i = 0; i < defs.size(); ++i) {
            // A detail follows its master; masters that follow each other round would never end.
            QSet<int> seen{i};
            for (QString m = defs.at(i).master; !m.isEmpty();) {
                const int master = byName.value(m.toLower(), -1);
                if (master < 0)
                    throw ty3::report::ReportError(
                        QStringLiteral("The data set \"%1\" follows \"%2\", which the report does "
                                       "not have.")
                            .arg(defs.at(i).name, m));
                if (seen.contains(master))
                    throw ty3::report::ReportError(
                        QStringLiteral("The data sets of the report follow each other round in "
                                       "a circle (\"%1\").")
                            .arg(defs.at(i).name));
                seen.insert(master);
                m = defs.at(master).master;
            }
            // This lookup always finds the master, because the chain walk above would already have
            // thrown for an unknown name.
            if (const QString& m = defs.at(i).master; !m.isEmpty())
                m_sets[std::size_t(i)]->setMasterSource(
                    m_sources[std::size_t(byName.value(m.toLower()))].get());
        }
    }

    // Masters are cleared before members are destroyed; `m_sources` is destroyed before `m_sets`,
    // so no detail still points at a freed source.
    ~OwnReportData()
    {
        // Closed, then let go of their masters: nothing runs again on the way out.
        for (auto& ds : m_sets)
            ds->close();
        for (auto& ds : m_sets)
            ds->setMasterSource(nullptr);
    }

    const QList<ReportDataDef>& defs() const { return m_defs; }
    const ty3::report::ReportData& data() const { return m_data; }

    /// Opens what is closed, masters before their details; a data set that fails stays closed
    /// and its error is kept.
    void open()
    {
        // Each pass opens at least one more level of every master chain, so `m_defs.size()` passes
        // are enough. For example, with C following B, B following A, and the list ordered C, B,
        // A, the passes open A, then B, then C.
        for (int pass = 0; pass < m_defs.size(); ++pass) {
            for (int i = 0; i < m_defs.size(); ++i) {
                DataSet& ds = *m_sets[std::size_t(i)];
                // Sets that already failed are skipped, so they are not retried in later passes or
                // later calls. A detail whose master failed stays closed and records no error of
                // its own.
                if (ds.isOpen() || m_errors.contains(i))
                    continue;
                const QString& master = m_defs.at(i).master;
                if (!master.isEmpty()) {
                    DataSet* m = m_data.find(master);
                    if (!m || !m->isOpen())
                        continue;
                }
                try {
                    ds.open();
                } catch (const std::exception& e) {
                    m_errors.insert(i, QString::fromUtf8(e.what()));
                }
            }
        }
    }

    // Indexes match the order of the definitions the object was built from.
    QStringList fieldsOf(int i) const { return m_sets[std::size_t(i)]->fieldNames(); }
    /// The first error met while opening; empty when all opened.
    QString firstError() const
    {
        // Reports in definition order, not in the order the failures happened.
        for (int i = 0; i < m_defs.size(); ++i) {
            if (m_errors.contains(i))
                return QStringLiteral("The data set \"%1\" does not run: %2")
                    .arg(m_defs.at(i).name, m_errors.value(i));
        }
        return {};
    }
    /// The first detail that failed to run for a row of its master since the last call; empty
    /// when none did.
    QString takeRequeryError() { return std::exchange(m_requeryError, QString()); }

private:
    QList<ReportDataDef> m_defs;
    std::vector<std::unique_ptr<DataSet>> m_sets;
    std::vector<std::unique_ptr<DataSource>> m_sources;
    ty3::report::ReportData m_data;
    QHash<int, QString> m_errors;
    QString m_requeryError;
};

namespace {

// Only trims surrounding white space; the name is not checked in any other way.
QString nameCheck(const QString& name)
{
    return name.trimmed();
}

// Builds the bind marks for an IN list: 3 gives "?,?,?", and 0 gives an empty string.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

// A report of one's own in the designer: its data sets and dictionary, and rbItem to keep it.
class OwnDesignerHost final : public ty3::report::DesignerHost {
public:
    // `m_itemId` is empty for a report not yet stored; the first save fills it so that later saves
    // replace that row.
    OwnDesignerHost(ReportExplorer& explorer, int folderId, std::optional<int> itemId)
        : m_explorer(explorer), m_folderId(folderId), m_itemId(itemId)
    {}

    QList<ty3::report::DesignerPipeline> pipelines(const ReportLayout& layout) override
    {
        return m_explorer.Pipelines(layout);
    }

    ty3::report::ReportDocument layOut(const ReportLayout& layout, int pageLimit) override
    {
        return m_explorer.LayOut(layout, pageLimit);
    }

    void preview(const ReportLayout& layout) override
    {
        // Lays out every page, since LayOut's page limit defaults to 0.
        ty3::report::previewReport(m_explorer.LayOut(layout), QApplication::activeWindow());
    }

    bool save(const ReportLayout& layout, const QString& name, bool saveAs) override
    {
        // The length check comes before the duplicate check, so an over-long name is never looked
        // up.
        if (name.size() > ReportExplorer::kNameWidth) {
            ty3::prompter().message(QStringLiteral("A report name has at most %1 characters.")
                                        .arg(ReportExplorer::kNameWidth),
                                    QString(), ty3::Prompter::Icon::Warning);
            return false;
        }
        // A plain save of a stored report updates its row without the duplicate check, even when
        // the name has changed.
        if (saveAs || !m_itemId) {
            if (m_explorer.ReportNameCount(name, m_folderId) > 0) {
                ty3::prompter().message(QStringLiteral("A report with that name already exists"));
                return false;
            }
            // Keeps the new row's ID so a following plain save replaces this row instead of adding
            // another.
            m_itemId = m_explorer.SaveReport(layout, name, m_folderId);
        } else {
            m_explorer.SaveReport(layout, name, m_folderId, m_itemId);
        }
        return true;
    }

    void help() override { ty3::desktop().showHelp(ty3::help::kReportDesigner); }
    void helpContents() override { ty3::desktop().showHelp(ty3::help::kContents); }

    // Allows editing SQL in the designer; the queries then run through reportDatabase's
    // connection.
    bool sqlEditing() const override { return true; }
    ty3::report::DataDictionary dictionary() override { return m_explorer.Dictionary(); }
    QStringList testQuery(const QString& sql) override { return m_explorer.TestQuery(sql); }

private:
    ReportExplorer& m_explorer;
    int m_folderId;
    std::optional<int> m_itemId;
};

} // namespace

// --- Explorer ----------------------------------------------------------------------------------

ReportExplorer::ReportExplorer(TdmMain& module) : QObject(&module), m_module(module)
{
    setObjectName(QStringLiteral("rbExplorer"));
}

ReportExplorer::~ReportExplorer()
{
    // Closes any cached data sets and the report connection along with the explorer.
    releaseData();
}

QSqlDatabase ReportExplorer::database() const
{
    return m_module.adoMain();
}

namespace {
// A module connection named "main", for example, gives "main.ownReports" for the report queries.
QString reportConnectionName(const QSqlDatabase& module)
{
    return module.connectionName() + QStringLiteral(".ownReports");
}
} // namespace

// An existing open connection is reused; a missing or closed one is opened again through
// openReportConnection.
QSqlDatabase ReportExplorer::reportDatabase()
{
    const QString name = reportConnectionName(database());
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    try {
        return ty3::openReportConnection(name, database());
    } catch (const ty3::ReportLoginError& e) {
        // The user reads what to ask for; what exactly is wrong is for the administrator.
        qWarning().noquote() << e.details();
        // Rethrown after logging, so callers such as runDesigner decide how to show the message.
        throw;
    }
}

void ReportExplorer::releaseData()
{
    // The data sets go before the connection they run on is closed.
    m_data.reset();
    ty3::closeReportConnection(reportConnectionName(database()));
}

void ReportExplorer::refreshLists()
{
    // Only lists already open are reread; closed ones stay closed.
    for (DataSet* ds : {m_module.qryFolders, m_module.qryItems}) {
        if (ds->isOpen())
            ds->refresh();
    }
    emit changed();
}

// The name is stored trimmed, and the new ID comes from the INSERT's RETURNING clause.
int ReportExplorer::AddFolder(int parentId, const QString& name)
{
    const QVariant id = ty3::sql::scalar(
        database(),
        QStringLiteral(
            "INSERT INTO rbFolder (folderName, parentId) VALUES (?, ?) RETURNING folderId"),
        {nameCheck(name), parentId});
    refreshLists();
    return id.toInt();
}

// Gathers the tree breadth-first from a parent-to-children map of every folder row. For example,
// with 2 under 1 and 3 under 2, folder 1 gives [1, 2, 3]. `seen` stops a loop in the rows from
// repeating folders.
QList<int> ReportExplorer::FolderAndBelow(int folderId)
{
    QHash<int, QList<int>> children;
    for (const QSqlRecord& r :
         ty3::sql::rows(database(), QStringLiteral("SELECT folderId, parentId FROM rbFolder")))
        children[r.value(1).toInt()].append(r.value(0).toInt());
    QList<int> out{folderId};
    QSet<int> seen{folderId};
    for (qsizetype i = 0; i < out.size(); ++i) {
        for (int child : children.value(out.at(i))) {
            if (!seen.contains(child)) {
                seen.insert(child);
                out.append(child);
            }
        }
    }
    return out;
}

bool ReportExplorer::DeleteFolder(int folderId)
{
    // Folder 0 has no row and is refused before any statement runs.
    if (folderId == 0)
        return false;
    const QSqlDatabase db = database();
    int deleted = 0;
    {
        // Reports go before their folders, both inside one transaction, and commit is reached only
        // after both statements have run.
        ty3::Transaction work(db);
        const QList<int> folders = FolderAndBelow(folderId);
        QVariantList binds;
        for (int id : folders)
            binds.append(id);
        ty3::sql::exec(db,
                       QStringLiteral("DELETE FROM rbItem WHERE folderId IN (%1)")
                           .arg(placeholders(binds.size())),
                       binds);
        // Only folder rows are counted, so an ID with no folder row gives 0, and the method
        // returns false.
        deleted = ty3::sql::execCount(db,
                                      QStringLiteral("DELETE FROM rbFolder WHERE folderId IN (%1)")
                                          .arg(placeholders(binds.size())),
                                      binds);
        work.commit();
    }
    refreshLists();
    return deleted > 0;
}

int ReportExplorer::FolderNameCount(const QString& name, int parentId)
{
    return ty3::sql::scalar(database(),
                            QStringLiteral("Select Count(*) As DuplicateCount from rbFolder Where "
                                           "FolderName = ? And ParentID = ?"),
                            {name, parentId})
        .toInt();
}

int ReportExplorer::ReportNameCount(const QString& name, int folderId)
{
    return ty3::sql::scalar(database(),
                            QStringLiteral("Select Count(*) As DuplicateCount from rbItem Where "
                                           "ItemName = ? And FolderID = ?"),
                            {name, folderId})
        .toInt();
}

// When a folder holds several reports of one name, the lowest itemId is read.
ReportLayout ReportExplorer::LoadReport(const QString& name, int folderId)
{
    const QList<QSqlRecord> found = ty3::sql::rows(
        database(),
        QStringLiteral("SELECT template FROM rbItem WHERE itemName = ? AND folderId = ? AND "
                       "itemType = ? ORDER BY itemId"),
        {name, folderId, kReportItem});
    if (found.isEmpty())
        throw ty3::report::ReportError(
            QStringLiteral("There is no report \"%1\" in this folder.").arg(name));
    return ty3::report::fromJson(found.first().value(0).toByteArray());
}

int ReportExplorer::SaveReport(const ReportLayout& layout, const QString& name, int folderId,
                               std::optional<int> itemId)
{
    const QByteArray bytes = ty3::report::toJson(layout);
    // The modified time is stored as Settings' date number, not as a timestamp.
    const double modified = ty3::Settings::toDateNumber(QDateTime::currentDateTime());
    int id = 0;
    // An update keeps the row's folder; only the name, size, type, time and template change.
    if (itemId) {
        ty3::sql::exec(database(),
                       QStringLiteral("UPDATE rbItem SET itemName = ?, itemSize = ?, itemType = ?, "
                                      "modified = ?, template = ? WHERE itemId = ?"),
                       {name, int(bytes.size()), kReportItem, modified, bytes, *itemId});
        id = *itemId;
    } else {
        id = ty3::sql::scalar(database(),
                              QStringLiteral("INSERT INTO rbItem (folderId, itemName, itemSize, "
                                             "itemType, modified, template) VALUES (?, ?, ?, ?, "
                                             "?, ?) RETURNING itemId"),
                              {folderId, name, int(bytes.size()), kReportItem, modified, bytes})
                 .toInt();
    }
    refreshLists();
    return id;
}

// Removes every matching row, including duplicates of the same name.
void ReportExplorer::DeleteReport(const QString& name, int itemType, int folderId)
{
    ty3::sql::exec(database(),
                   QStringLiteral("DELETE FROM rbItem WHERE itemName = ? AND itemType = ? AND "
                                  "folderId = ?"),
                   {name, itemType, folderId});
    refreshLists();
}

ReportLayout ReportExplorer::NewReportLayout()
{
    using ty3::report::BandKind;
    ReportLayout l;
    // Three visible bands, with empty contents.
    l.bands = {{BandKind::PageHeader, 13.2, true, {}, {}},
               {BandKind::Detail, 6.6, true, {}, {}},
               {BandKind::PageFooter, 13.2, true, {}, {}}};
    return l;
}

void ReportExplorer::runDesigner(ReportLayout layout, const QString& name, int folderId,
                                 std::optional<int> itemId, ty3::BusyCursor& busy)
{
    // Without the login of the reports' own queries the designer still draws the layout; the
    // user is told once, in a box, what to ask for.
    try {
        // Called only to open the connection early and surface a login failure; if it fails, the
        // designer still opens, and later Pipelines or LayOut calls try the login again.
        reportDatabase();
    } catch (const ty3::ReportLoginError& e) {
        ty3::prompter().message(e.message(), QString(), ty3::Prompter::Icon::Warning);
    }
    OwnDesignerHost host(*this, folderId, itemId);
    ty3::report::ReportDesigner designer(std::move(layout), name, host,
                                         QApplication::activeWindow());
    designer.setObjectName(QStringLiteral("rbDesigner"));
    designer.setWindowTitle(ty3::reports::designerTitle(name));
    designer.setSettingsKey(QStringLiteral("Vellumar\\Designer"));
    designer.setWindowState(Qt::WindowMaximized);
    // Its data read and the window up, the user works in it with the usual cursor.
    QTimer::singleShot(0, &designer, [&busy] { busy.restore(); });
    designer.exec();
    // The cached data sets and their connection are kept for the whole session and released only
    // after the designer closes.
    releaseData(); // the data sets go with the designer
}

void ReportExplorer::Open(const QString& name, int folderId)
{
    // Reading the report and its data takes a while; the designer's window ends the wait.
    ty3::BusyCursor busy;
    // Same lookup as LoadReport but also reads itemId, so that saves in the designer replace this
    // row.
    const QList<QSqlRecord> found = ty3::sql::rows(
        database(),
        QStringLiteral("SELECT itemId, template FROM rbItem WHERE itemName = ? AND folderId = ? "
                       "AND itemType = ? ORDER BY itemId"),
        {name, folderId, kReportItem});
    if (found.isEmpty())
        throw ty3::report::ReportError(
            QStringLiteral("There is no report \"%1\" in this folder.").arg(name));
    ReportLayout layout;
    try {
        layout = ty3::report::fromJson(found.first().value(1).toByteArray());
    } catch (const ty3::report::ReportError& e) {
        // An unreadable report can still be made again under its name.
        busy.restore();
        ty3::prompter().message(e.message() + QStringLiteral("\nThe designer starts afresh."),
                                QString(), ty3::Prompter::Icon::Warning);
        // The stored itemId is still passed on, so saving overwrites the unreadable row.
        layout = NewReportLayout();
    }
    runDesigner(std::move(layout), name, folderId, found.first().value(0).toInt(), busy);
}

void ReportExplorer::New(int folderId)
{
    ty3::BusyCursor busy;
    runDesigner(NewReportLayout(), QString(), folderId, std::nullopt, busy);
}

void ReportExplorer::Print(const QString& name, int folderId)
{
    // Data is released whether layout succeeds or throws; the finished document no longer needs
    // the data sets when it is printed.
    ty3::report::ReportDocument document;
    try {
        document = LayOut(LoadReport(name, folderId));
    } catch (...) {
        releaseData();
        throw;
    }
    releaseData();
    ty3::report::printReport(document);
}

void ReportExplorer::Preview(const QString& name, int folderId)
{
    ty3::report::ReportDocument document;
    try {
        document = LayOut(LoadReport(name, folderId));
    } catch (...) {
        releaseData();
        throw;
    }
    releaseData();
    ty3::report::previewReport(document, QApplication::activeWindow());
}

// The whole definition list is compared, so any change to a data set's name, SQL or master builds
// everything again.
OwnReportData& ReportExplorer::dataFor(const ReportLayout& layout)
{
    // The designer lays the same data out again and again: its rows are read once.
    if (!m_data || m_data->defs() != layout.data) {
        // Resets first, so the old data sets are closed before new ones are built; if the new
        // build throws, `m_data` stays empty.
        m_data.reset();
        m_data = std::make_unique<OwnReportData>(reportDatabase(), layout.data);
    }
    return *m_data;
}

ty3::report::ReportDocument ReportExplorer::LayOut(const ReportLayout& layout, int pageLimit)
{
    ty3::BusyCursor busy;
    OwnReportData& data = dataFor(layout);
    data.open();
    // Any data set that failed to open stops the layout before the engine runs.
    if (const QString error = data.firstError(); !error.isEmpty())
        throw ty3::report::ReportError(error);
    // Discards requery failures from opening, so only those during the engine's run are reported
    // afterwards.
    data.takeRequeryError();
    ty3::report::ReportEngine engine(layout, data.data());
    ty3::report::usePrinterPaper(engine);
    engine.setPageLimit(pageLimit);
    ty3::report::ReportDocument document = engine.run();
    // A detail failing for one master row would otherwise print the previous rows, so the document
    // is thrown away.
    if (const QString error = data.takeRequeryError(); !error.isEmpty())
        throw ty3::report::ReportError(error);
    return document;
}

QList<ty3::report::DesignerPipeline> ReportExplorer::Pipelines(const ReportLayout& layout)
{
    QList<ty3::report::DesignerPipeline> out;
    OwnReportData& data = dataFor(layout);
    // Open failures are not raised here; a failed set is still listed, with whatever fieldsOf
    // returns for it.
    data.open();
    for (int i = 0; i < layout.data.size(); ++i)
        out.append({layout.data.at(i).name, data.fieldsOf(i)});
    return out;
}

QStringList ReportExplorer::TestQuery(const QString& sql)
{
    // A throwaway data set on the report connection; an error from open propagates to the
    // designer, and the set is destroyed on return.
    DataSet ds(QStringLiteral("qryTest"), nullptr);
    ds.setDatabase(reportDatabase());
    ds.setSql(sql);
    ds.setGuarded(true);
    ds.open();
    return ds.fieldNames();
}

ty3::report::DataDictionary ReportExplorer::Dictionary()
{
    // The dictionary tables are refreshed before they are read.
    m_module.RefreshDictionary();
    ty3::report::DataDictionary d;
    DataSet& tables = *m_module.tblTable;
    // The `currentRow() >= 0` test also ends the loop for an empty table.
    for (tables.first(); !tables.eof() && tables.currentRow() >= 0; tables.next())
        d.tables.append({tables.value(QStringLiteral("tableName")).toString(),
                         tables.value(QStringLiteral("tableAlias")).toString()});
    // Only when `rbTable` gives no rows is the schema used; `rbField` and `rbJoin` are then not
    // read.
    if (d.tables.isEmpty()) {
        // No dictionary of its own: the database's views and tables, passwords left out.
        const auto columns = [&d](const QString& table, const QStringList& names) {
            for (const QString& c : names) {
                // Only a column named exactly "Password", in any case, is left out.
                if (c.compare(QLatin1String("Password"), Qt::CaseInsensitive) != 0)
                    d.fields.append({table, c, QString(), QString(), true});
            }
        };
        for (const ty3::schema::View& v : ty3::schema::views()) {
            d.tables.append({v.name, QString()});
            columns(v.name, v.columnNames());
        }
        for (const ty3::schema::Table& t : ty3::schema::tables()) {
            d.tables.append({t.name, QString()});
            columns(t.name, t.columnNames());
        }
        return d;
    }
    DataSet& fields = *m_module.tblField;
    // Any `selectable` value other than "F" or "f", including an empty one, counts as selectable.
    for (fields.first(); !fields.eof() && fields.currentRow() >= 0; fields.next())
        d.fields.append({fields.value(QStringLiteral("tableName")).toString(),
                         fields.value(QStringLiteral("fieldName")).toString(),
                         fields.value(QStringLiteral("fieldAlias")).toString(),
                         fields.value(QStringLiteral("datatype")).toString(),
                         fields.value(QStringLiteral("selectable"))
                                 .toString()
                                 .compare(QLatin1String("F"), Qt::CaseInsensitive) != 0});
    DataSet& joins = *m_module.tblJoin;
    for (joins.first(); !joins.eof() && joins.currentRow() >= 0; joins.next())
        d.joins.append({joins.value(QStringLiteral("tableName1")).toString(),
                        joins.value(QStringLiteral("tableName2")).toString(),
                        joins.value(QStringLiteral("joinType")).toString(),
                        joins.value(QStringLiteral("fieldNames1")).toString(),
                        joins.value(QStringLiteral("operators")).toString(),
                        joins.value(QStringLiteral("fieldNames2")).toString()});
    return d;
}

} // namespace reporting

#include "tessaly/Data_Explorer.h"

#include "api/Dialect.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"

#include <QHash>
#include <QPointer>
#include <QSqlRecord>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>

TdmExplorer* dmExplorer = nullptr;

using ty3::DataSet;
using ty3::DataSource;
using ty3::FieldType;
using ty3::RowStore;

namespace {

struct QueryText {
    const char* name;
    const char* source;
    const char* sql; // lines joined by '\n'
    // The computed columns, typed as the trees read them.
    std::initializer_list<std::pair<const char*, FieldType>> types;
};

// The queries in component order; the activity text is built at creation.
const QueryText kQueries[] = {
    {"qryNetworkExplorer",
     "srcNetworkExplorer",
     "SELECT Networks.ID AS KeyID, Networks.ID, Networks.ID AS AttachmentID, Description, "
     "'NETWORK' AS Type, 0 AS ImageIndex\nFROM Networks\nWhere (Networks.Archive=:SQLFALSE)\n"
     "UNION SELECT NetworkInstalls.ID AS KeyID, NetworkInstalls.MachineID, "
     "NetworkInstalls.NetworkID AS AttachmentID, Machines.Description, 'NETWORK_INSTALL' AS Type, "
     "1 AS ImageIndex\nFROM NetworkInstalls LEFT JOIN Machines ON NetworkInstalls.MachineID = "
     "Machines.ID\nWhere (NetworkInstalls.Archive=:SQLFALSE) AND "
     "(NetworkInstalls.Template=:SQLFALSE)\nORDER BY Description;",
     {{"KeyID", FieldType::Integer},
      {"ID", FieldType::Integer},
      {"AttachmentID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryMachineExplorer",
     "srcMachineExplorer",
     "SELECT Parts.ID, Parts.AttachmentID, Parts.Description AS Description, 'PART' AS Type, "
     "Parts.Type AS ItemType, PartTypes.ImageIndex\nFROM Parts LEFT JOIN PartTypes ON Parts.Type "
     "= PartTypes.Description\nWhere (AttachmentID Is Not Null) AND (Parts.Archive=:SQLFALSE) AND "
     "(Parts.Template=:SQLFALSE)\nUNION SELECT Machines.ID, AttachmentID, Machines.Description AS "
     "Description, 'MACHINE' AS Type, Machines.Type AS ItemType, MachineTypes.ImageIndex\nFROM "
     "Machines LEFT JOIN MachineTypes ON Machines.Type = MachineTypes.Description\nWhere "
     "(Machines.Archive=:SQLFALSE) AND (Machines.Template=:SQLFALSE)\nORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"AttachmentID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ItemType", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qrySoftwareExplorer",
     "srcSoftwareExplorer",
     "SELECT Media.ID, SoftwareID, Description, 'MEDIUM' AS Type, 1 AS ImageIndex\nFROM Media\n"
     "Where (Media.Archive=:SQLFalse)\nUNION SELECT Software.ID, NULL, Description, 'SOFTWARE' AS "
     "Type, 0 AS ImageIndex\nFROM Software\nWhere (Software.Archive=:SQLFalse)\n"
     "ORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"SoftwareID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryContactExplorer",
     "srcContactExplorer",
     "SELECT Contacts.ID, OrganisationID, Description, 'CONTACT' AS Type, 1 AS ImageIndex\nFROM "
     "Contacts\nWhere (Contacts.Archive=:SQLFALSE)\nUNION SELECT Organisations.ID, NULL, "
     "Description, 'ORGANISATION' As Type, 0 AS ImageIndex\nFROM Organisations\nWhere "
     "(Organisations.Archive=:SQLFALSE)\nORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"OrganisationID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryServicors",
     "srcServicors",
     "SELECT Contacts.ID, OrganisationID, Description, 'CONTACT' AS Type, 1 AS ImageIndex\nFROM "
     "Contacts\nWhere (Contacts.Archive=:SQLFALSE) AND (Contacts.Technician=:SQLTRUE)\nUNION "
     "SELECT Organisations.ID, NULL, Description, 'ORGANISATION' As Type, 0 AS ImageIndex\nFROM "
     "Organisations\nWhere (Organisations.Archive=:SQLFALSE) AND "
     "(Organisations.ServiceVendor=:SQLTRUE)\nORDER BY Description;",
     {{"ID", FieldType::Integer},
      {"OrganisationID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
    {"qryActivityExplorer",
     "srcActivityExplorer",
     "",
     {{"ID", FieldType::Integer},
      {"ParentID", FieldType::Integer},
      {"Description", FieldType::Text},
      {"Type", FieldType::Text},
      {"ImageIndex", FieldType::Integer}}},
};

using Speaker = TRefreshSpeaker TdmRefresh::*;

struct Registration {
    DataSet* TdmExplorer::*query;
    Speaker speaker;
};

// The twelve registrations, in order.
const Registration kRegistrations[] = {
    {&TdmExplorer::qryNetworkExplorer, &TdmRefresh::FrsNetworks},
    {&TdmExplorer::qryNetworkExplorer, &TdmRefresh::FrsNetworkInstalls},
    {&TdmExplorer::qryMachineExplorer, &TdmRefresh::FrsMachines},
    {&TdmExplorer::qryMachineExplorer, &TdmRefresh::FrsParts},
    {&TdmExplorer::qrySoftwareExplorer, &TdmRefresh::FrsSoftware},
    {&TdmExplorer::qrySoftwareExplorer, &TdmRefresh::FrsSoftwareMedia},
    {&TdmExplorer::qryContactExplorer, &TdmRefresh::FrsOrganisations},
    {&TdmExplorer::qryContactExplorer, &TdmRefresh::FrsIndividuals},
    {&TdmExplorer::qryServicors, &TdmRefresh::FrsOrganisations},
    {&TdmExplorer::qryServicors, &TdmRefresh::FrsIndividuals},
    {&TdmExplorer::qryActivityExplorer, &TdmRefresh::FrsService},
    {&TdmExplorer::qryActivityExplorer, &TdmRefresh::FrsTasks},
};

// --- The machine tree from the machines list -----------------------------------------------------

/// An ASCII letter in lower case, as the file engine's case-blind texts compare them.
unsigned char folded(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

/// Two texts compared as the file engine's case-blind collation compares them: byte by byte
/// (from `from` on) with ASCII letters folded, then the shorter first.
int compareNoCase(QUtf8StringView a, QUtf8StringView b, qsizetype from = 0)
{
    const qsizetype n = std::min(a.size(), b.size());
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    for (qsizetype i = from; i < n; ++i) {
        const unsigned char p = folded(x[i]);
        const unsigned char q = folded(y[i]);
        if (p != q)
            return p < q ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

QByteArray foldedBytes(QUtf8StringView text)
{
    QByteArray out(text.data(), text.size());
    for (char& c : out)
        c = char(folded(static_cast<unsigned char>(c)));
    return out;
}

/// Eight bytes of a text from `from` on, folded, as one number that orders as they do.
std::uint64_t prefixOf(QUtf8StringView text, qsizetype from = 0)
{
    std::uint64_t p = 0;
    const auto* x = reinterpret_cast<const unsigned char*>(text.data());
    for (qsizetype i = from; i < from + 8; ++i)
        p = (p << 8) | (i < text.size() ? folded(x[i]) : 0u);
    return p;
}

/// A value ordered as the engine orders it: Null first.
template <typename T> int compareOptional(const std::optional<T>& a, const std::optional<T>& b)
{
    if (!a || !b)
        return a ? 1 : b ? -1 : 0;
    return *a < *b ? -1 : *b < *a ? 1 : 0;
}

/// The machine tree's rows. Where the program reads the machines at the top level anyway (the
/// main list of machines, on the file engine), the tree takes their rows from that list and reads
/// only the machines and parts fitted in another: the machines are then read once at start-up and
/// at a refresh, not a second time to be sorted by their descriptions. The rows and their order
/// are the statement's own: its union with its ORDER BY orders by the description without regard
/// to case, then by every other column, and a machine whose type matches several rows of the type
/// table comes once for each picture. Anywhere else (the server engine, whose collation only the
/// server knows, another statement, a list that is closed or being edited) the statement is run.
class TMachineExplorerQuery final : public DataSet {
public:
    using DataSet::DataSet;

    void setList(DataSet* list) { m_list = list; }
    DataSet* list() const { return m_list.data(); }
    /// The statement the module gave the tree (descriptions), as it stands after creation.
    void setModuleSql(const QString& sql) { m_moduleSql = sql; }

protected:
    Result fetch() override;

private:
    /// A row of the result: a row of the list (with one picture of its type), or a fitted one.
    struct Ref {
        std::int32_t row;
        std::int32_t image;
        bool fitted;
        bool hasImage;
    };
    struct Entry {
        // The first sixteen bytes of the description, folded: descriptions often begin alike
        // ("Printer 12", "Printer 13"), and the sort then seldom reads the texts themselves.
        std::uint64_t prefix;
        std::uint64_t prefix2;
        const char* text;    // the description, UTF-8
        std::int32_t length; // its bytes, -1 for Null
        std::uint32_t ref;   // into the refs
    };
    /// The columns after the description, in the order the statement's union orders by them.
    struct Rest {
        qint64 id = 0;
        std::optional<qint64> attachment;
        QByteArray type;
        std::optional<QByteArray> itemType; // folded
        std::optional<qint64> image;
    };

    Result fromList(const DataSet& list, bool names);

    QPointer<DataSet> m_list;
    QString m_moduleSql;
};

DataSet::Result TMachineExplorerQuery::fetch()
{
    DataSet* list = m_list.data();
    const QSqlDatabase db = database();
    if (!list || !list->isOpen() || list->state() != State::Browse || !db.isOpen() ||
        list->database().connectionName() != db.connectionName() ||
        ty3::Dialect::forDatabase(db).engine() != ty3::Engine::Sqlite)
        return DataSet::fetch();
    if (sql() == m_moduleSql || sql() == TdmExplorer::MachineTreeSql(false, false))
        return fromList(*list, false);
    if (sql() == TdmExplorer::MachineTreeSql(true, false))
        return fromList(*list, true);
    return DataSet::fetch();
}

DataSet::Result TMachineExplorerQuery::fromList(const DataSet& list, bool names)
{
    const int listId = list.fieldIndex(QStringLiteral("ID"));
    const int listText =
        list.fieldIndex(names ? QStringLiteral("Name") : QStringLiteral("Description"));
    const int listType = list.fieldIndex(QStringLiteral("Type"));
    // A row the list holds as posted but not yet read again may have left it (fitted in another
    // machine, archived, made a template): the statement would not give it.
    const int listAttachment = list.fieldIndex(QStringLiteral("AttachmentID"));
    const int listArchive = list.fieldIndex(QStringLiteral("Archive"));
    const int listTemplate = list.fieldIndex(QStringLiteral("Template"));
    if (listId < 0 || listText < 0 || listType < 0 || listAttachment < 0 || listArchive < 0 ||
        listTemplate < 0)
        return DataSet::fetch();

    // The machines and parts fitted in another, typed as the whole statement types them.
    Result fitted = fetchStatement(TdmExplorer::MachineTreeSql(names, true));
    const RowStore& fittedRows = fitted.rows;
    static const char* const kColumns[] = {"ID",   "AttachmentID", "Description",
                                           "Type", "ItemType",     "ImageIndex"};
    if (fitted.fields.size() != 6 || fittedRows.columnCount() != 6)
        return DataSet::fetch();
    for (int c = 0; c < 6; ++c) {
        if (fitted.fields[std::size_t(c)].name.compare(QLatin1String(kColumns[c]),
                                                       Qt::CaseInsensitive) != 0)
            return DataSet::fetch();
    }
    enum { cId, cAttachment, cText, cType, cItemType, cImage };

    // The pictures of the types, by the type's text as the join matches it (case-blind), each
    // picture once, Null first.
    QHash<QByteArray, std::vector<std::optional<qint64>>> images;
    for (const QSqlRecord& r : ty3::sql::rows(
             database(), QStringLiteral("SELECT Description, ImageIndex FROM MachineTypes"))) {
        if (r.isNull(0))
            continue;
        const QByteArray text = r.value(0).toString().toUtf8();
        std::vector<std::optional<qint64>>& pictures = images[foldedBytes(text)];
        const std::optional<qint64> image =
            r.isNull(1) ? std::nullopt : std::optional<qint64>(r.value(1).toLongLong());
        if (std::find(pictures.begin(), pictures.end(), image) == pictures.end())
            pictures.push_back(image);
    }
    for (auto& pictures : images)
        std::sort(pictures.begin(), pictures.end(),
                  [](const auto& a, const auto& b) { return compareOptional(a, b) < 0; });

    // Texts not held in a list's blocks (very long ones), kept while the rows are sorted.
    std::deque<QByteArray> held;
    const auto textOf = [&](bool inBlocks, QUtf8StringView* text, const QVariant& value) {
        if (inBlocks)
            return true;
        if (value.isNull() || !value.isValid())
            return false;
        held.push_back(value.toString().toUtf8());
        *text = QUtf8StringView(held.back().constData(), held.back().size());
        return true;
    };
    const std::vector<std::optional<qint64>> none;
    QByteArray key;
    const auto picturesOf = [&](int row) -> const std::vector<std::optional<qint64>>& {
        QUtf8StringView type;
        QByteArray whole;
        if (!list.textAt(row, listType, &type)) {
            const QVariant v = list.valueAt(row, listType);
            if (v.isNull() || !v.isValid())
                return none;
            whole = v.toString().toUtf8();
            type = QUtf8StringView(whole.constData(), whole.size());
        }
        key.resize(type.size());
        for (qsizetype i = 0; i < type.size(); ++i)
            key[i] = char(folded(static_cast<unsigned char>(type.data()[i])));
        const auto found = images.constFind(key);
        return found == images.cend() ? none : *found;
    };

    std::vector<Ref> refs;
    std::vector<Entry> entries;
    const int listRows = list.recordCount();
    refs.reserve(std::size_t(listRows + fittedRows.rowCount()));
    entries.reserve(refs.capacity());
    const auto add = [&](QUtf8StringView text, bool hasText, const Ref& ref) {
        refs.push_back(ref);
        entries.push_back({hasText ? prefixOf(text) : 0, hasText ? prefixOf(text, 8) : 0,
                           hasText ? text.data() : nullptr,
                           hasText ? std::int32_t(text.size()) : -1,
                           std::uint32_t(refs.size() - 1)});
    };
    for (int r = 0; r < listRows; ++r) {
        qint64 n = 0;
        if (list.numberAt(r, listAttachment, &n) || !list.valueAt(r, listAttachment).isNull() ||
            list.valueAt(r, listArchive).toBool() || list.valueAt(r, listTemplate).toBool())
            continue;
        QUtf8StringView text;
        const bool inBlocks = list.textAt(r, listText, &text);
        const bool hasText =
            textOf(inBlocks, &text, inBlocks ? QVariant() : list.valueAt(r, listText));
        const std::vector<std::optional<qint64>>& pictures = picturesOf(r);
        if (pictures.empty())
            add(text, hasText, {r, 0, false, false});
        for (const std::optional<qint64>& image : pictures)
            add(text, hasText, {r, std::int32_t(image.value_or(0)), false, image.has_value()});
    }
    for (int r = 0; r < fittedRows.rowCount(); ++r) {
        QUtf8StringView text;
        const bool inBlocks = fittedRows.textAt(r, cText, &text);
        const bool hasText =
            textOf(inBlocks, &text, inBlocks ? QVariant() : fittedRows.value(r, cText));
        add(text, hasText, {r, 0, true, false});
    }

    const auto numberOf = [](const QVariant& v) {
        return v.isNull() || !v.isValid() ? std::nullopt : std::optional<qint64>(v.toLongLong());
    };
    const auto foldedOf = [](const QVariant& v) {
        return v.isNull() || !v.isValid()
                   ? std::nullopt
                   : std::optional<QByteArray>(foldedBytes(QUtf8StringView(v.toString().toUtf8())));
    };
    const auto restOf = [&](const Ref& ref) {
        Rest rest;
        if (ref.fitted) {
            rest.id = fittedRows.value(ref.row, cId).toLongLong();
            rest.attachment = numberOf(fittedRows.value(ref.row, cAttachment));
            rest.type = fittedRows.value(ref.row, cType).toString().toUtf8();
            rest.itemType = foldedOf(fittedRows.value(ref.row, cItemType));
            rest.image = numberOf(fittedRows.value(ref.row, cImage));
        } else {
            rest.id = list.valueAt(ref.row, listId).toLongLong();
            rest.type = QByteArrayLiteral("MACHINE");
            rest.itemType = foldedOf(list.valueAt(ref.row, listType));
            if (ref.hasImage)
                rest.image = ref.image;
        }
        return rest;
    };
    // Rows with the same description are rare: the rest of their columns is read only for them.
    const auto restLess = [&](const Ref& a, const Ref& b) {
        const Rest x = restOf(a);
        const Rest y = restOf(b);
        if (x.id != y.id)
            return x.id < y.id;
        if (const int c = compareOptional(x.attachment, y.attachment))
            return c < 0;
        if (x.type != y.type)
            return x.type < y.type;
        if (const int c = compareOptional(x.itemType, y.itemType))
            return c < 0;
        return compareOptional(x.image, y.image) < 0;
    };
    // First by what the entries hold (Null first, then the first sixteen bytes), with a test
    // small enough to be inlined; then each run of entries alike in that by the rest.
    const auto coarse = [](const Entry& a, const Entry& b) {
        const bool x = a.length < 0;
        const bool y = b.length < 0;
        if (x != y)
            return x;
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return a.prefix2 < b.prefix2;
    };
    const auto fine = [&](const Entry& a, const Entry& b) {
        if (a.length >= 0 && (a.length > 16 || b.length > 16)) {
            if (const int c = compareNoCase(QUtf8StringView(a.text, a.length),
                                            QUtf8StringView(b.text, b.length), 16))
                return c < 0;
        } else if (a.length != b.length) {
            return a.length < b.length;
        }
        return restLess(refs[a.ref], refs[b.ref]);
    };
    std::sort(entries.begin(), entries.end(), coarse);
    for (auto run = entries.begin(); run != entries.end();) {
        auto end = run + 1;
        while (end != entries.end() && !coarse(*run, *end))
            ++end;
        if (end - run > 1)
            std::sort(run, end, fine);
        run = end;
    }

    // The rows in that order, each value as the statement would have given it.
    std::vector<ty3::FieldType> types;
    for (int c = 0; c < fittedRows.columnCount(); ++c)
        types.push_back(fittedRows.columnType(c));
    Result out;
    out.rows = RowStore(types);
    RowStore& rows = out.rows;
    // The descriptions of the list's rows stay where the list holds them.
    const RowStore& listHeld = list.heldRows();
    const int listHeldText = list.heldColumn(listText);
    rows.shareTextsOf(listHeld);
    const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
    const auto appendValue = [&](int c, const QVariant& v) {
        if (v.isValid() && !v.isNull())
            rows.appendRaw(c, v, support);
    };
    const QByteArray machine = QByteArrayLiteral("MACHINE");
    for (const Entry& e : entries) {
        const Ref& ref = refs[e.ref];
        const int r = ref.row;
        qint64 n = 0;
        QUtf8StringView t;
        if (ref.fitted) {
            for (int c = 0; c < 6; ++c) {
                if (fittedRows.numberAt(r, c, &n))
                    rows.appendInteger(c, n, support);
                else if (fittedRows.textAt(r, c, &t))
                    rows.appendUtf8(c, t.data(), t.size(), support);
                else
                    appendValue(c, fittedRows.value(r, c));
            }
            rows.endRow();
            continue;
        }
        if (list.numberAt(r, listId, &n))
            rows.appendInteger(cId, n, support);
        else
            appendValue(cId, list.valueAt(r, listId));
        if (listHeldText >= 0)
            rows.appendValueOf(cText, listHeld, r, listHeldText, support);
        else if (e.length >= 0)
            rows.appendUtf8(cText, e.text, e.length, support);
        rows.appendUtf8(cType, machine.constData(), machine.size(), support);
        if (list.textAt(r, listType, &t))
            rows.appendUtf8(cItemType, t.data(), t.size(), support);
        else
            appendValue(cItemType, list.valueAt(r, listType));
        if (ref.hasImage)
            rows.appendInteger(cImage, ref.image, support);
        rows.endRow();
    }
    out.fields = std::move(fitted.fields);
    return out;
}

} // namespace

TdmExplorer::TdmExplorer(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmExplorer"));
    DataSet* TdmExplorer::*const queries[] = {
        &TdmExplorer::qryNetworkExplorer,  &TdmExplorer::qryMachineExplorer,
        &TdmExplorer::qrySoftwareExplorer, &TdmExplorer::qryContactExplorer,
        &TdmExplorer::qryServicors,        &TdmExplorer::qryActivityExplorer};
    DataSource* TdmExplorer::*const sources[] = {
        &TdmExplorer::srcNetworkExplorer,  &TdmExplorer::srcMachineExplorer,
        &TdmExplorer::srcSoftwareExplorer, &TdmExplorer::srcContactExplorer,
        &TdmExplorer::srcServicors,        &TdmExplorer::srcActivityExplorer};
    int i = 0;
    for (const QueryText& q : kQueries) {
        const QString name = QString::fromLatin1(q.name);
        auto* ds = name == QLatin1String("qryMachineExplorer")
                       ? new TMachineExplorerQuery(name, this)
                       : new DataSet(name, this);
        ds->setSql(QString::fromLatin1(q.sql));
        ds->setReadOnly(true);
        for (const auto& [field, type] : q.types)
            ds->setFieldType(QString::fromLatin1(field), type);
        this->*queries[i] = ds;
        this->*sources[i] = new DataSource(QString::fromLatin1(q.source), ds, this);
        ++i;
    }
    if (!dmExplorer)
        dmExplorer = this;
}

TdmExplorer::~TdmExplorer()
{
    DataModuleDestroy();
    if (dmExplorer == this)
        dmExplorer = nullptr;
}

QList<DataSet*> TdmExplorer::dataSets() const
{
    return {qryNetworkExplorer, qryMachineExplorer, qrySoftwareExplorer,
            qryContactExplorer, qryServicors,       qryActivityExplorer};
}

QString TdmExplorer::ActivitySql()
{
    return QStringList{
        QStringLiteral("SELECT "),
        QStringLiteral("Service.ID, TaskID AS ParentID, Description,'SERVICE' AS Type, 0 AS "
                       "ImageIndex  From Service "),
        QStringLiteral("Where Service.Archive=") + SQL_FALSE() +
            QStringLiteral(" AND Service.Closed=") + SQL_FALSE() + QLatin1Char(' '),
        QStringLiteral("UNION SELECT "),
        QStringLiteral("Tasks.ID, ServiceID AS ParentID, Description, 'TASK' AS Type, 1 AS "
                       "ImageIndex   FROM Tasks "),
        QStringLiteral("Where Tasks.Archive=") + SQL_FALSE() +
            QStringLiteral(" AND Tasks.Closed=") + SQL_FALSE() + QStringLiteral(" AND ") +
            QStringLiteral("(Tasks.ActivationDate Is NULL or Tasks.ActivationDate<") + SQL_DATE() +
            QStringLiteral(") "),
        QStringLiteral("ORDER BY Description; "),
    }
        .join(QLatin1Char('\n'));
}

QString TdmExplorer::MachineTreeSql(bool AShowName, bool AFittedOnly)
{
    const QString no = SQL_FALSE();
    QStringList lines{
        QStringLiteral("SELECT"),
        QStringLiteral("Parts.ID, Parts.AttachmentID, Parts.Description AS Description, 'PART' "
                       "AS Type, Parts.Type AS ItemType, PartTypes.ImageIndex"),
        QStringLiteral("FROM Parts LEFT JOIN PartTypes ON Parts.Type = PartTypes.Description"),
        QStringLiteral("Where (AttachmentID Is Not Null) AND (Parts.Archive=%1) AND "
                       "(Parts.Template=%1)")
            .arg(no),
        QStringLiteral("UNION SELECT"), QStringLiteral("Machines.ID, AttachmentID,"),
        AShowName ? QStringLiteral("Machines.Name AS Description,")
                  : QStringLiteral("Machines.Description,"),
        QStringLiteral("'MACHINE' AS Type, Machines.Type AS ItemType, MachineTypes.ImageIndex"),
        QStringLiteral("FROM Machines LEFT JOIN MachineTypes ON Machines.Type = "
                       "MachineTypes.Description"),
        // Few machines are fitted in another: the file engine is told so, and then looks them
        // up by their index instead of reading every machine.
        AFittedOnly && TY3_Dialect().engine() == ty3::Engine::Sqlite
            ? QStringLiteral("Where likelihood(Machines.AttachmentID Is Not Null, 0.0625) AND "
                             "(Machines.Archive=%1) AND (Machines.Template=%1)")
                  .arg(no)
        : AFittedOnly
            ? QStringLiteral("Where (Machines.AttachmentID Is Not Null) AND "
                             "(Machines.Archive=%1) AND (Machines.Template=%1)")
                  .arg(no)
            : QStringLiteral("Where (Machines.Archive=%1) AND (Machines.Template=%1)").arg(no)};
    if (!AFittedOnly)
        lines << QStringLiteral("ORDER BY Description;");
    return TY3_TextOrder(lines.join(QLatin1Char('\n')), TY3_Dialect());
}

void TdmExplorer::AwaitMachineList()
{
    m_awaitMachineList = true;
}

void TdmExplorer::UseMachineList(DataSet* AList)
{
    auto* tree = static_cast<TMachineExplorerQuery*>(qryMachineExplorer);
    tree->setList(AList);
    const bool awaited = m_awaitMachineList;
    m_awaitMachineList = false;
    if (awaited && !tree->isOpen())
        tree->open();
}

void TdmExplorer::DataModuleCreate()
{
    qryActivityExplorer->setSql(ActivitySql());
    for (DataSet* ds : dataSets())
        ds->setSql(TY3_TextOrder(TY3_ApplyPlaceholders(ds->sql()), TY3_Dialect()));
    static_cast<TMachineExplorerQuery*>(qryMachineExplorer)
        ->setModuleSql(qryMachineExplorer->sql());
    for (DataSet* ds : dataSets()) {
        // Opened from the machines list once that is read (see AwaitMachineList()).
        if (ds != qryMachineExplorer || !m_awaitMachineList)
            ds->open();
    }
    if (!dmRefresh)
        return;
    for (const Registration& r : kRegistrations)
        FRegistrations.Add(dmRefresh->*r.speaker, this->*r.query);
}

void TdmExplorer::DataModuleDestroy()
{
    FRegistrations.RemoveAll();
    for (DataSet* ds : dataSets())
        ds->close();
}

#include "tessaly/Data_Explorer.h"

#include "api/Dialect.h"
#include "api/TY3_API_DataRefresh.h"
#include "api/TY3_Constants.h"
#include "platform/core/HugePages.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Sql.h"

#include <QHash>
#include <QPointer>
#include <QSqlRecord>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

/// Eight bytes with the ASCII letters among them in lower case, all at once: a byte is a capital
/// when its high bit is clear and its low seven bits lie from 'A' to 'Z' (no sum below carries
/// into the next byte).
std::uint64_t foldedWord(std::uint64_t x)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t low = x & (0x7f * ones);
    const std::uint64_t fromA = low + (0x80 - 'A') * ones; // high bit: at least 'A'
    const std::uint64_t pastZ = low + (0x7f - 'Z') * ones; // high bit: past 'Z'
    const std::uint64_t capital = fromA & ~pastZ & ~x & (0x80 * ones);
    return x | (capital >> 2);
}

/// Eight bytes of a text from `from` on, folded, as one number that orders as they do (bytes
/// past its end count as zeros).
std::uint64_t prefixOf(const char* text, qsizetype size, qsizetype from)
{
    unsigned char bytes[8] = {};
    if (from < size)
        std::memcpy(bytes, text + from, std::size_t(std::min<qsizetype>(8, size - from)));
    return foldedWord(qFromBigEndian<quint64>(bytes));
}

/// A row of the machine tree as it is sorted: its description, sixteen bytes of it folded as two
/// numbers that order as those bytes do (the first sixteen at first: descriptions often begin
/// alike, "Printer 12", "Printer 13", and the sort then seldom reads the texts themselves), and
/// the row it comes from: a row of the list with one picture of its type, or a fitted one.
struct SortEntry {
    std::uint64_t prefix;
    std::uint64_t prefix2;
    const char* text;    // the description, UTF-8
    std::int32_t length; // its bytes, -1 for Null
    std::int32_t row;
    std::int32_t image;
    bool fitted;
    bool hasImage;
};

// A million entries take tens of MB: where each small page is a fault of its own the first
// touch of them costs more than the sort.
using SortEntries = ty3::HugeVector<SortEntry>;

bool keyLess(const SortEntry& a, const SortEntry& b)
{
    return a.prefix != b.prefix ? a.prefix < b.prefix : a.prefix2 < b.prefix2;
}

bool keySame(const SortEntry& a, const SortEntry& b)
{
    return a.prefix == b.prefix && a.prefix2 == b.prefix2;
}

void setKey(SortEntry& e, qsizetype from)
{
    e.prefix = prefixOf(e.text, e.length, from);
    e.prefix2 = prefixOf(e.text, e.length, from + 8);
}

/// Runs work(0) ... work(count - 1) at once, on threads of their own and this one, and returns
/// when all are done; what one of them threw is thrown then. A thread the system refuses leaves
/// its work to this one.
template <typename Work> void inParallel(int count, const Work& work)
{
    if (count <= 0)
        return;
    std::vector<std::exception_ptr> failed(static_cast<std::size_t>(count));
    const auto run = [&](int i) {
        try {
            work(i);
        } catch (...) {
            failed[std::size_t(i)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads; // joined when they go, whatever happens
        threads.reserve(std::size_t(count));
        for (int i = 1; i < count; ++i) {
            try {
                threads.emplace_back(run, i);
            } catch (const std::system_error&) {
                run(i);
            }
        }
        run(0);
    }
    for (const std::exception_ptr& e : failed) {
        if (e)
            std::rethrow_exception(e);
    }
}

/// How many threads a sort of `n` entries takes: one for a small one, else up to four.
int sortThreads(std::size_t n)
{
    if (n < 32768)
        return 1;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

/// Beyond this many bytes alike, texts are compared byte by byte rather than by further keys.
constexpr qsizetype kKeyedBytes = 256;

/// Orders entries (no Null among them) whose texts are alike, folded, in their first `depth`
/// bytes as the file engine orders texts (byte by byte with ASCII letters folded, then the
/// shorter first), and entries of the same text by `restLess`. Bytes past a text's end count as
/// zeros in the keys: where the keys cannot tell two texts apart, one is the beginning of the
/// other, and the shorter comes first.
template <typename RestLess>
void sortAlike(SortEntry* first, SortEntry* last, qsizetype depth, const RestLess& restLess)
{
    if (std::all_of(first, last, [depth](const SortEntry& e) { return e.length <= depth; })) {
        std::sort(first, last, [&](const SortEntry& a, const SortEntry& b) {
            return a.length != b.length ? a.length < b.length : restLess(a, b);
        });
        return;
    }
    if (depth >= kKeyedBytes) {
        std::sort(first, last, [&](const SortEntry& a, const SortEntry& b) {
            if (const int c = compareNoCase(QUtf8StringView(a.text, a.length),
                                            QUtf8StringView(b.text, b.length), depth))
                return c < 0;
            return restLess(a, b);
        });
        return;
    }
    for (SortEntry* e = first; e != last; ++e)
        setKey(*e, depth);
    std::sort(first, last, keyLess);
    for (SortEntry* run = first; run != last;) {
        SortEntry* end = run + 1;
        while (end != last && keySame(*run, *end))
            ++end;
        if (end - run > 1)
            sortAlike(run, end, depth + 16, restLess);
        run = end;
    }
}

/// Orders the entries as the file engine orders their texts (Null first), and entries of the
/// same text by `restLess`, which must order them totally: the order is then the one and only.
/// `restLess` may run on several threads at once. Every entry's first key is set (setKey(e, 0)).
template <typename RestLess> void sortEntries(SortEntries& entries, const RestLess& restLess)
{
    SortEntry* const all = entries.data();
    SortEntry* const first =
        std::partition(all, all + entries.size(), [](const SortEntry& e) { return e.length < 0; });
    std::sort(all, first, restLess);
    SortEntry* const last = all + entries.size();
    const auto n = std::size_t(last - first);

    // By the first key (on one thread: parts sorted on several and merged cost more than they
    // save, in time and in memory, on a machine with other work to do).
    std::sort(first, last, keyLess);

    // Then each run of entries alike in that key by the rest of their texts; a big run is a
    // task of its own, small ones go in batches, and the threads take the tasks in turn.
    std::vector<std::pair<std::size_t, std::size_t>> tasks; // runs of [begin, end)
    std::vector<std::size_t> runEnds;                       // the runs of each task
    std::vector<std::size_t> runBegins;
    constexpr std::size_t kBatch = 4096;
    std::size_t batched = 0;
    for (std::size_t run = 0; run < n;) {
        std::size_t end = run + 1;
        while (end < n && keySame(first[run], first[end]))
            ++end;
        if (end - run > 1) {
            if (tasks.empty() || end - run >= kBatch || batched >= kBatch) {
                tasks.emplace_back(runBegins.size(), runBegins.size());
                batched = 0;
            }
            runBegins.push_back(run);
            runEnds.push_back(end);
            ++tasks.back().second;
            batched += end - run;
            if (end - run >= kBatch)
                batched = kBatch; // the next run starts a task of its own
        }
        run = end;
    }
    std::atomic<std::size_t> next{0};
    inParallel(std::min(sortThreads(n), int(tasks.size())), [&](int) {
        for (std::size_t t = next++; t < tasks.size(); t = next++) {
            for (std::size_t r = tasks[t].first; r < tasks[t].second; ++r)
                sortAlike(first + runBegins[r], first + runEnds[r], 16, restLess);
        }
    });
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
    ~TMachineExplorerQuery() override { dropAhead(); }

    void setList(DataSet* list) { m_list = list; }
    DataSet* list() const { return m_list.data(); }
    /// The statement the module gave the tree (descriptions), as it stands after creation.
    void setModuleSql(const QString& sql) { m_moduleSql = sql; }

    /// Starts building the rows from `list` on a thread of its own, for the next open to take;
    /// false when they cannot be built from the list (the open then reads as it would). Until
    /// the build is done the list's rows must stay as they are: a change of the list (a reset,
    /// an edit, a row added or taken away) waits for it and drops what it built.
    bool buildAhead(DataSet* list);
    /// Waits for a build started ahead; its rows stay for the next open (unless the list changes
    /// first).
    void finishAhead() noexcept;

protected:
    Result fetch() override;

private:
    /// The columns after the description, in the order the statement's union orders by them.
    struct Rest {
        qint64 id = 0;
        std::optional<qint64> attachment;
        QByteArray type;
        std::optional<QByteArray> itemType; // folded
        std::optional<qint64> image;
    };

    /// What the rows are built from, read on the caller's thread: where the list holds its
    /// rows and the types' pictures; then the machines and parts fitted in another with the
    /// result's store (sharing the list's texts), given while a build on another thread may
    /// already be putting the list's rows in order.
    struct Sources {
        const RowStore* held = nullptr;
        int listId = -1;
        int listText = -1;
        int listType = -1;
        int listAttachment = -1;
        int listArchive = -1;
        int listTemplate = -1;
        QHash<QByteArray, std::vector<std::optional<qint64>>> images;

        void giveFitted(Result fitted, Result out);
        /// No fitted rows come: the rows are not built from the list.
        void refuseFitted();
        /// Waits for the fitted rows and the result's store; false when they were refused.
        bool awaitFitted();
        Result fitted;
        Result out;

    private:
        std::mutex m_mutex;
        std::condition_variable m_ready;
        bool m_given = false;
        bool m_refused = false;
    };

    /// A build started ahead.
    struct Ahead {
        QString sql; // the statement it stands for
        Sources sources;
        std::optional<Result> result;
        std::exception_ptr failed;
        std::thread thread;
    };

    /// Whether the rows can be built from the list, and from which of its columns (names or
    /// descriptions); std::nullopt where the statement must be run.
    std::optional<bool> fromListAs() const;
    Result fromList(const DataSet& list, bool names);
    /// Sets what the list gives; false where the rows cannot be built from it.
    static bool listSources(const DataSet& list, bool names, Sources& sources);
    /// Reads the fitted rows and gives them; false (and refused) where their columns are not
    /// the statement's.
    bool fittedSources(bool names, Sources& sources);
    /// Reads only `sources` (the list's rows, the fitted rows): it may run on any thread.
    /// std::nullopt when the fitted rows were refused.
    static std::optional<Result> build(Sources& sources);
    /// The build started ahead, done, and no longer watching the list.
    std::unique_ptr<Ahead> takeAhead() noexcept;
    void dropAhead() noexcept;

    QPointer<DataSet> m_list;
    QString m_moduleSql;
    std::unique_ptr<Ahead> m_ahead;
    QList<QMetaObject::Connection> m_aheadWatch;
};

std::optional<bool> TMachineExplorerQuery::fromListAs() const
{
    const DataSet* list = m_list.data();
    const QSqlDatabase db = database();
    if (!list || !list->isOpen() || list->state() != State::Browse || !db.isOpen() ||
        list->database().connectionName() != db.connectionName() ||
        ty3::Dialect::forDatabase(db).engine() != ty3::Engine::Sqlite)
        return std::nullopt;
    if (sql() == m_moduleSql || sql() == TdmExplorer::MachineTreeSql(false, false))
        return false;
    if (sql() == TdmExplorer::MachineTreeSql(true, false))
        return true;
    return std::nullopt;
}

DataSet::Result TMachineExplorerQuery::fetch()
{
    if (const std::unique_ptr<Ahead> ahead = takeAhead()) {
        if (ahead->sql == sql() && fromListAs()) {
            if (ahead->failed)
                std::rethrow_exception(ahead->failed);
            if (ahead->result)
                return std::move(*ahead->result);
        }
    }
    const std::optional<bool> names = fromListAs();
    return names ? fromList(*m_list, *names) : DataSet::fetch();
}

bool TMachineExplorerQuery::buildAhead(DataSet* list)
{
    dropAhead();
    setList(list);
    const std::optional<bool> names = fromListAs();
    if (!names)
        return false;
    auto ahead = std::make_unique<Ahead>();
    ahead->sql = sql();
    Ahead* const a = ahead.get();
    if (!listSources(*list, *names, a->sources))
        return false;
    try {
        a->thread = std::thread([a] {
            try {
                a->result = build(a->sources);
            } catch (...) {
                a->failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    // The fitted rows are read here meanwhile. Whatever keeps them from coming leaves the tree
    // to be opened as it would be, which reads them again and says what failed.
    bool given = false;
    try {
        given = fittedSources(*names, a->sources);
    } catch (...) {
        a->sources.refuseFitted();
    }
    if (!given) {
        a->thread.join();
        return false;
    }
    m_ahead = std::move(ahead);
    const auto drop = [this] { dropAhead(); };
    m_aheadWatch = {connect(list, &DataSet::aboutToReset, this, drop),
                    connect(list, &DataSet::stateChanged, this, drop),
                    connect(list, &DataSet::aboutToInsertRow, this, drop),
                    connect(list, &DataSet::aboutToRemoveRow, this, drop)};
    return true;
}

void TMachineExplorerQuery::finishAhead() noexcept
{
    if (m_ahead && m_ahead->thread.joinable())
        m_ahead->thread.join();
}

std::unique_ptr<TMachineExplorerQuery::Ahead> TMachineExplorerQuery::takeAhead() noexcept
{
    finishAhead();
    for (const QMetaObject::Connection& c : std::as_const(m_aheadWatch))
        disconnect(c);
    m_aheadWatch.clear();
    return std::move(m_ahead);
}

void TMachineExplorerQuery::dropAhead() noexcept
{
    takeAhead();
}

void TMachineExplorerQuery::Sources::giveFitted(Result rows, Result store)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        fitted = std::move(rows);
        out = std::move(store);
        m_given = true;
    }
    m_ready.notify_all();
}

void TMachineExplorerQuery::Sources::refuseFitted()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_refused = true;
    }
    m_ready.notify_all();
}

bool TMachineExplorerQuery::Sources::awaitFitted()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return m_given || m_refused; });
    return m_given;
}

DataSet::Result TMachineExplorerQuery::fromList(const DataSet& list, bool names)
{
    Sources sources;
    if (!listSources(list, names, sources) || !fittedSources(names, sources))
        return DataSet::fetch();
    return *build(sources);
}

bool TMachineExplorerQuery::listSources(const DataSet& list, bool names, Sources& sources)
{
    // The list's rows are read where it holds them, without a QVariant for each value.
    const RowStore& held = list.heldRows();
    const auto heldColumn = [&](const char* name) {
        return list.heldColumn(list.fieldIndex(QString::fromLatin1(name)));
    };
    sources.held = &held;
    sources.listId = heldColumn("ID");
    sources.listText = heldColumn(names ? "Name" : "Description");
    sources.listType = heldColumn("Type");
    // A row the list holds as posted but not yet read again may have left it (fitted in another
    // machine, archived, made a template): the statement would not give it.
    sources.listAttachment = heldColumn("AttachmentID");
    sources.listArchive = heldColumn("Archive");
    sources.listTemplate = heldColumn("Template");
    if (sources.listId < 0 || sources.listText < 0 || sources.listType < 0 ||
        sources.listAttachment < 0 || sources.listArchive < 0 || sources.listTemplate < 0 ||
        held.rowCount() != list.recordCount())
        return false;

    // The pictures of the types, by the type's text as the join matches it (case-blind), each
    // picture once, Null first.
    QHash<QByteArray, std::vector<std::optional<qint64>>>& images = sources.images;
    for (const QSqlRecord& r : ty3::sql::rows(
             list.database(), QStringLiteral("SELECT Description, ImageIndex FROM MachineTypes"))) {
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
    return true;
}

bool TMachineExplorerQuery::fittedSources(bool names, Sources& sources)
{
    // The machines and parts fitted in another, typed as the whole statement types them.
    Result fitted = fetchStatement(TdmExplorer::MachineTreeSql(names, true));
    const RowStore& fittedRows = fitted.rows;
    static const char* const kColumns[] = {"ID",   "AttachmentID", "Description",
                                           "Type", "ItemType",     "ImageIndex"};
    bool fits = fitted.fields.size() == 6 && fittedRows.columnCount() == 6;
    for (int c = 0; fits && c < 6; ++c)
        fits = fitted.fields[std::size_t(c)].name.compare(QLatin1String(kColumns[c]),
                                                          Qt::CaseInsensitive) == 0;
    if (!fits) {
        sources.refuseFitted();
        return false;
    }
    // The rows in the statement's order are stored where the list's descriptions stay where
    // the list holds them (the list is told so here: the build only reads it).
    std::vector<ty3::FieldType> types;
    for (int c = 0; c < fittedRows.columnCount(); ++c)
        types.push_back(fittedRows.columnType(c));
    Result out;
    out.rows = RowStore(types);
    out.rows.shareTextsOf(*sources.held);
    sources.giveFitted(std::move(fitted), std::move(out));
    return true;
}

std::optional<DataSet::Result> TMachineExplorerQuery::build(Sources& sources)
{
    const RowStore& held = *sources.held;
    const int listId = sources.listId;
    const int listText = sources.listText;
    const int listType = sources.listType;
    const int listAttachment = sources.listAttachment;
    const int listArchive = sources.listArchive;
    const int listTemplate = sources.listTemplate;
    const QHash<QByteArray, std::vector<std::optional<qint64>>>& images = sources.images;
    enum { cId, cAttachment, cText, cType, cItemType, cImage };

    // Texts not held in a list's blocks (very long ones), kept while the rows are sorted.
    std::deque<QByteArray> longTexts;
    const auto textOf = [&](bool inBlocks, QUtf8StringView* text, const QVariant& value) {
        if (inBlocks)
            return true;
        if (value.isNull() || !value.isValid())
            return false;
        longTexts.push_back(value.toString().toUtf8());
        *text = QUtf8StringView(longTexts.back().constData(), longTexts.back().size());
        return true;
    };
    const std::vector<std::optional<qint64>> none;
    QByteArray key;
    // A type repeats from row to row, and a short text that repeats is held once: the last
    // text's pictures serve again while the type is the same text.
    const char* lastType = nullptr;
    qsizetype lastTypeSize = -1;
    const std::vector<std::optional<qint64>>* lastPictures = &none;
    const auto picturesOf = [&](int row) -> const std::vector<std::optional<qint64>>& {
        QUtf8StringView type;
        QByteArray whole;
        const bool inBlocks = held.textAt(row, listType, &type);
        if (inBlocks && type.data() == lastType && type.size() == lastTypeSize)
            return *lastPictures;
        if (!inBlocks) {
            const QVariant v = held.value(row, listType);
            if (v.isNull() || !v.isValid())
                return none;
            whole = v.toString().toUtf8();
            type = QUtf8StringView(whole.constData(), whole.size());
        }
        key.resize(type.size());
        for (qsizetype i = 0; i < type.size(); ++i)
            key[i] = char(folded(static_cast<unsigned char>(type.data()[i])));
        const auto found = images.constFind(key);
        const std::vector<std::optional<qint64>>& pictures = found == images.cend() ? none : *found;
        if (inBlocks) {
            lastType = type.data();
            lastTypeSize = type.size();
            lastPictures = &pictures;
        }
        return pictures;
    };
    // A flag as value().toBool() reads it.
    const auto isSet = [&](int row, int column) {
        bool flag = false;
        qint64 n = 0;
        if (held.flagAt(row, column, &flag))
            return flag;
        if (held.numberAt(row, column, &n))
            return n != 0;
        return held.value(row, column).toBool();
    };

    SortEntries entries;
    const int listRows = held.rowCount();
    // Room for the fitted rows too, as many as one in eight machines, before they are known.
    entries.reserve(std::size_t(listRows) + std::size_t(listRows) / 8 + 64);
    const auto add = [&](QUtf8StringView text, bool hasText, int row, std::int32_t image,
                         bool fitted, bool hasImage) {
        SortEntry e{0,
                    0,
                    hasText ? text.data() : nullptr,
                    hasText ? std::int32_t(text.size()) : -1,
                    row,
                    image,
                    fitted,
                    hasImage};
        if (hasText)
            setKey(e, 0);
        entries.push_back(e);
    };
    for (int r = 0; r < listRows; ++r) {
        if (!held.isNullAt(r, listAttachment) || isSet(r, listArchive) || isSet(r, listTemplate))
            continue;
        QUtf8StringView text;
        const bool inBlocks = held.textAt(r, listText, &text);
        const bool hasText =
            textOf(inBlocks, &text, inBlocks ? QVariant() : held.value(r, listText));
        const std::vector<std::optional<qint64>>& pictures = picturesOf(r);
        if (pictures.empty())
            add(text, hasText, r, 0, false, false);
        for (const std::optional<qint64>& image : pictures)
            add(text, hasText, r, std::int32_t(image.value_or(0)), false, image.has_value());
    }
    if (!sources.awaitFitted())
        return std::nullopt;
    const RowStore& fittedRows = sources.fitted.rows;
    for (int r = 0; r < fittedRows.rowCount(); ++r) {
        QUtf8StringView text;
        const bool inBlocks = fittedRows.textAt(r, cText, &text);
        const bool hasText =
            textOf(inBlocks, &text, inBlocks ? QVariant() : fittedRows.value(r, cText));
        add(text, hasText, r, 0, true, false);
    }

    // Rows with the same description are rare: the rest of their columns is read only for them.
    // This runs on the sort's threads: it only reads the stores.
    const auto numberOf = [](const QVariant& v) {
        return v.isNull() || !v.isValid() ? std::nullopt : std::optional<qint64>(v.toLongLong());
    };
    const auto foldedOf = [](const QVariant& v) {
        return v.isNull() || !v.isValid()
                   ? std::nullopt
                   : std::optional<QByteArray>(foldedBytes(QUtf8StringView(v.toString().toUtf8())));
    };
    const auto restOf = [&](const SortEntry& ref) {
        Rest rest;
        if (ref.fitted) {
            rest.id = fittedRows.value(ref.row, cId).toLongLong();
            rest.attachment = numberOf(fittedRows.value(ref.row, cAttachment));
            rest.type = fittedRows.value(ref.row, cType).toString().toUtf8();
            rest.itemType = foldedOf(fittedRows.value(ref.row, cItemType));
            rest.image = numberOf(fittedRows.value(ref.row, cImage));
        } else {
            rest.id = held.value(ref.row, listId).toLongLong();
            rest.type = QByteArrayLiteral("MACHINE");
            rest.itemType = foldedOf(held.value(ref.row, listType));
            if (ref.hasImage)
                rest.image = ref.image;
        }
        return rest;
    };
    const auto restLess = [&](const SortEntry& a, const SortEntry& b) {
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
    sortEntries(entries, restLess);

    // The rows in that order, each value as the statement would have given it.
    Result out = std::move(sources.out);
    RowStore& rows = out.rows;
    const ty3::DataSetSupport& support = ty3::DataSetSupport::instance();
    const auto appendValue = [&](int c, const QVariant& v) {
        if (v.isValid() && !v.isNull())
            rows.appendRaw(c, v, support);
    };
    const QByteArray machine = QByteArrayLiteral("MACHINE");
    // Two fitted rows alike in every column (see MachineTreeSql()) are one row of the statement.
    const auto twins = [&](const SortEntry& a, const SortEntry& b) {
        qint64 x = 0;
        qint64 y = 0;
        if (fittedRows.numberAt(a.row, cId, &x) && fittedRows.numberAt(b.row, cId, &y) && x != y)
            return false;
        if ((a.length < 0) != (b.length < 0) ||
            (a.length >= 0 && compareNoCase(QUtf8StringView(a.text, a.length),
                                            QUtf8StringView(b.text, b.length)) != 0))
            return false;
        return !restLess(a, b) && !restLess(b, a);
    };
    const SortEntry* previous = nullptr;
    // The list's rows are taken in the tree's order, far apart in memory: each is asked for a
    // few rows before it is read.
    constexpr std::size_t kPrefetchAhead = 16;
    for (const SortEntry& e : entries) {
        const int r = e.row;
        if (const std::size_t next = std::size_t(&e - entries.data()) + kPrefetchAhead;
            next < entries.size() && !entries[next].fitted)
            held.prefetchRow(entries[next].row);
        qint64 n = 0;
        QUtf8StringView t;
        const bool twin = e.fitted && previous && previous->fitted && twins(*previous, e);
        previous = &e;
        if (twin)
            continue;
        if (e.fitted) {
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
        if (held.numberAt(r, listId, &n))
            rows.appendInteger(cId, n, support);
        else
            appendValue(cId, held.value(r, listId));
        rows.appendValueOf(cText, held, r, listText, support);
        rows.appendUtf8(cType, machine.constData(), machine.size(), support);
        if (held.textAt(r, listType, &t))
            rows.appendUtf8(cItemType, t.data(), t.size(), support);
        else
            appendValue(cItemType, held.value(r, listType));
        if (e.hasImage)
            rows.appendInteger(cImage, e.image, support);
        rows.endRow();
    }
    out.fields = std::move(sources.fitted.fields);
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
        // The fitted rows are read as the joins give them: where one gives a row twice (a
        // type listed twice with one picture), the tree's sort puts the two side by side and
        // keeps one, as a union does, without the engine indexing every row to find them.
        AFittedOnly ? QStringLiteral("UNION ALL SELECT") : QStringLiteral("UNION SELECT"),
        QStringLiteral("Machines.ID, AttachmentID,"),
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

void TdmExplorer::BuildMachineTreeAhead(DataSet* AList)
{
    auto* tree = static_cast<TMachineExplorerQuery*>(qryMachineExplorer);
    if (!m_awaitMachineList || tree->isOpen() || !tree->buildAhead(AList))
        return;
    m_awaitMachineList = false;
    m_machineTreeAhead = true;
}

DataSet* TdmExplorer::MachineTree()
{
    if (m_machineTreeAhead) {
        m_machineTreeAhead = false;
        if (!qryMachineExplorer->isOpen())
            qryMachineExplorer->open();
    }
    return qryMachineExplorer;
}

void TdmExplorer::FinishMachineTree() noexcept
{
    static_cast<TMachineExplorerQuery*>(qryMachineExplorer)->finishAhead();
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
    FinishMachineTree();
    m_machineTreeAhead = false;
    FRegistrations.RemoveAll();
    for (DataSet* ds : dataSets())
        ds->close();
}

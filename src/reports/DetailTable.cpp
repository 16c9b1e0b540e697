/*
 * Serves a detail data set's rows either through its own query on the ID parameter or, once the
 * master has more than kRowsReadOneByOne rows, from a single read of the whole table. The first
 * cached fetch reads every row whose index field is not null and maps each index value to its row
 * numbers. Both are kept until the data set closes. Each later fetch copies the rows under the
 * current ID into a fresh result with the same fields.
 */
#include "reports/DetailTable.h"

#include "platform/data/DataSource.h"

namespace ty3::reports {

DetailTable::DetailTable(const QString& objectName, const QString& tableOrView,
                         const QString& indexField, const QString& columns, QObject* parent)
    : DataSet(objectName, parent),
      m_wholeSql(QStringLiteral("Select %1 From %2 Where %3 Is Not Null Order By ID")
                     .arg(columns, tableOrView, indexField)),
      m_indexField(indexField)
{
    setSql(QStringLiteral("Select %1 From %2 Where %3 = :ID Order By ID")
               .arg(columns, tableOrView, indexField));
    setReadOnly(true);
    // Read again when opened again: the data may have changed meanwhile.
    connect(this, &DataSet::closed, this, [this] {
        m_whole.reset();
        m_rowsByKey.clear();
    });
}

DetailTable::~DetailTable() = default;

namespace {

// Reads a query's whole result as the data sets hold it, without a data set around it.
class WholeRead final : public DataSet {
public:
    WholeRead(const QSqlDatabase& db, const QString& sql) : DataSet(nullptr)
    {
        setDatabase(db);
        setReadOnly(true);
        setSql(sql);
    }
    Result read() { return fetch(); }
};

} // namespace

DataSet::Result DetailTable::fetch()
{
    const DataSource* source = masterSource();
    const DataSet* master = source ? source->dataSet() : nullptr;
    // With no master, or a master of 16 rows or fewer, each fetch runs the query on the ID
    // parameter; a master of 17 rows switches to the cached table.
    if (!master || master->recordCount() <= kRowsReadOneByOne)
        return DataSet::fetch();

    if (!m_whole) {
        auto whole = std::make_unique<Result>(WholeRead(database(), m_wholeSql).read());
        int key = -1;
        // The index column is matched by name, ignoring case; with no match nothing is mapped, and
        // every cached fetch returns the fields with no rows.
        for (std::size_t f = 0; f < whole->fields.size() && key < 0; ++f) {
            if (whole->fields[f].name.compare(m_indexField, Qt::CaseInsensitive) == 0)
                key = int(f);
        }
        for (int r = 0; key >= 0 && r < whole->rows.rowCount(); ++r) {
            qint64 id = 0;
            // Rows for which numberAt fails are left out of the map.
            if (whole->rows.numberAt(r, key, &id))
                m_rowsByKey[id].push_back(r);
        }
        m_whole = std::move(whole);
    }

    Result result;
    result.fields = m_whole->fields;
    std::vector<FieldType> types;
    for (const Field& f : result.fields)
        types.push_back(f.type);
    result.rows = RowStore(types);
    const QVariant id = param(QStringLiteral("ID"));
    if (!id.isValid() || id.isNull())
        return result;
    const auto rows = m_rowsByKey.constFind(id.toLongLong());
    if (rows == m_rowsByKey.cend())
        return result;
    for (const int r : *rows)
        result.rows.appendRowOf(m_whole->rows, r);
    return result;
}

} // namespace ty3::reports

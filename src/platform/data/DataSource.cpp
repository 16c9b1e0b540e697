/*
 * Lets views follow whichever data set a DataSource currently points at by forwarding that set's
 * signals through the source. connectDataSet() adds the source to the data set's m_sources and
 * records each forwarding connection. disconnectDataSet() undoes both, so the two calls stay
 * paired around every change of m_dataSet or of the enabled flag. setDataSet() and setEnabled()
 * bracket each switch with aboutToReset() and then a run of state, reset, row and data signals, so
 * bound views re-read everything. The source also keeps per-editor checks and hand-overs, each
 * tied to a QPointer owner and dropped when that owner is destroyed.
 */
#include "platform/data/DataSource.h"

namespace ty3 {

DataSource::DataSource(QObject* parent) : QObject(parent)
{}

DataSource::DataSource(DataSet* dataSet, QObject* parent) : QObject(parent)
{
    setDataSet(dataSet);
}

DataSource::DataSource(const QString& objectName, QObject* parent) : QObject(parent)
{
    setObjectName(objectName);
}

DataSource::DataSource(const QString& objectName, DataSet* dataSet, QObject* parent)
    : DataSource(objectName, parent)
{
    setDataSet(dataSet);
}

DataSource::~DataSource()
{
    // Takes the source out of the data set's m_sources so the data set no longer lists it.
    disconnectDataSet();
}

void DataSource::addEntryCheck(QObject* owner, std::function<QString()> check)
{
    m_entryChecks.append({owner, std::move(check)});
    // The lambda's context object is this, so the connection goes away if the source dies first.
    // It removes every entry of this owner, along with any whose owner is already null.
    connect(owner, &QObject::destroyed, this, [this, owner] {
        m_entryChecks.removeIf(
            [owner](const EntryCheck& c) { return c.owner.isNull() || c.owner == owner; });
    });
}

QStringList DataSource::entryProblems() const
{
    QStringList out;
    for (const EntryCheck& c : m_entryChecks) {
        // Entries whose owner died but whose removal has not yet run are skipped, as are empty
        // functions.
        if (c.owner.isNull() || !c.check)
            continue;
        const QString problem = c.check();
        if (!problem.isEmpty())
            out.append(problem);
    }
    return out;
}

void DataSource::addEntryCommit(QObject* owner, std::function<void()> commit)
{
    m_entryCommits.append({owner, std::move(commit)});
    connect(owner, &QObject::destroyed, this, [this, owner] {
        m_entryCommits.removeIf(
            [owner](const EntryCommit& c) { return c.owner.isNull() || c.owner == owner; });
    });
}

void DataSource::commitEntries()
{
    // A copy: a hand-over may close the editor that added it.
    const QList<EntryCommit> commits = m_entryCommits;
    for (const EntryCommit& c : commits) {
        // The owner is checked again for each entry, because an earlier hand-over may have
        // destroyed a later one's owner; the copied QPointer then reads null.
        if (!c.owner.isNull() && c.commit)
            c.commit();
    }
}

DataSet* DataSource::dataSet() const
{
    // A disabled source hides its data set, so every caller of dataSet() sees none.
    return m_enabled ? m_dataSet.data() : nullptr;
}

DataSet::State DataSource::state() const
{
    const DataSet* ds = dataSet();
    return ds ? ds->state() : DataSet::State::Inactive;
}

void DataSource::setDataSet(DataSet* dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // aboutToReset() is emitted only when enabled; dataSetChanged() below is always emitted, but
    // it carries nullptr while the source is disabled.
    if (m_enabled)
        emit aboutToReset();
    // Disconnecting before the assignment clears the old set's m_sources entry and connections
    // against the old pointer.
    disconnectDataSet();
    m_dataSet = dataSet;
    if (m_enabled)
        connectDataSet();
    emit dataSetChanged(this->dataSet());
    if (m_enabled) {
        emit stateChanged(state());
        emit reset();
        emit currentRowChanged(dataSet ? dataSet->currentRow() : -1);
        emit dataChanged(-1);
    }
}

void DataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // Unlike setDataSet(), this resets in both directions, because views switch between seeing the
    // data set and seeing none.
    emit aboutToReset();
    m_enabled = enabled;
    if (enabled)
        connectDataSet();
    else
        disconnectDataSet();
    emit dataSetChanged(dataSet());
    emit stateChanged(state());
    emit reset();
    const DataSet* ds = dataSet();
    emit currentRowChanged(ds ? ds->currentRow() : -1);
    emit dataChanged(-1);
}

void DataSource::connectDataSet()
{
    DataSet* ds = m_dataSet.data();
    if (!ds)
        return;
    // Clears entries left by sources that were destroyed, then registers this one.
    ds->m_sources.removeAll(nullptr);
    ds->m_sources.append(this);
    m_connections << connect(ds, &DataSet::stateChanged, this, &DataSource::stateChanged)
                  << connect(ds, &DataSet::aboutToReset, this, &DataSource::aboutToReset)
                  << connect(ds, &DataSet::reset, this, &DataSource::reset)
                  << connect(ds, &DataSet::aboutToInsertRow, this, &DataSource::aboutToInsertRow)
                  << connect(ds, &DataSet::rowInserted, this, &DataSource::rowInserted)
                  << connect(ds, &DataSet::aboutToRemoveRow, this, &DataSource::aboutToRemoveRow)
                  << connect(ds, &DataSet::rowRemoved, this, &DataSource::rowRemoved)
                  << connect(ds, &DataSet::rowChanged, this, &DataSource::rowChanged)
                  << connect(ds, &DataSet::currentRowChanged, this,
                             [this](int row) {
                                 // A move of the current row also raises dataChanged(-1), meaning
                                 // the whole row must be re-read.
                                 emit currentRowChanged(row);
                                 emit dataChanged(-1);
                             })
                  << connect(ds, &DataSet::fieldChanged, this,
                             [this](int field) {
                                 emit fieldChanged(field);
                                 emit dataChanged(field);
                             })
                  << connect(ds, &DataSet::opened, this, &DataSource::opened)
                  << connect(ds, &DataSet::closed, this, &DataSource::closed)
                  << connect(ds, &DataSet::posted, this, &DataSource::posted)
                  << connect(ds, &DataSet::cancelled, this, &DataSource::cancelled)
                  << connect(ds, &DataSet::deleted, this, &DataSource::deleted)
                  << connect(ds, &QObject::destroyed, this, [this] {
                         // The data set is gone: views see none.
                         m_connections.clear();
                         // By now m_dataSet reads null, so state() and dataSet() already report no
                         // data set. The recorded connections were dropped without disconnect()
                         // because their sender is gone.
                         emit aboutToReset();
                         emit dataSetChanged(nullptr);
                         emit stateChanged(DataSet::State::Inactive);
                         emit reset();
                         emit currentRowChanged(-1);
                         emit dataChanged(-1);
                     });
}

void DataSource::disconnectDataSet()
{
    // If the data set was already destroyed, m_dataSet is null and only the recorded connections
    // are cleared.
    if (DataSet* ds = m_dataSet.data())
        ds->m_sources.removeAll(this);
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

} // namespace ty3

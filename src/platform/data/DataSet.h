#pragma once

#include "platform/data/DataSetSupport.h"
#include "platform/data/RowStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ty3 {

class DataSource;

/// A query's rows held in memory with a current row, browse/edit/insert states and the write-back
/// of posted rows to one base table.
///
/// Opening runs the SQL text (the placeholder rule applied, ":name" parameters bound), reads every
/// row and finishes the statement, so an open data set never pins its connection to an old
/// snapshot. Values are typed from the declared columns of the tables the text names (see
/// FieldType), on both engines alike. Field names are matched without regard to case.
///
/// Writing: a post writes only the changed columns of the current row to the base table (the one
/// table after FROM of a plain select, or setUpdateTable()), finding the row by the table's key,
/// by the original values of a keyless table, or as the one row of a single-row table. The
/// original values of the changed columns are part of the condition: when another client changed
/// or removed the row meanwhile, the post fails with a DatabaseError saying so, writes nothing
/// and leaves the data set in its edit state with the user's values. An insert into a table with
/// an autonumber key reads the whole new row back, key included. Lookup and calculated fields
/// are never written.
///
/// Failures throw ty3::DatabaseError (or ty3::UserCancelled from a before-post hook that abandons
/// the post); the data set is then in the state it was in before the call.
///
/// Notification: hooks (one handler each, replaceable, run first) for the events the forms handle;
/// Qt signals for views and editors. While controls are disabled no view signal is emitted; the
/// last enableControls() then emits aboutToReset()/reset() and currentRowChanged() when anything
/// happened meanwhile.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    enum class FieldKind { Data, Lookup, Calculated };

    struct Field {
        QString name;
        FieldType type = FieldType::Unknown;
        FieldKind kind = FieldKind::Data;
        int width = 0;         // characters for text, 0 when unlimited
        bool required = false; // declared NOT NULL
        bool writable = false; // a column of the base table that a post may write
        QString caption;       // how lists head it, from the declaration; empty: its name
        std::optional<NumberRange> range; // a number's bounds, from the declaration
        // Lookup fields only: the key field of this data set, the data set looked in, the field
        // matched there and the field shown.
        QString keyField;
        QPointer<DataSet> lookupDataSet;
        QString lookupKeyField;
        QString lookupResultField;
    };

    /// A position that survives a re-query: the row's key value when the data set has a key
    /// field, else its row number.
    struct Bookmark {
        QVariant key;
        int row = -1;
        bool isValid() const { return row >= 0; }
    };

    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    using Handler = std::function<void(DataSet&)>;
    /// Event handlers, each run before the matching signal. A before-post or before-delete
    /// handler may throw (ty3::UserCancelled abandons the operation quietly); on-new-record may
    /// call cancel() to refuse the insert (append() then returns with the data set browsing).
    /// on-calc-fields sets calculated fields with setValue() for the row it is called on.
    struct Hooks {
        Handler beforePost;
        Handler afterPost;
        Handler afterCancel;
        Handler onNewRecord;
        Handler onCalcFields;
        Handler afterScroll;
        Handler afterOpen;
        Handler beforeDelete;
        Handler afterDelete;
    };

    explicit DataSet(QObject* parent = nullptr);
    /// A data set with an object name (the name the forms give it, e.g. "qryMachines").
    DataSet(const QString& objectName, QObject* parent);
    ~DataSet() override;

    // --- Query ------------------------------------------------------------------------------
    /// The connection; the main connection of the program when never set. Closes the data set.
    void setDatabase(const QSqlDatabase& db);
    QSqlDatabase database() const;
    /// The SQL text as written (":SQLTRUE"/":SQLFALSE" applied only when it is prepared; other
    /// ":name" words outside quotes are parameters). Closes the data set.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    /// The table posts write to; by default the table of a plain single-table select. An empty
    /// name makes the data set read-only.
    void setUpdateTable(const QString& table);
    QString updateTable() const;
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);
    /// For text someone typed that may only read (a report's own query): the data set is
    /// read-only and its statement runs through EngineReader::readGuarded() on its connection,
    /// never through the driver. Closes the data set.
    void setGuarded(bool guarded);
    bool isGuarded() const { return m_guarded; }
    /// The key field rows are found and bookmarked by ("ID" when the result has one and the
    /// base table declares none).
    QString keyField() const;

    /// Parameters, by name without the colon, matched without regard to case.
    QStringList paramNames() const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    /// Master/detail: every parameter named like a field of the master data source's data set
    /// takes that field's value, and the data set re-queries when the master moves to another
    /// row, re-opens, or changes such a field. A detail in edit or insert catches up after its
    /// post or cancel. nullptr detaches it, keeping its rows; nor does a master that closes make
    /// it run again. A re-query that fails keeps the rows and emits requeryFailed().
    void setMasterSource(DataSource* master);
    DataSource* masterSource() const;

    /// Declares a field's type when the declared tables do not tell it (computed columns).
    void setFieldType(const QString& field, FieldType type);
    /// Adds a field showing `resultField` of the row of `lookup` whose `lookupKeyField` equals this
    /// data set's `keyField`; Null when there is none. Declared while the data set is closed.
    void addLookupField(const QString& name, const QString& keyField, DataSet* lookup,
                        const QString& lookupKeyField = QStringLiteral("ID"),
                        const QString& resultField = QStringLiteral("Description"));
    /// Adds a field the on-calc-fields hook fills in. Declared while the data set is closed.
    void addCalculatedField(const QString& name, FieldType type);

    // --- Open and close ---------------------------------------------------------------------
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    /// A data set opened on first use stays closed until something reads it: a lookup field of
    /// another data set showing a value, or openForUse(). A refresh from the refresh bus then
    /// closes it rather than reading it again, so that only a list still in use is read again
    /// (by its next reader).
    void setOpenOnUse(bool onUse);
    bool isOpenOnUse() const { return m_openOnUse; }
    /// With setOpenOnUse(): once read, the data set stays open and a refresh reads it again, as
    /// with any other; until then a refresh leaves it closed. For lists that boxes show.
    void setKeptAfterUse(bool kept) { m_keptAfterUse = kept; }
    bool isKeptAfterUse() const { return m_keptAfterUse; }
    /// Opens a closed data set that is opened on use (a failure throws, as open() does); true
    /// when the data set is open afterwards.
    bool openForUse();
    /// Runs the query again and goes to the first row; a pending edit is posted first (or
    /// cancelled when nothing was changed).
    void requery();
    /// Runs the query again and stays on the row with the same key when it is still there, else
    /// on the first row.
    void refresh();

    // --- Cursor -----------------------------------------------------------------------------
    int recordCount() const { return m_rowCount; }
    /// Changes whenever the rows are replaced as a whole (open, re-query, refresh, close), so that
    /// a view can tell whether it still shows the rows it was built from.
    quint64 generation() const { return m_generation; }
    /// The memory the rows take (see RowStore::bytes()).
    std::size_t rowBytes() const { return m_rows.bytes(); }
    bool isEmpty() const { return m_rowCount == 0; }
    /// The current row's position, -1 when there is none.
    int currentRow() const { return m_current; }
    /// Moving posts a pending edit first (or cancels one with no change).
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);
    /// True after next() at the last row (or with no rows) / prior() at the first.
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    /// Moves to the first row whose field matches; false (and no move) when there is none.
    bool locate(const QString& field, const QVariant& value, LocateOptions options = {});
    /// The row whose field matches, -1 when none; does not move.
    int find(const QString& field, const QVariant& value, LocateOptions options = {}) const;
    /// The value of `resultField` in the first row whose `keyField` equals `key`, without moving.
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) const;
    Bookmark bookmark() const;
    /// Goes to the bookmarked row; false when it is gone.
    bool gotoBookmark(const Bookmark& bookmark);

    // --- Fields -----------------------------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    const Field& field(int index) const { return m_fields[std::size_t(index)]; }
    /// -1 when absent; case-insensitive.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;

    /// The current row's value (Null when there is no current row). Throws DatabaseError for an
    /// unknown field.
    QVariant value(const QString& field) const;
    QVariant value(int fieldIndex) const;
    /// Any row's value, for views; an out-of-range row or field gives an invalid QVariant.
    QVariant valueAt(int row, int fieldIndex) const;
    bool isNull(const QString& field) const;
    /// A text field's value in `row` as the UTF-8 it is held in, without a copy; false when it
    /// is Null or not held so (valueAt() reads it then). Valid until the rows change.
    bool textAt(int row, int fieldIndex, QUtf8StringView* text) const;
    /// A whole-number field's value in `row` without a QVariant; false when it is Null or not
    /// held as a number.
    bool numberAt(int row, int fieldIndex, qint64* number) const;
    /// A money field's value in `row` without a QVariant; false when it is Null or not held as
    /// an amount (valueAt() reads it then).
    bool moneyAt(int row, int fieldIndex, Money* money) const;
    /// The rows as they are held, and where a field lies among their columns (-1 for a field
    /// they do not hold): for a reader that builds rows of its own from them (see
    /// RowStore::shareTextsOf()). Valid until the rows change.
    const RowStore& heldRows() const { return m_rows; }
    int heldColumn(int fieldIndex) const;
    /// Sets a field of the current row; in browse state the data set goes into edit first.
    /// The value is converted to the field's type (an invalid QVariant sets Null). Throws for
    /// lookup fields, read-only data sets and an unconvertible value.
    void setValue(const QString& field, const QVariant& value);
    void setValue(int fieldIndex, const QVariant& value);
    /// The value of the current row before its edit began (Null for an inserted row).
    QVariant oldValue(const QString& field) const;
    /// Whether the edit or insert changed anything, or an editor showing the row holds text
    /// that is no value of its field (see DataSource::addEntryCheck()).
    bool isModified() const;
    /// The messages of the editors showing the row that hold text which is no value of their
    /// field; a post is refused while there is one.
    QStringList entryProblems() const;

    // --- States -----------------------------------------------------------------------------
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    /// Browse -> Edit (no-op in Edit/Insert). Throws DatabaseError when there is no current row
    /// (never turns into an insert); so does setValue() then.
    void edit();
    /// Posts a pending edit, adds a new row at the end and makes it current (Insert), then runs
    /// on-new-record, which may cancel it.
    void append();
    /// Edit/Insert -> Browse, writing the row (see the class comment). No-op in Browse.
    void post();
    /// Edit -> Browse with the original values back; Insert -> Browse without the new row.
    /// No-op in Browse.
    void cancel();
    /// Deletes the current row from the table (an inserted row is only cancelled).
    void remove();
    /// Posts when modified, cancels an unmodified edit.
    void checkBrowseMode();

    /// The edit or insert under way on the current row, taken before a post inside a
    /// transaction, so that restoreEdit() can put it back when the transaction is undone.
    struct PendingEdit {
        State state = State::Browse;
        int row = -1;
        quint64 generation = 0;
        QVariant key; // the row's key value where the data set has a key field
        std::vector<QVariant> values;
        std::vector<QVariant> original;
        std::vector<bool> changed;
        bool modified = false;
        int insertReturnRow = -1;
        bool isValid() const { return state == State::Edit || state == State::Insert; }
    };
    PendingEdit pendingEdit() const;
    /// Puts back an edit or insert whose post was undone with its transaction: the row holds the
    /// user's values again, in the state it was in and with the values read before, so the next
    /// post writes and checks what the first one did. Reads nothing from the database, so it
    /// works on a broken connection too. A data set still editing (its post failed) gets the
    /// values it had back, without what was set for the post; false when the row cannot be found
    /// any more.
    bool restoreEdit(const PendingEdit& edit);

    /// Re-reads, inside the caller's transaction, whether the current row is still in its table
    /// and not marked deleted (archived) by another client since it was read; on the server
    /// engine the row then stays locked until the transaction ends, so that nobody marks it
    /// meanwhile. Throws the DatabaseError of a deleted record when it is gone or marked. Checks
    /// nothing for a row being inserted or a table without a key; a row read with the mark set
    /// is only looked for (it may still be written, as a post may write it).
    void checkRowLive() const;

    // --- Controls ---------------------------------------------------------------------------
    /// Counted: views hear nothing until every disable is matched by an enable.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    Hooks& hooks() { return m_hooks; }
    const Hooks& hooks() const { return m_hooks; }
    /// Runs on-calc-fields for the current row (nothing without a handler).
    void calculateFields();

signals:
    void stateChanged(ty3::DataSet::State state);
    /// A wholesale change follows / has happened: open, close, re-query, catch-up after
    /// enableControls(). Models reset; bound editors re-read the current row.
    void aboutToReset();
    void reset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    /// Values of one row changed (edit, post, cancel, calculated fields); -1 for every row (the
    /// data behind a lookup field changed).
    void rowChanged(int row);
    /// After a move to another row (also to "no row", -1).
    void currentRowChanged(int row);
    /// A field of the current row was set.
    void fieldChanged(int fieldIndex);
    /// After every open, re-query and refresh included (after the after-open hook).
    void opened();
    void closed();
    /// Running the query again for the master's new row failed (the rows are the old ones).
    void requeryFailed(const QString& message);
    /// After a post, cancel or delete, once the hooks have run.
    void posted();
    void cancelled();
    void deleted();

protected:
    /// Storage backend: produce the result (fields with their values by row), and write rows.
    /// The SQL backend is the default; MemDataSet keeps its rows instead.
    struct Result {
        std::vector<Field> fields;
        // A column per field, and may have one per calculated field after them (in the order
        // they were added); missing ones are added Null.
        RowStore rows;
    };
    virtual Result fetch();
    /// What fetch() does, for another statement: its result typed as this data set types its
    /// own (declared tables, declared field types, the driver).
    Result fetchStatement(const QString& statement);
    /// Writes row `row` (values and changed flags by stored field, see storedFields()); an insert
    /// may update `values` (the key, defaults read back).
    virtual void writeInsert(int row, std::vector<QVariant>& values,
                             const std::vector<bool>& changed);
    virtual void writeUpdate(int row, const std::vector<QVariant>& values,
                             const std::vector<QVariant>& original,
                             const std::vector<bool>& changed);
    virtual void writeDelete(int row, const std::vector<QVariant>& values);
    /// The fields held per row (data and calculated fields, lookup fields left out), in the
    /// order of the vectors handed to the write functions.
    std::vector<const Field*> storedFields() const;
    /// Whether posts may write at all (MemDataSet: always).
    virtual bool canWrite() const;

    /// The value as held in memory for a field of this type (conversion of set values).
    static QVariant coerce(const Field& field, const QVariant& value, bool* ok);

private:
    friend class DataSource;
    struct Param {
        QString name;
        QVariant value;
    };

    QString displayName() const;
    void ensureOpen(const char* what) const;
    int requireField(const QString& name) const;
    void checkWritable() const;
    void doOpen(const Bookmark* keep);
    void applyResult(Result result);
    void discardEdit();
    void setCurrent(int row, bool force = false);
    int findBookmark(const Bookmark& bookmark) const;
    /// Where a field of `row` is stored among the rows' columns; -1 for a row or field out of
    /// range, or a field not stored.
    int storedColumnAt(int row, int fieldIndex) const;
    QVariant storedAt(int row, int fieldIndex) const;
    QVariant lookupValue(int row, int fieldIndex) const;
    void calcRow(int row);
    QString whereForRow(const std::vector<QVariant>& original, QVariantList& binds) const;
    /// Whether the deleted mark of `row` was set when it was read (before its edit).
    bool markWasSet(int row) const;
    /// Checks the row of the table with that key as checkRowLive() does.
    void checkLive(const QVariant& key, bool markWasSet) const;
    /// For a post of a row that belongs to a row of the master (a record's custom field, link or
    /// sub-item): checkRowLive() of that master row, found by this data set's parameter named
    /// like the master's key.
    void checkMasterLive() const;
    void rebuildParams();
    void updateParamsFromMaster(bool* changed);
    void onMasterChanged(bool reopened);
    void masterFieldChanged(int fieldIndex);
    void requeryForMaster();
    void catchUpWithMaster();
    bool quiet();
    void emitAboutToReset();
    void emitReset();
    void emitStateChanged();
    void emitRowChanged(int row);

    std::vector<Field> m_fields;
    RowStore m_rows;               // m_stride columns (data, then calculated)
    std::vector<int> m_storeIndex; // field -> position in a row, -1 for lookup fields
    int m_stride = 0;
    int m_rowCount = 0;
    quint64 m_generation = 0;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = State::Inactive;

    // The edit buffer: the current row's values before the edit, and what changed.
    std::vector<QVariant> m_original;
    std::vector<bool> m_changed;
    bool m_modified = false;
    int m_insertReturnRow = -1; // current row before an append

    QString m_sql;
    QString m_connectionName;
    bool m_connectionSet = false;
    QString m_updateTable;
    bool m_updateTableSet = false;
    bool m_readOnly = false;
    bool m_guarded = false;
    bool m_openOnUse = false;
    bool m_keptAfterUse = false;
    // Set when a lookup field could not open this data set on use: no other lookup tries again
    // (at every cell painted) until the data set is opened or closed by someone.
    mutable bool m_useFailed = false;
    TableInfo m_base; // the table posts write to, resolved when the data set opens
    std::vector<Param> m_params;
    QHash<QString, FieldType> m_declaredTypes; // lower-case name -> type
    std::vector<Field> m_extraFields;          // lookup and calculated fields, in order added

    QPointer<DataSource> m_master;
    QList<QMetaObject::Connection> m_masterConnections;
    bool m_masterStale = false;

    bool m_committingEntries = false; // post() is handing editors' entries to the row

    int m_disableCount = 0;
    bool m_pendingReset = false;
    int m_calcRow = -1; // the row on-calc-fields works on, -1: the current row
    bool m_inCalc = false;

    // Per lookup field (by field index): its lookup data set's rows by key, built when first
    // needed and dropped when that data set changes.
    struct LookupMap {
        bool built = false;
        QHash<qint64, QVariant> numbers;
        QHash<QString, QVariant> texts;
    };
    mutable std::vector<LookupMap> m_lookupCache;
    std::vector<int> m_lookupKeyIndex; // by field index: the index of its key field, or -1
    QList<QMetaObject::Connection> m_lookupConnections;

    Hooks m_hooks;
    QList<QPointer<DataSource>> m_sources; // attached sources, for their post handlers
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)

} // namespace ty3

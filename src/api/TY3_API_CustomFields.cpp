// The custom-field routines and their hyperlink twin: one implementation over the two pairs of
// tables.
#include "api/TY3_API_CustomFields.h"
#include "api/TY3_API_Hyperlinks.h"
#include "api/TY3_API_Records.h"

#include "api/Connection.h"
#include "api/RefreshCalls.h"
#include "api/TY3_API_Common.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Sql.h"

namespace {

// Traits for the custom-field pair of tables: the per-record table, the per-type generic table,
// the column holding the text, the listeners to refresh after a rename, and a member pointer to
// the object field that column maps to, so Routines reads and writes it without naming it.
struct CustomFieldTwin {
    using Object = TCustomField;
    using List = TCustomFields;
    static constexpr const char* table = "CustomFields";
    static constexpr const char* genericTable = "GenericFields";
    static constexpr const char* valueColumn = "Value";
    static constexpr ty3::refresh::Speaker speaker = ty3::refresh::Speaker::Custom;
    static constexpr ty3::Value<QString> TCustomField::*value = &TCustomField::FValue;
};

// The same traits for hyperlinks; only the table names, value column, speaker and member differ,
// which is everything Routines varies on.
struct HyperlinkTwin {
    using Object = THyperlink;
    using List = THyperlinks;
    static constexpr const char* table = "Hyperlinks";
    static constexpr const char* genericTable = "GenericLinks";
    static constexpr const char* valueColumn = "Hyperlink";
    static constexpr ty3::refresh::Speaker speaker = ty3::refresh::Speaker::Links;
    static constexpr ty3::Value<QString> THyperlink::*value = &THyperlink::FHyperlink;
};

// Latin-1 conversion of the fixed ASCII trait names.
QString S(const char* text)
{
    return QString::fromLatin1(text);
}

/// The record table of an item-type word; a word outside the fixed list never reaches SQL.
QString tableOf(const QString& itemType)
{
    const QString table = TY3_API_Common_TableFromTypeStr(itemType);
    if (table.isEmpty())
        throw ty3::DatabaseError(QStringLiteral("Unknown item type \"%1\".").arg(itemType));
    return table;
}

// Every routine is written once over a twin's traits. Table and column names come only from the
// traits or from tableOf, while descriptions, item types and IDs are always bound as parameters.
template <typename Twin> struct Routines {
    using Object = typename Twin::Object;
    using List = typename Twin::List;

    static void deleteOne(const ty3::Value<int>& id)
    {
        const QSqlDatabase db = ty3::mainConnection();
        ty3::sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE ID=?").arg(S(Twin::table)),
                       {ty3::toDb(id, ty3::Dialect::forDatabase(db))});
    }

    static void deleteMany(const QString& description, const QString& itemType, bool fromAll,
                           bool fromFuture)
    {
        const QString t = tableOf(itemType);
        QString filter;
        // The flags pick the records: DeleteFromAll false gives the templates whatever
        // DeleteFromFuture says; true with DeleteFromFuture false gives the live records; both
        // true leaves the filter empty, so every row of the table matches. Example: ("Serial",
        // "MACHINE", true, false) deletes Serial fields whose ItemID is a Machines row with
        // Template false, archived or not.
        if (!fromAll)
            filter = QStringLiteral(" WHERE Template=") + SQL_TRUE(); // the templates only
        else if (!fromFuture)
            filter = QStringLiteral(" WHERE Template=") + SQL_FALSE(); // the live records only
        const QSqlDatabase db = ty3::mainConnection();
        // Both deletes share this transaction; commit is reached only when each statement has run
        // without throwing.
        ty3::Transaction tx(db);
        ty3::sql::exec(db,
                       QStringLiteral("DELETE FROM %1 WHERE Description=? AND (ItemID IN "
                                      "(SELECT ID FROM %2%3))")
                           .arg(S(Twin::table), t, filter),
                       {description});
        // The generic definition goes only with DeleteFromFuture, so with DeleteFromAll false and
        // DeleteFromFuture true the templates and the definition lose the field while live records
        // keep it.
        if (fromFuture) {
            ty3::sql::exec(db,
                           QStringLiteral("DELETE FROM %1 WHERE Description=? AND ItemType=?")
                               .arg(S(Twin::genericTable)),
                           {description, itemType});
        }
        tx.commit();
    }

    // A function-local static in a class template exists once per instantiation, so the
    // custom-field and hyperlink texts are built separately, each on its first insert.
    static void insertOne(const Object& object)
    {
        // One text for every call, so a write cache finds its statement at once.
        static const QString sql =
            QStringLiteral("INSERT INTO %1 (ItemID, Description, %2) VALUES (?, ?, ?)")
                .arg(S(Twin::table), S(Twin::valueColumn));
        const QSqlDatabase db = ty3::mainConnection();
        const ty3::Dialect& d = ty3::Dialect::forDatabase(db);
        // Only ItemID, Description and the value are sent; the const object's FId is left as it
        // was.
        ty3::RecordWriteCache::exec(db, sql,
                                    {ty3::toDb(object.FItemId, d),
                                     ty3::toDb(object.FDescription, d),
                                     ty3::toDb(object.*Twin::value, d)});
    }

    static void insertList(const List& list)
    {
        // An empty list returns before a writer work is opened, so the connection is not touched.
        if (list.isEmpty())
            return;
        // All inserts of the list share one WriterWork and are committed together after the last
        // one.
        ty3::WriterWork tx(ty3::mainConnection());
        for (const auto& object : list)
            insertOne(*object);
        tx.commit();
    }

    static void insertMany(Object& object, const QString& itemType, bool toAll, bool toFuture)
    {
        const QString t = tableOf(itemType);
        const QSqlDatabase db = ty3::mainConnection();
        ty3::Transaction tx(db);
        // The generic row is written first, whether or not any record matches below, so a type
        // with no records still gets the definition for later ones.
        if (toFuture) {
            ty3::sql::exec(
                db,
                QStringLiteral("INSERT INTO %1 (ItemType, Description) VALUES (?, ?)")
                    .arg(S(Twin::genericTable)),
                {itemType, ty3::toDb(object.FDescription, ty3::Dialect::forDatabase(db))});
        }
        // AddToAll reaches the live records, AddToFuture the templates future records are made
        // from; both together every record that is not archived, neither none.
        QString sql = QStringLiteral("SELECT ID FROM %1 WHERE Archive=").arg(t) + SQL_FALSE();
        // Example for "MACHINE" with AddToAll true and AddToFuture false: SELECT ID FROM Machines
        // WHERE Archive=<false> AND Template=<false> ORDER BY ID, the live machines only.
        if (!toAll)
            sql += QStringLiteral(" AND Template=") + SQL_TRUE();
        if (!toFuture)
            sql += QStringLiteral(" AND Template=") + SQL_FALSE();
        sql += QStringLiteral(" ORDER BY ID");
        // The loop reuses the caller's object, setting FItemId for each row, so after ORDER BY ID
        // it holds the highest matching ID, or keeps its old value when no row matched.
        for (const QSqlRecord& r : ty3::sql::rows(db, sql)) {
            object.FItemId = r.value(0).toInt();
            insertOne(object);
        }
        tx.commit();
    }

    static std::unique_ptr<Object> fromRecord(const QSqlRecord& r)
    {
        // An empty record stands for no current row and gives nullptr rather than an object of
        // defaults.
        if (r.isEmpty())
            return nullptr;
        auto object = std::make_unique<Object>();
        // Columns are found by name, so a SELECT * with its columns in any order works; the value
        // column comes from the traits and lands in the member the twin's pointer names.
        ty3::fromDb(ty3::column(r, QStringLiteral("Description")), object->FDescription);
        ty3::fromDb(ty3::column(r, QStringLiteral("ID")), object->FId);
        ty3::fromDb(ty3::column(r, QStringLiteral("ItemId")), object->FItemId);
        ty3::fromDb(ty3::column(r, S(Twin::valueColumn)), object.get()->*Twin::value);
        return object;
    }

    static List fromDataSet(const QList<QSqlRecord>& rows)
    {
        List list;
        for (const QSqlRecord& r : rows)
            list.AddItem(fromRecord(r));
        return list;
    }

    static List fromDataSet(ty3::DataSet& ds)
    {
        List list;
        // A closed data set gives an empty list rather than an error.
        if (!ds.isOpen())
            return list;
        // Walking from first to eof leaves the data set's cursor past its last row; a caller that
        // needs its current row must move it back.
        for (ds.first(); !ds.eof(); ds.next())
            list.AddItem(fromRecord(ty3::currentRecord(ds)));
        return list;
    }

    static List withItemID(const ty3::Value<int>& itemId)
    {
        const QSqlDatabase db = ty3::mainConnection();
        return fromDataSet(ty3::sql::rows(
            db, QStringLiteral("SELECT * FROM %1 WHERE ItemID=? ORDER BY ID").arg(S(Twin::table)),
            {ty3::toDb(itemId, ty3::Dialect::forDatabase(db))}));
    }

    static List forType(const QString& itemType)
    {
        List list;
        const QList<QSqlRecord> rows =
            ty3::sql::rows(ty3::mainConnection(),
                           QStringLiteral("SELECT Description FROM %1 WHERE ItemType=?")
                               .arg(S(Twin::genericTable)),
                           {itemType});
        // Only FDescription is filled; ID and ItemId keep the object's defaults, and with no ORDER
        // BY the order is whatever the engine returns.
        for (const QSqlRecord& r : rows) {
            auto object = std::make_unique<Object>();
            ty3::fromDb(r.value(0), object->FDescription);
            list.AddItem(std::move(object));
        }
        return list;
    }

    static bool exists(const QString& description, const QString& itemType)
    {
        // Description and item type must both match exactly as stored; any count above zero,
        // duplicates included, answers true.
        return ty3::sql::scalar(ty3::mainConnection(),
                                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ItemType=? AND "
                                               "Description=?")
                                    .arg(S(Twin::genericTable)),
                                {itemType, description})
                   .toInt() > 0;
    }

    static void rename(const QString& itemType, const QString& oldValue, const QString& newValue)
    {
        // Checked before any statement runs, so a blank or whitespace-only name changes nothing; a
        // name that passes is stored untrimmed.
        if (newValue.trimmed().isEmpty())
            throw ty3::Error(QStringLiteral("Please enter a name for the field."));
        const QSqlDatabase db = ty3::mainConnection();
        ty3::Transaction tx(db);
        // Per-record rows are matched through the Items table by ItemType, not through tableOf,
        // and both updates commit together.
        ty3::sql::exec(db,
                       QStringLiteral("UPDATE %1 SET Description=? WHERE Description=? AND ItemID "
                                      "IN (SELECT ID FROM Items WHERE ItemType=?)")
                           .arg(S(Twin::table)),
                       {newValue, oldValue, itemType});
        ty3::sql::exec(db,
                       QStringLiteral("UPDATE %1 SET Description=? WHERE Description=? AND "
                                      "ItemType=?")
                           .arg(S(Twin::genericTable)),
                       {newValue, oldValue, itemType});
        tx.commit();
        // Listeners are told only after the commit, so they read the new names.
        ty3::refresh::refresh(Twin::speaker);
    }
};

using CF = Routines<CustomFieldTwin>;
using HL = Routines<HyperlinkTwin>;

} // namespace

// Custom fields

void TY3_API_CustomFields_Delete(const ty3::Value<int>& AID)
{
    // Each custom-field routine below passes its arguments unchanged to the CF instantiation.
    CF::deleteOne(AID);
}

void TY3_API_CustomFields_Delete(const QString& ADescription, const QString& AItemType,
                                 bool DeleteFromAll, bool DeleteFromFuture)
{
    CF::deleteMany(ADescription, AItemType, DeleteFromAll, DeleteFromFuture);
}

void TY3_API_CustomFields_New(const TCustomField& ACustomField)
{
    CF::insertOne(ACustomField);
}

void TY3_API_CustomFields_New(const TCustomFields& ACustomFields)
{
    CF::insertList(ACustomFields);
}

void TY3_API_CustomFields_New(TCustomField& ACustomField, const QString& AItemType, bool AddToAll,
                              bool AddToFuture)
{
    CF::insertMany(ACustomField, AItemType, AddToAll, AddToFuture);
}

TCustomFields TY3_API_CustomFields_FromDataSet(const QList<QSqlRecord>& ADataSet)
{
    return CF::fromDataSet(ADataSet);
}

std::unique_ptr<TCustomField> TY3_API_CustomFields_FromRecord(const QSqlRecord& ARecord)
{
    return CF::fromRecord(ARecord);
}

TCustomFields TY3_API_CustomFields_FromDataSet(ty3::DataSet& ADataSet)
{
    return CF::fromDataSet(ADataSet);
}

std::unique_ptr<TCustomField> TY3_API_CustomFields_FromRecord(const ty3::DataSet& ADataSet)
{
    return CF::fromRecord(ty3::currentRecord(ADataSet));
}

TCustomFields TY3_API_CustomFields_WithItemID(const ty3::Value<int>& AItemID)
{
    return CF::withItemID(AItemID);
}

TCustomFields TY3_API_CustomFields_ForType(const QString& AItemType)
{
    return CF::forType(AItemType);
}

bool TY3_API_CustomFields_Exists(const QString& ADescription, const QString& AItemType)
{
    return CF::exists(ADescription, AItemType);
}

void TY3_API_CustomFields_Rename(const QString& AItemType, const QString& AOldValue,
                                 const QString& ANewValue)
{
    CF::rename(AItemType, AOldValue, ANewValue);
}

// Hyperlinks

void TY3_API_Hyperlinks_Delete(const ty3::Value<int>& AID)
{
    // The hyperlink routines mirror the ones above over HL, so a change to Routines affects both.
    HL::deleteOne(AID);
}

void TY3_API_Hyperlinks_Delete(const QString& ADescription, const QString& AItemType,
                               bool DeleteFromAll, bool DeleteFromFuture)
{
    HL::deleteMany(ADescription, AItemType, DeleteFromAll, DeleteFromFuture);
}

void TY3_API_Hyperlinks_New(const THyperlink& AHyperlink)
{
    HL::insertOne(AHyperlink);
}

void TY3_API_Hyperlinks_New(const THyperlinks& AHyperlinks)
{
    HL::insertList(AHyperlinks);
}

void TY3_API_Hyperlinks_New(THyperlink& AHyperlink, const QString& AItemType, bool AddToAll,
                            bool AddToFuture)
{
    HL::insertMany(AHyperlink, AItemType, AddToAll, AddToFuture);
}

THyperlinks TY3_API_Hyperlinks_FromDataSet(const QList<QSqlRecord>& ADataSet)
{
    return HL::fromDataSet(ADataSet);
}

std::unique_ptr<THyperlink> TY3_API_Hyperlinks_FromRecord(const QSqlRecord& ARecord)
{
    return HL::fromRecord(ARecord);
}

THyperlinks TY3_API_Hyperlinks_FromDataSet(ty3::DataSet& ADataSet)
{
    return HL::fromDataSet(ADataSet);
}

std::unique_ptr<THyperlink> TY3_API_Hyperlinks_FromRecord(const ty3::DataSet& ADataSet)
{
    return HL::fromRecord(ty3::currentRecord(ADataSet));
}

THyperlinks TY3_API_Hyperlinks_WithItemID(const ty3::Value<int>& AItemID)
{
    return HL::withItemID(AItemID);
}

THyperlinks TY3_API_Hyperlinks_ForType(const QString& AItemType)
{
    return HL::forType(AItemType);
}

bool TY3_API_Hyperlinks_Exists(const QString& ADescription, const QString& AItemType)
{
    return HL::exists(ADescription, AItemType);
}

void TY3_API_Hyperlinks_Rename(const QString& AItemType, const QString& AOldValue,
                               const QString& ANewValue)
{
    HL::rename(AItemType, AOldValue, ANewValue);
}

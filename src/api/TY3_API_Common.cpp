/*
 * Maps each item-type word, through one fixed table, to its record table and to the Options column
 * that governs confirmation. It also builds SQL text fragments for the configured dialect: escaped
 * literals, quoted identifiers and a LIKE condition that matches a literal substring. The
 * confirmation check reads the first Options row of the main connection, so a database without
 * that row makes it throw rather than answer.
 */
#include "api/TY3_API_Common.h"

#include "api/Connection.h"
#include "api/TY3_Constants.h"
#include "platform/core/Errors.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "platform/data/Sql.h"

namespace {

// One row of the item-type table; the strings are literals with static storage, so pointers to
// them stay valid for the whole run.
struct ItemTypeInfo {
    const char* word;
    const char* table;
    const char* confirmFlag; // nullptr: never confirmed
};

constexpr ItemTypeInfo kItemTypes[] = {
    {"CONTACT", "Contacts", "Comfirm_Delete_Individuals"},
    {"JOURNAL", "Journal", "Comfirm_Delete_Journal"},
    {"MACHINE", "Machines", "Comfirm_Delete_Machines"},
    {"MEDIUM", "Media", "Comfirm_Delete_Media"},
    {"MISCELLANY", "Miscellany", "Comfirm_Delete_Miscellany"},
    {"NETWORK", "Networks", "Comfirm_Delete_Networks"},
    {"NETWORK_INSTALL", "NetworkInstalls", "Comfirm_Delete_NetworkInstalls"},
    {"ORGANISATION", "Organisations", "Comfirm_Delete_Organisations"},
    {"PART", "Parts", "Comfirm_Delete_Parts"},
    {"SERVICE", "Service", "Comfirm_Delete_Service"},
    {"SOFTWARE_INSTALL", "SoftwareInstalls", "Comfirm_Delete_SoftwareInstalls"},
    {"SOFTWARE_PACKAGE", "SoftwarePackages", nullptr},
    {"SOFTWARE", "Software", "Comfirm_Delete_Software"},
    {"TASK", "Tasks", "Comfirm_Delete_Tasks"},
};

// A linear, case-sensitive search that returns a pointer into kItemTypes, or nullptr for a word
// not in it, which the callers below turn into an empty string.
const ItemTypeInfo* findType(const QString& word)
{
    for (const ItemTypeInfo& t : kItemTypes) {
        if (word == QLatin1String(t.word))
            return &t;
    }
    return nullptr;
}

} // namespace

QString TY3_API_Common_SQLString(const QString& AString)
{
    return ty3::Dialect::escapeString(AString);
}

QString TY3_API_Common_SQLContains(const QString& AField, const QString& AText)
{
    const QChar escape = QLatin1Char('!');
    QString pattern;
    pattern.reserve(AText.size() + 8);
    for (const QChar c : AText) {
        // Each wildcard and the escape character itself gets a '!' in front, so "50%_off" becomes
        // "50!%!_off" and the result is "AField Like '%50!%!_off%' ESCAPE '!'"; quotes are doubled
        // only afterwards, by the SQLString call.
        if (c == escape || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += escape;
        pattern += c;
    }
    return AField + QStringLiteral(" Like '%") + TY3_API_Common_SQLString(pattern) +
           QStringLiteral("%' ESCAPE '!'");
}

QString TY3_API_Common_SQLName(const QString& AName)
{
    return TY3_Dialect().quoteIdentifier(AName);
}

QString TY3_API_Common_TableFromTypeStr(const QString& ATypeStr)
{
    const ItemTypeInfo* t = findType(ATypeStr);
    return t ? QString::fromLatin1(t->table) : QString();
}

QString TY3_API_Common_ConfirmFlag(const QString& AItemType)
{
    const ItemTypeInfo* t = findType(AItemType);
    return t && t->confirmFlag ? QString::fromLatin1(t->confirmFlag) : QString();
}

bool TY3_API_Common_Confirm(const QString& AItemType)
{
    const QString flag = TY3_API_Common_ConfirmFlag(AItemType);
    // A type with no flag, such as SOFTWARE_PACKAGE, is never confirmed and runs no query.
    if (flag.isEmpty())
        return false;
    const QSqlDatabase db = ty3::mainConnection();
    // The flag name comes from the fixed table above, never from outside text.
    const QVariant v = ty3::sql::scalar(
        db, QStringLiteral("SELECT %1 FROM %2")
                    .arg(TY3_Dialect().quoteIdentifier(flag),
                         TY3_Dialect().quoteIdentifier(QStringLiteral("Options"))) +
                TY3_Dialect().limit(1));
    if (!v.isValid())
        throw ty3::DatabaseError(QStringLiteral("The database has no Options row."));
    return v.toBool();
}

const QStringList& TY3_API_Common_ItemTypes()
{
    // Built once, on the first call, in table order; C++ initialises a function-local static
    // exactly once even when callers arrive concurrently.
    static const QStringList words = [] {
        QStringList out;
        for (const ItemTypeInfo& t : kItemTypes)
            out << QString::fromLatin1(t.word);
        return out;
    }();
    return words;
}

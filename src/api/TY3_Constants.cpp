/*
 * Holds the connection globals and derives the SQL dialect from DBType; SQL_TRUE, SQL_FALSE and
 * SQL_DATE read their text from that dialect. The query-text helpers rewrite the :SQLTRUE and
 * :SQLFALSE placeholders, and on PostgreSQL they recast a trailing single-column ORDER BY.
 * TCurrentUser loads the remembered user from the settings in its constructor and writes it back
 * in StoreToReg, which the destructor calls.
 */
#include "api/TY3_Constants.h"

#include "platform/data/Sql.h"
#include "platform/settings/Settings.h"

#include <QRegularExpression>

QString DBType;
QString DBLocation;
QString DBServer;
QString DBName;
QString DBUserID;
QString DBPassword;
bool DBIntegratedSecurity = false;
TSQLDateType DBSQLDateType = dtUnknown;
TCurrentUser* CurrentUser = nullptr;

bool TY3_IsServerEngine()
{
    return DBType == QLatin1String("SQL");
}

const ty3::Dialect& TY3_Dialect()
{
    // Any DBType other than exactly "SQL", including an empty one, selects SQLite, so DBType must
    // be set before this is relied on.
    return ty3::Dialect::forEngine(TY3_IsServerEngine() ? ty3::Engine::Postgres
                                                        : ty3::Engine::Sqlite);
}

void TY3_ClearConnectionGlobals()
{
    DBType.clear();
    DBLocation.clear();
    DBServer.clear();
    DBName.clear();
    DBUserID.clear();
    DBPassword.clear();
    DBIntegratedSecurity = false;
    DBSQLDateType = dtUnknown;
}

QString SQL_TRUE()
{
    return TY3_Dialect().trueLiteral();
}

QString SQL_FALSE()
{
    return TY3_Dialect().falseLiteral();
}

QString SQL_DATE()
{
    return TY3_Dialect().nowExpression();
}

QString TY3_ApplyPlaceholders(const QString& sql)
{
    return TY3_ApplyPlaceholders(sql, TY3_Dialect());
}

QString TY3_ApplyPlaceholders(const QString& sql, const ty3::Dialect& dialect)
{
    // Only the query's own words: a value written into the text as a literal stays as it is.
    return ty3::sql::replaceWords(sql, {{QStringLiteral(":SQLTRUE"), dialect.trueLiteral()},
                                        {QStringLiteral(":SQLFALSE"), dialect.falseLiteral()}});
}

QString TY3_TextOrder(const QString& sql, const ty3::Dialect& dialect)
{
    if (dialect.engine() != ty3::Engine::Postgres)
        return sql;
    // Matches only one bare column name at the very end, optionally followed by a semicolon.
    // "ORDER BY Name DESC" or "ORDER BY a, b" is left as it is.
    static const QRegularExpression tail(
        QStringLiteral("\\bORDER\\s+BY\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = tail.match(sql);
    if (!m.hasMatch())
        return sql;
    // A union names its columns only in its ORDER BY: the expression goes on an outer query.
    return QStringLiteral(
               "SELECT * FROM (\n%1\n) AS sorted ORDER BY lower(CAST(sorted.%2 AS text))")
        .arg(sql.left(m.capturedStart()).trimmed(), m.captured(1));
}

bool NotNull(const QVariant& value)
{
    // An invalid QVariant returns true, and so does any valid non-null value.
    return !value.isValid() || !value.isNull();
}

bool IsServerApp()
{
    return false;
}

namespace {
const QString kCurrentUserID = QStringLiteral("CurrentUserID");
const QString kCurrentUser = QStringLiteral("CurrentUser");
} // namespace

TCurrentUser::TCurrentUser()
{
    ty3::Settings reg;
    // Without a stored ID, FID stays an Int-typed Null and the description stays empty.
    if (reg.valueExists(kCurrentUserID)) {
        FID = reg.readInteger(kCurrentUserID, 0);
        FDescription = reg.readString(kCurrentUser);
    }
}

TCurrentUser::~TCurrentUser()
{
    StoreToReg();
}

void TCurrentUser::StoreToReg()
{
    // An invalid or Null FID counts as anonymous, and its description is replaced in memory by
    // "Anonymous".
    const bool anonymous = !FID.isValid() || FID.isNull();
    if (anonymous)
        FDescription = QStringLiteral("Anonymous");
    ty3::Settings reg;
    if (!anonymous) {
        reg.writeInteger(kCurrentUserID, FID.toInt());
        reg.writeString(kCurrentUser, FDescription);
    } else if (reg.valueExists(kCurrentUserID)) {
        reg.deleteValue(kCurrentUserID);
    }
    reg.sync();
}

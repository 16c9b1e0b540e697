#include "api/TY3_Constants.h"

#include "platform/data/Sql.h"
#include "platform/settings/Settings.h"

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

bool NotNull(const QVariant& value)
{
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

#pragma once

#include "api/Dialect.h"

#include <QString>
#include <QVariant>

#include <cstdint>

// Connection globals: set when the database is opened, read everywhere. Each program and each
// report plug-in links its own copy (static library, hidden symbols), so a plug-in that opens a
// connection of its own never changes the host's.
extern QString DBType;     // "SQL" selects the server engine; anything else the file engine
extern QString DBLocation; // path of the database file
extern QString DBServer;   // server host, "host:port" or a socket folder
extern QString DBName;     // server database name
extern QString DBUserID;   // server login name (from the login dialog only)
extern QString DBPassword; // server password (from the login dialog only; never stored)
extern bool DBIntegratedSecurity;

enum TSQLDateType : std::uint8_t { dtUnknown = 0, dtAmerican = 1, dtEuropean = 2, dtAsian = 3 };
extern TSQLDateType DBSQLDateType;

enum TReportMethod : std::uint8_t { rmPrint = 0, rmPreview = 1, rmDesign = 2 };

/// True only for the exact text "SQL".
bool TY3_IsServerEngine();
/// The dialect of the configured engine.
const ty3::Dialect& TY3_Dialect();
/// Clears the connection globals (the program is ending or a new database is being chosen).
void TY3_ClearConnectionGlobals();

QString SQL_TRUE();
QString SQL_FALSE();
QString SQL_DATE();

/// The placeholder rule for query texts: every ":SQLTRUE" becomes SQL_TRUE(), then every
/// ":SQLFALSE" becomes SQL_FALSE(), ignoring case. Applied before a text is prepared. Words
/// inside string literals, quoted names and comments are left alone.
QString TY3_ApplyPlaceholders(const QString& sql);
/// The same for the engine of `dialect`.
QString TY3_ApplyPlaceholders(const QString& sql, const ty3::Dialect& dialect);

/// A query ending in "ORDER BY <column>", the column a text, in the form the engine of `dialect`
/// sorts fastest with the same order. Every text column on the server engine is case-insensitive
/// text, whose comparison lowers both texts each time; a sort by each row's text lowered once
/// orders the rows alike at a fraction of the cost. Other queries, and the file engine's, are
/// returned as they are.
QString TY3_TextOrder(const QString& sql, const ty3::Dialect& dialect);

/// True when the value is not Null; an unassigned (invalid) value counts as not Null.
bool NotNull(const QVariant& value);

bool IsServerApp();

/// The individual on whose behalf the client acts, remembered between runs in the settings.
class TCurrentUser {
public:
    TCurrentUser();
    ~TCurrentUser();
    TCurrentUser(const TCurrentUser&) = delete;
    TCurrentUser& operator=(const TCurrentUser&) = delete;

    /// `Contacts.ID` of the user, or Null for nobody.
    QVariant ID() const { return FID; }
    void setID(const QVariant& id) { FID = id; }
    QString Description() const { return FDescription; }
    void setDescription(const QString& d) { FDescription = d; }

    void StoreToReg();

private:
    QString FDescription;
    QVariant FID{QMetaType(QMetaType::Int)}; // Null: nobody
};

extern TCurrentUser* CurrentUser;

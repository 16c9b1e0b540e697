#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace ty3 {

/// Base of every failure the programs raise; the message is meant for the user.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/// The common failures of the database's surroundings that a user can act on. Each has one plain
/// sentence (ty3::sql, the translation table); every other failure is Other.
enum class DbFailure {
    Other,          // a refused statement or row: the engine's own words are the message
    Busy,           // another client writes and did not finish in time
    Locked,         // records locked by another client past the lock wait
    DiskFull,       // no room left for the database's changes
    ReadOnly,       // a read-only file or folder, or a server that takes no changes
    ConnectionLost, // the server connection broke
    IoError,        // the file could not be read or written (disk or share gone)
    Corrupt,        // the file is damaged
    NotADatabase,   // the file is not a database at all
    WorkUndone,     // the engine ended the open transaction on its own after a failure
    NoPermission,   // the login has no right to the table or the work
    TimedOut,       // the statement ran past its time limit (or the server's) and was stopped
    Cancelled,      // the user cancelled the statement while waiting for the server
};

/// The database refused a statement or could not be reached.
class DatabaseError : public Error {
public:
    explicit DatabaseError(QString message, DbFailure failure = DbFailure::Other,
                           QString engineText = {})
        : Error(std::move(message)), m_failure(failure), m_engineText(std::move(engineText))
    {}
    /// The same failure told with another message (the kind and the engine's words kept).
    DatabaseError(QString message, const DatabaseError& cause)
        : Error(std::move(message)), m_failure(cause.m_failure), m_engineText(cause.m_engineText)
    {}

    DbFailure failure() const noexcept { return m_failure; }
    /// The engine's own words where the message is a plain sentence in their place (for the
    /// log); empty otherwise.
    const QString& engineText() const noexcept { return m_engineText; }
    /// A failure of the surroundings (disk, file, server, other clients), not of the statement or
    /// row: the same work tried again at once, row by row, meets it again.
    bool environmental() const noexcept { return m_failure != DbFailure::Other; }

private:
    DbFailure m_failure;
    QString m_engineText;
};

/// A query that may only read (one a user typed for a report) was refused before it could do more:
/// `refused()` names what it tried (a write, a setting, a file, another statement...).
class RefusedStatement : public DatabaseError {
public:
    explicit RefusedStatement(const QString& refused)
        : DatabaseError(
              QStringLiteral("A report's queries may only read data: %1.")
                  .arg(refused.endsWith(QLatin1Char('.')) ? refused.chopped(1) : refused)),
          m_refused(refused)
    {}
    const QString& refused() const noexcept { return m_refused; }

private:
    QString m_refused;
};

/// A file could not be read or written.
class FileError : public Error {
public:
    using Error::Error;
};

/// What the user typed is not a value its field can hold (a date box holding "31/2/2024"); the
/// message names the field.
class InputError : public Error {
public:
    using Error::Error;
};

/// The user cancelled; callers unwind quietly.
class UserCancelled : public Error {
public:
    UserCancelled() : Error(QStringLiteral("Cancelled")) {}
};

} // namespace ty3

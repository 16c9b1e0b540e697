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

/// The database refused a statement or could not be reached.
class DatabaseError : public Error {
public:
    using Error::Error;
};

/// A file could not be read or written.
class FileError : public Error {
public:
    using Error::Error;
};

/// The user cancelled; callers unwind quietly.
class UserCancelled : public Error {
public:
    UserCancelled() : Error(QStringLiteral("Cancelled")) {}
};

} // namespace ty3

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// An individual's password is kept only as a salted PBKDF2-SHA256 hash in `Contacts.Password`:
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in Base64. Nothing shows, exports,
// reports or logs the column.

/// A new salted hash of the password.
QString TY3_HashPassword(const QString& APassword);

/// New salted hashes of the passwords, in their order, made on every core at once: each takes a
/// good part of a second of one processor's time. `AProgress` is called on the calling thread
/// now and then with how many are done (and once more when all are), and may return false to
/// stop: the hashes not yet begun are then not made, and the result is empty.
QStringList TY3_HashPasswords(const QStringList& APasswords,
                              const std::function<bool(qsizetype done)>& AProgress = {});

/// Whether the text has the form of a stored hash (and so is kept as it is).
bool TY3_IsPasswordHash(const QString& AText);

/// Whether a value about to be stored in `Contacts.Password` is a password in the clear (to be
/// hashed): neither Null, nor empty, nor a hash already.
bool TY3_IsClearPassword(const QVariant& AValue);

/// What `Contacts.Password` may hold for a value about to be stored: Null for Null or empty, the
/// value itself when it already is a hash, else its hash.
QVariant TY3_StoredPassword(const QVariant& AValue);

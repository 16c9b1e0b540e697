#pragma once

#include <QString>
#include <QVariant>

// An individual's password is kept only as a salted PBKDF2-SHA256 hash in `Contacts.Password`:
// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in Base64. Nothing shows, exports,
// reports or logs the column.

/// A new salted hash of the password.
QString TY3_HashPassword(const QString& APassword);

/// Whether the text has the form of a stored hash (and so is kept as it is).
bool TY3_IsPasswordHash(const QString& AText);

/// What `Contacts.Password` may hold for a value about to be stored: Null for Null or empty, the
/// value itself when it already is a hash, else its hash.
QVariant TY3_StoredPassword(const QVariant& AValue);

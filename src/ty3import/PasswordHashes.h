#pragma once

#include "api/TY3_API_Passwords.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ty3::transfer {

/// The hashes of a run's passwords in the clear, made ahead of the copy (on every core at once),
/// taken by the rows as they are written. Each hash is handed out once: two rows with the same
/// password get hashes of their own salts. A password nobody hashed ahead (the source changed
/// meanwhile) is hashed when it is asked for.
class PasswordHashes {
public:
    /// `hashes` are those of `clear`, in its order.
    void add(const QStringList& clear, const QStringList& hashes)
    {
        for (qsizetype i = 0; i < clear.size() && i < hashes.size(); ++i)
            m_ready[clear.at(i)].append(hashes.at(i));
    }
    void clear() { m_ready.clear(); }

    /// What `Contacts.Password` stores for a source value: Null for Null or empty, a hash as it
    /// is, anything else as a hash of its own.
    QVariant stored(const QVariant& value)
    {
        if (!TY3_IsClearPassword(value))
            return TY3_StoredPassword(value);
        const QString text = value.toString();
        const auto it = m_ready.find(text);
        if (it == m_ready.end() || it->isEmpty())
            return TY3_HashPassword(text);
        const QString hash = it->takeLast();
        if (it->isEmpty())
            m_ready.erase(it);
        return hash;
    }

private:
    QHash<QString, QStringList> m_ready;
};

} // namespace ty3::transfer

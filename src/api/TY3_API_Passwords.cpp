/*
 * Hashes passwords with salted PBKDF2-SHA256 and recognises the stored form. TY3_HashPassword
 * makes one hash, and TY3_HashPasswords spreads a list over a thread pool that it polls for
 * progress. The remaining functions decide whether a value is hashed, kept as it is or stored as
 * Null.
 */
#include "api/TY3_API_Passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QThreadPool>

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// The count is written into every hash, so changing it affects only new hashes; TY3_IsPasswordHash
// accepts any positive count.
constexpr int kPasswordIterations = 100000;
// How often the caller of TY3_HashPasswords hears how far it has come.
constexpr int kProgressMs = 40;

// PBKDF2-HMAC-SHA256, 32 bytes. libcrypto derives the very same key about five times faster than
// QPasswordDigestor, which starts every round's HMAC afresh; the latter stays for a libcrypto
// that refuses.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations)
{
    QByteArray key(32, Qt::Uninitialized);
    // PKCS5_PBKDF2_HMAC returns 1 on success; any other result falls through to the Qt derivation
    // of the same 32-byte key.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) == 1)
        return key;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt,
                                              iterations, 32);
}

} // namespace

QString TY3_HashPassword(const QString& APassword)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / qsizetype(sizeof(quint32)));
    const QByteArray hash = pbkdf2Sha256(APassword.toUtf8(), salt, kPasswordIterations);
    // For example, the 16-byte salt becomes 24 Base64 characters ending in "==", and the 32-byte
    // hash becomes 44 ending in "=".
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kPasswordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

QStringList TY3_HashPasswords(const QStringList& APasswords,
                              const std::function<bool(qsizetype done)>& AProgress)
{
    if (APasswords.isEmpty())
        return {};
    // The workers share the next password to take; each hash goes to its own place.
    struct Work {
        QStringList passwords;
        std::vector<QString> hashes;
        std::atomic<qsizetype> next{0};
        std::atomic<qsizetype> done{0};
        std::atomic<bool> stop{false};
    };
    const auto work = std::make_shared<Work>();
    work->passwords = APasswords;
    work->hashes.resize(std::size_t(APasswords.size()));
    QThreadPool pool;
    // Left early (told to stop, or the progress threw), the pool's end waits for no more hashes.
    const auto stopping = qScopeGuard([&work] { work->stop.store(true); });
    // One worker per core but no more than there are passwords: 8 cores and 3 passwords give 3
    // workers.
    const int workers =
        int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), APasswords.size()));
    pool.setMaxThreadCount(workers);
    for (int w = 0; w < workers; ++w) {
        pool.start([work] {
            for (;;) {
                // fetch_add hands each index to exactly one worker, and each worker writes only
                // its own slot, so the result keeps the input order without a lock.
                const qsizetype i = work->next.fetch_add(1);
                if (i >= work->passwords.size() || work->stop.load())
                    return;
                work->hashes[std::size_t(i)] = TY3_HashPassword(work->passwords.at(i));
                work->done.fetch_add(1);
            }
        });
    }
    // Polls every 40 ms so AProgress runs on this thread; a false answer stops new hashes, waits
    // for those running and returns empty.
    while (!pool.waitForDone(kProgressMs)) {
        if (AProgress && !AProgress(work->done.load())) {
            work->stop.store(true);
            pool.waitForDone();
            return {};
        }
    }
    // This last call sees every password done; a false answer still discards the result.
    if (AProgress && !AProgress(work->done.load()))
        return {};
    QStringList out;
    out.reserve(APasswords.size());
    for (QString& h : work->hashes)
        out.append(std::move(h));
    return out;
}

bool TY3_IsPasswordHash(const QString& AText)
{
    static const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$[1-9][0-9]*\\$[A-Za-z0-9+/]+=*\\$[A-Za-z0-9+/]+=*$"));
    return form.match(AText).hasMatch();
}

bool TY3_IsClearPassword(const QVariant& AValue)
{
    if (!AValue.isValid() || AValue.isNull())
        return false;
    const QString text = AValue.toString();
    return !text.isEmpty() && !TY3_IsPasswordHash(text);
}

// Empty, Null and invalid values all become a Null text. Any other non-hash is hashed anew, so
// storing the same clear password twice gives two different salts.
QVariant TY3_StoredPassword(const QVariant& AValue)
{
    if (TY3_IsClearPassword(AValue))
        return TY3_HashPassword(AValue.toString());
    if (!AValue.isValid() || AValue.isNull() || AValue.toString().isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return AValue.toString(); // a hash already
}

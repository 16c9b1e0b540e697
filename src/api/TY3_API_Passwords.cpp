#include "api/TY3_API_Passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

constexpr int kPasswordIterations = 100000;

} // namespace

QString TY3_HashPassword(const QString& APassword)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / qsizetype(sizeof(quint32)));
    const QByteArray hash = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, APassword.toUtf8(), salt, kPasswordIterations, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kPasswordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool TY3_IsPasswordHash(const QString& AText)
{
    static const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$[1-9][0-9]*\\$[A-Za-z0-9+/]+=*\\$[A-Za-z0-9+/]+=*$"));
    return form.match(AText).hasMatch();
}

QVariant TY3_StoredPassword(const QVariant& AValue)
{
    if (!AValue.isValid() || AValue.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    const QString text = AValue.toString();
    if (text.isEmpty())
        return QVariant(QMetaType(QMetaType::QString));
    return TY3_IsPasswordHash(text) ? text : TY3_HashPassword(text);
}

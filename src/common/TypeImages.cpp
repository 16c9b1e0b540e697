#include "common/TypeImages.h"

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QMap>
#include <QVariant>

const QList<QIcon>& imgTypes()
{
    // Files "<index>-<name>-<size>.png", read once: the sizes of one index make one icon.
    static const QList<QIcon> icons = [] {
        QMap<int, QIcon> byIndex;
        const QDir dir(QStringLiteral(":/typeimages"));
        for (const QString& file : dir.entryList({QStringLiteral("*.png")}, QDir::Files)) {
            bool ok = false;
            const int index = file.section(QLatin1Char('-'), 0, 0).toInt(&ok);
            if (ok)
                byIndex[index].addFile(dir.filePath(file));
        }
        QList<QIcon> out;
        for (auto it = byIndex.cbegin(); it != byIndex.cend(); ++it) {
            while (out.size() < it.key())
                out.append(QIcon());
            out.append(it.value());
        }
        return out;
    }();
    return icons;
}

QIcon TypeImage(const QVariant& AImageIndex)
{
    if (!AImageIndex.isValid() || AImageIndex.isNull())
        return {};
    bool ok = false;
    const int index = AImageIndex.toInt(&ok);
    const QList<QIcon>& icons = imgTypes();
    return ok && index >= 0 && index < icons.size() ? icons.at(index) : QIcon();
}

QIcon TY3_ProgramIcon(const char* AName)
{
    // Read once a name: a picture shows in several places (a side-bar item and its New command),
    // and an icon copied shares its decoded images.
    static QHash<QByteArray, QIcon> read;
    const QByteArray name(AName);
    const auto found = read.constFind(name);
    if (found != read.cend())
        return found.value();
    QIcon icon;
    for (const char* size : {"16", "32"}) {
        icon.addFile(QStringLiteral(":/icons/%1-%2.png")
                         .arg(QString::fromLatin1(AName), QString::fromLatin1(size)));
    }
    read.insert(name, icon);
    return icon;
}

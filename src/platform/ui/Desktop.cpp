/*
 * Desktop checks each request and hands it to its virtual do* hooks. documentUrl admits only web
 * or mail addresses and local files that are not programs. The desktop in use is kept on the
 * application object as a property holding its address, so desktop() can find it. When none is
 * registered, a QtDesktop made once and owned by the application is registered and used. helpKey
 * binds F1 either to a help button or to a help topic.
 */
#include "platform/ui/Desktop.h"

#include "platform/ui/QtDesktop.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QVariant>

namespace ty3 {

namespace {

// Kept apart from kDesktopProperty so that, after setDesktop(nullptr), desktop() reuses the same
// fallback instead of making another.
constexpr char kDefaultDesktopProperty[] = "ty3.defaultDesktop";

// As with the prompter: a plain integer, so that a plug-in's copy of the library needs no type
// information of the host's.
Desktop* fromProperty(const QObject* app, const char* name)
{
    const QVariant v = app->property(name);
    // A missing property gives nullptr.
    return v.isValid() ? reinterpret_cast<Desktop*>(v.value<quintptr>()) : nullptr;
}

void toProperty(QObject* app, const char* name, Desktop* desktop)
{
    // A null desktop clears the property, so fromProperty then gives nullptr.
    app->setProperty(name, desktop ? QVariant::fromValue(reinterpret_cast<quintptr>(desktop))
                                   : QVariant());
}

bool isWebOrMail(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("mailto");
}

} // namespace

Desktop::~Desktop() = default;

Desktop::OpenResult Desktop::openDocument(const QString& target)
{
    const QUrl url = documentUrl(target);
    if (!url.isValid())
        return OpenResult::Refused;
    // Refused means documentUrl rejected the target; Failed means the hook could not open an
    // accepted URL.
    return doOpenUrl(url) ? OpenResult::Opened : OpenResult::Failed;
}

bool Desktop::startProgram(const QString& path, const QStringList& arguments)
{
    if (path.isEmpty())
        return false;
    return doStartProgram(path, arguments);
}

void Desktop::playSound(const QString& wavFile)
{
    if (wavFile.trimmed().isEmpty())
        return;
    doPlaySound(wavFile);
}

void Desktop::setTrayIcon(const QIcon& icon, const QString& toolTip)
{
    doSetTrayIcon(icon, toolTip);
}

void Desktop::setTrayVisible(bool visible)
{
    m_trayVisible = visible;
    doSetTrayVisible(visible);
}

void Desktop::trayActivated()
{
    if (m_trayActivated)
        m_trayActivated();
}

QUrl Desktop::documentUrl(const QString& target)
{
    const QString text = target.trimmed();
    // Blank text is refused.
    if (text.isEmpty())
        return {};
    // A plain path, including one with a drive-like "C:" that no scheme below accepts anyway.
    QUrl url = text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~'))
                   ? QUrl::fromLocalFile(QDir::cleanPath(
                         text.startsWith(QLatin1Char('~')) ? QDir::homePath() + text.mid(1) : text))
                   : QUrl(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (isWebOrMail(scheme))
        return url.host().isEmpty() && scheme != QLatin1String("mailto") ? QUrl() : url;
    if (scheme == QLatin1String("file")) {
        // A file on another host cannot be checked, so it is not opened.
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
            return {};
        const QString path = url.toLocalFile();
        // A program file is never opened, not even when it is given as a file URL.
        if (path.isEmpty() || isProgramFile(path))
            return {};
        return QUrl::fromLocalFile(path);
    }
    // Any other scheme is refused, and so is relative text such as "docs/a.txt", whose scheme is
    // empty.
    return {};
}

bool Desktop::isProgramFile(const QString& path)
{
    QFileInfo info(path);
    // A link is judged by what it points to.
    if (info.isSymLink())
        info = QFileInfo(info.canonicalFilePath());
    if (info.isDir())
        return false;
    static const QStringList programSuffixes = {
        QStringLiteral("desktop"),  QStringLiteral("exe"),  QStringLiteral("com"),
        QStringLiteral("bat"),      QStringLiteral("cmd"),  QStringLiteral("msi"),
        QStringLiteral("pif"),      QStringLiteral("scr"),  QStringLiteral("lnk"),
        QStringLiteral("vbs"),      QStringLiteral("js"),   QStringLiteral("jar"),
        QStringLiteral("appimage"), QStringLiteral("run"),  QStringLiteral("bin"),
        QStringLiteral("sh"),       QStringLiteral("bash"), QStringLiteral("py"),
        QStringLiteral("pl"),       QStringLiteral("rb"),   QStringLiteral("ps1"),
        QStringLiteral("deb"),      QStringLiteral("rpm"),  QStringLiteral("flatpakref"),
    };
    // The suffix is what follows the last dot, lower-cased: "Setup.EXE" and "a.tar.sh" both count
    // as programs.
    if (programSuffixes.contains(info.suffix().toLower()))
        return true;
    // A file with an unlisted suffix counts only when it exists and is executable.
    return info.exists() && info.isExecutable();
}

QString Desktop::executableName(const QString& programName)
{
    QString name = QFileInfo(programName).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    // "/opt/x/Tool.exe" gives "tool".
    return name.toLower();
}

namespace {
QString& programFolderOverride()
{
    // Empty means no folder was set, and programFolder() then uses the application's folder.
    static QString folder;
    return folder;
}
} // namespace

QString Desktop::siblingProgram(const QString& programName)
{
    return QDir(programFolder()).filePath(executableName(programName));
}

QString Desktop::programFolder()
{
    const QString& folder = programFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

void Desktop::setProgramFolder(const QString& folder)
{
    programFolderOverride() = folder;
}

Desktop& desktop()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Without an application, one static QtDesktop is used; nothing is registered, and
        // setDesktop has no effect then.
        static QtDesktop withoutApplication;
        return withoutApplication;
    }
    if (Desktop* current = fromProperty(app, kDesktopProperty))
        return *current;
    Desktop* fallback = fromProperty(app, kDefaultDesktopProperty);
    if (!fallback) {
        // Owned by the application and stored under the default property, so at most one is made
        // for each application.
        fallback = new QtDesktop(app);
        toProperty(app, kDefaultDesktopProperty, fallback);
    }
    // Registered as current, so later calls return at the check above.
    toProperty(app, kDesktopProperty, fallback);
    return *fallback;
}

Desktop* setDesktop(Desktop* desktop)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        qWarning("ty3::setDesktop: no application object to register the desktop on");
        return nullptr;
    }
    // Returned so that the caller can put it back. It may be the fallback that desktop()
    // registered.
    Desktop* previous = fromProperty(app, kDesktopProperty);
    toProperty(app, kDesktopProperty, desktop);
    return previous;
}

void helpKey(QWidget* window, QAbstractButton* helpButton)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("keyHelp"));
    QObject::connect(key, &QShortcut::activated, window,
                     [button = QPointer<QAbstractButton>(helpButton)] {
                         if (button && button->isEnabled())
                             button->click();
                     });
}

void helpKey(QWidget* window, int topic)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(QStringLiteral("keyHelp"));
    // desktop() is looked up at each press, so a desktop registered later is used.
    QObject::connect(key, &QShortcut::activated, window, [topic] { desktop().showHelp(topic); });
}

} // namespace ty3

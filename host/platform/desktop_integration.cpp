/*
 * Chooses Qt's platform theme and loads Qt's Persian texts. useDesktopFileChooser() gathers the
 * session's folders into a DesktopPlaces, passes it to portalFileChooserAvailable() and, when that
 * agrees, sets the theme's environment variable. Qt reads the variable while the application
 * object is built, so setting it later has no effect. installPersianQtTexts() stands apart and
 * needs that object, which becomes the translator's parent.
 */
#include "host/platform/desktop_integration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace korvath {

namespace {

const char *const themeVariable = "QT_QPA_PLATFORMTHEME";
const QString portalTheme = QStringLiteral("xdgdesktopportal");
const QString fileChooserBackEnd = QStringLiteral("org.freedesktop.impl.portal.FileChooser");

// "/a::b:/c" gives {"/a", "/c"}: the empty entry is skipped and "b" is relative. An unset variable
// gives an empty list, which the caller takes as the cue for the defaults.
QStringList pathList(const QByteArray &value)
{
    QStringList folders;
    for (const QString &folder : QString::fromLocal8Bit(value).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative entries are ignored, as the XDG rules say.
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    return folders;
}

// A back end's description names the file chooser among its interfaces
// ("Interfaces=org.freedesktop.impl.portal.FileChooser;…" in its "[portal]" group).
bool offersFileChooser(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inPortal = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header sets the flag anew, so an Interfaces line in a later group does
            // not count.
            inPortal = line == QStringLiteral("[portal]");
            continue;
        }
        if (!inPortal || !line.startsWith(QStringLiteral("Interfaces=")))
            continue;
        // 11 is the length of "Interfaces=". Whole names are compared, so a longer name with the
        // same beginning does not match.
        const QStringList interfaces = line.mid(11).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &name : interfaces) {
            if (name.trimmed() == fileChooserBackEnd)
                return true;
        }
    }
    return false;
}

} // namespace

DesktopPlaces currentDesktopPlaces()
{
    DesktopPlaces places;
    QString home = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // An unset variable reads as an empty string, which is not absolute, so unset, empty and
    // relative values all take the default.
    if (!QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    places.dataFolders.append(home);
    QStringList shared = pathList(qgetenv("XDG_DATA_DIRS"));
    if (shared.isEmpty())
        shared = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    places.dataFolders += shared;
    places.qtPluginFolder = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // Either sign is enough: the announced address, or a "bus" entry in the runtime folder.
    // Without the isEmpty() test an unset folder would make this look for "/bus".
    places.sessionBus = !qgetenv("DBUS_SESSION_BUS_ADDRESS").isEmpty()
                        || (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")));
    return places;
}

bool portalFileChooserAvailable(const DesktopPlaces &places)
{
    if (!places.sessionBus)
        return false;
    if (!QFileInfo::exists(places.qtPluginFolder + QStringLiteral("/platformthemes/libqxdgdesktopportal.so")))
        return false;
    bool service = false;
    bool backEnd = false;
    // The service and the back end may lie in different folders, so both flags carry over from one
    // folder to the next. The break ends the search of one folder's descriptions only.
    for (const QString &folder : places.dataFolders) {
        service = service || QFileInfo::exists(folder + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service"));
        const QDir portals(folder + QStringLiteral("/xdg-desktop-portal/portals"));
        for (const QString &name : portals.entryList({QStringLiteral("*.portal")}, QDir::Files)) {
            if (offersFileChooser(portals.filePath(name))) {
                backEnd = true;
                break;
            }
        }
    }
    return service && backEnd;
}

bool useDesktopFileChooser()
{
    // A variable that is set but empty counts as no choice.
    if (!qgetenv(themeVariable).isEmpty())
        return false;
    if (!portalFileChooserAvailable(currentDesktopPlaces()))
        return false;
    qputenv(themeVariable, portalTheme.toLatin1());
    return true;
}

bool installPersianQtTexts(QCoreApplication *application, const QString &folder)
{
    if (!application)
        return false;
    // The application owns the translator, which must outlive this call because Qt keeps only a
    // pointer to it.
    auto *translator = new QTranslator(application);
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_fa"), from)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace korvath

#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace korvath {

// Where the desktop keeps what the host looks for, so that tests can lay out one of their own.
struct DesktopPlaces
{
    QStringList dataFolders; // the XDG data folders, the user's own first
    QString qtPluginFolder;
    bool sessionBus = false; // a session bus to reach the portal on
};

// The places of this session: $XDG_DATA_HOME and $XDG_DATA_DIRS (with their defaults), Qt's
// plug-in folder and whether a session bus is announced.
DesktopPlaces currentDesktopPlaces();

// Whether the desktop's own file chooser can be reached through the desktop portal: a session
// bus, the portal service, a portal back end that offers the file chooser, and Qt's portal
// theme that speaks to it. Looked at in files alone: it runs before Qt can reach the bus.
bool portalFileChooserAvailable(const DesktopPlaces &places);

// Before the application object exists: the save and open dialogs become the desktop's own
// through the portal where there is one, unless the user chose a Qt theme. Answers whether it
// chose the portal theme.
bool useDesktopFileChooser();

// Once the application object exists: Qt's own texts (dialog buttons, the file dialog,
// context menus) in Persian from its installed translations. Answers whether they loaded.
bool installPersianQtTexts(QCoreApplication *application, const QString &folder = QString());

} // namespace korvath

#include "core/channel/app_entry.h"
#include "host/host_messenger.h"
#include "host/host_window.h"
#include "host/platform/desktop_integration.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>

int main(int argc, char *argv[])
{
    // The desktop's file chooser is picked with Qt's theme, which is read once, at start.
    const bool portalChooser = korvath::useDesktopFileChooser();
    QApplication application(argc, argv);
    // Programs opened from here (a browser, say) choose their own theme.
    if (portalChooser)
        qunsetenv("QT_QPA_PLATFORMTHEME");
    // Qt's own dialogs, buttons and context menus speak Persian like the rest of the client.
    korvath::installPersianQtTexts(&application);

    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst(); // the program's own path

    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
    if (!library.load())
        return 1;
    const auto entry = reinterpret_cast<korvath::AppEntryFunction>(library.resolve(korvath::appEntrySymbol));
    if (!entry)
        return 1;

    auto window = std::make_unique<korvath::HostWindow>();
    QWidget *view = entry(&arguments, window->messenger());
    if (!view)
        return 1;
    window->embedContent(view);

    const int code = application.exec();
    window.reset(); // the view and the channel go before the library is unloaded
    return code;
}

#include "core/root_view.h"

#include "core/app_fonts.h"
#include "core/placeholder_page.h"
#include "core/session_channel.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

namespace korvath {

QWidget *createRootView(const QStringList &arguments, BinaryMessenger *messenger)
{
    Q_UNUSED(arguments);
    setSessionMessenger(messenger);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    if (registerAppFonts())
        QApplication::setFont(QFont(QString::fromLatin1(appFontFamily), 11));
    return new PlaceholderPage;
}

} // namespace korvath

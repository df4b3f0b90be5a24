#include "core/kit/app_fonts.h"

#include <QFontDatabase>

namespace korvath {

bool registerAppFonts()
{
    static const bool registered = [] {
        bool ok = true;
        for (const char *weight : {"Thin", "Light", "Regular", "Medium", "Bold", "Black"}) {
            const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazir-%1.ttf").arg(QLatin1String(weight)));
            ok = ok && id >= 0
                 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(appFontFamily));
        }
        return ok;
    }();
    return registered;
}

} // namespace korvath

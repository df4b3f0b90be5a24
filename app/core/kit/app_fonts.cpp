#include "core/kit/app_fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <initializer_list>

namespace korvath {

namespace {

bool addFaces(std::initializer_list<const char *> weights)
{
    bool ok = true;
    for (const char *weight : weights) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Vazir-%1.ttf").arg(QLatin1String(weight)));
        ok = ok && id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(appFontFamily));
    }
    return ok;
}

} // namespace

bool registerFirstFrameFonts()
{
    static const bool registered = addFaces({"Regular", "Medium"});
    return registered;
}

bool registerAppFonts()
{
    // Qt settles a tie between two faces as near to a wanted weight (600 between Medium and
    // Bold) on the one registered first; these keep the order of the faces among themselves.
    static const bool registered = [] {
        const bool first = registerFirstFrameFonts();
        return addFaces({"Thin", "Light", "Bold", "Black"}) && first;
    }();
    return registered;
}

} // namespace korvath

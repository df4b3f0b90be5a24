/*
 * Holds the fixed table of squad statistics and chooses an accent colour from a category's field
 * name.
 */
#include "sports/squad_stat_category.h"

#include "sports/sports_endpoints.h"

namespace korvath {

using namespace Qt::StringLiterals;

const QList<SquadStatCategory> &SquadStatCategory::all()
{
    // Reordering the rows changes which board an index opens; index 2 is yellow cards. The list is
    // built on the first call and kept, so references to its rows stay valid.
    static const QList<SquadStatCategory> rows{
        {sports::endpoints::topScorers, u"goals"_s, u"round/sports_soccer"_s, u"گلزنان"_s, u"گل"_s},
        {sports::endpoints::topAssists, u"assists"_s, u"round/assistant_direction"_s, u"پاسورها"_s, u"پاس گل"_s},
        {sports::endpoints::topYellowCards, u"yellowCards"_s, u"round/crop_portrait"_s, u"کارت زرد"_s, u"کارت زرد"_s},
        {sports::endpoints::topRedCards, u"redCards"_s, u"round/crop_portrait"_s, u"کارت قرمز"_s, u"کارت قرمز"_s},
    };
    return rows;
}

QColor squadStatAccent(const Theme &theme, const QString &field)
{
    if (field == u"yellowCards"_s)
        return QColor(0xEF, 0xB4, 0x35);
    if (field == u"redCards"_s)
        return theme.dark ? QColor(0xFF, 0x82, 0x90) : QColor(0xB4, 0x23, 0x35);
    if (field == u"assists"_s)
        return theme.dark ? QColor(0x76, 0xD7, 0xBD) : QColor(0x16, 0x73, 0x58);
    // Goals end up here, as does any unknown field.
    return theme.colors.primary;
}

QColor squadStatAccent(const QWidget *, const QString &field)
{
    return squadStatAccent(currentTheme(), field);
}

} // namespace korvath

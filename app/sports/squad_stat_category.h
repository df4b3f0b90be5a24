#pragma once

#include "core/kit/theme.h"
#include "core/net/endpoint.h"

#include <QColor>
#include <QList>
#include <QString>

class QWidget;

namespace korvath {

// One of the four squad statistics categories, shared by the squad statistics page and the
// home statistics strip. The row's index in all() (0 to 3) is the category index of
// SquadStatsPage.
struct SquadStatCategory
{
    Endpoint board; // the category's leader board
    QString field;  // key of the value in a player map
    QString icon;
    QString title;
    QString unit;

    static const QList<SquadStatCategory> &all();
};

// The accent colour of a category field in a theme; never fails.
QColor squadStatAccent(const Theme &theme, const QString &field);
// The same in the active theme (the context is where the colour is shown).
QColor squadStatAccent(const QWidget *context, const QString &field);

} // namespace korvath

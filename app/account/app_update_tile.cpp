/*
 * Keeps a settings row in step with the update service and opens the update page on a click.
 * follow() runs once in the constructor and again on each change signal, and takes the subtitle,
 * badge and accessible name from the service. The service is held by a plain pointer, so it must
 * outlive the tile.
 */
#include "account/app_update_tile.h"

#include "account/app_update_page.h"
#include "account/app_updates.h"
#include "core/kit/page_navigator.h"

namespace korvath {

using namespace Qt::StringLiterals;

AppUpdateTile::AppUpdateTile(AppUpdates *updates, QWidget *parent)
    : IconRow(u"به‌روزرسانی برنامه"_s, u"round/system_update"_s, parent),
      m_updates(updates ? updates : &AppUpdates::instance())
{
    setObjectName(u"app-update-tile"_s);
    setBaseHeight(64);
    setIconSize(26);
    setLabelStyle(currentTheme().titleSmall);
    setFramed(16);
    setEndIcon(u"round/chevron_left"_s, [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    connect(m_updates, &AppUpdates::changed, this, &AppUpdateTile::follow);
    connect(this, &QAbstractButton::clicked, this, &AppUpdateTile::openPage);
    follow();
}

bool AppUpdateTile::showsBadge() const
{
    return m_updates->badge();
}

// Depends on newer() alone, so the new version stays announced here after the badge has gone off
// because the offer was seen.
QString AppUpdateTile::subtitle() const
{
    return m_updates->newer() ? u"نسخهٔ جدید آماده است"_s : u"نسخه و تغییرات برنامه"_s;
}

void AppUpdateTile::follow()
{
    setSubtitle(subtitle());
    setIconBadge(showsBadge());
    setAccessibleName(u"به‌روزرسانی برنامه، "_s + subtitle());
}

void AppUpdateTile::openPage()
{
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->push(new AppUpdatePage(m_updates), u"/update"_s);
}

} // namespace korvath

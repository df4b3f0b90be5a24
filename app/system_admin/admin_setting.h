#pragma once

#include "admin_console/content_field.h"
#include "core/net/endpoint.h"

#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// One of the server's eleven site settings sections: its key (also its key in the reply of the
// section read, system_admin::endpoints::settingsSection), the page title, the permissions to
// open and to change it, its form, and where it is read from and written to.
struct AdminSetting
{
    QString section;
    QString title;
    qint64 viewPermission = 0;
    qint64 savePermission = 0;
    QList<ContentField> fields;
    // Where the section object itself is read; none: under its key from the section read.
    std::optional<Endpoint> read;
    // Where the section is written, and with which method.
    Endpoint save;

    // The menu route that opens the section.
    QString route() const;
    // The permissions any one of which opens the section, in the order the page takes its own
    // from them: the view permission, for the password policy the command's, then the save
    // permission (so the save permission alone opens a section).
    QList<qint64> openingPermissions() const;
};

// The eleven sections, in the order the route lookup searches them: smtp, sms,
// authentication, participation, socialAuthentication, system, sportsProvider, passwordPolicy,
// webPush, site, bots.
const QList<AdminSetting> &adminSettings();
// The section of a key, else null.
const AdminSetting *adminSettingOf(const QString &section);

} // namespace korvath

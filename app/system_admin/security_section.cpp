/*
 * Answers three independent lookups for the security sections: a section's Persian title, the
 * permission it calls for, and the section behind a route key. They share no state, and a section
 * added to the enum needs a branch in each of them.
 */
#include "system_admin/security_section.h"

#include "core/net/permissions.h"

namespace korvath {

using namespace Qt::StringLiterals;

QString securitySectionTitle(SecuritySection section)
{
    switch (section) {
    case SecuritySection::Users:
        return u"کاربران"_s;
    case SecuritySection::Roles:
        return u"نقش‌ها"_s;
    case SecuritySection::Sessions:
        return u"نشست‌های فعال"_s;
    case SecuritySection::Logs:
        return u"گزارش‌های سیستم"_s;
    }
    return {};
}

qint64 securitySectionPermission(SecuritySection section)
{
    switch (section) {
    case SecuritySection::Users:
        return Permission::usersView;
    case SecuritySection::Roles:
        return Permission::rolesView;
    case SecuritySection::Sessions:
        return Permission::sessionsView;
    case SecuritySection::Logs:
        return Permission::fullAccess;
    }
    // A value outside the enumerators ends here and asks for fullAccess, as the logs do.
    return Permission::fullAccess;
}

std::optional<SecuritySection> securitySectionOf(const QString &key)
{
    // Keys match exactly, case included, so "Users" gives nullopt.
    if (key == u"users"_s)
        return SecuritySection::Users;
    if (key == u"roles"_s)
        return SecuritySection::Roles;
    if (key == u"sessions"_s)
        return SecuritySection::Sessions;
    if (key == u"logs"_s)
        return SecuritySection::Logs;
    return std::nullopt;
}

} // namespace korvath

#pragma once

#include <QString>

#include <optional>

namespace korvath {

// The four lists of the security administration, by the route table's section key.
enum class SecuritySection { Users, Roles, Sessions, Logs };

// "کاربران", "نقش‌ها", "نشست‌های فعال", "گزارش‌های سیستم".
QString securitySectionTitle(SecuritySection section);
// usersView, rolesView, sessionsView, fullAccess.
qint64 securitySectionPermission(SecuritySection section);
// The section of a key of the route table ("users", "roles", "sessions", "logs").
std::optional<SecuritySection> securitySectionOf(const QString &key);

} // namespace korvath

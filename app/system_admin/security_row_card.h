#pragma once

#include "system_admin/security_section.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;

namespace korvath {

// The title of a row of a security list: a role's "title", an event's "message", else the
// "fullName"; the "userName" where that is absent or null.
QString securityRowTitle(SecuritySection section, const QJsonObject &row);

// The card of one row of a security list: its header (icon, title and, for an account, its
// user name and state), the facts its list shows and, at its foot, the row's actions (an
// account's folded under "عملیات حساب" when they do not fit) with the answer to an action
// taken at them below.
QWidget *securityRowCard(SecuritySection section, const QJsonObject &row, const QList<QAbstractButton *> &actions,
                         QWidget *answer = nullptr);

} // namespace korvath

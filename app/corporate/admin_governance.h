#pragma once

#include "corporate/corporate_resource.h"

#include <QList>
#include <QString>

namespace korvath {

// The eleven registers: the five governance registers (board terms, appointments,
// elections, meetings, resolutions) and then the six finance registers (accounts, finance
// entries, payments, projects, engagements, budgets), in that order.
const QList<GovernanceSection> &governanceRegisters();

// The register of a route table key: the segment after "/panel/corporate/" that the
// console's governanceSection answers for a route ("board-terms" … "budgets"); else null.
const GovernanceSection *governanceSectionOfKey(const QString &routeKey);
// The register the console's route table opens for a route (exactly one of the eleven
// routes; no trailing slash); else null.
const GovernanceSection *governanceSectionOfRoute(const QString &route);

// The roles of appointments and election candidates, 1 "مدیرعامل" to 13 "همکار".
const QList<QPair<qint64, QString>> &governanceRoles();

} // namespace korvath

#pragma once

#include "admin_console/content_field.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>

namespace korvath {

// One figure of a metric record: its key in the record and its label.
struct MetricKey
{
    const char *key;
    QString label;
};

// The nine figures of a metric record, in the order of the form.
const std::array<MetricKey, 9> &metricKeys();

// The state code of a metric record.
int metricState(const QJsonObject &record);

// The record form of a media metric: the monthly form (Instagram or YouTube, a Solar year and
// month, no metric required) or the daily one (any channel but the site, a day, the followers
// required).
QList<ContentField> metricFields(bool monthly);

// The label of a channel code of the metrics register; "رسانه" for a missing or unlisted one.
QString metricChannelLabel(const QJsonValue &code);

} // namespace korvath

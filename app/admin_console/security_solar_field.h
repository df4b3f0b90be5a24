#pragma once

#include "core/kit/solar_date_field.h"

namespace korvath {

// The date field of the administration forms: always enabled, never required, and the picked
// day is kept as ISO 8601 text (midnight UTC), not as Solar text.
class SecuritySolarField : public SolarDateField
{
    Q_OBJECT

public:
    explicit SecuritySolarField(const QString &label, std::optional<QDateTime> lastDate = std::nullopt,
                                QWidget *parent = nullptr);
};

} // namespace korvath

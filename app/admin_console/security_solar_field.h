#pragma once

#include "core/kit/solar_date_field.h"

namespace korvath {

// The date field of the administration forms: always enabled, never required, and the picked
// day is kept as ISO 8601 text (midnight UTC), not as Solar text. A birth date's picker opens
// where the kit's birth dates do.
class SecuritySolarField : public SolarDateField
{
    Q_OBJECT

public:
    explicit SecuritySolarField(const QString &label, std::optional<QDateTime> lastDate = std::nullopt,
                                bool birthDate = false, QWidget *parent = nullptr);
};

} // namespace korvath

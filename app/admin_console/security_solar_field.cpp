/*
 * Passes the caller's label, last date and birth-date flag to the kit's date field, with its
 * solarText and required options fixed to false.
 */
#include "admin_console/security_solar_field.h"

namespace korvath {

SecuritySolarField::SecuritySolarField(const QString &label, std::optional<QDateTime> lastDate, bool birthDate,
                                       QWidget *parent)
    : SolarDateField(label,
                     SolarDateFieldOptions{
                         .solarText = false, .required = false, .lastDate = std::move(lastDate), .birthDate = birthDate},
                     parent)
{
}

} // namespace korvath

#include "admin_console/admin_date_field.h"

namespace korvath {

AdminDateField::AdminDateField(const QString &label, std::optional<QDateTime> lastDate, bool birthDate,
                                       QWidget *parent)
    : SolarDateField(label,
                     SolarDateFieldOptions{
                         .solarText = false, .required = false, .lastDate = std::move(lastDate), .birthDate = birthDate},
                     parent)
{
}

} // namespace korvath

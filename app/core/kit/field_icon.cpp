#include "core/kit/field_icon.h"

#include "core/kit/icons.h"
#include "core/kit/theme.h"

namespace korvath {

FieldIcon::FieldIcon(QLineEdit *field, const QString &iconName, const QString &name, QLineEdit::ActionPosition position)
    : QAction(field)
{
    setText(name);
    setIconName(iconName);
    connect(this, &QAction::triggered, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] { setIconName(m_iconName); });
    field->addAction(this, position);
}

void FieldIcon::setIconName(const QString &iconName)
{
    m_iconName = iconName;
    setIcon(themedIcon(iconName, currentTheme().colors.onSurfaceVariant));
}

} // namespace korvath

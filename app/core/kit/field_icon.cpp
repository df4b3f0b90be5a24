#include "core/kit/field_icon.h"

#include "core/kit/icons.h"
#include "core/kit/theme.h"

namespace korvath {

FieldIcon::FieldIcon(QLineEdit *field, const QString &iconName, const QString &name, QLineEdit::ActionPosition position)
    : QAction(field)
{
    setText(name);
    setIconName(iconName);
    // Pressing it only does what Tab to the field does, so it stays out of Tab itself (unlike an
    // action of its own: makeFieldActionPressable).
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

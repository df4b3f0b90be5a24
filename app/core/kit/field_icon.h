#pragma once

#include <QAction>
#include <QLineEdit>
#include <QString>

namespace korvath {

// The icon at a text field's side: a search glass, a lock, a phone. Qt shows it as a small
// button, so it carries a name a screen reader says (the field's own), and pressing it puts the
// caret in the field. It is drawn in the theme's quiet colour, again when the theme changes.
class FieldIcon : public QAction
{
public:
    FieldIcon(QLineEdit *field, const QString &iconName, const QString &name,
              QLineEdit::ActionPosition position = QLineEdit::LeadingPosition);

    QString iconName() const { return m_iconName; }
    void setIconName(const QString &iconName);

private:
    QString m_iconName;
};

} // namespace korvath

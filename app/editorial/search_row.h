#pragma once

#include <QWidget>

namespace korvath {

class FormTextField;
class IconButton;

// A search field with its trailing search button: submitting the field or pressing the button
// hands over the text.
class SearchRow : public QWidget
{
    Q_OBJECT

public:
    SearchRow(const QString &label, const QString &buttonTooltip, int maxLength = 0, QWidget *parent = nullptr);

    FormTextField *field() const { return m_field; }
    IconButton *button() const { return m_button; }
    QString text() const;
    void setText(const QString &text);
    void setActive(bool active);
    // Submits as the user would.
    void submit();

Q_SIGNALS:
    void submitted(const QString &text);

private:
    FormTextField *m_field;
    IconButton *m_button;
};

} // namespace korvath

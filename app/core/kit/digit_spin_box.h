#pragma once

#include <QSpinBox>

namespace korvath {

// A spin box for a small whole number (an hour, a minute) that shows it in Persian digits,
// padded with zeros to a width, and takes what is typed in Persian, Arabic-Indic or ASCII
// digits.
class DigitSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit DigitSpinBox(int minimum, int maximum, int width = 1, QWidget *parent = nullptr);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &pos) const override;

private:
    int m_width;
};

} // namespace korvath

#include "core/kit/digit_spin_box.h"

#include "core/text/account_form_values.h"
#include "core/text/persian_format.h"

namespace korvath {

DigitSpinBox::DigitSpinBox(int minimum, int maximum, int width, QWidget *parent)
    : QSpinBox(parent), m_width(qMax(1, width))
{
    setRange(minimum, maximum);
    // Digits read left to right whatever the page's direction.
    setLayoutDirection(Qt::LeftToRight);
    setAlignment(Qt::AlignCenter);
}

QString DigitSpinBox::textFromValue(int value) const
{
    return persianDigits(QStringLiteral("%1").arg(value, m_width, 10, QLatin1Char('0')));
}

int DigitSpinBox::valueFromText(const QString &text) const
{
    return accountDigits(text.trimmed()).toInt();
}

QValidator::State DigitSpinBox::validate(QString &text, int &) const
{
    const QString digits = accountDigits(text.trimmed());
    if (digits.isEmpty())
        return QValidator::Intermediate;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return QValidator::Invalid;
    }
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok || value > maximum())
        return QValidator::Invalid;
    return value < minimum() ? QValidator::Intermediate : QValidator::Acceptable;
}

} // namespace korvath

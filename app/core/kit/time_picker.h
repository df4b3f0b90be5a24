#pragma once

#include "core/kit/kit_dialog.h"

#include <QTime>

namespace korvath {

class DigitSpinBox;
class TextBlock;

// A kit dialog that asks for a time of day: the hour and the minute in Persian digits, laid out
// as a time is written ("۲۰:۳۰", the hour on the left whatever the page's direction), with the
// tonal "انصراف" beside the filled "تأیید" as in the other dialogs' questions.
class TimePicker : public KitDialog
{
    Q_OBJECT

public:
    TimePicker(const QString &title, QTime time, QWidget *parent = nullptr);

    // The time as the fields hold it now, to the minute.
    QTime time() const;

    DigitSpinBox *hourBox() const { return m_hour; }
    DigitSpinBox *minuteBox() const { return m_minute; }
    TextBlock *separator() const { return m_separator; }

private:
    DigitSpinBox *m_hour;
    DigitSpinBox *m_minute;
    TextBlock *m_separator;
};

} // namespace korvath

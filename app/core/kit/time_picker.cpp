/*
 * Builds a dialog body of two digit boxes around a colon and hands the chosen time back through
 * time(). The start time goes into the boxes once, in the constructor; after that they alone hold
 * the value.
 */
#include "core/kit/time_picker.h"

#include "core/kit/digit_spin_box.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

TimePicker::TimePicker(const QString &title, QTime time, QWidget *parent)
    : KitDialog(title, parent), m_hour(new DigitSpinBox(0, 23, 2)), m_minute(new DigitSpinBox(0, 59, 2)),
      m_separator(new TextBlock(u":"_s))
{
    // An invalid QTime reports -1 for its hour and minute, so midnight stands in for it.
    const QTime shown = time.isValid() ? time : QTime(0, 0);
    TextStyle digits = currentTheme().headlineSmall;
    digits.lineHeight = 1.2;
    for (DigitSpinBox *box : {m_hour, m_minute}) {
        box->setFont(digits.font());
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    m_hour->setValue(shown.hour());
    m_hour->setAccessibleName(u"ساعت"_s);
    m_minute->setValue(shown.minute());
    m_minute->setAccessibleName(u"دقیقه"_s);
    m_separator->setTextStyle(digits);
    m_separator->setAlignment(Qt::AlignCenter);
    m_separator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *fields = new QWidget;
    // A time reads hour, colon, minute from the left, in a right-to-left page too.
    fields->setLayoutDirection(Qt::LeftToRight);
    auto *row = new QHBoxLayout(fields);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The boxes and the colon were created without a parent; adding them to this layout makes them
    // children of the fields widget, which then deletes them.
    row->addWidget(m_hour, 1, Qt::AlignVCenter);
    // On the digits' middle line, not at the top of the row.
    row->addWidget(m_separator, 0, Qt::AlignVCenter);
    row->addWidget(m_minute, 1, Qt::AlignVCenter);
    setBody(fields);
    addCancel(new TonalButton(cancelLabel()));
    addAction(new FilledButton(u"تأیید"_s), QDialog::Accepted);
}

// Seconds are lost: a dialog opened with 20:30:45 and left alone returns 20:30.
QTime TimePicker::time() const
{
    return QTime(m_hour->value(), m_minute->value());
}

} // namespace korvath

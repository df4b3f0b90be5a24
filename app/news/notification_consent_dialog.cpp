/*
 * Lays out a themed question with an icon, a heading, a text and two stacked buttons, and reports
 * the answer through the dialog's result code. The constructor builds all the content once and
 * ties the buttons to accept and reject. A theme change only schedules a repaint, and paintEvent
 * then reads the ground colour from the theme current at that moment.
 */
#include "news/notification_consent_dialog.h"

#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

NotificationConsentDialog::NotificationConsentDialog(QWidget *parent)
    : QDialog(parent), m_enable(new FilledButton(u"روشن‌کردن اعلان‌ها"_s)), m_later(new OutlinedButton(u"فعلاً نه"_s))
{
    const QString title = u"از خبرها و بازی‌ها باخبر بمان"_s;
    setWindowTitle(title);
    setAccessibleName(title);
    setMinimumWidth(300);
    setMaximumWidth(420);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column->addWidget(new IconView(u"round/notifications_active"_s, 36, [](const Theme &theme) { return theme.colors.primary; }),
                      0, Qt::AlignHCenter);
    auto *heading = new TextBlock(title);
    // The style is read from the theme current at construction; the theme connection below
    // repaints but does not set it again.
    heading->setTextStyle(currentTheme().headlineSmall);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *text = new TextBlock(u"خبرهای تازه، یادآوری مسابقه و فرصت رأی‌دادن را دریافت کن. هر زمان بخواهی می‌توانی اعلان‌ها را در تنظیمات خاموش کنی."_s);
    text->setTextStyle(currentTheme().bodyMedium);
    text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(text);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    m_enable->setIconName(u"round/notifications"_s);
    buttons->addWidget(m_enable);
    // Expanding lets the button take the column's full width, while Fixed holds its height at the
    // size hint.
    m_later->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttons->addWidget(m_later);
    column->addLayout(buttons);
    connect(m_enable, &QAbstractButton::clicked, this, &QDialog::accept);
    // QDialog also runs reject on Escape and on closing the window, so those ways out give the
    // same result as this button.
    connect(m_later, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void NotificationConsentDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().colors.surfaceContainerHigh);
}

} // namespace korvath

/*
 * Builds a modal question with a lock icon, a title, a text and two buttons, and reports the
 * answer as the dialog's own accepted or rejected result. It paints its own background, which
 * follows the theme.
 */
#include "account/choose_password_offer.h"

#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

ChoosePasswordOffer::ChoosePasswordOffer(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"choose-password-offer"_s);
    setWindowTitle(u"برای حسابت رمز انتخاب کن"_s);
    setModal(true);
    setMinimumWidth(320);
    // The layout belongs to the dialog, so the widgets added to it without a parent become the
    // dialog's children and are deleted with it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto *icon = new IconView(u"round/lock"_s, 32, [](const Theme &theme) { return theme.colors.primary; });
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new TextBlock(u"برای حسابت رمز انتخاب کن"_s);
    // Taken once: a later theme change repaints the dialog but does not set this style again.
    title->setTextStyle(currentTheme().titleMedium);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = new TextBlock(u"حسابت ساخته شد. با تعیین رمز می‌توانی دفعات بعد بدون گوگل یا یاهو هم وارد شوی."_s);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    m_choose = new FilledButton(u"انتخاب رمز"_s);
    m_later = new OutlinedButton(u"بعداً"_s);
    m_later->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_choose);
    column->addWidget(m_later);
    connect(m_choose, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_later, &QAbstractButton::clicked, this, &QDialog::reject);
    // The empty qOverload picks update() without arguments; paintEvent then reads the new colours.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void ChoosePasswordOffer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().colors.surfaceContainerHigh);
}

} // namespace korvath

#include "core/kit/kit_dialog.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

} // namespace

QString KitDialog::cancelLabel()
{
    return u"انصراف"_s;
}

KitDialog::KitDialog(const QString &title, QWidget *parent)
    : QDialog(parent), m_title(new TextBlock(title, this)), m_scroll(new QScrollArea(this)),
      m_actionRow(new QHBoxLayout)
{
    setWindowTitle(title);
    setAccessibleName(title);
    setMinimumWidth(300);
    setMaximumWidth(560);
    setSizeGripEnabled(false);

    m_title->setTextStyle(currentTheme().headlineSmall);
    m_title->setVisible(!title.isEmpty());

    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        m_scroll->setMaximumHeight(qMax(200, screen->availableGeometry().height() * 6 / 10));
    m_scroll->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);
    column->addWidget(m_title);
    column->addWidget(m_scroll, 1);
    m_actionRow->setSpacing(8);
    m_actionRow->addStretch(1);
    column->addLayout(m_actionRow);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

TextBlock *KitDialog::setMessage(const QString &message)
{
    auto *text = new TextBlock(message);
    text->setTextStyle(currentTheme().bodyMedium);
    text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    setBody(text);
    return text;
}

void KitDialog::setBody(QWidget *body)
{
    if (m_body)
        m_body->deleteLater();
    m_body = body;
    m_scroll->setWidget(body);
    m_scroll->setVisible(body != nullptr);
}

KitButton *KitDialog::addAction(KitButton *button, int result)
{
    // Actions keep their natural width in the row.
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_actionRow->addWidget(button);
    m_actions.append(button);
    connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
    return button;
}

KitButton *KitDialog::addCancel(const QString &label)
{
    auto *cancel = new TextButton(label.isEmpty() ? cancelLabel() : label);
    m_actionRow->insertWidget(1, cancel);
    m_actions.prepend(cancel);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    return cancel;
}

void KitDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().colors.surfaceContainerHigh);
}

} // namespace korvath

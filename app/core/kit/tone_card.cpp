/*
 * Lays out an icon, a title and a message on a rounded surface and announces them when shown. Its
 * colours are not stored: the surface, icon and texts hold functions that lead through colors() to
 * the subclass's toneColors() for the active brightness.
 */
#include "core/kit/tone_card.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

// The fill and outline functions reach the pure virtual toneColors(), so they may run only once
// the subclass is constructed. The icon's black is a placeholder until setColor() below.
ToneCard::ToneCard(const QString &iconName, const QString &title, const QString &message, qreal messageLineHeight,
                   QWidget *parent)
    : RoundedSurface({.fill = [this](const Theme &) { return colors().background; },
                      .outline = [this](const Theme &) { return colors().border; },
                      .radius = 16},
                     parent),
      m_title(title), m_message(message),
      m_icon(new IconView(iconName, 26, fixedColor(Qt::black), this)), m_titleBlock(new TextBlock(title, this)),
      m_messageBlock(new TextBlock(message, this))
{
    makeLiveRegion(this, title + u". "_s + message);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    TextStyle titleStyle;
    titleStyle.size = 14;
    titleStyle.weight = QFont::Bold;
    titleStyle.lineHeight = 1.6;
    m_titleBlock->setTextStyle(titleStyle);
    TextStyle messageStyle;
    messageStyle.size = 13;
    messageStyle.lineHeight = messageLineHeight;
    m_messageBlock->setTextStyle(messageStyle);
    // An empty line would only leave a gap; the spoken label keeps both parts.
    m_titleBlock->setVisible(!title.isEmpty());
    m_messageBlock->setVisible(!message.isEmpty());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(m_titleBlock);
    column->addWidget(m_messageBlock);
    row->addLayout(column, 1);

    // The theme argument is ignored because colors() asks for the current theme itself.
    auto colour = [this](const Theme &) { return colors().foreground; };
    m_icon->setColor(colour);
    m_titleBlock->setColor(colour);
    m_messageBlock->setColor(colour);
}

ToneColors ToneCard::colors() const
{
    return toneColors(currentTheme().dark);
}

// A repaint is enough, as painting asks the colour functions again.
void ToneCard::restyle()
{
    update();
}

void ToneCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns; announcing on those would repeat the message.
    if (!event->spontaneous())
        announceLiveRegion(this);
}

} // namespace korvath

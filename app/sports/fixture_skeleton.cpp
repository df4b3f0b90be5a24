/*
 * Paints a still placeholder in the shape of a fixture card. The card takes its width from
 * HomeMatchRail::cardWidthFor and is centred in the widget, and its shapes are placed from the
 * card's middle and top edge, so they move with it when the widget is resized.
 */
#include "sports/fixture_skeleton.h"

#include "core/kit/accessibility.h"
#include "sports/home_match_rail.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

using namespace Qt::StringLiterals;

FixtureSkeleton::FixtureSkeleton(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"fixture-skeleton"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(300);
    labelForScreenReaders(this, label());
}

QString FixtureSkeleton::label()
{
    return u"بارگذاری پیش‌بازی"_s;
}

QSize FixtureSkeleton::sizeHint() const
{
    return QSize(HomeMatchRail::cardWidthFor(420), 300);
}

void FixtureSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int cardWidth = HomeMatchRail::cardWidthFor(width());
    // The half-pixel offset and the size less 1 keep the border unclipped: a 320 card in a 400
    // widget runs from 40.5 to 359.5.
    const QRectF card(QPointF((width() - cardWidth) / 2.0 + 0.5, 0.5), QSizeF(cardWidth - 1, height() - 1));
    QPainterPath outline;
    outline.addRoundedRect(card, 20, 20);
    QLinearGradient blue(card.topLeft(), card.bottomRight());
    blue.setColorAt(0, QColor(0xFF0755AD));
    blue.setColorAt(1, QColor(0xFF00418C));
    painter.fillPath(outline, blue);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
    painter.drawPath(outline);

    const QColor bar(255, 255, 255, 56);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    const qreal middle = card.center().x();
    // A radius of half the height gives fully round ends, 6 for a bar 12 high.
    auto pill = [&painter](const QRectF &box) { painter.drawRoundedRect(box, box.height() / 2, box.height() / 2); };
    pill(QRectF(middle - 70, card.top() + 24, 140, 12));                       // competition
    for (const qreal side : {-1.0, 1.0}) {
        // A quarter of the card's width from the middle is the centre of each half, 80 for a 320
        // card.
        const qreal x = middle + side * cardWidth / 4.0;
        painter.drawEllipse(QPointF(x, card.top() + 92), 24, 24);              // team logo
        pill(QRectF(x - 42, card.top() + 130, 84, 12));                        // team name
    }
    pill(QRectF(middle - 22, card.top() + 86, 44, 14));                        // score
    pill(QRectF(middle - 80, card.top() + 182, 160, 12));                      // date
    pill(QRectF(middle - 50, card.top() + 210, 100, 12));                      // time
    // Boxes 48 wide at steps of 56 leave gaps of 8. They end 280 below the card's top, within its
    // height of 299.
    for (int i = 0; i < 4; ++i)
        painter.drawRoundedRect(QRectF(middle - 110 + i * 56, card.top() + 240, 48, 40), 10, 10); // countdown
}

} // namespace korvath

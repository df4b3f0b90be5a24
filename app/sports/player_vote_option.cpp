/*
 * Draws one candidate of the vote as a single custom-painted button and reports taps on it. The
 * counts and the selected state are fixed at construction; a change is shown by building a new
 * option. share() feeds both the percentage text and the bar, so the two agree apart from
 * rounding. sizeHint() and paintEvent() use the same paddings and text styles and must be changed
 * together, or the text and the bar would collide.
 */
#include "sports/player_vote_option.h"

#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/theme.h"
#include "core/text/persian_format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Shared by the height calculation and the painting, in logical pixels.
constexpr int voteOptionPad = 12;
constexpr int voteOptionBadge = 36;

// Read from the current theme at each call and not cached, so a repaint after a theme change picks
// up the new style.
TextStyle voteNameStyle()
{
    TextStyle style = currentTheme().bodyMedium;
    style.size = 14;
    style.weight = QFont::Bold;
    return style;
}

TextStyle voteCountStyle()
{
    TextStyle style = currentTheme().bodySmall;
    style.size = 12;
    return style;
}

} // namespace

// Dividing as doubles keeps the fraction, where whole numbers would give 0 for 1 of 3. The clamp
// holds odd tallies in range: 7 of 5 gives 1 and -2 of 5 gives 0, so the bar cannot leave its
// track.
double PlayerVoteOption::share(qint64 count, qint64 total)
{
    if (total <= 0)
        return 0;
    return std::clamp(double(count) / double(total), 0.0, 1.0);
}

// For 1 of 3 the share 0.333 becomes 33; for 1 of 8, 12.5 is rounded to 13. Since each option
// rounds by itself, the percentages of a list need not add up to 100: three equal players show 33
// each.
QString PlayerVoteOption::percentText(qint64 count, qint64 total)
{
    if (total <= 0)
        return {};
    return persianDigits(QString::number(qint64(std::round(share(count, total) * 100)))) + u"٪"_s;
}

PlayerVoteOption::PlayerVoteOption(QString name, std::optional<qint64> shirtNumber, qint64 count, qint64 total,
                                   bool selected, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_name(std::move(name)), m_shirtNumber(shirtNumber), m_count(count), m_total(total),
      m_selected(selected)
{
    setCheckable(true);
    setChecked(selected);
    // The presence of a tap action alone decides whether the option is enabled, takes the focus
    // and shows the hand cursor.
    setEnabled(bool(onTap));
    setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    makeKeyboardPressable(this, KeyboardStop{onTap ? Qt::StrongFocus : Qt::NoFocus});
    setText(m_name);
    setAccessibleName(m_name + u"، "_s + countText());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (onTap) {
        // The checked state is the panel's to decide: a tap only reports the pick.
        connect(this, &QAbstractButton::clicked, this, [this, onTap] {
            // A checkable button has already toggled itself when clicked arrives, so the state is
            // put back first. The action runs last because it may replace the view that holds this
            // option.
            setChecked(m_selected);
            onTap();
        });
    }
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QString PlayerVoteOption::countText() const
{
    QString text = persianDigits(QString::number(m_count)) + u" رأی"_s;
    const QString percent = percentShown();
    if (!percent.isEmpty())
        text += u" · "_s + percent;
    return text;
}

QSize PlayerVoteOption::sizeHint() const
{
    const qreal name = QFontMetricsF(voteNameStyle().font()).height();
    const qreal count = QFontMetricsF(voteCountStyle().font()).height();
    // With text lines of 20 and 16 this is 24 + max(36, 40) + 10 = 74. The last 10 hold the bar, 5
    // high, and a gap of 5 above it.
    const int height = int(std::ceil(voteOptionPad * 2 + qMax<qreal>(voteOptionBadge, name + count + 4) + 10));
    return QSize(280, height);
}

QSize PlayerVoteOption::minimumSizeHint() const
{
    return QSize(160, sizeHint().height());
}

void PlayerVoteOption::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border pen is up to 2 wide and centred on the path, so an inset of 1 keeps its outer
    // half inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(box, 14, 14);
    const QColor primary = theme.colors.primary;
    painter.fillPath(outline, m_selected ? blendOver(theme.colors.surface, primary, 0.10) : theme.colors.surface);
    painter.setPen(QPen(m_selected ? primary : theme.colors.outlineVariant, m_selected ? 2 : 1));
    painter.drawPath(outline);
    // The reader's choice stays at full strength when voting is over, while the other disabled
    // options fade. This is set after the ground and border are drawn, so those do not fade.
    const qreal opacity = isEnabled() || m_selected ? 1.0 : 0.72;
    painter.setOpacity(opacity);

    // Laid out from the reading start: badge, name and count, then the radio mark at the end.
    const bool rtl = isRightToLeft();
    const qreal top = voteOptionPad;
    // In a width of 300 the badge starts at 12 from left to right, and at 300 - 12 - 36 = 252 from
    // right to left.
    const qreal badgeX = rtl ? width() - voteOptionPad - voteOptionBadge : voteOptionPad;
    const QRectF badge(badgeX, top, voteOptionBadge, voteOptionBadge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.primaryContainer);
    painter.drawEllipse(badge);
    if (m_shirtNumber) {
        QFont number = voteNameStyle().font();
        painter.setFont(number);
        painter.setPen(theme.colors.onPrimaryContainer);
        painter.drawText(badge, Qt::AlignCenter, persianDigits(QString::number(*m_shirtNumber)));
    } else {
        const int icon = 20;
        painter.drawPixmap(badge.center() - QPointF(icon / 2.0, icon / 2.0),
                           iconPixmap(u"round/person"_s, theme.colors.onPrimaryContainer, icon, devicePixelRatioF()));
    }

    const int radio = 20;
    const qreal radioX = rtl ? voteOptionPad : width() - voteOptionPad - radio;
    // Centred on the badge's height: (36 - 20) / 2 = 8 below its top.
    const QRectF mark(radioX, top + (voteOptionBadge - radio) / 2.0, radio, radio);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_selected ? primary : theme.colors.outline, 2));
    painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(primary);
        painter.drawEllipse(mark.center(), radio / 4.0, radio / 4.0);
    }

    const qreal textStart = voteOptionPad + voteOptionBadge + 10;
    // What remains between badge and radio mark. For a width of 300, textStart is 58 and the width
    // 300 - 58 - 12 - 20 - 8 = 202; mirrored, the box starts at 300 - 58 - 202 = 40, which is 8
    // past the mark.
    const qreal textWidth = width() - textStart - voteOptionPad - radio - 8;
    const QRectF textBox(rtl ? width() - textStart - textWidth : textStart, top - 2, textWidth, voteOptionBadge + 4);
    const QFont nameFont = voteNameStyle().font();
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(theme.colors.onSurface);
    paintLeadingText(painter, this, textBox, m_name, Qt::AlignTop);
    painter.setFont(voteCountStyle().font());
    painter.setPen(theme.colors.onSurfaceVariant);
    // The same box moved down by the height of the name line, so the count stands directly below
    // it.
    paintLeadingText(painter, this, textBox.adjusted(0, nameMetrics.height(), 0, 0), countText(), Qt::AlignTop);

    // The bar under it all, filled to the share from the reading start.
    const qreal barTop = height() - voteOptionPad - 5;
    const QRectF track(voteOptionPad, barTop, width() - 2 * voteOptionPad, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colors.surfaceContainerHighest);
    painter.drawRoundedRect(track, 2.5, 2.5);
    const double filled = shareShown();
    if (filled > 0) {
        const qreal length = track.width() * filled;
        // From right to left the bar grows from the right end: a track from 12 to 288 with a share
        // of 0.25 is filled for 69, from 219 to 288.
        const QRectF fill(rtl ? track.right() - length : track.left(), track.top(), length, track.height());
        painter.setBrush(primary);
        painter.drawRoundedRect(fill, 2.5, 2.5);
    }
}

} // namespace korvath

#include "sports/live_match_clock.h"

#include "core/kit/accessibility.h"
#include "core/kit/clock_animation.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "core/text/persian_format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr qreal liveBadgePadX = 10;
constexpr qreal liveBadgePadY = 4;
constexpr qreal liveDot = 6;
constexpr qreal liveHaloBox = 16; // room for the halo at its largest (6 × 2.4)
constexpr qreal liveGap = 6;
constexpr qreal liveStrokeWidth = 2;

TextStyle liveMinuteStyle()
{
    TextStyle style;
    style.size = 18;
    style.weight = QFont::ExtraBold;
    style.lineHeight = 1.3;
    return style;
}

TextStyle liveWordStyle()
{
    TextStyle style;
    style.size = 12;
    style.weight = QFont::Bold;
    style.lineHeight = 1.3;
    return style;
}

const QString liveWord = u"زنده"_s;

} // namespace

LiveMatchClock::LiveMatchClock(const QString &clock, bool stale, QWidget *parent)
    : QWidget(parent), m_clock(clock), m_stale(stale)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    labelForScreenReaders(this, screenReaderLabelFor(m_clock, m_stale));
    connect(&Motion::instance(), &Motion::reducedChanged, this, &LiveMatchClock::sync);
    sync();
}

bool LiveMatchClock::isNumeric(const QString &clock)
{
    static const QRegularExpression minute(u"^\\d{1,3}(?:\\+\\d{0,2}|:\\d{1,2})?\\z"_s);
    return minute.match(clock.trimmed()).hasMatch();
}

QString LiveMatchClock::screenReaderLabelFor(const QString &clock, bool stale)
{
    const QString text = clock.trimmed();
    if (stale)
        return u"آخرین دقیقهٔ تأییدشده: "_s + text;
    if (isNumeric(text))
        return u"دقیقهٔ "_s + text + u"، زنده"_s;
    return text.isEmpty() ? liveWord : text;
}

void LiveMatchClock::setValues(const QString &clock, bool stale)
{
    if (clock == m_clock && stale == m_stale)
        return;
    m_clock = clock;
    m_stale = stale;
    setAccessibleName(screenReaderLabelFor(m_clock, m_stale));
    updateGeometry();
    update();
    sync();
}

void LiveMatchClock::sync()
{
    const bool run = numeric() && !m_stale && !Motion::reduced() && isVisible();
    if (run) {
        if (!m_pulse) {
            m_pulse = new ClockAnimation(0, this);
            connect(m_pulse, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        }
        if (!m_pulse->isRunning())
            m_pulse->repeat(pulseMs);
        return;
    }
    if (m_pulse) {
        m_pulse->stop();
        m_pulse->setValue(0);
    }
    update();
}

bool LiveMatchClock::isPulsing() const
{
    return m_pulse && m_pulse->isRunning();
}

QColor LiveMatchClock::color() const
{
    return QColor::fromRgba(m_stale ? staleColor : currentColor);
}

QString LiveMatchClock::shownText() const
{
    const QString text = m_clock.trimmed();
    return text.isEmpty() ? liveWord : persianDigits(text);
}

QSize LiveMatchClock::sizeHint() const
{
    const QFontMetricsF minute(liveMinuteStyle().font());
    qreal width = liveBadgePadX * 2 + minute.horizontalAdvance(shownText());
    if (numeric())
        width += 3 + liveStrokeWidth;
    width += liveGap + liveHaloBox;
    if (showsLiveWord())
        width += liveGap + QFontMetricsF(liveWordStyle().font()).horizontalAdvance(liveWord);
    // Shaped text can come out a little wider than the font's advances say.
    width += 6;
    const qreal height = liveBadgePadY * 2 + qMax(minute.height(), liveHaloBox);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void LiveMatchClock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = color();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(pill, QColor::fromRgba(fillColor));
    QColor border = tone;
    border.setAlphaF(0.3f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(pill);

    // Laid out left to right whatever the page's direction.
    qreal x = liveBadgePadX;
    const qreal middle = height() / 2.0;
    const QFont minuteFont = liveMinuteStyle().font();
    const QFontMetricsF minute(minuteFont);
    painter.setFont(minuteFont);
    painter.setPen(tone);
    const QString text = shownText();
    const qreal textWidth = minute.horizontalAdvance(text);
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextForceLeftToRight, text);
    x += textWidth;
    if (numeric()) {
        // The minute sign: a short raised stroke.
        x += 3;
        painter.fillRect(QRectF(x, middle - minute.ascent() * 0.45, liveStrokeWidth, minute.ascent() * 0.35), tone);
        x += liveStrokeWidth;
    }
    x += liveGap;
    const QPointF centre(x + liveHaloBox / 2, middle);
    qreal scale = 1.7;
    qreal opacity = 0.25;
    if (isPulsing()) {
        const qreal v = m_pulse->value();
        scale = 1 + 1.4 * v;
        opacity = 0.4 * (1 - v);
    }
    painter.setPen(Qt::NoPen);
    QColor halo = tone;
    halo.setAlphaF(float(opacity));
    painter.setBrush(halo);
    painter.drawEllipse(centre, liveDot / 2 * scale, liveDot / 2 * scale);
    painter.setBrush(tone);
    painter.drawEllipse(centre, liveDot / 2, liveDot / 2);
    x += liveHaloBox;
    if (showsLiveWord()) {
        x += liveGap;
        painter.setFont(liveWordStyle().font());
        painter.setPen(tone);
        painter.drawText(QRectF(x, 0, width() - liveBadgePadX - x, height()), Qt::AlignVCenter | Qt::AlignRight, liveWord);
    }
}

void LiveMatchClock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    sync();
}

void LiveMatchClock::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    sync();
}

} // namespace korvath

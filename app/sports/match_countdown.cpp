/*
 * Turns the time left to kickoff into four boxed numbers and paints them. read() takes the time
 * once and stores the remainder in m_remainingMs; cells(), the size hints, the cell rectangles and
 * painting derive from that stored value, so they agree with each other between two readings.
 * start() serves construction, a new kickoff and the return of the application: it takes a
 * reading, then arms the timer if time is left. tick() reads again and stops the timer at zero.
 */
#include "sports/match_countdown.h"

#include "core/kit/accessibility.h"
#include "core/kit/theme.h"
#include "core/state/app_lifecycle.h"
#include "core/state/clock.h"
#include "core/text/persian_format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int countdownGap = 6;
// Same order as the values in cells(): read() and paintEvent() pair the two lists by index.
const QStringList countdownLabels{u"روز"_s, u"ساعت"_s, u"دقیقه"_s, u"ثانیه"_s};

QFont countdownValueFont()
{
    TextStyle style = currentTheme().titleMedium;
    style.size = 18;
    style.weight = QFont::Bold;
    return style.font();
}

QFont countdownLabelFont()
{
    TextStyle style = currentTheme().labelSmall;
    style.size = 11;
    return style.font();
}

} // namespace

MatchCountdown::MatchCountdown(QDateTime kickoff, LocalClock clock, QWidget *parent)
    : QWidget(parent), m_kickoff(std::move(kickoff)), m_clock(std::move(clock)), m_timer(Clock::current().createTimer(this))
{
    // Cells wrap in a narrow widget, so its height depends on its width and layouts have to ask
    // heightForWidth().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(m_timer, &ClockTimer::timeout, this, &MatchCountdown::tick);
    // Resuming goes through start() and not just the timer, because the stored remainder went
    // stale while ticking was stopped.
    connect(&AppLifecycle::instance(), &AppLifecycle::stateChanged, this, [this](LifecycleState state) {
        if (state == LifecycleState::Resumed)
            start();
        else
            m_timer->stop();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    setAccessibleRole(this, QAccessible::StaticText);
    start();
}

void MatchCountdown::setKickoff(const QDateTime &kickoff)
{
    // QDateTime compares instants, so the same moment written in another time zone also counts as
    // unchanged.
    if (kickoff == m_kickoff)
        return;
    m_kickoff = kickoff;
    start();
}

bool MatchCountdown::isTicking() const
{
    return m_timer->isActive();
}

void MatchCountdown::read()
{
    const QDateTime now = m_clock ? m_clock() : Clock::current().now();
    // msecsTo() gives 0 when either time is invalid, so an invalid kickoff shows nothing, like one
    // that has passed.
    m_remainingMs = now.msecsTo(m_kickoff);
    const QStringList shown = cells();
    QString label;
    for (int i = 0; i < shown.size(); ++i)
        label += (i ? u"، "_s : QString()) + shown.at(i) + u' ' + countdownLabels.at(i);
    setAccessibleName(label);
    // The wanted size can change with a reading: it drops to zero at kickoff, and wider digits can
    // widen the cells.
    updateGeometry();
    update();
}

void MatchCountdown::start()
{
    // Stopping first leaves the timer off when the condition below fails, and otherwise makes the
    // next tick come a full second after this reading.
    m_timer->stop();
    read();
    if (m_remainingMs > 0 && AppLifecycle::instance().resumed())
        m_timer->start(std::chrono::seconds(1));
}

void MatchCountdown::tick()
{
    // The remainder is taken from the clock again, not counted down, so late ticks add up to no
    // error.
    read();
    if (m_remainingMs <= 0)
        m_timer->stop();
}

QStringList MatchCountdown::cells() const
{
    if (m_remainingMs <= 0)
        return {};
    // Rounds up: 1 ms and 1000 ms both give 1, 1001 ms gives 2. Four zeros are therefore never
    // shown while time is left.
    const qint64 seconds = (m_remainingMs + 999) / 1000;
    // 93784500 ms becomes 93785 seconds: 1 day, 2 hours, 3 minutes, 5 seconds. Days have no upper
    // bound, and padding to two digits leaves 100 days as three.
    const qint64 values[] = {seconds / 86400, (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60};
    QStringList shown;
    for (const qint64 value : values)
        shown.append(persianDigits(QString::number(value).rightJustified(2, u'0')));
    return shown;
}

QSize MatchCountdown::cellSize() const
{
    const QFontMetricsF value(countdownValueFont());
    const QFontMetricsF label(countdownLabelFont());
    qreal width = cellMinWidth;
    for (const QString &text : countdownLabels)
        width = qMax(width, label.horizontalAdvance(text) + 16);
    for (const QString &text : cells())
        width = qMax(width, value.horizontalAdvance(text) + 16);
    return QSize(int(std::ceil(width)), int(std::ceil(value.height() + label.height() + 10)));
}

QList<QRect> MatchCountdown::cellRects(int width) const
{
    QList<QRect> rects;
    if (cells().isEmpty())
        return rects;
    const QSize cell = cellSize();
    // A row of n cells has n - 1 gaps, so one gap is added to the width before dividing. With
    // cells 48 wide, 210 gives 216 / 54 = 4 per row and 209 gives 3.
    const int perRow = qMax(1, (width + countdownGap) / (cell.width() + countdownGap));
    for (int row = 0; row * perRow < 4; ++row) {
        const int count = qMin(perRow, 4 - row * perRow);
        const int used = count * cell.width() + (count - 1) * countdownGap;
        // Rows are centred separately: at width 209 the row of three starts at x 26 and the fourth
        // cell, alone below, at 80.
        int x = (width - used) / 2;
        for (int i = 0; i < count; ++i) {
            rects.append(QRect(QPoint(x, row * (cell.height() + countdownGap)), cell));
            x += cell.width() + countdownGap;
        }
    }
    return rects;
}

int MatchCountdown::heightForWidth(int width) const
{
    const QList<QRect> rects = cellRects(width);
    // The last cell lies in the lowest row, and QRect::bottom() is one less than top plus height.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize MatchCountdown::sizeHint() const
{
    if (cells().isEmpty())
        return QSize(0, 0);
    const QSize cell = cellSize();
    return QSize(4 * cell.width() + 3 * countdownGap, cell.height());
}

QSize MatchCountdown::minimumSizeHint() const
{
    return cells().isEmpty() ? QSize(0, 0) : cellSize();
}

void MatchCountdown::paintEvent(QPaintEvent *)
{
    const QStringList shown = cells();
    if (shown.isEmpty())
        return;
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QRect> rects = cellRects(width());
    const QFont valueFont = countdownValueFont();
    const QFont labelFont = countdownLabelFont();
    const qreal valueHeight = QFontMetricsF(valueFont).height();
    for (int i = 0; i < rects.size() && i < shown.size(); ++i) {
        const QRectF cell = QRectF(rects.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath box;
        box.addRoundedRect(cell, 10, 10);
        painter.fillPath(box, theme.colors.primaryContainer);
        painter.setFont(valueFont);
        painter.setPen(theme.colors.onPrimaryContainer);
        painter.drawText(QRectF(cell.left(), cell.top() + 4, cell.width(), valueHeight), Qt::AlignCenter, shown.at(i));
        painter.setFont(labelFont);
        painter.setPen(theme.colors.onSurfaceVariant);
        painter.drawText(QRectF(cell.left(), cell.top() + 4 + valueHeight, cell.width(), cell.bottom() - cell.top() - valueHeight - 4),
                         Qt::AlignHCenter | Qt::AlignTop, countdownLabels.at(i));
    }
}

} // namespace korvath

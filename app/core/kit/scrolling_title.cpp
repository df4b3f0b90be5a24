/*
 * Shows one line of text and, when it is wider than the widget and motion is not reduced, moves it
 * on a repeating clock. Changes of text, size, font or motion setting all go through configure(),
 * which caches the overflow and the reduced flag that the painting and the hold handling read. The
 * clock gives the progress of a cycle, travel() turns that into a share of the overflow, and
 * offset() into the pixels paintEvent() shifts by. A click or key press opens the whole text in a
 * dialog.
 */
#include "core/kit/scrolling_title.h"

#include "core/kit/accessibility.h"
#include "core/kit/attention_hold.h"
#include "core/kit/clock_animation.h"
#include "core/kit/dialog_service.h"
#include "core/text/display_text.h"
#include "core/text/whole_characters.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/leading_text.h"
#include "core/state/motion.h"
#include "core/kit/text_block.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Titles longer than this are measured and drawn by their first part; the rest is never in view.
constexpr int drawnLength = 4000;

} // namespace

ScrollingTitle::ScrollingTitle(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_color([](const Theme &theme) { return theme.colors.onSurface; }),
      m_hold(new AttentionHold(this))
{
    setAccessibleRole(this, QAccessible::Heading);
    setAccessibleName(text);
    setToolTip(plainToolTip(text));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // No focus at first; configure() grants Tab focus once the text overflows.
    makeKeyboardPressable(this, [this] { openDialog(); }, KeyboardStop{Qt::NoFocus, 6});
    connect(&Motion::instance(), &Motion::reducedChanged, this, [this] {
        configure();
        update();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    connect(m_hold, &AttentionHold::heldChanged, this, &ScrollingTitle::holdChanged);
}

void ScrollingTitle::setText(const QString &text)
{
    // Setting the same text again leaves a running cycle where it is.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    setToolTip(plainToolTip(text));
    // The next layout configures the controller afresh.
    m_overflow = -1;
    updateGeometry();
    // A computed overflow is never below 0, so it cannot equal the -1 just stored. The cycle
    // therefore starts over even when the new text is exactly as wide as the old one.
    configure();
    update();
}

void ScrollingTitle::setColor(ThemeColor color)
{
    // The colour must be set, since color() calls it without a check.
    m_color = std::move(color);
    update();
}

QColor ScrollingTitle::color() const
{
    return m_color(currentTheme());
}

qreal ScrollingTitle::textWidth() const
{
    // This has to measure the same part that paintEvent() draws, or the movement would not stop at
    // the end of the drawn text.
    return QFontMetricsF(font()).horizontalAdvance(wholeCharactersLeft(m_text, drawnLength));
}

int ScrollingTitle::cycleMs(qreal overflow)
{
    // An overflow of 56 takes 2000 + 3000 + 2000 = 7000 ms.
    return restAtStartMs + restAtEndMs + qRound(overflow / speed * 1000.0);
}

qreal ScrollingTitle::travel(qreal cycleProgress, qreal overflow)
{
    if (overflow <= 0)
        return 0;
    // Three phases weighted 2, overflow / 28 and 3.
    const qreal moving = overflow / speed;
    const qreal total = restAtStartMs / 1000.0 + moving + restAtEndMs / 1000.0;
    // With an overflow of 56 the cycle lasts 7 s, so progress 0.5 is 3.5 s. Less the 2 s rest that
    // is 1.5 of 2 s of movement, and the result is 0.75.
    const qreal seconds = qBound<qreal>(0, cycleProgress, 1) * total;
    const qreal start = restAtStartMs / 1000.0;
    if (seconds <= start)
        return 0;
    if (seconds >= start + moving)
        return 1;
    return (seconds - start) / moving;
}

bool ScrollingTitle::isMoving() const
{
    return m_motion && m_motion->isRunning();
}

bool ScrollingTitle::isElided() const
{
    // False before the first layout too, as the overflow is then -1.
    return m_overflow > 0 && m_reduced;
}

qreal ScrollingTitle::offset() const
{
    if (m_overflow <= 0 || m_reduced || !m_motion)
        return 0;
    // At travel 0.75 an overflow of 56 gives a shift of 42 pixels.
    return m_overflow * travel(m_motion->value(), m_overflow);
}

void ScrollingTitle::configure()
{
    const qreal overflow = qMax<qreal>(0, textWidth() - width());
    const bool reduced = Motion::reduced();
    // Without this return, each call that changes nothing would send a moving title back to its
    // start.
    if (overflow == m_overflow && reduced == m_reduced)
        return;
    m_overflow = overflow;
    m_reduced = reduced;
    // The keyboard reaches the dialog where it shows more than the line does; a title shown
    // whole is no stop of Tab.
    setFocusPolicy(overflow > 0 ? Qt::TabFocus : Qt::NoFocus);
    // The same progress means another position under a new overflow, so the cycle begins again at
    // its start.
    if (m_motion)
        m_motion->setValue(0);
    if (overflow > 0 && !reduced) {
        if (!m_motion) {
            m_motion = new ClockAnimation(0, this);
            // qFuzzyCompare() compares relative to the size of its arguments and is no use near 0,
            // where the title rests, hence the + 1 on both sides.
            connect(m_motion, &ClockAnimation::valueChanged, this, [this] {
                // Only a change of position needs a frame; the rests need none.
                if (!qFuzzyCompare(offset() + 1, m_paintedOffset + 1))
                    update();
            });
        }
        // A title that is already held waits at its start; holdChanged() begins the cycle on
        // release.
        if (!m_hold->held())
            m_motion->repeat(cycleMs(overflow));
    }
}

void ScrollingTitle::holdChanged(bool held)
{
    // The clock does not exist until the text first overflows with motion allowed.
    if (!m_motion || m_overflow <= 0 || m_reduced)
        return;
    // Held where it stands, so that the part the reader looks at stays put.
    if (held)
        m_motion->stop();
    else
        m_motion->repeat(cycleMs(m_overflow), m_motion->value());
}

QSize ScrollingTitle::sizeHint() const
{
    // Asks for the full text width, so a layout with enough room shows the title whole and still.
    return QSize(lineWidth(font(), wholeCharactersLeft(m_text, drawnLength)), qCeil(QFontMetricsF(font()).height()));
}

QSize ScrollingTitle::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the title below its text, which is when it
    // scrolls or is cut.
    return QSize(0, qCeil(QFontMetricsF(font()).height()));
}

void ScrollingTitle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    configure();
}

void ScrollingTitle::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // A new font changes both the height asked of the layout and the text width the overflow
        // is based on.
        updateGeometry();
        configure();
    } else if (event->type() == QEvent::LayoutDirectionChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void ScrollingTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color());
    painter.setFont(font());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QTextOption option(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter));
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    const QString shown = wholeCharactersLeft(m_text, drawnLength);

    if (m_overflow <= 0 || m_reduced) {
        m_paintedOffset = 0;
        const QString cut = fittedLine(font(), shown, width());
        painter.drawText(QRectF(rect()), cut, option);
        return;
    }
    // The whole line, aligned to the start side and shifted towards the end.
    const qreal shift = offset();
    m_paintedOffset = shift;
    const qreal width = textWidth();
    // For a widget 200 wide and text 256 wide, left goes from 0 to -56 in a left-to-right layout
    // and from -56 to 0 in a right-to-left one.
    const qreal left = rtl ? this->width() - width + shift : -shift;
    painter.setClipRect(rect());
    painter.drawText(QRectF(left, 0, width, height()), shown, option);
}

void ScrollingTitle::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Dragging off the title before letting go opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openDialog();
}

// The callers here drop the returned task: a QCoro task starts at once and carries on without
// being awaited. The dialog gets the whole text, not the part cut at drawnLength.
QCoro::Task<> ScrollingTitle::openDialog()
{
    auto *dialog = new KitDialog(QString(), window());
    auto *body = new TextBlock(m_text);
    body->setTextStyle(currentTheme().titleMedium);
    dialog->setBody(body);
    auto *close = new FilledButton(u"بستن"_s);
    dialog->addAction(close, QDialog::Accepted);
    co_await DialogService::current().showOnce(this, dialog);
}

} // namespace korvath

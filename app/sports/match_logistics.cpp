/*
 * Shows a match's time and stadium as two centred lines that can be refilled with another record.
 * The constructor builds the widgets once, and setRecord() then reads, trims and distributes the
 * texts, hiding the stadium line when it has nothing to show. The time line paints itself so that
 * it can shrink to the width it is given, while the stadium line is made of ordinary widgets in a
 * row.
 */
#include "sports/match_logistics.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/icons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Serves both ways: shown when the time is missing, and recognised in a record as meaning no
// stadium.
const QString logisticsNotAnnounced = u"اعلام نشده"_s;

// Measuring and painting both take their font from here, so the computed width matches the drawn
// text.
TextStyle logisticsTimeStyle()
{
    TextStyle style = currentTheme().bodyMedium;
    style.size = 13;
    style.weight = QFont::Medium;
    style.lineHeight = 1.5;
    return style;
}

// An icon and one line of text, drawn smaller when the width is short: it never wraps.
class LogisticsTimeLine : public QWidget
{
public:
    LogisticsTimeLine()
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

    void setText(const QString &text, bool leftToRight)
    {
        m_text = text;
        m_leftToRight = leftToRight;
        // The line is painted by hand, so screen readers depend on this label, which has to be
        // renewed with the text.
        labelForScreenReaders(this, u"شروع بازی: "_s + text);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(logisticsTimeStyle().font());
        return QSize(int(std::ceil(naturalWidth())), int(std::ceil(metrics.height() + 4)));
    }
    // The low minimum of 24 lets a layout squeeze the line below its natural width; paintEvent()
    // then scales it down.
    QSize minimumSizeHint() const override { return QSize(24, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal natural = naturalWidth();
        const qreal scale = natural > width() && natural > 0 ? width() / natural : 1.0;
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        // Undoes the move to the centre, now in scaled units. From here on, coordinates run from 0
        // to the natural width, whatever the real width is.
        painter.translate(-natural / 2.0, -height() / 2.0);
        const QColor tone = theme.colors.onSurfaceVariant;
        // The icon stands at the line's start: on the right in right-to-left.
        const bool rtl = isRightToLeft();
        // With a natural width of 122 the text gets 100. Right-to-left puts the text at 0 and the
        // icon at 106, left-to-right the icon at 0 and the text at 22.
        const qreal textWidth = natural - iconSize - gap;
        const qreal iconX = rtl ? natural - iconSize : 0;
        const qreal textX = rtl ? 0 : iconSize + gap;
        painter.drawPixmap(QPointF(iconX, (height() - iconSize) / 2.0),
                           iconPixmap(u"round/schedule"_s, tone, iconSize, devicePixelRatioF()));
        painter.setFont(logisticsTimeStyle().font());
        painter.setPen(tone);
        const int direction = m_leftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft;
        painter.drawText(QRectF(textX, 0, textWidth + 1, height()), Qt::AlignCenter | direction, m_text);
    }

private:
    static constexpr int iconSize = 16;
    static constexpr int gap = 6;

    qreal naturalWidth() const
    {
        return iconSize + gap + QFontMetricsF(logisticsTimeStyle().font()).horizontalAdvance(m_text);
    }

    QString m_text;
    bool m_leftToRight = true;
};

} // namespace

MatchLogistics::MatchLogistics(const QJsonObject &record, QWidget *parent)
    : QWidget(parent), m_timeLine(new LogisticsTimeLine), m_stadiumLine(new QWidget), m_stadiumName(new TextBlock)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_timeLine->setObjectName(u"match-time"_s);
    column->addWidget(m_timeLine);

    m_stadiumLine->setObjectName(u"match-stadium"_s);
    auto *row = new QHBoxLayout(m_stadiumLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // This stretch and the one after the name share the spare width, keeping icon and name
    // together in the centre.
    row->addStretch(1);
    row->addWidget(new IconView(u"round/stadium"_s, 15, [](const Theme &t) { return t.colors.onSurfaceVariant; }), 0,
                   Qt::AlignVCenter);
    TextStyle nameStyle = currentTheme().bodySmall;
    nameStyle.size = 12;
    nameStyle.lineHeight = 1.5;
    m_stadiumName->setTextStyle(nameStyle);
    m_stadiumName->setMaxLines(1);
    m_stadiumName->setTextDirection(Qt::RightToLeft);
    m_stadiumName->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
    row->addWidget(m_stadiumName, 0);
    row->addStretch(1);
    column->addWidget(m_stadiumLine);
    // Comes last because it fills the widgets made above. The stadium line must already have its
    // parent too, since setVisible(true) on a widget without one opens a window.
    setRecord(record);
}

void MatchLogistics::setRecord(const QJsonObject &record)
{
    const QString time = jsonTextForm(record.value(u"time"_s)).trimmed();
    m_stadium = jsonTextForm(record.value(u"stadium"_s)).trimmed();
    // The placeholder is treated like a missing stadium, so stadium() is empty exactly when the
    // line is hidden.
    if (m_stadium == logisticsNotAnnounced)
        m_stadium.clear();
    m_time = time.isEmpty() ? logisticsNotAnnounced : persianDigits(time);
    // The cast holds because the constructor puts a LogisticsTimeLine in m_timeLine; change both
    // together. A given time is laid out left to right, the placeholder right to left.
    static_cast<LogisticsTimeLine *>(m_timeLine)->setText(m_time, !time.isEmpty());
    m_stadiumName->setText(m_stadium);
    labelForScreenReaders(m_stadiumName, u"ورزشگاه: "_s + m_stadium);
    m_stadiumLine->setToolTip(plainToolTip(u"ورزشگاه: "_s + m_stadium));
    m_stadiumLine->setVisible(!m_stadium.isEmpty());
}

} // namespace korvath

/*
 * Shows a label and its value in a rounded box, side by side or stacked as width, text scale and
 * the value's length demand. place() holds the geometry for both uses: heightForWidth() runs it to
 * measure, resizeEvent() and changeEvent() run it to move the children, so the height promised and
 * the layout made come from the same sums. The value's measurements are kept per text scale, and
 * restyle() marks them stale. Two functions at the end make such boxes from JSON values.
 */
#include "admin_console/admin_fact.h"

#include "admin_console/reply_values.h"
#include "core/kit/text_block.h"
#include "core/kit/text_scale.h"
#include "core/kit/theme.h"
#include "core/text/display_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace korvath {

namespace {

constexpr int factPadding = 12;
// Part of the widget's height but left unpainted, so boxes placed directly under one another still
// stand apart.
constexpr int factGapBelow = 8;
constexpr int factColumnGap = 12;

TextStyle factValueStyle()
{
    return TextStyle{14, QFont::DemiBold, 1.7};
}

// Serves both the value's label and the measuring in stacksAt(), so the width measured is that of
// the font shown.
QFont scaledFactFont(const TextStyle &style)
{
    TextStyle scaled = style;
    scaled.size = style.size * textScaleFactor();
    return scaled.font();
}

} // namespace

AdminFact::AdminFact(const QString &label, const QString &value, bool ltr, QWidget *parent)
    : QWidget(parent), m_labelText(label), m_valueText(value), m_ltr(ltr), m_label(new TextBlock(label, this)),
      m_value(new QLabel(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TextStyle labelStyle = currentTheme().labelMedium;
    labelStyle.weight = QFont::DemiBold;
    m_label->setTextStyle(labelStyle);
    m_label->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });

    // Server text: never markup.
    m_value->setTextFormat(Qt::PlainText);
    m_value->setText(value);
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set explicitly, so the value keeps its own reading direction when that of the surrounding
    // page changes.
    m_value->setLayoutDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    m_value->setAccessibleName(label);
    // The signal reports later changes only; the first font and colour have to be set by hand.
    restyle();
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &AdminFact::restyle);
}

void AdminFact::restyle()
{
    // Zero stands for "not measured". A new theme can come with the same text scale, and without
    // this the old measurements would be taken as current.
    m_measuredScale = 0;
    m_value->setFont(scaledFactFont(factValueStyle()));
    QPalette palette = m_value->palette();
    palette.setColor(QPalette::WindowText, currentTheme().colors.onSurface);
    m_value->setPalette(palette);
    update();
}

int AdminFact::innerWidth(int outer)
{
    return qMax(0, outer - 2 * factPadding);
}

// Has to run before either kept measurement is read. On a new scale it drops the heights and sets
// the width to -1, which stacksAt() takes as not yet measured.
void AdminFact::measureAtCurrentScale() const
{
    if (m_measuredScale == textScaleFactor())
        return;
    m_measuredScale = textScaleFactor();
    m_valueWidth = -1;
    m_valueHeights.forget();
}

int AdminFact::valueHeightAt(int width) const
{
    measureAtCurrentScale();
    return m_valueHeights.at(width, [this](int valueWidth) { return m_value->heightForWidth(valueWidth); });
}

bool AdminFact::stacksAt(int width) const
{
    if (width < 260 || textScaleFactor() > 1.3)
        return true;
    measureAtCurrentScale();
    if (m_valueWidth < 0)
        m_valueWidth = QFontMetricsF(scaledFactFont(factValueStyle())).horizontalAdvance(m_valueText);
    return m_valueWidth > 0.68 * width - 12;
}

// Returns the whole height for an outer width, gap below included, and moves the children only
// when apply is set. With a label 20 high and a value 24 high, stacking gives 12 + 20 + 4 + 24 +
// 12 + 8 = 80, side by side 12 + 24 + 12 + 8 = 56.
int AdminFact::place(int width, bool apply)
{
    const int inner = innerWidth(width);
    // AlignAbsolute keeps Qt from swapping left and right in a right-to-left widget, so m_ltr
    // alone decides the side.
    const Qt::Alignment valueAlignment = Qt::AlignAbsolute | (m_ltr ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
    if (stacksAt(inner)) {
        const int labelHeight = m_label->heightForWidth(inner);
        const int valueHeight = valueHeightAt(inner);
        if (apply) {
            m_label->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 0),
                                                    QRect(factPadding, factPadding, inner, labelHeight)));
            m_value->setAlignment(valueAlignment);
            m_value->setGeometry(factPadding, factPadding + labelHeight + 4, inner, valueHeight);
        }
        return factPadding + labelHeight + 4 + valueHeight + factPadding + factGapBelow;
    }
    // An inner width of 400 gives the label 128 and the value 400 - 128 - 12 = 260, the same limit
    // that stacksAt() tests.
    const int labelWidth = int(0.32 * inner);
    const int valueWidth = qMax(0, inner - labelWidth - factColumnGap);
    const int labelHeight = m_label->heightForWidth(labelWidth);
    const int valueHeight = valueHeightAt(valueWidth);
    if (apply) {
        const QRect outer(0, 0, width, 0);
        m_label->setGeometry(QStyle::visualRect(layoutDirection(), outer, QRect(factPadding, factPadding, labelWidth, labelHeight)));
        m_value->setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignTop);
        // Mirrored within the outer width for right-to-left: at 424 the value's column starts at
        // 152 with width 260 and lands at 424 - 152 - 260 = 12, while the label moves to 284.
        m_value->setGeometry(QStyle::visualRect(layoutDirection(), outer,
                                                QRect(factPadding + labelWidth + factColumnGap, factPadding, valueWidth, valueHeight)));
    }
    return factPadding + qMax(labelHeight, valueHeight) + factPadding + factGapBelow;
}

int AdminFact::heightForWidth(int width) const
{
    // The cast is sound because without apply no geometry or alignment is set; what may change is
    // the kept measurements.
    return const_cast<AdminFact *>(this)->place(width, false);
}

QSize AdminFact::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QSize AdminFact::minimumSizeHint() const
{
    // The height it takes when widest: layouts size it by heightForWidth, and a scrolling
    // list sized by the sum of its facts at 120 px would end a screen below its content.
    return QSize(120, heightForWidth(QWIDGETSIZE_MAX / 2));
}

void AdminFact::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

void AdminFact::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new direction brings no resize of its own, so the columns have to be placed again to
    // change sides.
    if (event->type() == QEvent::LayoutDirectionChange)
        place(width(), true);
}

void AdminFact::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &colors = currentTheme().colors;
    QColor tint = colors.primary;
    tint.setAlphaF(0.05f);
    // Ends 8 px above the widget's bottom edge, which leaves the gap that place() counted into the
    // height.
    const QRectF box = QRectF(0, 0, width(), height() - factGapBelow);
    QPainterPath path;
    path.addRoundedRect(box, 14, 14);
    painter.fillPath(path, colors.surface);
    painter.fillPath(path, tint);
}

// Gives back a box in every case, without a parent; the caller has to put it into a layout or
// otherwise own it.
AdminFact *replyFact(const QString &label, const QJsonValue &value, bool ltr)
{
    return new AdminFact(label, shownDigits(replyText(value)), ltr);
}

// Returns null when the value yields no text, so the caller must test the result before adding it.
AdminFact *presentFact(const QString &label, const QJsonValue &value, bool ltr)
{
    const std::optional<QString> text = replyFactText(value);
    return text ? new AdminFact(label, shownDigits(*text), ltr) : nullptr;
}

} // namespace korvath

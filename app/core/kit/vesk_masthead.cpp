/*
 * Stacks the text blocks in a padded column, puts a gradient strip below it and hands the whole to
 * VeskSurface as its child, which paints the background behind it. Text styles are read from the
 * theme once, during construction.
 */
#include "core/kit/vesk_masthead.h"

#include "core/kit/accessibility.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

namespace {

// The strip under the masthead: left to right, not mirrored.
class MastheadStrip : public QWidget
{
public:
    explicit MastheadStrip(QWidget *parent) : QWidget(parent) { setFixedHeight(5); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Spans the current width, so the middle colour stays at the centre: x = 150 in a strip
        // 300 wide.
        QLinearGradient gradient(QPointF(0, 0), QPointF(width(), 0));
        gradient.setColorAt(0, QColor::fromRgba(0xFFEFF7FF));
        gradient.setColorAt(0.5, QColor::fromRgba(0xFF77B5F0));
        gradient.setColorAt(1, QColor::fromRgba(0xFF0B65C4));
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

VeskMasthead::VeskMasthead(const QString &title, std::optional<QString> eyebrow, const QString &text, QWidget *parent)
    : VeskSurface(nullptr, false, parent), m_title(new TextBlock(title)), m_text(new TextBlock(text))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 22, 20, 18);
    column->setSpacing(6);
    // Tests for presence, not content: an empty string still adds a line, while no value leaves
    // m_eyebrow null and takes no space.
    if (eyebrow) {
        m_eyebrow = new TextBlock(*eyebrow);
        m_eyebrow->setTextStyle(currentTheme().labelLarge);
        m_eyebrow->setColor(QColor::fromRgba(0xFFDCECFF));
        column->addWidget(m_eyebrow);
    }
    TextStyle titleStyle = currentTheme().headlineSmall;
    titleStyle.weight = QFont::Bold;
    titleStyle.lineHeight = 1.65;
    m_title->setTextStyle(titleStyle);
    // Fixed colours, because the gradient behind the text does not change with the theme.
    m_title->setColor(QColor(Qt::white));
    setAccessibleRole(m_title, QAccessible::Heading);
    column->addWidget(m_title);
    m_text->setTextStyle(currentTheme().bodyMedium);
    m_text->setColor(QColor::fromRgba(0xFFE0EDFF));
    column->addWidget(m_text);

    // The padding belongs to the inner column alone; this outer one has no margins, so the strip
    // reaches both side edges.
    auto *holder = new QWidget;
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(content);
    stack->addWidget(new MastheadStrip(holder));
    setChild(holder);
}

} // namespace korvath

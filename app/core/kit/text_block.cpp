/*
 * Lays out plain text with QTextLayout, caches the result and paints it line by line. m_text keeps
 * the text as given, for comparison and screen readers, while m_shown is what gets laid out.
 * layoutFor() serves painting and, through lineCountFor(), the height queries; it holds one
 * layout, for the latest width, but a line count for each width tried. Changes to text, style,
 * line limit, alignment or direction go through invalidate(), which drops these caches; a colour
 * change only repaints.
 */
#include "core/kit/text_block.h"

#include "core/kit/accessibility.h"
#include "core/kit/leading_text.h"
#include "core/text/whole_characters.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Texts longer than this are measured on their first part only: no screen shows more.
constexpr int measuredLength = 20000;

// QTextLayout starts a new line only at U+2028: a "\n" would be drawn as nothing and the
// lines around it run together.
QString withLineSeparators(QString text)
{
    // The pair must go first: replaced one by one, "\r" and "\n" would give two separators and an
    // empty line between "a" and "b" in "a\r\nb".
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    for (const QChar breaking : {QChar(u'\n'), QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        text.replace(breaking, QChar::LineSeparator);
    return text;
}

} // namespace

TextBlock::TextBlock(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_shown(withLineSeparators(text)), m_style(currentTheme().bodyMedium),
      m_color([](const Theme &theme) { return theme.colors.onSurface; })
{
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(m_text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(m_style.font());
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

TextBlock::~TextBlock() = default;

void TextBlock::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_shown = withLineSeparators(text);
    setAccessibleName(m_text);
    invalidate();
}

void TextBlock::setTextStyle(const TextStyle &style)
{
    m_style = style;
    setFont(m_style.font());
    invalidate();
}

void TextBlock::setColor(ThemeColor color)
{
    m_color = std::move(color);
    update();
}

void TextBlock::setColor(const QColor &color)
{
    setColor(fixedColor(color));
}

QColor TextBlock::color() const
{
    // Exactly the given colour: whoever disables a text chooses its disabled colour.
    return m_color(currentTheme());
}

void TextBlock::setMaxLines(int lines)
{
    m_maxLines = qMax(0, lines);
    invalidate();
}

void TextBlock::setAlignment(Qt::Alignment alignment)
{
    // Vertical bits are dropped, since layoutFor() places lines from the top by itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    invalidate();
}

void TextBlock::setTextDirection(Qt::LayoutDirection direction)
{
    m_direction = direction;
    invalidate();
}

Qt::LayoutDirection TextBlock::textDirection() const
{
    return m_direction.value_or(layoutDirection());
}

void TextBlock::invalidate()
{
    m_layout.reset();
    m_layoutWidth = -1;
    m_lineCounts.clear();
    m_naturalWidth = -1;
    // Asks the parent layout to query the size hints again; update() is still needed for when the
    // size stays the same.
    updateGeometry();
    update();
}

// m_layout owns the result, so the pointer is good only until a call with another width or an
// invalidate().
QTextLayout *TextBlock::layoutFor(int width) const
{
    width = qMax(1, width);
    if (m_layout && m_layoutWidth == width)
        return m_layout.get();
    m_layout = std::make_unique<QTextLayout>(wholeCharactersLeft(m_shown, measuredLength), m_style.font());
    QTextOption option;
    option.setTextDirection(textDirection());
    // QTextLayout does not mirror "leading" by itself.
    option.setAlignment(QStyle::visualAlignment(textDirection(), m_alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    const qreal spacing = lineSpacing();
    int index = 0;
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The style's line height, the extra space shared evenly above and below.
        const qreal natural = line.ascent() + line.descent();
        // Lines are placed by index, not by the height of those before, so a taller fallback font
        // can't push later lines down. With spacing 20 and a natural height of 16, the first line
        // sits at 2 and the second at 22.
        line.setPosition(QPointF(0, index * spacing + (spacing - natural) / 2));
        ++index;
    }
    m_layout->endLayout();
    m_layoutWidth = width;
    // Outlives the layout when another width replaces it, so a parent that tries several widths
    // pays for each only once.
    m_lineCounts.insert(width, index);
    return m_layout.get();
}

int TextBlock::lineCountFor(int width) const
{
    width = qMax(1, width);
    // Empty text has no lines, yet heightForWidth() raises this to 1, so an empty block keeps the
    // height of one line.
    if (m_shown.isEmpty())
        return 0;
    const auto known = m_lineCounts.constFind(width);
    if (known != m_lineCounts.constEnd())
        return *known;
    return layoutFor(width)->lineCount();
}

bool TextBlock::isElided() const
{
    return m_maxLines > 0 && lineCountFor(width()) > m_maxLines;
}

int TextBlock::heightForWidth(int width) const
{
    int lines = qMax(1, lineCountFor(width));
    if (m_maxLines > 0)
        lines = qMin(lines, m_maxLines);
    return qCeil(lines * lineSpacing());
}

int TextBlock::naturalWidth() const
{
    if (m_naturalWidth < 0) {
        // Measured the way the text is laid out (its direction, its shaping): a width taken
        // from the font's advances alone can fall short of one line and wrap the last word.
        qreal widest = 0;
        const QStringList paragraphs = wholeCharactersLeft(m_shown, measuredLength).split(QChar::LineSeparator);
        QTextOption option;
        option.setTextDirection(textDirection());
        option.setWrapMode(QTextOption::NoWrap);
        for (const QString &paragraph : paragraphs) {
            QTextLayout probe(paragraph, m_style.font());
            probe.setTextOption(option);
            probe.beginLayout();
            QTextLine line = probe.createLine();
            if (line.isValid()) {
                // The line holds no text until it has a width; 1e9 is wide enough not to limit the
                // measurement.
                line.setLineWidth(1e9);
                widest = qMax(widest, line.naturalTextWidth());
            }
            probe.endLayout();
        }
        m_naturalWidth = qCeil(widest);
    }
    return m_naturalWidth;
}

QSize TextBlock::sizeHint() const
{
    // Longer text asks for 420 px and the height it wraps to there; shorter text asks for just its
    // own width.
    const int width = qMin(naturalWidth(), 420);
    return QSize(width, heightForWidth(qMax(width, 1)));
}

QSize TextBlock::minimumSizeHint() const
{
    // The block may shrink to four times the font size, 56 for size 14, or to its natural width if
    // that is less.
    const int width = qMin(naturalWidth(), qRound(m_style.size * 4));
    return QSize(width, qCeil(lineSpacing()));
}

void TextBlock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void TextBlock::changeEvent(QEvent *event)
{
    // The layout has the direction and the resolved alignment built in, so it is stale after a
    // flip even at the same width.
    if (event->type() == QEvent::LayoutDirectionChange)
        invalidate();
    QWidget::changeEvent(event);
}

void TextBlock::paintEvent(QPaintEvent *event)
{
    if (m_text.isEmpty() || width() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color());
    painter.setFont(m_style.font());
    QTextLayout *layout = layoutFor(width());
    const int total = layout->lineCount();
    const int shown = m_maxLines > 0 ? qMin(total, m_maxLines) : total;
    const bool elide = shown < total;
    const int plain = elide ? shown - 1 : shown;
    const qreal spacing = lineSpacing();
    // Starts one line early, as glyphs can reach beyond their own line: a top of 100 with spacing
    // 20 gives 5 - 1 = 4.
    const int firstVisible = qMax(0, int(event->rect().top() / spacing) - 1);
    for (int i = firstVisible; i < plain; ++i) {
        const QTextLine line = layout->lineAt(i);
        if (line.position().y() > event->rect().bottom())
            break;
        line.draw(&painter, QPointF(0, 0));
    }
    if (elide) {
        // The last shown line holds the rest of the text, cut with an ellipsis.
        const QTextLine last = layout->lineAt(shown - 1);
        // Taken from m_shown rather than from the wrapped line, so that there is text left over to
        // cut. Its breaks become spaces because the single line made below would otherwise end at
        // the first of them.
        QString rest = wholeCharactersLeft(m_shown.mid(last.textStart()), measuredLength);
        rest.replace(QChar::LineSeparator, u' ');
        const QString cut = fittedLine(m_style.font(), rest, width());
        QTextLayout tail(cut, m_style.font());
        QTextOption option;
        option.setTextDirection(textDirection());
        option.setAlignment(QStyle::visualAlignment(textDirection(), m_alignment));
        option.setWrapMode(QTextOption::NoWrap);
        tail.setTextOption(option);
        tail.beginLayout();
        QTextLine line = tail.createLine();
        line.setLineWidth(width());
        // Puts the cut text exactly where the line it replaces was laid out; without this it would
        // be drawn at the top.
        line.setPosition(last.position());
        tail.endLayout();
        tail.draw(&painter, QPointF(0, 0));
    }
}

} // namespace korvath

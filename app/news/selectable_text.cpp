/*
 * Shows plain paragraphs in a read-only text edit that behaves like a label which can be selected.
 * The paragraphs kept in m_paragraphs are the source: rebuild() writes them into the document with
 * their fonts, line heights and direction, while restyle() sets the colour through the style
 * sheet. heightForWidth() measures that same document and remembers the result per width, so
 * whatever changes the document's layout has to go through rebuild(), which drops the remembered
 * heights.
 */
#include "news/selectable_text.h"

#include "core/text/whole_characters.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Breaks of every kind become line breaks within the paragraph: a new block would take the
// paragraph's space below in the middle of it.
QString withLineBreaks(QString text)
{
    // The pair goes first: replaced one character at a time, "a\r\nb" would get two breaks and an
    // empty line.
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return text;
}

QString htmlColor(const QColor &color)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

} // namespace

SelectableText::SelectableText(QWidget *parent)
    : GuardedTextEdit(parent), m_color([](const Theme &theme) { return theme.colors.onSurface; })
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Text holds nothing that acts: Tab passes it by, and a click gives it the focus, so that what
    // the mouse selected is copied from the keyboard.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The document's default margin would indent the text and add to every measured height.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Needs m_color, which the initialiser list has already set.
    restyle();
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &SelectableText::restyle);
}

SelectableText::SelectableText(const QString &text, const TextStyle &style, qreal lineHeight, QWidget *parent)
    : SelectableText(parent)
{
    setParagraphs({{text, style}}, lineHeight, 0);
}

void SelectableText::setParagraphs(const QList<Paragraph> &paragraphs, qreal lineHeight, int spaceBetween)
{
    m_paragraphs = paragraphs;
    m_lineHeight = lineHeight;
    m_spaceBetween = spaceBetween;
    rebuild();
}

QString SelectableText::plainText() const
{
    QStringList texts;
    for (const Paragraph &paragraph : m_paragraphs)
        texts.append(paragraph.text);
    return texts.join(u'\n');
}

void SelectableText::setColor(ThemeColor color)
{
    m_color = std::move(color);
    restyle();
}

void SelectableText::rebuild()
{
    QTextDocument *doc = document();
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    bool first = true;
    for (qsizetype i = 0; i < m_paragraphs.size(); ++i) {
        const Paragraph &paragraph = m_paragraphs.at(i);
        QTextBlockFormat block;
        block.setLayoutDirection(layoutDirection());
        // A fixed height in pixels: size 16 at a line height of 2 gives lines of 32, whatever the
        // font's own metrics are.
        block.setLineHeight(paragraph.style.size * m_lineHeight, QTextBlockFormat::FixedHeight);
        // Between paragraphs; whoever places the text keeps the space after the last one.
        block.setBottomMargin(i + 1 < m_paragraphs.size() ? m_spaceBetween : 0);
        QTextCharFormat chars;
        chars.setFont(paragraph.style.font());
        // A cleared document still holds one empty block. The first paragraph takes it over;
        // inserting a block instead would leave an empty line on top.
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
            first = false;
        } else {
            cursor.insertBlock(block, chars);
        }
        cursor.insertText(withLineBreaks(paragraph.text), chars);
    }
    cursor.endEditBlock();
    setAccessibleName(wholeCharactersLeft(plainText(), 1000));
    // The heights are keyed by width alone, so they are wrong as soon as text, style or spacing
    // changes. Clearing them comes before updateGeometry(), which makes the layout ask again.
    m_heights.clear();
    updateGeometry();
}

void SelectableText::restyle()
{
    // The application's sheet gives text inputs a fill, a border and padding; this is text.
    setStyleSheet(u"QTextEdit { background: transparent; border: none; padding: 0px; color: %1; }"_s.arg(
        htmlColor(m_color(currentTheme()))));
}

// Lays the live document out at the asked width, reads its height and puts the former width back,
// so that measuring does not disturb what is on screen. The height is rounded up, 100.2 to 101, to
// keep the last line whole.
int SelectableText::heightForWidth(int width) const
{
    if (m_paragraphs.isEmpty())
        return 0;
    // A negative text width would mean no wrapping to QTextDocument.
    width = qMax(1, width);
    const auto known = m_heights.constFind(width);
    if (known != m_heights.constEnd())
        return *known;
    QTextDocument *doc = document();
    const qreal previous = doc->textWidth();
    doc->setTextWidth(width);
    const int height = qCeil(doc->size().height());
    if (!qFuzzyCompare(previous, qreal(width)))
        doc->setTextWidth(previous);
    m_heights.insert(width, height);
    return height;
}

QSize SelectableText::sizeHint() const
{
    // The floor of 200 keeps a widget that has no real width yet from asking for a very tall
    // column.
    const int width = qMax(this->width(), 200);
    return QSize(width, heightForWidth(width));
}

QSize SelectableText::minimumSizeHint() const
{
    return QSize(0, 0);
}

void SelectableText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Never an offset of its own: the page around it scrolls.
    verticalScrollBar()->setValue(0);
}

void SelectableText::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event goes on to the parent, so the page scrolls while the pointer is over
    // the text.
    event->ignore();
}

void SelectableText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The direction is written into each block, so a change means writing the blocks again.
    if (event->type() == QEvent::LayoutDirectionChange)
        rebuild();
}

} // namespace korvath

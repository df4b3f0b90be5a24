/*
 * Shows and edits a document that belongs to the controller, keeping the widget's cursor and the
 * controller's in step. Changes of selection here are adopted by the controller, and its own moves
 * are copied back under a flag that stops the echo. Text keys and pastes hand over the current
 * cursor before the controller acts; other keys go straight to the base widget. Painting lets the
 * base draw the text and then adds markers computed from each block's format. The controller is
 * held by a weak pointer, so handlers test it before use.
 */
#include "editorial/editor_text_area.h"

#include "core/kit/theme.h"
#include "core/text/persian_format.h"
#include "editorial/editor_document.h"
#include "editorial/editor_embed_view.h"
#include "editorial/editor_lines.h"
#include "editorial/rich_text_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A key press that types text (not a shortcut and not a control key).
bool typesText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
        return false;
    // Backspace, Enter and Delete can also carry text, as control characters. They are turned away
    // here and reach the base widget as ordinary editing keys.
    const char16_t first = text.at(0).unicode();
    return first >= 0x20 && first != 0x7F;
}

} // namespace

// The controller must not be null: its document and cursor are used at once. Only later use allows
// for its being gone.
EditorTextArea::EditorTextArea(RichTextController *controller, PortalClient *client, QWidget *parent)
    : GuardedTextEdit(parent), m_controller(controller), m_embeds(nullptr)
{
    setObjectName(u"editor-area"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDocument(controller->document());
    // The controller's owner may release it before this area goes: the area then holds an
    // empty document of its own rather than a released one.
    connect(controller->document(), &QObject::destroyed, this, [this] { setDocument(new QTextDocument(this)); });
    m_embeds = new EditorEmbedView(controller->document(), client, this);
    // The handler is registered on the layout of the current document, so this has to follow
    // setDocument. A document set later would need its own registration to draw embeds.
    document()->documentLayout()->registerHandler(kEditorEmbedObject, m_embeds);
    connect(m_embeds, &EditorEmbedView::pictureSettled, viewport(), qOverload<>(&QWidget::update));
    // The starting cursor is copied before the signals below are connected, so it is not sent back
    // to the controller.
    setTextCursor(controller->cursor());

    auto adopt = [this] {
        if (m_following || !m_controller)
            return;
        m_controller->adoptCursor(textCursor());
    };
    // Both signals are needed: clearing a selection can leave the position where it was, and
    // moving a bare cursor changes no selection.
    connect(this, &QTextEdit::cursorPositionChanged, this, adopt);
    connect(this, &QTextEdit::selectionChanged, this, adopt);
    connect(controller, &RichTextController::selectionMoved, this, &EditorTextArea::followController);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, &EditorTextArea::applyTheme);
    applyTheme();
}

EditorTextArea::~EditorTextArea() = default;

void EditorTextArea::followController()
{
    if (!m_controller)
        return;
    // setTextCursor emits the cursor signals before it returns, so the flag must cover the whole
    // call; otherwise the controller would be made to adopt the cursor it has just given.
    m_following = true;
    setTextCursor(m_controller->cursor());
    m_following = false;
}

void EditorTextArea::applyTheme()
{
    const Theme &theme = currentTheme();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, theme.colors.surface);
    colours.setColor(QPalette::Text, theme.colors.onSurface);
    colours.setColor(QPalette::Highlight, theme.colors.primaryContainer);
    colours.setColor(QPalette::HighlightedText, theme.colors.onPrimaryContainer);
    setPalette(colours);
    QFont font = theme.bodyLarge.font();
    // The font goes on the document rather than the widget, and paintMarkers reads it from there,
    // so numbers and bullets match the text.
    document()->setDefaultFont(font);
    viewport()->update();
}

bool EditorTextArea::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

QMimeData *EditorTextArea::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    // selectedText separates paragraphs with U+2029 and shows embeds as U+FFFC. The first becomes
    // a newline and the second is dropped, so a picture alone on its line is copied as an empty
    // line. The caller owns the returned object.
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.remove(QChar::ObjectReplacementCharacter);
    data->setText(text);
    return data;
}

void EditorTextArea::insertGuarded(const QMimeData *source)
{
    if (isReadOnly() || !m_controller || !source->hasText())
        return;
    // The controller inserts at its own cursor, so it takes over the widget's first. Only the
    // plain text of the source is read.
    m_controller->adoptCursor(textCursor());
    m_controller->insertPlainText(source->text());
}

void EditorTextArea::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly() || !m_controller || !typesText(event)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    m_controller->adoptCursor(textCursor());
    // This must come before any insertion, so that the typed text does not land on the picture's
    // line.
    m_controller->leaveEmbedLine();
    // A typed no-break space, for example, comes back as a plain space and so differs; the base
    // widget would insert it unchanged.
    if (editorPlainText(text) != text) {
        // Tabs, no-break spaces and the like are typed as the document holds them.
        m_controller->type(text);
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
    // The base class has moved the cursor past the new text, so it is adopted again before the
    // shortcuts look at what was typed.
    m_controller->adoptCursor(textCursor());
    m_controller->applyTypingShortcuts(text);
}

QRect EditorTextArea::pictureRect(int position) const
{
    if (!m_controller || !m_controller->embedAt(position).contains(EditorKey::image))
        return {};
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout *layout = block.layout();
    if (!layout)
        return {};
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    // A block that has not been laid out has no line at this offset; the result is then empty, as
    // for an offset without a picture.
    if (!line.isValid())
        return {};
    const qreal from = line.cursorToX(inBlock);
    const qreal to = line.cursorToX(inBlock + 1);
    const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft() + layout->position()
        - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // In right-to-left text the offset after the picture lies to its left, so the edges may come
    // in either order: 300 and 100 give a left edge of 100 and a width of 200.
    return QRectF(origin.x() + qMin(from, to), origin.y() + line.y(), qAbs(to - from), line.height()).toAlignedRect();
}

int EditorTextArea::pictureAt(const QPoint &viewportPoint) const
{
    // hitTest works in document coordinates, hence the added scroll; pictureRect answers in
    // viewport coordinates and is compared with the original point.
    const QPointF point = QPointF(viewportPoint) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    // A fuzzy hit gives the nearest cursor position, which for the far half of a picture is the
    // offset after it. A picture at 5 may be reported as 6, so 5 is tried too. The rectangle test
    // rejects hits that were merely near.
    for (int position : {hit, hit - 1}) {
        if (position >= 0 && pictureRect(position).contains(viewportPoint))
            return position;
    }
    return -1;
}

void EditorTextArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int picture = pictureAt(event->position().toPoint());
        if (picture >= 0) {
            // The press is consumed even when read-only, so clicking a picture never moves the
            // text cursor; only the signal depends on being editable.
            event->accept();
            if (!isReadOnly())
                Q_EMIT pictureClicked(picture);
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void EditorTextArea::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // Runs inside the paint event, as a painter on the viewport requires, and after the base class
    // so the markers lie on top.
    paintMarkers();
}

// List markers and quote bars in the room the line formats leave on the start side.
void EditorTextArea::paintMarkers()
{
    const Theme &theme = currentTheme();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(document()->defaultFont());
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRectF visible = QRectF(viewport()->rect()).translated(scroll);
    int number = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QJsonObject line = editorLineAttributes(block.blockFormat());
        const QString list = line.value(EditorKey::list).toString();
        // Counted before any block is skipped, so items scrolled out of view still count. Any
        // block that is not an ordered item resets it: two items, a paragraph and another item are
        // numbered 1, 2, 1.
        number = list == u"ordered"_s ? number + 1 : 0;
        const bool quote = line.value(EditorKey::blockquote).toBool();
        if (list.isEmpty() && !quote)
            continue;
        const QRectF bounds = document()->documentLayout()->blockBoundingRect(block);
        if (!bounds.intersects(visible))
            continue;
        // A missing direction counts as right-to-left.
        const bool rightToLeft = line.value(EditorKey::direction).toString() != u"ltr"_s;
        const QTextBlockFormat format = block.blockFormat();
        const qreal margin = rightToLeft ? format.rightMargin() : format.leftMargin();
        // The bounds cover the lines; the room left for the marker lies beyond their start.
        const qreal firstLine = block.layout() && block.layout()->lineCount() > 0 ? block.layout()->lineAt(0).height() : 20;
        // With bounds from 0 to 500 and a margin of 30, the right-to-left area runs from 500 to
        // 530. It is one line high, so a marker sits beside the first line of a wrapped item.
        QRectF area = rightToLeft ? QRectF(bounds.right(), bounds.top(), margin, firstLine)
                                  : QRectF(bounds.left() - margin, bounds.top(), margin, firstLine);
        area.translate(-scroll);
        if (quote) {
            // The bar takes the height of the whole block, not just the first line. The offsets
            // mirror each other: either way it is 3 wide and 6 away from the text.
            QRectF bar = rightToLeft ? QRectF(area.left() + 6, area.top(), 3, bounds.height())
                                     : QRectF(area.right() - 9, area.top(), 3, bounds.height());
            painter.fillRect(bar, theme.colors.primary);
            continue;
        }
        painter.setPen(theme.colors.onSurfaceVariant);
        const QString marker = list == u"ordered"_s ? persianDigits(QString::number(number)) + u"."_s : u"•"_s;
        painter.drawText(area, Qt::AlignCenter, marker);
    }
}

void EditorTextArea::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    // The pointer shape is set on the viewport, since that is the widget under the mouse.
    if (event->type() == QEvent::ReadOnlyChange)
        viewport()->setCursor(isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
}

} // namespace korvath

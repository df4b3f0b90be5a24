/*
 * Edits a rich-text document through one shared cursor, m_cursor, which holds the selection and
 * the typing format. Attributes travel as JSON objects: commands read them from the document's
 * formats, change them with withAttribute() and write new formats back, deriving character looks
 * from the line's attributes too. Formatting enters through formatRange(), which picks between
 * lines, text and typing format, while type() inserts text and then tries the shortcuts. Several
 * methods edit with a separate work cursor, and Qt keeps m_cursor's position in step. Edit blocks
 * make compound changes undo as one step.
 */
#include "editorial/rich_text_controller.h"

#include "editorial/editor_document.h"
#include "editorial/safe_html.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <vector>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The shared part of two attribute sets: what both hold with the same value.
QJsonObject commonAttributes(const QJsonObject &a, const QJsonObject &b)
{
    QJsonObject common;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        // A key missing from b yields an undefined value, which equals nothing stored in a, so it
        // drops out. Bold with link x against bold with link y leaves bold alone.
        if (b.value(it.key()) == it.value())
            common.insert(it.key(), it.value());
    }
    return common;
}

// Null or undefined removes the key, which is how callers switch an attribute off. An exclusive
// line attribute first clears header, list and blockquote, so setting one replaces whichever of
// the three the line had.
QJsonObject withAttribute(QJsonObject attributes, QStringView key, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined()) {
        attributes.remove(key);
        return attributes;
    }
    if (isExclusiveLineAttribute(key)) {
        attributes.remove(EditorKey::header);
        attributes.remove(EditorKey::list);
        attributes.remove(EditorKey::blockquote);
    }
    attributes.insert(key, value);
    return attributes;
}

// What typing takes after a character: its inline attributes, never an embed's look.
QTextCharFormat typingFormatAfter(const QTextCharFormat &format, const QTextBlock &block)
{
    const QJsonObject line = editorLineAttributes(block.blockFormat());
    if (format.objectType() == kEditorEmbedObject) {
        QJsonObject kept;
        // Text typed next to a linked embed continues the link, but nothing else of the embed's
        // format is carried over.
        if (const QJsonValue link = editorInlineAttributes(format).value(EditorKey::link); link.isString())
            kept.insert(EditorKey::link, link);
        return editorCharFormat(kept, line);
    }
    return editorCharFormat(editorInlineAttributes(format), line);
}

} // namespace

RichTextController::RichTextController(const EditorLines &lines, QObject *parent)
    : QObject(parent), m_document(new QTextDocument(this))
{
    QTextOption option = m_document->defaultTextOption();
    option.setTextDirection(Qt::RightToLeft);
    m_document->setDefaultTextOption(option);
    // Undo is off during loading so that the first undo cannot empty the document of its initial
    // content.
    m_document->setUndoRedoEnabled(false);
    loadEditorDocument(m_document, lines);
    m_document->setUndoRedoEnabled(true);
    // The document tells of its changes only once it has a layout.
    m_document->documentLayout();
    m_cursor = QTextCursor(m_document);
    // These connections follow the load, so filling the document neither counts as an edit nor
    // emits changed(). contentsChange also fires for pure format changes, so m_edits counts those
    // as well.
    connect(m_document, &QTextDocument::contentsChange, this, [this] { ++m_edits; });
    connect(m_document, &QTextDocument::contentsChanged, this, &RichTextController::changed);
    connect(m_document, &QTextDocument::undoAvailable, this, &RichTextController::changed);
    connect(m_document, &QTextDocument::redoAvailable, this, &RichTextController::changed);
}

RichTextController::~RichTextController() = default;

EditorLines RichTextController::lines() const
{
    return editorLinesFromDocument(m_document);
}

QByteArray RichTextController::deltaText() const
{
    return editorDeltaText(lines());
}

// The count includes the final paragraph separator, so an empty document has length 1 and the last
// valid cursor position is length() - 1.
int RichTextController::length() const
{
    return m_document->characterCount();
}

QString RichTextController::plainText() const
{
    return m_document->toPlainText();
}

void RichTextController::setSelection(int anchor, int position)
{
    moveSelection(anchor, position);
    Q_EMIT selectionMoved();
    Q_EMIT changed();
}

// Both ends are clamped into the document: for "abc" the length is 4, so a position of 9 becomes
// 3. No signal is emitted here; setSelection() does that after the move.
void RichTextController::moveSelection(int anchor, int position)
{
    const int last = qMax(0, length() - 1);
    m_cursor.setPosition(qBound(0, anchor, last));
    m_cursor.setPosition(qBound(0, position, last), QTextCursor::KeepAnchor);
}

// A cursor from a different document is ignored, since its positions mean nothing here. Unlike
// setSelection(), this emits changed() without selectionMoved().
void RichTextController::adoptCursor(const QTextCursor &cursor)
{
    if (cursor.document() != m_document)
        return;
    m_cursor = cursor;
    Q_EMIT changed();
}

// Reports what the whole selection shares. Line attributes are intersected over the blocks from
// start to end, inline ones over the fragments inside the range; a selection of bold and plain
// text therefore reports no bold. Without a selection the cursor's own typing format counts, and
// an embed before it contributes nothing.
QJsonObject RichTextController::selectionStyle() const
{
    const int start = selectionStart();
    const int end = selectionEnd();
    QTextBlock block = m_document->findBlock(start);
    const QTextBlock lastBlock = m_document->findBlock(end);
    QJsonObject line = editorLineAttributes(block.blockFormat());
    while (block.isValid() && block != lastBlock) {
        block = block.next();
        if (block.isValid())
            line = commonAttributes(line, editorLineAttributes(block.blockFormat()));
    }

    QJsonObject inlineStyle;
    if (start == end) {
        const QTextCharFormat format = m_cursor.charFormat();
        inlineStyle = format.objectType() == kEditorEmbedObject ? QJsonObject() : editorInlineAttributes(format);
    } else {
        bool first = true;
        for (QTextBlock b = m_document->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
            for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Fragments that merely touch the range are left out: one ending exactly at start
                // or beginning exactly at end holds no selected character.
                if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                    continue;
                const QJsonObject attributes = editorInlineAttributes(fragment.charFormat());
                // The flag tells "no fragment seen yet" from "nothing in common so far"; an empty
                // object alone could mean either.
                inlineStyle = first ? attributes : commonAttributes(inlineStyle, attributes);
                first = false;
            }
        }
    }
    for (auto it = line.constBegin(); it != line.constEnd(); ++it)
        inlineStyle.insert(it.key(), it.value());
    return inlineStyle;
}

void RichTextController::formatSelection(QStringView key, const QJsonValue &value)
{
    const int start = selectionStart();
    formatRange(start, selectionEnd() - start, key, value);
}

// Clamps the range, with a negative length counting as empty, and then chooses by key. A line
// attribute applies to whole blocks even for an empty range. An inline attribute on an empty range
// changes the typing format at m_cursor, so start has no effect there.
void RichTextController::formatRange(int start, int length, QStringView key, const QJsonValue &value)
{
    const int last = qMax(0, this->length() - 1);
    start = qBound(0, start, last);
    const int end = qBound(start, start + qMax(0, length), last);
    if (isLineAttribute(key))
        formatLines(start, end, key, value);
    else if (start == end)
        formatTyping(key, value);
    else
        formatText(start, end, key, value);
}

void RichTextController::formatLines(int start, int end, QStringView key, const QJsonValue &value)
{
    QTextCursor work(m_document);
    work.beginEditBlock();
    // The block holding end is included even if the range stops at its first position, which
    // matches how selectionStyle() reads line attributes.
    const QTextBlock lastBlock = m_document->findBlock(end);
    for (QTextBlock block = m_document->findBlock(start); block.isValid(); block = block.next()) {
        const QJsonObject before = editorLineAttributes(block.blockFormat());
        const QJsonObject after = withAttribute(before, key, value);
        if (after != before) {
            work.setPosition(block.position());
            work.setBlockFormat(editorBlockFormat(after));
            // Character formats are derived from the line's attributes, so a changed heading means
            // setting each text run again with its own inline attributes kept. Other line changes
            // leave the characters as they are.
            if (before.value(EditorKey::header) != after.value(EditorKey::header)) {
                // Headings change how the line's text looks.
                work.setBlockCharFormat(editorCharFormat({}, after));
                struct Piece
                {
                    int start;
                    int end;
                    QJsonObject attributes;
                };
                // The runs are collected before any is changed, because setting formats can split
                // or merge fragments under a running iterator. Embeds are skipped and keep their
                // own format.
                std::vector<Piece> pieces;
                for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                    const QTextFragment fragment = it.fragment();
                    if (fragment.charFormat().objectType() == kEditorEmbedObject)
                        continue;
                    pieces.push_back({fragment.position(), fragment.position() + fragment.length(),
                                      editorInlineAttributes(fragment.charFormat())});
                }
                for (const Piece &piece : pieces) {
                    work.setPosition(piece.start);
                    work.setPosition(piece.end, QTextCursor::KeepAnchor);
                    work.setCharFormat(editorCharFormat(piece.attributes, after));
                }
            }
        }
        if (block == lastBlock)
            break;
    }
    work.endEditBlock();
}

// Cuts the range into pieces of uniform format, so that changing one attribute preserves the
// others on each piece. With start 2 and end 8 over fragments 0–5 and 5–10, the pieces are 2–5 and
// 5–8. Collecting them first keeps the block iterators clear of the edits that follow.
void RichTextController::formatText(int start, int end, QStringView key, const QJsonValue &value)
{
    struct Piece
    {
        int start;
        int end;
        QTextCharFormat format;
        QJsonObject line;
    };
    std::vector<Piece> pieces;
    for (QTextBlock block = m_document->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        const QJsonObject line = editorLineAttributes(block.blockFormat());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = qMax(start, fragment.position());
            const int to = qMin(end, fragment.position() + fragment.length());
            if (from < to)
                pieces.push_back({from, to, fragment.charFormat(), line});
        }
    }
    QTextCursor work(m_document);
    work.beginEditBlock();
    for (const Piece &piece : pieces) {
        const bool embed = piece.format.objectType() == kEditorEmbedObject;
        // Of the inline attributes an embed takes only a link.
        if (embed && key != EditorKey::link)
            continue;
        const QJsonObject attributes = withAttribute(editorInlineAttributes(piece.format), key, value);
        work.setPosition(piece.start);
        work.setPosition(piece.end, QTextCursor::KeepAnchor);
        work.setCharFormat(embed ? editorEmbedFormat(editorEmbed(piece.format), attributes)
                                 : editorCharFormat(attributes, piece.line));
    }
    work.endEditBlock();
}

void RichTextController::formatTyping(QStringView key, const QJsonValue &value)
{
    const QTextCharFormat current = typingFormatAfter(m_cursor.charFormat(), m_cursor.block());
    const QJsonObject line = editorLineAttributes(m_cursor.block().blockFormat());
    // On a cursor without a selection this changes just the format of the next insertion. The
    // document stays untouched and sends no signal of its own, hence the two emits below.
    m_cursor.setCharFormat(editorCharFormat(withAttribute(editorInlineAttributes(current), key, value), line));
    Q_EMIT selectionMoved();
    Q_EMIT changed();
}

// Replaces the range with an embed on a line of its own. In "ab|cd" the first break gives "ab" and
// "cd", the embed goes in before "cd", and the second break leaves three lines. The positions are
// used without clamping, so start and start + length must lie within the document.
void RichTextController::replaceWithBlockEmbed(int start, int length, const QJsonObject &embed)
{
    QTextCursor work(m_document);
    work.beginEditBlock();
    work.setPosition(start);
    if (length > 0) {
        work.setPosition(start + length, QTextCursor::KeepAnchor);
        work.removeSelectedText();
    }
    const QTextBlock block = work.block();
    const QTextBlockFormat lineFormat = block.blockFormat();
    // Both tests are made before anything is inserted, because the inserts move the cursor and
    // change the block's length.
    const bool lineStart = work.position() == block.position();
    const bool lineEnd = work.position() == block.position() + block.length() - 1;
    // A block embed stands alone on its line: the text before it keeps the line's style on a
    // line of its own; the text after it goes on with the line's break.
    if (!lineStart)
        work.insertBlock(lineFormat, editorCharFormat({}, editorLineAttributes(lineFormat)));
    work.insertText(QString(QChar::ObjectReplacementCharacter), editorEmbedFormat(embed, {}));
    if (!lineEnd) {
        work.insertBlock(lineFormat, editorCharFormat({}, editorLineAttributes(lineFormat)));
        // After the second break, work stands on the line with the remaining text, so the embed's
        // line is the block before it. That line is reset to plain formats, while the text after
        // it keeps the original style.
        QTextCursor embedLine(work);
        embedLine.movePosition(QTextCursor::PreviousBlock);
        embedLine.setBlockFormat(editorBlockFormat({}));
        embedLine.setBlockCharFormat(editorCharFormat({}, {}));
    }
    work.endEditBlock();
}

void RichTextController::deleteRange(int start, int length)
{
    const int last = qMax(0, this->length() - 1);
    start = qBound(0, start, last);
    // The end is clamped to the last cursor position, so the final paragraph separator is never
    // part of the range. A range across a line break joins the lines.
    const int end = qBound(start, start + qMax(0, length), last);
    if (start == end)
        return;
    QTextCursor work(m_document);
    work.setPosition(start);
    work.setPosition(end, QTextCursor::KeepAnchor);
    work.removeSelectedText();
}

void RichTextController::insertPlainText(const QString &text)
{
    QString normalised = text;
    // The pair must be replaced before the lone carriage return, or "a\r\nb" would turn into three
    // lines instead of two.
    normalised.replace(u"\r\n"_s, u"\n"_s);
    normalised.replace(u'\r', u'\n');
    QStringList lines = normalised.split(u'\n');
    for (QString &line : lines)
        line = editorPlainText(line);
    m_cursor.beginEditBlock();
    // The selection goes first because leaveEmbedLine() does nothing while one exists. An empty
    // text splits into a single empty line, so it still removes the selection but inserts nothing.
    if (m_cursor.hasSelection())
        m_cursor.removeSelectedText();
    // Pasted text, like typed text, never shares a picture's or rule's line.
    if (!normalised.isEmpty())
        leaveEmbedLine();
    const QTextCharFormat format = typingFormatAfter(m_cursor.charFormat(), m_cursor.block());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A new line repeats the block format of the one before, so text pasted into a list or
        // heading continues it. Empty lines get their block and no text.
        if (i > 0)
            m_cursor.insertBlock(m_cursor.blockFormat(), editorCharFormat({}, editorLineAttributes(m_cursor.blockFormat())));
        if (!lines.at(i).isEmpty())
            m_cursor.insertText(lines.at(i), i == 0 ? format : typingFormatAfter(m_cursor.charFormat(), m_cursor.block()));
    }
    m_cursor.endEditBlock();
    Q_EMIT selectionMoved();
    Q_EMIT changed();
}

void RichTextController::type(const QString &text)
{
    leaveEmbedLine();
    const QString typed = editorPlainText(text);
    if (typed.isEmpty())
        return;
    if (m_cursor.hasSelection())
        m_cursor.removeSelectedText();
    // The text is inserted before the shortcuts run, since they look for their markers in the line
    // up to and including the character just typed.
    m_cursor.insertText(typed, typingFormatAfter(m_cursor.charFormat(), m_cursor.block()));
    applyTypingShortcuts(typed);
    Q_EMIT selectionMoved();
    Q_EMIT changed();
}

void RichTextController::leaveEmbedLine()
{
    if (m_cursor.hasSelection())
        return;
    const QTextBlock block = m_cursor.block();
    bool holdsEmbed = false;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().objectType() == kEditorEmbedObject)
            holdsEmbed = true;
    }
    if (!holdsEmbed)
        return;
    const QTextBlockFormat format = editorBlockFormat(editorLineAttributes(block.blockFormat()));
    const QTextCharFormat plain = editorCharFormat({}, editorLineAttributes(format));
    // At the very start the new line goes above the embed, and because insertBlock() leaves the
    // cursor after the break it has to step back. Anywhere else the new line goes below the whole
    // line, not at the cursor.
    if (m_cursor.position() == block.position()) {
        m_cursor.insertBlock(format, plain);
        m_cursor.movePosition(QTextCursor::PreviousBlock);
    } else {
        m_cursor.movePosition(QTextCursor::EndOfBlock);
        m_cursor.insertBlock(format, plain);
    }
    // Sets the typing format explicitly so that the next insertion starts from the line's plain
    // style.
    m_cursor.setCharFormat(plain);
    Q_EMIT selectionMoved();
}

// Shortcuts react to a single typed character, so longer input in one call does not trigger them.
// For a space the line marker is tried first, and the link test runs if no marker matched.
void RichTextController::applyTypingShortcuts(const QString &typed)
{
    if (m_cursor.hasSelection() || typed.size() != 1)
        return;
    const QChar c = typed.at(0);
    bool applied = false;
    if (c == u' ')
        applied = applyLineShortcut() || applyLinkShortcut();
    else if (c == u'*' || c == u'_')
        applied = applyInlineShortcut(c);
    else if (c == u')' || c == u'(' || c == u'3')
        applied = applyEmojiShortcut();
    if (applied)
        Q_EMIT selectionMoved();
}

// The text from the line's start to the cursor must equal a marker exactly, so "## " at the start
// makes a heading of level 2 while "a ## " stays text. Removing the marker and formatting the line
// share one edit block and are undone together.
bool RichTextController::applyLineShortcut()
{
    const QTextBlock block = m_cursor.block();
    const int offset = m_cursor.position() - block.position();
    const QString prefix = block.text().left(offset);
    struct Marker
    {
        QStringView text;
        QStringView key;
        QJsonValue value;
    };
    const Marker markers[] = {
        {u"- ", EditorKey::list, u"bullet"_s},   {u"* ", EditorKey::list, u"bullet"_s},
        {u"1. ", EditorKey::list, u"ordered"_s}, {u"> ", EditorKey::blockquote, true},
        {u"## ", EditorKey::header, 2},          {u"### ", EditorKey::header, 3},
    };
    for (const Marker &marker : markers) {
        if (prefix != marker.text)
            continue;
        m_cursor.beginEditBlock();
        QTextCursor work(m_document);
        work.setPosition(block.position());
        work.setPosition(block.position() + offset, QTextCursor::KeepAnchor);
        work.removeSelectedText();
        formatLines(block.position(), block.position(), marker.key, marker.value);
        m_cursor.endEditBlock();
        m_cursor.setPosition(block.position());
        return true;
    }
    return false;
}

bool RichTextController::applyLinkShortcut()
{
    const QTextBlock block = m_cursor.block();
    const int end = m_cursor.position() - 1; // before the space just typed
    const QString text = block.text().left(end - block.position());
    // Without an earlier space lastIndexOf() gives -1, and adding 1 starts the word at 0. In "see
    // " plus a 20-character address and a space, end is 24 and the word runs from 4 to 24, leaving
    // the typed space out of the link.
    const qsizetype wordStart = text.lastIndexOf(u' ') + 1;
    const QString word = text.mid(wordStart);
    // The word must come back from safeHtmlReference() unchanged and have a host, so a bare scheme
    // or an address that function would alter remains plain text.
    if (!word.startsWith(u"https://"_s) || safeHtmlReference(word) != word || QUrl(word).host().isEmpty())
        return false;
    const int start = block.position() + int(wordStart);
    QTextCursor probe(m_document);
    // A cursor's character format is that of the character before it, so probing at end reads the
    // word's last character. A word already linked there keeps its link.
    probe.setPosition(end);
    if (editorInlineAttributes(probe.charFormat()).contains(EditorKey::link))
        return false;
    formatText(start, end, EditorKey::link, word);
    return true;
}

bool RichTextController::applyInlineShortcut(QChar marker)
{
    const QString delimiter = marker == u'*' ? u"**"_s : u"_"_s;
    const QStringView key = marker == u'*' ? EditorKey::bold : EditorKey::italic;
    const QTextBlock block = m_cursor.block();
    const int offset = m_cursor.position() - block.position();
    const QString line = block.text().left(offset);
    if (!line.endsWith(delimiter))
        return false;
    const qsizetype closeStart = line.size() - delimiter.size();
    // Leaves room for an opening delimiter and at least one character: closeStart must be 3 or
    // more for "**" and 2 or more for "_".
    if (closeStart < delimiter.size() + 1)
        return false;
    // The search starts far enough back to leave one character of content. For "**ab**" closeStart
    // is 4, the search begins at 1 and finds 0, and the content is the two characters from 2.
    const qsizetype openStart = line.lastIndexOf(delimiter, closeStart - delimiter.size() - 1);
    if (openStart < 0)
        return false;
    // The opening delimiter must begin the line or follow white space, so "snake_case_" is left
    // alone. Content that is padded with spaces, repeats the marker or holds an embed is refused
    // too.
    const QString content = line.mid(openStart + delimiter.size(), closeStart - openStart - delimiter.size());
    if (content.isEmpty() || content.startsWith(u' ') || content.endsWith(u' ') || content.contains(marker)
        || content.contains(QChar::ObjectReplacementCharacter) || (openStart > 0 && !line.at(openStart - 1).isSpace()))
        return false;
    const int base = block.position();
    m_cursor.beginEditBlock();
    QTextCursor work(m_document);
    // The closing delimiter is removed first, so the opening one keeps its position. For "**ab**"
    // that deletes 4–6 and then 0–2, leaving the content at 0–2.
    work.setPosition(base + int(closeStart));
    work.setPosition(base + offset, QTextCursor::KeepAnchor);
    work.removeSelectedText();
    work.setPosition(base + int(openStart));
    work.setPosition(base + int(openStart + delimiter.size()), QTextCursor::KeepAnchor);
    work.removeSelectedText();
    const int contentStart = base + int(openStart);
    const int contentEnd = contentStart + int(content.size());
    formatText(contentStart, contentEnd, key, true);
    m_cursor.endEditBlock();
    m_cursor.setPosition(contentEnd);
    const QJsonObject lineAttributes = editorLineAttributes(block.blockFormat());
    // The attribute is taken out of the typing format again; otherwise the next characters would
    // continue the bold or italic just applied.
    m_cursor.setCharFormat(editorCharFormat(
        withAttribute(editorInlineAttributes(m_cursor.charFormat()), key, QJsonValue::Null), lineAttributes));
    return true;
}

bool RichTextController::applyEmojiShortcut()
{
    const QTextBlock block = m_cursor.block();
    const int offset = m_cursor.position() - block.position();
    const QString line = block.text().left(offset);
    struct Emoji
    {
        QStringView text;
        QStringView emoji;
    };
    const Emoji table[] = {{u":)", u"\U0001F642"}, {u":(", u"\U0001F641"}, {u"<3", u"\u2764\uFE0F"}};
    for (const Emoji &entry : table) {
        if (!line.endsWith(entry.text))
            continue;
        const qsizetype start = line.size() - entry.text.size();
        // The sign must begin the line or follow white space: "ok :)" is replaced, "ok:)" is not.
        // Returning at once is enough, as the three endings differ and no other entry could match.
        if (start > 0 && !line.at(start - 1).isSpace())
            return false;
        // The format is taken before the sign is selected and replaced, so the emoji continues the
        // style of the text it stands in.
        const QTextCharFormat format = typingFormatAfter(m_cursor.charFormat(), block);
        m_cursor.beginEditBlock();
        m_cursor.setPosition(block.position() + int(start));
        m_cursor.setPosition(block.position() + offset, QTextCursor::KeepAnchor);
        m_cursor.insertText(entry.emoji.toString(), format);
        m_cursor.endEditBlock();
        return true;
    }
    return false;
}

// Returns an empty object when the position is outside the text or holds no embed. The upper bound
// leaves out the final paragraph separator.
QJsonObject RichTextController::embedAt(int position) const
{
    if (position < 0 || position >= length() - 1)
        return {};
    if (m_document->characterAt(position) != QChar::ObjectReplacementCharacter)
        return {};
    QTextCursor probe(m_document);
    // The probe stands one past the embed because a cursor reports the format of the character
    // before it.
    probe.setPosition(position + 1);
    return editorEmbed(probe.charFormat());
}

bool RichTextController::canUndo() const
{
    return m_document->isUndoAvailable();
}

bool RichTextController::canRedo() const
{
    return m_document->isRedoAvailable();
}

void RichTextController::undo()
{
    // Passing m_cursor lets Qt move it to where the edit was undone, so the selection may change
    // as well and selectionMoved() is emitted.
    m_document->undo(&m_cursor);
    Q_EMIT selectionMoved();
    Q_EMIT changed();
}

void RichTextController::redo()
{
    m_document->redo(&m_cursor);
    Q_EMIT selectionMoved();
    Q_EMIT changed();
}

} // namespace korvath

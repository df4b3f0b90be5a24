/*
 * Converts between EditorLines and a QTextDocument, in both directions. The attributes of a line
 * or run are kept as JSON in custom format properties, and beside them stand the Qt settings that
 * make them visible. Reading back takes attributes from those properties alone, so a purely visual
 * setting does not turn into stored content. A line is one text block, and an embed is one object
 * replacement character whose format carries the embed's JSON. A new visible attribute therefore
 * needs work in the format builders, not in the reading functions.
 */
#include "editorial/editor_document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Links are drawn in a middle blue that reads on the light and the dark page alike.
constexpr QRgb editorLinkColour = 0xFF2A7DE1;

// An absent property reads the same as an empty object, which is why the format builders can leave
// out a property that has nothing to store.
QJsonObject jsonProperty(const QTextFormat &format, int property)
{
    const QVariant value = format.property(property);
    return value.isValid() ? value.toJsonObject() : QJsonObject();
}

// A line without a direction counts as right-to-left here; an explicit "ltr" is the one exception.
bool startsOnTheRight(const QJsonObject &lineAttributes)
{
    return lineAttributes.value(EditorKey::direction).toString() != u"ltr"_s;
}

} // namespace

QJsonObject editorInlineAttributes(const QTextCharFormat &format)
{
    return jsonProperty(format, kEditorInlineProperty);
}

QJsonObject editorLineAttributes(const QTextBlockFormat &format)
{
    return jsonProperty(format, kEditorLineProperty);
}

QJsonObject editorEmbed(const QTextCharFormat &format)
{
    if (format.objectType() != kEditorEmbedObject)
        return {};
    return jsonProperty(format, kEditorEmbedProperty);
}

// The line's attributes are needed because a header changes the look of its text. That look is not
// written to the inline property, so a word in a header is not read back as bold.
QTextCharFormat editorCharFormat(const QJsonObject &inlineAttributes, const QJsonObject &lineAttributes)
{
    QTextCharFormat format;
    if (!inlineAttributes.isEmpty())
        format.setProperty(kEditorInlineProperty, inlineAttributes);
    const int header = lineAttributes.value(EditorKey::header).toInt();
    if (inlineAttributes.value(EditorKey::bold).toBool() || header != 0)
        format.setFontWeight(QFont::Bold);
    // Header level 2 is enlarged by two steps, and every other level by one.
    if (header != 0)
        format.setProperty(QTextFormat::FontSizeAdjustment, header == 2 ? 2 : 1);
    if (inlineAttributes.value(EditorKey::italic).toBool())
        format.setFontItalic(true);
    // A link is underlined even without the underline attribute. This too is look alone and is not
    // read back as underline.
    const QString link = inlineAttributes.value(EditorKey::link).toString();
    if (inlineAttributes.value(EditorKey::underline).toBool() || !link.isEmpty())
        format.setFontUnderline(true);
    if (inlineAttributes.value(EditorKey::strike).toBool())
        format.setFontStrikeOut(true);
    if (!link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(link);
    }
    // A missing or unreadable colour gives an invalid QColor and is passed over. A valid colour of
    // the text's own wins over the link colour.
    const QColor colour = QColor::fromString(inlineAttributes.value(EditorKey::color).toString());
    if (colour.isValid())
        format.setForeground(colour);
    else if (!link.isEmpty())
        format.setForeground(QColor::fromRgba(editorLinkColour));
    const QColor background = QColor::fromString(inlineAttributes.value(EditorKey::background).toString());
    if (background.isValid())
        format.setBackground(background);
    return format;
}

// The attributes, such as a picture's alignment, are just stored here; no Qt setting is derived
// from them.
QTextCharFormat editorEmbedFormat(const QJsonObject &embed, const QJsonObject &attributes)
{
    QTextCharFormat format;
    format.setObjectType(kEditorEmbedObject);
    format.setProperty(kEditorEmbedProperty, embed);
    if (!attributes.isEmpty())
        format.setProperty(kEditorInlineProperty, attributes);
    return format;
}

QTextBlockFormat editorBlockFormat(const QJsonObject &lineAttributes)
{
    QTextBlockFormat format;
    if (!lineAttributes.isEmpty())
        format.setProperty(kEditorLineProperty, lineAttributes);
    // In a right-to-left paragraph Qt mirrors left and right alignment unless AlignAbsolute is
    // set. Without the flag, "right" would be drawn on the left there. An unknown value leaves the
    // alignment unset.
    const QString align = lineAttributes.value(EditorKey::align).toString();
    if (align == u"right"_s)
        format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    else if (align == u"left"_s)
        format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    else if (align == u"center"_s)
        format.setAlignment(Qt::AlignHCenter);
    else if (align == u"justify"_s)
        format.setAlignment(Qt::AlignJustify);
    const QString direction = lineAttributes.value(EditorKey::direction).toString();
    if (direction == u"rtl"_s)
        format.setLayoutDirection(Qt::RightToLeft);
    else if (direction == u"ltr"_s)
        format.setLayoutDirection(Qt::LeftToRight);
    // A line that is both a list item and a quote gets the list indent, because the list is tested
    // first.
    int indent = 0;
    if (lineAttributes.contains(EditorKey::list))
        indent = kEditorListIndent;
    else if (lineAttributes.value(EditorKey::blockquote).toBool())
        indent = kEditorQuoteIndent;
    // The margin goes on the side where the line starts: a list line without a direction gets it
    // on the right, an "ltr" one on the left.
    if (indent != 0) {
        if (startsOnTheRight(lineAttributes))
            format.setRightMargin(indent);
        else
            format.setLeftMargin(indent);
    }
    const int header = lineAttributes.value(EditorKey::header).toInt();
    if (header != 0) {
        format.setTopMargin(header == 2 ? 10 : 6);
        format.setBottomMargin(4);
    }
    return format;
}

void loadEditorDocument(QTextDocument *document, const EditorLines &lines)
{
    // Switching undo off empties the undo history, so a user cannot undo back to what was there
    // before the load. The former setting is put back at the end, whether it was on or off.
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    bool first = true;
    for (const EditorLine &line : lines) {
        const QTextBlockFormat blockFormat = editorBlockFormat(line.attributes);
        const QTextCharFormat plain = editorCharFormat({}, line.attributes);
        // A cleared document still has one block, and the first line must use it; insertBlock()
        // would leave an empty line in front. Three lines thus need two insertBlock() calls.
        if (first) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(plain);
            first = false;
        } else {
            cursor.insertBlock(blockFormat, plain);
        }
        for (const EditorRun &run : line.runs) {
            if (run.isEmbed())
                cursor.insertText(QString(QChar::ObjectReplacementCharacter), editorEmbedFormat(run.embed, run.attributes));
            else
                cursor.insertText(run.text, editorCharFormat(run.attributes, line.attributes));
        }
    }
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
}

EditorLine editorLineOf(const QTextBlock &block)
{
    EditorLine line;
    line.attributes = editorLineAttributes(block.blockFormat());
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        const QJsonObject attributes = editorInlineAttributes(format);
        // Ordinary text keeps its attributes in full; what follows deals with fragments in an
        // embed's format.
        if (format.objectType() != kEditorEmbedObject) {
            appendEditorText(line, fragment.text(), attributes);
            continue;
        }
        const QJsonObject embed = editorEmbed(format);
        const QString text = fragment.text();
        // Qt joins neighbouring characters of equal format into one fragment. Two identical
        // pictures side by side arrive as one fragment with two placeholders and must become two
        // runs.
        for (QChar c : text) {
            // Only the placeholder character is the embed; anything typed in its format is text.
            if (c == QChar::ObjectReplacementCharacter && !embed.isEmpty()) {
                line.runs.append(EditorRun{{}, embed, attributes});
            } else {
                // Text that took on an embed's format keeps the link at most; attributes such as
                // the alignment belong to the picture and are dropped.
                QJsonObject kept;
                if (attributes.contains(EditorKey::link))
                    kept.insert(EditorKey::link, attributes.value(EditorKey::link));
                appendEditorText(line, editorPlainText(QString(c)), kept);
            }
        }
    }
    return line;
}

// A QTextDocument has at least one block, so an empty document gives one line without runs, not an
// empty list.
EditorLines editorLinesFromDocument(const QTextDocument *document)
{
    EditorLines lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.append(editorLineOf(block));
    return lines;
}

} // namespace korvath

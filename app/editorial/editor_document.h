#pragma once

#include "editorial/editor_lines.h"

#include <QJsonObject>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace korvath {

// The editor's lines held in a QTextDocument: each line a block, each embed one object
// character. The attributes themselves travel as properties of the formats; what the text
// looks like (weight, size, colours, margins, alignment) is derived from them, so reading the
// document back never depends on looks.
inline constexpr int kEditorEmbedObject = QTextFormat::UserObject + 1;
inline constexpr int kEditorInlineProperty = QTextFormat::UserProperty + 0x4B01;
inline constexpr int kEditorLineProperty = QTextFormat::UserProperty + 0x4B02;
inline constexpr int kEditorEmbedProperty = QTextFormat::UserProperty + 0x4B03;

// Room on the start side of list and quote lines, where the view draws the marker or bar.
inline constexpr int kEditorListIndent = 30;
inline constexpr int kEditorQuoteIndent = 18;

QJsonObject editorInlineAttributes(const QTextCharFormat &format);
QJsonObject editorLineAttributes(const QTextBlockFormat &format);
// The embed of an object character, empty for text.
QJsonObject editorEmbed(const QTextCharFormat &format);

QTextCharFormat editorCharFormat(const QJsonObject &inlineAttributes, const QJsonObject &lineAttributes);
QTextCharFormat editorEmbedFormat(const QJsonObject &embed, const QJsonObject &attributes);
QTextBlockFormat editorBlockFormat(const QJsonObject &lineAttributes);

// Replaces the document's content with the lines (outside the undo history).
void loadEditorDocument(QTextDocument *document, const EditorLines &lines);
EditorLines editorLinesFromDocument(const QTextDocument *document);
EditorLine editorLineOf(const QTextBlock &block);

} // namespace korvath

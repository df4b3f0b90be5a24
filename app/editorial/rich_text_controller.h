#pragma once

#include "editorial/editor_lines.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QTextCursor>

class QTextDocument;

namespace korvath {

// The editing state of one rich-text field: its document, the selection, formatting by
// attribute, the undo history and a few typing shortcuts. Observable: changed() follows every
// change of the document, the selection or the history. A view edits through it and follows
// selectionMoved() when the controller places the selection itself.
//
// Typing shortcuts, applied as the text is typed: at the start of a line "- " or "* " begins a
// bulleted list, "1. " a numbered one, "> " a quote, "## " and "### " headings; "**text**"
// turns bold and "_text_" italic; an https address followed by a space becomes a link; ":)",
// ":(" and "<3" become their emoji.
class RichTextController : public QObject
{
    Q_OBJECT

public:
    explicit RichTextController(const EditorLines &lines, QObject *parent = nullptr);
    ~RichTextController() override;

    QTextDocument *document() const { return m_document; }

    // The document as lines, and its change list.
    EditorLines lines() const;
    QByteArray deltaText() const;
    // Characters in the document, the final line break included.
    int length() const;
    QString plainText() const;
    // Grows with every change of the document's content or formats.
    quint64 editCount() const { return m_edits; }

    // The selection: anchor and position (a collapsed selection has both equal).
    const QTextCursor &cursor() const { return m_cursor; }
    int selectionStart() const { return m_cursor.selectionStart(); }
    int selectionEnd() const { return m_cursor.selectionEnd(); }
    // Positions are clamped to the document.
    void setSelection(int anchor, int position);
    // Takes over a view's cursor (its selection and its typing format).
    void adoptCursor(const QTextCursor &cursor);

    // The attributes at the selection: those of the line (common to every line selected) and
    // the inline ones (common to every character selected; at a caret, those typing would use).
    QJsonObject selectionStyle() const;

    // Sets an attribute on the selection, or removes it when the value is null. Line
    // attributes go to every line the selection touches (a heading, list or quote replaces
    // the others of that kind); inline ones to the selected text, or at a caret to what is
    // typed next.
    void formatSelection(QStringView key, const QJsonValue &value);
    void formatRange(int start, int length, QStringView key, const QJsonValue &value);

    // Puts a block embed in place of a range, on a line of its own (the text before and after
    // it moves to lines of their own), as one step of the history.
    void replaceWithBlockEmbed(int start, int length, const QJsonObject &embed);
    void deleteRange(int start, int length);
    // Inserts plain text at the selection in the typing format (line breaks make lines); on a
    // picture's or rule's line it goes to a line of its own beside it, as typing does.
    void insertPlainText(const QString &text);
    // Types text at the selection and applies the typing shortcuts.
    void type(const QString &text);
    // The shortcuts for text just typed before the caret (a view calls it after its own
    // insertion).
    void applyTypingShortcuts(const QString &typed);
    // Typing on a picture's or rule's line first moves to a new line beside it.
    void leaveEmbedLine();

    // The embed at a position, empty when the character there is not one.
    QJsonObject embedAt(int position) const;

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

Q_SIGNALS:
    void changed();
    void selectionMoved();

private:
    void moveSelection(int anchor, int position);
    void formatLines(int start, int end, QStringView key, const QJsonValue &value);
    void formatText(int start, int end, QStringView key, const QJsonValue &value);
    void formatTyping(QStringView key, const QJsonValue &value);
    bool applyLineShortcut();
    bool applyLinkShortcut();
    bool applyInlineShortcut(QChar marker);
    bool applyEmojiShortcut();

    QTextDocument *m_document;
    QTextCursor m_cursor;
    quint64 m_edits = 0;
};

} // namespace korvath

#pragma once

#include <QMimeData>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

class QContextMenuEvent;
class QDropEvent;
class QLineEdit;

namespace korvath {

class LengthLimit;

// The one way a multi-line input of the client takes a paste or a drop, whatever brings it (the
// paste keys, the context menu, the middle button, a drag):
// 1. A clipboard that holds no format at all puts nothing in. Qt 6.4 reads the first of its
//    formats unchecked and ends the program on such a paste; what was typed stays.
// 2. It takes the plain text of what is put in, and nothing else, its line ends as the input
//    holds them: one line end for "\r\n" or a lone "\r".
// 3. A text longer than the room the input's LengthLimit leaves (the limit, less the text, plus
//    what the text replaces), measured so, is cut to that room before it goes in: the input
//    never holds it whole, so a paste of millions of characters costs what the room costs, and
//    the paste is one step of the undo history. The limit then says the edit was cut, as it
//    says of one it cuts itself.
// Every multi-line input is one of the two kinds below, or derives from one (a lint of the tree
// refuses any other).
class PasteGuard
{
public:
    // One insertion into `input` at `cursor`.
    PasteGuard(QWidget *input, const QTextCursor &cursor);
    // The limit hears that the insertion is over.
    ~PasteGuard();
    Q_DISABLE_COPY_MOVE(PasteGuard)

    // What the input takes of `source`: null for nothing, else its text as the input holds it,
    // or the part of that which fits (held by the guard).
    const QMimeData *fitted(const QMimeData *source);

    static bool holdsNothing(const QMimeData *source) { return !source || source->formats().isEmpty(); }

private:
    QWidget *m_input;
    QTextCursor m_cursor;
    QPointer<LengthLimit> m_limit;
    QMimeData m_kept;
};

class GuardedPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit GuardedPlainTextEdit(QWidget *parent = nullptr) : QPlainTextEdit(parent) {}

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) final;
    // Qt's own menu, opened inside the window (popUpInWindow).
    void contextMenuEvent(QContextMenuEvent *event) override;
};

class GuardedTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit GuardedTextEdit(QWidget *parent = nullptr) : QTextEdit(parent) {}

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // Qt's own menu, opened inside the window (popUpInWindow).
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Guarded: what is left of the source goes on to insertGuarded().
    void insertFromMimeData(const QMimeData *source) final;
    // Puts in what the guard let through, as QTextEdit does unless a kind says otherwise.
    virtual void insertGuarded(const QMimeData *source);
};

// A line edit with a LengthLimit takes what is put into it the same way, whatever brings it (the
// paste keys, its menu's paste, a drop, the middle button):
// 1. Its line breaks ("\r\n", a lone "\r" or "\n", a line or paragraph separator) become one
//    space each: a single line holds none, and one kept would be sent with the text.
// 2. A text the limit would cut goes in cut to the room, whole characters (Qt's own cut at the
//    line edit's limit would split one), and the limit says so.
// 3. A paste is one step of the undo history, as Qt's own is. The middle button puts the
//    selection (SelectionClipboard) in at the caret its press placed, over no selection, as
//    Qt's own does.
// The limit makes one for its line edit.
class LinePasteGuard : public QObject
{
public:
    LinePasteGuard(QLineEdit *line, LengthLimit *limit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Over { Selection, Nothing };
    // Puts in `text` as the guard lets it, over the selection or over nothing at the caret;
    // false where a paste over the selection takes it as it is, for Qt's paste to take.
    bool put(const QString &text, Over over);
    bool pasteCut();
    bool dropCut(QDropEvent *event);
    void showMenu(QContextMenuEvent *event);

    QLineEdit *m_line;
    LengthLimit *m_limit;
    bool m_dropping = false;
};

} // namespace korvath

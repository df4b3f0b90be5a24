#pragma once

#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

namespace korvath {

class LengthLimit;

// The one way a multi-line input of the client takes a paste or a drop, whatever brings it (the
// paste keys, the context menu, the middle button, a drag):
// 1. A clipboard that holds no format at all puts nothing in. Qt 6.4 reads the first of its
//    formats unchecked and ends the program on such a paste; what was typed stays.
// 2. A text longer than the room the input's LengthLimit leaves (the limit, less the text, plus
//    what the text replaces) is cut to that room before it goes in: the input never holds it
//    whole, so a paste of millions of characters costs what the room costs. The limit then says
//    the edit was cut, as it says of one it cuts itself.
// 3. A field that takes no rich text takes the plain text of what is put in, and nothing else.
// Every multi-line input is one of the two kinds below, or derives from one.
class PasteGuard
{
public:
    // One insertion into `input` at `cursor`; `rich` where the input takes rich text.
    PasteGuard(QWidget *input, const QTextCursor &cursor, bool rich);
    // The limit hears that the insertion is over.
    ~PasteGuard();
    Q_DISABLE_COPY_MOVE(PasteGuard)

    // What the input takes of `source`: null for nothing, `source` when it goes in whole, or
    // the part of it that fits (held by the guard).
    const QMimeData *fitted(const QMimeData *source);

    static bool holdsNothing(const QMimeData *source) { return !source || source->formats().isEmpty(); }

private:
    QWidget *m_input;
    QTextCursor m_cursor;
    bool m_rich;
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
    void insertFromMimeData(const QMimeData *source) override;
};

class GuardedTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit GuardedTextEdit(QWidget *parent = nullptr) : QTextEdit(parent) {}

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    // Guarded: what is left of the source goes on to insertGuarded().
    void insertFromMimeData(const QMimeData *source) final;
    // Puts in what the guard let through, as QTextEdit does unless a kind says otherwise.
    virtual void insertGuarded(const QMimeData *source);
};

} // namespace korvath

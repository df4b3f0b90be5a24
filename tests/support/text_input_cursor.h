#pragma once

// The caret and the selection of a text input of any kind the kit limits (a line edit, a
// multi-line field, a text editor), for tests that type, paste and undo in one.

#include "wait_until.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

namespace korvath::test {

// Shows the input's window, active, with the keyboard in the input: where keys and pastes go.
inline bool showTypingInto(QWidget &window, QWidget *input)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, waitCapMs))
        return false;
    input->setFocus(Qt::OtherFocusReason);
    return true;
}

// The cursor of a multi-line input.
inline QTextCursor textCursorIn(const QWidget *input)
{
    if (const auto *lines = qobject_cast<const QPlainTextEdit *>(input))
        return lines->textCursor();
    return static_cast<const QTextEdit *>(input)->textCursor();
}

inline int caretIn(const QWidget *input)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(input))
        return line->cursorPosition();
    return textCursorIn(input).position();
}

// Selects from `from` to `to`, the caret at `to`; the caret alone where they are the same.
inline void selectIn(QWidget *input, int from, int to)
{
    if (auto *line = qobject_cast<QLineEdit *>(input)) {
        line->setSelection(from, to - from);
        return;
    }
    QTextCursor cursor = textCursorIn(input);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
        lines->setTextCursor(cursor);
    else
        static_cast<QTextEdit *>(input)->setTextCursor(cursor);
}

} // namespace korvath::test

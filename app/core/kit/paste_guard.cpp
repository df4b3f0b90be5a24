#include "core/kit/paste_guard.h"

#include "core/kit/length_limit.h"
#include "core/kit/line_rewrite.h"
#include "core/kit/selection_clipboard.h"
#include "core/kit/window_room.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

bool editable(const QWidget *input)
{
    if (const auto *lines = qobject_cast<const QPlainTextEdit *>(input))
        return lines->textInteractionFlags() & Qt::TextEditable;
    if (const auto *rich = qobject_cast<const QTextEdit *>(input))
        return rich->textInteractionFlags() & Qt::TextEditable;
    return false;
}

// The text with its line ends as a multi-line input holds them: one for "\r\n" or a lone "\r".
QString heldLineEnds(QString text)
{
    return text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
}

// Ends the line edit's undo step here, as Qt's paste does before and after its text: a moved
// caret ends one (removing a selection does too, so a selection stays as it is).
void endUndoStep(QLineEdit *line)
{
    if (line->hasSelectedText() || line->text().isEmpty())
        return;
    const QSignalBlocker quiet(line);
    const int at = line->cursorPosition();
    line->setCursorPosition(at > 0 ? at - 1 : at + 1);
    line->setCursorPosition(at);
}

// A text input's own menu, as Qt makes it, opened where it was asked for, inside the window.
void openTextMenu(QMenu *menu, QWidget *input, QContextMenuEvent *event)
{
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    popUpInWindow(menu, input, event->globalPos());
    event->accept();
}

// The text as a single line holds it: a space for each line break (a "\r\n", a lone "\r" or
// "\n", a line or paragraph separator).
QString singleLine(const QString &text)
{
    QString line = heldLineEnds(text);
    for (QChar &c : line) {
        if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return line;
}

} // namespace

PasteGuard::PasteGuard(QWidget *input, const QTextCursor &cursor)
    : m_input(input), m_cursor(cursor), m_limit(input->findChild<LengthLimit *>(QString(), Qt::FindDirectChildrenOnly))
{
}

PasteGuard::~PasteGuard()
{
    if (m_limit)
        m_limit->finishInsertion();
}

const QMimeData *PasteGuard::fitted(const QMimeData *source)
{
    if (holdsNothing(source) || !editable(m_input) || !source->hasText())
        return nullptr;
    QString text = heldLineEnds(source->text());
    if (m_limit)
        text = m_limit->fitInsertion(text, m_cursor.selectionStart(), m_cursor.selectionEnd());
    m_kept.setText(text);
    return &m_kept;
}

bool GuardedPlainTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return !PasteGuard::holdsNothing(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void GuardedPlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    PasteGuard guard(this, textCursor());
    if (const QMimeData *fitted = guard.fitted(source))
        QPlainTextEdit::insertFromMimeData(fitted);
}

void GuardedPlainTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    openTextMenu(createStandardContextMenu(event->pos()), this, event);
}

bool GuardedTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return !PasteGuard::holdsNothing(source) && QTextEdit::canInsertFromMimeData(source);
}

void GuardedTextEdit::insertFromMimeData(const QMimeData *source)
{
    PasteGuard guard(this, textCursor());
    if (const QMimeData *fitted = guard.fitted(source))
        insertGuarded(fitted);
}

void GuardedTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    openTextMenu(createStandardContextMenu(event->pos()), this, event);
}

void GuardedTextEdit::insertGuarded(const QMimeData *source)
{
    QTextEdit::insertFromMimeData(source);
}

LinePasteGuard::LinePasteGuard(QLineEdit *line, LengthLimit *limit) : QObject(limit), m_line(line), m_limit(limit)
{
    line->installEventFilter(this);
}

bool LinePasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease && type != QEvent::Drop
        && type != QEvent::ContextMenu)
        return false;
    // Events reach a filter while the field's destructor runs too: only a whole field is read.
    if (watched != m_line || !qobject_cast<QLineEdit *>(watched) || m_line->isReadOnly())
        return false;
    switch (type) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste) && pasteCut()) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton)
            return false;
        // Where there is no selection, Qt's own release does nothing either.
        const QMimeData *selection = SelectionClipboard::contents();
        if (!selection)
            return false;
        if (selection->hasText())
            put(selection->text(), Over::Nothing);
        event->accept();
        return true;
    }
    case QEvent::Drop:
        return dropCut(static_cast<QDropEvent *>(event));
    case QEvent::ContextMenu:
        showMenu(static_cast<QContextMenuEvent *>(event));
        return true;
    default:
        return false;
    }
}

bool LinePasteGuard::put(const QString &text, Over over)
{
    const bool overSelection = over == Over::Selection && m_line->hasSelectedText();
    const int from = overSelection ? m_line->selectionStart() : m_line->cursorPosition();
    const QString kept = m_limit->fitInsertion(singleLine(text), from, from + (overSelection ? m_line->selectionLength() : 0));
    if (over == Over::Selection && kept == text)
        return false;
    if (!overSelection)
        m_line->deselect();
    endUndoStep(m_line);
    m_line->insert(kept);
    endUndoStep(m_line);
    m_limit->finishInsertion();
    return true;
}

bool LinePasteGuard::pasteCut()
{
    return put(QGuiApplication::clipboard()->text(), Over::Selection);
}

bool LinePasteGuard::dropCut(QDropEvent *event)
{
    // A move inside the line edit takes out what it puts in.
    if (m_dropping || !event->mimeData()->hasText() || event->source() == m_line)
        return false;
    const QString text = event->mimeData()->text();
    const int at = m_line->cursorPositionAt(event->position().toPoint());
    const QString kept = m_limit->fitInsertion(singleLine(text), at, at);
    if (kept == text)
        return false;
    // The line edit drops what the guard lets in, as it drops any text.
    QMimeData part;
    part.setText(kept);
    QDropEvent cut(event->position(), event->possibleActions(), &part, event->buttons(), event->modifiers());
    cut.setDropAction(event->dropAction());
    m_dropping = true;
    QCoreApplication::sendEvent(m_line, &cut);
    m_dropping = false;
    event->setDropAction(cut.dropAction());
    event->setAccepted(cut.isAccepted());
    m_limit->finishInsertion();
    return true;
}

void LinePasteGuard::showMenu(QContextMenuEvent *event)
{
    // The line edit's own menu, its paste through the guard, its undo and redo through the line
    // edit's own history where it keeps one.
    QMenu *menu = m_line->createStandardContextMenu();
    LineRewrite *rewrite = LineRewrite::of(m_line);
    for (QAction *action : menu->actions()) {
        // Qt names the slots, not the actions: each is known by the slot it calls.
        if (disconnect(action, nullptr, m_line, SLOT(paste()))) {
            connect(action, &QAction::triggered, this, [this] {
                if (!m_line->isReadOnly() && !pasteCut())
                    m_line->paste();
            });
        } else if (rewrite && disconnect(action, nullptr, m_line, SLOT(undo()))) {
            action->setEnabled(!m_line->isReadOnly() && rewrite->canUndo());
            connect(action, &QAction::triggered, rewrite, &LineRewrite::undo);
        } else if (rewrite && disconnect(action, nullptr, m_line, SLOT(redo()))) {
            action->setEnabled(!m_line->isReadOnly() && rewrite->canRedo());
            connect(action, &QAction::triggered, rewrite, &LineRewrite::redo);
        }
    }
    openTextMenu(menu, m_line, event);
}

} // namespace korvath

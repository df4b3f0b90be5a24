#include "core/kit/length_limit.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/paste_guard.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/persian_format.h"
#include "core/text/whole_characters.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Limits shorter than this are a code's format (a national code, a year), not a text the reader
// writes towards its end: no count.
constexpr int shortestCountedLimit = 50;
// The line edit's own limit when the field has none.
constexpr int noLineLimit = 32767;

QTextDocument *documentOf(QWidget *input)
{
    if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
        return lines->document();
    if (auto *rich = qobject_cast<QTextEdit *>(input))
        return rich->document();
    return nullptr;
}

QTextCursor textCursorOf(QWidget *input)
{
    if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
        return lines->textCursor();
    return static_cast<QTextEdit *>(input)->textCursor();
}

void setTextCursorOf(QWidget *input, const QTextCursor &cursor)
{
    if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
        lines->setTextCursor(cursor);
    else
        static_cast<QTextEdit *>(input)->setTextCursor(cursor);
}

void rewriteKeepingCaret(QWidget *input, const QString &text)
{
    const int position = textCursorOf(input).position();
    if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
        lines->setPlainText(text);
    else
        static_cast<QTextEdit *>(input)->setPlainText(text);
    QTextCursor cursor = textCursorOf(input);
    cursor.setPosition(qMin(position, int(text.size())));
    setTextCursorOf(input, cursor);
}

// Where the first `count` units of the text end, a character never split.
qsizetype endOfFirst(QStringView text, qsizetype count, LengthLimit::Unit unit)
{
    return unit == LengthLimit::Unit::CodeUnits ? wholeCharactersEnd(text, count) : wholeCharactersEndByCount(text, count);
}

// Where the `count` units of the text before `end` start, a character never split and no joiner
// left before them.
qsizetype startBefore(QStringView text, qsizetype end, qsizetype count, LengthLimit::Unit unit)
{
    if (unit == LengthLimit::Unit::CodeUnits)
        return withoutTrailingJoiner(text, characterStart(text, end - count));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(end);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    for (; count > 0 && finder.position() > 0; --count)
        finder.toPreviousBoundary();
    return withoutTrailingJoiner(text, characterStart(text, finder.position()));
}

// What a key puts into an input, read as Qt's inputs read it: a line end in a multi-line input,
// or the text of a key that types (a joiner typed with Ctrl and Shift too); nothing for any
// other key.
QString typedText(const QWidget *input, const QKeyEvent *event)
{
    const auto *line = qobject_cast<const QLineEdit *>(input);
    const bool lineEnd =
        event->matches(QKeySequence::InsertParagraphSeparator) || event->matches(QKeySequence::InsertLineSeparator);
    if (!line && lineEnd)
        return u"\n"_s;
    const QString text = event->text();
    if (text.isEmpty())
        return {};
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format)
        return text;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return {};
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse
        || (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()))
        return text;
    if (line || first != u'\t')
        return {};
    const auto *lines = qobject_cast<const QPlainTextEdit *>(input);
    const bool tabMovesOn = lines ? lines->tabChangesFocus() : static_cast<const QTextEdit *>(input)->tabChangesFocus();
    return tabMovesOn ? QString() : text;
}

TextBlock *noteBlock(QWidget *parent, ThemeColor color)
{
    auto *block = new TextBlock(QString(), parent);
    TextStyle style = currentTheme().bodySmall;
    style.size = 12;
    block->setTextStyle(style);
    block->setColor(std::move(color));
    block->hide();
    return block;
}

} // namespace

QString LengthLimit::cutText(int limit)
{
    return u"متن از سقف "_s + persianNumber(limit) + u" نویسه بلندتر بود و کوتاه شد."_s;
}

QString LengthLimit::overText(int limit)
{
    return u"این متن از سقف "_s + persianNumber(limit) + u" نویسه بلندتر است."_s;
}

QString LengthLimit::countText(qsizetype length, int limit)
{
    return persianNumber(qint64(length)) + u" / "_s + persianNumber(limit);
}

qsizetype LengthLimit::length(QStringView text, Unit unit)
{
    if (unit == Unit::CodeUnits)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int LengthLimit::countFrom(int limit)
{
    return limit >= shortestCountedLimit ? limit - limit / 10 : -1;
}

LengthLimit::LengthLimit(QWidget *input, int limit)
    : QObject(input), m_input(input), m_note(new QWidget), m_line(noteBlock(m_note, [](const Theme &t) { return t.colors.error; })),
      m_count(noteBlock(m_note, [](const Theme &t) { return t.colors.onSurfaceVariant; }))
{
    auto *row = new QHBoxLayout(m_note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_line, 1);
    // "n / limit" reads left to right, at the end of the row.
    m_count->setTextDirection(Qt::LeftToRight);
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(m_count, 0, Qt::AlignTop);
    // The note goes with the input's owner, which places it; until then it goes with the input.
    m_note->setParent(input);
    m_note->hide();
    m_note->installEventFilter(this);
    input->installEventFilter(this);
    if (auto *line = qobject_cast<QLineEdit *>(input)) {
        // Its pastes, drops and menu go through the limit as a multi-line input's do.
        new LinePasteGuard(line, this);
        connect(line, &QLineEdit::inputRejected, this, &LengthLimit::lineRejected);
        connect(line, &QLineEdit::textChanged, this, [this](const QString &text) {
            // The edit that was cut is this one: its line stays until the next edit.
            if (!m_fromCode)
                m_cut = m_insertionCut;
            m_insertionCut = false;
            m_length = text.size();
            refresh();
            Q_EMIT changed(text);
        });
    } else if (QTextDocument *document = documentOf(input)) {
        connect(document, &QTextDocument::contentsChange, this, [this](int at, int, int added) {
            m_insertedAt = at;
            m_inserted = added;
        });
        if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
            connect(lines, &QPlainTextEdit::textChanged, this, &LengthLimit::linesChanged);
        else
            connect(static_cast<QTextEdit *>(input), &QTextEdit::textChanged, this, &LengthLimit::linesChanged);
        m_undoSteps = document->availableUndoSteps();
        m_redoSteps = document->availableRedoSteps();
    }
    m_length = measured(text());
    setLimit(limit);
}

bool LengthLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_note && event->type() == QEvent::ParentChange)
        refresh();
    if (watched == m_input && m_limit > 0) {
        if (event->type() == QEvent::KeyPress && keyRefused(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::InputMethod)
            fitCommit(static_cast<QInputMethodEvent *>(event));
    }
    return QObject::eventFilter(watched, event);
}

QString LengthLimit::text() const
{
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data()))
        return line->text();
    if (QTextDocument *document = documentOf(m_input))
        return document->toPlainText();
    return {};
}

qsizetype LengthLimit::bound() const
{
    return m_limit > 0 ? qMax(qsizetype(m_limit), m_length) : 0;
}

bool LengthLimit::editable() const
{
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data()))
        return !line->isReadOnly();
    if (auto *lines = qobject_cast<QPlainTextEdit *>(m_input.data()))
        return lines->textInteractionFlags() & Qt::TextEditable;
    if (auto *rich = qobject_cast<QTextEdit *>(m_input.data()))
        return rich->textInteractionFlags() & Qt::TextEditable;
    return false;
}

void LengthLimit::setLimit(int limit, Past past)
{
    m_limit = qMax(0, limit);
    m_length = measured(text());
    const bool cut = past == Past::Cut && m_limit > 0 && m_length > m_limit;
    if (cut) {
        // Cut from code: no word, and the history starts from the cut text as from a text set.
        m_length = 0;
        m_fromCode = true;
        if (auto *line = qobject_cast<QLineEdit *>(m_input.data())) {
            // Before its own limit would cut it through a character.
            line->setText(line->text().left(endOfFirst(line->text(), m_limit, m_unit)));
        } else if (QTextDocument *document = documentOf(m_input)) {
            cutLines(m_limit);
            document->clearUndoRedoStacks();
            m_undoSteps = 0;
            m_redoSteps = 0;
        }
        m_fromCode = false;
        m_length = measured(text());
    }
    applyLineLimit();
    refresh();
}

void LengthLimit::setCount(Count count)
{
    m_countMode = count;
    refresh();
}

void LengthLimit::setUnit(Unit unit)
{
    // A line edit keeps to its own limit, which counts UTF-16 units.
    Q_ASSERT(unit == Unit::CodeUnits || !qobject_cast<QLineEdit *>(m_input.data()));
    m_unit = unit;
    setLimit(m_limit);
}

void LengthLimit::setFilter(std::function<QString(const QString &)> filter)
{
    m_filter = std::move(filter);
    if (documentOf(m_input))
        linesChanged();
}

void LengthLimit::applyLineLimit()
{
    // The line edit's own limit holds what the edits that pass by this one may leave (set from
    // code only: setting it anew clears the line edit's undo history).
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data()))
        line->setMaxLength(bound() > 0 ? int(qMin<qsizetype>(bound(), noLineLimit)) : noLineLimit);
}

void LengthLimit::setText(const QString &text)
{
    m_length = 0;
    applyLineLimit();
    setInputText(text);
}

void LengthLimit::showStoredText(const QString &text)
{
    // Stored text is not cut on the way in: what is shown is what a save sends back.
    m_length = measured(text);
    applyLineLimit();
    setInputText(text);
}

void LengthLimit::setInputText(const QString &text)
{
    m_fromCode = true;
    m_cut = false;
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data())) {
        // Cut here, whole characters, before the line edit's own limit would cut it.
        const qsizetype bound = this->bound();
        line->setText(bound > 0 ? text.left(endOfFirst(text, bound, m_unit)) : text);
    } else if (auto *lines = qobject_cast<QPlainTextEdit *>(m_input.data())) {
        m_insertedAt = -1;
        lines->setPlainText(text);
    } else if (auto *rich = qobject_cast<QTextEdit *>(m_input.data())) {
        m_insertedAt = -1;
        rich->setPlainText(text);
    }
    m_fromCode = false;
    m_length = measured(this->text());
    refresh();
}

QString LengthLimit::fitted(const QString &text, qsizetype from, qsizetype to) const
{
    const qsizetype bound = this->bound();
    if (bound <= 0 || text.isEmpty())
        return text;
    const QString current = this->text();
    from = qBound<qsizetype>(0, from, current.size());
    to = qBound(from, to, current.size());
    const qsizetype kept = current.size() - (to - from);
    // A character is never more than one unit: what fits in units fits in either count.
    if (kept + text.size() <= bound)
        return text;
    if (m_unit == Unit::CodeUnits)
        return text.left(endOfFirst(text, qMax<qsizetype>(0, bound - kept), m_unit));
    const QString rest = current.left(from) + QStringView(current).mid(to);
    // A short text is measured where it goes in: a mark joins the letter before it.
    if (text.size() <= bound) {
        const QString whole = QStringView(rest).left(from) + text + QStringView(rest).mid(from);
        if (measured(whole) <= bound)
            return text;
    }
    return text.left(endOfFirst(text, qMax<qsizetype>(0, bound - measured(rest)), m_unit));
}

bool LengthLimit::keyRefused(QKeyEvent *event)
{
    if (!editable())
        return false;
    const QString typed = typedText(m_input, event);
    if (typed.isEmpty())
        return false;
    qsizetype from = 0;
    qsizetype to = 0;
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data())) {
        from = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        to = from + line->selectionLength();
    } else {
        const QTextCursor cursor = textCursorOf(m_input);
        from = cursor.selectionStart();
        to = cursor.selectionEnd();
    }
    if (fitted(typed, from, to).size() == typed.size())
        return false;
    // Refused whole, so the history stays as it was; said until the next edit.
    event->accept();
    m_cut = true;
    refresh();
    return true;
}

void LengthLimit::fitCommit(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty() || !editable())
        return;
    // What the text replaces: the selection, or the input method's own range by the caret.
    qsizetype from = 0;
    qsizetype to = 0;
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data())) {
        from = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition() + event->replacementStart();
        to = line->hasSelectedText() ? from + line->selectionLength() : from + event->replacementLength();
    } else {
        const QTextCursor cursor = textCursorOf(m_input);
        from = cursor.hasSelection() ? cursor.selectionStart() : cursor.position() + event->replacementStart();
        to = cursor.hasSelection() ? cursor.selectionEnd() : from + event->replacementLength();
    }
    const QString kept = fitInsertion(commit, from, to);
    if (kept.size() == commit.size())
        return;
    event->setCommitString(kept, event->replacementStart(), event->replacementLength());
    finishInsertion();
}

void LengthLimit::lineRejected()
{
    // Refused for its length (a validator's own refusal leaves room).
    auto *line = static_cast<QLineEdit *>(m_input.data());
    if (line->text().size() < line->maxLength())
        return;
    // The edit that was cut may change the text after this (its kept part) or not at all (a key
    // at the limit): either way the line stays until the next edit.
    m_insertionCut = true;
    finishInsertion();
}

bool LengthLimit::steppedThroughHistory(const QTextDocument *document) const
{
    // An undo takes a step off the history, a redo puts one back and leaves one fewer to redo;
    // a new edit adds a step or joins the last, and leaves nothing to redo. (Qt tells one step
    // fewer to redo than it holds: the last redo reads as an edit, which only brings back a text
    // an edit left.)
    const int undo = document->availableUndoSteps();
    return undo < m_undoSteps || (undo == m_undoSteps + 1 && document->availableRedoSteps() == m_redoSteps - 1);
}

void LengthLimit::linesChanged()
{
    QTextDocument *document = documentOf(m_input);
    if (m_rewriting || !document)
        return;
    m_rewriting = true;
    const bool edit = !m_fromCode;
    // Undo and redo bring back a text the input held: it comes back as it was, past the limit
    // too (then said, and only shortened).
    const bool stepped = edit && steppedThroughHistory(document);
    QString current = text();
    if (m_filter) {
        const QString filtered = m_filter(current);
        if (filtered != current) {
            m_insertedAt = -1;
            rewriteKeepingCaret(m_input, filtered);
            current = filtered;
        }
    }
    const qsizetype bound = this->bound();
    const bool cut = !stepped && bound > 0 && measured(current) > bound;
    if (cut)
        cutLines(bound);
    if (edit)
        m_cut = cut || m_insertionCut;
    m_insertionCut = false;
    m_length = measured(text());
    m_undoSteps = document->availableUndoSteps();
    m_redoSteps = document->availableRedoSteps();
    m_rewriting = false;
    refresh();
    Q_EMIT changed(text());
}

QString LengthLimit::fitInsertion(const QString &text, qsizetype from, qsizetype to)
{
    const QString kept = fitted(text, from, to);
    if (kept.size() < text.size())
        m_insertionCut = true;
    return kept;
}

void LengthLimit::finishInsertion()
{
    if (!m_insertionCut)
        return;
    // Said even where nothing went in (no room at all). A drop ends its edit after the
    // insertion: the change that comes then is still this edit's, and takes the word over.
    m_cut = true;
    QTimer::singleShot(0, this, [this] { m_insertionCut = false; });
    refresh();
}

void LengthLimit::cutLines(qsizetype limit)
{
    QTextDocument *document = documentOf(m_input);
    if (!document)
        return;
    const bool guarded = m_rewriting;
    m_rewriting = true;
    const QString text = document->toPlainText();
    const qsizetype length = text.size();
    // The end of what was just put in goes; what stood after it stays.
    const qsizetype insertedEnd = m_insertedAt + m_inserted;
    qsizetype from = -1;
    qsizetype to = length;
    if (m_insertedAt >= 0 && insertedEnd <= length) {
        // A character the insertion ended inside of stays whole.
        to = characterStart(text, insertedEnd);
        from = startBefore(text, to, measured(text) - limit, m_unit);
    }
    if (from < m_insertedAt || from < 0) {
        from = endOfFirst(text, limit, m_unit);
        to = length;
    }
    QTextCursor cursor(document);
    // The cut belongs to the change it cuts: one step of the history with it, where the change
    // is a step Qt lets a later edit join (a paste, a line end, an input method's text).
    cursor.joinPreviousEditBlock();
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // What stood round the cut may join into one character: the rest goes then.
    if (const QString kept = document->toPlainText(); measured(kept) > limit) {
        cursor.setPosition(int(endOfFirst(kept, limit, m_unit)));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.endEditBlock();
    // The caret stands where the kept part ends.
    QTextCursor caret = textCursorOf(m_input);
    caret.setPosition(cursor.position());
    setTextCursorOf(m_input, caret);
    m_insertedAt = -1;
    m_rewriting = guarded;
}

void LengthLimit::refresh()
{
    if (!m_note)
        return;
    const qsizetype length = measured(text());
    const bool over = m_limit > 0 && length > m_limit;
    QString line;
    if (over)
        line = overText(m_limit);
    else if (m_cut && m_limit > 0)
        line = cutText(m_limit);
    m_line->setText(line);
    m_line->setVisible(!line.isEmpty());
    const int from = countFrom(m_limit);
    const bool counted = m_limit > 0 && (m_countMode == Count::Always || (from >= 0 && length >= from));
    m_count->setText(counted ? countText(length, m_limit) : QString());
    m_count->setVisible(counted);
    // Shown once its owner has placed it: inside the input it would lie over the text.
    m_note->setVisible((!line.isEmpty() || counted) && m_note->parentWidget() != m_input);
    // What it says of an edit in the input the reader is at shows with the input.
    if (!m_fromCode && m_note->isVisible() && m_input && m_input->hasFocus())
        bringAnswerIntoView(m_note);
}

} // namespace korvath

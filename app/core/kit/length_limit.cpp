#include "core/kit/length_limit.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/persian_format.h"

#include <QEvent>
#include <QHBoxLayout>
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

template<typename Edit>
void rewriteKeepingCaret(Edit *edit, const QString &text)
{
    const int position = edit->textCursor().position();
    edit->setPlainText(text);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(qMin(position, int(text.size())));
    edit->setTextCursor(cursor);
}

// Where the first `count` units of the text end.
qsizetype endOfFirst(QStringView text, qsizetype count, LengthLimit::Unit unit)
{
    if (unit == LengthLimit::Unit::CodeUnits) {
        qsizetype end = qMin(count, text.size());
        // A character written as a pair of code units goes whole.
        if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate())
            --end;
        return end;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype end = 0;
    for (; count > 0; --count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return end;
}

// Where the `count` units of the text before `end` start, a character never split (none: the
// start of the character `end` stands in).
qsizetype startBefore(QStringView text, qsizetype end, qsizetype count, LengthLimit::Unit unit)
{
    if (unit == LengthLimit::Unit::CodeUnits) {
        qsizetype from = end - count;
        if (from > 0 && text[from - 1].isHighSurrogate())
            --from;
        return from;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(end);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    for (; count > 0 && finder.position() > 0; --count)
        finder.toPreviousBoundary();
    return finder.position();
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
    if (auto *line = qobject_cast<QLineEdit *>(input)) {
        connect(line, &QLineEdit::inputRejected, this, &LengthLimit::lineRejected);
        connect(line, &QLineEdit::textEdited, this, &LengthLimit::lineEdited);
        connect(line, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!m_fromCode && !m_cutPending)
                m_cut = false;
            m_cutPending = false;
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
    }
    setLimit(limit);
}

bool LengthLimit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_note && event->type() == QEvent::ParentChange)
        refresh();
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

int LengthLimit::currentLimit() const
{
    return m_limit > 0 ? qMax(m_limit, m_allowance) : 0;
}

void LengthLimit::setLimit(int limit, Past past)
{
    m_limit = qMax(0, limit);
    const qsizetype length = measured(text());
    m_allowance = past == Past::Kept && m_limit > 0 && length > m_limit ? int(length) : 0;
    applyLineLimit();
    if (!qobject_cast<QLineEdit *>(m_input.data()) && m_limit > 0 && length > currentLimit()) {
        // Cut from code: no word.
        m_fromCode = true;
        cutLines(m_limit);
        m_fromCode = false;
    }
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
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data()))
        line->setMaxLength(currentLimit() > 0 ? currentLimit() : noLineLimit);
}

void LengthLimit::setText(const QString &text)
{
    m_allowance = 0;
    applyLineLimit();
    setInputText(text);
}

void LengthLimit::showStoredText(const QString &text)
{
    // Stored text is not cut on the way in: what is shown is what a save sends back.
    m_allowance = int(measured(text));
    applyLineLimit();
    setInputText(text);
}

void LengthLimit::setInputText(const QString &text)
{
    m_fromCode = true;
    m_cut = false;
    if (auto *line = qobject_cast<QLineEdit *>(m_input.data())) {
        line->setText(text);
    } else if (auto *lines = qobject_cast<QPlainTextEdit *>(m_input.data())) {
        m_insertedAt = -1;
        lines->setPlainText(text);
    } else if (auto *rich = qobject_cast<QTextEdit *>(m_input.data())) {
        m_insertedAt = -1;
        rich->setPlainText(text);
    }
    m_fromCode = false;
    refresh();
}

void LengthLimit::lineRejected()
{
    // Refused for its length (a validator's own refusal leaves room).
    auto *line = static_cast<QLineEdit *>(m_input.data());
    if (line->text().size() < line->maxLength())
        return;
    m_cut = true;
    // The edit that was cut may change the text after this (its kept part) or not at all (a key
    // at the limit): either way the line stays until the next edit.
    m_cutPending = true;
    QTimer::singleShot(0, this, [this] { m_cutPending = false; });
    refresh();
}

void LengthLimit::lineEdited()
{
    // Once shortened, a stored text past the limit may not grow back.
    if (m_allowance > m_limit && text().size() < m_allowance) {
        m_allowance = int(text().size());
        applyLineLimit();
    }
}

void LengthLimit::linesChanged()
{
    if (m_rewriting || !m_input)
        return;
    m_rewriting = true;
    const bool edit = !m_fromCode;
    QString current = text();
    if (m_filter) {
        const QString filtered = m_filter(current);
        if (filtered != current) {
            m_insertedAt = -1;
            if (auto *lines = qobject_cast<QPlainTextEdit *>(m_input.data()))
                rewriteKeepingCaret(lines, filtered);
            else
                rewriteKeepingCaret(static_cast<QTextEdit *>(m_input.data()), filtered);
            current = filtered;
        }
    }
    const int limit = currentLimit();
    const bool cut = limit > 0 && measured(current) > limit;
    if (cut)
        cutLines(limit);
    if (edit)
        m_cut = cut || m_insertionCut;
    if (const qsizetype kept = measured(text()); m_allowance > m_limit && kept < m_allowance)
        m_allowance = int(kept);
    m_rewriting = false;
    refresh();
    Q_EMIT changed(text());
}

QString LengthLimit::fitInsertion(const QString &text, const QString &replaced)
{
    const int limit = currentLimit();
    if (limit <= 0)
        return text;
    const qsizetype room = qMax<qsizetype>(0, limit - measured(this->text()) + measured(replaced));
    // Only the room's worth of the text is read: a long one is never measured whole.
    const qsizetype end = endOfFirst(text, room, m_unit);
    if (end >= text.size())
        return text;
    m_insertionCut = true;
    return text.left(end);
}

void LengthLimit::finishInsertion()
{
    if (!m_insertionCut)
        return;
    // Said even where nothing went in (no room at all). A drop ends its edit after the
    // insertion: the change that comes then is still this edit's.
    m_cut = true;
    QTimer::singleShot(0, this, [this] { m_insertionCut = false; });
    refresh();
}

void LengthLimit::cutLines(int limit)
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
        to = startBefore(text, insertedEnd, 0, m_unit);
        from = startBefore(text, to, measured(text) - limit, m_unit);
    }
    if (from < m_insertedAt || from < 0) {
        from = endOfFirst(text, limit, m_unit);
        to = length;
    }
    QTextCursor cursor(document);
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // What stood round the cut may join into one character: the rest goes then.
    if (const QString kept = document->toPlainText(); measured(kept) > limit) {
        cursor.setPosition(int(endOfFirst(kept, limit, m_unit)));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // The caret stands where the kept part ends.
    if (auto *lines = qobject_cast<QPlainTextEdit *>(m_input.data())) {
        QTextCursor caret = lines->textCursor();
        caret.setPosition(cursor.position());
        lines->setTextCursor(caret);
    } else if (auto *rich = qobject_cast<QTextEdit *>(m_input.data())) {
        QTextCursor caret = rich->textCursor();
        caret.setPosition(cursor.position());
        rich->setTextCursor(caret);
    }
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

#include "core/kit/paste_guard.h"

#include "core/kit/length_limit.h"

#include <QTextDocumentFragment>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const auto markdownFormat = u"text/markdown"_s;

bool editable(const QWidget *input)
{
    if (const auto *lines = qobject_cast<const QPlainTextEdit *>(input))
        return lines->textInteractionFlags() & Qt::TextEditable;
    if (const auto *rich = qobject_cast<const QTextEdit *>(input))
        return rich->textInteractionFlags() & Qt::TextEditable;
    return false;
}

// The text a rich source puts in, as the input would read it.
QString plainOfRich(const QMimeData *source)
{
    if (source->formats().first() == markdownFormat)
        return QTextDocumentFragment::fromMarkdown(QString::fromUtf8(source->data(markdownFormat))).toPlainText();
    return QTextDocumentFragment::fromHtml(source->html()).toPlainText();
}

} // namespace

PasteGuard::PasteGuard(QWidget *input, const QTextCursor &cursor, bool rich)
    : m_input(input), m_cursor(cursor), m_rich(rich),
      m_limit(input->findChild<LengthLimit *>(QString(), Qt::FindDirectChildrenOnly))
{
}

PasteGuard::~PasteGuard()
{
    if (m_limit)
        m_limit->finishInsertion();
}

const QMimeData *PasteGuard::fitted(const QMimeData *source)
{
    if (holdsNothing(source) || !editable(m_input))
        return nullptr;
    const bool hasLimit = m_limit && m_limit->limit() > 0;
    if (m_rich && (source->hasHtml() || source->formats().first() == markdownFormat)) {
        if (!hasLimit)
            return source;
        // Rich text that fits goes in as it is; past the room, its plain text is cut.
        const QString plain = plainOfRich(source);
        const QString kept = m_limit->fitInsertion(plain, m_cursor.selectedText());
        if (kept.size() == plain.size())
            return source;
        m_kept.setText(kept);
        return &m_kept;
    }
    if (!source->hasText())
        return nullptr;
    const QString text = source->text();
    m_kept.setText(hasLimit ? m_limit->fitInsertion(text, m_cursor.selectedText()) : text);
    return &m_kept;
}

bool GuardedPlainTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return !PasteGuard::holdsNothing(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void GuardedPlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    PasteGuard guard(this, textCursor(), false);
    if (const QMimeData *fitted = guard.fitted(source))
        QPlainTextEdit::insertFromMimeData(fitted);
}

bool GuardedTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return !PasteGuard::holdsNothing(source) && QTextEdit::canInsertFromMimeData(source);
}

void GuardedTextEdit::insertFromMimeData(const QMimeData *source)
{
    PasteGuard guard(this, textCursor(), acceptRichText());
    if (const QMimeData *fitted = guard.fitted(source))
        insertGuarded(fitted);
}

void GuardedTextEdit::insertGuarded(const QMimeData *source)
{
    QTextEdit::insertFromMimeData(source);
}

} // namespace korvath

/*
 * Rewrites a line edit's text by a rule and keeps an undo history beside it. A validator applies
 * the rule while an edit is still being made, then Qt emits textEdited before textChanged; the
 * first marks the change as the user's, so that changed() can tell an undo step from a text set
 * from code. Undo and redo keys are caught by the event filter and move texts between two stacks
 * through step().
 */
#include "core/kit/line_rewrite.h"

#include "core/text/account_form_values.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace korvath {

namespace {

// The rule, run inside the line edit's own edit, so the caret stays put and no signal carries
// the text before it.
class RuleValidator final : public QValidator
{
public:
    RuleValidator(LineRewrite::Rule rule, QObject *parent) : QValidator(parent), m_rule(std::move(rule)) {}

    State validate(QString &input, int &position) const override
    {
        // The rule gets a copy of the caret, so a text it leaves alone keeps the line edit's own
        // position.
        int caret = position;
        const QString rewritten = m_rule(input, caret);
        if (rewritten != input) {
            input = rewritten;
            // A rule may leave its caret past a shortened text: 5 in a kept text of 3 becomes 3.
            position = qBound(0, caret, int(rewritten.size()));
        }
        // Nothing is ever refused here; what the field does not take, the rule has already
        // dropped.
        return Acceptable;
    }

private:
    LineRewrite::Rule m_rule;
};

// Where the part of `now` that differs from `before` ends: the caret after a step.
int changedEnd(const QString &before, const QString &now)
{
    qsizetype prefix = 0;
    const qsizetype shorter = qMin(before.size(), now.size());
    while (prefix < shorter && before.at(prefix) == now.at(prefix))
        ++prefix;
    // The suffix may not run into the prefix. From "11" to "111" the prefix is 2 and leaves no
    // room, so the end is 3; unbounded, it would be 1.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before.at(before.size() - 1 - suffix) == now.at(now.size() - 1 - suffix))
        ++suffix;
    return int(now.size() - suffix);
}

} // namespace

LineRewrite::LineRewrite(QLineEdit *line, Rule rule) : QObject(line), m_line(line)
{
    line->installEventFilter(this);
    connect(line, &QLineEdit::textEdited, this, [this] {
        if (m_stepping)
            return;
        m_editing = true;
        // Qt takes a text its validator rewrote for one set anew, not modified; the user did edit.
        m_line->setModified(true);
    });
    connect(line, &QLineEdit::textChanged, this, &LineRewrite::changed);
    setRule(std::move(rule));
}

void LineRewrite::attach(QLineEdit *line, Rule rule)
{
    LineRewrite *rewrite = of(line);
    if (!rule) {
        if (rewrite) {
            delete line->validator();
            line->setValidator(nullptr);
            delete rewrite;
        }
        return;
    }
    if (rewrite)
        rewrite->setRule(std::move(rule));
    else
        new LineRewrite(line, std::move(rule));
}

LineRewrite *LineRewrite::of(const QLineEdit *line)
{
    // Found as a direct child, which the constructor makes it by taking the line edit as parent.
    return line ? line->findChild<LineRewrite *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void LineRewrite::setRule(Rule rule)
{
    // Deletes whatever validator is set, so one owned elsewhere must not be put on this line edit.
    delete m_line->validator();
    m_line->setValidator(new RuleValidator(std::move(rule), m_line));
    m_current = m_line->text();
}

LineRewrite::Rule LineRewrite::wholeText(std::function<QString(const QString &)> rewrite)
{
    return [rewrite = std::move(rewrite)](const QString &text, int &caret) {
        const QString rewritten = rewrite(text);
        // The text before the caret is rewritten on its own to measure it: dropping letters from
        // "1a2" with the caret at 2 gives "1", so caret 1. The rewrite runs twice and must give
        // the same answer for the same text.
        if (rewritten != text)
            caret = int(qMin(rewrite(text.left(caret)).size(), rewritten.size()));
        return rewritten;
    };
}

LineRewrite::Rule LineRewrite::accountDigits()
{
    return [](const QString &text, int &caret) {
        const EditingValue shown = AccountDigitsFormatter::format({}, {text, caret, caret});
        caret = shown.selectionExtent;
        return shown.text;
    };
}

void LineRewrite::changed(const QString &text)
{
    const bool edit = m_editing;
    // Used up by this one change, or a later setText() would pass for an edit.
    m_editing = false;
    if (m_stepping) {
        m_current = text;
        return;
    }
    if (!edit) {
        // Set from code: the history starts here.
        m_undo.clear();
        m_redo.clear();
    } else if (text != m_current) {
        m_undo.append(m_current);
        // A new edit ends the redo branch, whose texts followed from the one just replaced.
        m_redo.clear();
    }
    m_current = text;
}

void LineRewrite::undo()
{
    step(m_undo, m_redo);
}

void LineRewrite::redo()
{
    step(m_redo, m_undo);
}

void LineRewrite::step(QStringList &from, QStringList &to)
{
    if (from.isEmpty() || m_line->isReadOnly())
        return;
    const QString before = m_current;
    const QString target = from.takeLast();
    to.append(before);
    // Put in as an edit is, over the whole text: its listeners hear of it as of an edit.
    m_stepping = true;
    m_line->selectAll();
    m_line->insert(target);
    // Cleared only after insert(), whose signals arrive during the call and must find it set, or
    // the step would be recorded as a new edit.
    m_stepping = false;
    // Read back from the line edit, since the inserted text passes through the rule again.
    m_line->setCursorPosition(changedEnd(before, m_line->text()));
    m_line->setModified(true);
}

bool LineRewrite::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_line || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool undoKey = key->matches(QKeySequence::Undo);
    if (!undoKey && !key->matches(QKeySequence::Redo))
        return false;
    if (undoKey)
        undo();
    else
        redo();
    // Taken even when there is nothing to undo, so the key never reaches Qt's own history.
    event->accept();
    return true;
}

} // namespace korvath

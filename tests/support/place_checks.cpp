#include "place_checks.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "press_sweep.h"
#include "wait_until.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>

namespace korvath::test {

using namespace Qt::StringLiterals;

namespace {

// A field's message: a line in the error colour that is no part of a control (a card's badge
// in red is not).
bool fieldMessage(const TextBlock *block)
{
    for (const QWidget *up = block->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if ((up->focusPolicy() & Qt::TabFocus) && !qobject_cast<const QAbstractScrollArea *>(up))
            return false;
    }
    return true;
}

// Along one way: within the band; a control longer than the band shows its start in it, or
// fills it.
bool spanIn(int start, int end, int low, int high)
{
    if (end - start <= high - low)
        return start >= low && end <= high;
    return (start >= low && start < high) || (start <= low && end >= high);
}

} // namespace

bool holds(const QWidget *holder, const QWidget *widget)
{
    return holder && (holder == widget || holder->isAncestorOf(widget));
}

bool offersWayBack(const QWidget *page)
{
    const QList<PortalPageAppBar *> bars = page->findChildren<PortalPageAppBar *>();
    return std::any_of(bars.cbegin(), bars.cend(), [](const PortalPageAppBar *bar) {
        return bar->isVisible() && bar->backButton() && bar->backButton()->isVisible() && bar->backButton()->isEnabled();
    });
}

QStringList saidLines(const QWidget *answer)
{
    QStringList lines;
    const auto add = [&lines](QString line) {
        line = line.remove(QChar(0x200C)).simplified();
        if (!line.isEmpty())
            lines << line;
    };
    for (const TextBlock *block : answer->findChildren<TextBlock *>())
        add(block->text());
    // A card's spoken name joins its lines; only what has no lines of its own is read by it.
    if (lines.isEmpty())
        add(answer->accessibleName());
    return lines;
}

bool saidElsewhere(const QWidget *answer, const QList<QWidget *> &inView)
{
    const QStringList lines = saidLines(answer);
    if (lines.isEmpty())
        return false;
    const QString longest = *std::max_element(lines.cbegin(), lines.cend(),
                                              [](const QString &a, const QString &b) { return a.size() < b.size(); });
    return std::any_of(inView.cbegin(), inView.cend(), [&](const QWidget *other) {
        return other != answer && saidLines(other).contains(longest);
    });
}

QHash<QWidget *, QString> shownAnswerTexts()
{
    QHash<QWidget *, QString> shown;
    const QColor error = currentTheme().colors.error;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QList<QWidget *> notes;
        for (const LengthLimit *limit : window->findChildren<LengthLimit *>()) {
            QWidget *note = limit->note();
            if (!note || !note->isVisible())
                continue;
            notes << note;
            shown.insert(note, limit->lineBlock()->text() + u'\n' + limit->countBlock()->text());
        }
        for (TextBlock *block : window->findChildren<TextBlock *>()) {
            if (block->isVisible() && !block->text().isEmpty() && block->color() == error && fieldMessage(block)
                && std::none_of(notes.cbegin(), notes.cend(), [block](const QWidget *note) { return note->isAncestorOf(block); }))
                shown.insert(block, block->text());
        }
    }
    return shown;
}

QString whereHidden(const QWidget *widget, const QList<QWidget *> &covers, bool *under)
{
    *under = false;
    const QWidget *window = widget->window();
    const QRect own(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // What every widget around it lets show of it: a scroll area's view, a page that ends above
    // the floating bar, the window.
    QRect view = window->rect();
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        view &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    const auto at = [](const QRect &rect) {
        return u"%1,%2 %3×%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    };
    if (view.isEmpty() || !spanIn(own.left(), own.right(), view.left(), view.right())
        || !spanIn(own.top(), own.bottom(), view.top(), view.bottom()))
        return u"stands at %1, out of its view at %2"_s.arg(at(own), at(view));
    const QRect shown = own & view;
    for (const QWidget *cover : covers) {
        const QRect over(cover->mapTo(window, QPoint(0, 0)), cover->size());
        if (over.intersects(shown)) {
            *under = true;
            return u"stands at %1, %2 px of it under %3 at %4"_s.arg(at(own)).arg((over & shown).height()).arg(PressSweep::named(cover), at(over));
        }
    }
    return {};
}

bool multiLineInput(const QWidget *widget)
{
    const auto *plain = qobject_cast<const QPlainTextEdit *>(widget);
    const auto *rich = qobject_cast<const QTextEdit *>(widget);
    return (plain || rich) && widget->isVisible() && widget->isEnabled() && !(plain ? plain->isReadOnly() : rich->isReadOnly());
}

QString pasteNothing(QWidget *input, const std::function<bool()> &settle)
{
    auto *plain = qobject_cast<QPlainTextEdit *>(input);
    auto *rich = qobject_cast<QTextEdit *>(input);
    if (!multiLineInput(input))
        return {};
    const auto text = [plain, rich] { return plain ? plain->toPlainText() : rich->toPlainText(); };
    QPointer<QWidget> guard(input);
    input->activateWindow();
    waitUntil([input] { return QApplication::activeWindow() == input->window(); });
    input->setFocus(Qt::TabFocusReason);
    if (!input->hasFocus())
        return u"it did not take the focus to be typed in"_s;
    if (plain)
        plain->moveCursor(QTextCursor::End);
    else
        rich->moveCursor(QTextCursor::End);
    const QString before = text();
    // Letters of the inputs' own script, each a key of its own (QTest spells only ASCII keys).
    for (const QChar letter : u"سلام"_s)
        QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(letter), Qt::NoModifier);
    const QString typed = text();
    // A clipboard that holds nothing, as one no program holds any longer.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QTest::keySequence(input, QKeySequence::Paste);
    if (guard)
        QTest::keyClick(input, Qt::Key_Insert, Qt::ShiftModifier);
    settle();
    if (!guard)
        return u"a paste of nothing took the input away"_s;
    QString wrong;
    if (typed == before || text() != typed) {
        wrong = u"typed and pasted nothing: %1 characters before, %2 after typing, %3 after the pastes"_s.arg(before.size())
                    .arg(typed.size())
                    .arg(text().size());
    }
    for (qsizetype left = text().size() - before.size(); left > 0 && guard; --left)
        QTest::keyClick(input, Qt::Key_Backspace);
    if (guard && text() != before) {
        if (plain)
            plain->setPlainText(before);
        else
            rich->setPlainText(before);
    }
    settle();
    return wrong;
}

} // namespace korvath::test

/*
 * Judges, after a press in the interface, where the keyboard focus and the answers to the press
 * ended up and whether they can be seen. The observing methods take the state before the press and
 * its effects from the caller, run the focus and answer checks, raise the counters kept per place
 * and return the faults as messages with a kind. Visibility is settled by geometry in window
 * coordinates, against the surrounding widgets and the covers lying over them. The getters for the
 * floating widgets and app bars have to be set before observing, or those widgets are left out of
 * account. The counters add up over calls until they are printed as a table.
 */
#include "place_checks.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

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
#include <utility>

namespace korvath::test {

using namespace Qt::StringLiterals;

namespace {

// A field's message: a line in the error colour that is no part of a control (a card's badge
// in red is not).
bool fieldMessage(const TextBlock *block)
{
    // A scroll area may take the Tab focus itself and yet hold a whole page of fields, so one
    // around the block does not make the block part of a control.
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
    // In a band from 0 to 99, a span from 90 to 110 would fit and so must stand whole: it fails.
    // Longer spans have it easier: 50 to 250 passes by its start and -20 to 150 by filling the
    // band, but -200 to 50 shows only its end and fails.
    if (end - start <= high - low)
        return start >= low && end <= high;
    return (start >= low && start < high) || (start <= low && end >= high);
}

// A page as the faults name it: its class and the route it was opened at.
QString pageName(const QWidget *page)
{
    const PageNavigator *navigator = PageNavigator::of(page);
    // The route is that of the navigator's top page, so any other page goes by its class alone.
    if (navigator && navigator->top() == page && !navigator->topRoute().isEmpty())
        return classOf(page) + u' ' + navigator->topRoute();
    return classOf(page);
}

} // namespace


// One bar with a usable back button is enough. isVisible() takes the parents into account, so a
// button in a hidden bar or on a hidden page does not count.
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
        // Zero-width non-joiners are removed and each run of blanks or line breaks becomes one
        // space, so lines that differ only in these are equal when saidElsewhere() compares them.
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

// Only the longest line has to be found again, and as a whole line: an answer of "Not sent" and
// "Check your connection" counts as said when another widget in view has the second. An answer
// without words cannot be matched and gives false.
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
            // Both parts make up the text, so a change of the count alone gives the note a
            // different text.
            shown.insert(note, limit->lineBlock()->text() + u'\n' + limit->countBlock()->text());
        }
        for (TextBlock *block : window->findChildren<TextBlock *>()) {
            // Blocks inside a note gathered above are left out, or an error-coloured line of a
            // note would be listed twice, once under the note and once by itself.
            if (block->isVisible() && !block->text().isEmpty() && block->color() == error && fieldMessage(block)
                && std::none_of(notes.cbegin(), notes.cend(), [block](const QWidget *note) { return note->isAncestorOf(block); }))
                shown.insert(block, block->text());
        }
    }
    return shown;
}

// Empty when the widget can be seen. Otherwise the message says where it stands, and under tells
// the two cases apart: true when a cover lies over it, false when it is out of view. Being out of
// view is tested first, so a widget to which both apply is reported as out of view.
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
    // An empty view needs its own test: its edges run from 0 to -1, and spanIn() would take a
    // widget starting at 0 as one that fills it.
    if (view.isEmpty() || !spanIn(own.left(), own.right(), view.left(), view.right())
        || !spanIn(own.top(), own.bottom(), view.top(), view.bottom()))
        return u"stands at %1, out of its view at %2"_s.arg(at(own), at(view));
    const QRect shown = own & view;
    for (const QWidget *cover : covers) {
        const QRect over(cover->mapTo(window, QPoint(0, 0)), cover->size());
        // One shared pixel is enough. A widget at y 500, 40 high, is clear of a bar at y 540, but
        // a bar from y 520 down to the window's end covers 20 px of it. The first cover in the
        // list that overlaps is the one named.
        if (over.intersects(shown)) {
            *under = true;
            return u"stands at %1, %2 px of it under %3 at %4"_s.arg(at(own)).arg((over & shown).height()).arg(controlName(cover), at(over));
        }
    }
    return {};
}

// Null gives false, since both casts are then null and the widget is not touched.
bool multiLineInput(const QWidget *widget)
{
    const auto *plain = qobject_cast<const QPlainTextEdit *>(widget);
    const auto *rich = qobject_cast<const QTextEdit *>(widget);
    return (plain || rich) && widget->isVisible() && widget->isEnabled() && !(plain ? plain->isReadOnly() : rich->isReadOnly());
}

// Types at the end of the input, pastes twice from an empty clipboard and compares the text, then
// puts the old text back. Empty means no fault, and also that the input was not one to try. The
// window is activated and the clipboard's former content is lost.
QString pasteNothing(QWidget *input, const std::function<bool()> &settle)
{
    auto *plain = qobject_cast<QPlainTextEdit *>(input);
    auto *rich = qobject_cast<QTextEdit *>(input);
    if (!multiLineInput(input))
        return {};
    const auto text = [plain, rich] { return plain ? plain->toPlainText() : rich->toPlainText(); };
    // A paste or the settling may destroy the input. The guard turns null then, and has to be
    // asked before the input or the text() lambda is used again.
    QPointer<QWidget> guard(input);
    input->activateWindow();
    // The result of the wait can be ignored: hasFocus() is false in a window that is not active,
    // so the test after setFocus() catches a failed activation too.
    waitUntil([input] { return QApplication::activeWindow() == input->window(); });
    input->setFocus(Qt::TabFocusReason);
    if (!input->hasFocus())
        return u"it did not take the focus to be typed in"_s;
    // With the cursor at the end, the typed letters are the last ones, and the backspaces further
    // down remove just these.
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
    // Two ways to paste, the platform's paste shortcut and Shift+Insert, since an input may handle
    // them differently.
    QTest::keySequence(input, QKeySequence::Paste);
    if (guard)
        QTest::keyClick(input, Qt::Key_Insert, Qt::ShiftModifier);
    settle();
    if (!guard)
        return u"a paste of nothing took the input away"_s;
    QString wrong;
    // Unchanged text after typing means the letters never arrived, and the pastes would then prove
    // nothing. From 5 characters, the four letters give 9, and the pastes must leave both the
    // length and the text as they were.
    if (typed == before || text() != typed) {
        wrong = u"typed and pasted nothing: %1 characters before, %2 after typing, %3 after the pastes"_s.arg(before.size())
                    .arg(typed.size())
                    .arg(text().size());
    }
    // One Backspace for each character added, 9 - 5 = 4 in the case above. If the text still
    // differs, it is set as a whole below, which also resets the undo history.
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

// The getters are called anew at each check, so they may return other widgets as pages come and
// go, and what they capture must live as long as the observer is used. An empty function counts as
// an empty list.
void PlaceObserver::setChrome(std::function<QList<QWidget *>()> floating, std::function<QList<QWidget *>()> appBars)
{
    m_floating = std::move(floating);
    m_appBars = std::move(appBars);
}

QList<QWidget *> PlaceObserver::covers(const QWidget *widget, const PressEffects &effects) const
{
    QList<QWidget *> over;
    QList<QWidget *> candidates = m_floating ? m_floating() : QList<QWidget *>();
    // Covers the press itself brought up count beside the floating ones; those destroyed since are
    // null and skipped.
    for (const QPointer<QWidget> &fresh : effects.covers) {
        if (fresh)
            candidates << fresh;
    }
    for (QWidget *cover : std::as_const(candidates)) {
        // A cover that holds the widget, or is held by it, does not hide it: a button on a
        // floating bar is not under that bar. Covers in other windows must go because
        // whereHidden() maps each one to the widget's window, and mapTo() needs an ancestor for
        // that.
        if (cover && cover->isVisible() && cover->window() == widget->window() && !holds(cover, widget) && !holds(widget, cover))
            over << cover;
    }
    return over;
}

QString PlaceObserver::placeOf(const QWidget *widget, const PressEffects &effects, bool *under) const
{
    return whereHidden(widget, covers(widget, effects), under);
}

bool PlaceObserver::inAppBar(const QWidget *focus) const
{
    for (const QWidget *up = focus; up; up = up->parentWidget()) {
        if (qobject_cast<const PortalPageAppBar *>(up))
            return true;
    }
    const QList<QWidget *> bars = m_appBars ? m_appBars() : QList<QWidget *>();
    return std::any_of(bars.cbegin(), bars.cend(), [focus](const QWidget *bar) { return holds(bar, focus); });
}

// Returns the first reason that applies, or empty when the focus is on a usable control within the
// scope. The null test has to come first, as the later ones use the focus. A pressed control that
// is itself in the app bar may keep the focus, provided the scope holds it.
QString PlaceObserver::lostFocus(const QList<QPointer<QWidget>> &scope, QWidget *focus, const QWidget *control) const
{
    if (!focus)
        return u"the focus is on nothing"_s;
    if (focus->isWindow())
        return u"the focus is on the window (%1)"_s.arg(controlName(focus));
    if (!(focus->focusPolicy() & Qt::TabFocus))
        return u"the focus is on %1, no control"_s.arg(controlName(focus));
    if (!focus->isVisible() || !focus->isEnabled())
        return u"the focus is on a hidden or disabled %1"_s.arg(controlName(focus));
    if (focus != control && inAppBar(focus))
        return u"the focus is on the app bar's %1"_s.arg(controlName(focus));
    if (std::none_of(scope.cbegin(), scope.cend(), [focus](const QPointer<QWidget> &own) { return holds(own, focus); }))
        return u"the focus left the page for %1"_s.arg(controlName(focus));
    return {};
}

// Reports at most one fault about the focus itself, trying lost, astray and hidden in that order,
// so a single press never raises two of those counters. A second fault, about the pressed control,
// can only follow a lost focus.
void PlaceObserver::checkFocus(PlaceChecks &checks, const QList<QPointer<QWidget>> &scope, const PressedPlace &before,
                               const QString &how, const PressEffects &effects, QList<PlaceFault> &faults) const
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *control = before.control;
    bool under = false;
    // Field messages the press brought up: it refused a form.
    const bool refused = std::any_of(effects.messages.cbegin(), effects.messages.cend(),
                                     [](const QPointer<QWidget> &message) { return message && message->isVisible(); });
    // The places where the focus may rightly be after this press. With none, the test for a stray
    // focus is skipped.
    const Landing landing = landingAfter(before, scope, effects.shownMessages, refused);
    QString lost = lostFocus(scope, focus, control);
    // With nothing of the page left to take it (a form sent, disabled for good), its app bar is
    // all there is.
    if (landing.controls.isEmpty() && focus && inPageAppBar(focus) && holds(scope.value(0), focus))
        lost.clear();
    if (!lost.isEmpty()) {
        ++checks.focusLost;
        faults.append({how + lost + expectedLanding(landing), u"focus lost"_s});
    } else if (!landing.controls.isEmpty() && !landing.controls.contains(focus)) {
        ++checks.focusStray;
        faults.append({how + u"focus on %1, not where the press leaves it"_s.arg(controlName(focus)) + expectedLanding(landing),
                       u"focus astray"_s});
    } else if (const QString where = placeOf(focus, effects, &under); !where.isEmpty()) {
        // The focus is not null here: lostFocus() calls a null focus lost, and the case that
        // clears that message asks for a focus first.
        ++(under ? checks.focusUnderBar : checks.focusOutOfView);
        faults.append({how + u"the focus, on %1, %2"_s.arg(focus == control ? u"it"_s : controlName(focus), where),
                       under ? u"focus under the bar"_s : u"focus out of view"_s});
    }
    // A focus moved on to where the press meant (a field in error) may take the page along;
    // one lost leaves the pressed control where the reader looks for it.
    if (!lost.isEmpty() && control && control != focus && control->isVisible()) {
        // Covered and out of view are one kind of fault for the pressed control, so under is
        // filled in but not read.
        if (const QString where = placeOf(control, effects, &under); !where.isEmpty()) {
            ++checks.pressedOutOfView;
            faults.append({how + u"it %1"_s.arg(where), u"pressed out of view"_s});
        }
    }
}

QList<PlaceFault> PlaceObserver::observeOpened(const QString &place, const QWidget *page, const QWidget *control,
                                               const QString &how, const PressEffects &effects)
{
    QList<PlaceFault> faults;
    QWidget *first = firstControl(page);
    // Leaves before m_checks is touched: a page without controls is not counted and makes no row
    // in the table.
    if (!first)
        return faults;
    PlaceChecks &checks = m_checks[place];
    ++checks.pagesOpened;
    QWidget *focus = QApplication::focusWidget();
    // A tab of a bar stands where it was pressed, beside the page it showed.
    const bool pressedStands = focus && focus == control && !holds(page, focus) && focus->isVisible() && focus->isEnabled();
    const QString opened = how + u"opened %1: "_s.arg(pageName(page));
    const QString wanted = u" (its first %1 is %2)"_s.arg(takesText(first) ? u"field"_s : u"control"_s, controlName(first));
    bool under = false;
    // The page has been counted by now, but no fault is looked for: the focus rightly stayed on
    // the pressed control outside it.
    if (pressedStands)
        return faults;
    // The page alone is the scope here. The cast is needed only because the scope holds pointers
    // to non-const widgets.
    if (const QString lost = lostFocus({const_cast<QWidget *>(page)}, focus, control); !lost.isEmpty()) {
        ++checks.focusLost;
        faults.append({opened + lost + wanted, u"focus lost"_s});
    } else if (focus != first) {
        ++checks.focusStray;
        faults.append({opened + u"the focus on %1, not its first field or control"_s.arg(controlName(focus)) + wanted,
                       u"focus astray"_s});
    } else if (const QString where = placeOf(focus, effects, &under); !where.isEmpty()) {
        ++(under ? checks.focusUnderBar : checks.focusOutOfView);
        faults.append({opened + u"the focus, on %1, %2"_s.arg(controlName(focus), where),
                       under ? u"focus under the bar"_s : u"focus out of view"_s});
    }
    return faults;
}

// Sorts the visible answers by whether they are in view and reports those out of view whose words
// are not said in view by another widget. Field messages are judged by themselves only if no
// answer is in view, and then give one fault at most.
void PlaceObserver::checkAnswers(PlaceChecks &checks, const QString &how, const PressEffects &effects,
                                 QList<PlaceFault> &faults) const
{
    bool under = false;
    // A page may keep a lasting answer where it belongs and say it again where the reader is.
    QList<QWidget *> inView;
    QList<std::pair<QWidget *, QString>> outOfView;
    for (const QPointer<QWidget> &answer : effects.answers) {
        if (!answer || !answer->isVisible())
            continue;
        if (const QString where = placeOf(answer, effects, &under); !where.isEmpty())
            outOfView.append({answer.data(), where});
        else
            inView << answer.data();
    }
    // What a field's message in view says already (a refusal said under the question in error
    // as well as above the button) is said where the reader is.
    QList<QWidget *> saidInView = inView;
    // These go into saidInView and not into inView: they can excuse an answer out of view, but
    // must not end the check of the messages below, which stops when inView holds anything.
    for (const QPointer<QWidget> &message : effects.messages) {
        if (message && message->isVisible() && placeOf(message, effects, &under).isEmpty())
            saidInView << message.data();
    }
    for (const auto &[answer, where] : std::as_const(outOfView)) {
        if (saidElsewhere(answer, saidInView))
            continue;
        ++checks.answersOutOfView;
        faults.append({how + u"its answer %1 %2"_s.arg(controlName(answer), where), u"answer out of view"_s});
    }
    // A refused form says so by its first field in error, or at the pressed control: one of its
    // messages in view is enough when they are many.
    QList<QWidget *> messages;
    for (const QPointer<QWidget> &message : effects.messages) {
        if (message && message->isVisible())
            messages << message;
    }
    if (messages.isEmpty() || !inView.isEmpty())
        return;
    QString firstWhere;
    QWidget *first = nullptr;
    for (QWidget *message : std::as_const(messages)) {
        const QString where = placeOf(message, effects, &under);
        // One message in view settles it for all of them, whatever was noted about earlier ones.
        if (where.isEmpty())
            return;
        // The first is the topmost in the window, not the first in the list: of messages at y 900
        // and y 640, the one at 640 is named. At equal heights the earlier in the list stays.
        if (!first || message->mapTo(message->window(), QPoint(0, 0)).y() < first->mapTo(first->window(), QPoint(0, 0)).y()) {
            first = message;
            firstWhere = where;
        }
    }
    ++checks.answersOutOfView;
    faults.append({how + u"none of its %1 field messages is in view; the first, %2, %3"_s.arg(messages.size()).arg(controlName(first), firstWhere),
                   u"answer out of view"_s});
}

QList<PlaceFault> PlaceObserver::observe(const QString &place, const QList<QPointer<QWidget>> &scope,
                                         const PressedPlace &before, const QString &how, const PressEffects &effects)
{
    QList<PlaceFault> faults;
    // Presses marked in either way are neither judged nor counted, so the table's presses can be
    // fewer than the calls.
    if (effects.seen.contains(u"went"_s) || effects.seen.contains(u"no focus"_s))
        return faults;
    PlaceChecks &checks = m_checks[place];
    ++checks.presses;
    for (const QString &bare : effects.bare) {
        // The counters keep each name once, while a fault is added each time: the same page pushed
        // by three presses gives three faults but counts as 1 in the table.
        if (!checks.bare.contains(bare))
            checks.bare << bare;
        faults.append({how + u"pushed %1 with no app bar holding a way back"_s.arg(bare), u"no way back"_s});
    }
    // What a press brings up on a page it leaves standing answers it; a page it opens shows
    // what it shows.
    if (!effects.stood)
        return faults;
    checkFocus(checks, scope, before, how, effects, faults);
    checkAnswers(checks, how, effects, faults);
    return faults;
}

// Unlike observe(), this looks neither at the marks in effects.seen nor at effects.stood, so both
// checks run on each call.
QList<PlaceFault> PlaceObserver::observeClosed(const QString &place, const QList<QPointer<QWidget>> &scope,
                                               const PressedPlace &before, const QString &how, const PressEffects &effects)
{
    QList<PlaceFault> faults;
    PlaceChecks &checks = m_checks[place];
    ++checks.closed;
    checkFocus(checks, scope, before, how, effects, faults);
    checkAnswers(checks, how, effects, faults);
    return faults;
}

// Differs from observeClosed() only in the counter it raises, which lets the table tell pages
// closed from dialogs closed.
QList<PlaceFault> PlaceObserver::observeReturn(const QString &place, const QList<QPointer<QWidget>> &scope,
                                               const PressedPlace &before, const QString &how, const PressEffects &effects)
{
    QList<PlaceFault> faults;
    PlaceChecks &checks = m_checks[place];
    ++checks.pagesClosed;
    checkFocus(checks, scope, before, how, effects, faults);
    checkAnswers(checks, how, effects, faults);
    return faults;
}

std::optional<PlaceFault> PlaceObserver::paste(const QString &place, QWidget *input, const std::function<bool()> &settle)
{
    // pasteNothing() makes the same test but answers it with an empty string, as it does when all
    // went well. Without the test here, inputs that were never tried would be counted as pastes.
    if (!multiLineInput(input))
        return std::nullopt;
    PlaceChecks &checks = m_checks[place];
    ++checks.pastes;
    const QString wrong = pasteNothing(input, settle);
    if (wrong.isEmpty())
        return std::nullopt;
    ++checks.pasteFaults;
    return PlaceFault{wrong, u"paste"_s};
}

QString PlaceObserver::table() const
{
    QStringList lines;
    for (auto row = m_checks.cbegin(); row != m_checks.cend(); ++row) {
        // Each arg() fills the lowest placeholder left, so the calls must stay in the order of %1
        // to %20, and a new column needs both a placeholder and a call at the same position. %17
        // and %18 stand side by side on purpose: two bare pages read "2 (A, B)", and none reads
        // "0", the names then being an empty string.
        lines << u"%1: %2 presses; focus lost %3, away %4 (not the pressed control, its counterpart or its nearest "
                 u"neighbour %5, out of view %6, under the floating bar %7); last rows %8, only rows %9, questions "
                 u"answered three ways %10, pages opened %11, date lists %12; dialogs closed %13, pages closed %14; "
                 u"pressed control out of view %15; answers out of view %16; pushed with no way back %17%18; pastes %19, "
                 u"failed %20"_s.arg(row.key())
                     .arg(row->presses)
                     .arg(row->focusLost)
                     .arg(row->focusAway())
                     .arg(row->focusStray)
                     .arg(row->focusOutOfView)
                     .arg(row->focusUnderBar)
                     .arg(row->lastRows)
                     .arg(row->onlyRows)
                     .arg(row->questions)
                     .arg(row->pagesOpened)
                     .arg(row->dateLists)
                     .arg(row->closed)
                     .arg(row->pagesClosed)
                     .arg(row->pressedOutOfView)
                     .arg(row->answersOutOfView)
                     .arg(row->bare.size())
                     .arg(row->bare.isEmpty() ? QString() : u" ("_s + row->bare.join(u", "_s) + u')')
                     .arg(row->pastes)
                     .arg(row->pasteFaults);
    }
    return lines.join(u'\n');
}

} // namespace korvath::test

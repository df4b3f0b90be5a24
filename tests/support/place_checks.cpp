#include "place_checks.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/reading_order.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "wait_until.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <utility>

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

QString classOf(const QObject *object)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    QString own = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(object->metaObject()->className());
    std::free(name);
    return own.remove(u"(anonymous namespace)::"_s).remove(u"korvath::"_s);
}

QString labelOf(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    QString text = button && !button->text().isEmpty() ? button->text() : widget->accessibleName();
    if (text.isEmpty()) {
        if (QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget)))
            text = spoken->text(QAccessible::Name);
    }
    return text.simplified();
}

QString controlName(const QWidget *widget)
{
    if (!widget)
        return u"nothing"_s;
    return u"%1 \"%2\" %3"_s.arg(classOf(widget), widget->objectName(), labelOf(widget).left(40));
}

QString controlSignature(const QWidget *widget, Signature parts)
{
    QStringList path;
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty())
            path.prepend(up->objectName());
        if (up->isWindow())
            break;
    }
    if (parts == Signature::Labelless)
        return classOf(widget) + u' ' + path.join(u'/');
    const QString named = path.join(u'/') + u' ' + labelOf(widget);
    return parts == Signature::Whole ? classOf(widget) + u' ' + named : named;
}

QList<QWidget *> tabStops(const QList<QPointer<QWidget>> &scope)
{
    QList<QWidget *> stops;
    QWidget *start = scope.isEmpty() ? nullptr : scope.first().data();
    if (!start)
        return stops;
    const auto inScope = [&scope](const QWidget *widget) {
        return std::any_of(scope.cbegin(), scope.cend(), [widget](const QPointer<QWidget> &own) { return holds(own, widget); });
    };
    QSet<QWidget *> taken;
    for (QWidget *widget : widgetsInReadingOrder(start->window())) {
        if (!inScope(widget) || !widget->isVisible())
            continue;
        QWidget *taker = widget;
        for (int depth = 0; taker->focusProxy() && depth < 32; ++depth)
            taker = taker->focusProxy();
        if (taken.contains(taker) || !(taker->focusPolicy() & Qt::TabFocus) || !taker->isEnabled())
            continue;
        taken.insert(taker);
        stops.append(taker);
    }
    return stops;
}

namespace {

// Where the stop `at` of those taken before a press stands among `now`: itself, or one made
// anew in its place: a stop that was none before, of its signature (of `signatures` before,
// `nowSignatures` now), the same in number among those gone and those new; -1 when it stands no
// more.
qsizetype standsAt(const PressedPlace &before, qsizetype at, const QList<QWidget *> &now, const QStringList &signatures,
                   const QStringList &nowSignatures)
{
    if (at < 0 || at >= before.stops.size())
        return -1;
    if (const QWidget *same = before.stops.at(at); same && now.contains(same))
        return now.indexOf(same);
    QSet<const QWidget *> was;
    for (const QPointer<QWidget> &stop : before.stops) {
        if (stop)
            was.insert(stop);
    }
    qsizetype ordinal = 0;
    for (qsizetype j = 0; j < at; ++j) {
        if (signatures.at(j) == signatures.at(at) && !(before.stops.at(j) && now.contains(before.stops.at(j).data())))
            ++ordinal;
    }
    for (qsizetype i = 0; i < nowSignatures.size(); ++i) {
        if (nowSignatures.at(i) == signatures.at(at) && !was.contains(now.at(i)) && ordinal-- == 0)
            return i;
    }
    return -1;
}

// A field the user types into.
bool takesText(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->isEditable();
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// The first control of the field of the first message in reading order: the first Tab stop
// inside the nearest widget around the message that holds one.
const QWidget *firstInError(const QList<QPointer<QWidget>> &scope, const QList<QPointer<QWidget>> &messages)
{
    QSet<const QWidget *> shown;
    for (const QPointer<QWidget> &message : messages) {
        if (message && message->isVisible())
            shown.insert(message);
    }
    if (shown.isEmpty() || scope.isEmpty() || !scope.first())
        return nullptr;
    const QList<QWidget *> stops = tabStops(scope);
    for (const QWidget *widget : widgetsInReadingOrder(scope.first()->window())) {
        if (!shown.contains(widget))
            continue;
        for (const QWidget *field = widget->parentWidget(); field && !field->isWindow(); field = field->parentWidget()) {
            const auto inside = std::find_if(stops.cbegin(), stops.cend(), [field](const QWidget *stop) { return field->isAncestorOf(stop); });
            if (inside != stops.cend())
                return *inside;
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace

PressedPlace pressedPlace(const QList<QPointer<QWidget>> &scope, QWidget *control)
{
    PressedPlace place;
    place.control = control;
    place.signature = control ? controlSignature(control) : QString();
    place.kind = control ? controlSignature(control, Signature::Labelless) : QString();
    for (QWidget *stop : tabStops(scope)) {
        if (stop == control)
            place.at = place.stops.size();
        place.stops.append(stop);
        place.signatures.append(controlSignature(stop));
        place.classless.append(controlSignature(stop, Signature::Classless));
    }
    return place;
}

bool keptPlace(const PressedPlace &before, const QList<QPointer<QWidget>> &scope, const QWidget *focus,
               const QList<QPointer<QWidget>> &messages)
{
    if (!focus)
        return false;
    if (focus == before.control || focus == firstInError(scope, messages))
        return true;
    const QList<QWidget *> now = tabStops(scope);
    QStringList signatures;
    QStringList classless;
    for (const QWidget *stop : now) {
        signatures.append(controlSignature(stop));
        classless.append(controlSignature(stop, Signature::Classless));
    }
    const auto stands = [&](qsizetype at) { return standsAt(before, at, now, before.signatures, signatures); };
    QSet<const QWidget *> kept;
    const auto keep = [&now, &kept](qsizetype at) {
        if (at >= 0 && at < now.size())
            kept.insert(now.at(at));
    };
    // The pressed control, itself, made anew or drawn anew as another kind, and what stands
    // beside it now.
    const qsizetype pressed = before.at >= 0 ? stands(before.at) : now.indexOf(before.control.data());
    keep(pressed);
    keep(pressed >= 0 ? pressed - 1 : -1);
    keep(pressed >= 0 ? pressed + 1 : -1);
    if (pressed < 0 && before.at >= 0)
        keep(standsAt(before, before.at, now, before.classless, classless));
    // Made anew just where it stood, saying something else now (a row's state turned): among
    // like controls made anew, the one of its words may now be another row's.
    if (before.at >= 0 && before.at < now.size() && controlSignature(now.at(before.at), Signature::Labelless) == before.kind
        && !before.stops.contains(now.at(before.at)))
        keep(before.at);
    // Its neighbours of before, where they stand now; where it went (its row with it), the
    // stops now on either side of its place: after the last stop before it that still stands,
    // before the first one after it.
    keep(stands(before.at - 1));
    keep(stands(before.at + 1));
    for (qsizetype at = before.at - 1; pressed < 0 && before.at >= 0 && at >= -1; --at) {
        const qsizetype found = at < 0 ? -1 : stands(at);
        if (at >= 0 && found < 0)
            continue;
        keep(found);
        keep(found + 1);
        break;
    }
    for (qsizetype at = before.at + 1; pressed < 0 && before.at >= 0 && at <= before.stops.size(); ++at) {
        const qsizetype found = at == before.stops.size() ? now.size() : stands(at);
        if (at < before.stops.size() && found < 0)
            continue;
        keep(found);
        keep(found - 1);
        break;
    }
    // Its counterpart: the first of what the press brought up, its first field, and the first of
    // those like the pressed control.
    bool first = true;
    bool field = true;
    bool like = true;
    for (qsizetype at = 0; at < now.size() && (first || field || like); ++at) {
        if (before.signatures.contains(signatures.at(at)))
            continue;
        if (std::exchange(first, false))
            keep(at);
        if (field && takesText(now.at(at))) {
            keep(at);
            field = false;
        }
        if (like && controlSignature(now.at(at), Signature::Labelless) == before.kind) {
            keep(at);
            like = false;
        }
    }
    return kept.contains(focus);
}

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
            return u"stands at %1, %2 px of it under %3 at %4"_s.arg(at(own)).arg((over & shown).height()).arg(controlName(cover), at(over));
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

void PlaceObserver::setChrome(std::function<QList<QWidget *>()> floating, std::function<QList<QWidget *>()> appBars)
{
    m_floating = std::move(floating);
    m_appBars = std::move(appBars);
}

QList<QWidget *> PlaceObserver::covers(const QWidget *widget, const PressEffects &effects) const
{
    QList<QWidget *> over;
    QList<QWidget *> candidates = m_floating ? m_floating() : QList<QWidget *>();
    for (const QPointer<QWidget> &fresh : effects.covers) {
        if (fresh)
            candidates << fresh;
    }
    for (QWidget *cover : std::as_const(candidates)) {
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

QString PlaceObserver::lostFocus(const QList<QPointer<QWidget>> &scope, QWidget *focus, QWidget *control) const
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

void PlaceObserver::checkFocus(PlaceChecks &checks, const QList<QPointer<QWidget>> &scope, const PressedPlace &before,
                               const QString &how, const PressEffects &effects, QList<PlaceFault> &faults) const
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *control = before.control;
    bool under = false;
    const QString lost = lostFocus(scope, focus, control);
    if (!lost.isEmpty()) {
        ++checks.focusLost;
        faults.append({how + lost, u"focus lost"_s});
    } else if (!keptPlace(before, scope, focus, effects.shownMessages)) {
        ++checks.focusStray;
        faults.append({how + u"focus on %1, not the pressed control, its counterpart or a neighbour"_s.arg(controlName(focus)),
                       u"focus astray"_s});
    } else if (const QString where = placeOf(focus, effects, &under); !where.isEmpty()) {
        ++(under ? checks.focusUnderBar : checks.focusOutOfView);
        faults.append({how + u"the focus, on %1, %2"_s.arg(focus == control ? u"it"_s : controlName(focus), where),
                       under ? u"focus under the bar"_s : u"focus out of view"_s});
    }
    // A focus moved on to where the press meant (a field in error) may take the page along;
    // one lost leaves the pressed control where the reader looks for it.
    if (!lost.isEmpty() && control && control != focus && control->isVisible()) {
        if (const QString where = placeOf(control, effects, &under); !where.isEmpty()) {
            ++checks.pressedOutOfView;
            faults.append({how + u"it %1"_s.arg(where), u"pressed out of view"_s});
        }
    }
}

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
    for (const auto &[answer, where] : std::as_const(outOfView)) {
        if (saidElsewhere(answer, inView))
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
        if (where.isEmpty())
            return;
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
    if (effects.seen.contains(u"went"_s) || effects.seen.contains(u"no focus"_s))
        return faults;
    PlaceChecks &checks = m_checks[place];
    ++checks.presses;
    for (const QString &bare : effects.bare) {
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

std::optional<PlaceFault> PlaceObserver::paste(const QString &place, QWidget *input, const std::function<bool()> &settle)
{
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
        lines << u"%1: %2 presses, %3 dialogs closed; focus not on the pressed control, its counterpart or a "
                 u"neighbour %4; focus lost %5, out of view %6, under the floating bar %7; pressed control out of "
                 u"view %8; answers out of view %9; pushed with no way back %10%11; pastes %12, failed %13"_s.arg(row.key())
                     .arg(row->presses)
                     .arg(row->closed)
                     .arg(row->focusStray)
                     .arg(row->focusLost)
                     .arg(row->focusOutOfView)
                     .arg(row->focusUnderBar)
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

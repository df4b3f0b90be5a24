#include "press_hand.h"

#include "core/kit/accessibility.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/text_block.h"

#include "wait_until.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace korvath::test {

using namespace Qt::StringLiterals;

namespace {

// Signals every widget has that say nothing about a press.
bool tellsOfAPress(const QMetaMethod &signal)
{
    static const QSet<QByteArray> quiet{"destroyed",          "objectNameChanged",  "windowTitleChanged",
                                        "windowIconChanged",  "windowIconTextChanged", "customContextMenuRequested",
                                        "iconSizeChanged",    "toolButtonStyleChanged"};
    return !quiet.contains(signal.name());
}

// Where a click on the control lands: the middle of its current row for a list, else its own
// middle.
std::pair<QWidget *, QPoint> clickPoint(QWidget *control)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(control); view && view->model()) {
        QModelIndex row = view->currentIndex();
        if (!row.isValid())
            row = view->model()->index(0, 0, view->rootIndex());
        if (row.isValid())
            return {view->viewport(), view->visualRect(row).center()};
    }
    return {control, control->rect().center()};
}

// What the screen reader says of a control's state that a press may change.
QStringList readState(QWidget *control)
{
    QStringList state;
    if (QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(control)) {
        const QAccessible::State now = spoken->state();
        if (now.checked)
            state << u"checked"_s;
        if (now.expanded)
            state << u"expanded"_s;
        if (now.collapsed)
            state << u"collapsed"_s;
    }
    return state;
}

// Announced while a page loads or the session ends: the page's state, not an answer.
bool answersAPress(const QWidget *announced)
{
    static const QSet<QString> states{u"BrandedLoading"_s, u"ContentSkeleton"_s, u"TransientSessionBanner"_s};
    return !states.contains(classOf(announced));
}

} // namespace

bool keysOfItsOwn(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->isEditable();
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

QString placeKind(const QWidget *opened)
{
    QString kind = classOf(opened);
    const PageNavigator *navigator = PageNavigator::of(opened);
    if (navigator && navigator->top() == opened && !navigator->topRoute().isEmpty()) {
        static const QRegularExpression number(u"[0-9]+"_s);
        kind += u' ' + QString(navigator->topRoute()).replace(number, u"#"_s);
    }
    return kind;
}

QString wayName(PressHand::Way way)
{
    static const QStringList names{u"a click"_s, u"Enter"_s, u"Space"_s, u"typing its entry"_s, u"Escape"_s, u"its menu by Enter"_s};
    return names.value(int(way));
}

QStringList menuEntries()
{
    QStringList entries;
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        for (const QAction *action : menu->actions()) {
            if (action->isVisible() && action->isEnabled() && !action->isSeparator() && !action->text().isEmpty())
                entries << action->text();
        }
    }
    return entries;
}

void activate(QWidget *window)
{
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    // A window over an active one counts as active for QTest before it takes the keyboard.
    waitUntil([window] { return QApplication::activeWindow() == window; });
}


QList<QWidget *> PressHand::Scene::shownWindows()
{
    QList<QWidget *> shown;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && type != Qt::ToolTip && type != Qt::Popup)
            shown.append(window);
    }
    return shown;
}

bool PressHand::Scene::shows(const QWidget *window) const
{
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QPointer<QWidget> &shown) { return shown == window; });
}

PressHand::Scene PressHand::scene() const
{
    Scene now;
    for (QWidget *window : Scene::shownWindows()) {
        now.windows.append(window);
        for (PageNavigator *navigator : window->findChildren<PageNavigator *>()) {
            QList<QPointer<QWidget>> pages;
            for (QWidget *page : navigator->pages())
                pages.append(page);
            now.tops.append({navigator, navigator->top(), navigator->depth(), pages});
        }
    }
    now.overlay = m_overlayOpen && m_overlayOpen();
    return now;
}

// Whether every window and page of the scene stands as it did, and nothing more is shown.
bool PressHand::stands(const Scene &before) const
{
    for (const QPointer<QWidget> &window : before.windows) {
        if (!window || !window->isVisible())
            return false;
    }
    const QList<QWidget *> shown = Scene::shownWindows();
    if (std::any_of(shown.cbegin(), shown.cend(), [&before](QWidget *window) { return !before.shows(window); }))
        return false;
    if ((m_overlayOpen && m_overlayOpen()) != before.overlay)
        return false;
    return std::all_of(before.tops.cbegin(), before.tops.cend(), [](const Scene::Top &top) {
        return top.navigator && top.navigator->top() == top.page && top.navigator->depth() == top.depth;
    });
}

PressHand::PressHand(std::function<bool()> settle, std::function<qsizetype()> outside)
    : m_settle(std::move(settle)), m_outside(std::move(outside))
{
}

void PressHand::setOverlay(std::function<bool()> open, std::function<void()> close)
{
    m_overlayOpen = std::move(open);
    m_closeOverlay = std::move(close);
}

bool PressHand::focus(QWidget *stop)
{
    activate(stop->window());
    if (!stop->hasFocus())
        stop->setFocus(Qt::TabFocusReason);
    return stop->hasFocus();
}

void PressHand::type(QWidget *input, const QString &text)
{
    QTest::keySequence(input, QKeySequence::SelectAll);
    QTest::keyClick(input, Qt::Key_Backspace);
    // A letter of the inputs' own script is a key of its own: QTest spells only ASCII keys.
    const QPointer<QWidget> guard(input);
    for (qsizetype at = 0; at < text.size() && guard; ++at) {
        if (text.at(at).unicode() < 0x80)
            QTest::keyClick(input, text.at(at).toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(text.at(at)), Qt::NoModifier);
    }
}

// What the hand listens to around one press: the press's own signals, what it announces, and
// what was there before it.
struct PressHand::Listening
{
    QPointer<QWidget> guard;
    bool button = false;
    // A click that takes the button away (a list built anew) ends its clicked signal before a
    // spy connected late hears it; released comes just before it.
    std::optional<QSignalSpy> clicked;
    std::optional<QSignalSpy> released;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QStringList stateBefore;
    bool wasShown = false;
    qsizetype outsideBefore = 0;
    QHash<QWidget *, QString> answersBefore;
    QList<QPointer<QWidget>> announced;
    QMetaObject::Connection heard;

    // What the press announces is heard while `context` lives.
    Listening(QWidget *stop, qsizetype outside, QObject *context) : guard(stop)
    {
        auto *pressed = qobject_cast<QAbstractButton *>(stop);
        button = pressed;
        if (pressed) {
            clicked.emplace(pressed, &QAbstractButton::clicked);
            released.emplace(pressed, &QAbstractButton::released);
        }
        const QMetaObject *meta = stop->metaObject();
        // A button's press is its click; what any other control does is read around it.
        for (int i = 0; !button && i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && tellsOfAPress(method))
                spies.push_back(std::make_unique<QSignalSpy>(stop, method));
        }
        stateBefore = button ? QStringList() : readState(stop);
        wasShown = stop->isVisible();
        outsideBefore = outside;
        // What the press brings up to answer it: what it announces, and the lines it shows anew.
        answersBefore = shownAnswerTexts();
        heard = QObject::connect(&Announcements::instance(), &Announcements::announced, context ? context : stop,
                                 [this](QWidget *widget, const QString &) { announced << widget; });
    }
    ~Listening() { QObject::disconnect(heard); }
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;
};

PressEffects PressHand::press(QWidget *stop, Way way, QObject *context, const QString &typed, GiveBack giveBack)
{
    PressEffects effects;
    const Scene before = scene();
    Listening listening(stop, m_outside(), context);
    const bool focused = focus(stop);
    // The focus leaving where it was may change the place (a search field searches).
    if (!listening.guard) {
        effects.seen << u"went"_s;
        return effects;
    }
    if (!focused) {
        effects.seen << u"no focus"_s;
        return effects;
    }
    // A dialog the press closes gives the keyboard back to the window under it, as the desktop
    // makes it active again: once what the press ran at once has run, or (a slower desktop, a
    // quicker reply) once all it started has ended.
    const QPointer<QWidget> window = stop->window();
    const QPointer<QWidget> under = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const auto giveBackNow = [&] {
        if (under && under->isVisible() && (!window || !window->isVisible()))
            activate(under);
    };
    act(stop, way, listening.guard, typed);
    if (giveBack == GiveBack::AtOnce)
        giveBackNow();
    effects.clicked = listening.clicked ? int(listening.clicked->size()) : 0;
    if (listening.button && !listening.guard && effects.clicked == 0)
        effects.clicked = int(listening.released->size());
    m_settle();
    // A menu never takes the window's place on a desktop; the offscreen platform activates it as
    // a window and, once it is gone, leaves no window active.
    if (way == Way::Menu && !QApplication::activeWindow()) {
        QWidget *modal = QApplication::activeModalWidget();
        if (QWidget *front = modal ? modal : window.data(); front && front->isVisible()) {
            activate(front);
            m_settle();
        }
    }
    if (giveBack == GiveBack::OnceEnded) {
        giveBackNow();
        m_settle();
    }
    QObject::disconnect(listening.heard);
    readEffects(effects, listening, before);
    return effects;
}

void PressHand::act(QWidget *stop, Way way, const QPointer<QWidget> &guard, const QString &typed)
{
    // Down and up as the hand does; what the press took away gets no release, and a key let go
    // reaches whatever holds the focus by then.
    if (way == Way::Type) {
        type(stop, typed);
    } else if (way == Way::Menu) {
        // The menu opens by Enter; the entry is reached by the arrows and taken by Enter.
        QTest::keyClick(stop, Qt::Key_Return);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        const QList<QAction *> entries = menu ? menu->actions() : QList<QAction *>();
        const auto entry = std::find_if(entries.cbegin(), entries.cend(), [&typed](const QAction *action) {
            return action->isVisible() && action->isEnabled() && action->text() == typed;
        });
        if (entry != entries.cend()) {
            menu->setActiveAction(*entry);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    } else if (way == Way::Click) {
        const auto [target, point] = clickPoint(stop);
        const QPointer<QWidget> pressed(target);
        QTest::mousePress(target, Qt::LeftButton, {}, point);
        if (pressed)
            QTest::mouseRelease(pressed, Qt::LeftButton, {}, point);
    } else {
        const Qt::Key key = way == Way::Enter ? Qt::Key_Return : way == Way::Space ? Qt::Key_Space : Qt::Key_Escape;
        QTest::keyPress(stop, key);
        if (QWidget *holder = guard ? guard.data() : QApplication::focusWidget())
            QTest::keyRelease(holder, key);
    }
}

void PressHand::readEffects(PressEffects &effects, const Listening &listening, const Scene &before) const
{
    // A menu or a list that drops down holds the keyboard until it closes.
    effects.stood = stands(before) && !QApplication::activePopupWidget();
    QSet<QWidget *> answering;
    for (const QPointer<QWidget> &widget : listening.announced) {
        if (!widget || !widget->isVisible() || !answersAPress(widget) || answering.contains(widget))
            continue;
        answering.insert(widget);
        effects.answers << widget;
        if (classOf(widget) == u"SnackBarHost"_s)
            effects.covers << widget;
    }
    const QHash<QWidget *, QString> answersAfter = shownAnswerTexts();
    for (auto shown = answersAfter.cbegin(); shown != answersAfter.cend(); ++shown) {
        if (qobject_cast<TextBlock *>(shown.key()))
            effects.shownMessages << shown.key();
        if (listening.answersBefore.value(shown.key()) == shown.value() || answering.contains(shown.key()))
            continue;
        if (qobject_cast<TextBlock *>(shown.key()))
            effects.messages << shown.key();
        else
            effects.answers << shown.key();
    }
    for (QWidget *window : Scene::shownWindows()) {
        if (before.shows(window))
            continue;
        effects.seen << u"window "_s + classOf(window);
        effects.opened << window;
    }
    if (QWidget *menu = QApplication::activePopupWidget())
        effects.seen << u"menu "_s + classOf(menu);
    if (m_overlayOpen && m_overlayOpen() != before.overlay)
        effects.seen << u"overlay"_s;
    for (const Scene::Top &top : before.tops) {
        if (!top.navigator || (top.navigator->top() == top.page && top.navigator->depth() == top.depth))
            continue;
        QWidget *page = top.navigator->top();
        effects.seen << u"page "_s + (page ? classOf(page) : u"none"_s);
        if (page && top.navigator->depth() > top.depth) {
            effects.opened << page;
            if (!offersWayBack(page))
                effects.bare << placeKind(page);
        }
        if (page && !top.pages.contains(page))
            effects.shown << page;
    }
    for (const auto &spy : listening.spies) {
        if (!spy->isEmpty())
            effects.seen << u"signal %1 ×%2"_s.arg(QString::fromLatin1(spy->signal())).arg(spy->size());
    }
    // Hidden by the press and left for deletion (a list drawn anew) is gone as well, however
    // late the loop gets to deleting it.
    const QPointer<QWidget> &guard = listening.guard;
    if (!guard || (!guard->isVisible() && listening.wasShown))
        effects.seen << u"gone"_s;
    else if (!listening.button && readState(guard) != listening.stateBefore)
        effects.seen << u"state"_s;
    if (const qsizetype asked = m_outside() - listening.outsideBefore; asked > 0)
        effects.seen << u"host ×%1"_s.arg(asked);
    effects.seen.removeDuplicates();
    effects.seen.sort();
}

QAbstractButton *closeButtonOf(QWidget *dialog)
{
    if (auto *kit = qobject_cast<KitDialog *>(dialog); kit && !kit->actions().isEmpty())
        return kit->actions().first();
    static const QStringList closing{u"بستن"_s, KitDialog::cancelLabel()};
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->isEnabled() && closing.contains(labelOf(button)))
            return button;
    }
    return nullptr;
}

bool asksToLeave(const QWidget *dialog)
{
    const auto *kit = qobject_cast<const KitDialog *>(dialog);
    return kit && kit->actions().size() == 2 && kit->actions().last()->text() == PageNavigator::leaveWithoutSavingLabel();
}

bool PressHand::closeDialog(QDialog *dialog)
{
    const QPointer<QDialog> shown(dialog);
    const QPointer<QWidget> under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const auto closed = [&shown] { return !shown || !shown->isVisible(); };
    // Escape reaches what holds the keyboard in it first, and the dialog after.
    activate(dialog);
    QWidget *holder = dialog->focusWidget();
    QTest::keyClick(holder && holder->isVisible() ? holder : dialog, Qt::Key_Escape);
    if (!closed()) {
        if (QAbstractButton *button = closeButtonOf(dialog)) {
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
        }
    }
    if (under && under->isVisible() && closed())
        under->activateWindow();
    return closed();
}

bool PressHand::leavePage(PageNavigator *navigator)
{
    const int depth = navigator->depth();
    const QPointer<QWidget> page = navigator->top();
    const auto left = [&] { return navigator->depth() < depth || navigator->top() != page; };
    if (!page)
        return false;
    // A page holding edits asks first: it is left without saving, as the user chose to.
    const auto answerQuestion = [this] {
        for (QWidget *window : Scene::shownWindows()) {
            if (!asksToLeave(window))
                continue;
            QAbstractButton *leave = qobject_cast<KitDialog *>(window)->actions().last();
            leave->setFocus(Qt::TabFocusReason);
            QTest::keyClick(leave, Qt::Key_Return);
            m_settle();
        }
    };
    activate(navigator->window());
    // Escape from where the keyboard is on the page (the page itself when nowhere there), else
    // the app bar's way back.
    QWidget *holder = QApplication::focusWidget();
    if (!holder || !page->isAncestorOf(holder) || !holder->isVisible())
        holder = page;
    QTest::keyClick(holder, Qt::Key_Escape);
    m_settle();
    answerQuestion();
    if (left() || !page)
        return true;
    for (PortalPageAppBar *bar : page->findChildren<PortalPageAppBar *>()) {
        if (QAbstractButton *back = bar->backButton(); back && back->isVisible() && back->isEnabled()) {
            activate(back->window());
            back->setFocus(Qt::TabFocusReason);
            QTest::keyClick(back, Qt::Key_Space);
            m_settle();
            answerQuestion();
            break;
        }
    }
    return left();
}

void PressHand::restore(const Scene &before)
{
    // Until nothing more closes (what closes may open something of its own), a few rounds at
    // most.
    bool closed = true;
    for (int round = 0; round < 5 && closed && !stands(before); ++round) {
        closed = false;
        while (QWidget *menu = QApplication::activePopupWidget()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            if (QApplication::activePopupWidget() == menu) {
                m_unclosed << u"%1: Escape did not close it"_s.arg(classOf(menu));
                menu->close();
            }
            closed = true;
        }
        if (!before.overlay && m_overlayOpen && m_overlayOpen()) {
            m_closeOverlay();
            closed = true;
        }
        // Dialogs close, and the window under each is active again; a window the place opened
        // anew stays. A question whether to leave a page that is to leave lets it go.
        const bool leaving = std::any_of(before.tops.cbegin(), before.tops.cend(), [](const Scene::Top &top) {
            return top.navigator && top.navigator->depth() > top.depth;
        });
        for (QWidget *window : Scene::shownWindows()) {
            auto *dialog = qobject_cast<QDialog *>(window);
            if (!dialog || before.shows(window) || !dialog->isVisible())
                continue;
            closed = true;
            if (leaving && asksToLeave(dialog))
                continue;
            if (!closeDialog(dialog)) {
                m_unclosed << u"%1: neither Escape nor its close button closed it"_s.arg(controlName(dialog));
                const QPointer<QWidget> under = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
                dialog->reject();
                if (under && under->isVisible())
                    under->activateWindow();
            }
        }
        for (const Scene::Top &top : before.tops) {
            while (top.navigator && top.navigator->depth() > top.depth && leavePage(top.navigator)) {
            }
            // A busy page stays until what it runs has ended; one no user's way leaves goes by
            // the program's.
            if (top.navigator && top.navigator->depth() > top.depth) {
                closed = true;
                const QString stuck = placeKind(top.navigator->top());
                if (!top.navigator->isBusy(top.navigator->top()) && top.navigator->pop())
                    m_unclosed << u"%1: neither Escape nor its way back left it"_s.arg(stuck);
            }
        }
        m_settle();
    }
}

} // namespace korvath::test

#include "core/kit/page_navigator.h"

#include "core/kit/dialog_service.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QApplication>
#include <QVariant>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>

namespace korvath {

namespace {

// Alt+Left, the keyboard's back key and the mouse's back button leave the top page of the
// innermost navigator around the keyboard focus (or the pointer). Seen before the widget: a
// button would take Alt+Left for moving the focus, and a text field takes every mouse press,
// and neither would pass it on.
class NavigatorBackKeys : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType() || !isBackRequest(watched, event))
            return false;
        for (QWidget *up = static_cast<QWidget *>(watched); up; up = up->parentWidget()) {
            auto *navigator = qobject_cast<PageNavigator *>(up);
            if (navigator && navigator->isVisible() && navigator->goBack())
                return true;
            if (up->isWindow())
                break; // a dialog's keys stay in the dialog
        }
        return false;
    }

private:
    static bool takesText(const QObject *watched)
    {
        return static_cast<const QWidget *>(watched)->testAttribute(Qt::WA_InputMethodEnabled);
    }

    static bool isBackRequest(QObject *watched, QEvent *event)
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Back)
                return true;
            // Where the platform binds Backspace to Back, an input taking text keeps it for
            // deleting what was typed.
            if (key->key() == Qt::Key_Backspace && takesText(watched))
                return false;
            return key->matches(QKeySequence::Back);
        }
        return event->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent *>(event)->button() == Qt::BackButton;
    }
};

} // namespace

PageNavigator::PageNavigator(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    static NavigatorBackKeys backKeys;
    static const bool installed = [] {
        qApp->installEventFilter(&backKeys);
        return true;
    }();
    Q_UNUSED(installed);
    connect(qApp, &QApplication::focusChanged, this, &PageNavigator::focusLeft);
}

PageNavigator::~PageNavigator()
{
    // Closing the window below moves the focus after this body has freed the stack: the
    // application's focus signal must no longer reach a navigator that is going, nor the end
    // of a widget it watches.
    disconnect(qApp, nullptr, this, nullptr);
    unwatchKept();
    unpark();
    // Pages go with the navigator; stop listening before they do.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.page)
            disconnect(entry.page, nullptr, this, nullptr);
    }
}

PageNavigator *PageNavigator::of(const QWidget *widget)
{
    for (QWidget *current = const_cast<QWidget *>(widget); current; current = current->parentWidget()) {
        if (auto *navigator = qobject_cast<PageNavigator *>(current))
            return navigator;
    }
    return nullptr;
}

namespace {

void discard(QStackedLayout *stack, QWidget *page)
{
    if (!page)
        return;
    stack->removeWidget(page);
    page->hide();
    page->deleteLater();
}

} // namespace

void PageNavigator::adopt(QWidget *page)
{
    // A page deleted from outside leaves the stack.
    connect(page, &QObject::destroyed, this, [this](QObject *gone) {
        // Widgets announce their end before their guards are cleared: match the pointer too.
        auto goneEntry = [gone](const Entry &entry) { return entry.page.isNull() || entry.page.data() == gone; };
        const bool topGone = !m_entries.isEmpty() && goneEntry(m_entries.last());
        m_entries.removeIf(goneEntry);
        if (!topGone)
            return;
        if (QWidget *next = top())
            m_stack->setCurrentWidget(next);
        announce();
    });
    m_stack->addWidget(page);
}

void PageNavigator::showNew(QWidget *page)
{
    // The stack would hand the focus of the page going behind to the new page's first control,
    // where it would sit without a mark and the first Tab would pass that control by. Held here
    // for the moment, it leaves the new page to the control the page chose itself (the field a
    // form starts in) or to announce, which gives it to the page; the page behind keeps the
    // control it had, to give it back when it is in front again.
    QWidget *focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && !page->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    m_stack->setCurrentWidget(page);
}

void PageNavigator::setRoot(QWidget *page, const QString &route)
{
    const bool focus = holdsFocus();
    const QList<Entry> old = std::exchange(m_entries, {});
    for (const Entry &entry : old) {
        if (entry.page) {
            disconnect(entry.page, nullptr, this, nullptr);
            discard(m_stack, entry.page);
        }
    }
    m_entries.append(Entry{page, route, false});
    adopt(page);
    showNew(page);
    announce(focus);
}

void PageNavigator::replaceRoot(QWidget *page, const QString &route)
{
    if (m_entries.isEmpty()) {
        setRoot(page, route);
        return;
    }
    const Entry old = m_entries.first();
    if (old.page) {
        disconnect(old.page, nullptr, this, nullptr);
        discard(m_stack, old.page);
    }
    m_entries.first() = Entry{page, route, false};
    adopt(page);
    if (m_entries.size() == 1)
        m_stack->setCurrentWidget(page);
    else
        m_stack->setCurrentWidget(m_entries.last().page);
    if (m_entries.size() == 1)
        announce();
}

void PageNavigator::push(QWidget *page, const QString &route)
{
    if (m_entries.isEmpty()) {
        setRoot(page, route);
        return;
    }
    m_entries.append(Entry{page, route, false});
    adopt(page);
    showNew(page);
    // A page opened on a navigator in view is where the keyboard goes next.
    announce(isVisible());
}

void PageNavigator::replace(QWidget *page, const QString &route)
{
    if (m_entries.size() <= 1) {
        setRoot(page, route);
        return;
    }
    const bool focus = isVisible();
    const Entry old = m_entries.takeLast();
    if (old.page)
        disconnect(old.page, nullptr, this, nullptr);
    m_entries.append(Entry{page, route, false});
    adopt(page);
    showNew(page);
    discard(m_stack, old.page);
    announce(focus);
}

bool PageNavigator::pop()
{
    if (m_entries.size() <= 1 || m_entries.last().busy)
        return false;
    const bool focus = holdsFocus();
    const Entry old = m_entries.takeLast();
    if (old.page)
        disconnect(old.page, nullptr, this, nullptr);
    if (QWidget *next = top())
        m_stack->setCurrentWidget(next);
    discard(m_stack, old.page);
    announce(focus);
    return true;
}

namespace {

using namespace Qt::StringLiterals;

const char *const unsavedProperty = "korvathUnsavedChanges";

} // namespace

QString PageNavigator::unsavedChangesQuestion()
{
    return u"تغییرات ذخیره\u200cنشده از دست می\u200cرود. خارج می\u200cشوید؟"_s;
}

QString PageNavigator::stayLabel()
{
    return u"ماندن"_s;
}

QString PageNavigator::leaveWithoutSavingLabel()
{
    return u"خروج بدون ذخیره"_s;
}

void PageNavigator::setUnsavedChanges(QWidget *widget, bool unsaved)
{
    if (widget)
        widget->setProperty(unsavedProperty, unsaved ? QVariant(true) : QVariant());
}

bool PageNavigator::hasUnsavedChanges(const QWidget *page)
{
    if (!page)
        return false;
    if (page->property(unsavedProperty).toBool())
        return true;
    const QList<QWidget *> inside = page->findChildren<QWidget *>();
    return std::any_of(inside.begin(), inside.end(),
                       [](const QWidget *widget) { return widget->property(unsavedProperty).toBool(); });
}

bool PageNavigator::goBack()
{
    if (m_entries.size() <= 1 || m_entries.last().busy)
        return false;
    QWidget *page = top();
    if (!hasUnsavedChanges(page))
        return pop();
    // While a question is open the request is taken but asks nothing more.
    if (!m_asking)
        askToLeave(page);
    return true;
}

QCoro::Task<bool> PageNavigator::leaveQuestion(QWidget *page)
{
    const bool leave = co_await DialogService::current().confirm(page, QString(), unsavedChangesQuestion(),
                                                                 leaveWithoutSavingLabel(), true, stayLabel());
    co_return leave;
}

QCoro::Task<> PageNavigator::askToLeave(QPointer<QWidget> page)
{
    QPointer<PageNavigator> self(this);
    m_asking = true;
    const bool leave = co_await leaveQuestion(page);
    if (!self)
        co_return;
    m_asking = false;
    // The page may have been closed or covered while the question was open.
    if (leave && page && top() == page)
        pop();
}

void PageNavigator::popUntil(const std::function<bool(QWidget *, const QString &)> &keep)
{
    const bool focus = holdsFocus();
    bool changed = false;
    while (m_entries.size() > 1 && !m_entries.last().busy && !keep(m_entries.last().page, m_entries.last().route)) {
        const Entry old = m_entries.takeLast();
        if (old.page)
            disconnect(old.page, nullptr, this, nullptr);
        discard(m_stack, old.page);
        changed = true;
    }
    if (!changed)
        return;
    if (QWidget *next = top())
        m_stack->setCurrentWidget(next);
    announce(focus);
}

QCoro::Task<bool> PageNavigator::leaveToRoot(bool withRoot)
{
    if (m_asking || m_entries.isEmpty())
        co_return false;
    const qsizetype lowest = withRoot ? 0 : 1;
    auto anyBusy = [this, lowest] {
        for (qsizetype i = lowest; i < m_entries.size(); ++i) {
            if (m_entries.at(i).busy)
                return true;
        }
        return false;
    };
    if (anyBusy())
        co_return false;
    QList<QPointer<QWidget>> leaving;
    for (qsizetype i = m_entries.size() - 1; i >= lowest; --i)
        leaving.append(m_entries.at(i).page);
    const QList<QWidget *> before = pages();
    const bool focus = holdsFocus();
    QPointer<PageNavigator> self(this);
    for (const QPointer<QWidget> &page : std::as_const(leaving)) {
        if (!page || !hasUnsavedChanges(page))
            continue;
        // The question is about the page in view.
        m_stack->setCurrentWidget(page);
        m_asking = true;
        const bool leave = co_await leaveQuestion(page);
        if (!self)
            co_return false;
        m_asking = false;
        if (!leave || pages() != before || anyBusy()) {
            showTop(focus);
            co_return false;
        }
    }
    showTop(focus);
    popUntil([](QWidget *, const QString &) { return false; });
    co_return true;
}

void PageNavigator::setBusy(QWidget *page, bool busy)
{
    for (Entry &entry : m_entries) {
        if (entry.page == page)
            entry.busy = busy;
    }
    // Once what the page does after its work is done (its controls enabled again or not).
    if (!busy && m_parked && m_parkedOn == page)
        QTimer::singleShot(0, this, [this, guard = QPointer<QWidget>(page)] { handOnParked(guard); });
}

void PageNavigator::handOnParked(QWidget *page)
{
    QWidget *control = m_parked;
    if (!page || !control || m_parkedOn != page || isBusy(page) || windowFocus() != page || control->isEnabled()
        || !control->isVisible())
        return;
    unpark();
    if (QWidget *next = nextInReadingOrder(control, true); next && page->isAncestorOf(next))
        giveFocusInView(next);
}

bool PageNavigator::isBusy(const QWidget *page) const
{
    for (const Entry &entry : m_entries) {
        if (entry.page == page)
            return entry.busy;
    }
    return false;
}

QWidget *PageNavigator::top() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

QString PageNavigator::topRoute() const
{
    return m_entries.isEmpty() ? QString() : m_entries.last().route;
}

int PageNavigator::depth() const
{
    return int(m_entries.size());
}

QList<QWidget *> PageNavigator::pages() const
{
    QList<QWidget *> result;
    for (const Entry &entry : m_entries)
        result.append(entry.page.data());
    return result;
}

bool PageNavigator::isCurrent(const QWidget *widget) const
{
    const QWidget *page = top();
    return insideArea(page, widget);
}

bool PageNavigator::holdsFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return isVisible();
    return insideArea(this, focus);
}

void PageNavigator::showTop(bool focus)
{
    QWidget *page = top();
    if (!page)
        return;
    m_stack->setCurrentWidget(page);
    if (focus && isVisible() && !page->isAncestorOf(QApplication::focusWidget()))
        page->setFocus(Qt::OtherFocusReason);
}

void PageNavigator::announce(bool moveFocus)
{
    // The page left behind took the focus with it: the new top page has it now, so the
    // keyboard keeps working (Escape included) without a click.
    if (moveFocus) {
        QWidget *page = top();
        if (page && isVisible() && !page->isAncestorOf(QApplication::focusWidget()))
            page->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT topChanged(top(), topRoute());
}

void PageNavigator::keyPressEvent(QKeyEvent *event)
{
    // Escape reaches the navigator when nothing on the page wanted it; Alt+Left goes through
    // NavigatorBackKeys.
    if (event->key() == Qt::Key_Escape && goBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PageNavigator::focusNextPrevChild(bool next)
{
    // Asked for by a focused widget that was just hidden (its card went) or disabled (its
    // page went busy): the page keeps the focus instead of handing it to the next widget in
    // the chain, which may lie far down the list (a scroll area would jump there) or outside
    // this navigator (where Escape no longer reaches it).
    QWidget *focused = windowFocus();
    QWidget *page = top();
    if (focused && page && focused != page && page->isAncestorOf(focused) && of(focused->parentWidget()) == this
        && (!focused->isVisible() || !focused->isEnabled())) {
        // Cleared first, so that no scroll area in between still takes it for its focus child.
        focused->clearFocus();
        page->setFocus(Qt::OtherFocusReason);
        if (focused->isVisible())
            park(focused, page);
        return true;
    }
    // Tab goes in reading order, not in the order the widgets were made: a list filled when its
    // answer came, a box made anew or a page pushed after the bars around it is not left last.
    if (QWidget *target = nextInReadingOrder(focused ? focused : window(), next)) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

QWidget *PageNavigator::windowFocus() const
{
    // An inactive window has no application focus (a dialog's window may hold it), but keeps
    // the widget it gives it back to.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused->window() == window())
        return focused;
    return window()->focusWidget();
}

void PageNavigator::focusLeft(QWidget *old, QWidget *now)
{
    // The focus moved on from the page that held it for a disabled control.
    if (m_parked && now && now != m_parkedOn)
        unpark();
    if (!old || !isCurrent(old) || of(old->parentWidget()) != this)
        return;
    // Left for another window (a dialog), or the window itself went inactive.
    if (now ? now->window() != window() : !window()->isActiveWindow()) {
        // Watched until the window is active again: its activation comes before Qt gives the
        // focus back.
        m_leftWindow = true;
        window()->installEventFilter(this);
        watchKept(old);
        return;
    }
    // A widget deleted with its card takes the focus with it.
    if (now)
        return;
    QTimer::singleShot(0, this, [this] {
        QWidget *page = top();
        if (page && isVisible() && !QApplication::focusWidget() && window()->isActiveWindow())
            page->setFocus(Qt::OtherFocusReason);
    });
}

void PageNavigator::watchKept(QWidget *kept)
{
    if (m_kept == kept)
        return;
    unwatchKept();
    m_kept = kept;
    kept->installEventFilter(this);
    connect(kept, &QObject::destroyed, this, &PageNavigator::keptGone);
}

void PageNavigator::unwatchKept()
{
    if (!m_kept)
        return;
    m_kept->removeEventFilter(this);
    disconnect(m_kept, &QObject::destroyed, this, &PageNavigator::keptGone);
    m_kept = nullptr;
}

void PageNavigator::park(QWidget *control, QWidget *page)
{
    unpark();
    m_parked = control;
    m_parkedOn = page;
    control->installEventFilter(this);
}

void PageNavigator::unpark()
{
    if (m_parked)
        m_parked->removeEventFilter(this);
    m_parked = nullptr;
    m_parkedOn = nullptr;
}

void PageNavigator::keptGone()
{
    QWidget *kept = m_kept;
    unwatchKept();
    // The window is back: Qt moves the focus itself, and focusNextPrevChild keeps it here.
    if (!m_leftWindow || window()->isActiveWindow())
        return;
    // While no window manager gives the window back (or before it does), the keys the window
    // receives go to what it keeps: the page takes that place, so Escape still leaves it.
    QWidget *page = top();
    if (page && isVisible()) {
        page->setFocus(Qt::OtherFocusReason);
        holdFor(kept, page);
    }
}

void PageNavigator::holdFor(QWidget *control, QWidget *page)
{
    // Only disabled while the page works: it gets the focus back once enabled.
    if (control && control != page && page->isAncestorOf(control) && control->isVisible() && !control->isEnabled())
        park(control, page);
}

bool PageNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_parked && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Hide)) {
        QWidget *control = m_parked;
        const bool back = control->isEnabled() && control->isVisible() && m_parkedOn && windowFocus() == m_parkedOn;
        if (event->type() == QEvent::Hide || control->isEnabled())
            unpark();
        if (back)
            control->setFocus(Qt::OtherFocusReason);
    }
    if (watched == m_kept && watched != window()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Hide || (type == QEvent::EnabledChange && !m_kept->isEnabled()))
            keptGone();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::WindowActivate && m_leftWindow && watched == window()) {
        m_leftWindow = false;
        watched->removeEventFilter(this);
        unwatchKept();
        // What the window kept went while it was away (deleted, hidden or disabled): the page
        // takes the focus before Qt hands it to the window's first widget.
        QWidget *kept = window()->focusWidget();
        QWidget *page = top();
        if (page && isVisible() && (!kept || !kept->isVisible() || !kept->isEnabled())) {
            page->setFocus(Qt::ActiveWindowFocusReason);
            holdFor(kept, page);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageNavigator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton && goBack()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace korvath

#include "core/kit/page_navigator.h"

#include "core/kit/dialog_service.h"
#include "core/kit/focus_hints.h"
#include "core/kit/focus_keeper.h"
#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QApplication>
#include <QVariant>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>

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
    FocusKeeper::install();
}

PageNavigator::~PageNavigator()
{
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
        const FocusedControl opener = topGone ? m_entries.last().opener : FocusedControl();
        const bool focus = topGone && holdsFocus();
        m_entries.removeIf(goneEntry);
        if (!topGone)
            return;
        if (QWidget *next = top())
            showNew(next);
        returnTo(opener, focus);
        announce();
    });
    m_stack->addWidget(page);
}

void PageNavigator::showNew(QWidget *page)
{
    // The stack would hand the focus of the page going behind to the page now in front (the
    // control it had last, else its first), a choice no one made: held here for the moment, it
    // leaves the page in front to the control the page chose itself (the field a form starts in)
    // or to the keeper, which starts a new page at its first field and gives a page back the
    // control that opened what left.
    QWidget *focused = windowFocus();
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
    m_entries.append(Entry{page, route, false, {}});
    adopt(page);
    showNew(page);
    if (focus)
        FocusKeeper::instance()->startPage(page);
    announce();
}

void PageNavigator::replaceRoot(QWidget *page, const QString &route)
{
    if (m_entries.isEmpty()) {
        setRoot(page, route);
        return;
    }
    const Entry old = m_entries.first();
    // Something new in place of the page in front that had the focus (signed in, say): it starts
    // at its first field.
    const bool focus = m_entries.size() == 1 && old.page && insideArea(old.page, windowFocus()) && isVisible();
    if (old.page) {
        disconnect(old.page, nullptr, this, nullptr);
        discard(m_stack, old.page);
    }
    m_entries.first() = Entry{page, route, false, {}};
    adopt(page);
    if (m_entries.size() == 1)
        showNew(page);
    else
        m_stack->setCurrentWidget(m_entries.last().page);
    if (focus)
        FocusKeeper::instance()->startPage(page);
    if (m_entries.size() == 1)
        announce();
}

void PageNavigator::push(QWidget *page, const QString &route)
{
    if (m_entries.isEmpty()) {
        setRoot(page, route);
        return;
    }
    const FocusedControl opener = FocusKeeper::instance()->focusedIn(this);
    m_entries.append(Entry{page, route, false, opener});
    adopt(page);
    showNew(page);
    // A page opened on a navigator in view is where the keyboard goes next.
    if (isVisible())
        FocusKeeper::instance()->startPage(page);
    announce();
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
    // What opened the page it replaces opened this one.
    m_entries.append(Entry{page, route, false, old.opener});
    adopt(page);
    showNew(page);
    discard(m_stack, old.page);
    if (focus)
        FocusKeeper::instance()->startPage(page);
    announce();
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
        showNew(next);
    discard(m_stack, old.page);
    returnTo(old.opener, focus, old.page);
    announce();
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
    FocusedControl opener;
    QPointer<QWidget> leaving;
    while (m_entries.size() > 1 && !m_entries.last().busy && !keep(m_entries.last().page, m_entries.last().route)) {
        const Entry old = m_entries.takeLast();
        if (old.page)
            disconnect(old.page, nullptr, this, nullptr);
        discard(m_stack, old.page);
        opener = old.opener;
        leaving = old.page;
        changed = true;
    }
    if (!changed)
        return;
    if (QWidget *next = top())
        showNew(next);
    returnTo(opener, focus, leaving);
    announce();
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
    // A control of the page that goes off while it works keeps its place (the keeper's rule 2).
    if (FocusHints *hints = !page ? nullptr : busy ? FocusHints::on(page) : FocusHints::of(page))
        hints->setWorking(busy);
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
    // The window's own: a page closed under a question it asked gives the focus back for when
    // the window is active again.
    const QWidget *focus = windowFocus();
    if (!focus)
        return isVisible();
    return insideArea(this, focus);
}

void PageNavigator::returnTo(const FocusedControl &opener, bool focus, QWidget *leaving)
{
    if (QWidget *page = top(); page && focus && isVisible())
        FocusKeeper::instance()->returnToPage(page, opener, leaving);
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

void PageNavigator::announce()
{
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
        FocusKeeper::instance()->holdOnPage(focused, page);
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
    return FocusKeeper::focusOf(window());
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

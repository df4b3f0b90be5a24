#include "admin_console/page_closing.h"

#include "admin_console/console_page.h"

#include "core/channel/next_signal.h"
#include "core/kit/page_navigator.h"

#include <QPointer>

namespace korvath {

QCoro::Task<> pushAndWait(QWidget *place, QWidget *page, QString route)
{
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator) {
        delete page;
        co_return;
    }
    QPointer<QWidget> guard(page);
    QPointer<QWidget> opener(place);
    navigator->push(page, route);
    if (!guard)
        co_return;
    NextSignal gone(page, &QObject::destroyed);
    co_await gone;
    // The opener's reload, which its caller runs next, keeps its list where the user left it.
    for (QWidget *up = opener; up; up = up->parentWidget()) {
        if (auto *console = qobject_cast<ConsolePage *>(up)) {
            console->childClosed();
            break;
        }
    }
}

void closePage(QWidget *page)
{
    if (!page)
        return;
    PageNavigator *navigator = PageNavigator::of(page->parentWidget());
    if (navigator && navigator->top() == page && navigator->pop())
        return;
    page->hide();
    page->deleteLater();
}

void leavePage(QWidget *page)
{
    if (!page)
        return;
    PageNavigator *navigator = PageNavigator::of(page->parentWidget());
    if (!navigator) {
        closePage(page);
        return;
    }
    if (navigator->top() == page)
        navigator->goBack();
}

} // namespace korvath

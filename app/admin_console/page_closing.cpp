#include "admin_console/page_closing.h"

#include "admin_console/console_page.h"

#include "core/channel/next_signal.h"
#include "core/kit/focus_hints.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_failure.h"

#include <QPointer>

#include <memory>

namespace korvath {

namespace {

// Rides on a page pushAndWait waits for, so that what the page's writes leave outlives it.
class PageLeftNote : public QObject
{
    Q_OBJECT

public:
    PageLeftNote(QObject *page, std::shared_ptr<PageLeft> left) : QObject(page), m_left(std::move(left)) {}

    PageLeft &left() { return *m_left; }

private:
    std::shared_ptr<PageLeft> m_left;
};

} // namespace

QCoro::Task<PageLeft> pushAndWait(QWidget *place, QWidget *page, QString route)
{
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator) {
        delete page;
        co_return PageLeft{};
    }
    auto left = std::make_shared<PageLeft>();
    new PageLeftNote(page, left);
    QPointer<QWidget> guard(page);
    QPointer<QWidget> opener(place);
    // The opener waits for the page, its controls off meanwhile: the keyboard's place waits with
    // it for what it shows once the page has gone.
    QPointer<FocusHints> waiting = FocusHints::on(place);
    waiting->holdWork();
    navigator->push(page, route);
    if (!guard) {
        if (waiting)
            waiting->releaseWork();
        co_return *left;
    }
    NextSignal gone(page, &QObject::destroyed);
    co_await gone;
    if (waiting)
        waiting->releaseWork();
    // The opener's reload, which its caller runs next, keeps its list where the user left it.
    for (QWidget *up = opener; up; up = up->parentWidget()) {
        if (auto *console = qobject_cast<ConsolePage *>(up)) {
            console->childClosed();
            break;
        }
    }
    co_return *left;
}

void noteOutcomeUnknown(QWidget *within)
{
    for (QWidget *up = within; up; up = up->parentWidget()) {
        if (auto *note = up->findChild<PageLeftNote *>(QString(), Qt::FindDirectChildrenOnly)) {
            note->left().outcomeUnknown = true;
            return;
        }
    }
}

GuardedWrite::Send notingOutcome(QWidget *page, GuardedWrite::Send send)
{
    return [page = QPointer<QWidget>(page), send = std::move(send)]() -> QCoro::Task<QJsonValue> {
        try {
            QCoro::Task<QJsonValue> sending = send();
            const QJsonValue data = co_await sending;
            co_return data;
        } catch (const PortalFailure &failure) {
            // Told before the write's own handling, which may close the page.
            if (failure.outcomeUnknown() && page)
                noteOutcomeUnknown(page);
            throw;
        }
    };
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

#include "page_closing.moc"

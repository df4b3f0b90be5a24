#include "admin_console/console_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/console_frame.h"
#include "admin_console/editor_footer.h"
#include "admin_console/list_place.h"
#include "admin_console/page_closing.h"
#include "admin_console/pointer_shield.h"
#include "admin_console/scroll_hold.h"

#include "core/kit/dialog_service.h"
#include "core/kit/focus_hints.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"
#include "core/text/ordered_json.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QString ConsolePage::deniedMessage()
{
    return u"دسترسی به این بخش فعال نیست."_s;
}

QString ConsolePage::uncertainMessage()
{
    return u"نتیجهٔ عملیات مشخص نیست. پیش از تکرار، وضعیت را از فهرست بررسی کنید."_s;
}

QString ConsolePage::failedMessage()
{
    return u"عملیات انجام نشد. دسترسی و اطلاعات را بررسی کنید و دوباره تلاش کنید."_s;
}

ConsolePage::ConsolePage(PortalClient *api, const QString &title, QWidget *parent)
    : QWidget(parent), m_api(api), m_title(title),
      // The page belongs to the session in force when it opens.
      m_account(new AccountBinding(api, this)),
      m_write({.owner = this,
               .show = [this] { rebuild(); },
               .starting = [this] { writeStarting(); },
               // A write started at a footer is answered there, and the footer stays where it
               // was pressed; any other goes to the top, where its answer will stand.
               .started = [this] {
                   if (answer() == m_frame.topAnswer)
                       m_place->toTop();
               }},
              {.words = [](const GuardedWrite::Failure &failure) {
                  return failure.outcomeUnknown ? uncertainMessage() : failedMessage();
              }})
{
    buildFrame();
    if (m_api)
        connect(m_api, &PortalGateway::changed, this, &ConsolePage::rebuild);
}

ConsolePage::~ConsolePage()
{
    dispose();
    for (const QPointer<QWidget> &widget : std::as_const(m_forBody)) {
        if (widget && !widget->parent())
            delete widget;
    }
}

std::optional<QString> ConsolePage::owner() const
{
    return m_account->account();
}

bool ConsolePage::allows(qint64 permission)
{
    return m_account->holds() && m_api->adminAllows(permission);
}

bool ConsolePage::allowed()
{
    return allows(permission());
}

void ConsolePage::buildFrame()
{
    m_frame = ConsoleFrame::build(this, m_title, deniedMessage());
    connect(m_frame.topAnswer->makeRetry(retryLabel()), &QAbstractButton::clicked, this, &ConsolePage::retry);
    // Its room goes after the list's closing stretch.
    m_hold = new ScrollHold(m_frame.scroll);
    m_hints = new FocusHints(m_frame.scroll);
    m_place = new ListPlace(this, m_frame.scroll, m_hold);
    m_places = new AnswerPlaces(m_frame.topAnswer, this);
    m_shield = new PointerShield(m_frame.scroll);
}

QString ConsolePage::retryLabel()
{
    return u"بررسی دوبارهٔ وضعیت"_s;
}

QString ConsolePage::readAgainLabel()
{
    return u"دریافت دوباره"_s;
}

void ConsolePage::retry()
{
    if (isBusy())
        return;
    if (const std::function<void()> again = m_write.readAgain())
        again();
    else if (m_retry)
        m_retry();
}

ActionAnswer *ConsolePage::answer() const
{
    return m_places->current();
}

void ConsolePage::setPinnedHeader(QWidget *header)
{
    m_frame.headerSlot->layout()->addWidget(header);
    m_frame.headerSlot->show();
}

void ConsolePage::setNoticeDetail(QWidget *detail)
{
    m_places->setDetail(detail);
}

LoadingFeedback *ConsolePage::busyFeedback() const
{
    return answer()->busyFeedback();
}

ErrorFeedback *ConsolePage::errorFeedback() const
{
    return answer()->errorFeedback();
}

QAbstractButton *ConsolePage::retryButton() const
{
    return answer()->retryButton();
}

StatusFeedback *ConsolePage::noticeFeedback() const
{
    return answer()->noticeFeedback();
}

bool ConsolePage::showsDenied() const
{
    return m_frame.content->currentIndex() == 0;
}

bool ConsolePage::absorbsInput() const
{
    return m_shield->isVisible();
}

void ConsolePage::start()
{
    m_started = true;
    rebuild();
    load();
}

void ConsolePage::load()
{
    m_loading = false;
    rebuild();
}

void ConsolePage::placeAnswer()
{
    const bool busy = isBusy();
    const std::optional<QString> &error = m_write.error();
    const bool readAgain = bool(m_write.readAgain());
    const bool retryShown = error.has_value() && (bool(m_retry) || readAgain) && !busy;
    ActionAnswer *shown = m_places->show(busy, error, retryShown, m_write.notice());
    if (QAbstractButton *again = shown ? shown->retryButton() : nullptr)
        again->setText(readAgain ? readAgainLabel() : retryLabel());
    // 12 between the notice and the body, on top of the column's spacing.
    m_frame.noticeGap->setVisible(m_write.notice().has_value() && shown == m_frame.topAnswer);
}

void ConsolePage::rebuild()
{
    const bool permitted = allowed();
    const bool busy = isBusy();
    m_frame.gate->setLoading(m_loading && permitted);
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, busy);
    if (!permitted) {
        m_frame.content->setCurrentIndex(0);
        m_shield->hide();
        return;
    }
    m_frame.content->setCurrentIndex(1);
    m_frame.loading->setVisible(m_loading);
    if (!m_loading && !m_body && m_started) {
        m_body = createBody();
        // Before the list's closing stretch and the hold's room.
        m_frame.column->insertWidget(m_frame.column->indexOf(m_hold->room()) - 1, m_body);
    }
    if (m_body) {
        m_body->setVisible(!m_loading);
        if (!m_loading)
            refreshBody();
    }
    // Once the body has shown or hidden its footer.
    placeAnswer();
    m_shield->setGeometry(m_frame.scroll->rect());
    m_shield->setVisible(busy);
    if (busy)
        m_shield->raise();
    // A busy page cannot be left.
    if (m_footer && m_footer->backButton())
        m_footer->backButton()->setEnabled(!busy);
    for (const QPointer<QAbstractButton> &back : std::as_const(m_backButtons)) {
        if (back)
            back->setEnabled(!busy);
    }
    m_hold->hold();
}

void ConsolePage::dispose()
{
    m_loads.advance();
}

void ConsolePage::closeAfterWrite()
{
    // What was written is saved: leaving asks nothing now.
    if (UnsavedEdits *edits = UnsavedEdits::of(this))
        edits->reset();
    PageNavigator::setUnsavedChanges(this, false);
    m_write.setBusy(false);
    rebuild();
    closePage(this);
}

void ConsolePage::childClosed()
{
    m_place->keepCurrent();
}

void ConsolePage::keepPlaceOfLastWrite()
{
    m_place->keepLastWrite();
}

void ConsolePage::returnToPlaceOfLastWrite()
{
    m_place->backToLastWrite();
}

QCoro::Task<bool> ConsolePage::confirm(QString title, QString text)
{
    co_return co_await DialogService::current().confirm(this, title, text, title, false, QString(),
                                                        ConfirmButtons::TonalAndFilled);
}

QCoro::Task<bool> ConsolePage::mutate(qint64 permission, const Endpoint &endpoint, QJsonObject body, Success success)
{
    GuardedWrite::Send send = [api = m_api, endpoint, body = std::move(body)] { return api->submit(endpoint, body); };
    return mutateBody(permission, std::move(send), std::move(success));
}

QCoro::Task<bool> ConsolePage::mutateOrdered(qint64 permission, const Endpoint &endpoint, OrderedJson body, Success success)
{
    GuardedWrite::Send send = [api = m_api, endpoint, text = orderedJsonText(body)] { return api->submitOrdered(endpoint, text); };
    return mutateBody(permission, std::move(send), std::move(success));
}

QCoro::Task<bool> ConsolePage::mutateBody(qint64 permission, GuardedWrite::Send send, Success success)
{
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    std::function<bool()> mayTake = [this, permission] { return allows(this->permission()) && allows(permission); };
    // A failure is told while the page shows, whether or not the action is still allowed.
    std::function<bool()> mayTell = [this] { return allows(this->permission()); };
    // An outcome left unknown is heard by the list that opened the page.
    QCoro::Task<bool> writing = m_write.run(std::move(mayTake), notingOutcome(this, std::move(send)), std::move(success),
                                            std::move(mayTell));
    co_return co_await writing;
}

void ConsolePage::writeStarting()
{
    m_place->noteWrite();
}

QCoro::Task<> ConsolePage::runLoad(std::function<QCoro::Task<QJsonValue>()> read,
                                     std::function<void(const QJsonValue &)> apply, QString failureText,
                                     bool clearsUncertain)
{
    const int mine = m_loads.start();
    if (!allows(permission()))
        co_return;
    // The body goes while loading, and the list's place with it: a reload on the return from
    // a child page, or after a row's write, puts it back.
    std::optional<int> place = m_place->take();
    // A load the user asked for from the list, rather than the one that follows a row's write,
    // is answered at the top.
    if (!place && m_places->row())
        m_places->takenAt(nullptr);
    if (!m_body || m_loading)
        place.reset();
    m_hold->stopScrollingBack();
    m_hints->awaitContent();
    if (m_body)
        m_hints->letGo(m_body);
    m_loading = true;
    m_readFailed = false;
    m_write.setError(std::nullopt);
    rebuild();
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    std::function<void(const QJsonValue &)> take = [this, apply = std::move(apply), clearsUncertain](const QJsonValue &data) {
        if (!allows(permission()))
            return;
        apply(data);
        if (clearsUncertain)
            m_write.setUncertain(false);
    };
    std::function<void()> fail = [this, failureText] {
        m_readFailed = true;
        m_write.setError(failureText);
    };
    std::function<void()> end = [this, place] {
        m_loading = false;
        rebuild();
        m_hints->settle();
        if (place)
            m_hold->scrollBack(*place);
    };
    QCoro::Task<> loading = m_loads.run(mine, this, std::move(read), std::move(take), std::move(fail), std::move(end));
    co_await loading;
}

} // namespace korvath

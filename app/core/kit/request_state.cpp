/*
 * Picks one of two phases in the constructor, loading or failed, and never switches afterwards in
 * the code here. For a failure it works out the text from the exception pointer, keeps it for
 * message() and only then shows it. The look passed to the base class comes from a static
 * function, which can run before this object's members exist.
 */
#include "core/kit/request_state.h"

#include "core/net/portal_failure.h"

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

} // namespace

RequestState::RequestState(bool loading, bool expanded, std::exception_ptr error, std::function<void()> onRetry,
                           QWidget *parent)
    : LoadStateView(requestLook(expanded), parent), m_expanded(expanded), m_onRetry(std::move(onRetry))
{
    // The error is ignored while loading, and the message stays empty.
    if (loading) {
        showLoading();
        return;
    }
    m_message = failureMessage(error);
    connect(this, &LoadStateView::retryRequested, this, [this] {
        // Copied: the action may replace (and so delete) this view.
        const std::function<void()> action = m_onRetry;
        // Calling an empty std::function throws, so without an action the retry signal does
        // nothing.
        if (action)
            action();
    });
    showFailure(m_message);
}

LoadStateLook RequestState::requestLook(bool expanded)
{
    return {.loading = expanded ? LoadStateLook::Loading::Lines : LoadStateLook::Loading::Line,
            .loadingLabel = u"در حال دریافت اطلاعات"_s,
            .failure = LoadStateLook::Failure::ErrorCard,
            .failureMark = u"عملیات انجام نشد"_s,
            .failureIcon = u"round/wifi_off"_s,
            .retryVariant = ButtonVariant::Tonal,
            .retryIcon = u"round/refresh"_s,
            .retryAlignment = Qt::AlignHCenter,
            .loadingMargin = 24,
            .failureMargin = 24,
            .centred = true,
            // The room a button keeps around itself for its touch target.
            .spacing = 4};
}

QString RequestState::generalFailureText()
{
    return u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s;
}

QString RequestState::failureMessage(const std::exception_ptr &error, const QString &otherwise)
{
    // std::rethrow_exception needs a non-null pointer.
    if (!error)
        return otherwise;
    // An exception_ptr reveals its type only by being rethrown; the catch-all keeps other types
    // from escaping.
    try {
        std::rethrow_exception(error);
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    } catch (...) {
    }
    return otherwise;
}

} // namespace korvath

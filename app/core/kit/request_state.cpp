#include "core/kit/request_state.h"

#include "core/text/display_text.h"
#include "core/kit/error_feedback.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/net/portal_failure.h"

#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

} // namespace

RequestState::RequestState(bool loading, bool expanded, std::exception_ptr error, std::function<void()> onRetry,
                           QWidget *parent)
    : QWidget(parent), m_loading(loading), m_expanded(expanded), m_onRetry(std::move(onRetry))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignCenter);

    if (loading) {
        layout->addWidget(new LoadingFeedback(u"در حال دریافت اطلاعات"_s, expanded, false, this));
        return;
    }

    m_message = failureMessage(error);
    auto *icon = new IconView(u"round/wifi_off"_s, 34, [](const Theme &theme) { return theme.colors.primary; }, this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(14);
    layout->addWidget(new ErrorFeedback(u"عملیات انجام نشد"_s, boundedDisplayText(m_message), this));
    // The room a button keeps around itself for its touch target.
    layout->addSpacing(4);
    auto *retry = new TonalButton(u"تلاش دوباره"_s, this);
    retry->setIconName(u"round/refresh"_s);
    connect(retry, &QAbstractButton::clicked, this, [this] {
        // Copied: the action may replace (and so delete) this view.
        const std::function<void()> action = m_onRetry;
        if (action)
            action();
    });
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    m_retry = retry;
}

QString RequestState::generalFailureText()
{
    return u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s;
}

QString RequestState::failureMessage(const std::exception_ptr &error)
{
    if (!error)
        return generalFailureText();
    try {
        std::rethrow_exception(error);
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    } catch (...) {
    }
    return generalFailureText();
}

} // namespace korvath

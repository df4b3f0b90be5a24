#pragma once

#include "core/kit/load_state_view.h"

#include <QString>

#include <exception>
#include <functional>

namespace korvath {

// The one view of a request that is still running or has failed: the load view in the look the
// server-backed sections share, drawn centred with 24 around it. LoadingFeedback "در حال دریافت
// اطلاعات" while loading; otherwise the no-connection mark, an error card titled "عملیات انجام
// نشد" with the failure's message (the PortalFailure text, or the general connection text for
// any other error or none) and the retry button.
class RequestState : public LoadStateView
{
    Q_OBJECT

public:
    RequestState(bool loading, bool expanded, std::exception_ptr error, std::function<void()> onRetry,
                 QWidget *parent = nullptr);

    static RequestState *waiting(bool expanded, QWidget *parent = nullptr)
    {
        return new RequestState(true, expanded, nullptr, {}, parent);
    }
    static RequestState *failed(std::exception_ptr error, std::function<void()> onRetry, QWidget *parent = nullptr)
    {
        return new RequestState(false, false, std::move(error), std::move(onRetry), parent);
    }

    // The look of every request view; expanded shows three placeholder cards for a first load.
    static LoadStateLook requestLook(bool expanded);
    // The text shown for a failure: the userMessage of a PortalFailure, else `otherwise` (the
    // general one unless a page words it its own way).
    static QString failureMessage(const std::exception_ptr &error, const QString &otherwise = generalFailureText());
    // The general connection text, for any failure but the portal's own.
    static QString generalFailureText();

    bool isLoading() const { return phase() == Phase::Loading; }
    bool isExpanded() const { return m_expanded; }
    // The message of the failure view; empty while loading.
    QString message() const { return m_message; }

private:
    bool m_expanded;
    QString m_message;
    std::function<void()> m_onRetry;
};

} // namespace korvath

#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>

class QAbstractButton;

namespace korvath {

// The one view of a request that is still running or has failed, drawn centred with 24 around
// it: LoadingFeedback "در حال دریافت اطلاعات" while loading; otherwise the no-connection icon, an
// error card titled "عملیات انجام نشد" with the failure's message (the PortalFailure text, or
// the general connection text for any other error or none) and the retry button.
class RequestState : public QWidget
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

    // The text shown for a failure: the userMessage of a PortalFailure, else the general one.
    static QString failureMessage(const std::exception_ptr &error);
    static QString generalFailureText();

    bool isLoading() const { return m_loading; }
    bool isExpanded() const { return m_expanded; }
    // The message of the failure view; empty while loading.
    QString message() const { return m_message; }
    // The retry button of the failure view; null while loading.
    QAbstractButton *retryButton() const { return m_retry; }

private:
    bool m_loading;
    bool m_expanded;
    QString m_message;
    QAbstractButton *m_retry = nullptr;
    std::function<void()> m_onRetry;
};

} // namespace korvath

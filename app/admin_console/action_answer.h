#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ErrorFeedback;
class LoadingFeedback;
class StatusFeedback;

// The answer to the user's last action, shown where the action was taken: while it runs, the
// small spinner beside words; then what failed (with the way to try again, when there is one)
// or what was done. It takes no room while it has nothing to say.
class ActionAnswer : public QWidget
{
    Q_OBJECT

public:
    explicit ActionAnswer(QWidget *parent = nullptr);

    static QString defaultBusyWords(); // "در حال ثبت عملیات…"
    static QString failureTitle();     // "عملیات انجام نشد"
    static QString doneTitle();        // "عملیات انجام شد"

    // What the spinner says while an action runs.
    void setBusyWords(const QString &words);
    void setBusy(bool busy);
    // The error and the notice are made anew whenever their text changes, so a screen reader
    // hears the new one.
    void setError(const std::optional<QString> &text);
    void setNotice(const std::optional<QString> &text, const QString &title = doneTitle());

    // The way to try again, under the error: made on first asking, shown with setRetryShown.
    QAbstractButton *makeRetry(const QString &label);
    void setRetryShown(bool shown);

    bool isBusy() const { return m_busy; }
    // Hidden while no action runs.
    LoadingFeedback *busyFeedback() const { return m_busyFeedback; }
    // Null while not shown.
    ErrorFeedback *errorFeedback() const;
    StatusFeedback *noticeFeedback() const;
    // Null until made.
    QAbstractButton *retryButton() const { return m_retry; }

private:
    void makeBusyFeedback();
    // Shown only while something in it is.
    void fit();

    QVBoxLayout *m_column;
    QString m_busyWords;
    bool m_busy = false;
    bool m_retryShown = false;
    LoadingFeedback *m_busyFeedback = nullptr;
    QPointer<ErrorFeedback> m_errorFeedback;
    QAbstractButton *m_retry = nullptr;
    QPointer<StatusFeedback> m_noticeFeedback;
    QString m_shownError;
    QString m_shownNotice;
    QString m_shownNoticeTitle;
};

} // namespace korvath

#include "scripted_dialogs.h"

#include "core/channel/next_signal.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>

namespace korvath::test {

namespace {

using namespace Qt::StringLiterals;

// Resumes from the event loop, never inside the caller.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

ScriptedDialogs::ScriptedDialogs()
{
    DialogService::setCurrent(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    if (&DialogService::current() == this)
        DialogService::setCurrent(nullptr);
}

void ScriptedDialogs::answer(const QVariant &value)
{
    m_answers.append(value);
    Q_EMIT answerQueued();
}

void ScriptedDialogs::record(const QString &kind, const QString &title, const QString &message,
                             const QStringList &options, bool destructive, QDialog *dialog)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.message = message;
    request.options = options;
    request.destructive = destructive;
    request.dialog = dialog;
    requests.append(request);
}

QCoro::Task<QVariant> ScriptedDialogs::nextAnswer()
{
    // A test may end, and its script with it, while a screen still waits for an answer.
    const QPointer<ScriptedDialogs> self(this);
    NextTurn turn;
    co_await turn;
    if (!self)
        co_return QVariant();
    ++m_waiting;
    while (m_answers.isEmpty() && holdUnanswered) {
        NextSignal queued(this, &ScriptedDialogs::answerQueued);
        co_await queued;
        if (!self)
            co_return QVariant();
    }
    --m_waiting;
    if (m_answers.isEmpty())
        co_return QVariant();
    co_return m_answers.takeFirst();
}

QCoro::Task<bool> ScriptedDialogs::confirm(QWidget *, QString title, QString message, QString confirmLabel,
                                           bool destructive, QString cancelLabel, ConfirmButtons buttons)
{
    record(u"confirm"_s, title, message, QStringList(confirmLabel), destructive, nullptr);
    requests.last().cancelLabel = cancelLabel;
    requests.last().buttons = buttons;
    const QVariant answer = co_await nextAnswer();
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<int> ScriptedDialogs::choose(QWidget *, QString title, QString message, QStringList options)
{
    record(u"choose"_s, title, message, options, false, nullptr);
    const QVariant answer = co_await nextAnswer();
    co_return answer.isValid() ? answer.toInt() : -1;
}

QCoro::Task<> ScriptedDialogs::inform(QWidget *, QString title, QString message, QString closeLabel)
{
    record(u"inform"_s, title, message, QStringList(closeLabel), false, nullptr);
    NextTurn turn;
    co_await turn;
}

QCoro::Task<std::optional<int>> ScriptedDialogs::sheet(QWidget *, QString title, QList<SheetChoice> choices)
{
    QStringList labels;
    for (const SheetChoice &choice : choices)
        labels.append(choice.label);
    record(u"sheet"_s, title, QString(), labels, false, nullptr);
    const QVariant answer = co_await nextAnswer();
    std::optional<int> chosen;
    if (answer.isValid())
        chosen = answer.toInt();
    co_return chosen;
}

QCoro::Task<int> ScriptedDialogs::show(QWidget *, QDialog *dialog)
{
    record(u"show"_s, dialog ? dialog->windowTitle() : QString(), QString(), QStringList(), false, dialog);
    if (onShow && dialog)
        onShow(dialog);
    const QVariant answer = co_await nextAnswer();
    co_return answer.isValid() ? answer.toInt() : int(QDialog::Rejected);
}

} // namespace korvath::test

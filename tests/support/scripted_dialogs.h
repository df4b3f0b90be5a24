#pragma once

#include "core/kit/dialog_service.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace korvath::test {

// What a screen asked the dialog service for.
struct DialogRequest
{
    QString kind; // "confirm", "choose", "inform", "sheet" or "show"
    QString title;
    QString message;
    QStringList options; // choose: the options; sheet: the labels; confirm: the confirm label
    QString cancelLabel; // confirm: the cancel button's own label, empty for "انصراف"
    ConfirmButtons buttons = ConfirmButtons::Text; // confirm: the buttons' look
    bool destructive = false;
    QPointer<QDialog> dialog; // show: the dialog handed over
};

// A dialog service that answers from a script, without any window or modal loop. It installs
// itself for its lifetime. Answers are taken in order: a bool for confirm, an int for choose
// and show, an int or an empty QVariant (dismissed) for sheet; inform takes none. With no
// answer queued a request is dismissed (false, -1, nothing, Rejected), unless holdUnanswered
// is set: then it waits until the test queues one.
class ScriptedDialogs : public QObject, public DialogService
{
    Q_OBJECT

public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void answer(const QVariant &value);
    int pendingAnswers() const { return int(m_answers.size()); }
    // Requests still waiting for an answer (with holdUnanswered).
    int waiting() const { return m_waiting; }

    QList<DialogRequest> requests;
    bool holdUnanswered = false;
    // Sees each dialog handed to show() before the answer is given (to inspect or fill it).
    std::function<void(QDialog *)> onShow;

    using DialogService::confirm;
    QCoro::Task<bool> confirm(QWidget *context, QString title, QString message, QString confirmLabel,
                              bool destructive, QString cancelLabel, ConfirmButtons buttons) override;
    QCoro::Task<int> choose(QWidget *context, QString title, QString message, QStringList options) override;
    QCoro::Task<> inform(QWidget *context, QString title, QString message, QString closeLabel = {}) override;
    QCoro::Task<std::optional<int>> sheet(QWidget *context, QString title, QList<SheetChoice> choices) override;
    QCoro::Task<int> show(QWidget *context, QDialog *dialog) override;

Q_SIGNALS:
    void answerQueued();

private:
    void record(const QString &kind, const QString &title, const QString &message, const QStringList &options,
                bool destructive, QDialog *dialog);
    // The next answer, after a turn of the event loop as a real dialog would take.
    QCoro::Task<QVariant> nextAnswer();

    QList<QVariant> m_answers;
    int m_waiting = 0;
};

} // namespace korvath::test

#pragma once

#include "core/kit/bottom_sheet.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QWidget;

namespace korvath {

// When a dialog shown once goes after its answer: once the current event is done, or at once (a
// dialog that holds a secret).
enum class DialogDeletion { Later, AtOnce };

// How a question's two buttons look: two text buttons (the kit's plain question), the tonal
// cancel beside a filled confirm (the administration pages' questions), or the filled confirm
// above the tonal cancel, one under the other however wide the dialog (an app release's).
enum class ConfirmButtons { Text, TonalAndFilled, FilledOverTonal };

// The one way screens open dialogs, sheets and pickers. The application's service opens real
// window-modal dialogs with QDialog::open() and completes when they finish; tests install one
// that answers from a script without any modal loop.
class DialogService
{
public:
    virtual ~DialogService() = default;

    // A question with "انصراف" and the confirm button; true when confirmed. Every question starts
    // on its cancel, whatever its buttons look like, so that Enter at once answers nothing.
    QCoro::Task<bool> confirm(QWidget *context, QString title, QString message, QString confirmLabel,
                              bool destructive = false)
    {
        // Not a coroutine: GCC 12 destroys a defaulted class-type argument of an awaited call
        // twice, so the cancel label is made here rather than as a default argument.
        return confirm(context, std::move(title), std::move(message), std::move(confirmLabel), destructive, QString(),
                       ConfirmButtons::Text);
    }
    // The same with the cancel button's own label ("انصراف" when empty).
    QCoro::Task<bool> confirm(QWidget *context, QString title, QString message, QString confirmLabel, bool destructive,
                              QString cancelLabel)
    {
        return confirm(context, std::move(title), std::move(message), std::move(confirmLabel), destructive,
                       std::move(cancelLabel), ConfirmButtons::Text);
    }
    // The same with the buttons' look.
    virtual QCoro::Task<bool> confirm(QWidget *context, QString title, QString message, QString confirmLabel,
                                      bool destructive, QString cancelLabel, ConfirmButtons buttons) = 0;
    // One of the options, or -1 when cancelled.
    virtual QCoro::Task<int> choose(QWidget *context, QString title, QString message, QStringList options) = 0;
    // A message with one closing button ("بستن" unless another label is given).
    virtual QCoro::Task<> inform(QWidget *context, QString title, QString message, QString closeLabel = {}) = 0;
    // A bottom sheet of choices; nothing when dismissed.
    virtual QCoro::Task<std::optional<int>> sheet(QWidget *context, QString title, QList<SheetChoice> choices) = 0;
    // Opens any dialog (a picker, a form) over the context's window and answers its result code.
    // The caller keeps the dialog; it is given the context's window as parent when it has none.
    virtual QCoro::Task<int> show(QWidget *context, QDialog *dialog) = 0;

    // Shows a dialog made for this one answer, waits for it and deletes the dialog, also when the
    // context went meanwhile; a dialog that went with its window is not touched again. Its answer
    // (QDialog::Rejected when it went without one).
    QCoro::Task<int> showOnce(QWidget *context, QDialog *dialog)
    {
        // Not a coroutine, for the same reason as confirm above.
        return showOnce(context, dialog, std::function<void(int)>(), DialogDeletion::Later);
    }
    // The same, reading the dialog between its answer and its deletion: `read` gets the answer
    // while the dialog still lives, and is not called when the dialog went with its window.
    QCoro::Task<int> showOnce(QWidget *context, QDialog *dialog, std::function<void(int answer)> read,
                              DialogDeletion deletion = DialogDeletion::Later);

    // The service in use (the application's own unless a test installed another).
    static DialogService &current();
    // Installs a service; null goes back to the application's. The caller keeps ownership.
    static void setCurrent(DialogService *service);
};

// The application's service: real dialogs, opened with open(), never exec().
class WidgetDialogService : public DialogService
{
public:
    using DialogService::confirm;
    QCoro::Task<bool> confirm(QWidget *context, QString title, QString message, QString confirmLabel,
                              bool destructive, QString cancelLabel, ConfirmButtons buttons) override;
    QCoro::Task<int> choose(QWidget *context, QString title, QString message, QStringList options) override;
    QCoro::Task<> inform(QWidget *context, QString title, QString message, QString closeLabel = {}) override;
    QCoro::Task<std::optional<int>> sheet(QWidget *context, QString title, QList<SheetChoice> choices) override;
    QCoro::Task<int> show(QWidget *context, QDialog *dialog) override;
};

} // namespace korvath

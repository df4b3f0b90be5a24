#include "core/kit/dialog_service.h"

#include "core/kit/choice_row.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/channel/next_signal.h"
#include "core/kit/text_block.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

DialogService *installedService = nullptr;

WidgetDialogService &applicationService()
{
    static WidgetDialogService service;
    return service;
}

QWidget *windowOf(QWidget *context)
{
    return context ? context->window() : nullptr;
}

} // namespace

DialogService &DialogService::current()
{
    return installedService ? *installedService : applicationService();
}

void DialogService::setCurrent(DialogService *service)
{
    installedService = service;
}

QCoro::Task<int> DialogService::showOnce(QWidget *context, QDialog *dialog, std::function<void(int)> read,
                                         DialogDeletion deletion)
{
    QPointer<QDialog> guard(dialog);
    int answer = int(QDialog::Rejected);
    std::exception_ptr failure;
    try {
        answer = co_await show(context, dialog);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only the dialog is touched from here on: the service and the context may be gone.
    if (guard && !failure && read)
        read(answer);
    if (guard) {
        if (deletion == DialogDeletion::AtOnce)
            delete guard.data();
        else
            guard->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QCoro::Task<int> WidgetDialogService::show(QWidget *context, QDialog *dialog)
{
    if (!dialog)
        co_return int(QDialog::Rejected);
    QPointer<QDialog> guard(dialog);
    if (!dialog->parentWidget() && context)
        dialog->setParent(windowOf(context), dialog->windowFlags() | Qt::Dialog);
    auto result = std::make_shared<int>(int(QDialog::Rejected));
    QObject::connect(dialog, &QDialog::finished, dialog, [result](int code) { *result = code; });
    dialog->open();
    // Completes when the dialog finishes, or when it goes with its window.
    NextSignal finished(dialog, &QDialog::finished);
    co_await finished;
    co_return int(*result);
}

QCoro::Task<bool> WidgetDialogService::confirm(QWidget *context, QString title, QString message, QString confirmLabel,
                                               bool destructive, QString cancelLabel, ConfirmButtons buttons)
{
    auto *dialog = new KitDialog(title, windowOf(context));
    dialog->setMessage(message);
    // A question starts at its cancel, wherever the cancel stands: Enter at once changes nothing.
    KitButton *cancelButton = nullptr;
    KitButton *confirmButton = nullptr;
    if (buttons == ConfirmButtons::Text) {
        cancelButton = dialog->addCancel(cancelLabel);
        confirmButton = new TextButton(confirmLabel);
    } else {
        cancelButton = dialog->addCancel(new TonalButton(cancelLabel.isEmpty() ? KitDialog::cancelLabel() : cancelLabel));
        confirmButton = new FilledButton(confirmLabel);
    }
    confirmButton->setDestructive(destructive);
    dialog->addAction(confirmButton, QDialog::Accepted);
    dialog->setActionsStacked(buttons == ConfirmButtons::FilledOverTonal);
    cancelButton->setFocus(Qt::OtherFocusReason);
    const int result = co_await showOnce(context, dialog);
    co_return result == QDialog::Accepted;
}

QCoro::Task<int> WidgetDialogService::choose(QWidget *context, QString title, QString message, QStringList options)
{
    auto *dialog = new KitDialog(title, windowOf(context));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!message.isEmpty()) {
        auto *text = new TextBlock(message, body);
        text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        column->addWidget(text);
        column->addSpacing(8);
    }
    // Results 0 and 1 are Qt's rejected and accepted: option i closes with 2 + i.
    for (qsizetype i = 0; i < options.size(); ++i) {
        auto *row = new ChoiceRow(options.at(i), QString(), false, body);
        column->addWidget(row);
        QObject::connect(row, &QAbstractButton::clicked, dialog, [dialog, i] { dialog->done(int(2 + i)); });
    }
    dialog->setBody(body);
    dialog->addCancel();
    const int result = co_await showOnce(context, dialog);
    co_return result >= 2 && result - 2 < options.size() ? result - 2 : -1;
}

QCoro::Task<> WidgetDialogService::inform(QWidget *context, QString title, QString message, QString closeLabel)
{
    auto *dialog = new KitDialog(title, windowOf(context));
    dialog->setMessage(message);
    dialog->addAction(new FilledButton(closeLabel.isEmpty() ? u"بستن"_s : closeLabel), QDialog::Accepted);
    co_await showOnce(context, dialog);
}

QCoro::Task<std::optional<int>> WidgetDialogService::sheet(QWidget *context, QString title, QList<SheetChoice> choices)
{
    auto *sheet = new BottomSheet(title, choices, windowOf(context));
    std::optional<int> chosen;
    co_await showOnce(context, sheet, [sheet, &chosen](int answer) {
        if (answer == QDialog::Accepted && sheet->chosenIndex() >= 0)
            chosen = sheet->chosenIndex();
    });
    co_return chosen;
}

} // namespace korvath

/*
 * Puts a question between a refresh button and the reload it runs. A click asks the navigator
 * whether the page has unsaved edits; without them the reload goes on at once, otherwise the
 * dialog's answer decides.
 */
#include "admin_console/user_reload.h"

#include "core/kit/dialog_service.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"

#include <QPointer>

#include <utility>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Both parameters are taken by value, so they live in the coroutine while the dialog is open. The
// page may be destroyed meanwhile, hence the second test of it before reload runs.
QCoro::Task<> reloadAsked(QPointer<QWidget> page, std::function<void()> reload)
{
    const bool go = co_await UserReload::mayGoOn(page, PageNavigator::hasUnsavedChanges(page));
    if (page && go)
        reload();
}

} // namespace

QString UserReload::title()
{
    return u"دریافت بدون ذخیره"_s;
}

QString UserReload::question()
{
    return u"تغییرات ذخیره\u200cنشده از دست می\u200cرود. دوباره دریافت شود؟"_s;
}

QCoro::Task<bool> UserReload::mayGoOn(QWidget *page, bool unsaved)
{
    if (!unsaved)
        co_return true;
    const QString asked = title();
    // Made before it is awaited: g++ 12 destroys temporaries of an awaiting expression twice.
    QCoro::Task<bool> confirming
        = DialogService::current().confirm(page, asked, question(), asked, false, QString(), ConfirmButtons::TonalAndFilled);
    co_return co_await confirming;
}

QAbstractButton *UserReload::makeButton(QWidget *page, const QString &label, std::function<void()> reload)
{
    auto *button = new TonalButton(label);
    button->setIconName(u"round/refresh"_s);
    // With the page as context, the connection ends when the page does.
    QObject::connect(button, &QAbstractButton::clicked, page,
                     [page, reload = std::move(reload)] { reloadAsked(page, reload); });
    return button;
}

} // namespace korvath

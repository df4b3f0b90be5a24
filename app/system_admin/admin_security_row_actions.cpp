#include "core/net/permissions.h"
#include "system_admin/admin_security.h"

#include "admin_console/page_closing.h"
#include "core/kit/dialog_service.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"
#include "system_admin/admin_security_editors.h"
#include "system_admin/security_log_details.h"
#include "system_admin/security_logging_tools.h"
#include "system_admin/system_admin_endpoints.h"
#include "system_admin/temporary_password_dialog.h"

#include <QPointer>

#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The permission a row change needs in the section; 0 where the section offers no such change.
qint64 rowActionPermission(const QString &kind, SecuritySection section)
{
    const bool users = section == SecuritySection::Users;
    qint64 needed = 0;
    if (kind == u"revoke"_s && section == SecuritySection::Sessions)
        needed = Permission::sessionsEnd;
    else if (kind == u"status"_s && users)
        needed = Permission::usersEdit;
    else if (kind == u"reset"_s && users)
        needed = Permission::usersResetPassword;
    else if (kind == u"delete"_s && (users || section == SecuritySection::Roles))
        needed = users ? Permission::usersDelete : Permission::rolesDelete;
    return needed;
}

// The title of the question that confirms a row change.
QString rowActionTitle(const QString &kind, bool users)
{
    QString title;
    if (kind == u"revoke"_s)
        title = u"پایان دادن به نشست"_s;
    else if (kind == u"status"_s)
        title = u"تغییر وضعیت کاربر"_s;
    else if (kind == u"reset"_s)
        title = u"بازنشانی رمز عبور"_s;
    else
        title = u"حذف "_s + (users ? u"کاربر"_s : u"نقش"_s);
    return title;
}

// Where a row change goes and what it sends.
struct RowActionRequest
{
    const Endpoint *endpoint = nullptr;
    QJsonObject body;
};

// A session is named by its id and its user's, an account or a role by its whole-number id.
RowActionRequest rowActionRequest(const QString &kind, bool users, const QJsonObject &row, const std::optional<qint64> &id)
{
    namespace endpoints = system_admin::endpoints;
    const Endpoint *endpoint = nullptr;
    QJsonObject body;
    if (kind == u"revoke"_s) {
        endpoint = &endpoints::sessionRevocation;
        body = {{u"id"_s, row.value(u"id"_s)}, {u"userId"_s, row.value(u"userId"_s)}};
    } else if (kind == u"status"_s) {
        endpoint = &endpoints::userStatusChange;
        body = {{u"id"_s, *id}};
    } else if (kind == u"reset"_s) {
        endpoint = &endpoints::userPasswordReset;
        body = {{u"userId"_s, *id}};
    } else {
        endpoint = users ? &endpoints::userRemoval : &endpoints::roleRemoval;
        body = {{u"id"_s, *id}};
    }
    return {.endpoint = endpoint, .body = body};
}

} // namespace

QCoro::Task<bool> AdminSecurityPage::accountUnchanged(QJsonObject row, bool *failed)
{
    // A status change names no target state: it is held back when the account is seen in
    // another state than the row shows. The reply need not carry the state; without it the
    // change goes as it would without the re-read.
    *failed = true;
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    QPointer<PortalClient> client(api());
    if (!id || !client)
        co_return false;
    const QueryItems query{{u"id"_s, QString::number(*id)}};
    QJsonValue reply;
    try {
        reply = co_await client->read(system_admin::endpoints::user, query);
    } catch (...) {
        co_return false;
    }
    if (!reply.isObject())
        co_return false;
    const QJsonObject account = reply.toObject();
    if (jsonWholeNumber(account.value(u"id"_s)) != id)
        co_return false;
    *failed = false;
    const QJsonValue active = account.value(u"isActive"_s);
    if (!active.isBool())
        co_return true;
    co_return active.toBool() == (row.value(u"isActive"_s) == QJsonValue(true));
}

QCoro::Task<bool> AdminSecurityPage::accountStillAsShown(QJsonObject row)
{
    QPointer<AdminSecurityPage> self(this);
    beginRowAction();
    bool failed = false;
    const bool unchanged = co_await accountUnchanged(row, &failed);
    if (!self)
        co_return false;
    setBusy(false);
    if (!allowed()) {
        rebuild();
        co_return false;
    }
    if (failed) {
        setError(failedMessage());
        rebuild();
        co_return false;
    }
    if (!unchanged) {
        // Read again where the user left the list, the answer in the row.
        keepPlaceOfLastWrite();
        co_await reload();
        if (self && !error()) {
            setError(u"وضعیت این حساب در این فاصله تغییر کرده است؛ فهرست دوباره خوانده شد و تغییری ارسال نشد."_s);
            rebuild();
        }
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AdminSecurityPage::action(QString kind, QJsonObject row)
{
    const bool users = m_section == SecuritySection::Users;
    const qint64 needed = rowActionPermission(kind, m_section);
    if (needed == 0 || !allows(needed) || isBusy() || isUncertain())
        co_return;
    if (kind == u"revoke"_s && row.value(u"canRevoke"_s) != QJsonValue(true))
        co_return;
    // Account and role actions name their record by a whole-number id.
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    if (kind != u"revoke"_s && !id)
        co_return;

    const QString title = rowActionTitle(kind, users);
    const QString consequence = kind == u"reset"_s ? u"رمز قبلی باطل می‌شود و رمز موقت فقط همین‌جا نمایش داده خواهد شد."_s
                                                   : u"این عملیات روی حساب یا دسترسی واقعی اثر می‌گذارد."_s;
    QPointer<AdminSecurityPage> self(this);
    const QString question = rowTitle(row) + u'\n' + consequence;
    const bool confirmed = co_await confirm(title, question);
    if (!self || !confirmed || !allowed())
        co_return;

    if (kind == u"status"_s) {
        const bool asShown = co_await accountStillAsShown(row);
        if (!self || !asShown)
            co_return;
    }

    const RowActionRequest request = rowActionRequest(kind, users, row, id);
    auto password = std::make_shared<QString>();
    Success keep;
    if (kind == u"reset"_s) {
        keep = then([password](const QJsonValue &data) {
            if (data.isString())
                *password = data.toString();
        });
    }
    const bool done = co_await mutate(needed, *request.endpoint, request.body, keep);
    if (!self || !done || !allowed())
        co_return;
    // The list is read again where the user left it.
    if (kind != u"reset"_s) {
        keepPlaceOfLastWrite();
        load();
        co_return;
    }
    if (password->isEmpty()) {
        setError(u"رمز موقت در پاسخ موجود نیست. بازنشانی را بدون بررسی تکرار نکنید."_s);
        rebuild();
        co_return;
    }
    QString shown;
    shown.swap(*password);
    // Behind the password the list stands where the user pressed.
    returnToPlaceOfLastWrite();
    co_await showTemporaryPassword(std::move(shown));
    if (self && allowed()) {
        keepPlaceOfLastWrite();
        load();
    }
}

QCoro::Task<> AdminSecurityPage::showTemporaryPassword(QString password)
{
    // The dialog keeps the only copy from here on.
    auto *dialog = new TemporaryPasswordDialog(std::move(password));
    co_await DialogService::current().showOnce(this, dialog, std::function<void(int)>(), DialogDeletion::AtOnce);
}

QCoro::Task<> AdminSecurityPage::edit(std::optional<QJsonObject> row)
{
    const bool users = m_section == SecuritySection::Users;
    if (!users && m_section != SecuritySection::Roles)
        co_return;
    const qint64 needed = users ? (row ? Permission::usersEdit : Permission::usersAdd)
                                : (row ? Permission::rolesEdit : Permission::rolesAdd);
    if (!allows(needed) || isBusy())
        co_return;
    std::optional<qint64> id;
    if (row) {
        id = jsonWholeNumber(row->value(u"id"_s));
        if (!id)
            co_return;
    }
    auto *editor = new SecurityIdentityEditor(api(), users, id);
    auto saved = std::make_shared<bool>(false);
    connect(editor, &SecurityIdentityEditor::saved, editor, [saved] { *saved = true; });
    QPointer<AdminSecurityPage> self(this);
    const QString route = (users ? u"/panel/security/user"_s : u"/panel/security/role"_s) + u"/edit"_s;
    const PageLeft left = co_await pushAndWait(this, editor, route);
    // After a save whose outcome is unknown the editor sends the user to check the list.
    if (self && (*saved || left.outcomeUnknown) && allowed())
        load();
}

QCoro::Task<> AdminSecurityPage::details(QJsonObject row)
{
    if (m_section != SecuritySection::Logs || !allowed() || isBusy())
        co_return;
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    if (!id)
        co_return;
    auto *page = new SecurityLogDetails(api(), *id);
    const QString route = u"/panel/security/logging/all-logs/details"_s;
    co_await pushAndWait(this, page, route);
}

QCoro::Task<> AdminSecurityPage::openLoggingTools()
{
    if (m_section != SecuritySection::Logs || !allowed() || isBusy())
        co_return;
    QPointer<AdminSecurityPage> self(this);
    auto *page = new SecurityLoggingTools(api());
    const QString route = u"/panel/security/logging/tools"_s;
    co_await pushAndWait(this, page, route);
    if (self && allowed())
        load();
}

} // namespace korvath

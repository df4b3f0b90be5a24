#include "system_admin/security_permissions_page.h"

#include "admin_console/editor_footer.h"
#include "admin_console/reply_values.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "system_admin/security_permission_picker.h"
#include "system_admin/system_admin_endpoints.h"

#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A load that has nothing to do.
QCoro::Task<> permissionsNothing()
{
    co_return;
}

} // namespace

SecurityPermissionsPage::SecurityPermissionsPage(PortalClient *client, QWidget *parent)
    : ConsolePage(client, u"فعال‌سازی دسترسی‌ها"_s, parent)
{
    // The marks as a set, against the active ones loaded; nothing before the first load.
    m_edits = new UnsavedEdits(this, [this] { return m_ready ? UnsavedEdits::idSetSnapshot(m_selection.set().values()) : QByteArray(); });
    setRetry([this] { load(); });
    start();
}

SecurityPermissionsPage::~SecurityPermissionsPage() = default;

void SecurityPermissionsPage::load()
{
    reload();
}

QCoro::Task<> SecurityPermissionsPage::reload()
{
    if (isBusy())
        return permissionsNothing();
    m_ready = false;
    QPointer<PortalClient> client(api());
    const std::function<QCoro::Task<QJsonValue>()> read = [client]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw PortalFailure(invalidReplyText());
        // Both reads are on their way before either is awaited.
        QCoro::Task<QJsonValue> every = client->read(system_admin::endpoints::permissions);
        QCoro::Task<QJsonValue> active = client->read(system_admin::endpoints::activePermissions);
        const QJsonValue all = co_await every;
        const QJsonValue on = co_await active;
        co_return QJsonArray{all, on};
    };
    const std::function<void(const QJsonValue &)> take = [this](const QJsonValue &replies) { apply(replies); };
    return runLoad(read, take, u"دسترسی‌ها دریافت نشد."_s, true);
}

void SecurityPermissionsPage::apply(const QJsonValue &replies)
{
    const QJsonArray both = replies.toArray();
    const QList<QJsonObject> permissions = replyRows(both.at(0));
    if (permissions.size() > permissionListCap)
        throw PortalFailure(invalidReplyText());
    const QSet<qint64> active = activePermissionIds(replyRows(both.at(1)));
    m_permissions = permissions;
    m_active = active;
    m_selection.clear();
    for (const QJsonObject &entry : permissions) {
        if (const std::optional<qint64> id = jsonWholeNumber(entry.value(u"id"_s)); id && active.contains(*id))
            m_selection.insert(*id);
    }
    // Ids active but missing from the full list still count as marked.
    for (qint64 id : active)
        m_selection.insert(id);
    m_ready = true;
    m_pickerStale = true;
    m_edits->reset();
}

QWidget *SecurityPermissionsPage::createBody()
{
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *intro = new TextBlock(u"این تنظیمات سراسری است. برای تخصیص دسترسی به اشخاص از بخش نقش‌ها استفاده کنید."_s);
    column->addWidget(new CardSurface(intro));
    m_picker = new SecurityPermissionPicker(api(), false);
    connect(m_picker, &SecurityPermissionPicker::changed, this, &SecurityPermissionsPage::selectionChanged);
    column->addWidget(m_picker);
    EditorFooter *footer = makeFooter(u"ذخیرهٔ وضعیت دسترسی‌ها"_s, u"round/save"_s, QString());
    connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
    column->addWidget(footer);
    return m_content;
}

void SecurityPermissionsPage::refreshBody()
{
    m_content->setVisible(m_ready);
    if (m_ready && m_pickerStale) {
        m_pickerStale = false;
        m_picker->setPermissions(m_permissions, &m_selection);
    }
    footer()->setState(isBusy(), !isUncertain());
}

void SecurityPermissionsPage::selectionChanged()
{
    m_edits->check();
}

QCoro::Task<> SecurityPermissionsPage::save()
{
    if (!m_ready || isBusy() || isUncertain() || !allows(Permission::fullAccess))
        co_return;
    const QList<QPair<qint64, bool>> changes = permissionChanges(m_picker->tree(), m_active, m_selection.set());
    if (changes.isEmpty())
        co_return;
    QPointer<SecurityPermissionsPage> self(this);
    const QString text = persianDigits(qint64(changes.size()))
        + u" دسترسی در سطح کل سامانه تغییر کند؟ این تغییر بر همهٔ کاربران اثر دارد."_s;
    const QString title = u"اعمال دسترسی‌ها"_s;
    const bool confirmed = co_await confirm(title, text);
    if (!self || !confirmed || !allows(Permission::fullAccess))
        co_return;
    OrderedJson list = OrderedJson::array();
    for (const auto &[id, on] : changes) {
        OrderedJson change = OrderedJson::object();
        change["permissionId"] = id;
        change["isActive"] = on;
        list.push_back(std::move(change));
    }
    OrderedJson body = OrderedJson::object();
    body["permissions"] = std::move(list);
    const bool done = co_await mutateOrdered(Permission::fullAccess, system_admin::endpoints::permissionActivation, body);
    if (!done || !self || !allows(Permission::fullAccess))
        co_return;
    co_await reload();
    if (!self)
        co_return;
    setNotice(u"وضعیت دسترسی‌ها ذخیره شد."_s);
    rebuild();
}

} // namespace korvath

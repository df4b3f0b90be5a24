#include "system_admin/admin_security.h"

#include "admin_console/admin_fact.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/page_closing.h"
#include "admin_console/security_actions.h"
#include "admin_console/security_expansion.h"
#include "admin_console/security_record_header.h"
#include "admin_console/reply_values.h"
#include "admin_console/security_solar_field.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/dialog_service.h"
#include "core/kit/flow_layout.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/account_form_values.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "system_admin/admin_security_editors.h"
#include "system_admin/security_log_details.h"
#include "system_admin/security_logging_tools.h"
#include "system_admin/security_rows.h"
#include "system_admin/temporary_password_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

namespace korvath {

using namespace Qt::StringLiterals;

QWidget *AdminSecurityPage::card(const QJsonObject &row)
{
    auto *surface = new CardSurface;
    QString icon;
    std::optional<QString> subtitle;
    std::optional<bool> active;
    std::optional<int> lines;
    switch (m_section) {
    case SecuritySection::Users:
        icon = u"round/person"_s;
        subtitle = replyText(row.value(u"userName"_s));
        active = row.value(u"isActive"_s) == QJsonValue(true);
        break;
    case SecuritySection::Roles:
        icon = u"outlined/shield"_s;
        break;
    case SecuritySection::Sessions:
        icon = u"round/devices"_s;
        break;
    case SecuritySection::Logs:
        icon = u"round/receipt"_s;
        lines = 3;
        break;
    }
    surface->column()->addWidget(new SecurityRecordHeader(rowTitle(row), icon, subtitle, active, lines));

    switch (m_section) {
    case SecuritySection::Users: {
        const QList<std::tuple<QString, QString, bool>> facts{{u"roles"_s, u"نقش‌ها"_s, false},
                                                              {u"mobile"_s, u"موبایل"_s, true},
                                                              {u"nationalCode"_s, u"کد ملی"_s, true},
                                                              {u"creationSourceTitle"_s, u"روش ثبت‌نام"_s, false}};
        // Absent, null or empty facts are left out; roles read as one joined text.
        for (const auto &[key, label, ltr] : facts) {
            if (AdminFact *fact = presentFact(label, row.value(key), ltr))
                surface->column()->addWidget(fact);
        }
        break;
    }
    case SecuritySection::Sessions:
        surface->column()->addWidget(securityFact(u"نام کاربری"_s, row.value(u"userName"_s), true));
        surface->column()->addWidget(securityFact(u"مرورگر / دستگاه"_s, row.value(u"browser"_s)));
        surface->column()->addWidget(securityFact(u"آدرس IP"_s, row.value(u"ipAddress"_s), true));
        surface->column()->addWidget(new AdminFact(u"شروع نشست"_s, replyDate(row.value(u"startedAtUtc"_s))));
        surface->column()->addWidget(new AdminFact(u"پایان اعتبار"_s, replyDate(row.value(u"expiresAtUtc"_s))));
        break;
    case SecuritySection::Logs:
        surface->column()->addWidget(new AdminFact(
            u"سطح / دسته"_s, replyText(row.value(u"level"_s)) + u" • "_s + replyText(row.value(u"category"_s))));
        surface->column()->addWidget(new AdminFact(u"زمان رویداد"_s, replyDate(row.value(u"timeStamp"_s))));
        break;
    case SecuritySection::Roles:
        break;
    }
    const QList<QAbstractButton *> buttons = rowButtons(row);
    if (!buttons.isEmpty())
        surface->column()->addWidget(new SecurityActions(buttons, m_section == SecuritySection::Users));
    return surface;
}

QList<QAbstractButton *> AdminSecurityPage::rowButtons(const QJsonObject &row)
{
    QList<QAbstractButton *> buttons;
    const bool uncertain = isUncertain();
    const bool shown = row.value(u"showInList"_s) != QJsonValue(false);
    auto add = [&](KitButton *button, const QString &icon, bool enabled, std::function<void()> run) {
        button->setIconName(icon);
        button->setEnabled(enabled);
        connect(button, &QAbstractButton::clicked, this, std::move(run));
        buttons.append(button);
    };
    const bool users = m_section == SecuritySection::Users;
    const bool roles = m_section == SecuritySection::Roles;
    if ((users && allows(1004)) || (roles && allows(1009) && shown))
        add(new TonalButton(u"ویرایش"_s), u"round/edit"_s, true, [this, row] { edit(row); });
    if (users && allows(1004)) {
        const QString label = row.value(u"isActive"_s) == QJsonValue(true) ? u"غیرفعال کردن"_s : u"فعال کردن"_s;
        add(new TonalButton(label), u"round/power_settings_new"_s, !uncertain, [this, row] { action(u"status"_s, row); });
    }
    if (users && allows(1006))
        add(new TonalButton(u"بازنشانی رمز"_s), u"round/key"_s, !uncertain, [this, row] { action(u"reset"_s, row); });
    if ((users && allows(1005)) || (roles && allows(1010) && shown)) {
        auto *remove = new TonalButton(u"حذف"_s);
        remove->setDestructive(true);
        add(remove, u"round/delete"_s, !uncertain, [this, row] { action(u"delete"_s, row); });
    }
    if (m_section == SecuritySection::Sessions && allows(1083) && row.value(u"canRevoke"_s) == QJsonValue(true))
        add(new TonalButton(u"پایان نشست"_s), u"round/logout"_s, !uncertain, [this, row] { action(u"revoke"_s, row); });
    if (m_section == SecuritySection::Logs)
        add(new TonalButton(u"جزئیات رویداد"_s), u"round/manage_search"_s, true, [this, row] { details(row); });
    return buttons;
}

QAbstractButton *AdminSecurityPage::cardButton(QWidget *card, const QString &text)
{
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace korvath

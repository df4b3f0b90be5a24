#include "system_admin/security_row_card.h"

#include "admin_console/action_button_group.h"
#include "admin_console/admin_fact.h"
#include "admin_console/record_card_header.h"
#include "admin_console/reply_values.h"
#include "core/kit/card_surface.h"

#include <QVBoxLayout>

#include <optional>
#include <tuple>

namespace korvath {

using namespace Qt::StringLiterals;

QString securityRowTitle(SecuritySection section, const QJsonObject &row)
{
    QString key;
    switch (section) {
    case SecuritySection::Roles:
        key = u"title"_s;
        break;
    case SecuritySection::Logs:
        key = u"message"_s;
        break;
    default:
        key = u"fullName"_s;
        break;
    }
    const QJsonValue value = row.value(key);
    return replyText(value.isNull() || value.isUndefined() ? row.value(u"userName"_s) : value);
}

QWidget *securityRowCard(SecuritySection section, const QJsonObject &row, const QList<QAbstractButton *> &actions,
                         QWidget *answer)
{
    auto *surface = new CardSurface;
    QString icon;
    std::optional<QString> subtitle;
    std::optional<bool> active;
    std::optional<int> lines;
    switch (section) {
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
    surface->column()->addWidget(new RecordCardHeader(securityRowTitle(section, row), icon, subtitle, active, lines));

    switch (section) {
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
        surface->column()->addWidget(replyFact(u"نام کاربری"_s, row.value(u"userName"_s), true));
        surface->column()->addWidget(replyFact(u"مرورگر / دستگاه"_s, row.value(u"browser"_s)));
        surface->column()->addWidget(replyFact(u"آدرس IP"_s, row.value(u"ipAddress"_s), true));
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
    if (!actions.isEmpty())
        surface->column()->addWidget(new ActionButtonGroup(actions, section == SecuritySection::Users));
    if (answer)
        surface->column()->addWidget(answer);
    return surface;
}

} // namespace korvath

/*
 * Builds the header and the entry rows of the account hub from one profile object, all in the
 * constructor. The texts come from two static helpers, displayName() and handles(), which read the
 * JSON and touch no widget. The rows only forward their clicks to the callbacks in the given
 * actions, so what opens is up to the caller. Afterwards the widget follows theme changes but not
 * the profile or the busy value; a change of those needs a new instance.
 */
#include "account/account_overview.h"

#include "core/kit/icon_row.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/themed_box.h"
#include "core/kit/vesk_pattern.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QString AccountOverview::displayName(const QJsonObject &profile)
{
    const QString display = jsonMemberString(profile, u"displayName"_s).trimmed();
    // Only a missing or null displayName falls back to the user name. A present one wins even when
    // blank: two spaces trim to an empty string, and that is returned.
    if (profile.contains(u"displayName"_s) && !profile.value(u"displayName"_s).isNull())
        return display;
    return jsonMemberString(profile, u"userName"_s).trimmed();
}

QString AccountOverview::handles(const QJsonObject &profile)
{
    QStringList parts;
    const QString user = jsonMemberString(profile, u"userName"_s).trimmed();
    // The @ is added only where the name lacks it, so "sara" and "@sara" both become "@sara".
    // Empty parts are skipped, which leaves no stray separator.
    if (!user.isEmpty())
        parts.append(user.startsWith(u'@') ? user : u'@' + user);
    // A phone number is read, not code: Persian digits like every number shown.
    const QString mobile = jsonMemberString(profile, u"mobile"_s).trimmed();
    if (!mobile.isEmpty())
        parts.append(persianDigits(mobile));
    return parts.join(u"  |  "_s);
}

AccountOverview::AccountOverview(const QJsonObject &profile, bool busy, QWidget *avatar, Actions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"account-overview"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *header = new RoundedSurface({.fill = [](const Theme &theme) { return theme.colors.primaryContainer; },
                                       .outline = [](const Theme &theme) { return theme.colors.primary; },
                                       .radius = 22});
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *inside = new QVBoxLayout(content);
    inside->setContentsMargins(18, 22, 18, 20);
    inside->setSpacing(8);
    if (avatar)
        inside->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *name = new TextBlock(displayName(profile));
    name->setTextStyle(TextStyle{22, QFont::Bold, 1.5});
    name->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
    name->setAlignment(Qt::AlignCenter);
    inside->addWidget(name);
    auto *handleLine = new TextBlock(handles(profile));
    handleLine->setObjectName(u"account-handles"_s);
    handleLine->setTextStyle(currentTheme().bodySmall);
    // Left to right, so that the @ stays before the name and the two handles keep their order in a
    // right-to-left window.
    handleLine->setTextDirection(Qt::LeftToRight);
    handleLine->setAlignment(Qt::AlignCenter);
    handleLine->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
    // Hidden once it has its parent: shown without one it would open as a window of its own.
    inside->addWidget(handleLine);
    handleLine->setVisible(!handleLine->text().isEmpty());
    // VeskPattern is handed a plain colour, not a function of the theme, so the handler below
    // works it out again on each theme change. The opacities, 0.12 for a dark theme and 0.09 for a
    // light one, stand in both places and have to match.
    QColor pattern = currentTheme().colors.onPrimaryContainer;
    pattern.setAlphaF(currentTheme().dark ? 0.12 : 0.09);
    auto *patterned = new VeskPattern(pattern, content);
    headerColumn->addWidget(patterned);
    // With patterned as the context object the connection ends when it is destroyed, so the
    // captured pointer is not used after that.
    connect(&ThemeController::instance(), &ThemeController::themeChanged, patterned, [patterned] {
        QColor colour = currentTheme().colors.onPrimaryContainer;
        colour.setAlphaF(currentTheme().dark ? 0.12 : 0.09);
        patterned->setColor(colour);
    });
    column->addWidget(header);

    struct EntryDescription
    {
        QString title;
        QString icon;
        std::function<void()> action;
    };
    // Capturing by reference holds because the lambda is called only inside this constructor.
    auto addGroup = [&](const QList<EntryDescription> &descriptions) {
        auto *group = new RoundedSurface(outlinedLook(18, [](const Theme &t) { return t.colors.surfaceContainerLow; }));
        auto *groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 6, 0, 6);
        groupColumn->setSpacing(0);
        for (qsizetype i = 0; i < descriptions.size(); ++i) {
            // Dividers go between rows only: three rows get two, a single row gets none.
            if (i > 0) {
                auto *divider = new ThemedBox([](const Theme &theme) { return theme.divider; });
                divider->setFixedHeight(1);
                groupColumn->addWidget(divider);
            }
            // Icon, title and a chevron pointing left (not mirrored).
            auto *entry = new IconRow(descriptions.at(i).title, descriptions.at(i).icon);
            entry->setEndIcon(u"round/chevron_left"_s, [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
            entry->setEnabled(!busy);
            // Copied into the handler, since the list of descriptions is gone by the time of a
            // click. The check inside is needed because calling an empty std::function throws.
            const std::function<void()> action = descriptions.at(i).action;
            connect(entry, &QAbstractButton::clicked, this, [action] {
                if (action)
                    action();
            });
            groupColumn->addWidget(entry);
            m_entries.append(entry);
        }
        column->addWidget(group);
    };
    // The order of these calls and of the items in them is the order that entries() returns.
    addGroup({{u"حساب کاربری"_s, u"round/person"_s, actions.onProfile},
              {u"تغییر رمز عبور"_s, u"round/lock"_s, actions.onPassword},
              {u"ورود و خروج‌های من"_s, u"round/history"_s, actions.onHistory}});
    addGroup({{u"تنظیمات"_s, u"round/tune"_s, actions.onSettings}});
}

} // namespace korvath

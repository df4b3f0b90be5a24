#include "account/account_overview.h"

#include "account/account_card.h"
#include "core/kit/icons.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/themed_box.h"
#include "core/kit/vesk_pattern.h"
#include "core/text/persian_format.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QString overviewText(const QJsonObject &profile, const QString &key)
{
    const QJsonValue value = profile.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

// One entry: icon, title and a chevron pointing left (not mirrored).
class OverviewEntry : public QAbstractButton
{
public:
    OverviewEntry(const QString &title, const QString &icon) : m_icon(icon)
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override { return QSize(300, qMax(56, qRound(56 * textScaleOf(this)))); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            update();
        return QAbstractButton::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = currentTheme();
        if (isEnabled() && (underMouse() || isDown() || hasFocus()))
            painter.fillRect(rect(), blendOver(theme.colors.surfaceContainerLow, theme.colors.primary, isDown() ? 0.12 : 0.06));
        const QColor ink = isEnabled() ? theme.colors.onSurface : theme.disabledForeground;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int icon = 22;
        const int margin = 16;
        const QRect iconBox(rtl ? width() - margin - icon : margin, (height() - icon) / 2, icon, icon);
        painter.drawPixmap(iconBox, iconPixmap(m_icon, isEnabled() ? theme.colors.primary : theme.disabledForeground, icon,
                                               devicePixelRatioF()));
        const int chevron = 20;
        const QRect chevronBox(rtl ? margin : width() - margin - chevron, (height() - chevron) / 2, chevron, chevron);
        painter.drawPixmap(chevronBox, iconPixmap(u"round/chevron_left"_s, theme.colors.onSurfaceVariant, chevron, devicePixelRatioF()));
        painter.setPen(ink);
        painter.setFont(theme.bodyLarge.font());
        const int start = margin + icon + 14;
        const int end = margin + chevron + 8;
        const QRect label = rtl ? QRect(end, 0, width() - start - end, height()) : QRect(start, 0, width() - start - end, height());
        painter.drawText(label, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
    }

private:
    QString m_icon;
};

// The header card in the brand colours, under the supporter pattern.
class OverviewHeader : public QWidget
{
public:
    OverviewHeader()
    {
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = currentTheme();
        painter.setPen(QPen(theme.colors.primary, 1));
        painter.setBrush(theme.colors.primaryContainer);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    }
};

} // namespace

QString AccountOverview::displayName(const QJsonObject &profile)
{
    const QString display = overviewText(profile, u"displayName"_s);
    if (profile.contains(u"displayName"_s) && !profile.value(u"displayName"_s).isNull())
        return display;
    return overviewText(profile, u"userName"_s);
}

QString AccountOverview::handles(const QJsonObject &profile)
{
    QStringList parts;
    const QString user = overviewText(profile, u"userName"_s);
    if (!user.isEmpty())
        parts.append(user.startsWith(u'@') ? user : u'@' + user);
    // A phone number is read, not code: Persian digits like every number shown.
    const QString mobile = overviewText(profile, u"mobile"_s);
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

    auto *header = new OverviewHeader;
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
    handleLine->setTextDirection(Qt::LeftToRight);
    handleLine->setAlignment(Qt::AlignCenter);
    handleLine->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
    handleLine->setVisible(!handleLine->text().isEmpty());
    inside->addWidget(handleLine);
    QColor pattern = currentTheme().colors.onPrimaryContainer;
    pattern.setAlphaF(currentTheme().dark ? 0.12 : 0.09);
    auto *patterned = new VeskPattern(pattern, content);
    headerColumn->addWidget(patterned);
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
    auto addGroup = [&](const QList<EntryDescription> &descriptions) {
        auto *group = new AccountCard([](const Theme &t) { return t.colors.surfaceContainerLow; }, 18);
        auto *groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 6, 0, 6);
        groupColumn->setSpacing(0);
        for (qsizetype i = 0; i < descriptions.size(); ++i) {
            if (i > 0) {
                auto *divider = new ThemedBox([](const Theme &theme) { return theme.divider; });
                divider->setFixedHeight(1);
                groupColumn->addWidget(divider);
            }
            auto *entry = new OverviewEntry(descriptions.at(i).title, descriptions.at(i).icon);
            entry->setEnabled(!busy);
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
    addGroup({{u"حساب کاربری"_s, u"round/person"_s, actions.onProfile},
              {u"تغییر رمز عبور"_s, u"round/lock"_s, actions.onPassword},
              {u"ورود و خروج‌های من"_s, u"round/history"_s, actions.onHistory}});
    addGroup({{u"تنظیمات"_s, u"round/tune"_s, actions.onSettings}});
}

} // namespace korvath

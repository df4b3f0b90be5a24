/*
 * Builds a notice card in one go: the constructor makes the badge and texts, lays them out in a
 * row and takes in the caller's action; nothing here changes them later.
 */
#include "core/kit/portal_notice.h"

#include "core/kit/icon_view.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

PortalNotice::PortalNotice(const QString &icon, const QString &title, std::optional<QString> message,
                           QWidget *action, QWidget *parent)
    : RoundedSurface(outlinedLook(16), parent),
      m_badge(new IconView(icon, 24, [](const Theme &theme) { return theme.colors.onPrimaryContainer; }, this)),
      m_title(new TextBlock(title, this)), m_action(action)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_badge->setBadge(44, [](const Theme &theme) { return theme.colors.primaryContainer; });

    // The style is a copy, so the bold weight stays with this title and leaves the theme's own
    // style as it was.
    TextStyle titleStyle = currentTheme().titleMedium;
    titleStyle.weight = QFont::Bold;
    m_title->setTextStyle(titleStyle);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Centred beside the badge by stretches, not by the layout's alignment: an aligned layout
    // keeps the height of its texts' one-line size and cuts every wrapped line after the first.
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addStretch(1);
    column->addWidget(m_title);
    // Only an absent message leaves the block out: an empty string still gets one, and
    // messageBlock() is then not null.
    if (message) {
        m_message = new TextBlock(*message, this);
        m_message->setTextStyle(currentTheme().bodyMedium);
        m_message->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        column->addWidget(m_message);
    }
    column->addStretch(1);
    row->addLayout(column, 1);
    if (action) {
        // The card becomes the action's parent, so it deletes the action with itself.
        action->setParent(this);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
}

} // namespace korvath

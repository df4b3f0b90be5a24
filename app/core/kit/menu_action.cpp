/*
 * Shows an icon button while a chrome stands above the widget and shrinks to an empty size
 * otherwise. refresh runs at construction and on each call from the watch, and asks for the chrome
 * afresh.
 */
#include "core/kit/menu_action.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"

namespace korvath {

MenuAction::MenuAction(QWidget *parent)
    : QWidget(parent), m_button(new IconButton(QStringLiteral("round/menu"), QStringLiteral("منوی اصلی"), this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // Looked up at the click, so no pointer to a chrome is kept across moves in the tree.
        if (PortalPageChrome *chrome = PortalPageChrome::maybeOf(this))
            chrome->openMenu();
    });
    PortalPageChrome::watch(this, [this] { refresh(); });
    refresh();
}

bool MenuAction::isAvailable() const
{
    return PortalPageChrome::maybeOf(this) != nullptr;
}

void MenuAction::setIconColor(ThemeColor color)
{
    m_button->setIconColor(std::move(color));
}

void MenuAction::refresh()
{
    const bool available = isAvailable();
    m_button->setVisible(available);
    m_button->move(0, 0);
    updateGeometry();
}

QSize MenuAction::sizeHint() const
{
    return isAvailable() ? m_button->sizeHint() : QSize(0, 0);
}

} // namespace korvath

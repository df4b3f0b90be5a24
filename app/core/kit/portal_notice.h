#pragma once

#include "core/kit/rounded_surface.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvath {

class IconView;
class TextBlock;

// An empty or informative state: a full-width surface card with a round icon badge, the title,
// the optional message and the optional action last. No live region: screen readers read the
// texts in order.
class PortalNotice : public RoundedSurface
{
    Q_OBJECT

public:
    PortalNotice(const QString &icon, const QString &title, std::optional<QString> message = std::nullopt,
                 QWidget *action = nullptr, QWidget *parent = nullptr);

    IconView *badge() const { return m_badge; }
    TextBlock *titleBlock() const { return m_title; }
    // Null without a message.
    TextBlock *messageBlock() const { return m_message; }
    QWidget *action() const { return m_action; }

private:
    IconView *m_badge;
    TextBlock *m_title;
    TextBlock *m_message = nullptr;
    QPointer<QWidget> m_action;
};

} // namespace korvath

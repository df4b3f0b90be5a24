#pragma once

#include "core/kit/shaped_dialog.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>

namespace korvath {

class DataSection;
class PortalClient;

// The invitation's vote dialog: a branded title band "ستارهٔ بازی از نگاه شما" with a close
// button, the two teams, a line of invitation, and the vote panel of the match, whose players
// and closing instant come from "Fixture/GetClubMatch". A vote runs onVoted; the dialog stays.
// Like the kit's dialogs it lies centred inside its window: 480 wide where the window leaves
// room for it, and never taller than the window; what does not fit scrolls.
class PlayerVoteDialog : public ShapedDialog
{
    Q_OBJECT

public:
    PlayerVoteDialog(PortalClient *client, QJsonObject invitation, std::function<void()> onVoted, QWidget *parent = nullptr);

    QJsonObject invitation() const { return m_invitation; }
    DataSection *section() const { return m_section; }

    static QString title();
    static constexpr int contentWidth = 480;

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Sizes the dialog for its content and its window, centred over the window.
    void fitToWindow();

    QJsonObject m_invitation;
    DataSection *m_section;
};

} // namespace korvath

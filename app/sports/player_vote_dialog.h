#pragma once

#include "core/kit/shaped_dialog.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>

class QScrollArea;

namespace korvath {

class DataSection;
class PortalClient;

// The invitation's vote dialog: a branded title band "ستارهٔ بازی از نگاه شما" with a close
// button, the two teams, a line of invitation, and the vote panel of the match, whose players
// and closing instant come from sports::endpoints::clubMatch. A vote runs onVoted; the dialog stays.
// Like the kit's dialogs it lies centred inside its window: 480 wide where the window leaves
// room for it, as tall as its content up to the window's room; what does not fit scrolls.
class PlayerVoteDialog : public ShapedDialog
{
    Q_OBJECT

public:
    PlayerVoteDialog(PortalClient *client, QJsonObject invitation, std::function<void()> onVoted, QWidget *parent = nullptr);

    QJsonObject invitation() const { return m_invitation; }
    DataSection *section() const { return m_section; }
    QScrollArea *scrollArea() const { return m_scroll; }

    static QString title();
    static constexpr int contentWidth = 480;
    // The scrolling list keeps this much from the dialog's sides and bottom edge, inside the
    // rounded corners; its content keeps bodyMargin from the sides in all.
    static constexpr int listInset = 6;
    static constexpr int bottomInset = 18;
    static constexpr int bodyMargin = 18;
    // The list's least height where the window has room for it, so that the dialog keeps its
    // size from the loading view to the players.
    static constexpr int listHeightAtLeast = 360;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Sizes the dialog for its content and its window, centred over the window.
    void fitToWindow() override;

private:
    QJsonObject m_invitation;
    DataSection *m_section;
    QWidget *m_band;
    QWidget *m_body;
    QScrollArea *m_scroll;
};

} // namespace korvath

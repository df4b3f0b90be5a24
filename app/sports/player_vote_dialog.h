#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPointer>

#include <functional>

namespace korvath {

class DataSection;
class PortalClient;

// The invitation's vote dialog: a branded title band "ستارهٔ بازی از نگاه شما" with a close
// button, the two teams, a line of invitation, and the vote panel of the match, whose players
// and closing instant come from "Fixture/GetClubMatch". A vote runs onVoted; the dialog stays.
class PlayerVoteDialog : public QDialog
{
    Q_OBJECT

public:
    PlayerVoteDialog(PortalClient *client, QJsonObject invitation, std::function<void()> onVoted, QWidget *parent = nullptr);

    QJsonObject invitation() const { return m_invitation; }
    DataSection *section() const { return m_section; }

    static QString title();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QJsonObject m_invitation;
    DataSection *m_section;
};

} // namespace korvath

#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class FocusHints;
class PortalClient;
class PortalNotice;
class RequestState;
class ShareholdingIdentity;

// The shareholders' menu: the private message button and one tile per published record kind.
class CorporateMenu : public QWidget
{
    Q_OBJECT

public:
    explicit CorporateMenu(PortalClient *client, QWidget *parent = nullptr);

    // (record kind, tile title), in display order.
    static const QList<QPair<int, QString>> &tiles();

    QAbstractButton *messageButton() const { return m_message; }
    const QList<QAbstractButton *> &tileButtons() const { return m_tiles; }

private:
    QPointer<PortalClient> m_client;
    QAbstractButton *m_message;
    QList<QAbstractButton *> m_tiles;
};

// The shareholding tab: the user's shareholding records and the menu below them.
class HoldingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit HoldingsPage(PortalClient *client, QWidget *parent = nullptr);

    bool loadedOnce() const { return m_loadedOnce; }
    // While loading or after a failure; null once the list is shown.
    RequestState *requestState() const { return m_state; }
    const QList<ShareholdingIdentity *> &cards() const { return m_cards; }
    PortalNotice *emptyNotice() const { return m_notice; }
    CorporateMenu *menu() const { return m_menu; }

    // Starts a new holdings request (the retry of a failed one).
    void retry();

Q_SIGNALS:
    // The request finished, with the list or a failure.
    void settled();

private:
    static QCoro::Task<> follow(QPointer<HoldingsPage> self, int generation, QCoro::Task<QList<QJsonObject>> request);
    void settle(int generation, std::optional<QList<QJsonObject>> holdings, std::exception_ptr error);
    void show(QWidget *content);
    QWidget *buildList(const QList<QJsonObject> &holdings);

    QPointer<PortalClient> m_client;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_current;
    FocusHints *m_hints = nullptr;
    LoadGeneration m_loads;
    bool m_loadedOnce = false;
    RequestState *m_state = nullptr;
    QList<ShareholdingIdentity *> m_cards;
    PortalNotice *m_notice = nullptr;
    CorporateMenu *m_menu = nullptr;
};

} // namespace korvath

#pragma once

#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "sample_api.h"
#include "test_paths.h"

#include "await_task.h"
#include "sample_fixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace korvath::test {

// The stand-in serving the settings sections, the bots' webhooks, the releases (in the store the
// update service reads) and the installation report, with the console's lookups; tokens signed
// so that its permission checks apply; scripted dialogs and a shown navigator 460 wide.
struct SettingsFixture : SampleFixture
{
    explicit SettingsFixture(int height = 1600)
        : SampleFixture({.install =
                             [](devserver::SampleApi &samples, QString *error) {
                                 return devserver::installAdminSamples(samples, error)
                                        && devserver::installAccountSamples(samples, error)
                                        && devserver::installSystemSettingsSamples(samples, error);
                             },
                         .window = {460, height}})
    {
    }

    // Pushes a page and waits until it is ready; widgets put into a shown layout are shown on
    // the next turn of the event loop, which this takes too.
    template<typename Page, typename Ready>
    Page *push(Page *page, const QString &route, Ready ready)
    {
        navigator->push(page, route);
        if (!waitUntil([&] { return ready(page); }))
            qWarning("the page did not load in time");
        QCoreApplication::processEvents();
        return page;
    }

    // Signs in again as the same account (the same session id) with other permissions.
    void resign(const QSet<qint64> &permissions)
    {
        const QString sid = portal->client->currentOwnerKey().value_or(devserver::DevTokens::newSid());
        const QDateTime expires = portal->clock.now().addSecs(3600);
        const devserver::DevTokens::Claims claims{QStringLiteral("reader"), sid, permissions, expires};
        const QJsonObject tokens{{QStringLiteral("accessToken"), samples->tokens().issue(claims)},
                                 {QStringLiteral("refreshToken"), QString(QStringLiteral("refresh-") + devserver::DevTokens::newSid())},
                                 {QStringLiteral("expiresAt"), expires.toSecsSinceEpoch()}};
        portal->storedSession = PortalFixture::accountRecord(tokens);
        await(portal->client->restore());
    }

    // The requests of an action, and the last one's body as sent.
    QList<devserver::RecordedRequest> sent(const QString &action) const
    {
        return portal->server.requestsTo(PortalFixture::api(action));
    }
    int count(const QString &action) const { return portal->server.requestCount(PortalFixture::api(action)); }

};

// The other test classes of this program.
QObject *makeSectionsTest();
QObject *makePagesTest();

} // namespace korvath::test

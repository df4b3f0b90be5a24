#pragma once

#include "core/kit/page_navigator.h"
#include "sample_api.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLineEdit>

#include <memory>

namespace korvath::test {

// The stand-in serving the security administration's sample records, tokens signed so that
// its permission checks apply, scripted dialogs, and a shown navigator (460 wide) whose root
// the pages are pushed above.
struct SecurityFixture
{
    explicit SecurityFixture(int height = 1600)
    {
        portal = std::make_unique<PortalFixture>();
        samples = std::make_unique<devserver::SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
        QString error;
        if (!devserver::installSystemAdminSamples(*samples, &error))
            qFatal("security samples: %s", qPrintable(error));
        samples->install(portal->server);
        portal->signer = &samples->tokens();
        dialogs = std::make_unique<ScriptedDialogs>();
        navigator = std::make_unique<PageNavigator>();
        navigator->setRoot(new QWidget);
        navigator->resize(460, height);
        navigator->show();
    }

    ~SecurityFixture()
    {
        navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogs.reset();
        portal.reset();
        samples.reset();
    }

    // Signs in as a named account of the stand-in ("staff" is account 1 of its list) with
    // these permissions; the console itself needs 1078 unless 1000 is among them.
    QJsonObject signIn(const QSet<qint64> &permissions, const QString &userName = QStringLiteral("staff"))
    {
        portal->signIn(permissions);
        const QJsonObject tokens = portal->issueTokens(permissions, 3600, userName);
        portal->storedSession = PortalFixture::accountRecord(tokens);
        await(portal->client->restore());
        return tokens;
    }

    // Another account signs in while the pages stay open.
    void switchAccount(const QSet<qint64> &permissions)
    {
        const QJsonObject tokens = portal->issueTokens(permissions, 3600, QStringLiteral("other"));
        portal->storedSession = PortalFixture::accountRecord(tokens);
        await(portal->client->restore());
    }

    template<typename Page>
    Page *open(Page *page, const QString &route = QStringLiteral("/panel/security/test"))
    {
        navigator->push(page, route);
        return page;
    }

    devserver::DevServer &server() { return portal->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    int count(const QString &action) { return server().requestCount(api(action)); }
    // The raw body of the last request to an action.
    QByteArray lastBody(const QString &action) { return server().requestsTo(api(action)).last().body; }
    QJsonObject lastJson(const QString &action) { return server().requestsTo(api(action)).last().jsonBody(); }

    std::unique_ptr<PortalFixture> portal;
    std::unique_ptr<devserver::SampleApi> samples;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<PageNavigator> navigator;
};

} // namespace korvath::test

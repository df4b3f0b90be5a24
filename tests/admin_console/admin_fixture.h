#pragma once

#include "core/kit/page_navigator.h"
#include "sample_admin.h"
#include "test_paths.h"

#include "portal_fixture.h"
#include "scripted_dialogs.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace korvath::test {

// The stand-in serving the console's sample content, tokens signed so that its permission
// checks apply, scripted dialogs, and a shown navigator (460 wide) to push pages on.
struct AdminFixture
{
    explicit AdminFixture(int height = 1600)
    {
        portal = std::make_unique<PortalFixture>();
        samples = std::make_unique<devserver::SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
        QString error;
        if (!devserver::installAdminSamples(*samples, &error))
            qFatal("admin samples: %s", qPrintable(error));
        samples->install(portal->server);
        portal->signer = &samples->tokens();
        dialogs = std::make_unique<ScriptedDialogs>();
        navigator = std::make_unique<PageNavigator>();
        navigator->resize(460, height);
    }

    ~AdminFixture()
    {
        navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogs.reset();
        portal.reset();
        samples.reset();
    }

    std::unique_ptr<PortalFixture> portal;
    std::unique_ptr<devserver::SampleApi> samples;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<PageNavigator> navigator;
};

} // namespace korvath::test

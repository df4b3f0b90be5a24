#pragma once

#include "core/kit/page_navigator.h"
#include "shell/portal_app.h"

#include "portal_fixture.h"

#include <QTest>

#include <memory>

namespace korvath::test {

// The portal's window at the desktop size, shown and active, once its start-up cover has
// lifted: until then it takes no input. The window is the test's to keep.
inline PortalApp *startedPortalApp(PortalFixture &fixture, std::unique_ptr<QWidget> &window)
{
    auto *app = new PortalApp(fixture.client.get(), fixture.settings.get());
    window.reset(app);
    app->resize(460, 740);
    app->show();
    app->activateWindow();
    if (!QTest::qWaitForWindowActive(app, korvath::test::waitCapMs))
        qWarning("the window did not become active");
    if (!korvath::test::waitUntil([app] { return !app->shell()->restoring() && app->navigator()->isEnabled(); }))
        qWarning("the start-up cover did not lift");
    return app;
}

} // namespace korvath::test

#pragma once

#include "account/profile_page.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_mark.h"
#include "shell/area_hooks.h"
#include "shell/portal_app.h"
#include "shell/portal_bottom_bar.h"

#include "await_task.h"
#include "demo_stand_in.h"
#include "nothing_under_way.h"
#include "out_of_view.h"
#include "portal_fixture.h"
#include "press_sweep.h"
#include "shown_widgets.h"
#include "started_portal_app.h"
#include "wait_until.h"

#include <QApplication>
#include <QJsonObject>
#include <QScopeGuard>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvath::test {

// The started client over the stand-in's sample content, signed in as a full administrator, for
// the tests that press a control in the shell and then ask where the keyboard landed. One window
// at a time: open() starts it anew.
class PressedShell
{
public:
    PressedShell()
    {
        installAreaHooks();
        m_fixture = std::make_unique<PortalFixture>();
        m_standIn.emplace(*m_fixture);
        m_fixture->signIn({1000});
    }

    ~PressedShell()
    {
        m_window.reset();
        m_standIn->vantra.reset();
        m_fixture.reset();
        m_standIn.reset();
    }

    PortalFixture &fixture() const { return *m_fixture; }
    devserver::DevVantra &shortNews() const { return *m_standIn->vantra; }
    PortalApp *app() const { return m_app; }
    PortalShell *shell() const { return m_app->shell(); }
    QWidget *window() const { return m_window.get(); }
    void close() { m_window.reset(); }

    // Nothing is under way and the layouts have settled.
    bool calm()
    {
        const bool quiet = waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get(), m_window.get()});
        settleLayouts();
        return quiet;
    }

    // A window started anew, `show` run on its shell (a page pushed on its content, or a tab
    // chosen; false when it could not), and the page on top once it has everything it asked for
    // and takes input; null when it never does.
    QWidget *open(const std::function<bool(PortalShell *)> &show, bool pushed = true)
    {
        m_app = startedPortalApp(*m_fixture, m_window);
        PortalShell *portal = shell();
        if (!show(portal))
            return nullptr;
        if (!waitUntil([&] { return portal->contentPushed() == pushed && portal->contentNavigator()->top(); }) || !calm())
            return nullptr;
        QWidget *top = portal->contentNavigator()->top();
        return waitUntil([top] { return top->isEnabled(); }) ? top : nullptr;
    }

    // Presses the control as a keyboard user does, from the control itself.
    static void press(QWidget *control, Qt::Key key)
    {
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, key);
    }

    // The same once the control is in view, as the keyboard brings it.
    static void pressInView(QWidget *control, Qt::Key key)
    {
        bringIntoView(control);
        settleLayouts();
        press(control, key);
    }

    // Waits for the focus to land on what `expected` finds, shown and enabled, in view and clear
    // of the bottom bar, marked when the keyboard put it there; says what is wrong with it when
    // it never does.
    QString landingFault(const std::function<QWidget *()> &expected, bool marked = true)
    {
        QWidget *bottomArea = shell()->bottomBar()->parentWidget();
        const auto fault = [&]() -> QString {
            QWidget *focused = QApplication::focusWidget();
            QWidget *wanted = expected();
            if (!focused)
                return QStringLiteral("the focus went nowhere");
            if (!wanted)
                return QStringLiteral("nothing to find where the focus should be; it is on ") + PressSweep::named(focused);
            if (focused != wanted)
                return QStringLiteral("the focus is on %1, not on %2").arg(PressSweep::named(focused), PressSweep::named(wanted));
            if (!focused->isVisible() || !focused->isEnabled())
                return QStringLiteral("the focused control is hidden or disabled");
            if (marked && FocusMarks::markedControl() != focused)
                return QStringLiteral("the focused control shows no ring");
            if (const QString out = outOfView(focused); !out.isEmpty())
                return out;
            if (rectInWindow(focused).intersects(rectInWindow(bottomArea)))
                return QStringLiteral("the focused control lies under the bottom bar");
            return {};
        };
        if (waitUntil([&] { return calm() && fault().isEmpty(); }))
            return {};
        return fault();
    }

    // No vote for the best player opens its dialog over a page by itself, until the fixture's
    // own answer is back.
    void silenceVoteInvitation()
    {
        m_fixture->server.reply("POST", invitationPath(), devserver::DevReply::json(QJsonObject()));
    }
    void restoreVoteInvitation() { m_fixture->server.route("POST", invitationPath(), {}); }

    // For one row: the stand-in's own member signed in, its profile (and what hangs on it) as the
    // stand-in keeps it rather than the one the fixture answers, signed in before the window
    // starts so that its check of the session finds the member, and no vote for the best player
    // opening over a page meanwhile. The administrator is back once the row ends, however it
    // ends. `unchecked`: the member's contacts still to check ("isEmailVerified",
    // "isMobileVerified"), as the row finds them.
    [[nodiscard]] auto asStandInMember(const QStringList &unchecked = {})
    {
        PortalFixture *fixture = m_fixture.get();
        {
            devserver::SampleApi &samples = *fixture->samples;
            QMutexLocker lock(&samples.stateLock());
            devserver::SampleMember *demo = samples.accounts().find(QStringLiteral("demo"));
            for (const QString &contact : unchecked) {
                if (demo)
                    demo->profile.insert(contact, false);
            }
        }
        fixture->server.route("GET", PortalFixture::api(QStringLiteral("Authentication/GetProfile")), {});
        silenceVoteInvitation();
        await(fixture->client->endLocalSession());
        await(fixture->client->loginInvisible(QStringLiteral("demo"), QStringLiteral("korvath-demo")));
        return qScopeGuard([this, fixture] {
            restoreVoteInvitation();
            fixture->signIn({1000});
        });
    }

    // The signed-in member's profile in a window started anew, once its form takes input; null
    // when it never does.
    ProfilePage *openProfile()
    {
        PortalClient *client = m_fixture->client.get();
        auto *page = qobject_cast<ProfilePage *>(open([client](PortalShell *portal) {
            portal->contentNavigator()->push(new ProfilePage(client), QStringLiteral("/profile"));
            return true;
        }));
        return page && waitUntil([page] { return !page->isLoading() && page->formUsable(); }) ? page : nullptr;
    }

    static QRect rectInWindow(const QWidget *widget) { return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()); }

private:
    static QString invitationPath() { return PortalFixture::api(QStringLiteral("Fixture/GetPlayerVoteInvitation")); }

    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    PortalApp *m_app = nullptr;
};

} // namespace korvath::test

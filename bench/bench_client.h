#pragma once

// A client as the application builds it, with the stores of bench_host_stubs.h; its sign-in by
// password against the stand-in; its window; and the UI thread's event loop run until
// something holds.

#include "bench_host_stubs.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/native_session_vault.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QWidget>

#include <exception>
#include <memory>

namespace korvath::bench {

struct BenchClient
{
    NoTokens tokens;
    NoTheme theme;
    NativeSessionVault native;
    BiometricSessionVault vault{&native, &tokens};
    AppSettings settings{&theme, &vault};
    PortalClient client{&vault, &settings};
};

// The client's window, 460 × 740, with a navigator over an empty root for the page a bench
// pushes, shown.
struct BenchWindow
{
    BenchWindow()
    {
        window.resize(460, 740);
        navigator->resize(window.size());
        navigator->setRoot(new QWidget);
        window.show();
    }

    QWidget window;
    PageNavigator *navigator = new PageNavigator(&window);
};

// Runs the event loop until the condition holds or the time is up; whether it held.
template<typename Condition>
bool waitFor(Condition condition, int ms = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Signs in by password, under the proof of work the stand-in asks for; whether it did within
// `ms`.
inline bool signInAs(PortalClient &client, const QString &userName, const QString &password, int ms = 120000)
{
    struct Outcome
    {
        bool done = false;
        std::exception_ptr failure;
    };
    // Shared with the sign-in, which may outlive a wait that ran out.
    const auto outcome = std::make_shared<Outcome>();
    [](PortalClient *client, QString userName, QString password, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        try {
            co_await client->loginInvisible(userName, password);
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        outcome->done = true;
    }(&client, userName, password, outcome);
    return waitFor([&outcome] { return outcome->done; }, ms) && !outcome->failure;
}

} // namespace korvath::bench

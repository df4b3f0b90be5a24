#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace korvath::test {

// Whether the session bus is the one scripts/with-keyring started its throw-away keyring on
// (scripts/test runs the suite there): the tests that write into a keyring run only there, never
// against a user's own. Every test program has a temporary home, so the home tells nothing.
inline bool insideThrowawayKeyring()
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return !bus.isEmpty() && qgetenv("KORVATH_THROWAWAY_KEYRING_BUS") == bus;
}

} // namespace korvath::test

#pragma once

#include <QCoreApplication>

namespace korvath::test {

// Lets queued work run: a few turns of the event loop, without waiting for anything.
inline void pumpEvents(int turns = 8)
{
    for (int turn = 0; turn < turns; ++turn)
        QCoreApplication::processEvents();
}

} // namespace korvath::test

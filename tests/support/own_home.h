#pragma once

#include <QTemporaryDir>

namespace korvath::test {

// A home of the program's own: its settings (the preference store's file among them), data and
// cache, in a temporary folder removed when the program ends. Every test program makes one first
// thing in main(), before the application and anything that reads a path (QSettings keeps the
// folders it first read), so that whoever starts it, by hand, under CTest, again and again or as
// two copies in one home, no run finds what another left or leaves anything behind. A child the
// program starts makes its own.
class OwnHome
{
public:
    OwnHome();
    Q_DISABLE_COPY_MOVE(OwnHome)

    // False when no folder could be made: the program must not run in the home it was given.
    bool made() const { return m_made; }

private:
    QTemporaryDir m_root;
    bool m_made = false;
};

} // namespace korvath::test

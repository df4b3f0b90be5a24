// Built only with the undefined-behaviour checks: a member call on a widget whose destructor has
// begun, the fault no assertion sees, ends the program with the checks' report naming it. The
// CTest entry expects the report and no end of the run.
#include "test_main.h"

#include <QWidget>
#include <QtTest>

namespace {

// Counts its children as they go, from a handler that outlives its own destructor: the children
// go in QWidget's destructor, after the panel's has run.
class CountingPanel : public QWidget
{
public:
    CountingPanel()
    {
        auto *child = new QObject(this);
        connect(child, &QObject::destroyed, this, [this] { noteGone(); });
    }

    void noteGone() { ++m_gone; }

private:
    int m_gone = 0;
};

} // namespace

class UndefinedBehaviourTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memberCallInADestructorEndsTheRun()
    {
        delete new CountingPanel;
        QFAIL("the checks let a member call on a widget being destroyed pass");
    }
};

KORVATH_TEST_MAIN(UndefinedBehaviourTest)
#include "undefined_behaviour_test.moc"

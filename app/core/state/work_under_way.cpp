/*
 * Counts live Scope objects in one shared instance and emits idle() when the last one ends.
 */
#include "core/state/work_under_way.h"

namespace korvath {

WorkUnderWay &WorkUnderWay::instance()
{
    static WorkUnderWay work;
    return work;
}

WorkUnderWay::Scope::Scope()
{
    ++instance().m_count;
}

WorkUnderWay::Scope::~Scope()
{
    WorkUnderWay &work = instance();
    if (--work.m_count == 0)
        Q_EMIT work.idle();
}

} // namespace korvath

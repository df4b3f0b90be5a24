#pragma once

#include "core/state/random_source.h"

namespace korvath::test {

// A random source that always answers the same number (bounded), installed for its lifetime.
class ScriptedRandom : public RandomSource
{
public:
    explicit ScriptedRandom(int value = 0) : m_value(value) { RandomSource::setCurrent(this); }
    ~ScriptedRandom() override { RandomSource::setCurrent(nullptr); }

    void setValue(int value) { m_value = value; }
    int bounded(int bound) override { return bound <= 0 ? 0 : qBound(0, m_value, bound - 1); }

private:
    int m_value;
};

} // namespace korvath::test

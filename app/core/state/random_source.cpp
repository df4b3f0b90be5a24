/*
 * Hands out the installed random source or, when none is installed, a built-in one that is made on
 * first use.
 */
#include "core/state/random_source.h"

#include <QRandomGenerator>

#include <atomic>
#include <random>

namespace korvath {

namespace {

// Each draw seeds a fresh generator, so no state is shared between callers or threads.
class FreshRandomSource : public RandomSource
{
public:
    int bounded(int bound) override
    {
        if (bound <= 0)
            return 0;
        // The distribution includes its upper end, hence the minus one: a bound of 6 gives 0 to 5.
        std::minstd_rand generator(QRandomGenerator::system()->generate());
        return std::uniform_int_distribution<int>(0, bound - 1)(generator);
    }
};

FreshRandomSource &freshRandomSource()
{
    static FreshRandomSource source;
    return source;
}

std::atomic<RandomSource *> installedRandomSource{nullptr};

} // namespace

RandomSource &RandomSource::current()
{
    RandomSource *source = installedRandomSource.load(std::memory_order_acquire);
    return source ? *source : freshRandomSource();
}

void RandomSource::setCurrent(RandomSource *source)
{
    // Pairs with the acquire in current(): a thread that sees the pointer also sees the source
    // fully built.
    installedRandomSource.store(source, std::memory_order_release);
}

} // namespace korvath

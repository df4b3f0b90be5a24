#pragma once

namespace korvath {

// The application's source of non-cryptographic random numbers (jitter, say). Tests install
// one that answers what they script, like they install a fake Clock.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    // A whole number from 0 to bound - 1 (0 when bound is not positive).
    virtual int bounded(int bound) = 0;

    // The source in use (a fresh generator per call unless a test installed another).
    static RandomSource &current();
    // Installs a source; null goes back to the default. The caller keeps ownership.
    static void setCurrent(RandomSource *source);
};

} // namespace korvath

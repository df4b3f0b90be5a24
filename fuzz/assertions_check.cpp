// Not a fuzzer: scripts/fuzz-smoke runs it once on any input and expects it to end at its failed
// Q_ASSERT, which says that the fuzz targets are built with assertions on (a release type
// compiles Q_ASSERT and Qt's own inline checks out through NDEBUG and QT_NO_DEBUG).
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t)
{
    // Read at run time, so that no compiler folds the check away with its branch.
    const bool holds = qEnvironmentVariableIsSet("KORVATH_ASSERTIONS_HOLD");
    Q_ASSERT_X(holds, "assertions", "compiled in");
    return 0;
}

// Demo behaviour of the core: the sample account, sessions and settings.
#include "sample_api.h"

namespace korvath::devserver {

bool installCoreSamples(SampleApi &, QString *)
{
    return true;
}

} // namespace korvath::devserver

// Demo content of entry announcements, the contact form, surveys and notifications.
#include "sample_api.h"

namespace korvath::devserver {

bool installReaderSamples(SampleApi &, QString *)
{
    return true;
}

} // namespace korvath::devserver

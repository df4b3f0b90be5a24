// Demo content of articles, comments, likes, videos and the about page.
#include "sample_api.h"

namespace korvath::devserver {

bool installArticleSamples(SampleApi &, QString *)
{
    return true;
}

} // namespace korvath::devserver

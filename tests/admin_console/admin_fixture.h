#pragma once

#include "sample_admin.h"

#include "sample_fixture.h"

namespace korvath::test {

// The stand-in serving the console's sample content, tokens signed so that its permission
// checks apply, scripted dialogs, and a navigator (460 wide, not shown) to push pages on.
struct AdminFixture : SampleFixture
{
    explicit AdminFixture(int height = 1600)
        : SampleFixture({.install = devserver::installAdminSamples, .window = {460, height}, .shown = false})
    {
    }
};

} // namespace korvath::test

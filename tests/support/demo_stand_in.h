#pragma once

#include "dev_vantra.h"
#include "portal_fixture.h"
#include "sample_api.h"
#include "test_paths.h"

#include <memory>

namespace korvath::test {

// The stand-in as the demo runs it, beside a fixture's server: every area's sample content and
// the short news, with tokens signed so that their permission checks apply. The short news
// (`vantra`) takes its routes back when it goes; the samples are the fixture's, so they outlive
// its server, which may still answer a late request with them while it stops, wherever the
// stand-in itself is kept.
class DemoStandIn
{
public:
    explicit DemoStandIn(PortalFixture &fixture) : samples(fixture.samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR)))
    {
        QString error;
        if (!samples.load(&error))
            qFatal("samples: %s", qPrintable(error));
        samples.install(fixture.server);
        fixture.signer = &samples.tokens();
        vantra = std::make_unique<devserver::DevVantra>(fixture.server, samples.tokens());
        const auto shortNews = samples.readSample(QStringLiteral("vantra/items.json"), &error);
        if (!shortNews)
            qFatal("samples: %s", qPrintable(error));
        vantra->loadSample(shortNews->object());
    }

    devserver::SampleApi &samples;
    std::unique_ptr<devserver::DevVantra> vantra;
};

} // namespace korvath::test

#pragma once

#include "core/kit/page_navigator.h"
#include "sample_api.h"

#include "portal_fixture.h"
#include "scripted_dialogs.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace korvath::test {

// What a SampleFixture serves and how it shows its navigator.
struct SampleSetup
{
    // Registers what the stand-in serves (all of the sample, or an area's share); false with a
    // reason.
    std::function<bool(devserver::SampleApi &samples, QString *error)> install
        = [](devserver::SampleApi &samples, QString *error) { return samples.load(error); };
    QSize window{460, 1600};
    // Shown over a bare root; otherwise left hidden, without a root, for a test that puts the
    // navigator in a window of its own or pushes no page.
    bool shown = true;
    // The portal fixture's tokens are signed by the sample, so that its signed-in actions take
    // them; otherwise by the portal fixture's own signer.
    bool sampleSigns = true;
};

// The stand-in serving the demo's sample content, with tokens the sample's own signer issues so
// that its permission checks apply, scripted dialogs, and a navigator 460 wide, shown over a
// bare root, to push pages on.
struct SampleFixture
{
    explicit SampleFixture(const SampleSetup &setup = {});
    SampleFixture(const SampleFixture &) = delete;
    SampleFixture &operator=(const SampleFixture &) = delete;
    virtual ~SampleFixture();

    PortalClient *client() const { return portal->client.get(); }
    devserver::DevServer &server() const { return portal->server; }

    std::unique_ptr<PortalFixture> portal;
    std::unique_ptr<devserver::SampleApi> samples;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<PageNavigator> navigator;
    QWidget *root = nullptr; // the bare root of a shown navigator
};

} // namespace korvath::test

#include "sample_fixture.h"

#include "test_paths.h"

#include <QCoreApplication>
#include <QWidget>

namespace korvath::test {

SampleFixture::SampleFixture(const SampleSetup &setup)
{
    portal = std::make_unique<PortalFixture>();
    samples = std::make_unique<devserver::SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    if (!setup.install(*samples, &error))
        qFatal("the sample did not load: %s", qPrintable(error));
    samples->install(portal->server);
    if (setup.sampleSigns)
        portal->signer = &samples->tokens();
    dialogs = std::make_unique<ScriptedDialogs>();
    navigator = std::make_unique<PageNavigator>();
    navigator->resize(setup.window);
    if (setup.shown) {
        root = new QWidget;
        navigator->setRoot(root);
        navigator->show();
    }
}

SampleFixture::~SampleFixture()
{
    // The pages go first, and what they left for later with them, while the client they use
    // still lives; the server goes before the sample it asks.
    navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogs.reset();
    portal.reset();
    samples.reset();
}

} // namespace korvath::test

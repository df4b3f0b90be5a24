#include "core/channel/app_entry.h"

#include "shell/root_view.h"

extern "C" __attribute__((visibility("default"))) QWidget *
korvath_app_entry(const QStringList *arguments, korvath::BinaryMessenger *messenger)
{
    return korvath::createRootView(arguments ? *arguments : QStringList(), messenger);
}

// The host resolves the entry by name; keep the C signature and the typedef in step.
static_assert(std::is_same_v<decltype(&korvath_app_entry), korvath::AppEntryFunction>);

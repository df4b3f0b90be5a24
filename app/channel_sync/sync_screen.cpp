#include "channel_sync/sync_screen.h"

namespace korvath {

SyncScreen::SyncScreen(SyncClient *, const QString &, bool, QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath

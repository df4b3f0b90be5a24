#pragma once

#include "core/kit/unavailable_page.h"

#include <QString>

#include <exception>

namespace korvath {

class SyncClient;

// The one Persian sentence for a channel-sync failure: a SyncError by its code (compared
// exactly), anything else, an unknown code included, by the generic text that asks for the
// tracking id.
QString message(const QString &code);
QString message(const std::exception_ptr &failure);

// The messengers tab arrives with channel sync; until then the page says so.
class SyncScreen : public UnavailablePage
{
    Q_OBJECT

public:
    SyncScreen(SyncClient *client, const QString &userLabel, bool embedded, QWidget *parent = nullptr);
};

} // namespace korvath

#pragma once

class QWidget;

namespace korvath {

class PortalClient;

// Opens the administration console over the navigator found from `place`, for staff only
// (nothing happens unless the client can administer).
void openEditorial(QWidget *place, PortalClient *client);

} // namespace korvath

#pragma once

#include "core/kit/icon_row.h"

namespace korvath {

class AppUpdates;

// The settings page's entry to the update page: the update icon with a "!" badge while a newer
// release is unseen, "به‌روزرسانی برنامه" and a subtitle that says whether a new version is
// ready. Tapping it pushes the update page on the nearest navigator.
class AppUpdateTile : public IconRow
{
    Q_OBJECT

public:
    // Null means the shared service.
    explicit AppUpdateTile(AppUpdates *updates = nullptr, QWidget *parent = nullptr);

    bool showsBadge() const;
    QString subtitle() const;

private:
    void follow();
    void openPage();

    AppUpdates *m_updates;
};

} // namespace korvath

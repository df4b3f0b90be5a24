#pragma once

#include "core/kit/theme_color.h"

#include <QWidget>

namespace korvath {

class IconButton;

// The main-menu button of page app bars: inside the shell (a PortalPageChrome above it) a
// menu icon button, tooltip "منوی اصلی", that runs the chrome's openMenu; elsewhere it takes no
// space and shows nothing.
class MenuAction : public QWidget
{
    Q_OBJECT

public:
    explicit MenuAction(QWidget *parent = nullptr);

    // Whether a chrome is above it, so the button shows.
    bool isAvailable() const;
    IconButton *button() const { return m_button; }
    void setIconColor(ThemeColor color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void refresh();

    IconButton *m_button;
};

} // namespace korvath

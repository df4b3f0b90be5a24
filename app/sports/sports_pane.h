#pragma once

#include "core/kit/theme_color.h"

#include <QWidget>

namespace korvath {

// A rounded box painted in one theme colour, optionally outlined: the panes, cards and status
// boxes of the sports views. By default the lightly tinted pane with 16 of inner space.
class SportsPane : public QWidget
{
    Q_OBJECT

public:
    explicit SportsPane(ThemeColor fill = {}, int radius = 16, ThemeColor border = {}, QWidget *parent = nullptr);

    // The pane's own tint: the surface with a little of the primary colour.
    static QColor tint(const Theme &theme);
    void setColors(ThemeColor fill, ThemeColor border = {});

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_fill;
    ThemeColor m_border;
    int m_radius;
};

} // namespace korvath

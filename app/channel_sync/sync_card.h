#pragma once

#include "core/kit/theme_color.h"

#include <QWidget>

namespace korvath {

// A rounded card of the channel-sync screens, filled and outlined in theme colours that it
// follows through theme changes.
class SyncCard : public QWidget
{
    Q_OBJECT

public:
    SyncCard(ThemeColor fill, ThemeColor border, int radius = 16, QWidget *parent = nullptr);

    void setColors(ThemeColor fill, ThemeColor border);
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_fill;
    ThemeColor m_border;
    int m_radius;
};

} // namespace korvath

#pragma once

#include "core/kit/theme_color.h"

#include <QAbstractButton>

namespace korvath {

// A whole card that is one button: it paints a rounded, outlined background and holds any
// layout; a click anywhere that no inner button takes activates it.
class CardButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CardButton(QWidget *parent = nullptr);

    void setBackground(ThemeColor color);
    void setBorder(ThemeColor color);
    void setRadius(int radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ThemeColor m_background;
    ThemeColor m_border;
    int m_radius = 12;
};

} // namespace korvath

#pragma once

#include "core/kit/theme_color.h"

#include <QAbstractButton>

namespace korvath {

// How a card shows the pointer over it and a press: a layer of the on-surface colour at these
// opacities.
struct CardLayer
{
    float hovered = 0.04f;
    float pressed = 0.10f;
    // Whether a card with the focus shows the pressed layer too.
    bool focusAsPressed = false;
    // Whether the layer covers the border, rather than lying under it.
    bool overBorder = false;
};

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
    void setLayer(CardLayer layer);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ThemeColor m_background;
    ThemeColor m_border;
    int m_radius = 12;
    CardLayer m_layer;
};

} // namespace korvath

#pragma once

#include "core/kit/theme_color.h"

#include <QWidget>

namespace korvath {

// A plain box painted in a colour of the current theme (a divider line, a picture's ground);
// it follows theme changes.
class ThemedBox : public QWidget
{
    Q_OBJECT

public:
    explicit ThemedBox(ThemeColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_color;
};

} // namespace korvath

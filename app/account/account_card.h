#pragma once

#include "core/kit/theme_color.h"

#include <QWidget>

namespace korvath {

// A rounded card of the account pages: a theme fill, a one-pixel outline-variant border; it
// follows theme changes.
class AccountCard : public QWidget
{
public:
    AccountCard(ThemeColor fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_fill;
    qreal m_radius;
};

} // namespace korvath

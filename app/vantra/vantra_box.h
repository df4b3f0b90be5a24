#pragma once

#include <QWidget>

namespace korvath {

// The rounded surface the short-news pages group a block in: 16 corners, a one-pixel border in
// the primary colour at the given strength.
class VantraBox : public QWidget
{
public:
    explicit VantraBox(qreal borderAlpha, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_borderAlpha;
};

} // namespace korvath

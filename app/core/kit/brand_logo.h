#pragma once

#include <QColor>
#include <QWidget>

namespace korvath {

// The outlet's logo ("assets/logo.svg"), optionally on a rounded tile; announced as "کوروات".
class BrandLogo : public QWidget
{
    Q_OBJECT

public:
    BrandLogo(QSize size, QColor tile = Qt::transparent, int radius = 0, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tile;
    int m_radius;
};

} // namespace korvath

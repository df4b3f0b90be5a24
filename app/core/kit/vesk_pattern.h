#pragma once

#include "core/kit/supporter_mosaic.h"

#include <QColor>
#include <QWidget>

namespace korvath {

// The supporter mosaic alone, in a chosen colour, behind a child.
class VeskPattern : public QWidget
{
    Q_OBJECT

public:
    VeskPattern(const QColor &color, QWidget *child, QWidget *parent = nullptr);

    QColor color() const { return m_mosaic.strokeColor(); }
    // Repaints only when the colour differs.
    void setColor(const QColor &color);
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SupporterMosaic m_mosaic;
    QWidget *m_child;
};

} // namespace korvath

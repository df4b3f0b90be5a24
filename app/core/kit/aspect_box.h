#pragma once

#include "core/kit/theme_color.h"

#include <QPointer>
#include <QWidget>

namespace korvath {

// Keeps a child at a fixed aspect ratio of its width.
class AspectBox : public QWidget
{
    Q_OBJECT

public:
    AspectBox(QWidget *child, qreal heightPerWidth, QWidget *parent = nullptr);

    void setBackground(ThemeColor color);
    QWidget *child() const { return m_child; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_child;
    qreal m_ratio;
    ThemeColor m_background;
};

} // namespace korvath

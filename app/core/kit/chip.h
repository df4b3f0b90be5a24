#pragma once

#include <QAbstractButton>
#include <QString>

class QPainter;

namespace korvath {

// A selectable chip: 32 high, corner radius 14, a thin border; selected it takes the
// secondary container colour and shows a check mark. It never grows wider than the row it
// stands in: a longer text is cut with an ellipsis and shows whole as the chip's tooltip.
class Chip : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Chip(const QString &label, QWidget *parent = nullptr);

    // A Material icon shown while the chip is not selected.
    void setIconName(const QString &name);

    QColor backgroundColor() const;
    QColor foregroundColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The chip's rounded box with the layer of its state (hovered, pressed or focused).
    void paintBox(QPainter &painter) const;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool showsIcon() const;
    int padding() const;
    QRect textRect() const;
    void refreshToolTip();

    QString m_iconName;
};

} // namespace korvath

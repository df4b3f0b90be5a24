#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

class QPainter;

namespace korvath {

class IconButton;

// A selectable chip: 32 high, corner radius 14, a thin border; selected it takes the
// secondary container colour and shows a check mark. It never grows wider than the row it
// stands in: a longer text is cut with an ellipsis and shows whole as the chip's tooltip.
class Chip : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Chip(const QString &label, QWidget *parent = nullptr);
    // A chip that shows an item already chosen rather than offering a choice: in the chosen
    // colours, without the check mark. It is pressed through what it stands on (the card that
    // opens the choice), so it is no Tab stop of its own; with `remove`, a small close button at
    // its end, named "حذف" and the label, runs it.
    static Chip *chosenItem(const QString &label, std::function<void()> remove = {}, QWidget *parent = nullptr);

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
    bool hitButton(const QPoint &position) const override;

private:
    bool showsIcon() const;
    // Whether it shows the chosen colours: selected, or a chosen item.
    bool chosen() const;
    int startPadding() const;
    int endPadding() const;
    QRect textRect() const;
    void refreshToolTip();

    QString m_iconName;
    bool m_item = false;
    IconButton *m_remove = nullptr;
};

} // namespace korvath

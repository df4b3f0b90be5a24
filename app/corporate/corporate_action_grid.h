#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace korvath {

// A record's action buttons in two columns, in reading order, 8 apart across and down. Each
// button takes half the width, less the gap, and the last of an odd number the whole width;
// with large text (scale above 1.3) or below 280 wide every button takes the whole width.
class CorporateActionGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int gap = 8;

    explicit CorporateActionGrid(const QList<QAbstractButton *> &buttons, QWidget *parent = nullptr);

    // The width of each of `count` buttons' boxes at an available width and text scale.
    static QList<int> boxWidths(qsizetype count, int width, qreal textScale);

    QList<QAbstractButton *> buttons() const { return m_buttons; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the buttons out at a width (or only measures); answers the height they take.
    int place(int width, bool apply) const;

    QList<QAbstractButton *> m_buttons;
};

} // namespace korvath

#pragma once

#include "core/kit/heights_by_width.h"

#include <QJsonValue>
#include <QString>
#include <QWidget>

class QLabel;

namespace korvath {

class TextBlock;

// A read-only label and value row of the administration pages: a full-width rounded box
// lightly tinted with the primary colour. The label takes 32 % of the width beside the value;
// the two are stacked when the width is under 260, the text is scaled above 1.3, or the value
// on one line is wider than 68 % of the width less 12. The value can be selected and copied;
// numbers, codes and addresses are shown left to right (`ltr`).
class AdminFact : public QWidget
{
    Q_OBJECT

public:
    AdminFact(const QString &label, const QString &value, bool ltr = false, QWidget *parent = nullptr);

    QString label() const { return m_labelText; }
    QString value() const { return m_valueText; }
    bool isLeftToRight() const { return m_ltr; }

    // Whether the row stacks at a width (the box's inner width).
    bool stacksAt(int width) const;
    bool isStacked() const { return stacksAt(innerWidth(width())); }

    TextBlock *labelBlock() const { return m_label; }
    QLabel *valueLabel() const { return m_value; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static int innerWidth(int outer);
    int place(int width, bool apply);
    void restyle();
    // Drops what was measured when the fonts or the text scale it was measured at changed.
    void measureAtCurrentScale() const;
    int valueHeightAt(int width) const;

    QString m_labelText;
    QString m_valueText;
    bool m_ltr;
    TextBlock *m_label;
    QLabel *m_value;
    // The value's one-line width and its heights, for the font and the text scale they were
    // measured at (the label keeps its own).
    mutable qreal m_measuredScale = 0;
    mutable qreal m_valueWidth = -1;
    mutable HeightsByWidth m_valueHeights;
};

// An AdminFact of a label and the display text (replyText) of a value; numbers in Persian
// digits, code as written (shownDigits).
AdminFact *replyFact(const QString &label, const QJsonValue &value, bool ltr = false);
// An AdminFact of a label and a value as facts read it (replyFactText, then shownDigits),
// or null when the value has nothing to show and the row is left out.
AdminFact *presentFact(const QString &label, const QJsonValue &value, bool ltr = false);

} // namespace korvath

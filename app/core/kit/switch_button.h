#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace korvath {

// An on/off switch (track 52 × 32). The thumb rests on the start side while off and slides
// over 150 ms, at once when motion is reduced. Its screen-reader name is the given label.
class SwitchButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SwitchButton(const QString &accessibleLabel = {}, QWidget *parent = nullptr);

    // 0 while off, 1 while on; in between while sliding.
    qreal thumbPosition() const { return m_position; }
    QColor trackColor() const;
    QColor thumbColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void slideTo(bool on);

    qreal m_position = 0;
    QVariantAnimation *m_slide;
};

} // namespace korvath

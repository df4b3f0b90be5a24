#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace korvath {

class ClockAnimation;

// The small labelled spinner of buttons and rows: an 18 × 18 circular progress indicator in
// the primary colour, centred in whatever box it gets. Screen readers hear loadingLabel of the
// label, or "در حال دریافت" without one. Still while motion is reduced.
class BrandBusyIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit BrandBusyIndicator(qreal strokeWidth = 4, std::optional<QString> label = std::nullopt,
                                QWidget *parent = nullptr);

    static constexpr int side = 18;
    static constexpr int cycleMs = 1333;

    qreal strokeWidth() const { return m_strokeWidth; }
    // What screen readers hear.
    QString spokenLabel() const;
    bool isSpinning() const;

    QSize sizeHint() const override { return QSize(side, side); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followMotion();

    qreal m_strokeWidth;
    ClockAnimation *m_spin;
};

} // namespace korvath

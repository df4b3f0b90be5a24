#pragma once

#include <QWidget>

namespace korvath {

// The registration's progress: three equal segments (contact, code, password), those reached
// so far in the primary colour, each with its label under it; the current one in bold. It asks
// for the width that shows every label whole, whichever step is current.
class RegistrationStepBar : public QWidget
{
public:
    // `step` from 0 (contact) to 2 (password).
    explicit RegistrationStepBar(int step);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_step;
};

} // namespace korvath

#pragma once

#include <QWidget>

class QVBoxLayout;

namespace korvath {

// The card that holds one record of a list or one group of a form: full width, the surface
// colour, a thin border tinted with the primary colour, 16 inside, 12 below.
class CardSurface : public QWidget
{
    Q_OBJECT

public:
    explicit CardSurface(QWidget *child = nullptr, QWidget *parent = nullptr);

    // The column inside the card, for pages that fill it piece by piece.
    QVBoxLayout *column() const { return m_column; }

    // A card that stands for the user's own choice: a primary border, a primary-tinted fill.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
    bool m_highlighted = false;
};

} // namespace korvath

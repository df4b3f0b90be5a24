#pragma once

#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace korvath {

class TextBlock;

// The card that holds one record of an administration list or one group of a form: full
// width, the surface colour, a thin border tinted with the primary colour, 16 inside, 12 below.
class SecuritySurface : public QWidget
{
    Q_OBJECT

public:
    explicit SecuritySurface(QWidget *child = nullptr, QWidget *parent = nullptr);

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

// A section heading of a form or a report: bold text on a rounded primary-container band,
// more space above than below.
class SecurityHeading : public QWidget
{
    Q_OBJECT

public:
    explicit SecurityHeading(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    TextBlock *textBlock() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextBlock *m_text;
};

} // namespace korvath

#pragma once

#include <QString>
#include <QWidget>

namespace korvath {

class ClockAnimation;

// The placeholder cards shown while a section loads: one card, or three when expanded. Fades
// in once from 0.55 to full opacity over 220 ms when first shown (at once with reduced motion).
// Screen readers hear one live region, loadingLabel of the label.
class ContentSkeleton : public QWidget
{
    Q_OBJECT

public:
    ContentSkeleton(const QString &label, bool expanded, QWidget *parent = nullptr);

    static constexpr qreal startOpacity = 0.55;
    static constexpr int fadeMs = 220;
    static constexpr int cardHeight = 86;
    static constexpr int cardGap = 12;

    QString label() const { return m_label; }
    bool isExpanded() const { return m_expanded; }
    int cardCount() const { return m_expanded ? 3 : 1; }
    qreal opacity() const;
    // Block and bar colour in the active theme.
    QColor barColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_label;
    bool m_expanded;
    bool m_started = false;
    ClockAnimation *m_fade;
};

} // namespace korvath

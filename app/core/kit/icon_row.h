#pragma once

#include "core/kit/theme.h"
#include "core/kit/theme_color.h"

#include <QAbstractButton>
#include <QString>

namespace korvath {

// A full-width row that opens or picks something: an icon on the start side, the label beside
// it at the leading edge (with an optional second line under it) and an optional mark at the
// end, a chevron or a check. Hover and press tint it. A flat row lies on the card of its group;
// a framed one is its own rounded, outlined card. A selected row is tinted, outlined in the
// primary colour and labelled in bold. Its height grows with the text scale.
class IconRow : public QAbstractButton
{
    Q_OBJECT

public:
    IconRow(const QString &label, const QString &iconName, QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    // The start icon's size (default 22) and its distance to the text (default 14).
    void setIconSize(int size, int gap = 14);
    // The label's style (default the theme's large body text).
    void setLabelStyle(const TextStyle &style);
    // The height at the normal text size (default 56).
    void setBaseHeight(int height);
    // A mark at the end (a chevron, a check) in a theme colour; an empty name shows none.
    void setEndIcon(const QString &name, ThemeColor color, int size = 20);
    QString endIcon() const { return m_endIcon; }
    // Its own card with this corner radius; 0 (the default) lies flat on its group's card.
    void setFramed(int radius);
    // A second, smaller line under the label; empty for none.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return m_subtitle; }
    // A "!" badge on the icon's corner.
    void setIconBadge(bool shown);
    bool showsIconBadge() const { return m_badge; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // A rectangle given as if the row read left to right, placed on the row's own sides.
    QRect placed(const QRect &logical) const;

    QString m_iconName;
    int m_iconSize = 22;
    int m_iconGap = 14;
    TextStyle m_label;
    int m_baseHeight = 56;
    QString m_endIcon;
    ThemeColor m_endColor;
    int m_endSize = 20;
    int m_radius = 0;
    QString m_subtitle;
    bool m_badge = false;
    bool m_selected = false;
};

} // namespace korvath

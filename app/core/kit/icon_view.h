#pragma once

#include "core/kit/theme_color.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace korvath {

// A Material icon in a theme colour, optionally on a filled circle (a badge). Decorative:
// screen readers skip it unless it is given an accessible name.
class IconView : public QWidget
{
    Q_OBJECT

public:
    IconView(const QString &iconName, int iconSize, ThemeColor color, QWidget *parent = nullptr);

    QString iconName() const { return m_iconName; }
    void setIconName(const QString &name);
    int iconSize() const { return m_iconSize; }
    QColor color() const { return m_color(currentTheme()); }
    void setColor(ThemeColor color);

    // Draws the icon centred on a circle of this diameter and colour.
    void setBadge(int diameter, ThemeColor background);
    std::optional<QColor> badgeColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_iconName;
    int m_iconSize;
    ThemeColor m_color;
    int m_badgeDiameter = 0;
    ThemeColor m_badgeColor;
};

} // namespace korvath

#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace korvath {

// A caption followed by an icon at the reading end, drawn in the palette's text colour; the
// content of a kit button whose icon comes after its label.
class TrailingIconCaption : public QWidget
{
    Q_OBJECT

public:
    TrailingIconCaption(const QString &text, const QString &icon, int iconSize = 18, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Where the icon is drawn: after the caption, at the reading end.
    QRectF iconRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Placement;
    Placement placement() const;

    QString m_text;
    QString m_icon;
    int m_iconSize;
};

} // namespace korvath

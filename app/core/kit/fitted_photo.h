#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace korvath {

// A decoded photo drawn whole and centred in a row of the given height, as wide as its column
// lets it be; the picture is scaled once per size and screen, at the screen's pixel ratio.
class FittedPhoto : public QWidget
{
public:
    FittedPhoto(QImage image, int height, QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QPixmap m_scaled;
    QSize m_scaledFor; // the logical size m_scaled was made for
};

} // namespace korvath

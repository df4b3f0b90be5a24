#pragma once

#include "core/kit/shaped_dialog.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace korvath {

class PortalClient;
class TextBlock;

// A picture that can be zoomed (wheel, pinch, double click, or Enter and Space once Tab reached
// it) and panned (drag) inside its box.
class ZoomablePicture : public QWidget
{
    Q_OBJECT

public:
    explicit ZoomablePicture(QWidget *parent = nullptr);

    static constexpr qreal maxZoom = 5.0;

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    qreal zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    // Zooms by a factor about a point of the widget (the view keeps that point still).
    void zoomBy(qreal factor, const QPointF &about);
    void panBy(const QPointF &delta);
    void reset();
    // Zooms in about a point, or back out when zoomed in.
    void toggleZoom(const QPointF &about);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRectF fitted() const;
    void clampPan();

    QImage m_image;
    qreal m_zoom = 1.0;
    QPointF m_pan;
    QPointF m_dragFrom;
};

// The preview of a media-library picture, at most 900 × 650 and inside its window: the name with a close button,
// the picture in a pan-and-zoom area (or "تصویر دریافت نشد. اتصال را بررسی کنید." when it
// cannot be loaded), and in picker mode "انتخاب این تصویر", which closes it with Chosen.
class MediaPreview : public ShapedDialog
{
    Q_OBJECT

public:
    enum Result { Closed = QDialog::Rejected, Chosen = QDialog::Accepted };

    MediaPreview(PortalClient *client, const QString &name, const QString &path, bool picker, QWidget *parent = nullptr);

    static const QString &failedText();

    ZoomablePicture *picture() const { return m_picture; }
    TextBlock *failure() const { return m_failure; }
    QAbstractButton *chooseButton() const { return m_choose; }
    QAbstractButton *closeButton() const { return m_close; }
    bool loaded() const { return !m_picture->image().isNull(); }

    void setVisible(bool visible) override;

Q_SIGNALS:
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ZoomablePicture *m_picture;
    TextBlock *m_failure;
    QAbstractButton *m_choose = nullptr;
    QAbstractButton *m_close;
};

} // namespace korvath

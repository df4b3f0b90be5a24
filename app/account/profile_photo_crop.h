#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

class QSlider;

namespace korvath {

class CropViewport;
class KitButton;
class TextBlock;

// "تنظیم تصویر پروفایل": a picked photo framed in a round viewport by dragging and zooming (the
// arrow keys and + and - do the same once the viewport has the keyboard's focus), cut to a
// 256 × 256 PNG of the square that bounds the circle. The photo's size is read from its header
// before anything is decoded: more than 16,000,000 pixels is refused, and a photo wider than
// 1,600 pixels is decoded at that width. The page emits chosen() with the PNG and closes; going
// back closes it with nothing.
class ProfilePhotoCrop : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 maxPixels = 16000000;
    static constexpr int decodeWidth = 1600;
    static constexpr int outputSide = 256;
    static constexpr qreal minZoom = 1;
    static constexpr qreal maxZoom = 5;
    static constexpr qreal maxViewport = 320;

    explicit ProfilePhotoCrop(QByteArray bytes, QWidget *parent = nullptr);
    ~ProfilePhotoCrop() override;

    // The decoding of a photo as this page does it; none when refused or unreadable.
    static std::optional<QImage> decode(const QByteArray &bytes);
    // The viewport's side for the space a page body offers.
    static qreal viewportFor(const QSizeF &available);

    bool isDecoded() const { return !m_image.isNull(); }
    bool failed() const { return m_failed; }
    bool isBusy() const { return m_busy; }
    const QImage &image() const { return m_image; }
    qreal viewport() const { return m_viewport; }
    qreal zoom() const { return m_zoom; }
    QPointF offset() const { return m_offset; }
    // The scale at zoom 1 at which the photo just covers the viewport.
    qreal coverScale() const;
    KitButton *chooseButton() const { return m_choose; }
    QSlider *zoomSlider() const { return m_slider; }

    // What gestures and controls do (tests drive them directly).
    void setAvailable(const QSizeF &available);
    void setZoom(qreal zoom);
    void beginGesture(const QPointF &focal);
    void updateGesture(qreal scale, const QPointF &focal);
    void dragBy(const QPointF &delta);

    // The 256 × 256 picture of the framed square, as PNG bytes; empty on failure.
    QByteArray render() const;
    // The button: renders, emits chosen() and closes the page.
    QCoro::Task<> choose();

Q_SIGNALS:
    void chosen(const QByteArray &png);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CropViewport;
    QCoro::Task<> startDecoding(QByteArray bytes);
    void clampOffset();
    void refresh();

    QImage m_image;
    QPointF m_offset;
    QPointF m_startOffset;
    QPointF m_startFocal;
    qreal m_zoom = 1;
    qreal m_startZoom = 1;
    qreal m_viewport = 280;
    bool m_busy = false;
    bool m_failed = false;
    QWidget *m_area = nullptr;
    CropViewport *m_view = nullptr;
    TextBlock *m_state = nullptr;
    QSlider *m_slider = nullptr;
    QWidget *m_sliderRow = nullptr;
    KitButton *m_choose = nullptr;
};

} // namespace korvath

#pragma once

#include <QDialog>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QAbstractScrollArea;
class QPainter;

namespace korvath {

// The base of the kit's frameless dialogs and sheets, which the client draws whole and keeps
// inside the window they open over. Their rounded corners look the same with a compositor and
// without one (a plain X server): the window stays opaque and a mask cuts the corners off. See-
// through corners would need an ARGB visual, whose clear pixels show black without a compositor.
class ShapedDialog : public QDialog
{
    Q_OBJECT

public:
    // Which corners are round: all four (a dialog), or the top two (a sheet on the bottom edge).
    enum class Corners { All, Top };

    // The room kept between a centred dialog and each edge of its window.
    static constexpr int windowMargin = 16;

    ShapedDialog(int radius, Corners corners, QWidget *parent = nullptr);

    int cornerRadius() const { return m_radius; }
    Corners corners() const { return m_corners; }
    // The outline of the dialog, `inset` inside its edge, in its own coordinates.
    QPainterPath outline(qreal inset = 0) const;

    // The window the dialog opens over (its parent's, or the one a dialog of the kit under it
    // opens over), or none.
    QWidget *hostWindow() const;
    // That window's own area in global coordinates, or the primary screen's free area without one.
    QRect windowArea() const;
    // The window's area less `margin` at each edge: where a centred dialog may lie.
    QRect roomInWindow(int margin = windowMargin) const;

    void setVisible(bool visible) override;

protected:
    // Sizes and places the dialog for the window it opens over: before it shows, and again when
    // its content asks for another layout while shown. Nothing by default.
    virtual void fitToWindow() {}
    // A body inside a scroll area lays out apart from the dialog (a picker's rows arrive, a reply
    // comes): the dialog is fitted again when it does.
    void fitAlongWith(QAbstractScrollArea *scroll);
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab go round the dialog in reading order (nextInReadingOrder).
    bool focusNextPrevChild(bool next) override;

    // Takes the size, bounded by the room in the window (`margin` clear of each edge), and centres
    // the dialog over the window's own area (Qt would centre it over the window's frame, and keep
    // a tall one below the screen's top instead).
    void fitCentred(QSize wanted, int margin = windowMargin);
    // Lies across the bottom of the window: at most `maxWidth` wide and as tall as `heightAt`
    // answers for that width, never taller than the window.
    void placeAtWindowBottom(int maxWidth, const std::function<int(int)> &heightAt);

    // Fills the whole dialog (the mask keeps the outline) and draws the border along the outline
    // when one is given.
    void paintGround(QPainter &painter, const QColor &fill, const QColor &border = QColor()) const;
    // A sheet's drag handle, centred 22 below its top edge.
    void paintDragHandle(QPainter &painter) const;

    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMask();

    int m_radius;
    Corners m_corners;
    // The viewports of the scroll areas fitAlongWith follows.
    QList<QPointer<QObject>> m_followed;
};

} // namespace korvath

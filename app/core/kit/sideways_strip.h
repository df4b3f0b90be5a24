#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace korvath {

// Marks an area whose content runs past its sides and is brought into view by dragging or
// paging (a sideways strip): what lies beyond its sides is out of view, not cut off.
void markSidewaysArea(QWidget *area);
bool isSidewaysArea(const QWidget *widget);

// Lets the mouse drag an area sideways. Buttons pressed at the start of a drag do not click.
// onMove gets the horizontal distance since the press, onEnd the last one.
class SidewaysDrag : public QObject
{
    Q_OBJECT

public:
    SidewaysDrag(QWidget *area, std::function<void()> onStart, std::function<void(int dx)> onMove,
                 std::function<void(int dx)> onEnd);
    ~SidewaysDrag() override;

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inside(QObject *watched) const;

    QPointer<QWidget> m_area;
    std::function<void()> m_onStart;
    std::function<void(int)> m_onMove;
    std::function<void(int)> m_onEnd;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

// Lets the mouse drag a scrolling area's content sideways: the content follows the pointer in
// either direction of writing (Qt's flick scroller moves it against the pointer in
// right-to-left). Buttons pressed at the start of a drag do not click.
void dragSideways(QScrollArea *area);

// A sideways list of fixed-size items without scroll bars, draggable with the mouse; a
// vertical wheel passes to the page around it.
class SidewaysStrip : public QWidget
{
    Q_OBJECT

public:
    SidewaysStrip(const QList<QWidget *> &items, int spacing, int trailingSpace = 0, QWidget *parent = nullptr);

    QScrollArea *scrollArea() const { return m_area; }
    QList<QWidget *> items() const { return m_items; }
    // The strip's height follows its tallest item.
    void refit();

private:
    QScrollArea *m_area;
    QWidget *m_content;
    QList<QWidget *> m_items;
};

} // namespace korvath

#pragma once

#include "core/news_article.h"
#include "core/theme_color.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace korvath {

class PortalClient;

// Small building blocks shared by the news screens.

// The logical width of the screen the widget is shown on: its window's width, or, for a widget
// not yet placed in a shown window, the application's window.
int screenWidthOf(const QWidget *widget);
// A picture's decode width: the logical width at the device pixel ratio, rounded up, clamped.
int decodeWidthFor(qreal logicalWidth, qreal devicePixelRatio, int minimum, int maximum);
// The user's text scaling applied to 1; the desktop client has none of its own.
qreal textScaleOf(const QWidget *widget);

// Chevron icons pointing to the reading end and to the reading start of the application's
// layout direction.
QString chevronToReadingEnd();
QString chevronToReadingStart();
QString arrowToReadingEnd();

// The date line text of an article: its Solar publish date, or the outlet's name without one.
QString articleDateText(const NewsArticle &article);

// A colour laid over another at an opacity, as one opaque colour.
QColor blendOver(const QColor &base, const QColor &over, qreal opacity);

// Opens the article page of a post on the navigator nearest to the widget.
void openArticle(const QWidget *from, PortalClient *client, qint64 articleId);
// The route name under which an article page is pushed.
QString articleRoute(qint64 articleId);

// A whole card that is one button: it paints a rounded, outlined background and holds any
// layout; a click anywhere that no inner button takes activates it.
class CardButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CardButton(QWidget *parent = nullptr);

    void setBackground(ThemeColor color);
    void setBorder(ThemeColor color);
    void setRadius(int radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    ThemeColor m_background;
    ThemeColor m_border;
    int m_radius = 12;
    bool m_keyboardFocus = false;
};

// Keeps a child at a fixed aspect ratio of its width.
class AspectBox : public QWidget
{
    Q_OBJECT

public:
    AspectBox(QWidget *child, qreal heightPerWidth, QWidget *parent = nullptr);

    void setBackground(ThemeColor color);
    QWidget *child() const { return m_child; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_child;
    qreal m_ratio;
    ThemeColor m_background;
};

// A caption followed by an icon at the reading end, drawn in the palette's text colour; the
// content of a kit button whose icon comes after its label.
class TrailingIconCaption : public QWidget
{
    Q_OBJECT

public:
    TrailingIconCaption(const QString &text, const QString &icon, int iconSize = 18, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_icon;
    int m_iconSize;
};

// A plain box painted in a colour of the current theme (a divider line, a picture's ground);
// it follows theme changes.
class ThemedBox : public QWidget
{
    Q_OBJECT

public:
    explicit ThemedBox(ThemeColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_color;
};

// Rounds the corners of a widget that paints a full-bleed background: an overlay paints the
// colour around it (the page colour unless given) outside the rounded outline, antialiased,
// and stays above the children.
// With topOnly the bottom corners stay square (a picture at the top of a card).
void roundCorners(QWidget *widget, int radius, ThemeColor outside = {}, ThemeColor border = {}, bool topOnly = false);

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

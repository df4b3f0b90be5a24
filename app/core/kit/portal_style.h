#pragma once

#include <QProxyStyle>

namespace korvath {

// How the theme reaches Qt's standard widgets. Scroll bars and scroll areas, which every page
// holds many of, are drawn and set up by the style itself: thin bars without arrows, scroll
// areas without a frame, a ground or a Tab stop of their own. Spin boxes are drawn by the style too, field
// and step buttons alike: a sheet can shape their buttons but draws their arrows only from
// image files. The few other kinds the theme's style sheet styles (text inputs, combo boxes,
// menus, push buttons, tool tips, line frames) each carry that sheet, given when they are
// polished, except inside Qt's own file dialog. A sheet on the whole application would do
// the same but makes Qt keep style rules and caches for every widget of every page, 9 MiB
// with the home page shown. Drop-downs, spin boxes and sliders are guarded against the wheel
// while they lack the focus (WheelGuard).
class PortalStyle : public QProxyStyle
{
    Q_OBJECT

public:
    PortalStyle();

    static constexpr int scrollBarExtent = 8;
    static constexpr int scrollBarMargin = 2;
    static constexpr int scrollBarHandleMinimum = 32;
    // A spin box's step buttons: a column this wide at its trailing side, this far inside its
    // border, clear of the rounded corners.
    static constexpr int spinButtonWidth = 32;
    static constexpr int spinButtonInset = 5;

    // The sheet given to the widgets that carry it, now and when polished later; an empty one
    // gives none (at start-up, until the first frame is out). Widgets with a sheet of their own
    // keep theirs, and those inside a widget that carries it share it.
    void setSheet(const QString &sheet);
    QString sheet() const { return m_sheet; }
    // Whether the widget is of a kind that carries the sheet.
    static bool carriesSheet(const QWidget *widget);

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    void giveSheet(QWidget *widget) const;
    QRect spinBoxRect(const QStyleOptionComplex *option, SubControl subControl) const;
    void drawSpinBox(const QStyleOptionComplex *option, QPainter *painter) const;

    QString m_sheet;
};

} // namespace korvath

#include "core/kit/rounded_surface.h"
#include "core/kit/theme.h"
#include "test_main.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <memory>

using namespace korvath;

namespace {

const QColor fillColour(0x20, 0x60, 0xA0);
const QColor outlineColour(0xC0, 0x30, 0x30);

// The widget painted on a transparent image, without any window background.
QImage rendered(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class RoundedSurfaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ThemeController::instance().setMode(ThemeMode::Light); }

    void paintsItsLook_data();
    void paintsItsLook();
    void takesTheThemesColours();
    void stateBoxSkipsAnInvalidOutline();
    void aDividerRuleIsPaintedAcross();
};

void RoundedSurfaceTest::paintsItsLook_data()
{
    QTest::addColumn<bool>("outlined");
    QTest::addColumn<qreal>("radius");
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<QColor>("edge");   // the middle of the top row
    QTest::addColumn<int>("cornerAlpha"); // the top-left pixel

    // A one-pixel outline at half a pixel in covers the whole first row.
    QTest::newRow("outlined card") << true << qreal(16) << qreal(0.5) << outlineColour << 0;
    // A fill that meets its neighbours: the first row is the fill, the corner still rounded.
    QTest::newRow("flush fill") << false << qreal(14) << qreal(0) << fillColour << 0;
    // Square corners reach the corner pixel.
    QTest::newRow("square flush fill") << false << qreal(0) << qreal(0) << fillColour << 255;
}

void RoundedSurfaceTest::paintsItsLook()
{
    QFETCH(bool, outlined);
    QFETCH(qreal, radius);
    QFETCH(qreal, inset);
    QFETCH(QColor, edge);
    QFETCH(int, cornerAlpha);

    SurfaceLook look{.fill = fixedColor(fillColour), .radius = radius, .inset = inset};
    if (outlined)
        look.outline = fixedColor(outlineColour);
    RoundedSurface surface(look);
    surface.resize(120, 60);
    const QImage image = rendered(surface);

    QCOMPARE(image.pixelColor(60, 30), fillColour);
    QCOMPARE(image.pixelColor(60, 0), edge);
    QCOMPARE(image.pixelColor(0, 0).alpha(), cornerAlpha);
    QCOMPARE(surface.fillColor(), fillColour);
    QCOMPARE(surface.outlineColor(), outlined ? outlineColour : QColor(Qt::transparent));
}

void RoundedSurfaceTest::takesTheThemesColours()
{
    ThemeController::instance().setMode(ThemeMode::Light);
    RoundedSurface surface(outlinedLook(16));
    surface.resize(120, 60);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface, test::waitCapMs));
    const Theme light = Theme::light();
    QCOMPARE(rendered(surface).pixelColor(60, 30), light.colors.surface);
    QCOMPARE(rendered(surface).pixelColor(60, 0), light.colors.outlineVariant);

    // A theme change repaints the surface by itself, in the new colours.
    PaintCounter counter;
    surface.installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;
    ThemeController::instance().setMode(ThemeMode::Dark);
    QCoreApplication::processEvents();
    QVERIFY(counter.paints > 0);
    const Theme dark = Theme::darkTheme();
    QVERIFY(dark.colors.surface != light.colors.surface);
    QCOMPARE(surface.fillColor(), dark.colors.surface);
    QCOMPARE(rendered(surface).pixelColor(60, 30), dark.colors.surface);
    QCOMPARE(rendered(surface).pixelColor(60, 0), dark.colors.outlineVariant);
}

void RoundedSurfaceTest::stateBoxSkipsAnInvalidOutline()
{
    // A focus ring drawn only while focused: without it the edge is the fill's, not a black pen.
    QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::green, 3));
    paintRoundedBox(painter, QRectF(image.rect()), 0, fillColour, QColor(), 2, 0);
    // The painter's own pen is left as it was for what the widget paints next.
    QCOMPARE(painter.pen().color(), QColor(Qt::green));
    QCOMPARE(painter.pen().widthF(), 3.0);
    painter.end();
    QCOMPARE(image.pixelColor(40, 0), fillColour);
    QCOMPARE(image.pixelColor(0, 0), fillColour);
}

// A rule one pixel high shows its pixel row across its width, in both themes.
void RoundedSurfaceTest::aDividerRuleIsPaintedAcross()
{
    for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        ThemeController::instance().setMode(mode);
        const std::unique_ptr<RoundedSurface> rule(dividerRule());
        rule->resize(120, 1);
        QCOMPARE(rule->height(), 1);
        const QImage image = rendered(*rule);
        for (const int x : {0, 60, 119})
            QCOMPARE(image.pixelColor(x, 0), currentTheme().divider);
    }
}

KORVATH_TEST_MAIN(RoundedSurfaceTest)
#include "rounded_surface_test.moc"

/*
 * Checks the parts that pages are built from by reading back their properties, their geometry and
 * pixels grabbed from them: mosaic and surfaces, masthead, section heading, scroll areas, the page
 * frame and the app bar. Widgets placed in a Shell find its PortalPageChrome from below, and
 * through it get the menu action and word of changes. The expected positions assume the
 * right-to-left layout set once for the run. The theme is shared by the whole process, so it goes
 * back to Light after each test.
 */
#include "core/kit/content_skeleton.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/menu_action.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/supporter_mosaic.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_masthead.h"
#include "core/kit/vesk_pattern.h"
#include "core/kit/vesk_surface.h"
#include "test_main.h"

#include <QAccessible>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;

// Lets these types travel through QVariant in the data columns. The macro specialises a template,
// so it has to stand outside the namespaces and ahead of the first addColumn() that uses the type.
Q_DECLARE_METATYPE(std::optional<QColor>)
Q_DECLARE_METATYPE(korvath::ScrollWay)

namespace {

// Compares red, green and blue one by one and ignores alpha. With the default tolerance a channel
// may be off by 3 but not by 4; callers widen it where mosaic lines or a gradient shift the
// colour.
bool nearColour(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// One pixel that is not fully transparent is enough, however faint, so the image must have been
// filled with transparent before painting.
bool columnHasInk(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixelColor(x, y).alpha() > 0)
            return true;
    }
    return false;
}

// A shell-like scope with a chrome over a content area.
struct Shell
{
    // The menu callback holds this and counts into menuOpened, so a Shell has to stay where it was
    // built. The 70 is the bottom inset that bottomPadding() reads back.
    Shell()
    {
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        chrome = new PortalPageChrome(&window, [this] { ++menuOpened; }, 70);
        window.resize(500, 400);
    }

    // Owns the layout and, once they are added to it, the widgets a test puts there; they go when
    // the Shell leaves scope.
    QWidget window;
    QVBoxLayout *layout;
    PortalPageChrome *chrome;
    int menuOpened = 0;
};

} // namespace

class PageChromeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Runs after a failed check too, which leaves the test function early, so a dark theme cannot
    // leak into the next test.
    void cleanup() { ThemeController::instance().setMode(ThemeMode::Light); }

    void mosaicColours_data();
    void mosaicColours();
    void mosaicRepaintsOnlyOnChange_data();
    void mosaicRepaintsOnlyOnChange();
    void mosaicOn81PixelsPaintsTwoColumns();
    void mosaicGridStartsTopLeft();
    void surfacePageAndBrandBackgrounds_data();
    void surfacePageAndBrandBackgrounds();
    void surfaceRepaintsMosaicOnThemeChange();
    void patternUsesItsColour();
    void mastheadHeadingAndColours();
    void bottomPadding();
    void pageScrollWays_data();
    void pageScrollWays();
    void pageFrameLaysBarOverBody_data();
    void pageFrameLaysBarOverBody();
    void pageFrameKeepsBarOptionsAndTitleWidget();
    void watchersHearChromeChanges();
    void appBarOutsideShellHasNoMenu();
    void appBarInsideShellEndsWithMenu();
    void appBarFindsChromeAfterBeingPlaced();
    void appBarColoursAndBackButton();
    void sectionHeadingBand();
};

// The first byte of each value is the alpha: 0x18 is 24/255, about 9.4 %, and 0x10 is 16/255,
// about 6.3 %. Off the page the stroke is the same in both themes, and a given colour wins over
// both flags.
void PageChromeTest::mosaicColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("page");
    QTest::addColumn<std::optional<QColor>>("color");
    QTest::addColumn<QColor>("stroke");
    QTest::newRow("page dark") << true << true << std::optional<QColor>() << QColor::fromRgba(0x187BB9FF);
    QTest::newRow("page light") << false << true << std::optional<QColor>() << QColor::fromRgba(0x100755AD);
    QTest::newRow("gradient light") << false << false << std::optional<QColor>() << QColor::fromRgba(0x16D7EBFF);
    QTest::newRow("gradient dark") << true << false << std::optional<QColor>() << QColor::fromRgba(0x16D7EBFF);
    QTest::newRow("given colour") << true << true << std::optional<QColor>(QColor(Qt::red)) << QColor(Qt::red);
}

void PageChromeTest::mosaicColours()
{
    QFETCH(bool, dark);
    QFETCH(bool, page);
    QFETCH(std::optional<QColor>, color);
    QFETCH(QColor, stroke);
    const SupporterMosaic mosaic(dark, page, color);
    QCOMPARE(mosaic.strokeColor(), stroke);
    // A colour from the caller keeps its own opacity, opaque red here, so the faint range applies
    // to the built-in strokes.
    if (!color) {
        // All faint: 6 % to 9.5 % opaque.
        QVERIFY(stroke.alphaF() >= 0.06 && stroke.alphaF() <= 0.095);
    }
}

void PageChromeTest::mosaicRepaintsOnlyOnChange_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("page");
    QTest::addColumn<std::optional<QColor>>("color");
    QTest::addColumn<bool>("repaint");
    QTest::newRow("same") << false << true << std::optional<QColor>() << false;
    QTest::newRow("dark differs") << true << true << std::optional<QColor>() << true;
    QTest::newRow("page differs") << false << false << std::optional<QColor>() << true;
    QTest::newRow("colour added") << false << true << std::optional<QColor>(QColor(Qt::blue)) << true;
}

void PageChromeTest::mosaicRepaintsOnlyOnChange()
{
    QFETCH(bool, dark);
    QFETCH(bool, page);
    QFETCH(std::optional<QColor>, color);
    QFETCH(bool, repaint);
    // The fixed side of the comparison: light, on a page, no colour. Each row after the first
    // changes one of these three, so a field left out of shouldRepaint() fails the row named after
    // it.
    const SupporterMosaic previous(false, true);
    QCOMPARE(SupporterMosaic(dark, page, color).shouldRepaint(previous), repaint);
}

void PageChromeTest::mosaicOn81PixelsPaintsTwoColumns()
{
    // The motifs repeat every 80 pixels and a partly covered cell counts: a width of 81 needs two
    // columns and a height of 100 two rows. The list runs along a row before it goes down.
    const QList<QPointF> origins = SupporterMosaic::motifOrigins(QSizeF(81, 100));
    QCOMPARE(origins, (QList<QPointF>{{0, 0}, {80, 0}, {0, 80}, {80, 80}}));

    // Painted into a wider picture: ink in column 80 (the second column's first pixel), nothing
    // from column 81 on.
    QImage image(120, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        SupporterMosaic(false, true, QColor(Qt::black)).paint(painter, QSizeF(81, 100));
    }
    QVERIFY(columnHasInk(image, 0));
    QVERIFY(columnHasInk(image, 80));
    // The second motif would reach well past 81, so empty columns here show that paint() clips to
    // the size it is given, not to the picture.
    for (int x = 81; x < image.width(); ++x)
        QVERIFY2(!columnHasInk(image, x), qPrintable(QString::number(x)));
    // The second motif's west point (0, 48 in the design) meets column 80 at y = 40.
    QVERIFY(image.pixelColor(80, 40).alpha() > 0);
    // Higher up the same column is empty, so the ink at y = 40 is the tip of the outline and not a
    // line down the whole edge.
    QCOMPARE(image.pixelColor(80, 10).alpha(), 0);
}

void PageChromeTest::mosaicGridStartsTopLeft()
{
    // An exact multiple adds no extra motif, a height of 1 still makes a row, and a width of 0
    // makes none.
    QCOMPARE(SupporterMosaic::motifOrigins(QSizeF(80, 80)), QList<QPointF>{QPointF(0, 0)});
    QCOMPARE(SupporterMosaic::motifOrigins(QSizeF(160, 1)).size(), 2);
    QCOMPARE(SupporterMosaic::motifOrigins(QSizeF(0, 100)).size(), 0);
    // Not mirrored in right-to-left: the motif is the same picture either way.
    QImage left(96, 96, QImage::Format_ARGB32_Premultiplied);
    left.fill(Qt::transparent);
    QPainter painter(&left);
    painter.setLayoutDirection(Qt::RightToLeft);
    // 96 is no multiple of 80, which makes the starting side visible: a grid laid from the right
    // would have its first north point near x = 96 - 40 = 56, while the check below finds ink at
    // 40.
    SupporterMosaic(false, true, QColor(Qt::black)).paint(painter, QSizeF(96, 96));
    painter.end();
    // The outline's north point (48, 0) scaled is (40, 0): ink at the top there.
    QVERIFY(left.pixelColor(40, 0).alpha() > 0);
    // The circle of radius 5 around (40, 40).
    QVERIFY(left.pixelColor(45, 40).alpha() > 0);
}

void PageChromeTest::surfacePageAndBrandBackgrounds_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void PageChromeTest::surfacePageAndBrandBackgrounds()
{
    QFETCH(bool, dark);
    // Set before the surface is built, so this covers the theme a surface starts with;
    // surfaceRepaintsMosaicOnThemeChange() covers a later switch.
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    VeskSurface page(nullptr, true);
    QCOMPARE(page.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(page.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QVERIFY(page.mosaic().page());
    QCOMPARE(page.mosaic().dark(), dark);
    page.resize(200, 200);
    const QImage pageImage = page.grab().toImage();
    const QColor expectedPage = QColor::fromRgba(dark ? 0xFF091523 : 0xFFF5F8FC);
    // The theme's value is checked apart from the painted pixel, so a failure tells a wrong colour
    // from a surface that does not paint it.
    QCOMPARE(currentTheme().pageBackground, expectedPage);
    QVERIFY(nearColour(pageImage.pixelColor(5, 5), expectedPage));

    auto *label = new TextBlock(QStringLiteral("نوار"));
    VeskSurface brand(label);
    QVERIFY(!brand.isPage());
    QCOMPARE(brand.child(), label);
    QVERIFY(!brand.mosaic().page());
    // The surface adds no margin of its own around its child.
    QCOMPARE(brand.sizeHint(), label->sizeHint());
    brand.resize(300, 120);
    // Blue falls from 204 to 153 along the gradient, a drop of 51, so even the tolerance of 40 in
    // the bottom-left corner rules out the end colour. The start is on the left although the
    // application runs right to left.
    const QImage brandImage = brand.grab().toImage();
    // Gradient from the top-left to the bottom-right corner, faint mosaic lines over it.
    QVERIFY(nearColour(brandImage.pixelColor(0, 119), QColor::fromRgba(0xFF0066CC), 40));
    QVERIFY(nearColour(brandImage.pixelColor(1, 1), QColor::fromRgba(0xFF0066CC), 12));
    QVERIFY(nearColour(brandImage.pixelColor(296, 116), QColor::fromRgba(0xFF004499), 12));
}

void PageChromeTest::surfaceRepaintsMosaicOnThemeChange()
{
    VeskSurface page(nullptr, true);
    // Building the surface does not count as a repaint. The counter then goes up once for the real
    // change, and setting Dark a second time leaves it at 1.
    QCOMPARE(page.mosaicRepaints(), 0);
    ThemeController::instance().setMode(ThemeMode::Dark);
    QCOMPARE(page.mosaicRepaints(), 1);
    QVERIFY(page.mosaic().dark());
    ThemeController::instance().setMode(ThemeMode::Dark);
    QCOMPARE(page.mosaicRepaints(), 1);
}

void PageChromeTest::patternUsesItsColour()
{
    auto *child = new QWidget;
    VeskPattern pattern(QColor(Qt::red), child);
    QCOMPARE(pattern.child(), child);
    QCOMPARE(pattern.color(), QColor(Qt::red));
    pattern.resize(100, 100);
    // Without an opaque ground the grabbed pixmap starts out transparent, so what is found in it
    // was painted by the pattern.
    pattern.setAttribute(Qt::WA_TranslucentBackground);
    const QImage image = pattern.grab().toImage();
    int reddish = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Transparent, black and grey pixels have equal red and green and drop out; what
            // remains is the red line work.
            reddish += pixel.red() > pixel.green() + 60 ? 1 : 0;
        }
    }
    QVERIFY(reddish > 50);
}

void PageChromeTest::mastheadHeadingAndColours()
{
    VeskMasthead masthead(QStringLiteral("کوروات"), std::nullopt, QStringLiteral("تازه\u200Cترین خبرها"));
    QCOMPARE(masthead.eyebrowBlock(), nullptr);
    QVERIFY(!masthead.isPage());
    QCOMPARE(masthead.titleBlock()->text(), QStringLiteral("کوروات"));
    QCOMPARE(masthead.titleBlock()->color(), QColor(Qt::white));
    QCOMPARE(masthead.titleBlock()->textStyle().weight, QFont::Bold);
    QCOMPARE(masthead.titleBlock()->textStyle().lineHeight, 1.65);
    QCOMPARE(masthead.titleBlock()->textStyle().size, currentTheme().headlineSmall.size);
    QCOMPARE(masthead.textBlock()->color(), QColor::fromRgba(0xFFE0EDFF));
    // Screen readers announce the title as a heading by this role, which plain text would not
    // have.
    QCOMPARE(QAccessible::queryAccessibleInterface(masthead.titleBlock())->role(), QAccessible::Heading);

    VeskMasthead withEyebrow(QStringLiteral("عنوان"), QStringLiteral("بالا"), QStringLiteral("متن"));
    QVERIFY(withEyebrow.eyebrowBlock());
    QCOMPARE(withEyebrow.eyebrowBlock()->color(), QColor::fromRgba(0xFFDCECFF));
    // Wrapped text makes the height depend on the width, so the height for 400 is used where the
    // layout offers one, and the plain hint otherwise.
    withEyebrow.resize(400, withEyebrow.hasHeightForWidth() ? withEyebrow.heightForWidth(400)
                                                            : withEyebrow.sizeHint().height());
    const QImage image = withEyebrow.grab().toImage();
    // The strip along the bottom: pale on the left, brand blue on the right.
    const int y = image.height() - 2;
    // Columns 0 and 399 are the two ends of the strip. Its colours run from left to right and are
    // not mirrored by the right-to-left layout.
    QVERIFY(nearColour(image.pixelColor(0, y), QColor::fromRgba(0xFFEFF7FF), 6));
    QVERIFY(nearColour(image.pixelColor(399, y), QColor::fromRgba(0xFF0B65C4), 6));
}

void PageChromeTest::bottomPadding()
{
    QWidget outside;
    QCOMPARE(PortalPageChrome::maybeOf(&outside), nullptr);
    // Without a chrome the padding is the safe area plus 24. The next check pins the sum to 24, so
    // the safe area must be 0 where this runs; a null widget gets the same value.
    QCOMPARE(PortalPageChrome::bottomPadding(&outside), PortalPageChrome::safeAreaBottom(&outside) + 24);
    QCOMPARE(PortalPageChrome::bottomPadding(&outside), 24);
    QCOMPARE(PortalPageChrome::bottomPadding(nullptr), 24);

    Shell shell;
    auto *page = new QWidget;
    auto *inner = new QWidget(page);
    shell.layout->addWidget(page);
    // The inner widget sits two levels below the window, so the lookup has to climb past its
    // direct parent.
    QCOMPARE(PortalPageChrome::maybeOf(inner), shell.chrome);
    // The shell keeps its pages above the bar: the padding never grows by the bar's height.
    QCOMPARE(shell.chrome->bottomInset(), 70);
    QCOMPARE(PortalPageChrome::bottomPadding(inner), 24);
    // Taking the inset from 70 to 0 must change nothing. If it were added to the padding, the
    // value before would have been 94.
    shell.chrome->setBottomInset(0);
    QCOMPARE(PortalPageChrome::bottomPadding(inner), 24);
}

void PageChromeTest::pageScrollWays_data()
{
    QTest::addColumn<ScrollWay>("way");
    QTest::addColumn<bool>("parented");
    QTest::newRow("down a page") << ScrollWay::Down << false;
    QTest::newRow("down, made in its parent") << ScrollWay::Down << true;
    QTest::newRow("sideways strip") << ScrollWay::Sideways << false;
    QTest::newRow("sideways, made in its parent") << ScrollWay::Sideways << true;
    QTest::newRow("either way, a picture") << ScrollWay::Either << false;
}

void PageChromeTest::pageScrollWays()
{
    QFETCH(ScrollWay, way);
    QFETCH(bool, parented);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    QScrollArea *area = parented ? PortalPageChrome::pageScroll(way, &window) : PortalPageChrome::pageScroll(way);
    // Checked before addWidget(), which gives the area this parent in any case and would hide the
    // difference between the two forms.
    QCOMPARE(area->parentWidget(), parented ? &window : nullptr);
    column->addWidget(area);
    // Content wider and taller than the area.
    auto *content = new QWidget;
    // The minimum of 300 lets a 460-wide window squeeze the content to its own width, while the
    // current 700 overflows it. The height of 900 overflows the 300 in each case.
    content->setMinimumSize(300, 900);
    content->resize(700, 900);
    area->setWidget(content);
    window.resize(460, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(area->frameShape(), QFrame::NoFrame);
    // The page's ground shows through.
    QVERIFY(!area->viewport()->autoFillBackground());
    switch (way) {
    // The width is polled because it may settle a few events after the window is exposed; the
    // scroll ranges checked after it depend on it.
    case ScrollWay::Down:
        // As wide as the area, never moved sideways; the vertical bar shows for the rest.
        KORVATH_TRY_COMPARE(content->width(), area->viewport()->width());
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        break;
    case ScrollWay::Sideways:
        // At its own size, moved sideways without a bar, and no bar down either.
        QCOMPARE(content->size(), QSize(700, 900));
        // The bar is hidden but its range remains, which is what lets the strip move: 700 of
        // content in a frameless 460-wide viewport leaves 240 to scroll.
        QVERIFY(area->horizontalScrollBar()->maximum() > 0);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        break;
    case ScrollWay::Either:
        // At its own size, with a bar each way.
        QCOMPARE(content->size(), QSize(700, 900));
        QVERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        break;
    }
}

// Pattern, ground and gate are separate choices, and the rows mix them so that each is seen both
// present and absent. The loading flag matters just in the gated rows.
void PageChromeTest::pageFrameLaysBarOverBody_data()
{
    QTest::addColumn<bool>("patternedBar");
    QTest::addColumn<bool>("onGround");
    // Whether the body waits behind a gate, and whether the page is still loading then.
    QTest::addColumn<bool>("gated");
    QTest::addColumn<bool>("loading");
    QTest::newRow("branded page") << true << true << false << false;
    QTest::newRow("branded page behind its gate") << true << true << true << true;
    QTest::newRow("gate already open") << true << true << true << false;
    QTest::newRow("plain bar on the ground") << false << true << false << false;
    QTest::newRow("body its own ground") << true << false << false << false;
    QTest::newRow("plain bar, bare body behind a gate") << false << false << true << true;
}

void PageChromeTest::pageFrameLaysBarOverBody()
{
    QFETCH(bool, patternedBar);
    QFETCH(bool, onGround);
    QFETCH(bool, gated);
    QFETCH(bool, loading);
    QWidget page;
    auto *body = new QWidget;
    PageFrameOptions options{.patternedBar = patternedBar, .onGround = onGround};
    // Left unset, the option means no gate, and frame.gate is then expected to be null.
    if (gated)
        options.gate = PageFrameGate{.loading = loading, .label = QStringLiteral("در حال دریافت")};
    // Sets the layout on the page and hands back the parts it built; the ones not asked for come
    // back as null, as the checks on ground and gate below rely on.
    const PageFrame frame = PortalPageChrome::pageFrame(&page, QStringLiteral("عنوان صفحه"), body, options);

    QCOMPARE(page.layout(), frame.column);
    QCOMPARE(frame.column->contentsMargins(), QMargins());
    QCOMPARE(frame.column->spacing(), 0);
    QCOMPARE(frame.column->count(), 2);
    QCOMPARE(frame.column->itemAt(0)->widget(), frame.bar);
    auto *title = qobject_cast<TextBlock *>(frame.bar->titleWidget());
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("عنوان صفحه"));
    auto *pattern = qobject_cast<VeskSurface *>(frame.bar->flexibleSpace());
    QCOMPARE(pattern != nullptr, patternedBar);
    if (pattern)
        QVERIFY(!pattern->isPage());

    // Body, then its ground, then its gate, each around the one before.
    QCOMPARE(frame.ground != nullptr, onGround);
    // Moves outwards as the wrappers are checked. With both present it goes from body to ground to
    // gate, and it ends as the widget the column must hold.
    QWidget *outer = body;
    if (frame.ground) {
        QVERIFY(frame.ground->isPage());
        QCOMPARE(frame.ground->child(), outer);
        outer = frame.ground;
    }
    QCOMPARE(frame.gate != nullptr, gated);
    if (frame.gate) {
        QCOMPARE(frame.gate->child(), outer);
        QCOMPARE(frame.gate->isLoading(), loading);
        outer = frame.gate;
    }
    QCOMPARE(frame.column->itemAt(1)->widget(), outer);
    // The stretch gives the body whatever height is left, also after a page appends widgets of
    // fixed height.
    QCOMPARE(frame.column->stretch(1), 1);

    // What the page adds goes below the body, which takes the rest.
    auto *footer = new QWidget;
    footer->setFixedHeight(40);
    frame.column->addWidget(footer);
    // Of the 740 pixels the bar takes 64 and the footer 40, which leaves 636 for the body and puts
    // the footer's top at 700.
    page.resize(460, 740);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, test::waitCapMs));
    QCOMPARE(frame.bar->geometry(), QRect(0, 0, 460, PortalPageAppBar::barHeight));
    QCOMPARE(outer->geometry(), QRect(0, 64, 460, 740 - 64 - 40));
    QCOMPARE(footer->geometry().top(), 700);
    // A gate hides the body while it is loading and shows a skeleton with its label instead. An
    // open gate and no gate at all must look the same from here on.
    const bool waiting = gated && loading;
    QCOMPARE(body->isVisible(), !waiting);
    if (waiting) {
        auto *skeleton = frame.gate->skeletonPage()->findChild<ContentSkeleton *>();
        QVERIFY(skeleton);
        QCOMPARE(skeleton->label(), QStringLiteral("در حال دریافت"));
    } else {
        // Mapped to the page because the body may sit inside two wrappers. Neither may add a
        // margin, so the body starts right below the bar and has the full remaining size.
        QCOMPARE(body->mapTo(&page, QPoint(0, 0)), QPoint(0, 64));
        QCOMPARE(body->size(), QSize(460, 740 - 64 - 40));
    }
}

void PageChromeTest::pageFrameKeepsBarOptionsAndTitleWidget()
{
    QWidget page;
    auto *action = new IconButton(QStringLiteral("round/search"), QStringLiteral("جستجو"));
    auto *title = new ScrollingTitle(QStringLiteral("عنوان بلند"));
    // A flexible space of the page's own takes the pattern's place.
    auto *space = new QWidget;
    // The title is handed over as a widget this time, not as a string, and the bar still passes
    // its foreground colour on to it.
    const PageFrame frame = PortalPageChrome::pageFrame(
        &page, title, new QWidget,
        {.bar = {.actions = {action},
                 .backgroundColor = QColor(Qt::darkBlue),
                 .flexibleSpace = space,
                 .foregroundColor = QColor(Qt::yellow)},
         .gate = PageFrameGate()});
    QCOMPARE(frame.bar->titleWidget(), title);
    QCOMPARE(title->color(), QColor(Qt::yellow));
    QCOMPARE(frame.bar->actionWidgets().first(), action);
    QCOMPARE(frame.bar->backgroundColor(), QColor(Qt::darkBlue));
    QCOMPARE(frame.bar->flexibleSpace(), space);
    // Searches the whole bar, so a default pattern left behind the page's own space would be found
    // as well.
    QVERIFY(frame.bar->findChildren<VeskSurface *>().isEmpty());
    // The gate's own words unless the page gives others.
    QVERIFY(frame.gate);
    auto *skeleton = frame.gate->skeletonPage()->findChild<ContentSkeleton *>();
    QVERIFY(skeleton);
    QCOMPARE(skeleton->label(), QStringLiteral("در حال آماده‌سازی صفحه"));
}

void PageChromeTest::watchersHearChromeChanges()
{
    Shell shell;
    auto *reader = new QWidget;
    int heard = 0;
    // Registered while the reader has no parent and no chrome. Watching does not call back by
    // itself; the first call comes when the reader is placed under the shell.
    PortalPageChrome::watch(reader, [&heard] { ++heard; });
    QCOMPARE(heard, 0);
    shell.layout->addWidget(reader); // placed under the chrome
    QCOMPARE(heard, 1);
    shell.chrome->setBottomInset(80);
    QCOMPARE(heard, 2);
    shell.chrome->setBottomInset(80); // no change
    QCOMPARE(heard, 2);
    // A new menu callback counts as a change, as the inset does, because bars have to learn
    // whether there is a menu to open.
    shell.chrome->setOpenMenu([] {});
    QCOMPARE(heard, 3);
    // Watchers are told of the removal too, and a lookup afterwards gives null, not the old
    // pointer. The Shell's own chrome pointer dangles from here on and must not be used again.
    delete shell.chrome;
    QCOMPARE(heard, 4);
    QCOMPARE(PortalPageChrome::maybeOf(reader), nullptr);
}

void PageChromeTest::appBarOutsideShellHasNoMenu()
{
    auto *search = new IconButton(QStringLiteral("round/search"), QStringLiteral("جستجو"));
    PortalPageAppBarOptions options;
    options.actions = {search};
    PortalPageAppBar bar(QStringLiteral("درباره ما"), options);
    bar.resize(400, PortalPageAppBar::barHeight);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar, test::waitCapMs));
    QCOMPARE(bar.height(), 64);
    MenuAction *menu = bar.menuAction();
    // The menu action is in the list even without a shell. It hides itself by shrinking to no
    // width, so a bar need not be rebuilt when a chrome turns up later.
    QCOMPARE(bar.actionWidgets(), (QList<QWidget *>{search, menu}));
    QVERIFY(!menu->isAvailable());
    QCOMPARE(menu->sizeHint(), QSize(0, 0));
    QCOMPARE(menu->width(), 0);
    QVERIFY(!menu->button()->isVisible());
    // No navigator surrounds the bar, so there is no page to go back to.
    QVERIFY(!bar.backButton()->isVisible());
}

void PageChromeTest::appBarInsideShellEndsWithMenu()
{
    Shell shell;
    auto *search = new IconButton(QStringLiteral("round/search"), QStringLiteral("جستجو"));
    PortalPageAppBarOptions options;
    options.actions = {search};
    auto *bar = new PortalPageAppBar(QStringLiteral("خبرها"), options);
    shell.layout->addWidget(bar);
    // Takes up the spare height below the bar.
    shell.layout->addStretch(1);
    shell.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window, test::waitCapMs));
    MenuAction *menu = bar->menuAction();
    QCOMPARE(bar->actionWidgets().last(), menu);
    // The same construction as outside a shell; being placed under the chrome is what makes the
    // menu available and gives it a width of 48 instead of 0.
    QVERIFY(menu->isAvailable());
    QVERIFY(menu->button()->isVisible());
    QCOMPARE(menu->button()->toolTip(), QStringLiteral("منوی اصلی"));
    QCOMPARE(menu->button()->accessibleName(), QStringLiteral("منوی اصلی"));
    QCOMPARE(menu->button()->iconName(), QStringLiteral("round/menu"));
    QCOMPARE(menu->width(), 48);
    // Last on the end side: left of the other action in right-to-left.
    QVERIFY(menu->geometry().right() < search->geometry().left());
    // The click travels from the button through the chrome to the Shell's callback, which proves
    // the whole chain and not just that the button is visible.
    QTest::mouseClick(menu->button(), Qt::LeftButton);
    QCOMPARE(shell.menuOpened, 1);
    // The icon takes the bar's foreground.
    QCOMPARE(menu->button()->iconColor(), QColor(Qt::white));
    // Neither button was given a colour; both take the bar's default white, the page's own action
    // as well as the built-in one.
    QCOMPARE(search->iconColor(), QColor(Qt::white));
}

void PageChromeTest::appBarFindsChromeAfterBeingPlaced()
{
    // Pages are built first and placed under the shell afterwards.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    auto *bar = new PortalPageAppBar(QStringLiteral("خبر"));
    pageLayout->addWidget(bar);
    // Nothing above the page holds a chrome yet. The bar must not settle on this first answer,
    // since the page moves under the shell further down.
    QVERIFY(!bar->menuAction()->isAvailable());

    Shell shell;
    auto *navigator = new PageNavigator;
    shell.layout->addWidget(navigator);
    shell.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window, test::waitCapMs));
    // The window is already on screen, so the page enters a live shell. The visibility is polled
    // next because the bar may need some event turns to catch up.
    navigator->setRoot(page);
    KORVATH_TRY_VERIFY(bar->menuAction()->button()->isVisible());
    QCOMPARE(bar->menuAction()->width(), 48);
}

void PageChromeTest::appBarColoursAndBackButton()
{
    PortalPageAppBarOptions options;
    options.backgroundColor = QColor(Qt::white);
    options.foregroundColor = QColor(Qt::black);
    options.flexibleSpace = new VeskSurface;
    auto *title = new ScrollingTitle(QStringLiteral("عنوان"));
    auto *second = new PortalPageAppBar(title, options);
    QCOMPARE(second->backgroundColor(), QColor(Qt::white));
    QCOMPARE(second->foregroundColor(), QColor(Qt::black));
    // The title was built without a colour or size for the bar; the bar applies its foreground and
    // the 21-pixel font to it.
    QCOMPARE(title->color(), QColor(Qt::black));
    QCOMPARE(title->font().pixelSize(), 21);
    QCOMPARE(second->titleWidget(), title);

    PageNavigator navigator;
    auto *first = new PortalPageAppBar(QStringLiteral("خانه"));
    navigator.setRoot(first);
    // The second page has one below it, so its back button shows. The click takes it off again,
    // the depth returns to 1, and the root page has no back button.
    navigator.push(second);
    navigator.resize(400, 300);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator, test::waitCapMs));
    QVERIFY(second->backButton()->isVisible());
    // In a right-to-left layout the way back points to the right, hence the icon named forward.
    QCOMPARE(second->backButton()->iconName(), QStringLiteral("round/arrow_forward"));
    // The flexible space covers the whole bar as a backdrop; it gets no slot beside the title and
    // the actions.
    QCOMPARE(second->flexibleSpace()->geometry(), second->rect());
    QTest::mouseClick(second->backButton(), Qt::LeftButton);
    QCOMPARE(navigator.depth(), 1);
    QVERIFY(!first->backButton()->isVisible());

    PortalPageAppBar plain(QStringLiteral("خبرها"));
    QCOMPARE(plain.backgroundColor(), QColor::fromRgba(0xFF0755AD));
    QCOMPARE(plain.foregroundColor(), QColor(Qt::white));
    // The default bar colour is fixed and does not follow the theme: the same value is expected
    // before and after the switch to Dark.
    ThemeController::instance().setMode(ThemeMode::Dark);
    QCOMPARE(plain.backgroundColor(), QColor::fromRgba(0xFF0755AD));
    // A title given as a string becomes a TextBlock held to one line, with the size of 21 that a
    // title widget gets too.
    auto *text = qobject_cast<TextBlock *>(plain.titleWidget());
    QVERIFY(text);
    QCOMPARE(text->color(), QColor(Qt::white));
    QCOMPARE(text->textStyle().size, 21.0);
    QCOMPARE(text->maxLines(), 1);
}

void PageChromeTest::sectionHeadingBand()
{
    auto *action = new TextButton(QStringLiteral("همه"));
    HomeSectionHeading heading(QStringLiteral("آخرین خبرها"), QStringLiteral("round/newspaper"), action);
    heading.resize(400, heading.sizeHint().height());
    heading.show();
    QVERIFY(QTest::qWaitForWindowExposed(&heading, test::waitCapMs));
    // The heading keeps 24 pixels free above its band and 12 below.
    const QRect band = heading.bandRect();
    QCOMPARE(band.top(), 24);
    // QRect::bottom() is the last row inside the band, so it is taken from the heading's last row,
    // height - 1. In a heading 100 high, a band ending at row 87 leaves 99 - 87 = 12.
    QCOMPARE(heading.height() - 1 - band.bottom(), 12);
    const QColor primary = currentTheme().colors.primary;
    QCOMPARE(heading.titleBlock()->color(), primary);
    QCOMPARE(heading.titleBlock()->textStyle().size, 18.0);
    QCOMPARE(heading.titleBlock()->textStyle().weight, QFont::Bold);
    QCOMPARE(heading.titleBlock()->textStyle().lineHeight, 1.6);
    QCOMPARE(heading.iconView()->iconSize(), 20);
    QCOMPARE(heading.iconView()->color(), primary);
    QCOMPARE(heading.action(), action);
    // Icon at the start (right), the action at the end (left).
    QVERIFY(heading.iconView()->geometry().left() > heading.titleBlock()->geometry().left());
    // The order runs from the right: icon, title, action. The action must end before the title
    // starts, so the two do not overlap.
    QVERIFY(action->geometry().right() < heading.titleBlock()->geometry().left());

    const QImage image = heading.grab().toImage();
    // Above the band: nothing painted by the heading; the bottom border at 50 %.
    QCOMPARE(image.pixelColor(200, 10), heading.palette().window().color());
    // The band's last row carries the border, and two rows below its top there is plain tint. The
    // check asks just that they differ, so it holds whatever the theme's primary colour is mixed
    // with.
    const QColor border = image.pixelColor(200, band.bottom());
    const QColor tint = image.pixelColor(200, band.top() + 2);
    QVERIFY(border != tint);
}

// A class with Q_OBJECT in a source file needs its generated .moc included after the class, which
// is why that include closes the file.
KORVATH_TEST_MAIN(PageChromeTest)
#include "page_chrome_test.moc"

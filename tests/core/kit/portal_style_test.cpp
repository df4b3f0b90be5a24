#include "core/kit/portal_style.h"
#include "core/kit/theme.h"
#include "test_main.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace korvath;

namespace {

PortalStyle *portalStyle()
{
    return qobject_cast<PortalStyle *>(QApplication::style());
}

QStyleOptionSlider barOption(QScrollBar *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.upsideDown = bar->invertedAppearance();
    return option;
}

} // namespace

class PortalStyleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup() { ThemeController::instance().setMode(ThemeMode::Light); }

    void widgetKindsThatCarryTheSheet_data();
    void widgetKindsThatCarryTheSheet();
    void sheetReachesCarriersOnlyAndFollowsTheTheme();
    void qtFileDialogKeepsItsOwnLook();
    void scrollAreasHaveNoFrameOrGround();
    void scrollBarIsThinWithoutArrows_data();
    void scrollBarIsThinWithoutArrows();
    void scrollBarPaintsOnlyItsHandle();
    void spinBoxStepButtonsWork_data();
    void spinBoxStepButtonsWork();
};

void PortalStyleTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    ThemeController::instance().setMode(ThemeMode::Light);
    QVERIFY(portalStyle());
    // The whole application carries no sheet: Qt would keep rules for every widget of every page.
    QVERIFY(qApp->styleSheet().isEmpty());
    QVERIFY(!portalStyle()->sheet().isEmpty());
}

void PortalStyleTest::widgetKindsThatCarryTheSheet_data()
{
    QTest::addColumn<std::function<QWidget *()>>("make");
    QTest::addColumn<bool>("carries");
    auto frame = [](QFrame::Shape shape) {
        return [shape]() -> QWidget * {
            auto *line = new QFrame;
            line->setFrameShape(shape);
            return line;
        };
    };
    QTest::newRow("line edit") << std::function<QWidget *()>([] { return new QLineEdit; }) << true;
    QTest::newRow("text edit") << std::function<QWidget *()>([] { return new QTextEdit; }) << true;
    QTest::newRow("plain text edit") << std::function<QWidget *()>([] { return new QPlainTextEdit; }) << true;
    // Drawn by the style, field and step buttons alike.
    QTest::newRow("spin box") << std::function<QWidget *()>([] { return new QSpinBox; }) << false;
    QTest::newRow("combo box") << std::function<QWidget *()>([] { return new QComboBox; }) << true;
    QTest::newRow("menu") << std::function<QWidget *()>([] { return new QMenu; }) << true;
    QTest::newRow("push button") << std::function<QWidget *()>([] { return new QPushButton; }) << true;
    QTest::newRow("horizontal line") << std::function<QWidget *()>(frame(QFrame::HLine)) << true;
    QTest::newRow("vertical line") << std::function<QWidget *()>(frame(QFrame::VLine)) << true;
    QTest::newRow("boxed frame") << std::function<QWidget *()>(frame(QFrame::Box)) << false;
    QTest::newRow("label") << std::function<QWidget *()>([] { return new QLabel; }) << false;
    QTest::newRow("scroll bar") << std::function<QWidget *()>([] { return new QScrollBar; }) << false;
    QTest::newRow("plain widget") << std::function<QWidget *()>([] { return new QWidget; }) << false;
}

void PortalStyleTest::widgetKindsThatCarryTheSheet()
{
    QFETCH(std::function<QWidget *()>, make);
    QFETCH(bool, carries);
    std::unique_ptr<QWidget> widget(make());
    QCOMPARE(PortalStyle::carriesSheet(widget.get()), carries);
    widget->ensurePolished();
    QCOMPARE(widget->styleSheet() == portalStyle()->sheet(), carries);
}

void PortalStyleTest::sheetReachesCarriersOnlyAndFollowsTheTheme()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *input = new QLineEdit;
    auto *spin = new QSpinBox; // drawn by the style, with a line edit of its own
    auto *own = new QTextEdit;
    const QString ownSheet = QStringLiteral("QTextEdit { border: none; }");
    own->setStyleSheet(ownSheet);
    auto *label = new QLabel(QStringLiteral("متن"));
    layout->addWidget(input);
    layout->addWidget(spin);
    layout->addWidget(own);
    layout->addWidget(label);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));

    const QString light = portalStyle()->sheet();
    QCOMPARE(input->styleSheet(), light);
    QVERIFY(spin->styleSheet().isEmpty());
    auto *inner = spin->findChild<QLineEdit *>();
    QVERIFY(inner);
    QVERIFY2(inner->styleSheet().isEmpty(), "a spin box's own line edit is the style's");
    QCOMPARE(own->styleSheet(), ownSheet);
    QVERIFY(label->styleSheet().isEmpty());
    QVERIFY(window.styleSheet().isEmpty());

    // A new theme reaches the widgets already shown and those made afterwards.
    ThemeController::instance().setMode(ThemeMode::Dark);
    const QString dark = portalStyle()->sheet();
    QVERIFY(dark != light);
    QCOMPARE(input->styleSheet(), dark);
    QVERIFY(spin->styleSheet().isEmpty());
    QVERIFY(inner->styleSheet().isEmpty());
    QCOMPARE(own->styleSheet(), ownSheet);
    QVERIFY(label->styleSheet().isEmpty());
    auto *later = new QPushButton(QStringLiteral("تأیید"));
    layout->addWidget(later);
    later->show();
    QCOMPARE(later->styleSheet(), dark);

    // The sheet still draws: the input's border in the theme's outline colour, primary when focused.
    const QImage image = input->grab().toImage();
    const QColor border = image.pixelColor(image.width() / 2, 0);
    const QColor outline = input->hasFocus() ? currentTheme().colors.primary : currentTheme().colors.outline;
    QVERIFY2(qAbs(border.red() - outline.red()) <= 12 && qAbs(border.green() - outline.green()) <= 12
                 && qAbs(border.blue() - outline.blue()) <= 12,
             qPrintable(border.name()));
}

// Qt's own file dialog is laid out for the platform's look: none of its inputs and buttons
// carry the sheet (whose padded buttons put their icons over their labels), in either theme.
void PortalStyleTest::qtFileDialogKeepsItsOwnLook()
{
    QWidget owner;
    owner.resize(460, 740);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner, test::waitCapMs));
    QFileDialog dialog(&owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, test::waitCapMs));
    const auto carriers = [&dialog] {
        QStringList found;
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            if (PortalStyle::carriesSheet(widget) && !widget->styleSheet().isEmpty())
                found.append(QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName());
        }
        return found;
    };
    QVERIFY(!dialog.findChildren<QPushButton *>().isEmpty());
    QCOMPARE(carriers(), QStringList());
    ThemeController::instance().setMode(ThemeMode::Dark);
    QCOMPARE(carriers(), QStringList());
}

void PortalStyleTest::scrollAreasHaveNoFrameOrGround()
{
    QScrollArea area;
    auto *content = new QWidget;
    content->setMinimumSize(200, 2000);
    area.setWidget(content);
    area.resize(300, 400);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area, test::waitCapMs));
    QCOMPARE(area.frameShape(), QFrame::NoFrame);
    QVERIFY(!area.viewport()->autoFillBackground());
    QVERIFY(!content->autoFillBackground());
    QCOMPARE(area.verticalScrollBar()->width(), PortalStyle::scrollBarExtent);
}

void PortalStyleTest::scrollBarIsThinWithoutArrows_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<int>("maximum");
    QTest::newRow("vertical, long page") << Qt::Vertical << Qt::RightToLeft << 400 << 20000;
    QTest::newRow("vertical, short page") << Qt::Vertical << Qt::RightToLeft << 400 << 200;
    QTest::newRow("horizontal, right to left") << Qt::Horizontal << Qt::RightToLeft << 300 << 3000;
    QTest::newRow("horizontal, left to right") << Qt::Horizontal << Qt::LeftToRight << 300 << 3000;
}

void PortalStyleTest::scrollBarIsThinWithoutArrows()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, pageStep);
    QFETCH(int, maximum);
    QScrollBar bar(orientation);
    bar.setLayoutDirection(direction);
    bar.setRange(0, maximum);
    bar.setPageStep(pageStep);
    const bool vertical = orientation == Qt::Vertical;
    bar.resize(vertical ? QSize(PortalStyle::scrollBarExtent, 400) : QSize(400, PortalStyle::scrollBarExtent));
    QStyle *style = portalStyle();
    QCOMPARE(style->pixelMetric(QStyle::PM_ScrollBarExtent), PortalStyle::scrollBarExtent);
    const QSize hint = bar.sizeHint();
    QCOMPARE(vertical ? hint.width() : hint.height(), PortalStyle::scrollBarExtent);

    const int m = PortalStyle::scrollBarMargin;
    const QRect groove = bar.rect().adjusted(m, m, -m, -m);
    auto along = [&](const QRect &r) { return vertical ? r.height() : r.width(); };
    auto at = [&](int value) {
        bar.setValue(value);
        const QStyleOptionSlider option = barOption(&bar);
        return style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    };
    const QRect first = at(0);
    const QRect last = at(maximum);
    for (const QRect &handle : {first, last}) {
        QVERIFY(groove.contains(handle));
        QVERIFY(along(handle) >= PortalStyle::scrollBarHandleMinimum);
        QCOMPARE(along(handle), qMax<int>(PortalStyle::scrollBarHandleMinimum,
                                           qint64(pageStep) * along(groove) / (maximum + pageStep)));
    }
    // The handle runs from one end of the groove to the other; right to left, a horizontal bar
    // starts at the right.
    if (vertical) {
        QCOMPARE(first.top(), groove.top());
        QCOMPARE(last.bottom(), groove.bottom());
    } else if (direction == Qt::RightToLeft) {
        QCOMPARE(first.right(), groove.right());
        QCOMPARE(last.left(), groove.left());
    } else {
        QCOMPARE(first.left(), groove.left());
        QCOMPARE(last.right(), groove.right());
    }
    // No arrows: nothing to press at either end.
    const QStyleOptionSlider option = barOption(&bar);
    for (const auto arrow : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine})
        QVERIFY(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar).isEmpty());
    for (const QPoint end : {groove.topLeft(), groove.bottomRight()}) {
        const auto hit = style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, end, &bar);
        QVERIFY(hit != QStyle::SC_ScrollBarSubLine && hit != QStyle::SC_ScrollBarAddLine);
    }
}

void PortalStyleTest::scrollBarPaintsOnlyItsHandle()
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 5000);
    bar.setPageStep(500);
    bar.resize(PortalStyle::scrollBarExtent, 300);
    const QColor ground(Qt::magenta);
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(ground);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QStyleOptionSlider option = barOption(&bar);
    const QRect handle = portalStyle()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    // The handle in the theme's colour at 45 % over the ground; the rest of the bar untouched.
    QColor expected = currentTheme().colors.onSurfaceVariant;
    const double alpha = 0.45;
    expected = QColor::fromRgbF(expected.redF() * alpha + ground.redF() * (1 - alpha),
                                expected.greenF() * alpha + ground.greenF() * (1 - alpha),
                                expected.blueF() * alpha + ground.blueF() * (1 - alpha));
    const QColor inHandle = image.pixelColor(handle.center());
    QVERIFY2(qAbs(inHandle.red() - expected.red()) <= 4 && qAbs(inHandle.green() - expected.green()) <= 4
                 && qAbs(inHandle.blue() - expected.blue()) <= 4,
             qPrintable(inHandle.name() + QStringLiteral(" against ") + expected.name()));
    QCOMPARE(image.pixelColor(handle.center().x(), handle.bottom() + 20), ground);
    QCOMPARE(image.pixelColor(handle.center().x(), image.height() - 1), ground);
}

void PortalStyleTest::spinBoxStepButtonsWork_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("light, left to right") << false << Qt::LeftToRight;
    QTest::newRow("dark, left to right") << true << Qt::LeftToRight;
    QTest::newRow("dark, right to left") << true << Qt::RightToLeft;
}

// A spin box's step buttons lie inside its rounded field at the trailing side, beside the text,
// show arrows that stand out from the field in either theme, and step the value.
void PortalStyleTest::spinBoxStepButtonsWork()
{
    QFETCH(bool, dark);
    QFETCH(Qt::LayoutDirection, direction);
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *spin = new QSpinBox;
    spin->setRange(0, 59);
    spin->setValue(30);
    spin->setLayoutDirection(direction);
    layout->addWidget(spin);
    window.resize(240, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));

    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.rect = spin->rect();
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = true;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect up = portalStyle()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
    const QRect down = portalStyle()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin);
    QVERIFY(!up.isEmpty() && !down.isEmpty());
    QVERIFY(up.bottom() < down.top());
    // Clear of the rounded outline: every corner of the buttons lies inside the field's border.
    const int radius = currentTheme().inputRadius;
    QPainterPath field;
    field.addRoundedRect(QRectF(spin->rect()).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    for (const QRect &button : {up, down}) {
        for (const QPointF &corner : {QPointF(button.topLeft()), QPointF(button.topRight()) + QPointF(1, 0),
                                      QPointF(button.bottomLeft()) + QPointF(0, 1), QPointF(button.bottomRight()) + QPointF(1, 1)})
            QVERIFY2(field.contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    }
    // At the trailing side, and the text beside them, not under them.
    const bool trailingIsRight = direction == Qt::LeftToRight;
    QVERIFY(trailingIsRight ? up.center().x() > spin->width() / 2 : up.center().x() < spin->width() / 2);
    auto *text = spin->findChild<QLineEdit *>();
    QVERIFY(text);
    QVERIFY(!text->geometry().intersects(up) && !text->geometry().intersects(down));

    // Each arrow stands out from the field around it.
    const QImage image = spin->grab().toImage();
    const QColor fill = currentTheme().inputFill;
    for (const QRect &button : {up, down}) {
        int strongest = 0;
        for (int y = button.top(); y <= button.bottom(); ++y) {
            for (int x = button.left(); x <= button.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                strongest = qMax(strongest, qAbs(pixel.red() - fill.red()) + qAbs(pixel.green() - fill.green())
                                                + qAbs(pixel.blue() - fill.blue()));
            }
        }
        QVERIFY2(strongest >= 200, qPrintable(QStringLiteral("arrow contrast %1").arg(strongest)));
    }
    // The text is typed on the field itself: no ground of another colour around it.
    const QRect typed = text->geometry();
    const QColor besideText = image.pixelColor(typed.center().x(), typed.top() + 1);
    QVERIFY2(qAbs(besideText.red() - fill.red()) <= 3 && qAbs(besideText.green() - fill.green()) <= 3
                 && qAbs(besideText.blue() - fill.blue()) <= 3,
             qPrintable(besideText.name() + QStringLiteral(" on ") + fill.name()));

    QTest::mouseClick(spin, Qt::LeftButton, {}, up.center());
    QCOMPARE(spin->value(), 31);
    QTest::mouseClick(spin, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(spin, Qt::LeftButton, {}, down.center());
    QCOMPARE(spin->value(), 29);
}

KORVATH_TEST_MAIN(PortalStyleTest)
#include "portal_style_test.moc"

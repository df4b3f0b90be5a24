// Contrast as the accessibility guidelines reckon it, and the ink of the focus ring chosen from
// what lies under it: the first candidate that stands 4.5:1 from nearly all of the ground, a few
// stray pixels forgiven, else the one that stands out most.
#include "core/kit/contrast_ink.h"
#include "test_main.h"

#include <QtTest>

using namespace korvath;

namespace {

const QColor brand = QColor::fromRgb(0x0755AD);
const QColor navy = QColor::fromRgb(0x153451);
const QColor grey = QColor::fromRgb(0x808080);

// A ground of `count` pixels of one colour, `others` of them another.
Ground ground(const QColor &colour, int count = 400, const QColor &other = {}, int others = 0)
{
    Ground pixels{{colour.rgb(), count - others}};
    if (others > 0)
        pixels.insert(other.rgb(), others);
    return pixels;
}

// Pixels of 64 greys, from 0x60 to 0x9f, the darker the fewer.
Ground greys()
{
    Ground pixels;
    for (int value = 0x60; value <= 0x9f; ++value)
        pixels.insert(QColor(value, value, value).rgb(), value - 0x5f);
    return pixels;
}

} // namespace

class ContrastInkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself") << brand << brand << 1.0;
        // The guidelines' own example: the lightest grey that passes 4.5:1 on white.
        QTest::newRow("767676 on white") << QColor::fromRgb(0x767676) << QColor(Qt::white) << 4.54;
        QTest::newRow("the brand's blue on white") << brand << QColor(Qt::white) << 7.21;
        QTest::newRow("alpha is no part of it") << QColor(7, 85, 173, 40) << QColor(Qt::white) << 7.21;
    }

    void ratios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(qreal, ratio);
        QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(a, b))));
    }

    void inks_data()
    {
        QTest::addColumn<Ground>("ground");
        QTest::addColumn<QList<QColor>>("candidates");
        QTest::addColumn<QColor>("ink");
        const QList<QColor> kit{brand, navy, Qt::white, Qt::black};
        QTest::newRow("the first where it stands out") << ground(Qt::white) << kit << brand;
        QTest::newRow("past those that do not") << ground(brand) << kit << QColor(Qt::white);
        QTest::newRow("the last that does") << ground(grey) << kit << QColor(Qt::black);
        // A letter's edge under the ring: 4 % of the ground.
        QTest::newRow("a few stray pixels forgiven") << ground(Qt::white, 400, brand, 16) << kit << brand;
        // An outline in the brand's colour beside a white fill: 10 %.
        QTest::newRow("more than a few are not") << ground(Qt::white, 400, brand, 40) << kit << QColor(Qt::black);
        // Greys from 0x60 to 0x9f, the lighter the more: none reaches 4.5:1 with all but a
        // twentieth; black comes nearest (4.06:1).
        QTest::newRow("a gradient: the one that stands out most") << greys() << kit << QColor(Qt::black);
        QTest::newRow("none stands out: the one that stands out most")
            << ground(grey) << QList<QColor>{brand, navy} << navy;
        QTest::newRow("no ground: the first") << Ground{} << kit << brand;
    }

    void inks()
    {
        QFETCH(Ground, ground);
        QFETCH(QList<QColor>, candidates);
        QFETCH(QColor, ink);
        QCOMPARE(standOutInk(ground, candidates), ink);
    }
};

KORVATH_TEST_MAIN(ContrastInkTest)
#include "contrast_ink_test.moc"

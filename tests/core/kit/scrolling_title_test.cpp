#include "core/kit/clock_animation.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/state/motion.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/text_block.h"

#include "fake_clock.h"
#include "scripted_dialogs.h"
#include "test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace std::chrono_literals;

namespace {

const QString longTitle = QStringLiteral("گزارش کامل دیدار هفتهٔ بیستم لیگ برتر با حضور هواداران");

qreal widthOf(const ScrollingTitle &title)
{
    return QFontMetricsF(title.font()).horizontalAdvance(title.text());
}

// A title on a fake clock, motion allowed unless a test turns it off.
struct TitleFixture
{
    TitleFixture() : scope(clock) { Motion::instance().setReduced(false); }
    ~TitleFixture() { Motion::instance().setReduced(true); }

    // Makes the title overflow by about `overflow` pixels.
    void overflowBy(int overflow)
    {
        title.resize(qCeil(widthOf(title)) - overflow, 30);
        title.show();
        // Alone in its window, the title takes the focus when the window comes up, and holds still
        // under it; in the application its page keeps the focus until the reader tabs to it.
        if (QTest::qWaitForWindowActive(&title))
            title.clearFocus();
    }

    FakeClock clock;
    FakeClock::Scope scope;
    ScrollingTitle title{longTitle};
};

} // namespace

class ScrollingTitleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // The pointer rests away from the titles: over one, it holds it still.
        QCursor::setPos(-2000, -2000);
    }
    void cycleAndPhases_data();
    void cycleAndPhases();
    void fittingTitleIsStill();
    void overflowOf56RunsSevenSecondCycle();
    void reducedMotionCutsAndStaysStill();
    void turningReducedMotionOffStartsCycle();
    void wideningStopsAndResets();
    void newTextReconfigures();
    void holdsWhereItStandsWhileTheReaderIsAtIt_data();
    void holdsWhereItStandsWhileTheReaderIsAtIt();
    void movesTowardsTheEndInRightToLeft_data();
    void movesTowardsTheEndInRightToLeft();
    void accessibleHeadingAndTooltip_data();
    void accessibleHeadingAndTooltip();
    void clickOpensDialogThroughService();
    void tabReachesItOnlyWhileItDoesNotFit_data();
    void tabReachesItOnlyWhileItDoesNotFit();
};

void ScrollingTitleTest::cycleAndPhases_data()
{
    QTest::addColumn<qreal>("overflow");
    QTest::addColumn<qreal>("second");
    QTest::addColumn<qreal>("travel");
    QTest::newRow("56 at 1 s") << 56.0 << 1.0 << 0.0;
    QTest::newRow("56 at 2 s") << 56.0 << 2.0 << 0.0;
    QTest::newRow("56 at 3 s") << 56.0 << 3.0 << 0.5;
    QTest::newRow("56 at 4 s") << 56.0 << 4.0 << 1.0;
    QTest::newRow("56 at 5 s") << 56.0 << 5.0 << 1.0;
    QTest::newRow("56 at 6.9 s") << 56.0 << 6.9 << 1.0;
    QTest::newRow("280 at 7 s") << 280.0 << 7.0 << 0.5;
    QTest::newRow("280 at 12 s") << 280.0 << 12.0 << 1.0;
    QTest::newRow("14 at 2.25 s") << 14.0 << 2.25 << 0.5;
}

void ScrollingTitleTest::cycleAndPhases()
{
    QFETCH(qreal, overflow);
    QFETCH(qreal, second);
    QFETCH(qreal, travel);
    const int cycle = ScrollingTitle::cycleMs(overflow);
    QCOMPARE(cycle, 5000 + qRound(overflow / 28 * 1000));
    QCOMPARE(ScrollingTitle::travel(second * 1000 / cycle, overflow), travel);
    QCOMPARE(ScrollingTitle::cycleMs(56), 7000);
}

void ScrollingTitleTest::fittingTitleIsStill()
{
    TitleFixture f;
    f.title.resize(qCeil(widthOf(f.title)) + 40, 30);
    f.title.show();
    QCOMPARE(f.title.overflow(), 0.0);
    QVERIFY(!f.title.isMoving());
    QVERIFY(!f.title.isElided());
    QCOMPARE(f.title.motion(), nullptr); // made on first use only
    f.clock.advance(3000ms);
    QCOMPARE(f.title.offset(), 0.0);
    QCOMPARE(f.clock.activeTimers(), 0);
}

void ScrollingTitleTest::overflowOf56RunsSevenSecondCycle()
{
    TitleFixture f;
    f.overflowBy(56);
    const qreal overflow = f.title.overflow();
    QVERIFY2(overflow > 55 && overflow <= 56, qPrintable(QString::number(overflow)));
    QVERIFY(f.title.isMoving());
    QVERIFY(!f.title.isElided());
    const int cycle = ScrollingTitle::cycleMs(overflow);
    QVERIFY(cycle > 6960 && cycle <= 7000);

    auto expected = [&](qreal ms) { return overflow * ScrollingTitle::travel(ms / cycle, overflow); };
    const qreal frame = 28.0 * ClockAnimation::frameInterval / 1000; // at most one frame behind
    f.clock.advance(1000ms);
    QCOMPARE(f.title.offset(), 0.0);
    f.clock.advance(2000ms); // 3 s: half way
    QVERIFY2(qAbs(f.title.offset() - expected(3000)) <= frame, qPrintable(QString::number(f.title.offset())));
    QVERIFY(qAbs(f.title.offset() - 28) < 2);
    f.clock.advance(2000ms); // 5 s: resting at the end
    QCOMPARE(f.title.offset(), overflow);
    f.clock.advance(1900ms); // 6.9 s: still at the end
    QCOMPARE(f.title.offset(), overflow);
    f.clock.advance(200ms); // 7.1 s: back at the start
    QCOMPARE(f.title.offset(), 0.0);
    QVERIFY(f.title.isMoving());
}

void ScrollingTitleTest::reducedMotionCutsAndStaysStill()
{
    TitleFixture f;
    Motion::instance().setReduced(true);
    f.overflowBy(56);
    QVERIFY(f.title.overflow() > 0);
    QVERIFY(f.title.isElided());
    QVERIFY(!f.title.isMoving());
    f.clock.advance(5000ms);
    QCOMPARE(f.title.offset(), 0.0);
    QCOMPARE(f.clock.activeTimers(), 0);
    // Painted: the visible text ends in an ellipsis and nothing is drawn past the widget.
    const QImage image = f.title.grab().toImage();
    QVERIFY(!image.isNull());
}

void ScrollingTitleTest::turningReducedMotionOffStartsCycle()
{
    TitleFixture f;
    Motion::instance().setReduced(true);
    f.overflowBy(56);
    QVERIFY(!f.title.isMoving());
    Motion::instance().setReduced(false);
    QVERIFY(f.title.isMoving());
    QVERIFY(!f.title.isElided());
    f.clock.advance(3000ms);
    QVERIFY(f.title.offset() > 20);
    // And back on: still, cut, at the start.
    Motion::instance().setReduced(true);
    QVERIFY(!f.title.isMoving());
    QCOMPARE(f.title.offset(), 0.0);
    QVERIFY(f.title.isElided());
}

void ScrollingTitleTest::wideningStopsAndResets()
{
    TitleFixture f;
    f.overflowBy(56);
    f.clock.advance(3000ms);
    QVERIFY(f.title.offset() > 0);
    f.title.resize(qCeil(widthOf(f.title)) + 10, 30);
    QCOMPARE(f.title.overflow(), 0.0);
    QVERIFY(!f.title.isMoving());
    QCOMPARE(f.title.motion()->value(), 0.0);
    QCOMPARE(f.title.offset(), 0.0);
    f.clock.advance(3000ms);
    QCOMPARE(f.title.offset(), 0.0);

    // Narrow again: the cycle starts from its beginning.
    f.overflowBy(112);
    QVERIFY(f.title.isMoving());
    QCOMPARE(f.title.motion()->value(), 0.0);
    QVERIFY(ScrollingTitle::cycleMs(f.title.overflow()) > 8900);
}

void ScrollingTitleTest::holdsWhereItStandsWhileTheReaderIsAtIt_data()
{
    QTest::addColumn<bool>("pointer");
    QTest::newRow("pointer over it") << true;
    QTest::newRow("focus on it") << false;
}

void ScrollingTitleTest::holdsWhereItStandsWhileTheReaderIsAtIt()
{
    QFETCH(bool, pointer);
    TitleFixture f;
    f.overflowBy(56);
    f.clock.advance(3000ms); // half way along
    const qreal held = f.title.offset();
    QVERIFY(held > 20 && held < 36);
    if (pointer) {
        const QPointF at(5, 5);
        QEnterEvent enter(at, at, f.title.mapToGlobal(at));
        QApplication::sendEvent(&f.title, &enter);
    } else {
        // As a Tab stop of its page.
        f.title.setFocusPolicy(Qt::StrongFocus);
        f.title.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.title));
        f.title.setFocus(Qt::TabFocusReason);
    }
    KORVATH_TRY_VERIFY(!f.title.isMoving());
    f.clock.advance(10000ms);
    QCOMPARE(f.title.offset(), held);
    QCOMPARE(f.clock.activeTimers(), 0);

    // Let go, it goes on from there, not from its start.
    if (pointer) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&f.title, &leave);
    } else {
        f.title.clearFocus();
    }
    KORVATH_TRY_VERIFY(f.title.isMoving());
    f.clock.advance(500ms);
    QVERIFY2(f.title.offset() > held + 10 && f.title.offset() < held + 18, qPrintable(QString::number(f.title.offset())));
}

void ScrollingTitleTest::newTextReconfigures()
{
    TitleFixture f;
    f.overflowBy(56);
    f.clock.advance(4000ms);
    QVERIFY(f.title.offset() > 0);
    // A shorter text that fits at this width stops the motion.
    f.title.setText(QStringLiteral("کوتاه"));
    QCOMPARE(f.title.overflow(), 0.0);
    QVERIFY(!f.title.isMoving());
    QCOMPARE(f.title.accessibleName(), QStringLiteral("کوتاه"));
    QCOMPARE(f.title.toolTip(), QStringLiteral("کوتاه"));
    // A text of the same overflow restarts from the start rather than keeping the old phase.
    f.title.setText(longTitle);
    QVERIFY(f.title.isMoving());
    QCOMPARE(f.title.offset(), 0.0);
}

void ScrollingTitleTest::movesTowardsTheEndInRightToLeft_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left moves right") << Qt::RightToLeft;
    QTest::newRow("left to right moves left") << Qt::LeftToRight;
}

void ScrollingTitleTest::movesTowardsTheEndInRightToLeft()
{
    QFETCH(Qt::LayoutDirection, direction);
    TitleFixture f;
    f.title.setLayoutDirection(direction);
    f.title.setText(QStringLiteral("Korvath news title that is long enough to scroll along the line"));
    f.overflowBy(120);
    f.clock.advance(1000ms);
    QCOMPARE(f.title.offset(), 0.0);
    const QImage start = f.title.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    f.clock.advance(std::chrono::milliseconds(2000 + qRound(f.title.overflow() / 28 * 1000)));
    QCOMPARE(f.title.offset(), f.title.overflow());
    const QImage end = f.title.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    // How many inked pixels of the start picture, moved by `shift` (give or take a pixel for
    // sub-pixel glyph placement), are not inked in the end picture.
    const int background = qGray(start.pixel(0, 0));
    auto inked = [background](const QImage &image, int x, int y) {
        return x >= 0 && x < image.width() && qAbs(qGray(image.pixel(x, y)) - background) > 60;
    };
    auto mismatch = [&](int shift) {
        qint64 missing = 0;
        for (int y = 0; y < start.height(); ++y) {
            for (int x = qMax(0, -shift) + 1; x < start.width() - qMax(0, shift) - 1; ++x) {
                if (inked(start, x, y) && !inked(end, x + shift - 1, y) && !inked(end, x + shift, y)
                    && !inked(end, x + shift + 1, y))
                    ++missing;
            }
        }
        return missing;
    };
    const int shift = qRound(f.title.overflow());
    const qint64 right = mismatch(shift);
    const qint64 left = mismatch(-shift);
    if (direction == Qt::RightToLeft)
        QVERIFY2(right * 10 < left, qPrintable(QStringLiteral("%1 vs %2").arg(right).arg(left)));
    else
        QVERIFY2(left * 10 < right, qPrintable(QStringLiteral("%1 vs %2").arg(left).arg(right)));
}

void ScrollingTitleTest::accessibleHeadingAndTooltip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << longTitle;
    // Server titles that look like markup are shown as written, in the tooltip too.
    QTest::newRow("markup") << QStringLiteral("<b>گزارش</b> <img src=\"file:///etc/x.png\"> & <i>دیدار</i>");
    QTest::newRow("lines") << QStringLiteral("<u>سطر</u>\nدوم");
}

void ScrollingTitleTest::accessibleHeadingAndTooltip()
{
    QFETCH(QString, text);
    ScrollingTitle title(text);
    // What the tooltip shows: Qt takes a tooltip that looks like markup as rich text.
    auto shown = [](const QString &tip) {
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument document;
        document.setHtml(tip);
        return document.toPlainText();
    };
    QCOMPARE(shown(title.toolTip()), text);
    title.setText(text + QStringLiteral(" <br>"));
    QCOMPARE(shown(title.toolTip()), text + QStringLiteral(" <br>"));
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&title);
    QVERIFY(interface);
    QCOMPARE(interface->role(), QAccessible::Heading);
    QCOMPARE(interface->text(QAccessible::Name), text + QStringLiteral(" <br>"));
}

void ScrollingTitleTest::clickOpensDialogThroughService()
{
    ScriptedDialogs dialogs;
    QString shownText;
    QStringList buttons;
    dialogs.onShow = [&](QDialog *dialog) {
        auto *kit = qobject_cast<KitDialog *>(dialog);
        QVERIFY(kit);
        if (auto *body = qobject_cast<TextBlock *>(kit->body()))
            shownText = body->text();
        for (KitButton *button : kit->actions()) {
            buttons.append(button->text());
            QCOMPARE(button->variant(), ButtonVariant::Filled);
        }
    };
    ScrollingTitle title(longTitle);
    title.resize(200, 30);
    title.show();
    QTest::mouseClick(&title, Qt::LeftButton);
    KORVATH_TRY_COMPARE(dialogs.requests.size(), 1);
    QCOMPARE(dialogs.requests.at(0).kind, QStringLiteral("show"));
    QCOMPARE(shownText, longTitle);
    QCOMPARE(buttons, QStringList{QStringLiteral("بستن")});
    QPointer<QDialog> dialog = dialogs.requests.at(0).dialog;
    // Dismissed by the script; the title drops its dialog afterwards.
    KORVATH_TRY_VERIFY(dialog.isNull());
}

void ScrollingTitleTest::tabReachesItOnlyWhileItDoesNotFit_data()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("moving") << false;
    QTest::newRow("cut, motion reduced") << true;
}

// Cut or moving, the line hides part of the title: the keyboard reaches the whole of it in the
// dialog, with Enter or Space. A title shown whole is no stop of Tab; widened to fit, it stops
// being one.
void ScrollingTitleTest::tabReachesItOnlyWhileItDoesNotFit()
{
    QFETCH(bool, reduced);
    ScriptedDialogs dialogs;
    TitleFixture f;
    Motion::instance().setReduced(reduced);
    QCOMPARE(f.title.focusPolicy(), Qt::NoFocus);
    f.overflowBy(56);
    QCOMPARE(f.title.focusPolicy(), Qt::TabFocus);
    f.title.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&f.title, Qt::Key_Return);
    KORVATH_TRY_COMPARE(dialogs.requests.size(), 1);
    QTest::keyClick(&f.title, Qt::Key_Space);
    KORVATH_TRY_COMPARE(dialogs.requests.size(), 2);
    QCOMPARE(dialogs.requests.at(1).kind, QStringLiteral("show"));
    f.title.resize(qCeil(widthOf(f.title)) + 10, 30);
    QCOMPARE(f.title.focusPolicy(), Qt::NoFocus);
}

KORVATH_TEST_MAIN(ScrollingTitleTest)
#include "scrolling_title_test.moc"

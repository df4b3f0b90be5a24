// The keys that move a page do what the wheel does, in the shell as the client runs, over the
// stand-in's sample content: on a page whose rows take no focus (the sign-in history), with the
// focus where the page left it as it opened or on its app bar, and on the home page with the
// focus on a card of a strip that moves only sideways. Page Down, Page Up, the arrows (where no
// button takes them), Home and End each move the page as far as they should, and the focus stays
// where it was. The picture's crop takes the keyboard and moves its picture by keys.
#include "account/account_history_page.h"
#include "account/profile_photo_crop.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/sideways_strip.h"
#include "core/state/motion.h"
#include "shell/portal_app.h"
#include "shell/portal_tab.h"

#include "await_task.h"
#include "pressed_shell.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QSlider>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The scroll area that shows the page's rows: the largest shown inside it that moves down.
QScrollArea *pageArea(QWidget *page)
{
    QScrollArea *largest = nullptr;
    for (QScrollArea *area : page->findChildren<QScrollArea *>()) {
        if (area->isVisible() && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
            && (!largest || area->viewport()->height() > largest->viewport()->height()))
            largest = area;
    }
    return largest;
}

// A key as the reader types it: to the control with the focus, else to the window.
void type(QWidget *window, int key)
{
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : window, Qt::Key(key));
}

} // namespace

class PageKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_shell->close(); }

    void keysMoveAPageWithNothingToFocus_data();
    void keysMoveAPageWithNothingToFocus();
    void pageKeysGoPastAStrip_data();
    void pageKeysGoPastAStrip();
    void thePictureCropMovesByKeys();

private:
    std::optional<PressedShell> m_shell;
};

void PageKeysTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Motion::instance().setReduced(true);
    m_shell.emplace();
}

void PageKeysTest::cleanupTestCase()
{
    m_shell.reset();
    Motion::instance().setReduced(false);
}

void PageKeysTest::keysMoveAPageWithNothingToFocus_data()
{
    QTest::addColumn<bool>("fromAppBar");
    // Where the reader's wheel left the page: at its top, else at its end.
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<int>("key");
    // Where the key takes the page: a view or a step from where it stood, or one of its ends.
    QTest::addColumn<QString>("moved");
    for (const bool fromAppBar : {false, true}) {
        const char *where = fromAppBar ? "the app bar's way back" : "as the page opens";
        QTest::addRow("%s, Page Down", where) << fromAppBar << false << int(Qt::Key_PageDown) << u"a view"_s;
        QTest::addRow("%s, End", where) << fromAppBar << false << int(Qt::Key_End) << u"the end"_s;
        QTest::addRow("%s, Page Up", where) << fromAppBar << true << int(Qt::Key_PageUp) << u"a view"_s;
        QTest::addRow("%s, Home", where) << fromAppBar << true << int(Qt::Key_Home) << u"the top"_s;
    }
    // A button takes the arrows itself, to move the focus on.
    QTest::newRow("as the page opens, Down") << false << false << int(Qt::Key_Down) << u"a step"_s;
    QTest::newRow("as the page opens, Up") << false << true << int(Qt::Key_Up) << u"a step"_s;
}

// The sign-in history of the stand-in's member: its rows take no focus, so nothing in the list
// holds the focus that Qt's scroll area would move for.
void PageKeysTest::keysMoveAPageWithNothingToFocus()
{
    QFETCH(bool, fromAppBar);
    QFETCH(bool, fromEnd);
    QFETCH(int, key);
    QFETCH(QString, moved);
    PortalFixture &fixture = m_shell->fixture();
    PortalClient *client = fixture.client.get();
    // The member's own history, which the stand-in keeps.
    const auto member = m_shell->asStandInMember();
    QWidget *page = m_shell->open([client](PortalShell *shell) {
        shell->contentNavigator()->push(new AccountHistoryPage(client), u"/history"_s);
        return true;
    });
    QVERIFY(page);
    QScrollArea *area = nullptr;
    QVERIFY2(waitUntil([&] { return (area = pageArea(page)) && m_shell->calm(); }), "the history shows no list");
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY2(bar->maximum() > 2 * bar->pageStep(), "the history is too short to move");
    QCOMPARE(bar->value(), 0);
    if (fromAppBar) {
        auto *appBar = page->findChild<PortalPageAppBar *>();
        QVERIFY(appBar && appBar->backButton());
        appBar->backButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(appBar->backButton()->hasFocus());
    }
    QWidget *focused = QApplication::focusWidget();
    const int step = bar->singleStep();
    const int view = bar->pageStep();
    const int end = bar->maximum();
    if (fromEnd)
        bar->setValue(end);
    const int from = bar->value();

    type(m_shell->window(), key);
    const int way = fromEnd ? -1 : 1;
    const QMap<QString, int> wanted{{u"a view"_s, from + way * view}, {u"a step"_s, from + way * step}, {u"the end"_s, end}, {u"the top"_s, 0}};
    QVERIFY2(bar->value() == wanted.value(moved),
             qPrintable(u"the page stands at %1, not at %2 (a step %3, a view %4, its end %5); the focus on %6"_s.arg(bar->value())
                            .arg(wanted.value(moved)).arg(step).arg(view).arg(end).arg(PressSweep::named(QApplication::focusWidget()))));
    // The keys moved the page, not the focus.
    QCOMPARE(QApplication::focusWidget(), focused);
}

void PageKeysTest::pageKeysGoPastAStrip_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("down");
    // The card takes the arrows itself, to move the focus on.
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << true;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << false;
}

// A card of the home page's sideways strip has the focus: the strip does not move up or down,
// so the page keys move the home page around it.
void PageKeysTest::pageKeysGoPastAStrip()
{
    QFETCH(int, key);
    QFETCH(bool, down);
    // No best-player invitation opens its dialog over the page as it loads.
    m_shell->silenceVoteInvitation();
    const auto invitations = qScopeGuard([this] { m_shell->restoreVoteInvitation(); });
    QWidget *page = m_shell->open([](PortalShell *shell) {
        shell->changeTab(PortalTab::Home);
        return true;
    }, false);
    QVERIFY(page);
    QWidget *card = nullptr;
    QVERIFY2(waitUntil([&] {
                 for (SidewaysStrip *strip : page->findChildren<SidewaysStrip *>()) {
                     for (QAbstractButton *button : strip->findChildren<QAbstractButton *>()) {
                         if (button->isVisible() && button->isEnabled() && (button->focusPolicy() & Qt::TabFocus))
                             card = button;
                     }
                 }
                 return card && m_shell->calm();
             }),
             "the home page shows no strip with a card");
    card->setFocus(Qt::TabFocusReason);
    bringIntoView(card);
    QScrollArea *area = pageArea(page);
    QVERIFY(area && area->isAncestorOf(card));
    QScrollBar *bar = area->verticalScrollBar();
    // Room to move either way.
    if (bar->value() < bar->singleStep())
        bar->setValue(bar->singleStep() * 2);
    QVERIFY(bar->value() >= bar->singleStep() && bar->value() < bar->maximum());
    const int before = bar->value();
    QTest::keyClick(card, Qt::Key(key));
    QVERIFY2(down ? bar->value() > before : bar->value() < before,
             qPrintable(u"the home page stands at %1, as before at %2; the focus on %3"_s.arg(bar->value()).arg(before)
                            .arg(PressSweep::named(QApplication::focusWidget()))));
    QCOMPARE(QApplication::focusWidget(), card);
}

// The picture's crop, reached by Tab, shows the ring round its circle; the arrows move the
// picture as the hand drags it and + and - zoom as the wheel does.
void PageKeysTest::thePictureCropMovesByKeys()
{
    // Twice as wide as high: at first it moves only sideways.
    QImage picture(640, 320, QImage::Format_RGB32);
    picture.fill(QColor(0x1e, 0x6f, 0xd9));
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    QWidget *page = m_shell->open([png](PortalShell *shell) {
        shell->contentNavigator()->push(new ProfilePhotoCrop(png), u"/profile/photo"_s);
        return true;
    });
    QVERIFY(page);
    auto *crop = qobject_cast<ProfilePhotoCrop *>(page) ? qobject_cast<ProfilePhotoCrop *>(page) : page->findChild<ProfilePhotoCrop *>();
    QVERIFY(crop);
    QWidget *frame = nullptr;
    QVERIFY(waitUntil([&] {
        for (QWidget *each : crop->findChildren<QWidget *>()) {
            if (each->accessibleName() == u"کادر تصویر"_s && each->isVisible())
                frame = each;
        }
        return crop->isDecoded() && frame && m_shell->calm();
    }));

    // Tab goes from the way back down the page, as the reader goes: it comes to the crop.
    auto *appBar = crop->findChild<PortalPageAppBar *>();
    QVERIFY(appBar && appBar->backButton());
    appBar->backButton()->setFocus(Qt::TabFocusReason);
    for (int tabs = 0; tabs < 10 && QApplication::focusWidget() != frame; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY2(QApplication::focusWidget() == frame, qPrintable(u"Tab never reaches the crop; the focus on "_s + PressSweep::named(QApplication::focusWidget())));
    const QString marked = m_shell->landingFault([frame] { return frame; });
    QVERIFY2(marked.isEmpty(), qPrintable(marked));

    const QPointF start = crop->offset();
    QTest::keyClick(frame, Qt::Key_Right);
    QVERIFY2(crop->offset().x() > start.x(), "the picture did not move to the right");
    QTest::keyClick(frame, Qt::Key_Left);
    QTest::keyClick(frame, Qt::Key_Left);
    QVERIFY2(crop->offset().x() < start.x(), "the picture did not move to the left");
    QCOMPARE(crop->offset().y(), start.y());
    // As high as the circle, it has nowhere to go up or down until it is larger.
    QTest::keyClick(frame, Qt::Key_Down);
    QCOMPARE(crop->offset().y(), start.y());
    QCOMPARE(crop->zoom(), 1.0);
    QTest::keyClick(frame, Qt::Key_Plus);
    QVERIFY2(crop->zoom() > 1.0, "+ did not zoom in");
    QCOMPARE(crop->zoomSlider()->value(), int(std::lround(crop->zoom() * 100)));
    QTest::keyClick(frame, Qt::Key_Down);
    QVERIFY2(crop->offset().y() > start.y(), "the picture did not move down");
    QTest::keyClick(frame, Qt::Key_Up);
    QTest::keyClick(frame, Qt::Key_Up);
    QVERIFY2(crop->offset().y() < start.y(), "the picture did not move up");
    const qreal zoomed = crop->zoom();
    QTest::keyClick(frame, Qt::Key_Minus);
    QVERIFY2(crop->zoom() < zoomed, "- did not zoom out");
    // The keys stayed with the crop.
    QCOMPARE(QApplication::focusWidget(), frame);
}

KORVATH_TEST_MAIN(PageKeysTest)
#include "page_keys_test.moc"

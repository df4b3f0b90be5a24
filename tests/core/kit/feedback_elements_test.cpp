/*
 * Checks the feedback widgets of the kit through their public getters, their accessible interface
 * and, for the error card, the painted pixels. Cards, notices and skeletons are built inside each
 * test, mostly on the stack, and data functions feed the repeated cases. Theme, motion setting and
 * announcements are process-wide singletons, so tests change them before reading a widget and the
 * cleanup slot puts theme and motion back. Announcements are caught by a spy that has to exist
 * before the widget is shown. Removal tests look twice: straight after the call, when the old
 * widgets must be detached but alive, and later, when they must be gone.
 */
#include "core/kit/accessibility.h"
#include "core/kit/clock_animation.h"
#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/state/motion.h"
#include "core/kit/portal_notice.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace std::chrono_literals;

// Lets the enum travel in a QVariant, which the tone column of the status colour table needs. The
// macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(korvath::FeedbackTone)

namespace {

// Hears the live-region announcements made while it lives.
struct EventRecorder
{
    // Recording starts here, so an announcement sent before the recorder is built is lost. Build
    // it ahead of the show() that should trigger one.
    EventRecorder() : spy(&Announcements::instance(), &Announcements::announced) {}
    // Argument 0 of the signal is the widget concerned. Announcements by other widgets are passed
    // over, so the shared singleton does not blur the result.
    bool alerted(QWidget *widget) const
    {
        for (const QList<QVariant> &emission : spy) {
            if (emission.at(0).value<QWidget *>() == widget)
                return true;
        }
        return false;
    }
    // Gives argument 1 of the first announcement for the widget; later ones are ignored. A widget
    // that was never announced also yields an empty string, so ask alerted() first to tell the two
    // apart.
    QString label(QWidget *widget) const
    {
        for (const QList<QVariant> &emission : spy) {
            if (emission.at(0).value<QWidget *>() == widget)
                return emission.at(1).toString();
        }
        return {};
    }

    QSignalSpy spy;
};

// Switches the theme for the whole process, not for one widget, so the choice outlasts the calling
// test until cleanup() undoes it.
void useFeedbackTheme(bool dark)
{
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
}

} // namespace

// Qt Test runs the private slots as tests; a slot with a _data partner runs once per row of that
// table.
class FeedbackElementsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void cleanup();

    void toneNames();
    void liveRegionLabel_data();
    void liveRegionLabel();
    void errorSlotHoldsOneCard_data();
    void errorSlotHoldsOneCard();
    void aButtonMayEmptyItsOwnLayout();
    void errorColours_data();
    void errorColours();
    void statusColours_data();
    void statusColours();
    void textsArePlain();
    void noticeWithoutMessageOrAction();
    void noticeWithMessageAndActionLast();
    void noticeShowsItsWholeText_data();
    void noticeShowsItsWholeText();
    void skeletonCardsAndLabel_data();
    void skeletonCardsAndLabel();
    void skeletonReducedMotionIsOpaqueAtOnce();
    void skeletonFadesOnceOver220ms();
};

// Qt Test calls this after each test function and each data row, also after a failed one. A
// failing QCOMPARE returns from the test at once, so a reset written at the end of a test body
// would be skipped. Light theme and reduced motion are what the next test starts from.
void FeedbackElementsTest::cleanup()
{
    useFeedbackTheme(false);
    Motion::instance().setReduced(true);
}

void FeedbackElementsTest::toneNames()
{
    QCOMPARE(feedbackToneName(FeedbackTone::Information), QStringLiteral("FeedbackTone.information"));
    QCOMPARE(feedbackToneName(FeedbackTone::Success), QStringLiteral("FeedbackTone.success"));
    // The numeric order of the tones is part of what is tested: swapping the two enumerators fails
    // here even if the names stay right.
    QVERIFY(int(FeedbackTone::Information) < int(FeedbackTone::Success));
}

// The expected label is title, then a full stop and a space, then message, with nothing trimmed.
// The separator stays when a part is empty, so two empty texts give just ". ".
void FeedbackElementsTest::liveRegionLabel_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("label");
    // Four text combinations for each of three kinds make twelve rows, and addRow builds names
    // such as "error both" from the format string.
    for (const char *kind : {"error", "success", "information"}) {
        QTest::addRow("%s both", kind) << kind << QStringLiteral("خطا") << QStringLiteral("دوباره تلاش کنید.")
                                       << QStringLiteral("خطا. دوباره تلاش کنید.");
        QTest::addRow("%s empty title", kind)
            << kind << QString() << QStringLiteral("پیام") << QStringLiteral(". پیام");
        QTest::addRow("%s empty message", kind)
            << kind << QStringLiteral("عنوان") << QString() << QStringLiteral("عنوان. ");
        QTest::addRow("%s both empty", kind) << kind << QString() << QString() << QStringLiteral(". ");
    }
}

void FeedbackElementsTest::liveRegionLabel()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, label);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    ToneCard *card = nullptr;
    if (kind == QLatin1String("error"))
        card = new ErrorFeedback(title, message);
    else
        card = new StatusFeedback(title, message,
                                  kind == QLatin1String("success") ? FeedbackTone::Success : FeedbackTone::Information);
    // Adding the card to the window's layout makes the window its parent, so the heap-allocated
    // card is freed with the stack window.
    layout->addWidget(card);
    // Created after the card but before show(), so what the test hears is an announcement tied to
    // showing; one sent from the constructor would be missed and fail the check below.
    EventRecorder events;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));

    QCOMPARE(card->accessibleName(), label);
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(card);
    QVERIFY(interface);
    // Asks the interface a screen reader uses as well as the widget property, since an interface
    // may report a name of its own.
    QCOMPARE(interface->text(QAccessible::Name), label);
    // One region: the inner texts and the icon are hidden from screen readers.
    QCOMPARE(interface->childCount(), 0);
    // Both blocks exist even when a text is empty. The zero child count above therefore means they
    // are hidden from accessibility, not that they are absent.
    QVERIFY(card->findChildren<TextBlock *>().size() == 2);
    QVERIFY(events.alerted(card));
    QCOMPARE(events.label(card), label);
    // An empty text hides its block instead of leaving an empty line. isVisible() is true only
    // when the ancestors are shown too, which is why the window had to be shown first.
    QCOMPARE(card->titleBlock()->isVisible(), !title.isEmpty());
    QCOMPARE(card->messageBlock()->isVisible(), !message.isEmpty());
}

void FeedbackElementsTest::errorSlotHoldsOneCard_data()
{
    // An empty text stands for no error at all.
    QTest::addColumn<bool>("hadCard");
    QTest::addColumn<QString>("text");
    QTest::newRow("first error") << false << QStringLiteral("رمز نادرست است");
    QTest::newRow("error replaces error") << true << QStringLiteral("شبکه در دسترس نیست");
    QTest::newRow("error cleared") << true << QString();
    QTest::newRow("nothing to show") << false << QString();
}

void FeedbackElementsTest::errorSlotHoldsOneCard()
{
    QFETCH(bool, hadCard);
    QFETCH(QString, text);
    // The row's empty string becomes nullopt, the value that asks showErrorIn to leave the slot
    // without a card.
    const std::optional<QString> message = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    QWidget window;
    auto *slot = new QVBoxLayout(&window);
    // A QPointer turns null when its object is destroyed, which lets the end of the test watch for
    // the deletion without touching freed memory.
    QPointer<ErrorFeedback> old;
    if (hadCard) {
        old = new ErrorFeedback(QStringLiteral("قبلی"), QStringLiteral("پیام قبلی"));
        slot->addWidget(old);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));

    showErrorIn(slot, QStringLiteral("عملیات انجام نشد"), message);

    // Counted before events run again, so the old card has to leave the layout inside the call.
    // For "error replaces error" that means 1 here, not 2.
    QCOMPARE(slot->count(), message ? 1 : 0);
    if (message) {
        auto *card = qobject_cast<ErrorFeedback *>(slot->itemAt(0)->widget());
        QVERIFY(card);
        QCOMPARE(card->title(), QStringLiteral("عملیات انجام نشد"));
        QCOMPARE(card->message(), *message);
    }
    if (hadCard) {
        // Hidden at once, freed once control is back in the event loop.
        QVERIFY(old);
        QVERIFY(old->isHidden());
        KORVATH_TRY_VERIFY(!old);
    }
}

// A list's button whose click rebuilds the list: its handler goes on after the layout is emptied.
void FeedbackElementsTest::aButtonMayEmptyItsOwnLayout()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    QPointer<FilledButton> button = new FilledButton(QStringLiteral("حذف"));
    QPointer<TextBlock> line = new TextBlock(QStringLiteral("ردیف"));
    column->addWidget(line);
    column->addWidget(button);
    bool handlerFinished = false;
    // The window is the context object, so the connection ends with it. Capturing locals by
    // reference works because the click is delivered while this function is still running.
    connect(button, &QAbstractButton::clicked, &window, [&] {
        // Runs while the button is still delivering its own click. Deleting the button here would
        // leave Qt's click code, and the next line, working on a destroyed object.
        emptyLayout(column);
        // Reading the text after emptying shows that the button is still a live object; a null
        // QPointer would make this false.
        handlerFinished = button && button->text() == QStringLiteral("حذف");
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, waitCapMs));

    // mouseClick delivers press and release before it returns, so the handler has already run when
    // the checks start.
    QTest::mouseClick(button, Qt::LeftButton);

    QVERIFY(handlerFinished);
    QCOMPARE(column->count(), 0);
    // Out of the window at once, freed once control is back in the event loop.
    QVERIFY(window.findChildren<QWidget *>().isEmpty());
    // Both are alive though the window no longer owns them. Its destructor will not free them, so
    // the deletion has to come from elsewhere, as the last check confirms.
    QVERIFY(button && line);
    QVERIFY(button->isHidden() && line->isHidden());
    KORVATH_TRY_VERIFY(!button && !line);
}

void FeedbackElementsTest::errorColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("border");
    // The values are 0xAARRGGBB, so the leading FF means fully opaque. fromRgba keeps that alpha
    // byte, while the QColor constructor taking a QRgb ignores it.
    QTest::newRow("light") << false << QColor::fromRgba(0xFF922330) << QColor::fromRgba(0xFFFFF0F1)
                           << QColor::fromRgba(0xFFEFBAC2);
    QTest::newRow("dark") << true << QColor::fromRgba(0xFFFFBEC5) << QColor::fromRgba(0xFF381C26)
                          << QColor::fromRgba(0xFF7E3948);
}

void FeedbackElementsTest::errorColours()
{
    QFETCH(bool, dark);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(QColor, border);
    // Set before the card is built, so the colours it takes on creation already belong to the
    // row's theme.
    useFeedbackTheme(dark);
    ErrorFeedback error(QStringLiteral("خطا"), QStringLiteral("پیام"));
    QCOMPARE(error.colors().foreground, foreground);
    QCOMPARE(error.colors().background, background);
    QCOMPARE(error.colors().border, border);
    QCOMPARE(error.titleBlock()->color(), foreground);
    QCOMPARE(error.messageBlock()->color(), foreground);
    QCOMPARE(error.iconView()->color(), foreground);
    QCOMPARE(error.iconView()->iconName(), QStringLiteral("round/error_outline"));
    QCOMPARE(error.iconView()->iconSize(), 26);
    QCOMPARE(error.titleBlock()->textStyle().size, 14.0);
    QCOMPARE(error.titleBlock()->textStyle().weight, QFont::Bold);
    QCOMPARE(error.messageBlock()->textStyle().size, 13.0);
    QCOMPARE(error.messageBlock()->textStyle().lineHeight, 1.9);

    // Painted: the card's inside is the tone's background.
    error.resize(360, error.heightForWidth(360) > 0 ? error.heightForWidth(360) : 100);
    const QImage image = error.grab().toImage();
    // Samples the middle column, third pixel row from the bottom: away from icon and text, and in
    // from the outer edge. The position comes from the image's own size because a scaled display
    // makes the grab larger than 360 pixels. rgb() sets alpha aside on both sides.
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() - 3).rgb(), background.rgb());
}

void FeedbackElementsTest::statusColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<FeedbackTone>("tone");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QString>("icon");
    QTest::newRow("success light") << false << FeedbackTone::Success << QColor::fromRgba(0xFF07563E)
                                   << QColor::fromRgba(0xFFEAF8F1) << "round/check_circle_outline";
    QTest::newRow("success dark") << true << FeedbackTone::Success << QColor::fromRgba(0xFFB4F2D3)
                                  << QColor::fromRgba(0xFF11382D) << "round/check_circle_outline";
    QTest::newRow("information light") << false << FeedbackTone::Information << QColor::fromRgba(0xFF124B86)
                                       << QColor::fromRgba(0xFFEDF5FF) << "outlined/inbox";
    QTest::newRow("information dark") << true << FeedbackTone::Information << QColor::fromRgba(0xFFC8E3FF)
                                      << QColor::fromRgba(0xFF15324F) << "outlined/inbox";
}

void FeedbackElementsTest::statusColours()
{
    QFETCH(bool, dark);
    QFETCH(FeedbackTone, tone);
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(QString, icon);
    useFeedbackTheme(dark);
    StatusFeedback status(QStringLiteral("عنوان"), QStringLiteral("پیام"), tone);
    QCOMPARE(status.tone(), tone);
    QCOMPARE(status.colors().foreground, foreground);
    QCOMPARE(status.colors().background, background);
    // Status cards have no border column in the table: the border is the tone's foreground at a
    // quarter of full opacity. The error card differs, with a border colour of its own.
    QColor border = foreground;
    border.setAlphaF(0.25f);
    QCOMPARE(status.colors().border, border);
    QCOMPARE(status.iconView()->iconName(), icon);
    QCOMPARE(status.messageBlock()->textStyle().lineHeight, 1.85);
    QCOMPARE(status.messageBlock()->color(), foreground);
}

void FeedbackElementsTest::textsArePlain()
{
    // Qt widgets may guess rich text from tags like these. The tags must come back unchanged from
    // the blocks and from the spoken label, neither stripped nor interpreted.
    const QString markup = QStringLiteral("<b>عنوان</b><img src='x'>");
    ErrorFeedback error(markup, markup);
    QCOMPARE(error.titleBlock()->text(), markup);
    QCOMPARE(error.messageBlock()->text(), markup);
    QCOMPARE(error.accessibleName(), markup + QStringLiteral(". ") + markup);
    PortalNotice notice(QStringLiteral("outlined/inbox"), markup, markup);
    QCOMPARE(notice.titleBlock()->text(), markup);
    QCOMPARE(notice.messageBlock()->text(), markup);
}

void FeedbackElementsTest::noticeWithoutMessageOrAction()
{
    PortalNotice notice(QStringLiteral("round/notifications"), QStringLiteral("اعلانی ندارید"));
    notice.resize(400, 100);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice, waitCapMs));
    // A missing message gives a null block, unlike the tone cards, which keep a hidden block for
    // an empty text. Callers have to check for null.
    QCOMPARE(notice.messageBlock(), nullptr);
    QCOMPARE(notice.action(), nullptr);
    QList<QWidget *> shown;
    for (QWidget *child : notice.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            shown.append(child);
    }
    // The comparison is ordered. findChildren follows the child list, so the badge has to stand
    // before the title there, and any extra visible child fails the test.
    QCOMPARE(shown, (QList<QWidget *>{notice.badge(), notice.titleBlock()}));
    QCOMPARE(notice.badge()->iconName(), QStringLiteral("round/notifications"));
    const ColorScheme &c = currentTheme().colors;
    QCOMPARE(notice.badge()->badgeColor(), std::optional<QColor>(c.primaryContainer));
    QCOMPARE(notice.badge()->color(), c.onPrimaryContainer);
    QCOMPARE(notice.titleBlock()->textStyle().weight, QFont::Bold);
    QCOMPARE(notice.titleBlock()->textStyle().size, currentTheme().titleMedium.size);
    // No live region: screen readers reach the texts.
    QVERIFY(QAccessible::queryAccessibleInterface(&notice)->childCount() >= 1);
    // The badge sits on the start side (the right).
    QVERIFY(notice.badge()->geometry().left() > notice.titleBlock()->geometry().left());
}

void FeedbackElementsTest::noticeWithMessageAndActionLast()
{
    // Created without a parent; passing it to the notice hands over ownership, which the
    // parentWidget() check below confirms. Nothing here deletes it.
    auto *action = new TextButton(QStringLiteral("تلاش دوباره"));
    PortalNotice notice(QStringLiteral("outlined/inbox"), QStringLiteral("عنوان"), QStringLiteral("توضیح"), action);
    notice.resize(420, 120);
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice, waitCapMs));
    QCOMPARE(notice.action(), action);
    QCOMPARE(action->parentWidget(), &notice);
    QVERIFY(notice.messageBlock());
    QCOMPARE(notice.messageBlock()->color(), currentTheme().colors.onSurfaceVariant);
    QCOMPARE(notice.messageBlock()->textStyle().size, currentTheme().bodyMedium.size);
    // The action comes last: at the end side (the left) of everything else.
    QVERIFY(action->geometry().right() < notice.titleBlock()->geometry().left());
    QVERIFY(action->geometry().right() < notice.messageBlock()->geometry().left());
}

void FeedbackElementsTest::noticeShowsItsWholeText_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("action");
    const QString longTitle = QStringLiteral("به‌روزرسانی مستقیم برای اندروید و ویندوز ۶۴ بیتی ارائه می‌شود.");
    const QString longMessage = QStringLiteral("این پیام برای آزمودن شکستن خط است و باید به چند سطر برسد تا هیچ بخشی از متن بریده نشود و خواننده همه را ببیند.");
    QTest::newRow("a long title alone") << longTitle << QString() << false;
    QTest::newRow("a long title and message") << longTitle << longMessage << false;
    QTest::newRow("a long message beside an action") << QStringLiteral("دریافت نشد") << longMessage << true;
}

// In a page's column at the window's width, every line of the notice is shown: the texts
// wrap and the notice grows to hold them.
void FeedbackElementsTest::noticeShowsItsWholeText()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, action);
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    // Margins of 18 on both sides leave 424 of the 460 pixels for the column, narrow enough to
    // make the long texts wrap.
    column->setContentsMargins(18, 18, 18, 18);
    auto *notice = new PortalNotice(QStringLiteral("round/info"), title,
                                    message.isEmpty() ? std::nullopt : std::optional<QString>(message),
                                    action ? new TextButton(QStringLiteral("تلاش دوباره")) : nullptr);
    column->addWidget(notice);
    // The stretch takes the spare height of the page, so the notice is not simply pulled tall by
    // it and its height reflects what it asks for.
    column->addStretch(1);
    page.resize(460, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, waitCapMs));
    QList<TextBlock *> blocks{notice->titleBlock()};
    if (notice->messageBlock())
        blocks.append(notice->messageBlock());
    for (TextBlock *block : blocks) {
        // The checks below depend on the block's width, so they wait until the layout has given it
        // one.
        KORVATH_TRY_VERIFY(block->width() > 0);
        QVERIFY(!block->isElided());
        // Compares the height the block received with what its text needs at its present width. On
        // failure the message gives the first 20 characters and both heights.
        QVERIFY2(block->height() >= block->heightForWidth(block->width()),
                 qPrintable(QStringLiteral("%1: %2 high, its text needs %3")
                                .arg(block->text().left(20)).arg(block->height()).arg(block->heightForWidth(block->width()))));
        // QRect::bottom() is top + height - 1, so a block that ends exactly at the notice's edge
        // has a bottom one less than the notice's height and passes.
        QVERIFY(block->geometry().bottom() <= notice->height());
    }
    // Makes sure the title-only row really wraps; if the title fitted on one line, the row would
    // prove nothing about growing. Rows with a message are let through.
    QVERIFY(notice->titleBlock()->lineCountFor(notice->titleBlock()->width()) > 1 || !message.isEmpty());
}

// The spoken name loses leading spaces and a trailing ellipsis, whether one character or three
// dots, while label() keeps the text as given. Collapsed means one card, expanded three.
void FeedbackElementsTest::skeletonCardsAndLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<int>("cards");
    QTest::newRow("ellipsis character") << "  در حال دریافت خبرها…" << false << "در حال دریافت خبرها" << 1;
    QTest::newRow("three dots") << "در حال دریافت..." << true << "در حال دریافت" << 3;
    QTest::newRow("plain") << "بارگذاری" << true << "بارگذاری" << 3;
}

void FeedbackElementsTest::skeletonCardsAndLabel()
{
    QFETCH(QString, label);
    QFETCH(bool, expanded);
    QFETCH(QString, spoken);
    QFETCH(int, cards);
    ContentSkeleton skeleton(label, expanded);
    QCOMPARE(skeleton.label(), label);
    QCOMPARE(skeleton.cardCount(), cards);
    QCOMPARE(skeleton.accessibleName(), spoken);
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(&skeleton);
    QCOMPARE(interface->text(QAccessible::Name), spoken);
    QCOMPARE(interface->childCount(), 0);
    // Gaps lie only between cards: three cards have two gaps, a single card has none.
    QCOMPARE(skeleton.sizeHint().height(),
             cards * ContentSkeleton::cardHeight + (cards - 1) * ContentSkeleton::cardGap);
    // The column clips instead of asking for room.
    QCOMPARE(skeleton.minimumSizeHint().height(), 0);

    // Expects the light theme to be in force already, as cleanup() leaves it. The bars are the
    // text colour at 8% opacity.
    QColor light = Theme::light().colors.onSurface;
    light.setAlphaF(0.08f);
    QCOMPARE(skeleton.barColor(), light);
    // The same skeleton is asked again after the switch, so a bar colour stored at construction
    // would fail. In the dark theme the opacity is 12%.
    useFeedbackTheme(true);
    QColor dark = Theme::darkTheme().colors.onSurface;
    dark.setAlphaF(0.12f);
    QCOMPARE(skeleton.barColor(), dark);
}

void FeedbackElementsTest::skeletonReducedMotionIsOpaqueAtOnce()
{
    FakeClock clock;
    // Clock and scope are declared before the skeleton. Locals are destroyed in reverse order, so
    // the skeleton goes first and never outlives the clock its animation ran on.
    FakeClock::Scope scope(clock);
    Motion::instance().setReduced(true);
    ContentSkeleton skeleton(QStringLiteral("بارگذاری"), false);
    EventRecorder events;
    skeleton.show();
    // Read without advancing the clock: with reduced motion the first visible state is already the
    // final one, and no timer may be left running.
    QCOMPARE(skeleton.opacity(), 1.0);
    QCOMPARE(clock.activeTimers(), 0);
    QVERIFY(events.alerted(&skeleton));
}

void FeedbackElementsTest::skeletonFadesOnceOver220ms()
{
    FakeClock clock;
    FakeClock::Scope scope(clock);
    Motion::instance().setReduced(false);
    ContentSkeleton skeleton(QStringLiteral("بارگذاری"), true);
    skeleton.resize(400, 300);
    // The start value holds before showing as well, and the next check finds 0.55 again because no
    // fake time has passed.
    QCOMPARE(skeleton.opacity(), ContentSkeleton::startOpacity);
    skeleton.show();
    QCOMPARE(skeleton.opacity(), 0.55);
    clock.advance(112ms);
    QVERIFY(skeleton.opacity() > 0.55);
    QVERIFY(skeleton.opacity() < 1.0);
    // Linear: 112 of 220 ms is about half way.
    QVERIFY(qAbs(skeleton.opacity() - (0.55 + 0.45 * 112.0 / 220.0)) < 0.01);
    // 112 + 96 = 208 ms, still short of 220. A linear fade stands near 0.975 here, so the check
    // catches one that ends early.
    clock.advance(96ms);
    QVERIFY(skeleton.opacity() < 1.0);
    // Full opacity at the first frame from 220 ms on, then still.
    clock.advance(std::chrono::milliseconds(ClockAnimation::frameInterval));
    QCOMPARE(skeleton.opacity(), 1.0);
    QCOMPARE(clock.activeTimers(), 0);
    // A long further wait must change nothing, which would reveal an animation that loops or runs
    // back.
    clock.advance(1000ms);
    QCOMPARE(skeleton.opacity(), 1.0);

    // Shown again, it does not fade again.
    skeleton.hide();
    skeleton.show();
    QCOMPARE(skeleton.opacity(), 1.0);
    QCOMPARE(clock.activeTimers(), 0);
}

// The test class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included
// after the class. Without that include the meta-object code would be missing when linking.
KORVATH_TEST_MAIN(FeedbackElementsTest)
#include "feedback_elements_test.moc"

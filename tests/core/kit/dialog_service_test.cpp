#include "admin_console/admin_sheet.h"
#include "core/kit/bottom_sheet.h"
#include "core/kit/button_styles.h"
#include "core/kit/choice_row.h"
#include "core/kit/dialog_service.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/shaped_dialog.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "await_task.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <optional>

using namespace korvath;
using namespace korvath::test;

namespace {

// The dialog of a type that is open now, once it shows.
template<typename Dialog>
Dialog *openDialog()
{
    // Set by the polling lambda below, which runs again and again until a match shows.
    Dialog *found = nullptr;
    const bool shown = waitUntil([&found] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // Visibility matters as well as type: a dialog answered earlier in the same test may
            // be hidden but not yet deleted, and must not be taken for the new one.
            if (auto *dialog = qobject_cast<Dialog *>(widget); dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    // If no dialog shows in time the caller gets null, which its QVERIFY reports.
    return shown ? found : nullptr;
}

// Makes the dialog's texts and buttons as large as a text scale would (the desktop kit draws
// them at fixed sizes).
void scaleTexts(KitDialog *dialog, qreal factor)
{
    // Both loops multiply what is set at the moment, so a second call on the same dialog would
    // compound the factor.
    for (TextBlock *text : dialog->findChildren<TextBlock *>()) {
        TextStyle style = text->textStyle();
        style.size *= factor;
        text->setTextStyle(style);
    }
    for (KitButton *button : dialog->actions()) {
        QFont font = button->font();
        // Pixel sizes are whole numbers, so the product is rounded: 15 at a factor of 1.5 is 22.5
        // and becomes 23. This needs a font sized in pixels, as pixelSize() is -1 for one sized in
        // points.
        font.setPixelSize(qRound(font.pixelSize() * factor));
        button->setFont(font);
    }
}

// For failure messages, position first and then size, as in "10,20 300x200".
QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Matches the exact label and returns the first button that has it, or null, so callers verify the
// result before clicking.
KitButton *actionLabelled(KitDialog *dialog, const QString &label)
{
    for (KitButton *button : dialog->actions()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

} // namespace

// Functions with a _data partner run once for each row, with init and cleanup around every run, so
// no dialog's window carries over from one row to the next.
class DialogServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init();
    void cleanup();

    void confirmOpensWithoutModalLoop_data();
    void confirmOpensWithoutModalLoop();
    void aQuestionStartsOnItsCancel_data();
    void aQuestionStartsOnItsCancel();
    void chooseAnswersIndexOrCancel();
    void sheetAnswersChoiceOrNothing();
    void sheetsStayInsideTheirWindow_data();
    void sheetsStayInsideTheirWindow();
    void dialogsFitTheirWindow_data();
    void dialogsFitTheirWindow();
    void shrunkBodyShowsWhole();
    void cornersNeedNoCompositor_data();
    void cornersNeedNoCompositor();
    void informClosesWithItsButton();
    void showResolvesAnyDialogAndAdoptsWindow();
    void contextWindowClosingResolves();
    void showOnceDeletesTheDialogAfterItsAnswer_data();
    void showOnceDeletesTheDialogAfterItsAnswer();
    void showOnceLeavesADialogGoneWithItsWindow();
    void scriptedAnswersInOrderAndRecords();
    void scriptedHoldsUntilAnswered();

private:
    // The window the questions are asked from. Null outside a test, and also within one that has
    // deleted it.
    QWidget *m_window = nullptr;
};

void DialogServiceTest::init()
{
    m_window = new QWidget;
    // The sheet test counts on this width of 600; tests that need the narrower client window
    // resize it themselves.
    m_window->resize(600, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window, waitCapMs));
}

void DialogServiceTest::cleanup()
{
    // The theme belongs to a shared instance, so without this the dark rows of
    // cornersNeedNoCompositor would leave later tests dark.
    ThemeController::instance().setMode(ThemeMode::Light);
    // Deleting null does nothing, which the tests that delete the window themselves rely on.
    delete m_window;
    m_window = nullptr;
}

void DialogServiceTest::confirmOpensWithoutModalLoop_data()
{
    // The way the question is ended. Only the two rows that press the confirm button expect true;
    // Escape counts as a cancel.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("confirm clicked") << "confirm" << true;
    QTest::newRow("cancel clicked") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("enter on confirm") << "enter" << true;
}

void DialogServiceTest::confirmOpensWithoutModalLoop()
{
    QFETCH(QString, how);
    QFETCH(bool, expected);
    // Declared before the running question and so destroyed after it, in case the coroutine still
    // refers to the service.
    WidgetDialogService service;
    auto running = start(service.confirm(m_window, QStringLiteral("خروج"), QStringLiteral("<b>خارج می\u200Cشوید؟</b>"),
                                         QStringLiteral("خروج از حساب"), true));
    KitDialog *dialog = openDialog<KitDialog>();
    QVERIFY(dialog);
    // The service deletes the dialog after the answer, so the bare pointer is of no use for
    // checking that; the guard turns null.
    QPointer<KitDialog> gone(dialog);
    QVERIFY(!running.done());
    // Window-modal over the context, opened with open(): the test's own loop keeps running.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->parentWidget(), m_window);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("خروج"));
    auto *message = qobject_cast<TextBlock *>(dialog->body());
    QVERIFY(message);
    // The tags come back exactly as passed in: the service hands the message on without stripping
    // or rewriting markup.
    QCOMPARE(message->text(), QStringLiteral("<b>خارج می\u200Cشوید؟</b>"));
    // The call gave no cancel label, so the button carries the service's default one.
    KitButton *cancel = actionLabelled(dialog, QStringLiteral("انصراف"));
    KitButton *confirm = actionLabelled(dialog, QStringLiteral("خروج از حساب"));
    QVERIFY(cancel);
    QVERIFY(confirm);
    QVERIFY(confirm->isDestructive());

    if (how == QLatin1String("confirm"))
        QTest::mouseClick(confirm, Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
        QTest::mouseClick(cancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::keyClick(confirm, Qt::Key_Return);
    QCOMPARE(running.result(), expected);
    // The service drops its own dialog.
    KORVATH_TRY_VERIFY(gone.isNull());
}

// Whatever its buttons look like and however they stand, a question opens with the keyboard on
// its cancel, so that Enter at once answers nothing; the filled answer of an app release's
// question stands above its tonal cancel however wide the window is.
void DialogServiceTest::aQuestionStartsOnItsCancel_data()
{
    // The kind of buttons as a number, cast back in the test. An empty cancelLabel means the
    // default label, and stacked is the layout expected.
    QTest::addColumn<int>("buttonsKind");
    QTest::addColumn<QString>("confirmLabel");
    QTest::addColumn<QString>("cancelLabel");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("text buttons") << int(ConfirmButtons::Text) << QStringLiteral("حذف") << QString() << false;
    QTest::newRow("text buttons, a cancel of its own") << int(ConfirmButtons::Text) << QStringLiteral("خروج")
                                                       << QStringLiteral("ماندن") << false;
    QTest::newRow("tonal and filled side by side") << int(ConfirmButtons::TonalAndFilled) << QStringLiteral("ذخیره")
                                                   << QString() << false;
    // The same kind of buttons as the row before, but a label too long to stand beside the cancel,
    // so the width alone brings the stacking.
    QTest::newRow("tonal and filled, stacked by their width")
        << int(ConfirmButtons::TonalAndFilled)
        << QStringLiteral("ثبت تغییرات و ارسال دوبارهٔ همهٔ پیام‌های مانده به همهٔ پیام‌رسان‌های متصل") << QString() << true;
    // Short labels that would fit side by side: here the kind asks for stacking, not the width.
    QTest::newRow("filled over tonal") << int(ConfirmButtons::FilledOverTonal) << QStringLiteral("فعال‌کردن نسخه")
                                       << QString() << true;
}

void DialogServiceTest::aQuestionStartsOnItsCancel()
{
    QFETCH(int, buttonsKind);
    const auto buttons = ConfirmButtons(buttonsKind);
    QFETCH(QString, confirmLabel);
    QFETCH(QString, cancelLabel);
    QFETCH(bool, stacked);
    // Without an active window no widget would have the keyboard focus, and the check below could
    // not tell a wrong start from none.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window, waitCapMs));
    WidgetDialogService service;
    auto running = start(service.confirm(m_window, QStringLiteral("پرسش"), QStringLiteral("انجام شود؟"), confirmLabel,
                                         false, cancelLabel, buttons));
    KitDialog *dialog = openDialog<KitDialog>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog, waitCapMs));
    KitButton *cancel = actionLabelled(dialog, cancelLabel.isEmpty() ? QStringLiteral("انصراف") : cancelLabel);
    KitButton *confirm = actionLabelled(dialog, confirmLabel);
    QVERIFY(cancel && confirm);
    QCOMPARE(dialog->stacksActions(), stacked);
    // Strictly above: the confirm's last pixel row comes before the cancel's first.
    if (stacked)
        QVERIFY(confirm->geometry().bottom() < cancel->geometry().top());
    // Both TonalAndFilled and FilledOverTonal give a filled confirm; only the plain text kind does
    // not.
    QCOMPARE(qobject_cast<FilledButton *>(confirm) != nullptr, buttons != ConfirmButtons::Text);
    // Focus may settle a little after the window becomes active, so this is retried. On failure
    // the message names the widget that holds it.
    KORVATH_TRY_VERIFY2(QApplication::focusWidget() == cancel,
                        qPrintable(QStringLiteral("the focus is on ")
                                   + (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QStringLiteral("nothing"))));
    // Sent to the cancel, which was just seen to hold the focus, so this is what pressing Enter at
    // once does.
    QTest::keyClick(cancel, Qt::Key_Return);
    QCOMPARE(running.result(), false);
}

void DialogServiceTest::chooseAnswersIndexOrCancel()
{
    WidgetDialogService service;
    const QStringList options{QStringLiteral("روشن"), QStringLiteral("تیره"), QStringLiteral("سیستم")};
    auto picked = start(service.choose(m_window, QStringLiteral("ظاهر"), QString(), options));
    KitDialog *dialog = openDialog<KitDialog>();
    QVERIFY(dialog);
    const QList<ChoiceRow *> rows = dialog->findChildren<ChoiceRow *>();
    QCOMPARE(rows.size(), 3);
    // The second row; the answer is the option's index counted from zero, hence 1.
    QTest::mouseClick(rows.at(1), Qt::LeftButton);
    QCOMPARE(picked.result(), 1);

    auto cancelled = start(service.choose(m_window, QStringLiteral("ظاهر"), QStringLiteral("یکی را انتخاب کنید"), options));
    dialog = openDialog<KitDialog>();
    QVERIFY(dialog);
    QTest::mouseClick(actionLabelled(dialog, QStringLiteral("انصراف")), Qt::LeftButton);
    // Cancelling gives -1, which cannot be confused with the first option's index 0.
    QCOMPARE(cancelled.result(), -1);
}

void DialogServiceTest::sheetAnswersChoiceOrNothing()
{
    WidgetDialogService service;
    const QList<SheetChoice> choices{SheetChoice{QStringLiteral("رونوشت پیوند"), QStringLiteral("round/share"), false},
                                     SheetChoice{QStringLiteral("حذف"), QString(), true}};
    auto chosen = start(service.sheet(m_window, QStringLiteral("اشتراک"), choices));
    BottomSheet *sheet = openDialog<BottomSheet>();
    QVERIFY(sheet);
    QCOMPARE(sheet->rows().size(), 2);
    // The second choice has true as its last field, and its row is drawn in the theme's error
    // colour.
    QCOMPARE(sheet->rows().at(1)->foregroundColor(), currentTheme().colors.error);
    // Across the bottom of the window.
    const QRect window(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    // QRect::bottom() is the last row inside the rectangle, so equal bottoms mean the sheet ends
    // exactly where the window does.
    QCOMPARE(sheet->geometry().bottom(), window.bottom());
    QCOMPARE(sheet->width(), 600);
    QTest::mouseClick(sheet->rows().at(1), Qt::LeftButton);
    QCOMPARE(chosen.result(), std::optional<int>(1));

    auto dismissed = start(service.sheet(m_window, QString(), choices));
    sheet = openDialog<BottomSheet>();
    QVERIFY(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Here nothing chosen is an empty optional, unlike the -1 that choose returns.
    QCOMPARE(dismissed.result(), std::nullopt);
}

// "choices" is the sheet the service builds itself. The other two kinds are an AdminSheet around a
// body of the given least height, one at a fixed share of the window and one at the body's own
// height.
void DialogServiceTest::sheetsStayInsideTheirWindow_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("size"); // choices, or the body's least height
    QTest::newRow("three choices") << QStringLiteral("choices") << 3;
    QTest::newRow("forty choices") << QStringLiteral("choices") << 40;
    QTest::newRow("a tall body at 85 % of the window") << QStringLiteral("fraction") << 900;
    QTest::newRow("a short body at 85 % of the window") << QStringLiteral("fraction") << 120;
    QTest::newRow("a tall body at its own height") << QStringLiteral("content") << 900;
}

// Whatever it holds, a sheet opens inside the client's window, along its bottom; what does not
// fit scrolls, down to its last line.
void DialogServiceTest::sheetsStayInsideTheirWindow()
{
    QFETCH(QString, sheet);
    QFETCH(int, size);
    m_window->resize(460, 740);
    // One turn of the event loop, so that the new size has reached the window before a sheet is
    // fitted to it.
    QTest::qWait(0);
    WidgetDialogService service;
    QWidget *last = nullptr;
    // sheet and show answer with different types, so each has its own handle; only the one for the
    // row's kind is filled, and the end of the test collects that one.
    std::optional<Started<int>> shown;
    std::optional<Started<std::optional<int>>> picked;
    if (sheet == QStringLiteral("choices")) {
        QList<SheetChoice> choices;
        for (int i = 0; i < size; ++i)
            choices.append(SheetChoice{QStringLiteral("دسته %1").arg(i + 1), QStringLiteral("round/folder"), false});
        picked.emplace(start(service.sheet(m_window, QStringLiteral("دسته‌بندی"), choices)));
    } else {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        auto *filler = new QWidget;
        filler->setMinimumHeight(size);
        column->addWidget(filler);
        auto *confirm = new QPushButton(QStringLiteral("تأیید انتخاب‌ها"));
        column->addWidget(confirm);
        // The button under the filler is the lowest thing in the body, so it is the one that has
        // to be reachable by scrolling.
        last = confirm;
        auto *admin = new AdminSheet(QStringLiteral("انتخاب دسته‌بندی"), body,
                                     sheet == QStringLiteral("fraction") ? std::optional<qreal>(0.85) : std::nullopt);
        shown.emplace(start(service.show(m_window, admin)));
    }
    BottomSheet *open = openDialog<BottomSheet>();
    QVERIFY(open);
    settleLayouts();
    // For a list of choices the lowest thing is its last row, which exists only once the sheet is
    // open.
    if (!last)
        last = open->rows().last();
    const QRect window(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    // In global coordinates, as is the window's rectangle above, so the two can be compared
    // directly.
    const QRect placed = open->frameGeometry();
    QVERIFY2(window.contains(placed), qPrintable(QStringLiteral("sheet %1,%2 %3x%4 in window %5,%6 %7x%8")
                                                     .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                                                     .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
    QCOMPARE(placed.bottom(), window.bottom());
    // 85 % of 740 is 629, and both bodies must give that height: the one of 900 is cut down to it
    // and the one of 120 does not shrink the sheet below it.
    if (sheet == QStringLiteral("fraction"))
        QCOMPARE(placed.height(), int(740 * 0.85));
    // The last line can be brought into the sheet.
    open->contentScroll()->ensureWidgetVisible(last, 0, 0);
    // Scrolling moves the content, so its position is read only once the layouts are quiet again.
    settleLayouts();
    // Brought into the sheet's coordinates, since the button or row lies inside the scrolled
    // content and its own position is relative to that.
    const QRect lastAt(last->mapTo(open, QPoint(0, 0)), last->size());
    QVERIFY2(open->contentScroll()->geometry().contains(lastAt),
             qPrintable(QStringLiteral("the last line at %1..%2").arg(lastAt.top()).arg(lastAt.bottom())));
    // Nobody presses anything in this test, so the sheet is closed here; otherwise the question
    // would stay open and the result calls below would have no answer to return.
    open->reject();
    if (picked)
        QCOMPARE(picked->result(), std::nullopt);
    if (shown)
        shown->result();
}

void DialogServiceTest::dialogsFitTheirWindow_data()
{
    QTest::addColumn<bool>("administration"); // the tonal cancel beside a filled confirm
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("stacked");
    const QString row = QStringLiteral("مدیر نمونه\nاین عملیات روی حساب یا دسترسی واقعی اثر می‌گذارد.");
    // Used as a title below, and the test passes the title as the confirm's label too, so its
    // length widens a button as well.
    const QString reset = QStringLiteral("بازنشانی رمز عبور و پایان همهٔ نشست‌های این حساب");
    QTest::newRow("a plain question") << false << QStringLiteral("خروج") << QStringLiteral("خارج می‌شوید؟") << 1.0 << 460
                                      << false;
    QTest::newRow("a row's action") << true << QStringLiteral("حذف کاربر") << row << 1.0 << 460 << false;
    QTest::newRow("a row's action at text scale 1.5") << true << QStringLiteral("حذف کاربر") << row << 1.5 << 460 << false;
    // Differs from the row before only in its title. As the confirm's label it no longer fits
    // beside the cancel at 1.5 in a window of 460; the next row shows the same at normal size in
    // one of 320.
    QTest::newRow("a long title at text scale 1.5") << true << reset << row << 1.5 << 460 << true;
    QTest::newRow("a long title in a narrow window") << true << reset << row << 1.0 << 320 << true;
    // Forty copies of a two-line message, more than a window 740 high can show, while the short
    // labels still stand side by side.
    QTest::newRow("a long message scrolls") << false << QStringLiteral("خروج") << row.repeated(40) << 1.0 << 460 << false;
}

// Whatever it says and however large its text, a dialog opens inside the window, 16 clear of
// its edges, with every action in reach; actions that do not fit side by side stack, the main
// one on top.
void DialogServiceTest::dialogsFitTheirWindow()
{
    QFETCH(bool, administration);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(qreal, scale);
    QFETCH(int, windowWidth);
    QFETCH(bool, stacked);
    m_window->resize(windowWidth, 740);
    QTest::qWait(0);
    WidgetDialogService service;
    auto answered = start(service.confirm(m_window, title, message, title, false, QString(),
                                          administration ? ConfirmButtons::TonalAndFilled : ConfirmButtons::Text));
    KitDialog *dialog = openDialog<KitDialog>();
    QVERIFY(dialog);
    // The texts grow after the dialog has opened, so it has to fit itself to the window again and
    // not only when first shown.
    if (scale != 1.0)
        scaleTexts(dialog, scale);
    settleLayouts();

    // The space a dialog may take. With 16 off each side, a window of 460 by 740 leaves 428 by
    // 708.
    const QRect room = QRect(m_window->mapToGlobal(QPoint(0, 0)), m_window->size())
                           .adjusted(KitDialog::windowMargin, KitDialog::windowMargin, -KitDialog::windowMargin,
                                     -KitDialog::windowMargin);
    const QRect placed = dialog->frameGeometry();
    QVERIFY2(room.contains(placed), qPrintable(rectText(placed) + QStringLiteral(" in ") + rectText(room)));

    KitButton *cancel = actionLabelled(dialog, QStringLiteral("انصراف"));
    KitButton *confirm = actionLabelled(dialog, title);
    QVERIFY(cancel && confirm);
    // The administration rows take the tonal cancel beside the filled confirm; the others have two
    // text buttons.
    QCOMPARE(cancel->variant(), administration ? ButtonVariant::Tonal : ButtonVariant::Text);
    QCOMPARE(confirm->variant(), administration ? ButtonVariant::Filled : ButtonVariant::Text);
    QCOMPARE(dialog->stacksActions(), stacked);
    for (KitButton *button : {cancel, confirm}) {
        // Mapped to the dialog because a button's own geometry is relative to its direct parent,
        // which need not be the dialog.
        const QRect at(button->mapTo(dialog, QPoint(0, 0)), button->size());
        QVERIFY2(dialog->rect().contains(at), qPrintable(button->text() + QStringLiteral(" at ") + rectText(at)));
        // Each shows its whole label.
        QVERIFY(button->width() >= button->sizeHint().width() || stacked);
    }
    const QRect cancelAt(cancel->mapTo(dialog, QPoint(0, 0)), cancel->size());
    const QRect confirmAt(confirm->mapTo(dialog, QPoint(0, 0)), confirm->size());
    QVERIFY(!cancelAt.intersects(confirmAt));
    if (stacked) {
        QVERIFY(confirmAt.bottom() < cancelAt.top());
        // bottom() is the last row inside a rectangle, hence the extra 1: a confirm ending at row
        // 99 and a cancel starting at 112 have rows 100 to 111 between them, which makes 12.
        QCOMPARE(cancelAt.top() - confirmAt.bottom() - 1, 12);
        // Stacked actions share one width whatever the length of their labels.
        QCOMPARE(confirm->width(), cancel->width());
    }
    // The title is whole; the message is whole or scrolls to its end.
    QCOMPARE(dialog->titleBlock()->height(), dialog->titleBlock()->heightForWidth(dialog->titleBlock()->width()));
    auto *text = qobject_cast<TextBlock *>(dialog->body());
    QVERIFY(text);
    // The messages built from row contain a line break, which must survive as at least two lines;
    // the plain question has none and is left out.
    if (message.contains(QLatin1Char('\n')))
        QVERIFY(text->lineCountFor(text->width()) >= 2);
    auto *scroll = dialog->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // A range of zero means that nothing needs scrolling. Otherwise the range must be exactly what
    // the text has over the view, so that its last line can be reached and no empty space follows
    // it.
    if (scroll->verticalScrollBar()->maximum() == 0) {
        // Whole, with no bar narrowing it and no line lost below the view.
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        const QMargins sides = dialog->layout()->contentsMargins();
        QCOMPARE(text->width(), dialog->width() - sides.left() - sides.right());
        QVERIFY(text->heightForWidth(text->width()) <= scroll->viewport()->height());
    } else
        QCOMPARE(scroll->verticalScrollBar()->maximum(), text->height() - scroll->viewport()->height());

    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(answered.result(), false);
}

// A body that grew past the room and then shrank back (an error shown, then gone) shows whole
// again: no scroll bar left over from the long text narrows it and pushes a line below the view.
void DialogServiceTest::shrunkBodyShowsWhole()
{
    m_window->resize(460, 740);
    QTest::qWait(0);
    const QString shortText = QStringLiteral("مدیر نمونه\nاین عملیات روی حساب یا دسترسی واقعی اثر می‌گذارد.");
    // Built directly and not through the service, because the test has to change the text while
    // the dialog is open.
    auto *dialog = new KitDialog(QStringLiteral("حذف کاربر"), m_window);
    // No service looks after this dialog, so it deletes itself when the test closes it at the end.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    TextBlock *text = dialog->setMessage(shortText);
    dialog->addCancel();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, waitCapMs));
    auto *scroll = dialog->findChild<QScrollArea *>();
    QVERIFY(scroll);

    text->setText(shortText.repeated(40));
    // Waits until the bar is really there; shrinking the text before that would not exercise its
    // removal.
    KORVATH_TRY_VERIFY(scroll->verticalScrollBar()->isVisible());

    text->setText(shortText);
    KORVATH_TRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
    // The range can reach zero while a layout pass is still due, so the bar and the widths are
    // read only after things have settled.
    settleLayouts();
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    const QMargins sides = dialog->layout()->contentsMargins();
    QCOMPARE(text->width(), dialog->width() - sides.left() - sides.right());
    QVERIFY(text->heightForWidth(text->width()) <= scroll->viewport()->height());
    dialog->close();
}

void DialogServiceTest::cornersNeedNoCompositor_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dark");
    QTest::newRow("dialog, light") << QStringLiteral("dialog") << false;
    QTest::newRow("dialog, dark") << QStringLiteral("dialog") << true;
    QTest::newRow("sheet, light") << QStringLiteral("sheet") << false;
    QTest::newRow("sheet, dark") << QStringLiteral("sheet") << true;
}

// On a desktop without a compositor a see-through pixel shows black. Dialogs and sheets are
// opaque windows whose rounded corners a mask cuts off: every pixel the window keeps is drawn
// whole, and those outside its outline are not part of it.
void DialogServiceTest::cornersNeedNoCompositor()
{
    QFETCH(QString, kind);
    QFETCH(bool, dark);
    // Set before the dialog is built, so that it opens in this theme; cleanup puts the light one
    // back.
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    m_window->resize(460, 740);
    QTest::qWait(0);
    WidgetDialogService service;
    // The common base of the dialog and the sheet, which lets one set of checks serve both.
    ShapedDialog *open = nullptr;
    std::optional<Started<bool>> asked;
    std::optional<Started<std::optional<int>>> picked;
    if (kind == QStringLiteral("dialog")) {
        asked.emplace(start(service.confirm(m_window, QStringLiteral("خروج"), QStringLiteral("خارج می‌شوید؟"),
                                            QStringLiteral("خروج"))));
        open = openDialog<KitDialog>();
    } else {
        picked.emplace(start(service.sheet(m_window, QStringLiteral("اشتراک"),
                                           {SheetChoice{QStringLiteral("رونوشت پیوند"), QStringLiteral("round/share"), false}})));
        open = openDialog<BottomSheet>();
    }
    QVERIFY(open);
    settleLayouts();
    QVERIFY(!open->testAttribute(Qt::WA_TranslucentBackground));
    // windowHandle() is null as long as there is no native window, and then there is no format to
    // look at.
    QVERIFY(!open->windowHandle() || !open->windowHandle()->format().hasAlpha());

    const QRect whole = open->rect();
    const QRegion shape = open->mask();
    // A dialog is rounded at all four corners. A sheet stands on the window's lower edge, so its
    // bottom corners stay square and inside the mask.
    const bool roundBottom = kind == QStringLiteral("dialog");
    QVERIFY(!shape.contains(whole.topLeft()));
    QVERIFY(!shape.contains(whole.topRight()));
    QCOMPARE(shape.contains(whole.bottomLeft()), !roundBottom);
    QCOMPARE(shape.contains(whole.bottomRight()), !roundBottom);
    // The middle of each side has to remain in the mask: cutting the corners must not trim the
    // straight edges.
    for (const QPoint &edge : {QPoint(whole.center().x(), 0), QPoint(whole.center().x(), whole.bottom()),
                               QPoint(0, whole.center().y()), QPoint(whole.right(), whole.center().y())})
        QVERIFY2(shape.contains(edge), qPrintable(QStringLiteral("%1,%2").arg(edge.x()).arg(edge.y())));

    // Along the rounded corner, the first pixel the mask keeps on each line is fully drawn.
    QImage image(open->size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so that a pixel the dialog does not draw keeps alpha 0 and fails
    // the check below.
    image.fill(Qt::transparent);
    open->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    for (int y = 0; y < open->cornerRadius(); ++y) {
        int x = 0;
        // Walks in from the left edge to the first pixel of the line that the mask keeps, and
        // gives up at the middle if there is none.
        while (x < whole.width() / 2 && !shape.contains(QPoint(x, y)))
            ++x;
        // 255 is fully opaque. An edge pixel blended with the transparent ground would come out
        // lower, and that is what would look dark without a compositor.
        QCOMPARE(qAlpha(image.pixel(x, y)), 255);
    }

    open->reject();
    if (asked)
        QCOMPARE(asked->result(), false);
    if (picked)
        QCOMPARE(picked->result(), std::nullopt);
}

void DialogServiceTest::informClosesWithItsButton()
{
    WidgetDialogService service;
    auto informed = start(service.inform(m_window, QStringLiteral("پیام"), QStringLiteral("ارسال شد.")));
    KitDialog *dialog = openDialog<KitDialog>();
    QVERIFY(dialog);
    KitButton *close = actionLabelled(dialog, QStringLiteral("بستن"));
    QVERIFY(close);
    QCOMPARE(close->variant(), ButtonVariant::Filled);
    QVERIFY(!informed.done());
    QTest::mouseClick(close, Qt::LeftButton);
    // inform has no answer to compare; what counts is that its task ends once the button has
    // closed the dialog.
    informed.result();
}

void DialogServiceTest::showResolvesAnyDialogAndAdoptsWindow()
{
    WidgetDialogService service;
    // A child widget, not a window: the service has to find the window it belongs to and make that
    // the dialog's parent.
    auto *inner = new QWidget(m_window);
    // Made without a parent, so the one checked below can only have come from show.
    auto *dialog = new QDialog;
    auto *layout = new QVBoxLayout(dialog);
    auto *ok = new QPushButton(QStringLiteral("تأیید"));
    ok->setDefault(true);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto shown = start(service.show(inner, dialog));
    KORVATH_TRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), m_window);
    // In Qt, giving a widget a new parent drops its window flags unless they are passed along,
    // which would turn the dialog into a plain child.
    QVERIFY(dialog->isWindow());
    // Sent to the dialog and not to the button: Enter reaches the button because it is the default
    // one.
    QTest::keyClick(dialog, Qt::Key_Return);
    QCOMPARE(shown.result(), int(QDialog::Accepted));
    // The caller keeps the dialog.
    QVERIFY(!dialog->isVisible());
    delete dialog;

    auto *custom = new QDialog(m_window);
    auto code = start(service.show(m_window, custom));
    KORVATH_TRY_VERIFY(custom->isVisible());
    // 7 is neither Accepted, which is 1, nor Rejected, which is 0: whatever code the dialog ends
    // with comes back as it is.
    custom->done(7);
    QCOMPARE(code.result(), 7);
    delete custom;
}

void DialogServiceTest::contextWindowClosingResolves()
{
    WidgetDialogService service;
    auto confirmed = start(service.confirm(m_window, QStringLiteral("عنوان"), QStringLiteral("پیام"),
                                           QStringLiteral("بله")));
    QVERIFY(openDialog<KitDialog>());
    // The dialog is the window's child and goes with it. The question must still end, with the
    // answer of a cancel, and not wait for ever.
    delete m_window;
    // cleanup deletes m_window too, so a pointer left as it was would be deleted twice.
    m_window = nullptr;
    QCOMPARE(confirmed.result(), false);
}

void DialogServiceTest::showOnceDeletesTheDialogAfterItsAnswer_data()
{
    QTest::addColumn<bool>("contextGoes");
    QTest::addColumn<DialogDeletion>("deletion");
    // In the rows with Later the caller has its answer before the dialog is destroyed; with AtOnce
    // it is the other way round.
    QTest::newRow("answered") << false << DialogDeletion::Later;
    QTest::newRow("answered after its context went") << true << DialogDeletion::Later;
    QTest::newRow("answered, deleted at once") << false << DialogDeletion::AtOnce;
}

// The dialog is read after its answer and deleted, whatever became of the page that asked; one
// deleted at once is gone before its answer reaches the caller.
void DialogServiceTest::showOnceDeletesTheDialogAfterItsAnswer()
{
    QFETCH(bool, contextGoes);
    QFETCH(DialogDeletion, deletion);
    WidgetDialogService service;
    // A child of the window, so that deleting it takes away the page that asked but leaves the
    // window and the dialog over it.
    auto *context = new QWidget(m_window);
    auto *dialog = new QDialog;
    dialog->setWindowTitle(QStringLiteral("پرسش"));
    QPointer<QDialog> guard(dialog);
    std::optional<int> readAnswer;
    QString readTitle;
    // The callback reads the dialog's title, so it must run while the dialog still exists: after
    // the answer but before the deletion, whichever kind that is.
    auto shown = start(service.showOnce(context, dialog, [dialog, &readAnswer, &readTitle](int answer) {
        readAnswer = answer;
        readTitle = dialog->windowTitle();
    }, deletion));
    std::optional<bool> answeredWhenDeleted;
    // Notes, at the moment of destruction, whether the caller already had its answer. It stays
    // empty if the dialog is never destroyed, which would fail the last check as well.
    connect(dialog, &QObject::destroyed, this, [&shown, &answeredWhenDeleted] { answeredWhenDeleted = shown.done(); });
    KORVATH_TRY_VERIFY(dialog->isVisible());
    if (contextGoes)
        delete context;
    // Still alive, open and unread, even in the row where the page that asked has just been
    // deleted.
    QVERIFY(guard);
    QVERIFY(dialog->isVisible());
    QVERIFY(!readAnswer);
    dialog->done(7);
    QCOMPARE(shown.result(), 7);
    QCOMPARE(readAnswer, std::optional<int>(7));
    QCOMPARE(readTitle, QStringLiteral("پرسش"));
    // With Later the deletion may come some turns after the answer, so it is waited for before the
    // recorded order is compared.
    KORVATH_TRY_VERIFY(!guard);
    QCOMPARE(answeredWhenDeleted, std::optional<bool>(deletion == DialogDeletion::Later));
}

void DialogServiceTest::showOnceLeavesADialogGoneWithItsWindow()
{
    WidgetDialogService service;
    auto *dialog = new QDialog;
    bool read = false;
    auto shown = start(service.showOnce(m_window, dialog, [&read](int) { read = true; }));
    KORVATH_TRY_VERIFY(dialog->isVisible());
    delete m_window;
    m_window = nullptr;
    // A dialog that goes with its window counts as rejected, and the callback is skipped because
    // there is no dialog left for it to read.
    QCOMPARE(shown.result(), int(QDialog::Rejected));
    QVERIFY(!read);
}

void DialogServiceTest::scriptedAnswersInOrderAndRecords()
{
    {
        ScriptedDialogs dialogs;
        // Creating the scripted service is enough to make it the current one, so code that asks
        // through DialogService::current() reaches it.
        QCOMPARE(&DialogService::current(), &dialogs);
        // Queued in the order the questions will come: a bool for confirm, an index for choose, an
        // empty QVariant for a dismissed sheet and, further down, a dialog code for show.
        dialogs.answer(true);
        dialogs.answer(2);
        dialogs.answer(QVariant());
        auto *picker = new QDialog(m_window);
        picker->setWindowTitle(QStringLiteral("انتخاب تاریخ"));
        QDialog *seen = nullptr;
        // Lets a test get hold of the dialog handed to show, which it could otherwise not find
        // among the visible windows.
        dialogs.onShow = [&seen](QDialog *dialog) { seen = dialog; };
        dialogs.answer(int(QDialog::Accepted));

        DialogService &service = DialogService::current();
        QCOMPARE(await(service.confirm(m_window, QStringLiteral("حذف"), QStringLiteral("مطمئنید؟"),
                                       QStringLiteral("حذف"), true)),
                 true);
        QCOMPARE(await(service.choose(m_window, QStringLiteral("ظاهر"), QString(),
                                      QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})),
                 2);
        QCOMPARE(await(service.sheet(m_window, QStringLiteral("اشتراک"), QList<SheetChoice>{})), std::nullopt);
        QCOMPARE(await(service.show(m_window, picker)), int(QDialog::Accepted));
        QCOMPARE(seen, picker);
        // Nothing queued: dismissed.
        QCOMPARE(await(service.confirm(m_window, QString(), QString(), QString())), false);
        QCOMPARE(await(service.choose(m_window, QString(), QString(), QStringList())), -1);
        await(service.inform(m_window, QStringLiteral("پیام"), QStringLiteral("متن")));

        // Four questions with a queued answer and three without. Unanswered ones are recorded too,
        // so the inform that came last is at index 6.
        QCOMPARE(dialogs.requests.size(), 7);
        QCOMPARE(dialogs.requests.at(0).kind, QStringLiteral("confirm"));
        QCOMPARE(dialogs.requests.at(0).title, QStringLiteral("حذف"));
        QCOMPARE(dialogs.requests.at(0).message, QStringLiteral("مطمئنید؟"));
        QVERIFY(dialogs.requests.at(0).destructive);
        QCOMPARE(dialogs.requests.at(1).options.size(), 3);
        QCOMPARE(dialogs.requests.at(3).kind, QStringLiteral("show"));
        QCOMPARE(dialogs.requests.at(3).title, QStringLiteral("انتخاب تاریخ"));
        QCOMPARE(dialogs.requests.at(6).kind, QStringLiteral("inform"));
        // Answered with Accepted without ever having been put on the screen.
        QVERIFY(!picker->isVisible());
    }
    // Gone with the scope: the application's service again.
    QVERIFY(dynamic_cast<WidgetDialogService *>(&DialogService::current()));
}

void DialogServiceTest::scriptedHoldsUntilAnswered()
{
    ScriptedDialogs dialogs;
    // Without this a question that finds the queue empty is dismissed at once, as the test above
    // shows.
    dialogs.holdUnanswered = true;
    auto asked = start(DialogService::current().confirm(m_window, QStringLiteral("عنوان"), QString(), QStringLiteral("بله")));
    KORVATH_TRY_COMPARE(dialogs.waiting(), 1);
    // Plenty of turns for an answer that should not come; a single one might only show that it had
    // not arrived yet.
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
    QVERIFY(!asked.done());
    // Given while a question is already waiting, the answer goes to that question, and the count
    // of waiting ones falls back to 0.
    dialogs.answer(true);
    QCOMPARE(asked.result(), true);
    QCOMPARE(dialogs.waiting(), 0);
}

// The include below has to come after the class, because moc's output refers to its full
// definition.
KORVATH_TEST_MAIN(DialogServiceTest)
#include "dialog_service_test.moc"

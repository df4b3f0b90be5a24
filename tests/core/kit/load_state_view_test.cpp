#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_mark.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/portal_notice.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include "core/net/portal_failure.h"
#include "core/text/display_text.h"

#include "between_controls.h"
#include "optional_metatypes.h"
#include "test_main.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace korvath;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(korvath::LoadStateLook)

namespace {

LoadStateLook noticeLook()
{
    return {.loading = LoadStateLook::Loading::Cards,
            .loadingLabel = u"فهرست"_s,
            .failureMark = u"round/error"_s,
            .loadingMargin = 20,
            .failureMargin = 20};
}

LoadStateLook cardLook()
{
    return {.loading = LoadStateLook::Loading::Line,
            .loadingLabel = u"در حال دریافت…"_s,
            .failure = LoadStateLook::Failure::ErrorCard,
            .failureMark = u"عملیات انجام نشد"_s,
            .retryVariant = ButtonVariant::Filled,
            .retryIcon = u"round/refresh"_s,
            .failureMargin = 18,
            .spacing = 12};
}

// A list's read: its line, then its failure as a line in the error colour with a text button
// at the reading end.
LoadStateLook lineLook()
{
    return {.loading = LoadStateLook::Loading::Line,
            .loadingLabel = u"در حال دریافت برچسب‌ها…"_s,
            .failure = LoadStateLook::Failure::ErrorLine,
            .retryLabel = u"دریافت دوباره"_s,
            .retryVariant = ButtonVariant::Text,
            .retryIcon = u"round/refresh"_s,
            .retryAlignment = Qt::AlignRight,
            .spacing = 12};
}

// The form itself or its one child of that kind.
template<typename Part>
Part *loadViewPart(QWidget *form)
{
    if (auto *part = qobject_cast<Part *>(form))
        return part;
    return form->findChild<Part *>();
}

// The mark over a failure, not the icon of its card or notice.
IconView *failureMarkOf(QWidget *form)
{
    if (loadViewPart<PortalNotice>(form))
        return nullptr;
    for (IconView *icon : form->findChildren<IconView *>()) {
        if (!qobject_cast<ErrorFeedback *>(icon->parentWidget()))
            return icon;
    }
    return nullptr;
}

// What a form of the view holds, as a test reads it.
QString loadViewFormText(QWidget *form)
{
    if (auto *line = loadViewPart<LoadingFeedback>(form))
        return (line->isExpanded() ? u"lines "_s : u"line "_s) + line->label();
    if (auto *skeleton = loadViewPart<ContentSkeleton>(form))
        return u"cards %1 %2"_s.arg(skeleton->cardCount()).arg(skeleton->label());
    QStringList parts;
    if (IconView *mark = failureMarkOf(form))
        parts << u"mark "_s + mark->iconName();
    if (auto *notice = loadViewPart<PortalNotice>(form))
        parts << u"notice "_s + notice->titleBlock()->text();
    else if (auto *card = loadViewPart<ErrorFeedback>(form))
        parts << u"card "_s + card->title();
    else if (auto *line = loadViewPart<TextBlock>(form))
        parts << u"line "_s + line->text();
    return parts.join(u' ');
}

} // namespace

class LoadStateViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aReadGoesFromLoadingThroughItsRetryToContent_data();
    void aReadGoesFromLoadingThroughItsRetryToContent();
    void theSameFailureKeepsItsRetry();
    void toldAgainTheLoadingKeepsItsPlaceholder();
    void theContentShownAgainStays();
    void theRequestLookTellsTheFailure_data();
    void theRequestLookTellsTheFailure();
    void aLateRetryStandsInTheReadingOrder_data();
    void aLateRetryStandsInTheReadingOrder();
    void aRetryByKeyboardHandsItsFocusOn_data();
    void aRetryByKeyboardHandsItsFocusOn();
};

void LoadStateViewTest::aReadGoesFromLoadingThroughItsRetryToContent_data()
{
    QTest::addColumn<LoadStateLook>("look");
    QTest::addColumn<std::optional<QString>>("message");
    QTest::addColumn<QString>("loading");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("retry");
    QTest::addColumn<QString>("retryText");
    QTest::addColumn<int>("loadingRoom");
    QTest::addColumn<int>("failureRoom");
    QTest::newRow("cards and a notice") << noticeLook() << std::optional<QString>(u"دریافت ممکن نشد"_s)
                                        << u"cards 3 فهرست"_s << u"notice دریافت ممکن نشد"_s << int(ButtonVariant::Outlined)
                                        << u"تلاش دوباره"_s << 20 << 20;
    QTest::newRow("a line and the error card") << cardLook() << std::optional<QString>(u"اتصال برقرار نشد"_s)
                                               << u"line در حال دریافت…"_s << u"card عملیات انجام نشد"_s
                                               << int(ButtonVariant::Filled) << u"تلاش دوباره"_s << 0 << 18;
    QTest::newRow("the retry alone") << cardLook() << std::optional<QString>() << u"line در حال دریافت…"_s << QString()
                                     << int(ButtonVariant::Filled) << u"تلاش دوباره"_s << 0 << 18;
    QTest::newRow("an error line and its own retry words")
        << lineLook() << std::optional<QString>(u"فهرست برچسب‌ها دریافت نشد. دوباره تلاش کنید."_s)
        << u"line در حال دریافت برچسب‌ها…"_s << u"line فهرست برچسب‌ها دریافت نشد. دوباره تلاش کنید."_s
        << int(ButtonVariant::Text) << u"دریافت دوباره"_s << 0 << 0;
}

// The page's read as the view shows it: its placeholder, the failure with the retry, the
// placeholder again once the retry is pressed, then the content in the whole view. Each form
// keeps its room; the content takes none.
void LoadStateViewTest::aReadGoesFromLoadingThroughItsRetryToContent()
{
    QFETCH(LoadStateLook, look);
    QFETCH(std::optional<QString>, message);
    QFETCH(QString, loading);
    QFETCH(QString, failure);
    QFETCH(int, retry);
    QFETCH(QString, retryText);
    QFETCH(int, loadingRoom);
    QFETCH(int, failureRoom);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new LoadStateView(look);
    column->addWidget(view);
    window.resize(400, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));
    QSignalSpy retries(view, &LoadStateView::retryRequested);
    // The owner reads again when asked.
    connect(view, &LoadStateView::retryRequested, view, &LoadStateView::showLoading);

    view->showLoading();
    QCOMPARE(view->phase(), LoadStateView::Phase::Loading);
    QCOMPARE(loadViewFormText(view->current()), loading);
    QVERIFY(!view->retryButton());
    QWidget *placeholder = loadViewPart<LoadingFeedback>(view->current());
    if (!placeholder)
        placeholder = loadViewPart<ContentSkeleton>(view->current());
    KORVATH_TRY_COMPARE(placeholder->mapTo(view, QPoint(0, 0)), QPoint(loadingRoom, loadingRoom));

    view->showFailure(message);
    QCOMPARE(view->phase(), LoadStateView::Phase::Failed);
    QPointer<QWidget> failed = view->current();
    QCOMPARE(loadViewFormText(failed), failure);
    auto *button = qobject_cast<KitButton *>(view->retryButton());
    QVERIFY(button);
    QCOMPARE(button->text(), retryText);
    QCOMPARE(int(button->variant()), retry);
    QCOMPARE(button->iconName(), look.retryIcon);
    KORVATH_TRY_VERIFY(button->isVisible());
    QWidget *told = loadViewPart<PortalNotice>(failed);
    if (!told)
        told = loadViewPart<ErrorFeedback>(failed);
    if (!told && message)
        told = loadViewPart<TextBlock>(failed);
    QCOMPARE((told ? told : button)->mapTo(view, QPoint(0, 0)), QPoint(failureRoom, failureRoom));
    // Under a card or a line the retry stands across the form, or at its own width where the
    // look puts it; a notice holds its retry itself.
    const QRect retryBox(button->mapTo(view, QPoint(0, 0)), button->size());
    const QRect formBox = view->rect().adjusted(failureRoom, failureRoom, -failureRoom, -failureRoom);
    const Qt::Alignment side = QStyle::visualAlignment(view->layoutDirection(), look.retryAlignment);
    if (look.failure == LoadStateLook::Failure::Notice)
        QVERIFY(loadViewPart<PortalNotice>(failed)->isAncestorOf(button));
    else if (!look.retryAlignment)
        QCOMPARE(retryBox.width(), formBox.width());
    else if (side & Qt::AlignLeft)
        QCOMPARE(retryBox.left(), formBox.left());
    else if (side & Qt::AlignRight)
        QCOMPARE(retryBox.right(), formBox.right());
    if (look.retryAlignment)
        QVERIFY(retryBox.width() < formBox.width());

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(retries.size(), 1);
    QCOMPARE(view->phase(), LoadStateView::Phase::Loading);
    QCOMPARE(loadViewFormText(view->current()), loading);
    // The pressed form goes once its click is done.
    QVERIFY(failed && failed->isHidden());
    KORVATH_TRY_VERIFY(!failed);

    auto *content = new TextBlock(u"محتوا"_s);
    view->showContent(content);
    QCOMPARE(view->phase(), LoadStateView::Phase::Content);
    QCOMPARE(view->current(), content);
    QVERIFY(!view->retryButton());
    KORVATH_TRY_COMPARE(content->geometry(), view->rect());
}

// Told the same failure again (a page that renders often), the view keeps the form and so the
// retry a user may be pressing or have focused; another failure is a new form.
void LoadStateViewTest::theSameFailureKeepsItsRetry()
{
    LoadStateView view(noticeLook());
    view.showFailure(u"دریافت ممکن نشد"_s);
    QPointer<QAbstractButton> first = view.retryButton();
    QVERIFY(first);
    view.showFailure(u"دریافت ممکن نشد"_s);
    QCOMPARE(view.retryButton(), first.data());
    view.showFailure(u"اتصال برقرار نشد"_s);
    QVERIFY(view.retryButton() != first.data());
    QCOMPARE(loadViewFormText(view.current()), u"notice اتصال برقرار نشد"_s);
}

// A page that renders often tells the view it is loading again and again: the placeholder stays
// (its fade is not started over); told nothing, the view shows nothing and offers no retry.
void LoadStateViewTest::toldAgainTheLoadingKeepsItsPlaceholder()
{
    LoadStateView view(cardLook());
    view.showLoading();
    QPointer<QWidget> placeholder = view.current();
    QVERIFY(placeholder);
    view.showLoading();
    QCOMPARE(view.current(), placeholder.data());

    view.showFailure(std::nullopt);
    QVERIFY(view.retryButton());
    QVERIFY(placeholder && placeholder->isHidden());
    view.clear();
    QCOMPARE(view.phase(), LoadStateView::Phase::Empty);
    QVERIFY(!view.current());
    QVERIFY(!view.retryButton());
    view.showLoading();
    QCOMPARE(loadViewFormText(view.current()), u"line در حال دریافت…"_s);
}

// A page that renders often hands the view the content it shows again: it stays, shown and in
// its place, rather than going once the event is done; other content replaces it.
void LoadStateViewTest::theContentShownAgainStays()
{
    LoadStateView view(cardLook());
    view.resize(300, 200);
    view.show();
    QPointer<QWidget> content = new TextBlock(u"محتوا"_s);
    view.showContent(content);
    view.showContent(view.current());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(content);
    QCOMPARE(view.current(), content.data());
    QCOMPARE(view.phase(), LoadStateView::Phase::Content);
    QVERIFY(content->isVisible());
    QCOMPARE(view.layout()->count(), 1);

    view.showContent(new TextBlock(u"دیگر"_s));
    QVERIFY(content->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!content);
    QCOMPARE(view.layout()->count(), 1);
}

void LoadStateViewTest::theRequestLookTellsTheFailure_data()
{
    QTest::addColumn<bool>("portal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString general = u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s;
    QTest::newRow("the server's words") << true << u"دسترسی ندارید."_s << u"دسترسی ندارید."_s;
    QTest::newRow("any other error") << false << u"socket closed"_s << general;
    const QString endless = QString(5000, u'ب');
    QTest::newRow("a message past the bound") << true << endless << endless;
}

// The sections' request view is the load view in one look: three lines for a first load, and a
// failure under the no-connection mark with the card's title, the failure's words (bounded where
// shown) and a tonal retry in the middle that runs the section's own action.
void LoadStateViewTest::theRequestLookTellsTheFailure()
{
    QFETCH(bool, portal);
    QFETCH(QString, text);
    QFETCH(QString, message);
    std::unique_ptr<RequestState> waiting(RequestState::waiting(true));
    QCOMPARE(waiting->phase(), LoadStateView::Phase::Loading);
    QCOMPARE(loadViewFormText(waiting->current()), u"lines در حال دریافت اطلاعات"_s);
    QVERIFY(!waiting->retryButton());

    int retries = 0;
    const std::exception_ptr error = portal ? std::make_exception_ptr(PortalFailure(text))
                                            : std::make_exception_ptr(std::runtime_error(text.toStdString()));
    RequestState failed(false, false, error, [&retries] { ++retries; });
    QCOMPARE(failed.phase(), LoadStateView::Phase::Failed);
    QCOMPARE(failed.message(), message);
    QCOMPARE(loadViewFormText(failed.current()), u"mark round/wifi_off card عملیات انجام نشد"_s);
    QCOMPARE(failed.findChild<ErrorFeedback *>()->message(), boundedDisplayText(message));
    auto *retry = qobject_cast<KitButton *>(failed.retryButton());
    QVERIFY(retry);
    QCOMPARE(retry->text(), u"تلاش دوباره"_s);
    QCOMPARE(retry->variant(), ButtonVariant::Tonal);
    QCOMPARE(retry->iconName(), u"round/refresh"_s);
    failed.resize(400, 500);
    failed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&failed, test::waitCapMs));
    IconView *mark = failureMarkOf(failed.current());
    auto *card = failed.findChild<ErrorFeedback *>();
    QVERIFY(mark->mapTo(&failed, QPoint(0, 0)).y() + mark->height() <= card->mapTo(&failed, QPoint(0, 0)).y());
    QVERIFY(qAbs(retry->mapTo(&failed, retry->rect().center()).x() - failed.rect().center().x()) <= 1);
    QTest::mouseClick(retry, Qt::LeftButton);
    QCOMPARE(retries, 1);
}

void LoadStateViewTest::aLateRetryStandsInTheReadingOrder_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("the first failure") << QString();
    QTest::newRow("after the placeholder") << u"loading"_s;
    QTest::newRow("after content with a control") << u"content"_s;
    QTest::newRow("another failure") << u"failure"_s;
}

// The retry is made when the read fails, after every control of the page: Tab still reaches it
// between the controls that stand before and after the view, and Shift+Tab comes back to it.
void LoadStateViewTest::aLateRetryStandsInTheReadingOrder()
{
    QFETCH(QString, before);
    auto *view = new LoadStateView(cardLook());
    test::BetweenControls page(view);
    OutlinedButton *first = page.first;
    OutlinedButton *last = page.last;
    QVERIFY(QTest::qWaitForWindowActive(&page.window, test::waitCapMs));

    if (before == u"loading"_s) {
        view->showLoading();
    } else if (before == u"content"_s) {
        auto *content = new QWidget;
        (new QVBoxLayout(content))->addWidget(new TextButton(u"بیشتر"_s));
        view->showContent(content);
    } else if (before == u"failure"_s) {
        view->showFailure(u"دریافت ممکن نشد"_s);
    }
    view->showFailure(u"اتصال برقرار نشد"_s);
    QAbstractButton *retry = view->retryButton();
    QVERIFY(retry);
    KORVATH_TRY_VERIFY(retry->isVisible());

    first->setFocus(Qt::OtherFocusReason);
    KORVATH_TRY_VERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), retry);
    QTest::keyClick(retry, Qt::Key_Tab);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), last);
    QTest::keyClick(last, Qt::Key_Backtab);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), retry);
}

void LoadStateViewTest::aRetryByKeyboardHandsItsFocusOn_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::newRow("the read comes") << u"content"_s;
    QTest::newRow("the read fails again") << u"failure"_s;
}

// The retry pressed by the keyboard goes with its form; the focus waits on the page while the
// read runs and then lands on what the view shows, marked: the content's control, or the new
// retry.
void LoadStateViewTest::aRetryByKeyboardHandsItsFocusOn()
{
    QFETCH(QString, outcome);
    ThemeController::instance(); // installs the focus marks
    auto *view = new LoadStateView(cardLook());
    connect(view, &LoadStateView::retryRequested, view, &LoadStateView::showLoading);
    test::BetweenControls page(view);
    OutlinedButton *first = page.first;
    QVERIFY(QTest::qWaitForWindowActive(&page.window, test::waitCapMs));
    view->showFailure(u"اتصال برقرار نشد"_s);
    QPointer<QAbstractButton> retry = view->retryButton();
    KORVATH_TRY_VERIFY(retry->isVisible());
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), retry.data());

    QTest::keyClick(retry, Qt::Key_Space);
    QCOMPARE(view->phase(), LoadStateView::Phase::Loading);
    KORVATH_TRY_VERIFY(!retry || !retry->isVisible());
    QWidget *want = nullptr;
    if (outcome == u"content"_s) {
        auto *content = new QWidget;
        want = new TextButton(u"بیشتر"_s);
        (new QVBoxLayout(content))->addWidget(want);
        view->showContent(content);
    } else {
        view->showFailure(u"اتصال برقرار نشد"_s);
        want = view->retryButton();
    }
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), want);
    QVERIFY(want->isVisible());
    QCOMPARE(FocusMarks::markedControl(), want);
}

KORVATH_TEST_MAIN(LoadStateViewTest)
#include "load_state_view_test.moc"

#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/portal_notice.h"
#include "core/kit/text_block.h"

#include "optional_metatypes.h"
#include "test_main.h"

#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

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

// The form itself or its one child of that kind.
template<typename Part>
Part *loadViewPart(QWidget *form)
{
    if (auto *part = qobject_cast<Part *>(form))
        return part;
    return form->findChild<Part *>();
}

// What a form of the view holds, as a test reads it.
QString loadViewFormText(QWidget *form)
{
    if (auto *line = loadViewPart<LoadingFeedback>(form))
        return u"line "_s + line->label();
    if (auto *skeleton = loadViewPart<ContentSkeleton>(form))
        return u"cards %1 %2"_s.arg(skeleton->cardCount()).arg(skeleton->label());
    QStringList parts;
    if (auto *notice = loadViewPart<PortalNotice>(form))
        parts << u"notice "_s + notice->titleBlock()->text();
    if (loadViewPart<ErrorFeedback>(form))
        parts << u"card"_s;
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
};

void LoadStateViewTest::aReadGoesFromLoadingThroughItsRetryToContent_data()
{
    QTest::addColumn<LoadStateLook>("look");
    QTest::addColumn<std::optional<QString>>("message");
    QTest::addColumn<QString>("loading");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("retry");
    QTest::addColumn<int>("loadingRoom");
    QTest::addColumn<int>("failureRoom");
    QTest::newRow("cards and a notice") << noticeLook() << std::optional<QString>(u"دریافت ممکن نشد"_s)
                                        << u"cards 3 فهرست"_s << u"notice دریافت ممکن نشد"_s << int(ButtonVariant::Outlined)
                                        << 20 << 20;
    QTest::newRow("a line and the error card") << cardLook() << std::optional<QString>(u"اتصال برقرار نشد"_s)
                                               << u"line در حال دریافت…"_s << u"card"_s << int(ButtonVariant::Filled) << 0
                                               << 18;
    QTest::newRow("the retry alone") << cardLook() << std::optional<QString>() << u"line در حال دریافت…"_s << QString()
                                     << int(ButtonVariant::Filled) << 0 << 18;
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
    QFETCH(int, loadingRoom);
    QFETCH(int, failureRoom);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *view = new LoadStateView(look);
    column->addWidget(view);
    window.resize(400, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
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
    QTRY_COMPARE(placeholder->mapTo(view, QPoint(0, 0)), QPoint(loadingRoom, loadingRoom));

    view->showFailure(message);
    QCOMPARE(view->phase(), LoadStateView::Phase::Failed);
    QPointer<QWidget> failed = view->current();
    QCOMPARE(loadViewFormText(failed), failure);
    auto *button = qobject_cast<KitButton *>(view->retryButton());
    QVERIFY(button);
    QCOMPARE(button->text(), u"تلاش دوباره"_s);
    QCOMPARE(int(button->variant()), retry);
    QCOMPARE(button->iconName(), look.retryIcon);
    QTRY_VERIFY(button->isVisible());
    QWidget *told = loadViewPart<PortalNotice>(failed);
    if (!told)
        told = loadViewPart<ErrorFeedback>(failed);
    QCOMPARE((told ? told : button)->mapTo(view, QPoint(0, 0)), QPoint(failureRoom, failureRoom));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(retries.size(), 1);
    QCOMPARE(view->phase(), LoadStateView::Phase::Loading);
    QCOMPARE(loadViewFormText(view->current()), loading);
    // The pressed form goes once its click is done.
    QVERIFY(failed && failed->isHidden());
    QTRY_VERIFY(!failed);

    auto *content = new TextBlock(u"محتوا"_s);
    view->showContent(content);
    QCOMPARE(view->phase(), LoadStateView::Phase::Content);
    QCOMPARE(view->current(), content);
    QVERIFY(!view->retryButton());
    QTRY_COMPARE(content->geometry(), view->rect());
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

KORVATH_TEST_MAIN(LoadStateViewTest)
#include "load_state_view_test.moc"

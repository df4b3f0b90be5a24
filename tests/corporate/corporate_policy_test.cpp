// The company's rules page against the stand-in: the fiscal start and duplicate checks before
// anything is sent, the save with its token and receipt, the frozen request after an unknown
// outcome, a token failure, the read-only view and the unsaved-edits guard, leaving or reloading;
// the answer by the pressed button.
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/user_reload.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/status_feedback.h"
#include "corporate/admin_corporate_policy.h"

#include "corporate_test_case.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

namespace {

// Edits the rules on the page, saves or reloads, and compares the page's state with the requests
// the fixture's server recorded. A save passes through a fixed order that the tests rely on: local
// checks, the question, a token from Corporate/Challenge, then Corporate/SavePolicy and a fresh
// read of the rules. Counting questions and requests therefore shows how far a save came. One
// request id runs through token and save: it survives a failed token, is frozen with the body
// while the outcome is unknown, and is replaced after success.
const QString policySaved = u"قواعد شرکت ذخیره شد."_s;

} // namespace

// The test slots are only declared here and defined below the class. They must stay in the private
// slots section, because Qt Test finds them through the meta-object and would not run a plain
// method.
class CorporatePolicyTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // The form exists only after the rules have loaded, so a form is what counts as loaded here.
    // On failure the result is null, and every caller checks it with QVERIFY, since a failed check
    // inside a helper would not stop the test itself.
    AdminCorporatePolicyPage *openPolicy()
    {
        auto *page = new AdminCorporatePolicyPage(client());
        return pushLoaded(page, [page] { return page->form() != nullptr; }) ? page : nullptr;
    }

    // An edit as the input makes it.
    static void edit(AdminCorporatePolicyPage *page, const QString &key, const QJsonValue &value)
    {
        // Goes through the input's own change() instead of writing to the values, so the page
        // notices it just as it does an edit by the user.
        page->form()->input(key)->change(ContentValue(value));
    }

    // The list size is wider than int, and QCOMPARE needs both sides to have the same type, hence
    // the cast.
    int saves() { return int(fixture().requestsTo(u"Corporate/SavePolicy"_s).size()); }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup() { m_corporate.reset(); }

    void checksBeforeSending_data();
    void checksBeforeSending();
    void savedRulesReloadWithANewRequestId();
    void noVersionFreezesTheRequest();
    void tokenFailureKeepsTheRequestId();
    void readOnlyWithoutSavePermission();
    void unsavedEditsAskBeforeLeaving();
    void reloadAsksOverUnsavedEdits_data();
    void reloadAsksOverUnsavedEdits();
    void theSaveIsToldWherePressed();
};

void CorporatePolicyTest::checksBeforeSending_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QJsonArray>("rules");
    QTest::addColumn<QString>("error"); // empty: sent
    const QString badDay = u"روز آغاز برای ماه انتخاب‌شده معتبر نیست."_s;
    const QString duplicate = u"برای یک حوزه، مرحله و نوع سند، قاعدهٔ تکراری ثبت نکنید."_s;
    // Owner kind, stage and document kind together make a rule unique. The minimum count is fixed
    // at 1 because it takes no part in the comparison.
    const auto rule = [](int kind, QJsonValue stage, int document) {
        return QJsonObject{{u"ownerKind"_s, kind}, {u"stage"_s, stage}, {u"documentKind"_s, document}, {u"minimumCount"_s, 1}};
    };
    // The limits fit the Persian calendar: months 1 to 6 have 31 days, 7 to 11 have 30, and month
    // 12 has a 30th day only in leap years. So 12/30 is refused while 12/29 passes, and 7/31 is
    // refused while 6/31 passes.
    QTest::newRow("12/30 refused") << 12 << 30 << QJsonArray() << badDay;
    QTest::newRow("7/31 refused") << 7 << 31 << QJsonArray() << badDay;
    QTest::newRow("12/29 passes") << 12 << 29 << QJsonArray() << QString();
    QTest::newRow("6/31 passes") << 6 << 31 << QJsonArray() << QString();
    QTest::newRow("same kind, stage and document") << 1 << 1 << QJsonArray{rule(4, 2, 3), rule(4, 2, 3)} << duplicate;
    // Two empty stages count as equal, so leaving the stage out is no way around the duplicate
    // check.
    QTest::newRow("both stages empty") << 1 << 1 << QJsonArray{rule(4, QJsonValue(), 3), rule(4, QJsonValue(), 3)} << duplicate;
    // A difference in one of the three parts is enough: kind 4 and document 3 are the same here,
    // only the stage differs.
    QTest::newRow("stages 2 and 3") << 1 << 1 << QJsonArray{rule(4, 2, 3), rule(4, 3, 3)} << QString();
}

void CorporatePolicyTest::checksBeforeSending()
{
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QJsonArray, rules);
    QFETCH(QString, error);
    signIn({1128, 1127});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    edit(page, u"fiscalStartMonth"_s, month);
    edit(page, u"fiscalStartDay"_s, day);
    // The whole list is put straight into the page's values, which spares the test from building
    // the rules row by row in the form. The save reads it from there.
    page->values()->insert(u"attachmentRules"_s, ContentValue(QJsonValue(rules)));
    // Queued only when the question is expected. A refused row must stop before asking, and an
    // unused answer would be left over.
    if (error.isEmpty())
        fixture().dialogs->answer(true);
    test::await(page->save());
    QCOMPARE(page->error().value_or(QString()), error);
    QCOMPARE(saves(), error.isEmpty() ? 1 : 0);
    if (error.isEmpty()) {
        QCOMPARE(page->notice(), std::optional<QString>(policySaved));
        const OrderedJson data = CorporateFixture::orderedBody(fixture().requestsTo(u"Corporate/SavePolicy"_s).last())["record"]["data"];
        QCOMPARE(data["fiscalStartMonth"], OrderedJson(month));
        QCOMPARE(data["fiscalStartDay"], OrderedJson(day));
    } else {
        // Nothing asked, nothing sent.
        QVERIFY(fixture().dialogs->requests.isEmpty());
        QVERIFY(fixture().requestsTo(u"Corporate/Challenge"_s).isEmpty());
    }
}

void CorporatePolicyTest::savedRulesReloadWithANewRequestId()
{
    signIn({1128, 1127});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    // Id and version are noted before the save, as a successful one replaces both on the page.
    const QString firstId = page->requestId();
    const QString oldVersion = page->record()->value(u"version"_s).toString();
    // Month 7 with day 30 is the last valid day of that month, so the save passes the local check.
    edit(page, u"fiscalStartMonth"_s, 7);
    edit(page, u"fiscalStartDay"_s, 30);
    fixture().dialogs->answer(true);
    test::await(page->save());
    QCOMPARE(fixture().dialogs->requests.last().title, u"ذخیرهٔ قواعد شرکت"_s);
    QCOMPARE(fixture().dialogs->requests.last().message, AdminCorporatePolicyPage::confirmText());
    const OrderedJson sent = CorporateFixture::orderedBody(fixture().requestsTo(u"Corporate/SavePolicy"_s).last());
    QCOMPARE(CorporateFixture::keysOf(sent), QStringList{u"record"_s});
    QCOMPARE(CorporateFixture::keysOf(sent["record"]),
             (QStringList{u"id"_s, u"version"_s, u"data"_s, u"requestId"_s, u"altchaToken"_s}));
    // Only the four rule keys, in field order; inside a rule only its four keys.
    QCOMPARE(CorporateFixture::keysOf(sent["record"]["data"]),
             (QStringList{u"fiscalCalendarConfirmed"_s, u"fiscalStartMonth"_s, u"fiscalStartDay"_s, u"attachmentRules"_s}));
    // The first rule stands for all, so the loaded policy must contain at least one.
    QCOMPARE(CorporateFixture::keysOf(sent["record"]["data"]["attachmentRules"][0]),
             (QStringList{u"ownerKind"_s, u"stage"_s, u"documentKind"_s, u"minimumCount"_s}));
    QCOMPARE(sent["record"]["requestId"], OrderedJson(firstId.toStdString()));
    // The save carries the version that was loaded, not the new one, so the server can tell which
    // state the edits were based on.
    QCOMPARE(sent["record"]["version"], OrderedJson(oldVersion.toStdString()));
    const OrderedJson token = CorporateFixture::orderedBody(fixture().requestsTo(u"Corporate/Challenge"_s).last());
    // Compared as text, so the order of the two keys counts as well as their values.
    QCOMPARE(orderedJsonText(token), orderedJsonText(OrderedJson{{"action", "policies.save"}, {"requestId", firstId.toStdString()}}));

    QCOMPARE(page->notice(), std::optional<QString>(policySaved));
    QVERIFY(page->requestId() != firstId);
    // The new version can only come from the server, so it shows that the page holds the saved
    // state and not just its own edits.
    QVERIFY(page->record()->value(u"version"_s).toString() != oldVersion);
    QCOMPARE(page->values()->value(u"fiscalStartMonth"_s).toJson(), QJsonValue(7));
    QVERIFY(!page->isUncertain());
    QVERIFY(!PageNavigator::hasUnsavedChanges(page));
}

void CorporatePolicyTest::noVersionFreezesTheRequest()
{
    signIn({1128, 1127});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    // The reply succeeds but names no version, so the page can't confirm that the rules were
    // stored. It is used once; the follow-up below is answered normally.
    fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/SavePolicy"_s),
                                 DevReply::json(QJsonObject{{u"id"_s, u"policy-1"_s}}));
    fixture().dialogs->answer(true);
    test::await(page->save());
    QVERIFY(page->isUncertain());
    QVERIFY(page->hasPending());
    QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
    QVERIFY(page->saveButton()->isEnabled());
    // While the request is open, reloading would throw away the very values it must repeat, so
    // reload, form and retry are all out of reach and only the follow-up is left.
    QVERIFY(!page->reloadButton()->isEnabled());
    QVERIFY(!page->form()->isFormEnabled());
    QVERIFY(!page->retryButton()->isVisibleTo(page));
    // Reloading is refused while the request is frozen.
    const int reads = int(fixture().requestsTo(u"Corporate/GetPolicy"_s).size());
    // Called directly because the button is disabled: the method itself has to refuse.
    test::await(page->reload());
    QCOMPARE(int(fixture().requestsTo(u"Corporate/GetPolicy"_s).size()), reads);

    // The follow-up resends the identical body: no question, no new token.
    const int tokens = int(fixture().requestsTo(u"Corporate/Challenge"_s).size());
    test::await(page->save());
    const auto sent = fixture().requestsTo(u"Corporate/SavePolicy"_s);
    QCOMPARE(sent.size(), 2);
    // The same bytes again, token and request id included, so the server can recognise the request
    // instead of taking it for a second change.
    QCOMPARE(sent.at(1).body, sent.at(0).body);
    QCOMPARE(int(fixture().requestsTo(u"Corporate/Challenge"_s).size()), tokens);
    QCOMPARE(fixture().dialogs->requests.size(), 1);
    QCOMPARE(page->notice(), std::optional<QString>(policySaved));
    QVERIFY(!page->hasPending());
    QVERIFY(page->reloadButton()->isEnabled());
}

void CorporatePolicyTest::tokenFailureKeepsTheRequestId()
{
    signIn({1128, 1127});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    const QString requestId = page->requestId();
    fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/Challenge"_s), DevReply::empty(500));
    fixture().dialogs->answer(true);
    test::await(page->save());
    QCOMPARE(page->error(), std::optional<QString>(u"ذخیره آغاز نشد. دوباره تلاش کنید."_s));
    QVERIFY(!page->isUncertain());
    QVERIFY(!page->hasPending());
    // The id never went out with a save, so it is still unused and the next try may keep it.
    QCOMPARE(page->requestId(), requestId);
    QCOMPARE(saves(), 0);
    // The ordinary label shows that the next press starts a normal save with its question, not a
    // follow-up.
    QCOMPARE(page->saveButton()->text(), u"ذخیرهٔ قواعد"_s);
}

void CorporatePolicyTest::readOnlyWithoutSavePermission()
{
    signIn({1128});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    QVERIFY(!page->saveButton()->isVisibleTo(page));
    QVERIFY(!page->form()->isFormEnabled());
    // The button is hidden, so save() is called directly. Without 1127 it must stop before the
    // question.
    test::await(page->save());
    QVERIFY(fixture().dialogs->requests.isEmpty());
    QCOMPARE(saves(), 0);
    QVERIFY(CorporateFixture::spills(page).isEmpty());
}

void CorporatePolicyTest::unsavedEditsAskBeforeLeaving()
{
    signIn({1128, 1127});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    edit(page, u"fiscalStartDay"_s, 5);
    QVERIFY(PageNavigator::hasUnsavedChanges(page));
    fixture().dialogs->answer(false); // "ماندن"
    // True only means that leaving has begun. The question comes later and can still keep the
    // page, as the checks below show.
    QVERIFY(m_corporate->navigator->goBack());
    KORVATH_TRY_COMPARE(fixture().dialogs->requests.size(), 1);
    QCOMPARE(fixture().dialogs->requests.last().message, PageNavigator::unsavedChangesQuestion());
    // Waits until the queued answer has been used; before that the page would be on top whatever
    // the answer did.
    KORVATH_TRY_VERIFY(fixture().dialogs->pendingAnswers() == 0);
    QCOMPARE(m_corporate->navigator->top(), static_cast<QWidget *>(page));
    // Undone, the page leaves without asking.
    edit(page, u"fiscalStartDay"_s, 1);
    // The loaded day is 1, so putting it back leaves no difference from the stored rules.
    QVERIFY(!PageNavigator::hasUnsavedChanges(page));
}

void CorporatePolicyTest::reloadAsksOverUnsavedEdits_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QVariant>("answer"); // invalid: the question dismissed
    QTest::addColumn<bool>("reloads");
    QTest::newRow("no edits") << false << QVariant() << true;
    QTest::newRow("edits, reload") << true << QVariant(true) << true;
    QTest::newRow("edits, cancel") << true << QVariant(false) << false;
    // Closing the question without an answer counts as a cancel, so the edits stay.
    QTest::newRow("edits, dismissed") << true << QVariant() << false;
}

void CorporatePolicyTest::reloadAsksOverUnsavedEdits()
{
    QFETCH(bool, edited);
    QFETCH(QVariant, answer);
    QFETCH(bool, reloads);
    signIn({1128, 1127});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    // Reads the text in the field rather than the page's values, so it checks what the user sees.
    // The input is looked up on each call because a reload may build a new form.
    auto day = [page] { return page->form()->input(u"fiscalStartDay"_s)->textField()->text(); };
    const QString loaded = day();
    // If the stored day were already 12, the edit below would change nothing and no question would
    // come.
    QVERIFY(loaded != u"12"_s);
    if (edited) {
        page->form()->input(u"fiscalStartDay"_s)->textField()->setText(u"12"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
    }
    if (answer.isValid())
        fixture().dialogs->answer(answer);
    const int reads = int(fixture().requestsTo(u"Corporate/GetPolicy"_s).size());
    page->reloadButton()->click();
    if (edited) {
        KORVATH_TRY_COMPARE(fixture().dialogs->requests.size(), 1);
        QCOMPARE(fixture().dialogs->requests.first().message, UserReload::question());
        KORVATH_TRY_COMPARE(fixture().dialogs->pendingAnswers(), 0);
        // Gives a reload that should not happen the chance to start before the requests are
        // counted.
        QCoreApplication::processEvents();
    } else {
        QVERIFY(fixture().dialogs->requests.isEmpty());
    }
    if (reloads) {
        KORVATH_TRY_COMPARE(int(fixture().requestsTo(u"Corporate/GetPolicy"_s).size()), reads + 1);
        // The request is awaited first, since the page isn't loading before it starts. The form is
        // checked too, because day() needs it.
        KORVATH_TRY_VERIFY(!page->isLoading() && page->form());
        QCOMPARE(day(), loaded);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        return;
    }
    QCOMPARE(int(fixture().requestsTo(u"Corporate/GetPolicy"_s).size()), reads);
    QCOMPARE(day(), u"12"_s);
    QVERIFY(PageNavigator::hasUnsavedChanges(page));
}

// Saved at the end of the long form in the window the user has, the rules are read again and
// the notice stands above the pressed button, on screen; the button did not move.
void CorporatePolicyTest::theSaveIsToldWherePressed()
{
    // The old fixture is destroyed before the next is made; a plain assignment would build the new
    // one while the old still exists.
    m_corporate.reset();
    m_corporate = std::make_unique<CorporateFixture>(740);
    signIn({1128, 1127});
    AdminCorporatePolicyPage *page = openPolicy();
    QVERIFY(page);
    edit(page, u"fiscalStartMonth"_s, 7);
    QScrollArea *scroll = page->scrollArea();
    QScrollBar *bar = scroll->verticalScrollBar();
    QAbstractButton *main = page->footer()->mainButton();
    KORVATH_TRY_VERIFY(page->form() && page->form()->isVisible());
    // The scroll range depends on the finished layout. Read too early, the maximum would be too
    // small and the button might not come into view.
    test::settleLayouts();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QVERIFY(test::inView(scroll, main));
    // The button's place in the visible area before the press. The notice is inserted above it, so
    // the page has to scroll by the same amount to keep the button there.
    const int pressedAt = test::viewTop(scroll, main);
    fixture().dialogs->answer(true);
    // A real mouse click, so the button is pressed where it stands on screen and nothing scrolls
    // it into view first.
    QTest::mouseClick(main, Qt::LeftButton);
    KORVATH_TRY_COMPARE(page->notice(), std::optional<QString>(policySaved));
    KORVATH_TRY_VERIFY(!page->isLoading() && !page->isBusy());
    QCOMPARE(saves(), 1);
    QCoreApplication::processEvents();
    StatusFeedback *notice = page->noticeFeedback();
    QVERIFY(notice);
    QVERIFY(page->footer()->isAncestorOf(notice));
    KORVATH_TRY_VERIFY(test::inView(scroll, notice));
    // Retried because the layout and the scroll position may settle only after the notice has
    // appeared.
    KORVATH_TRY_COMPARE(test::viewTop(scroll, main), pressedAt);
}

// The .moc include has to follow the class, as the generated code refers to its slots.
KORVATH_TEST_MAIN(CorporatePolicyTest)
#include "corporate_policy_test.moc"

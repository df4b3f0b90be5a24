// The corporate write discipline against the stand-in: frozen requests and their follow-up,
// receipts, the scoped action page (its record kept in view) and the command page (its result
// under its notice), answers in view with nothing scrolled away on a page shorter than the
// window, and a change of account between the action token and the change; and the list pages'
// pager.
#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/scroll_hold.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate/governance_action_page.h"
#include "core/kit/card_surface.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/text_scale.h"
#include "core/net/portal_client.h"
#include "corporate_test_case.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

namespace {

// Drives the corporate pages through whole write cycles against the test server and checks both
// the page state and the bytes the server recorded. A test signs in with a set of permissions,
// pushes a page or lets a static run() push it, arms a fault or a one-time reply, queues an answer
// for the confirmation dialog, and then submits. The order matters: a fault, reply or dialog
// answer has to be in place before the submit that uses it. MutationProbe exercises the send and
// follow-up rules alone, while the scoped action and command pages add their forms, dialogs,
// labels and layout on top of the same rules. The shared state is the fixture, which is rebuilt
// around each test, and the global text scale, which is put back afterwards.
const QString saveTerm = u"Corporate/SaveTerm"_s;

// A bare page with the write discipline, to drive sendCorporate directly.
class MutationProbe : public CorporateMutation
{
public:
    MutationProbe(PortalClient *client, qint64 permission) : CorporateMutation(client, u"آزمون"_s), m_permission(permission)
    {
        // Called from this constructor and not from the base one: by now m_permission is set and
        // virtual calls reach this class, so permission() and createBody() below are the versions
        // that run.
        start();
    }

    // Gives back the number passed in. This is the page's own permission; sendCorporate takes the
    // change's permission as a separate argument, and refusalsEndTheRequest passes a different one
    // there.
    qint64 permission() const override { return m_permission; }

protected:
    QWidget *createBody() override { return new QWidget; }

private:
    // Set after the base class is constructed, so the base constructor must not depend on
    // permission().
    qint64 m_permission;
};

// The id and version given here are expected back unchanged in the sent body, "d-1" and "v3" in
// scopedBodies, and the nested title is what the page shows as its record line.
QJsonObject documentRow()
{
    return QJsonObject{{u"id"_s, u"d-1"_s}, {u"version"_s, u"v3"_s}, {u"state"_s, 2}, {u"data"_s, QJsonObject{{u"title"_s, u"صورت‌جلسهٔ مجمع"_s}}}};
}

// Whether the whole widget can be seen: shown, and cut by none of the widgets it lies in.
bool shownWhole(const QWidget *widget)
{
    // A null widget counts as not shown, so a missing card or feedback fails the check without a
    // crash. isVisible() is also false when an ancestor is hidden.
    if (!widget || !widget->isVisible())
        return false;
    // Both rectangles are taken in window coordinates, so a widget deep inside a scroll area can
    // be compared with holders at any level.
    const QRect area(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    // Climbs through each parent up to the window itself. The scroll area's viewport is one of
    // these holders, so a widget scrolled partly out of it fails even though Qt still calls it
    // visible.
    for (const QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        // The whole rectangle must fit. In a holder spanning 0 to 740, a widget 40 high placed at
        // 720 would end at 760, so the answer is false.
        if (!QRect(holder->mapTo(holder->window(), QPoint(0, 0)), holder->size()).contains(area))
            return false;
    }
    return true;
}

QRect placeIn(const QWidget *page, const QWidget *widget)
{
    // Relative to the page and not to the screen, so positions taken before and after an answer
    // can be compared. QWidget::mapTo needs the page to be an ancestor of the widget.
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

// A command page that shows a result without a press, as the gallery does.
class ResultShowingCommand : public CorporateCommandPage
{
public:
    using CorporateCommandPage::CorporateCommandPage;
    using CorporateCommandPage::showResult;
};

CorporateScopedActionShape metricWithdraw()
{
    // The row has no "data" and so no title, which answersStayInViewOnAShortPage relies on when it
    // expects the record line to fall back to the page's title. Withdrawing also needs a reason,
    // which makes this the shape for tests that type into a scoped form.
    return metricOperationAction(QJsonObject{{u"id"_s, u"metrics-1"_s}, {u"version"_s, u"v1"_s}, {u"state"_s, 3}},
                                 MetricOperation::Withdraw);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so no pushed
// page, recorded request, armed fault or queued answer carries over from one to the next. The
// private helpers assume that init() has built the fixture and that the test has signed in.
class CorporatePagesTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    QString token(const QString &action, const QString &requestId)
    {
        // Blocks until the reply is in. The token is requested for one action and one request id,
        // so a body has to carry the same id that was used here.
        return test::await(client()->submitOrdered(corporate::endpoints::actionToken, orderedJsonText(test::tokenRequest(action, requestId)))).toString();
    }

    // A new board term's save, with a token of its own.
    OrderedJson termSave(const QString &requestId, const QString &title)
    {
        // One request id goes into both the token and the body. Tests that need a refusal change
        // the record part afterwards and leave this pairing intact.
        return test::newTermSave(requestId, token(u"terms.save"_s, requestId), title);
    }

    int termsWithId(const QString &id)
    {
        // The store is shared with the server side, so its mutex is held for the whole walk over
        // the records.
        QMutexLocker lock(&fixture().store().mutex());
        int count = 0;
        // Counts instead of stopping at the first match: 0 means the save was not applied, 1 that
        // it was applied once, and 2 would show that a repeated request had made a second record.
        for (const QJsonObject &record : fixture().store().records(u"terms"_s))
            count += record.value(u"id"_s).toString() == id ? 1 : 0;
        return count;
    }

    // Runs a scoped action from the root page; the page it pushed.
    CorporateScopedAction *openScoped(CorporateScopedActionShape shape, std::unique_ptr<test::Started<bool>> &run)
    {
        // The caller owns the started run, because its result arrives when the page is left or
        // done, long after this function returns. Passing the same pointer again drops the earlier
        // run, so read that result first.
        run = std::make_unique<test::Started<bool>>(CorporateScopedAction::run(fixture().root, client(), std::move(shape)));
        // Relies on run() having pushed its page before it returned. If another kind of page is on
        // top, the cast gives null.
        return qobject_cast<CorporateScopedAction *>(m_corporate->navigator->top());
    }

private Q_SLOTS:
    // Runs once for the whole class. The direction belongs to the application and not to a
    // fixture, so init() does not need to repeat it.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup()
    {
        // The pages go first and the scale second, so the change of scale finds no page of this
        // test alive. The scale outlives the fixture, and a row that ran at 1.5 would otherwise
        // enlarge the pages of the next test.
        m_corporate.reset();
        setTextScaleFactor(1.0);
    }

    void followUpResendsTheFrozenRequest()
    {
        signIn({1107});
        auto *page = push(new MutationProbe(client(), 1107));
        const QString requestId = corporateRequestId();
        const OrderedJson first = termSave(requestId, u"دورهٔ آزمایشی"_s);
        // The server stores the term and then answers 500. The page cannot tell this from a save
        // that never happened, which is why it ends uncertain while termsWithId() already finds
        // one record.
        fixture().store().setFault(saveTerm, CorporateFault::ServerErrorAfterApply);
        // False covers a refusal as well as an unknown outcome. isUncertain() and hasPending()
        // tell the two apart, so the checks below look at both.
        QVERIFY(!test::await(page->sendCorporate(1107, corporate::endpoints::saveBoardTerm, first)));
        QVERIFY(page->isUncertain());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::uncertainText()));
        // What is kept is the serialized text and not the JSON object, so a repeat cannot differ
        // in key order or formatting.
        QCOMPARE(page->pendingPayload(), std::optional<QByteArray>(orderedJsonText(first)));
        QVERIFY(page->pendingEndpoint());
        QCOMPARE(page->pendingEndpoint()->actionText(), saveTerm);
        QCOMPARE(termsWithId(requestId), 1);

        // A new body while the first is pending: the frozen one goes out. A 401 says nothing
        // about the request, so it stays frozen and the page uncertain.
        fixture().store().setFault(saveTerm, CorporateFault::Unauthorized);
        const OrderedJson second = termSave(corporateRequestId(), u"دورهٔ دیگر"_s);
        // Both the endpoint and the body differ from the pending request. The Unauthorized fault
        // is armed on SaveTerm, so it is the frozen request that meets it, and the meeting
        // endpoint receives nothing.
        QVERIFY(!test::await(page->sendCorporate(1107, corporate::endpoints::saveMeeting, second)));
        QVERIFY(page->isUncertain());
        QVERIFY(page->hasPending());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::uncertainText()));
        // So do 403 and 429.
        fixture().store().setFault(saveTerm, CorporateFault::Forbidden);
        // The two faults queue up on the same action, and each of the two follow-ups below uses
        // one. After that the server answers normally again.
        fixture().store().setFault(saveTerm, CorporateFault::TooManyRequests);
        QVERIFY(!test::await(page->followUp(1107)));
        QVERIFY(!test::await(page->followUp(1107)));
        QVERIFY(page->isUncertain());

        // Counted after both bodies have fetched their tokens, so any rise by the end of the test
        // would come from the follow-up itself.
        const int challenges = fixture().requestsTo(test::challengeAction).size();
        QVERIFY(test::await(page->followUp(1107)));
        QVERIFY(!page->isUncertain());
        QVERIFY(!page->hasPending());
        QVERIFY(!page->error());
        // The receipt names the stored record. For a new term its id equals the request id, which
        // lets a reply be matched to the request that caused it.
        const QJsonObject receipt = page->receipt()->toObject();
        QCOMPARE(receipt.value(u"id"_s).toString(), requestId);
        QVERIFY(receipt.value(u"version"_s).toString().startsWith(u'v'));
        // Every request carried the same bytes: same "requestId", same "altchaToken".
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(saveTerm);
        // Five sends: the first save, the attempt with the second body, the 403, the 429 and the
        // follow-up that succeeds.
        QCOMPARE(sent.size(), 5);
        for (const devserver::RecordedRequest &request : sent)
            QCOMPARE(request.body, orderedJsonText(first));
        QCOMPARE(fixture().requestsTo(u"Corporate/SaveMeeting"_s).size(), 0);
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), challenges);
        // The term was stored by the first send, and four more sends with the same request id have
        // not added another.
        QCOMPARE(termsWithId(requestId), 1);
    }

    void receiptsDecideTheOutcome_data()
    {
        QTest::addColumn<CorporateFault>("fault");
        // Each row spoils the first answer in a different way. The first two return a receipt that
        // does not match what was asked, the third answers too late, and the last fails before
        // anything is stored.
        QTest::newRow("another id") << CorporateFault::WrongId;
        QTest::newRow("an empty version") << CorporateFault::BadVersion;
        QTest::newRow("late past the limit") << CorporateFault::DelayPastLimit;
        QTest::newRow("500 before applying") << CorporateFault::ServerErrorBeforeApply;
    }

    void receiptsDecideTheOutcome()
    {
        QFETCH(CorporateFault, fault);
        signIn({1107});
        auto *page = push(new MutationProbe(client(), 1107));
        const QString requestId = corporateRequestId();
        const OrderedJson body = termSave(requestId, u"دورهٔ رسید"_s);
        fixture().store().setFault(saveTerm, fault);
        // Started and not awaited, because the late row gets no answer until the test moves the
        // clock. Waiting here would block before the advance below.
        test::Started<bool> sending(page->sendCorporate(1107, corporate::endpoints::saveBoardTerm, body));
        if (fault == CorporateFault::DelayPastLimit) {
            // The clock moves once the server has the request, so the 26 seconds count against
            // that request's own waiting time and the limit is passed without a real delay.
            KORVATH_TRY_COMPARE(fixture().requestsTo(saveTerm).size(), 1);
            fixture().portal->clock.advance(std::chrono::seconds(26));
        }
        QVERIFY(!sending.result());
        // A receipt that does not fit is treated like no answer at all: it neither confirms nor
        // refuses the change, so the request stays available for a follow-up.
        QVERIFY(page->isUncertain());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::uncertainText()));
        QVERIFY(test::await(page->followUp(1107)));
        QCOMPARE(page->receipt()->toObject().value(u"id"_s).toString(), requestId);
        // One record in all four rows, whether the first attempt was stored and the follow-up
        // repeated it, or the follow-up was the one that stored it.
        QCOMPARE(termsWithId(requestId), 1);
    }

    void refusalsEndTheRequest()
    {
        signIn({1107});
        auto *page = push(new MutationProbe(client(), 1107));
        const QString requestId = corporateRequestId();
        // This first save goes through and supplies the existing record that the next request
        // collides with.
        QVERIFY(test::await(page->sendCorporate(1107, corporate::endpoints::saveBoardTerm, termSave(requestId, u"دورهٔ نخست"_s))));
        QVERIFY(page->receipt());
        // The same id again with an empty version: create only, refused.
        const QString again = corporateRequestId();
        OrderedJson duplicate = termSave(again, u"دورهٔ نخست"_s);
        // The request id and token stay new and just the record id is reused, so the server sees a
        // separate request for an id it already holds and not a repeat of the first one.
        duplicate["record"]["id"] = requestId.toStdString();
        QVERIFY(!test::await(page->sendCorporate(1107, corporate::endpoints::saveBoardTerm, duplicate)));
        QVERIFY(!page->isUncertain());
        QVERIFY(!page->hasPending());
        // The receipt of the earlier success is gone as well. A page showing a refusal must not
        // still offer the receipt of another request.
        QVERIFY(!page->receipt());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));

        // A stale version is refused too; after an unknown outcome a false still ends it.
        const QString stale = corporateRequestId();
        OrderedJson edit = termSave(stale, u"ویرایش"_s);
        edit["record"]["id"] = "terms-4";
        edit["record"]["version"] = "v0";
        // The 500 comes before the version is looked at, so the first attempt ends as unknown. The
        // old version "v0" is judged when the follow-up reaches the store, and the answer is then
        // false.
        fixture().store().setFault(saveTerm, CorporateFault::ServerErrorBeforeApply);
        QVERIFY(!test::await(page->sendCorporate(1107, corporate::endpoints::saveBoardTerm, edit)));
        QVERIFY(page->isUncertain());
        QVERIFY(!test::await(page->followUp(1107)));
        QVERIFY(!page->isUncertain());
        QVERIFY(!page->hasPending());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));

        // Without the change's permission nothing goes out.
        const int before = fixture().requestsTo(saveTerm).size();
        QVERIFY(!test::await(page->sendCorporate(1108, corporate::endpoints::saveBoardTerm, termSave(corporateRequestId(), u"x"_s))));
        QCOMPARE(fixture().requestsTo(saveTerm).size(), before);
    }

    void nullConfirmsAPersonSave()
    {
        signIn({1085});
        auto *page = push(new MutationProbe(client(), 1085));
        // The canned reply is a JSON null, which this endpoint gives in place of a receipt with an
        // id and version.
        fixture().server().replyOnce("POST", PortalFixture::api(u"Shareholder/Save"_s), DevReply::json(QJsonValue()));
        OrderedJson body = OrderedJson::object();
        body["id"] = 0;
        body["requestId"] = corporateRequestId().toStdString();
        QVERIFY(test::await(page->sendCorporate(1085, corporate::endpoints::savePerson, body)));
        // The null is turned into true, so callers that test for a receipt find one. An empty
        // optional would read as no confirmation.
        QCOMPARE(page->receipt(), std::optional<QJsonValue>(QJsonValue(true)));
        QVERIFY(!page->error());
    }

    void scopedBodies()
    {
        signIn({1124, 1131, 1132});
        // A document publish: the record part under "record", with its token.
        fixture().server().replyOnce("POST", PortalFixture::api(u"CorporateDocument/Change"_s), DevReply::json(true));
        std::unique_ptr<test::Started<bool>> run;
        CorporateScopedAction *page = openScoped(documentPublishAction(documentRow()), run);
        QVERIFY(page);
        QCOMPARE(page->recordLine()->text(), u"صورت‌جلسهٔ مجمع"_s);
        // Copied before submitting, since the page replaces its id after a refusal and the sent
        // body has to be compared with the id in use at that time.
        const QString requestId = page->requestId();
        // The answer is queued ahead of submit(), which raises the question while it runs; the
        // await below would otherwise wait for someone to answer.
        dialogs().answer(true);
        test::await(page->submit());
        // True means that the change was confirmed. A page that is left without acting gives
        // false, as scopedTypedTextAsksBeforeLeaving shows.
        QVERIFY(run->result());
        const OrderedJson tokenRequest = CorporateFixture::orderedBody(fixture().requestsTo(test::challengeAction).last());
        // Compared as text, so the order of the keys counts too: "action" comes before
        // "requestId".
        QCOMPARE(orderedJsonText(tokenRequest),
                 orderedJsonText(OrderedJson{{"action", "reports.publish"}, {"requestId", requestId.toStdString()}}));
        const OrderedJson publish = CorporateFixture::orderedBody(fixture().requestsTo(u"CorporateDocument/Change"_s).last());
        QCOMPARE(CorporateFixture::keysOf(publish), (QStringList{u"expectedState"_s, u"publish"_s, u"record"_s}));
        // The id, version, request id and token travel together inside "record", while the
        // expected state and the publish flag stay outside it.
        QCOMPARE(CorporateFixture::keysOf(publish["record"]), (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s}));
        QCOMPARE(publish["record"]["id"], OrderedJson("d-1"));
        QCOMPARE(publish["record"]["version"], OrderedJson("v3"));
        QCOMPARE(publish["record"]["requestId"], OrderedJson(requestId.toStdString()));
        // The token is the one issued to this user for this action and request id.
        const QString issued = QString::fromStdString(publish["record"]["altchaToken"].get<std::string>());
        QVERIFY(fixture().store().takeChallenge(issued, u"reader"_s, u"reports.publish"_s, requestId));
        // The wording comes from the page class itself, so the test follows a change of text but
        // still fails if another question is asked.
        QCOMPARE(dialogs().requests.first().message, CorporateScopedAction::confirmText());

        // An asset delete: no token, the record part at the top.
        const int tokens = fixture().requestsTo(test::challengeAction).size();
        // From here on the replies are canned ones for the two asset actions. The token count
        // taken just above is compared once, after both have run.
        fixture().server().replyOnce("POST", PortalFixture::api(u"CorporateAssets/Delete"_s), DevReply::json(true));
        page = openScoped(assetDeleteAction(QJsonObject{{u"id"_s, u"a-1"_s}, {u"version"_s, u"7"_s},
                                                        {u"data"_s, QJsonObject{{u"title"_s, u"دوربین"_s}}}}),
                          run);
        dialogs().answer(true);
        test::await(page->submit());
        QVERIFY(run->result());
        // The same three values that sat under "record" for the document now stand at the top
        // level, and no "altchaToken" key is present.
        const OrderedJson deleted = CorporateFixture::orderedBody(fixture().requestsTo(u"CorporateAssets/Delete"_s).last());
        QCOMPARE(CorporateFixture::keysOf(deleted), (QStringList{u"id"_s, u"version"_s, u"requestId"_s}));
        // The version stays a text, "7", and is not turned into a number on the way.
        QCOMPARE(deleted["version"], OrderedJson("7"));

        // The main photo: fixed entries only, no record.
        fixture().server().replyOnce("POST", PortalFixture::api(u"CorporateAssets/OrderPhotos"_s), DevReply::json(true));
        // The versions differ from photo to photo, so a body that paired an id with the wrong
        // version would show up in the comparison below.
        const QList<QJsonObject> photos{QJsonObject{{u"id"_s, u"p1"_s}, {u"version"_s, u"4"_s}},
                                        QJsonObject{{u"id"_s, u"p2"_s}, {u"version"_s, u"1"_s}},
                                        QJsonObject{{u"id"_s, u"p3"_s}, {u"version"_s, u"2"_s}}};
        // Index 1 picks p2 as the main photo. It moves to the front and the others keep their
        // order, so p1, p2, p3 is sent as p2, p1, p3.
        page = openScoped(mainAssetPhotoAction(u"a-1"_s, photos.at(1), photos), run);
        dialogs().answer(true);
        test::await(page->submit());
        QVERIFY(run->result());
        const OrderedJson ordered = CorporateFixture::orderedBody(fixture().requestsTo(u"CorporateAssets/OrderPhotos"_s).last());
        QCOMPARE(CorporateFixture::keysOf(ordered), (QStringList{u"assetId"_s, u"photos"_s, u"requestId"_s}));
        QCOMPARE(orderedJsonText(ordered["photos"]),
                 QByteArray(R"([{"id":"p2","version":"1"},{"id":"p1","version":"4"},{"id":"p3","version":"2"}])"));
        // Two asset changes later the count is the same, so neither of them asked for a token.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), tokens);
    }

    void scopedRefusalTakesANewId()
    {
        signIn({1124});
        const QString path = u"CorporateDocument/Change"_s;
        fixture().server().replyOnce("POST", PortalFixture::api(path), DevReply::json(false));
        // One-time replies are used in the order they were added: the first submit meets false and
        // the second meets true.
        fixture().server().replyOnce("POST", PortalFixture::api(path), DevReply::json(true));
        std::unique_ptr<test::Started<bool>> run;
        CorporateScopedAction *page = openScoped(documentPublishAction(documentRow()), run);
        const QString first = page->requestId();
        dialogs().answer(true);
        test::await(page->submit());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        // A plain false is a definite answer, so nothing stays frozen. That is why the button
        // returns to its normal label and the next submit asks for confirmation again.
        QVERIFY(!page->hasPending());
        QVERIFY(page->requestId() != first);
        QCOMPARE(page->submitButton()->text(), u"تأیید اقدام"_s);
        dialogs().answer(true);
        test::await(page->submit());
        QVERIFY(run->result());
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(path);
        QCOMPARE(sent.size(), 2);
        const OrderedJson refused = CorporateFixture::orderedBody(sent.at(0));
        const OrderedJson accepted = CorporateFixture::orderedBody(sent.at(1));
        // The refused body still holds the id read before the submit, which shows that the page
        // swaps its id after the answer and not before sending.
        QCOMPARE(refused["record"]["requestId"], OrderedJson(first.toStdString()));
        QVERIFY(accepted["record"]["requestId"] != refused["record"]["requestId"]);
        // A token belongs to one request id, so the new id has to come with a new token.
        QVERIFY(accepted["record"]["altchaToken"] != refused["record"]["altchaToken"]);
    }

    void scopedFollowUpAfterAnUnknownOutcome()
    {
        signIn({1124});
        const QString path = u"Corporate/ChangeMetric"_s;
        fixture().server().replyOnce("POST", PortalFixture::api(path), DevReply::raw(500, "{}", "application/json"));
        // Kept for the follow-up: the first send uses up the 500 above, and the second meets this
        // true.
        fixture().server().replyOnce("POST", PortalFixture::api(path), DevReply::json(true));
        std::unique_ptr<test::Started<bool>> run;
        CorporateScopedAction *page = openScoped(metricWithdraw(), run);
        // The reason is required: nothing is asked or sent without it.
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        test::await(page->submit());
        // The missing reason is caught before the confirmation dialog, so no answer had to be
        // queued for that submit.
        QCOMPARE(dialogs().requests.size(), 0);
        FormTextField *reason = page->form()->input(u"reason"_s)->textField();
        reason->setText(u"آمار نیاز به بازبینی دارد"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        dialogs().answer(true);
        test::await(page->submit());
        QCOMPARE(dialogs().requests.size(), 1);
        QVERIFY(page->isUncertain());
        QCOMPARE(page->submitButton()->text(), CorporateMutation::followUpLabel());
        // The form is locked while the outcome is unknown. The follow-up repeats the frozen bytes,
        // so an edit made now could not reach the server.
        QVERIFY(!page->form()->input(u"reason"_s)->isActive());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::uncertainText()));
        // The follow-up asks nothing and sends the same bytes.
        test::await(page->submit());
        QCOMPARE(dialogs().requests.size(), 1);
        QVERIFY(run->result());
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(path);
        QCOMPARE(sent.size(), 2);
        // Whole bodies are compared, so the request id, the token and the reason are all covered
        // at once.
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        const OrderedJson body = CorporateFixture::orderedBody(sent.at(0));
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"expectedState"_s, u"operation"_s, u"reason"_s, u"record"_s}));
        QCOMPARE(body["reason"], OrderedJson("آمار نیاز به بازبینی دارد"));
        // One token for two sends, because the follow-up reuses the one inside the frozen body.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 1);
    }

    void scopedTypedTextAsksBeforeLeaving()
    {
        signIn({1124});
        std::unique_ptr<test::Started<bool>> run;
        CorporateScopedAction *page = openScoped(metricWithdraw(), run);
        // Turns null if the page is deleted, so the test can find out whether the page survived
        // before it touches the raw pointer again.
        QPointer<CorporateScopedAction> guard(page);
        page->form()->input(u"reason"_s)->textField()->setText(u"دلیل"_s);
        // False answers the question with "stay". The typed reason alone has made the page count
        // as changed.
        dialogs().answer(false);
        // goBack() returns true although the page stays, so its result means that the step back
        // was taken up, not that the page has gone. The question itself may come a little later,
        // hence the retrying check below.
        QVERIFY(m_corporate->navigator->goBack());
        KORVATH_TRY_COMPARE(dialogs().requests.size(), 1);
        QCOMPARE(dialogs().requests.first().message, PageNavigator::unsavedChangesQuestion());
        // Waits until the queued answer has been used. Checking the page sooner could pass just
        // because the dialog had not been answered yet.
        KORVATH_TRY_VERIFY(dialogs().pendingAnswers() == 0);
        QVERIFY(guard);
        QCOMPARE(m_corporate->navigator->top(), page);
        // Undone, the page leaves without asking.
        page->form()->input(u"reason"_s)->textField()->setText(QString());
        // The page compares with its starting content and does not remember that something was
        // typed, so clearing the field makes it unchanged again.
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        QVERIFY(m_corporate->navigator->goBack());
        // Leaving ends the run with false, and the dialog count is still the one from the first
        // attempt to leave.
        QVERIFY(!run->result());
        QCOMPARE(dialogs().requests.size(), 1);
    }

    // On a page shorter than the window nothing scrolls away and the pressed button does not
    // move when an answer comes: the answer and what it announces come right below the button,
    // in view with the record acted on, and no empty room is kept below the page.
    void answersStayInViewOnAShortPage_data()
    {
        QTest::addColumn<QString>("kind");   // "scoped", "command" or "finance"
        QTest::addColumn<QString>("ending"); // "refused", "unknown" or "followed up"
        QTest::addColumn<qreal>("scale");
        QTest::newRow("scoped action, refused") << u"scoped"_s << u"refused"_s << 1.0;
        QTest::newRow("scoped action, unknown") << u"scoped"_s << u"unknown"_s << 1.0;
        // Large text makes the content taller in the same 740 window, the tightest case for
        // keeping record, button and answer in view together.
        QTest::newRow("scoped action, refused, large text") << u"scoped"_s << u"refused"_s << 1.5;
        QTest::newRow("command, unknown") << u"command"_s << u"unknown"_s << 1.0;
        // The one row with two presses: the first ends unknown and the second confirms it, so what
        // has to be in view is the result card and not an error.
        QTest::newRow("command, confirmed follow-up") << u"command"_s << u"followed up"_s << 1.0;
        QTest::newRow("finance confirm, refused") << u"finance"_s << u"refused"_s << 1.0;
    }

    void answersStayInViewOnAShortPage()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ending);
        QFETCH(qreal, scale);
        // The window the user has: 740 high.
        m_corporate.reset();
        // init() has already built a fixture of the default height. It is released on the line
        // above, because assigning the new one directly would construct the second while the first
        // was still alive.
        m_corporate = std::make_unique<CorporateFixture>(740);
        setTextScaleFactor(scale);
        signIn({1109, 1110, 1111, 1124});
        CorporateMutation *page = nullptr;
        QWidget *record = nullptr; // what the change acts on; the command's form
        QString path;
        std::unique_ptr<test::Started<bool>> run;
        if (kind == u"scoped"_s) {
            path = u"Corporate/ChangeMetric"_s;
            auto *scoped = openScoped(metricWithdraw(), run);
            scoped->form()->input(u"reason"_s)->textField()->setText(u"آمار نیاز به بازبینی دارد"_s);
            // The metric row has no title of its own, so the line shows the page's title. It still
            // serves as the record that must remain visible.
            QCOMPARE(scoped->recordLine()->text(), scoped->title());
            record = scoped->recordLine();
            page = scoped;
        } else if (kind == u"command"_s) {
            path = u"Corporate/GeneratePayroll"_s;
            auto *command = push(new CorporateCommandPage(client(), payrollCommand()));
            command->form()->input(u"year"_s)->textField()->setText(u"1403"_s);
            command->values().insert(u"month"_s, ContentValue(QJsonValue(7)));
            // values() is filled behind the form's back, so the rebuild brings the fields in line
            // with it. Sending does not depend on this step: commandResults submits without it.
            command->form()->rebuild();
            record = command->form();
            page = command;
        } else {
            path = u"Corporate/FinanceTransition"_s;
            // This page acts on a finance record taken from the store and needs no typed input, so
            // its record card takes the place that the record line or form has in the other two
            // kinds.
            auto *action = push(new GovernanceActionPage(client(), test::registerOf(u"finance-entries"_s),
                                                         stored(u"finance"_s, u"finance-2"_s), u"confirm"_s));
            record = action->recordCard();
            page = action;
        }
        // "refused" answers false, "unknown" fails before storing, and "followed up" stores first
        // and then fails, so that the second press finds the change already made and is confirmed.
        const CorporateFault fault = ending == u"refused"_s ? CorporateFault::ReplyFalse
            : ending == u"unknown"_s                        ? CorporateFault::ServerErrorBeforeApply
                                                            : CorporateFault::ServerErrorAfterApply;
        fixture().store().setFault(path, fault);
        // The three kinds of page share this accessor, so from here on the test no longer needs to
        // know which kind it drives.
        QAbstractButton *button = page->footerMainButton();
        KORVATH_TRY_VERIFY(page->isVisible() && button->isVisible());
        // Lets pending layout work finish, so that the position recorded next is the one the user
        // would press and not an interim one.
        QCoreApplication::processEvents();
        const int pressedAt = placeIn(page, button).top();
        const int presses = ending == u"followed up"_s ? 2 : 1;
        for (int press = 0; press < presses; ++press) {
            // A new request is asked about first; its follow-up is not.
            if (press == 0 && kind != u"finance"_s)
                dialogs().answer(true);
            // A real click and not submit(), since the place of the answer depends on which button
            // was pressed.
            button->click();
            // Both conditions are needed: the count shows that this press reached the server, and
            // the busy flag shows that its answer has been handled.
            KORVATH_TRY_VERIFY(fixture().requestsTo(path).size() == press + 1 && !page->isBusy());
        }
        // Null for the other kinds. It is dereferenced just for "followed up", and the one row
        // with that ending is a command.
        auto *command = qobject_cast<CorporateCommandPage *>(page);
        QWidget *answer = ending == u"followed up"_s ? static_cast<QWidget *>(command->resultCard())
                                                     : static_cast<QWidget *>(page->errorFeedback());
        QVERIFY(answer);
        // Retried because the layout may settle some time after the page stops being busy. The
        // checks that follow then read a finished layout.
        KORVATH_TRY_VERIFY(shownWhole(answer));
        QCOMPARE(page->scrollArea()->verticalScrollBar()->value(), 0);
        QVERIFY(shownWhole(record));
        QVERIFY(shownWhole(button));
        // Right below the button it answers, which stayed where it was pressed.
        QCOMPARE(placeIn(page, button).top(), pressedAt);
        QVERIFY(placeIn(page, answer).top() > placeIn(page, button).bottom());
        // The hold around the button can keep spare room below the content. Here it must be
        // hidden, as nothing has to be scrolled.
        QVERIFY(!ScrollHold::around(button)->room()->isVisible());
    }

    void changeOfAccountBetweenTokenAndSend_data()
    {
        QTest::addColumn<bool>("anotherAccount");
        QTest::newRow("signed out") << false;
        QTest::newRow("another account") << true;
    }

    void changeOfAccountBetweenTokenAndSend()
    {
        QFETCH(bool, anotherAccount);
        signIn({1124});
        std::unique_ptr<test::Started<bool>> run;
        CorporateScopedAction *page = openScoped(documentPublishAction(documentRow()), run);
        // The gate holds the token reply until the test releases it, which opens a fixed moment in
        // which the account can change.
        fixture().server().replyOnce("POST", PortalFixture::api(test::challengeAction), DevReply::json(u"held-token"_s).withGate(u"token"_s));
        dialogs().answer(true);
        // Not awaited, since submit() cannot finish while the token is held.
        test::Started<void> submitting(page->submit());
        // The account may change only once the token request is on its way; an earlier change
        // would test a submit that starts without a valid session.
        KORVATH_TRY_COMPARE(fixture().requestsTo(test::challengeAction).size(), 1);
        if (anotherAccount)
            signIn({1124});
        else
            test::await(client()->endLocalSession());
        // The token now arrives for a session that is over. In the second row the new sign-in has
        // the same permission, 1124, so it is the change of account that stops the send and not a
        // missing right.
        fixture().server().releaseGate(u"token"_s);
        submitting.result();
        QCOMPARE(fixture().requestsTo(u"CorporateDocument/Change"_s).size(), 0);
        // Nothing was frozen, because the page gave up before the change was sent. There is no
        // unknown outcome to follow up, and the page shows that access is denied.
        QVERIFY(!page->hasPending());
        QVERIFY(!page->isBusy());
        QVERIFY(page->showsDenied());
    }

    void commandRunsOnce()
    {
        signIn({1110});
        // run() ends when the page is left, not when the command has finished, so it is kept
        // running while the page is examined.
        test::Started<void> running(CorporateCommandPage::run(fixture().root, client(), payrollCommand()));
        auto *page = qobject_cast<CorporateCommandPage *>(m_corporate->navigator->top());
        QVERIFY(page);
        QCOMPARE(page->submitButton()->text(), u"ثبت عملیات"_s);
        page->form()->input(u"year"_s)->textField()->setText(u"1403"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        page->values().insert(u"month"_s, ContentValue(QJsonValue(7)));
        page->form()->rebuild();
        dialogs().answer(true);
        test::await(page->submit());
        QCOMPARE(dialogs().requests.first().message, CorporateCommandPage::confirmText());
        // Engagements 1 and 2 are paid, 3 has no pay, 4 is a draft.
        QCOMPARE(page->notice(), std::optional<QString>(CorporateCommandPage::doneText()));
        QStringList shown;
        // Label and value are joined so that one list comparison covers the rows, their order and
        // the Persian digits.
        for (AdminFact *row : page->resultRows())
            shown.append(row->label() + u'=' + row->value());
        QCOMPARE(shown, (QStringList{u"ایجاد شده=۲"_s, u"قبلاً ایجاد شده=۰"_s, u"مبلغ صفر=۱"_s}));
        QVERIFY(!page->submitButton()->isEnabled());
        QVERIFY(!page->form()->input(u"year"_s)->isActive());
        // The typed year no longer counts as unsaved work once the command has run, which is why
        // the back button below raises no question.
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        const OrderedJson body = CorporateFixture::orderedBody(fixture().requestsTo(u"Corporate/GeneratePayroll"_s).last());
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"year"_s, u"month"_s, u"requestId"_s, u"altchaToken"_s}));
        QCOMPARE(body["requestId"], OrderedJson(page->requestId().toStdString()));
        // Once only.
        test::await(page->submit());
        QCOMPARE(fixture().requestsTo(u"Corporate/GeneratePayroll"_s).size(), 1);
        // A page holding its result can only be left, and leaves without asking.
        QVERIFY(!running.done());
        page->backButton()->click();
        running.result();
        QCOMPARE(dialogs().requests.size(), 1);

        // The same period from a new page: nothing is made twice.
        auto *again = push(new CorporateCommandPage(client(), payrollCommand()));
        again->form()->input(u"year"_s)->textField()->setText(u"1403"_s);
        again->values().insert(u"month"_s, ContentValue(QJsonValue(7)));
        again->form()->rebuild();
        dialogs().answer(true);
        test::await(again->submit());
        // The first row counts what was created and the second what already existed. The first run
        // made 2, so this one reports 0 and 2.
        QCOMPARE(again->resultRows().first()->value(), u"۰"_s);
        QCOMPARE(again->resultRows().at(1)->value(), u"۲"_s);
    }

    void pagesFitTheWindow_data()
    {
        QTest::addColumn<bool>("command");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("scoped action, uncertain") << false << 1.0;
        QTest::newRow("scoped action, uncertain, large text") << false << 1.5;
        QTest::newRow("command with its result") << true << 1.0;
        QTest::newRow("command with its result, large text") << true << 1.5;
    }

    // At the window's 460 wide, with the error, the form and the result shown, nothing reaches
    // past the page's edges and nothing scrolls sideways.
    void pagesFitTheWindow()
    {
        QFETCH(bool, command);
        QFETCH(qreal, scale);
        setTextScaleFactor(scale);
        signIn({1110, 1124});
        QWidget *page = nullptr;
        std::unique_ptr<test::Started<bool>> run;
        if (command) {
            auto *commandPage = push(new CorporateCommandPage(client(), payrollCommand()));
            commandPage->form()->input(u"year"_s)->textField()->setText(u"1403"_s);
            // A two-digit month and, in the other branch, a longer reason give the layout more
            // text to fit than the other tests do.
            commandPage->values().insert(u"month"_s, ContentValue(QJsonValue(12)));
            commandPage->form()->rebuild();
            dialogs().answer(true);
            test::await(commandPage->submit());
            // Makes sure that the result and the notice are there before measuring; a page without
            // them could pass the width check for nothing.
            QVERIFY(commandPage->resultCard());
            QVERIFY(commandPage->notice());
            page = commandPage;
        } else {
            fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/ChangeMetric"_s),
                                         DevReply::raw(500, "{}", "application/json"));
            CorporateScopedAction *scoped = openScoped(metricWithdraw(), run);
            scoped->form()->input(u"reason"_s)->textField()->setText(u"آمار این ماه با گزارش رسمی منبع هم‌خوانی ندارد"_s);
            dialogs().answer(true);
            test::await(scoped->submit());
            QVERIFY(scoped->isUncertain());
            page = scoped;
        }
        QCoreApplication::processEvents();
        KORVATH_TRY_VERIFY(page->isVisible() && page->width() > 0);
        // Pins the width first, since the search for spills below would say little on a wider
        // page.
        QCOMPARE(page->width(), 460);
        const QStringList spills = CorporateFixture::spills(page);
        // The list names what sticks out, and it becomes the failure message, so a failing row
        // shows which parts to look at.
        QVERIFY2(spills.isEmpty(), qPrintable(spills.join(u"; "_s)));
    }

    // "… در زیر نمایش داده می‌شود": the result stands right under its notice, where the notice
    // shows: by the pressed button, or at the top for a result shown without a press.
    void commandResultSitsUnderItsNotice_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::newRow("by the pressed button") << true;
        QTest::newRow("at the top") << false;
    }

    void commandResultSitsUnderItsNotice()
    {
        QFETCH(bool, pressed);
        signIn({1110});
        auto *page = push(new ResultShowingCommand(client(), payrollCommand()));
        // The position of the notice depends on whether the pressed button is in view, so the page
        // has to be laid out before the press.
        KORVATH_TRY_VERIFY(page->isVisible() && page->submitButton()->isVisible());
        if (pressed) {
            page->form()->input(u"year"_s)->textField()->setText(u"1403"_s);
            page->values().insert(u"month"_s, ContentValue(QJsonValue(7)));
            page->form()->rebuild();
            dialogs().answer(true);
            page->submitButton()->click();
            KORVATH_TRY_VERIFY(page->resultCard() && !page->isBusy());
        } else {
            // Goes straight to the result through the method made public in ResultShowingCommand.
            // With no button pressed, the notice and card take their place at the top.
            page->showResult(QJsonObject{{u"created"_s, 3}, {u"alreadyExists"_s, 0}});
        }
        QCOMPARE(page->notice(), std::optional<QString>(CorporateCommandPage::doneText()));
        QCoreApplication::processEvents();
        QVERIFY(page->noticeFeedback() && page->resultCard());
        QVERIFY(page->noticeFeedback()->isVisible() && page->resultCard()->isVisible());
        const QRect notice = placeIn(page, page->noticeFeedback());
        // QRect::bottom() is the last row inside the rectangle, so touching widgets differ by 1.
        // With a notice ending at 199, a card starting anywhere from 200 to 223 passes.
        const QRect card = placeIn(page, page->resultCard());
        // Right under it: below its end, with no more than the list's spacing between.
        QVERIFY2(card.top() > notice.bottom() && card.top() - notice.bottom() <= 24,
                 qPrintable(u"notice ends at %1, the card starts at %2"_s.arg(notice.bottom()).arg(card.top())));
        const QRect form = placeIn(page, page->form());
        const QRect button = placeIn(page, page->submitButton());
        if (pressed) {
            // By the button that was pressed: on a page that fits the window, right below it.
            QVERIFY(notice.top() > form.bottom());
            // Being below the form is not enough, since the button comes into it too: the notice
            // has to follow the button that caused it.
            QVERIFY(notice.top() > button.bottom());
        } else {
            // The card ends before the form begins, and as the card is under the notice, the order
            // from the top is notice, card, form.
            QVERIFY(card.bottom() < form.top());
            QVERIFY(shownWhole(page->noticeFeedback()));
            QVERIFY(shownWhole(page->resultCard()));
        }
    }

    void commandResults_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("details");
        // The reply leaves out the zero-amount count, so two rows are expected and not three. A
        // key that is absent gives no row, while a key with the value 0 does.
        QTest::newRow("two of three") << QJsonValue(QJsonObject{{u"created"_s, 3}, {u"alreadyExists"_s, 0}})
                                      << QStringList{u"ایجاد شده=۳"_s, u"قبلاً ایجاد شده=۰"_s} << true;
        // Null and true both confirm the command but carry no counts, so there is no card and the
        // page says that no details came.
        QTest::newRow("null data") << QJsonValue() << QStringList{} << false;
        QTest::newRow("true") << QJsonValue(true) << QStringList{} << false;
    }

    void commandResults()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(QStringList, rows);
        QFETCH(bool, details);
        signIn({1110});
        auto *page = push(new CorporateCommandPage(client(), payrollCommand()));
        page->form()->input(u"year"_s)->textField()->setText(u"1402"_s);
        page->values().insert(u"month"_s, ContentValue(QJsonValue(1)));
        fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/GeneratePayroll"_s), DevReply::json(reply));
        dialogs().answer(true);
        test::await(page->submit());
        QStringList shown;
        for (AdminFact *row : page->resultRows())
            shown.append(row->label() + u'=' + row->value());
        QCOMPARE(shown, rows);
        // Turns the pointer into a yes or no, so one comparison covers both the card that must
        // exist and the one that must not.
        QCOMPARE(bool(page->resultCard()), details);
        if (details) {
            QCOMPARE(page->notice(), std::optional<QString>(CorporateCommandPage::doneText()));
        } else {
            // Shown through error(), but the command did run. That is why the button must stay
            // disabled here as well, and the count at the end must stay at one.
            QCOMPARE(page->error(), std::optional<QString>(CorporateCommandPage::noDetailsText()));
            QVERIFY(!page->notice());
        }
        // Never a second run from this page.
        QVERIFY(!page->submitButton()->isEnabled());
        test::await(page->submit());
        QCOMPARE(fixture().requestsTo(u"Corporate/GeneratePayroll"_s).size(), 1);
    }

    void commandBooleans()
    {
        signIn({1127});
        auto *page = push(new CorporateCommandPage(client(), protectPeopleCommand()));
        // Answered by a canned reply, so the test is about how a number and a boolean are shown:
        // 40 appears in Persian digits and false as a word.
        fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/ProtectPeople"_s),
                                     DevReply::json(QJsonObject{{u"converted"_s, 40}, {u"hasMore"_s, false}}));
        dialogs().answer(true);
        test::await(page->submit());
        QStringList shown;
        for (AdminFact *row : page->resultRows())
            shown.append(row->label() + u'=' + row->value());
        QCOMPARE(shown, (QStringList{u"پرونده‌های حفاظت‌شده=۴۰"_s, u"بخش دیگری باقی است=خیر"_s}));
    }

    void commandFormThatCannotBeSentFailsTheStart()
    {
        signIn({1110});
        CorporateCommandShape shape = payrollCommand();
        // Adds an object field to an otherwise normal shape. The year and month are filled
        // correctly below, so this field alone makes the form impossible to send.
        shape.fields.append(ContentField{.key = u"disclosure"_s,
                                        .label = u"انتشار"_s,
                                        .kind = u"object"_s,
                                        .fields = {ContentField{.key = u"published"_s, .label = u"منتشر شود"_s, .kind = u"bool"_s}}});
        auto *page = push(new CorporateCommandPage(client(), shape));
        page->form()->input(u"year"_s)->textField()->setText(u"1403"_s);
        page->values().insert(u"month"_s, ContentValue(QJsonValue(8)));
        // An object the form holds as a text: nothing can be sent, so nothing is asked either.
        page->values().insert(u"disclosure"_s, ContentValue(QJsonValue(u"yes"_s)));
        // Compared after the failed start. The id was never sent to the server, so the page can
        // keep it for the next attempt.
        const QString first = page->requestId();
        test::await(page->submit());
        QCOMPARE(page->error(), std::optional<QString>(CorporateCommandPage::startFailureText()));
        QVERIFY(dialogs().requests.isEmpty());
        // The body is checked before a token is requested, so a form that cannot be sent costs
        // neither a question nor a request.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 0);
        QCOMPARE(fixture().requestsTo(u"Corporate/GeneratePayroll"_s).size(), 0);
        QCOMPARE(page->requestId(), first);
        QVERIFY(!page->isBusy());
        QVERIFY(!page->hasPending());
    }

    void commandRequestIds()
    {
        signIn({1110});
        auto *page = push(new CorporateCommandPage(client(), payrollCommand()));
        page->form()->input(u"year"_s)->textField()->setText(u"1403"_s);
        page->values().insert(u"month"_s, ContentValue(QJsonValue(8)));
        // The reference for the first three attempts: it must survive the two failures to get a
        // token and change after the refusal.
        const QString first = page->requestId();
        // A failed token request sent nothing: the id stays.
        fixture().store().setFault(test::challengeAction, CorporateFault::ServerErrorBeforeApply);
        dialogs().answer(true);
        test::await(page->submit());
        QCOMPARE(page->error(), std::optional<QString>(CorporateCommandPage::startFailureText()));
        QCOMPARE(page->requestId(), first);
        QCOMPARE(fixture().requestsTo(u"Corporate/GeneratePayroll"_s).size(), 0);
        // A token that is not a text: the same.
        fixture().server().replyOnce("POST", PortalFixture::api(test::challengeAction), DevReply::json(QJsonObject{{u"token"_s, u"x"_s}}));
        // Each attempt from the start asks for confirmation again, so each needs its own queued
        // answer, even though the id has not changed.
        dialogs().answer(true);
        test::await(page->submit());
        QCOMPARE(page->error(), std::optional<QString>(CorporateCommandPage::startFailureText()));
        QCOMPARE(page->requestId(), first);
        // A refusal: the next attempt takes a new id.
        fixture().store().setFault(u"Corporate/GeneratePayroll"_s, CorporateFault::ReplyFalse);
        dialogs().answer(true);
        test::await(page->submit());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        QVERIFY(page->requestId() != first);
        // One request after three attempts, because the first two stopped at the token and never
        // reached the command's endpoint.
        QCOMPARE(fixture().requestsTo(u"Corporate/GeneratePayroll"_s).size(), 1);
        // An unknown outcome keeps it, and the follow-up completes the same request.
        const QString second = page->requestId();
        fixture().store().setFault(u"Corporate/GeneratePayroll"_s, CorporateFault::ServerErrorAfterApply);
        dialogs().answer(true);
        test::await(page->submit());
        QVERIFY(page->isUncertain());
        QCOMPARE(page->submitButton()->text(), CorporateMutation::followUpLabel());
        QCOMPARE(page->requestId(), second);
        // No answer is queued this time: the follow-up of an unknown outcome asks nothing.
        test::await(page->submit());
        QVERIFY(!page->isUncertain());
        QVERIFY(page->resultCard());
        // A confirmed follow-up shows the result without the notice.
        QVERIFY(!page->notice());
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(u"Corporate/GeneratePayroll"_s);
        // Three requests have gone out by now: the refused one, the one that ended in a 500 and
        // its follow-up. The last two must match byte for byte, while the refused one had another
        // id.
        QCOMPARE(sent.last().body, sent.at(sent.size() - 2).body);
    }
};

// The class with Q_OBJECT is declared in this .cpp and not in a header, so its moc output has to
// be included below; without it the class's meta-object code would be missing at link time.
KORVATH_TEST_MAIN(CorporatePagesTest)
#include "corporate_pages_test.moc"

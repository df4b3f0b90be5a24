// The corporate editing pages as a user meets them, against the stand-in: their own way back
// asks before typed edits or a request waiting for its follow-up are lost; after a definite
// refusal, of a new request or of a follow-up, the next press is another request under another
// id, also at a server that keeps refusals; a first send reads as one; a refused save answers
// where the user pressed, with the focus on the field that did not pass and nothing moving
// under the pointer; an answer above a button pressed near the top of the view shows whole.
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "corporate/admin_corporate_assets.h"
#include "corporate/corporate_asset_editor.h"
#include "corporate/admin_governance.h"
#include "corporate/admin_corporate_documents.h"
#include "corporate/admin_corporate_metrics.h"
#include "corporate/corporate_metric_editor.h"
#include "corporate/admin_corporate_people.h"
#include "corporate/admin_corporate_policy.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate/governance_action_page.h"
#include "corporate/governance_editor.h"
#include "corporate/governance_rules.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/loading_signal.h"
#include "core/kit/page_navigator.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "corporate_test_case.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::test::CorporateFixture;
using korvath::test::registerOf;

namespace {


// The editing pages the tables open.
enum class Editor {
    MetricWithdrawal, // the scoped action "توقف انتشار آمار", with its reason
    ReportCommand,    // the command page "تولید گزارش ثابت"
    ProtectCommand,   // the command page "حفاظت از پرونده‌های قدیمی", without fields
    TermEditor,       // the draft editor of a board term
    ProjectEditor,    // the draft editor of a project
    TermChange,       // the action page "اصلاح رکورد" of a term
    MeetingConfirm,   // the action page "تأیید رکورد" of a meeting, without fields
    MetricEditor,     // a hand-typed media metric
    PersonEditor,     // a person's file
    AssetEditor,      // an asset's file
    DocumentUpload,   // a private document's upload
    CompanyRules,     // the company's rules and fiscal calendar
};

// The "requestId" of a change body, at its top or in its record.
QString requestIdOf(const devserver::RecordedRequest &request)
{
    const OrderedJson body = CorporateFixture::orderedBody(request);
    const OrderedJson &holder = body.contains("record") ? body["record"] : body;
    return holder.contains("requestId") ? QString::fromStdString(holder["requestId"].get<std::string>()) : QString();
}

} // namespace

Q_DECLARE_METATYPE(Editor)

class CorporateEditorsTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // The permissions a page needs to be edited and to send.
    static QSet<qint64> permissionsOf(Editor editor)
    {
        switch (editor) {
        case Editor::MetricWithdrawal:
            return {1124, 1125};
        case Editor::ReportCommand:
            return {1111};
        case Editor::ProtectCommand:
            return {1127};
        case Editor::TermEditor:
            return {1106, 1107};
        case Editor::ProjectEditor:
            return {1116, 1117};
        case Editor::TermChange:
        case Editor::MeetingConfirm:
            return {1106, 1108};
        case Editor::MetricEditor:
            return {1125, 1126};
        case Editor::PersonEditor:
            return {1084, 1085};
        case Editor::AssetEditor:
            return {1130, 1131};
        case Editor::DocumentUpload:
            return {1118, 1119};
        case Editor::CompanyRules:
            return {1128, 1127};
        }
        return {};
    }

    // The path of the page's change.
    static QString pathOf(Editor editor)
    {
        switch (editor) {
        case Editor::ProtectCommand:
            return u"Corporate/ProtectPeople"_s;
        case Editor::TermEditor:
            return registerOf(u"board-terms"_s).save.actionText();
        case Editor::ProjectEditor:
            return registerOf(u"projects"_s).save.actionText();
        case Editor::TermChange:
            return u"Corporate/ChangeGovernance"_s;
        case Editor::MeetingConfirm:
            return u"Corporate/Transition"_s;
        case Editor::CompanyRules:
            return u"Corporate/SavePolicy"_s;
        default:
            return QString();
        }
    }

    CorporateMutation *open(Editor editor)
    {
        CorporateMutation *page = nullptr;
        switch (editor) {
        case Editor::MetricWithdrawal:
            page = new CorporateScopedAction(client(), metricOperationAction(QJsonObject{{u"id"_s, u"metrics-1"_s}, {u"version"_s, u"v1"_s}, {u"state"_s, 3}},
                                                                            MetricOperation::Withdraw));
            break;
        case Editor::ReportCommand:
            page = new CorporateCommandPage(client(), generateReportCommand());
            break;
        case Editor::ProtectCommand:
            page = new CorporateCommandPage(client(), protectPeopleCommand());
            break;
        case Editor::TermEditor:
            page = new GovernanceEditor(client(), registerOf(u"board-terms"_s), stored(u"terms"_s, u"terms-4"_s));
            break;
        case Editor::ProjectEditor:
            page = new GovernanceEditor(client(), registerOf(u"projects"_s), stored(u"projects"_s, u"projects-3"_s));
            break;
        case Editor::TermChange:
            page = new GovernanceActionPage(client(), registerOf(u"board-terms"_s), stored(u"terms"_s, u"terms-4"_s), u"change"_s);
            break;
        case Editor::MeetingConfirm:
            page = new GovernanceActionPage(client(), registerOf(u"meetings"_s), stored(u"meetings"_s, u"meetings-4"_s), u"confirm"_s);
            break;
        case Editor::MetricEditor:
            page = new CorporateMetricEditor(client(), stored(u"metrics"_s, u"metrics-2"_s));
            break;
        case Editor::PersonEditor:
            page = new CorporatePeopleEditor(client(), stored(u"shareholders"_s, 1));
            break;
        case Editor::AssetEditor:
            page = new CorporateAssetEditor(client(), stored(u"assets"_s, u"asset-2"_s));
            break;
        case Editor::DocumentUpload:
            page = new CorporateDocumentUploadPage(client(), 1, u"terms-3"_s);
            break;
        case Editor::CompanyRules:
            page = new AdminCorporatePolicyPage(client());
            break;
        }
        m_corporate->navigator->push(page);
        QCoreApplication::processEvents();
        // The rules are read first.
        if (!test::waitUntil([page] { return !page->isLoading(); }))
            qWarning("%s did not load", page->metaObject()->className());
        return page;
    }

    // Types into the page's first text field, as a user would.
    static bool typeSomething(CorporateMutation *page)
    {
        auto *form = page->findChild<ContentFields *>();
        if (!form)
            return false;
        for (ContentInput *input : form->inputs()) {
            if (input->textField() && input->textField()->isEnabled()) {
                input->textField()->setText(input->textField()->text() + u" ویرایش"_s);
                QCoreApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    // The page's own way back: the footer's, or the one below the asset's photos.
    static QAbstractButton *backOf(ConsolePage *page)
    {
        if (page->footer() && page->footer()->backButton())
            return page->footer()->backButton();
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            if (button->text() == EditorFooter::backText())
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup() { m_corporate.reset(); }

    void ownWayBackAsksFirst_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("waiting"); // a request waits for its follow-up instead of typed edits
        QTest::newRow("scoped action") << Editor::MetricWithdrawal << EditorFooter::cancelText() << false;
        QTest::newRow("command page") << Editor::ReportCommand << EditorFooter::backText() << false;
        QTest::newRow("draft editor") << Editor::TermEditor << EditorFooter::backText() << false;
        QTest::newRow("action page") << Editor::TermChange << EditorFooter::cancelText() << false;
        QTest::newRow("metric editor") << Editor::MetricEditor << EditorFooter::backText() << false;
        QTest::newRow("person file") << Editor::PersonEditor << EditorFooter::cancelText() << false;
        QTest::newRow("asset file") << Editor::AssetEditor << EditorFooter::backText() << false;
        QTest::newRow("document upload") << Editor::DocumentUpload << EditorFooter::cancelText() << false;
        QTest::newRow("a request waiting for its follow-up") << Editor::MeetingConfirm << EditorFooter::cancelText() << true;
    }

    void ownWayBackAsksFirst()
    {
        QFETCH(Editor, editor);
        QFETCH(QString, label);
        QFETCH(bool, waiting);
        signIn(permissionsOf(editor));
        CorporateMutation *page = open(editor);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        if (waiting) {
            fixture().store().setFault(pathOf(editor), CorporateFault::ServerErrorAfterApply);
            QVERIFY(!test::await(page->submitWrite()));
            QVERIFY(page->followsUp());
        } else {
            QVERIFY(typeSomething(page));
        }
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        QAbstractButton *back = backOf(page);
        QVERIFY(back);
        QCOMPARE(back->text(), label);

        // "ماندن": the page, its edits and its waiting request stay.
        dialogs().answer(false);
        back->click();
        KORVATH_TRY_COMPARE(dialogs().requests.size(), 1);
        QCOMPARE(dialogs().requests.last().message, PageNavigator::unsavedChangesQuestion());
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), static_cast<QWidget *>(page));
        QCOMPARE(page->followsUp(), waiting);

        // "خروج بدون ذخیره" leaves.
        QPointer<CorporateMutation> guard(page);
        dialogs().answer(true);
        back->click();
        KORVATH_TRY_VERIFY(!guard);
        QCOMPARE(dialogs().requests.size(), 2);
    }

    void aDefiniteRefusalTakesANewRequestId_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<int>("questions"); // confirmations asked per new request
        // The refusal answers the follow-up of a request whose outcome was unknown.
        QTest::addColumn<bool>("followedUp");
        QTest::newRow("confirm a meeting") << Editor::MeetingConfirm << 0 << false;
        QTest::newRow("change a term") << Editor::TermChange << 0 << false;
        QTest::newRow("save a term") << Editor::TermEditor << 0 << false;
        QTest::newRow("protect old files") << Editor::ProtectCommand << 1 << false;
        QTest::newRow("save the company rules") << Editor::CompanyRules << 1 << false;
        QTest::newRow("save a term, refused follow-up") << Editor::TermEditor << 0 << true;
        QTest::newRow("protect old files, refused follow-up") << Editor::ProtectCommand << 1 << true;
        QTest::newRow("save the company rules, refused follow-up") << Editor::CompanyRules << 1 << true;
    }

    void aDefiniteRefusalTakesANewRequestId()
    {
        QFETCH(Editor, editor);
        QFETCH(int, questions);
        QFETCH(bool, followedUp);
        signIn(permissionsOf(editor));
        // A server that keeps a refused request under its id, as it keeps an applied one.
        fixture().store().setKeepsRefusals(true);
        const QString path = pathOf(editor);
        if (followedUp)
            fixture().store().setFault(path, CorporateFault::ServerErrorBeforeApply);
        fixture().store().setFault(path, CorporateFault::ReplyFalse);
        CorporateMutation *page = open(editor);
        if (auto *form = page->findChild<ContentFields *>(); form && form->input(u"reason"_s))
            form->input(u"reason"_s)->textField()->setText(u"بازبینی سالانه"_s);
        for (int i = 0; i < questions; ++i)
            dialogs().answer(true);
        const QString first = page->requestId();
        QVERIFY(!test::await(page->submitWrite()));
        if (followedUp) {
            QVERIFY(page->followsUp());
            // The follow-up asks nothing and sends the frozen bytes again; the server refuses them.
            QVERIFY(!test::await(page->submitWrite()));
            QCOMPARE(fixture().requestsTo(path).at(1).body, fixture().requestsTo(path).at(0).body);
        }
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        QVERIFY(!page->isUncertain());
        QVERIFY(!page->hasPending());
        QCOMPARE(page->footerMainButton()->text(), page->footer()->ownLabel());

        // The next press is another request: another id, a token for it, and the server takes it.
        for (int i = 0; i < questions; ++i)
            dialogs().answer(true);
        QPointer<CorporateMutation> guard(page);
        QVERIFY(test::await(page->submitWrite()));
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(path);
        const int attempts = followedUp ? 3 : 2;
        QCOMPARE(sent.size(), attempts);
        QCOMPARE(requestIdOf(sent.at(0)), first);
        QVERIFY(requestIdOf(sent.last()) != first);
        const QList<devserver::RecordedRequest> tokens = fixture().requestsTo(test::challengeAction);
        QCOMPARE(tokens.size(), 2);
        QCOMPARE(tokens.at(1).jsonBody().value(u"requestId"_s).toString(), requestIdOf(sent.last()));
        QCOMPARE(dialogs().requests.size(), 2 * questions);
        if (guard)
            QVERIFY(page->receipt());
    }

    // The bytes of a change as the server sees them, member order and all, with the request id
    // and the token the page asked for ("%R", "%T").
    void changesGoOutByteForByte_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QByteArray>("golden");
        QTest::newRow("confirm a meeting")
            << Editor::MeetingConfirm << u"Corporate/Transition"_s << 0
            << QByteArray(R"({"kind":4,"publish":false,"record":{"id":"meetings-4","version":"v1","requestId":"%R","altchaToken":"%T"}})");
        QTest::newRow("change a term")
            << Editor::TermChange << u"Corporate/ChangeGovernance"_s << 0
            << QByteArray(R"({"kind":1,"expectedState":1,"operation":"archive","endsOn":null,"progress":null,"reason":"بازبینی سالانه","record":{"id":"terms-4","version":"v1","requestId":"%R","altchaToken":"%T"}})");
        QTest::newRow("withdraw a metric")
            << Editor::MetricWithdrawal << u"Corporate/ChangeMetric"_s << 1
            << QByteArray(R"({"expectedState":3,"operation":"withdraw","reason":"بازبینی سالانه","record":{"id":"metrics-1","version":"v1","requestId":"%R","altchaToken":"%T"}})");
        QTest::newRow("protect old files")
            << Editor::ProtectCommand << u"Corporate/ProtectPeople"_s << 1 << QByteArray(R"({"requestId":"%R","altchaToken":"%T"})");
    }

    void changesGoOutByteForByte()
    {
        QFETCH(Editor, editor);
        QFETCH(QString, path);
        QFETCH(int, questions);
        QFETCH(QByteArray, golden);
        signIn(permissionsOf(editor));
        CorporateMutation *page = open(editor);
        if (auto *form = page->findChild<ContentFields *>(); form && form->input(u"reason"_s))
            form->input(u"reason"_s)->textField()->setText(u"بازبینی سالانه"_s);
        for (int i = 0; i < questions; ++i)
            dialogs().answer(true);
        const QString requestId = page->requestId();
        test::await(page->submitWrite());
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(path);
        QCOMPARE(sent.size(), 1);
        const QList<devserver::RecordedRequest> tokens = fixture().requestsTo(test::challengeAction);
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens.first().jsonBody().value(u"requestId"_s).toString(), requestId);
        const OrderedJson body = CorporateFixture::orderedBody(sent.first());
        const OrderedJson &record = body.contains("record") ? body["record"] : body;
        const QByteArray token = QByteArray::fromStdString(record["altchaToken"].get<std::string>());
        QVERIFY(!token.isEmpty());
        QByteArray expected = golden;
        expected.replace("%R", requestId.toUtf8()).replace("%T", token);
        QCOMPARE(sent.first().body, expected);
    }

    void aFirstSendReadsAsOne_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("questions");
        QTest::newRow("action page") << Editor::MeetingConfirm << u"ثبت اقدام"_s << 0;
        QTest::newRow("draft editor") << Editor::TermEditor << u"ذخیرهٔ پیش‌نویس"_s << 0;
        QTest::newRow("command page") << Editor::ProtectCommand << u"ثبت عملیات"_s << 1;
    }

    void aFirstSendReadsAsOne()
    {
        QFETCH(Editor, editor);
        QFETCH(QString, label);
        QFETCH(int, questions);
        signIn(permissionsOf(editor));
        const QString path = pathOf(editor);
        CorporateMutation *page = open(editor);
        QAbstractButton *main = page->footer()->mainButton();
        QCOMPARE(main->text(), label);
        for (int i = 0; i < questions; ++i)
            dialogs().answer(true);
        fixture().store().setFault(path, CorporateFault::DelayPastLimit);
        test::Started<bool> sending(page->submitWrite());
        KORVATH_TRY_COMPARE(fixture().requestsTo(path).size(), 1);

        // While it goes out for the first time it is what it is, and the frame says so in words.
        QVERIFY(page->isBusy());
        QVERIFY(page->hasPending());
        QVERIFY(!page->followsUp());
        QCOMPARE(main->text(), label);
        QVERIFY(!main->isEnabled());
        QVERIFY(page->busyFeedback()->isVisible());
        QVERIFY(!page->busyFeedback()->loadingSignal()->placeholder()->isVisible());
        auto *words = page->busyFeedback()->findChild<TextBlock *>(u"busyText"_s);
        QVERIFY(words);
        QVERIFY(words->isVisible());
        QCOMPARE(words->text(), u"در حال ثبت عملیات…"_s);

        // Its answer is late: from now on the button follows that very request up.
        fixture().portal->clock.advance(std::chrono::seconds(26));
        QVERIFY(!sending.result());
        QVERIFY(page->followsUp());
        QCOMPARE(main->text(), CorporateMutation::followUpLabel());
        QVERIFY(main->isEnabled());
    }

    void aRefusedSaveAnswersWherePressed_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<QString>("refusal"); // what the row does to the form before the save
        QTest::addColumn<QString>("key");     // the field the refusal concerns; empty: none
        QTest::addColumn<QString>("message");
        QTest::newRow("a term that ends before it starts") << Editor::TermEditor << u"endsOn early"_s << u"endsOn"_s
                                                           << u"تاریخ پایان باید پس از تاریخ آغاز باشد."_s;
        QTest::newRow("a project the server refuses") << Editor::ProjectEditor << u"refused"_s << QString()
                                                      << CorporateMutation::refusedText();
        QTest::newRow("an asset without its custodian") << Editor::AssetEditor << u"no custodian"_s << u"custodianId"_s << QString();
        QTest::newRow("an asset without its title") << Editor::AssetEditor << u"no title"_s << u"title"_s
                                                    << u"این فیلد الزامی است."_s;
        QTest::newRow("a metric without its followers") << Editor::MetricEditor << u"no followers"_s << u"followersAtEnd"_s
                                                        << u"این فیلد الزامی است."_s;
        QTest::newRow("a person without a name") << Editor::PersonEditor << u"no name"_s << u"fullName"_s
                                                 << u"این فیلد الزامی است."_s;
    }

    void aRefusedSaveAnswersWherePressed()
    {
        QFETCH(Editor, editor);
        QFETCH(QString, refusal);
        QFETCH(QString, key);
        QFETCH(QString, message);
        // The window the user has: 740 high.
        m_corporate.reset();
        m_corporate = std::make_unique<CorporateFixture>(740);
        signIn(permissionsOf(editor));
        CorporateMutation *page = open(editor);
        auto *form = page->findChild<ContentFields *>();
        QVERIFY(form);
        if (refusal == u"endsOn early"_s)
            form->input(u"endsOn"_s)->dateField()->setText(u"2025-03-20T00:00:00.000Z"_s);
        else if (refusal == u"refused"_s)
            fixture().store().setFault(pathOf(editor), CorporateFault::ReplyFalse);
        else if (refusal == u"no custodian"_s)
            static_cast<CorporateAssetEditor *>(page)->setCustodianMode(AssetCustodianMode::Registered);
        else if (refusal == u"no title"_s)
            form->input(u"title"_s)->textField()->setText(QString());
        else if (refusal == u"no followers"_s)
            form->input(u"followersAtEnd"_s)->textField()->setText(QString());
        else if (refusal == u"no name"_s)
            form->input(u"fullName"_s)->textField()->setText(QString());
        // The layouts run, over a few rounds of events; a form made anew is shown by then.
        test::settleLayouts();

        // The page's own form (not one nested in an input), made anew for another custodian.
        for (ContentFields *each : page->findChildren<ContentFields *>()) {
            bool nested = false;
            for (QWidget *up = each->parentWidget(); up && up != page; up = up->parentWidget())
                nested = nested || qobject_cast<ContentInput *>(up);
            if (!each->isHidden() && !nested)
                form = each;
        }

        // The user has scrolled to the end of the long form and presses its main button.
        QScrollArea *scroll = page->scrollArea();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QAbstractButton *main = page->footer()->mainButton();
        scroll->ensureWidgetVisible(main);
        QCoreApplication::processEvents();
        QVERIFY(test::inView(scroll, main));
        const int pressedAt = test::viewTop(scroll, main);
        QPointer<ContentInput> field = key.isEmpty() ? nullptr : form->input(key);
        QVERIFY(key.isEmpty() || field);
        const bool fieldInView = !field || test::inView(scroll, field);
        dialogs().answer(true); // the person's file asks first
        QTest::mouseClick(main, Qt::LeftButton);
        KORVATH_TRY_VERIFY(!page->isBusy());
        KORVATH_TRY_VERIFY(page->error() || (field && !field->errorText().isEmpty()));
        QCoreApplication::processEvents();
        if (field) {
            // The field says why, and has the keyboard.
            if (!message.isEmpty())
                QCOMPARE(field->errorText(), message);
            QVERIFY(!field->errorText().isEmpty());
            QVERIFY(test::inView(scroll, field));
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QVERIFY2(field->isAncestorOf(focused), focused->metaObject()->className());
        }
        if (page->error()) {
            QCOMPARE(*page->error(), message);
            // Where the user pressed: above the footer's buttons.
            QVERIFY(page->errorFeedback());
            QVERIFY(page->footer()->isAncestorOf(page->errorFeedback()));
            if (fieldInView)
                QVERIFY(test::inView(scroll, page->errorFeedback()));
        }
        // Nothing moved under the pointer, unless the field had to be brought into view.
        if (fieldInView)
            QCOMPARE(test::viewTop(scroll, main), pressedAt);
        QVERIFY(fixture().requestsTo(test::challengeAction).size() <= (refusal == u"refused"_s ? 1 : 0));
    }

    // Pressed with the button near the top of the view (the user scrolled on to the photos
    // below the asset's form), the answer comes below it and shows whole: the button stays where
    // it was pressed.
    void anAnswerBelowAButtonNearTheTopShowsWhole_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("outcome unknown") << int(CorporateFault::ServerErrorAfterApply);
        QTest::newRow("refused") << int(CorporateFault::ReplyFalse);
    }

    void anAnswerBelowAButtonNearTheTopShowsWhole()
    {
        QFETCH(int, fault);
        // The window the user has: 740 high.
        m_corporate.reset();
        m_corporate = std::make_unique<CorporateFixture>(740);
        signIn(permissionsOf(Editor::AssetEditor));
        auto *page = new CorporateAssetEditor(client(), stored(u"assets"_s, u"asset-1"_s));
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        m_corporate->navigator->push(page);
        KORVATH_TRY_COMPARE(decoded.size(), 1);
        QCOMPARE(page->photos().size(), 2);
        test::settleLayouts();
        QScrollArea *scroll = page->scrollArea();
        QAbstractButton *main = page->saveButton();
        scroll->verticalScrollBar()->setValue(main->mapTo(scroll->widget(), QPoint(0, 0)).y() - 40);
        QCoreApplication::processEvents();
        QCOMPARE(test::viewTop(scroll, main), 40);
        const QString path = u"CorporateAssets/Save"_s;
        fixture().store().setFault(path, CorporateFault(fault));
        QTest::mouseClick(main, Qt::LeftButton);
        KORVATH_TRY_VERIFY(page->error() && !page->isBusy());
        QCOMPARE(fixture().requestsTo(path).size(), 1);
        ErrorFeedback *answer = page->errorFeedback();
        QVERIFY(answer);
        QVERIFY(page->footer()->isAncestorOf(answer));
        KORVATH_TRY_VERIFY(test::inView(scroll, answer));
        test::settleLayouts();
        QCOMPARE(test::viewTop(scroll, main), 40);
        QVERIFY(test::viewTop(scroll, answer) > test::viewTop(scroll, main) + main->height());
        QCOMPARE(main->text(), fault == int(CorporateFault::ReplyFalse) ? page->footer()->ownLabel() : CorporateMutation::followUpLabel());
    }
};

KORVATH_TEST_MAIN(CorporateEditorsTest)
#include "corporate_editors_test.moc"

#include "news/survey_form.h"
#include "news/survey_page.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/data_section.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/net/request_id.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/form_text_field.h"
#include "sample_api.h"

#include "await_task.h"
#include "nothing_under_way.h"
#include "portal_fixture.h"
#include "sample_fixture.h"
#include "scripted_dialogs.h"

#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::await;
using korvath::test::PortalFixture;

namespace {

const QString surveyListPath = PortalFixture::api(u"Survey/GetAllSiteSurveys"_s);
const QString surveyPath = PortalFixture::api(u"Survey/GetSiteSurvey"_s);
const QString surveySubmitPath = PortalFixture::api(u"Survey/SubmitResponse"_s);

QJsonObject option(qint64 id, const QString &text, bool allowFreeText = false)
{
    QJsonObject object{{u"id"_s, id}, {u"optionText"_s, text}};
    if (allowFreeText)
        object.insert(u"allowFreeText"_s, true);
    return object;
}

QJsonObject question(qint64 id, int kind, QJsonArray options = {}, QJsonObject extra = {})
{
    extra.insert(u"id"_s, id);
    extra.insert(u"questionType"_s, kind);
    if (!extra.contains(u"questionText"_s))
        extra.insert(u"questionText"_s, u"پرسش %1"_s.arg(id));
    extra.insert(u"options"_s, options);
    return extra;
}

QJsonObject survey(const QJsonArray &questions, QJsonObject extra = {})
{
    extra.insert(u"id"_s, 31);
    if (!extra.contains(u"title"_s))
        extra.insert(u"title"_s, u"نظرسنجی آزمایشی"_s);
    extra.insert(u"questions"_s, questions);
    return extra;
}

const QJsonArray abc{option(1, u"A"_s), option(2, u"B"_s), option(3, u"C"_s)};

void tap(SurveyForm *form, qint64 questionId, int index)
{
    SelectionOption *tile = form->optionTiles(questionId).at(index);
    QTest::mouseClick(tile, Qt::LeftButton);
}

// The keys of the JSON object text in the order written.
QStringList keysInOrder(const QByteArray &text)
{
    QStringList keys;
    int depth = 0;
    static const QRegularExpression key(u"^\"([A-Za-z]+)\":"_s);
    const QString body = QString::fromUtf8(text);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'{' || c == u'[')
            ++depth;
        else if (c == u'}' || c == u']')
            --depth;
        else if (depth == 1 && c == u'"' && (body.at(i - 1) == u'{' || body.at(i - 1) == u',')) {
            const QRegularExpressionMatch match = key.match(body.mid(i));
            if (match.hasMatch())
                keys.append(match.captured(1));
        }
    }
    return keys;
}

} // namespace

class SurveyTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::SampleFixture> m_site;
    PortalFixture *m_fixture = nullptr;
    std::vector<std::unique_ptr<QWidget>> m_widgets;

    SurveyForm *makeForm(const QJsonObject &object)
    {
        auto form = std::make_unique<SurveyForm>(m_fixture->client.get(), object);
        form->resize(460, 1400);
        form->show();
        SurveyForm *shown = form.get();
        m_widgets.push_back(std::move(form));
        return shown;
    }

    void becomeShareholder()
    {
        m_fixture->server.reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                                DevReply::json(QJsonObject{{u"userName"_s, u"reader"_s}, {u"isShareholder"_s, true}}));
        await(m_fixture->client->refreshProfile());
    }

    QJsonObject lastBody() const { return m_fixture->server.requestsTo(surveySubmitPath).last().jsonBody(); }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_site = std::make_unique<test::SampleFixture>(
            test::SampleSetup{.install = devserver::installReaderSamples, .shown = false, .sampleSigns = false});
        m_fixture = m_site->portal.get();
    }

    void cleanup()
    {
        m_widgets.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_site.reset();
    }

    void subtitles_data()
    {
        QTest::addColumn<QJsonObject>("item");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("open") << QJsonObject{{u"description"_s, u"توضیح"_s}} << u"توضیح"_s;
        QTest::newRow("open without description") << QJsonObject{} << QString();
        QTest::newRow("signed in") << QJsonObject{{u"requireLogin"_s, true}, {u"description"_s, u"توضیح"_s}}
                                   << u"ویژهٔ کاربران واردشده"_s;
        QTest::newRow("shareholders before signed in")
            << QJsonObject{{u"requireLogin"_s, true}, {u"shareholdersOnly"_s, true}} << u"ویژهٔ سهامداران"_s;
        QTest::newRow("flag as text") << QJsonObject{{u"requireLogin"_s, u"true"_s}} << QString();
    }

    void subtitles()
    {
        QFETCH(QJsonObject, item);
        QFETCH(QString, subtitle);
        QCOMPARE(SurveyTile::subtitleFor(item), subtitle);
    }

    void listIsLoadedWithTheSession_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in") << true;
    }

    void listIsLoadedWithTheSession()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            m_fixture->signIn();
        PageNavigator navigator;
        auto *list = new SurveyListPage(m_fixture->client.get());
        navigator.setRoot(list);
        navigator.resize(460, 740);
        navigator.show();
        KORVATH_TRY_COMPARE(list->section()->phase(), DataSection::Phase::Loaded);
        const auto request = m_fixture->server.requestsTo(surveyListPath).first();
        QCOMPARE(request.query.queryItemValue(u"platform"_s), u"2"_s);
        QCOMPARE(request.hasHeader("Authorization"), signedIn);

        const QList<SurveyTile *> tiles = list->tiles();
        QCOMPARE(tiles.size(), 3);
        QCOMPARE(tiles.at(0)->subtitle(), u"نظر هواداران دربارهٔ نقل‌وانتقالات فصل"_s);
        QCOMPARE(tiles.at(1)->subtitle(), u"ویژهٔ کاربران واردشده"_s);
        QCOMPARE(tiles.at(2)->subtitle(), u"ویژهٔ سهامداران"_s);

        tiles.at(0)->click();
        QCOMPARE(navigator.depth(), 2);
        auto *page = qobject_cast<SurveyPage *>(navigator.top());
        QVERIFY(page);
        KORVATH_TRY_VERIFY(page->form());
        const auto detail = m_fixture->server.requestsTo(surveyPath).first();
        QCOMPARE(detail.query.queryItemValue(u"id"_s), u"31"_s);
        QCOMPARE(detail.query.queryItemValue(u"platform"_s), u"2"_s);
        QCOMPARE(detail.hasHeader("Authorization"), signedIn);
        QCOMPARE(page->form()->optionTiles(311).size(), 3);
        QCOMPARE(page->form()->nameField() != nullptr, !signedIn);
    }

    void emptyLists_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Null);
        QTest::newRow("empty") << QJsonValue(QJsonArray{});
        QTest::newRow("only other items") << QJsonValue(QJsonArray{1, u"x"_s});
        QTest::newRow("an object") << QJsonValue(QJsonObject{{u"id"_s, 1}});
    }

    void emptyLists()
    {
        QFETCH(QJsonValue, reply);
        m_fixture->server.reply("GET", surveyListPath, DevReply::json(reply));
        SurveyListPage list(m_fixture->client.get());
        KORVATH_TRY_COMPARE(list.section()->phase(), DataSection::Phase::Loaded);
        auto *notice = qobject_cast<PortalNotice *>(list.section()->current());
        QVERIFY(notice);
        QCOMPARE(notice->titleBlock()->text(), u"نظرسنجی فعالی وجود ندارد"_s);
    }

    void gates_data()
    {
        QTest::addColumn<bool>("requireLogin");
        QTest::addColumn<bool>("shareholdersOnly");
        QTest::addColumn<int>("account"); // 0 signed out, 1 signed in, 2 shareholder
        QTest::addColumn<QString>("text");
        const QString signIn = SurveyForm::signInText();
        const QString shareholders = SurveyForm::shareholdersText();
        QTest::newRow("sign-in, signed out") << true << false << 0 << signIn;
        QTest::newRow("sign-in, signed in") << true << false << 1 << QString();
        QTest::newRow("shareholders, signed out") << false << true << 0 << shareholders;
        QTest::newRow("shareholders and sign-in, signed out") << true << true << 0 << signIn;
        QTest::newRow("shareholders, not a shareholder") << true << true << 1 << shareholders;
        QTest::newRow("shareholders, a shareholder") << true << true << 2 << QString();
        QTest::newRow("open, signed out") << false << false << 0 << QString();
    }

    void gates()
    {
        QFETCH(bool, requireLogin);
        QFETCH(bool, shareholdersOnly);
        QFETCH(int, account);
        QFETCH(QString, text);
        if (account >= 1)
            m_fixture->signIn();
        if (account == 2)
            becomeShareholder();
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 1, abc)},
                                           {{u"requireLogin"_s, requireLogin}, {u"shareholdersOnly"_s, shareholdersOnly}}));
        if (text.isEmpty()) {
            QCOMPARE(form->gate(), SurveyForm::Gate::Open);
            QVERIFY(!form->gateText());
            QVERIFY(form->submitButton());
            QCOMPARE(form->nameField() != nullptr, account == 0);
        } else {
            QVERIFY(form->gateText());
            QCOMPARE(form->gateText()->text(), text);
            QVERIFY(!form->submitButton());
            QVERIFY(form->optionTiles(1).isEmpty());
        }
    }

    void signingInOpensTheGate()
    {
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 1, abc)}, {{u"requireLogin"_s, true}}));
        QCOMPARE(form->gate(), SurveyForm::Gate::SignIn);
        m_fixture->signIn();
        KORVATH_TRY_COMPARE(form->gate(), SurveyForm::Gate::Open);
        QVERIFY(form->submitButton());
        QVERIFY(!form->nameField());
    }

    void singleChoiceKeepsOne()
    {
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 1, abc)}));
        tap(form, 1, 0);
        tap(form, 1, 1);
        QCOMPARE(form->selection(1), QList<qint64>{2});
        QVERIFY(!form->optionTiles(1).at(0)->isSelected());
        QVERIFY(form->optionTiles(1).at(1)->isSelected());
        tap(form, 1, 1);
        QVERIFY(form->selection(1).isEmpty());
        QVERIFY(!form->optionTiles(1).at(1)->isSelected());
    }

    void multipleChoiceKeepsTheOrderOfSelection()
    {
        // An unknown kind behaves as multiple choice.
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 2, abc), question(2, 9, abc)}));
        tap(form, 1, 2);
        tap(form, 1, 0);
        QCOMPARE(form->selection(1), (QList<qint64>{3, 1}));
        tap(form, 2, 1);
        tap(form, 2, 0);
        tap(form, 2, 1);
        QCOMPARE(form->selection(2), QList<qint64>{1});
        QVERIFY(form->rankingRows(1).isEmpty());
    }

    void rankingMovesUp()
    {
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 3, abc)}));
        QVERIFY(form->rankingRows(1).isEmpty());
        tap(form, 1, 2);
        tap(form, 1, 0);
        tap(form, 1, 1);
        // The picks are numbered in Persian digits, as every number shown.
        QCOMPARE(form->rankingRows(1), (QStringList{u"۱ C"_s, u"۲ A"_s, u"۳ B"_s}));
        QList<QAbstractButton *> up = form->rankingButtons(1);
        QCOMPARE(up.size(), 3);
        QVERIFY(!up.at(0)->isEnabled());
        QVERIFY(up.at(2)->isEnabled());
        QCOMPARE(up.at(2)->toolTip(), u"اولویت بالاتر"_s);
        up.at(2)->click();
        QCOMPARE(form->rankingRows(1), (QStringList{u"۱ C"_s, u"۲ B"_s, u"۳ A"_s}));
        const QJsonArray options = form->responseBody().value(u"answers"_s).toArray().first()[u"selectedOptions"_s].toArray();
        QCOMPARE(options, (QJsonArray{QJsonObject{{u"surveyQuestionOptionId"_s, 3}, {u"rank"_s, 1}},
                                      QJsonObject{{u"surveyQuestionOptionId"_s, 2}, {u"rank"_s, 2}},
                                      QJsonObject{{u"surveyQuestionOptionId"_s, 1}, {u"rank"_s, 3}}}));
        // Deselecting takes the option out of the ranking.
        tap(form, 1, 1);
        QCOMPARE(form->rankingRows(1), (QStringList{u"۱ C"_s, u"۲ A"_s}));
    }

    void validation_data()
    {
        QTest::addColumn<QJsonObject>("question");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        const QJsonObject required{{u"isRequired"_s, true}, {u"questionText"_s, u"نظر شما"_s}};
        const QString text = u"پاسخ «نظر شما» را وارد کنید."_s;
        const QString count = u"تعداد گزینه‌های «پرسش 1» را بررسی کنید."_s;
        QTest::newRow("required text of spaces") << question(1, 4, {}, required) << QList<int>{} << u"   "_s << text;
        QTest::newRow("required text") << question(1, 4, {}, required) << QList<int>{} << u" خوب "_s << QString();
        QTest::newRow("optional empty text") << question(1, 4) << QList<int>{} << QString() << QString();
        QTest::newRow("required choice, none")
            << question(1, 2, abc, {{u"isRequired"_s, true}}) << QList<int>{} << QString() << count;
        QTest::newRow("optional minimum 2, none")
            << question(1, 2, abc, {{u"minSelect"_s, 2}}) << QList<int>{} << QString() << QString();
        QTest::newRow("optional minimum 2, one")
            << question(1, 2, abc, {{u"minSelect"_s, 2}}) << QList<int>{0} << QString() << count;
        QTest::newRow("optional minimum 2, two")
            << question(1, 2, abc, {{u"minSelect"_s, 2}}) << QList<int>{0, 1} << QString() << QString();
        QTest::newRow("maximum 1, two")
            << question(1, 2, abc, {{u"maxSelect"_s, 1}}) << QList<int>{0, 1} << QString() << count;
        QTest::newRow("required minimum 0, none")
            << question(1, 2, abc, {{u"isRequired"_s, true}, {u"minSelect"_s, 0}}) << QList<int>{} << QString() << count;
    }

    void validation()
    {
        QFETCH(QJsonObject, question);
        QFETCH(QList<int>, taps);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        m_fixture->server.reply("POST", surveySubmitPath, DevReply::json(QJsonValue(true)));
        SurveyForm *form = makeForm(survey(QJsonArray{question}));
        for (int index : std::as_const(taps))
            tap(form, 1, index);
        if (FormTextField *field = form->answerField(1))
            field->setText(answer);
        form->submitButton()->click();
        if (message.isEmpty()) {
            KORVATH_TRY_VERIFY(form->isSent());
            QCOMPARE(int(m_fixture->server.requestCount(surveySubmitPath)), 1);
            QCOMPARE(form->message(), u"پاسخ شما ثبت شد."_s);
        } else {
            QCOMPARE(form->message(), message);
            QVERIFY(!form->isSending());
            // Whatever the press started has ended, and nothing went out.
            QVERIFY(test::waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get()}));
            QCOMPARE(int(m_fixture->server.requestCount(surveySubmitPath)), 0);
        }
    }

    void validationStopsAtTheFirstProblem()
    {
        SurveyForm *form = makeForm(survey(QJsonArray{
            question(1, 2, abc, {{u"isRequired"_s, true}, {u"questionText"_s, u"اول"_s}}),
            question(2, 4, {}, {{u"isRequired"_s, true}, {u"questionText"_s, u"دوم"_s}})}));
        form->submitButton()->click();
        const QString first = u"تعداد گزینه‌های «اول» را بررسی کنید."_s;
        QCOMPARE(form->message(), first);
        // The question refused says so under itself; the next one in error waits its turn.
        QCOMPARE(form->problemShown(1), first);
        QCOMPARE(form->problemShown(2), QString());
        // Mended, it says nothing more.
        tap(form, 1, 0);
        QCOMPARE(form->problemShown(1), QString());
        form->submitButton()->click();
        const QString second = u"پاسخ «دوم» را وارد کنید."_s;
        QCOMPARE(form->message(), second);
        QCOMPARE(form->problemShown(2), second);
        QCOMPARE(form->problemShown(1), QString());
        // Taken back, the first answer is not refused again until the next press.
        tap(form, 1, 0);
        QCOMPARE(form->problemShown(1), QString());
        form->answerField(2)->setText(u"خوب"_s);
        QCOMPARE(form->problemShown(2), QString());
    }

    void anonymousAnswersCarryTheRunsToken()
    {
        const QJsonObject sample = m_site->samples->readSample(u"reader/surveys.json"_s)->array().first().toObject();
        SurveyForm *first = makeForm(sample);
        first->nameField()->setText(u"  رضا  "_s);
        tap(first, 311, 1);
        tap(first, 312, 3);
        first->noteField(3124)->setText(u"  دروازه‌بان ذخیره  "_s);
        tap(first, 313, 2);
        tap(first, 313, 0);
        first->answerField(314)->setText(u"  بیشتر جوان‌ها را ببینید "_s);
        first->submitButton()->click();
        KORVATH_TRY_VERIFY(first->isSent());

        const auto request = m_fixture->server.requestsTo(surveySubmitPath).first();
        QVERIFY(!request.hasHeader("Authorization"));
        const QJsonObject body = request.jsonBody();
        const QJsonObject expected{
            {u"surveyId"_s, 31},
            {u"platform"_s, 2},
            {u"anonymousToken"_s, SurveyForm::anonymousToken()},
            {u"respondentName"_s, u"رضا"_s},
            {u"answers"_s,
             QJsonArray{
                 QJsonObject{{u"surveyQuestionId"_s, 311},
                             {u"selectedOptions"_s, QJsonArray{QJsonObject{{u"surveyQuestionOptionId"_s, 3112}}}}},
                 QJsonObject{{u"surveyQuestionId"_s, 312},
                             {u"selectedOptions"_s, QJsonArray{QJsonObject{{u"surveyQuestionOptionId"_s, 3124},
                                                                           {u"otherText"_s, u"دروازه‌بان ذخیره"_s}}}}},
                 QJsonObject{{u"surveyQuestionId"_s, 313},
                             {u"selectedOptions"_s, QJsonArray{QJsonObject{{u"surveyQuestionOptionId"_s, 3133}, {u"rank"_s, 1}},
                                                               QJsonObject{{u"surveyQuestionOptionId"_s, 3131}, {u"rank"_s, 2}}}}},
                 QJsonObject{{u"surveyQuestionId"_s, 314}, {u"freeTextAnswer"_s, u"بیشتر جوان‌ها را ببینید"_s}}}}};
        QCOMPARE(body, expected);
        static const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QVERIFY(form.match(body.value(u"anonymousToken"_s).toString()).hasMatch());

        // Another survey of the same run, without a name: the same token, an empty name.
        QJsonObject other = sample;
        other.insert(u"id"_s, 31);
        SurveyForm *second = makeForm(other);
        tap(second, 311, 0);
        tap(second, 313, 0);
        second->submitButton()->click();
        KORVATH_TRY_VERIFY(second->isSent());
        QCOMPARE(lastBody().value(u"anonymousToken"_s), body.value(u"anonymousToken"_s));
        QCOMPARE(lastBody().value(u"respondentName"_s), QJsonValue(QString()));

        // The keys go out in the documented order.
        QCOMPARE(keysInOrder(request.body),
                 (QStringList{u"surveyId"_s, u"platform"_s, u"anonymousToken"_s, u"respondentName"_s, u"answers"_s}));
    }

    void signedInAnswersCarryTheToken()
    {
        m_fixture->signIn();
        m_fixture->server.reply("POST", surveySubmitPath, DevReply::json(QJsonObject{{u"accepted"_s, true}}));
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 1, abc)}, {{u"requireLogin"_s, true}}));
        tap(form, 1, 0);
        form->submitButton()->click();
        KORVATH_TRY_VERIFY(form->isSent());
        const auto request = m_fixture->server.requestsTo(surveySubmitPath).first();
        QVERIFY(request.hasHeader("Authorization"));
        const QJsonObject body = request.jsonBody();
        QVERIFY(!body.contains(u"anonymousToken"_s));
        QVERIFY(!body.contains(u"respondentName"_s));
        QCOMPARE(body.keys(), (QStringList{u"answers"_s, u"platform"_s, u"surveyId"_s}));
    }

    void notesGoOnlyWithSelectedOptions()
    {
        SurveyForm *form = makeForm(survey(QJsonArray{
            question(1, 2, QJsonArray{option(1, u"A"_s, true), option(2, u"B"_s, true), option(3, u"C"_s, true)})}));
        QVERIFY(!form->noteField(1));
        tap(form, 1, 0);
        QVERIFY(form->noteField(1));
        QCOMPARE(form->noteField(1)->label(), u"توضیح گزینه"_s);
        form->noteField(1)->setText(u"یادداشت"_s);
        tap(form, 1, 1);
        form->noteField(2)->setText(u"   "_s);
        tap(form, 1, 2);
        form->noteField(3)->setText(u"حذف می‌شود"_s);
        tap(form, 1, 2);
        QVERIFY(!form->noteField(3));
        QCOMPARE(form->responseBody().value(u"answers"_s).toArray().first()[u"selectedOptions"_s].toArray(),
                 (QJsonArray{QJsonObject{{u"surveyQuestionOptionId"_s, 1}, {u"otherText"_s, u"یادداشت"_s}},
                             QJsonObject{{u"surveyQuestionOptionId"_s, 2}}}));
        // Selected again, the option shows the note it kept.
        tap(form, 1, 2);
        QCOMPARE(form->noteField(3)->text(), u"حذف می‌شود"_s);
    }

    void sentIsFinal()
    {
        m_fixture->server.reply("POST", surveySubmitPath, DevReply::json(QJsonValue(true)).withGate(u"answer"_s));
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 1, abc)}));
        tap(form, 1, 0);
        form->submitButton()->click();
        QVERIFY(form->isSending());
        QCOMPARE(form->submitButton()->text(), u"در حال ثبت…"_s);
        QVERIFY(!form->submitButton()->isEnabled());
        QVERIFY(!form->optionTiles(1).first()->isInteractive());
        await(form->send());
        KORVATH_TRY_COMPARE(int(m_fixture->server.requestCount(surveySubmitPath)), 1);
        m_fixture->server.releaseGate(u"answer"_s);
        KORVATH_TRY_VERIFY(form->isSent());
        QCOMPARE(form->submitButton()->text(), u"پاسخ ثبت شد"_s);
        QVERIFY(!form->submitButton()->isEnabled());
        QVERIFY(!form->nameField()->isEnabled());
        QVERIFY(!form->optionTiles(1).first()->isInteractive());
        QCOMPARE(form->message(), u"پاسخ شما ثبت شد."_s);
        await(form->send());
        QCOMPARE(int(m_fixture->server.requestCount(surveySubmitPath)), 1);
    }

    void failureLeavesTheFormReady_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << DevReply::failure(u"این نظرسنجی بسته شده است."_s) << u"این نظرسنجی بسته شده است."_s;
        QTest::newRow("outcome unknown") << DevReply::empty(500) << u"پاسخ سرور در دسترس نیست؛ دوباره تلاش کنید."_s;
    }

    void failureLeavesTheFormReady()
    {
        QFETCH(DevReply, reply);
        QFETCH(QString, message);
        m_fixture->server.replyOnce("POST", surveySubmitPath, reply);
        m_fixture->server.reply("POST", surveySubmitPath, DevReply::json(QJsonValue(true)));
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 1, abc)}));
        tap(form, 1, 0);
        form->submitButton()->click();
        KORVATH_TRY_VERIFY(!form->isSending());
        QCOMPARE(form->message(), message);
        QVERIFY(!form->isSent());
        QVERIFY(form->submitButton()->isEnabled());
        QCOMPARE(form->submitButton()->text(), u"ثبت پاسخ"_s);
        QVERIFY(form->optionTiles(1).first()->isInteractive());
        form->submitButton()->click();
        KORVATH_TRY_VERIFY(form->isSent());
        QCOMPARE(int(m_fixture->server.requestCount(surveySubmitPath)), 2);
    }

    // The sample's open survey: single choice 311, multiple choice 312 (a note under 3124),
    // ranking 313 and free text 314, with the name field of a reader not signed in.
    void answersAskBeforeThePageIsLeft_data()
    {
        QTest::addColumn<QByteArray>("edit");
        QTest::newRow("a choice ticked") << QByteArray("choice");
        QTest::newRow("an option ranked") << QByteArray("ranking");
        QTest::newRow("an answer typed") << QByteArray("answer");
        QTest::newRow("a name typed") << QByteArray("name");
    }

    void answersAskBeforeThePageIsLeft()
    {
        QFETCH(QByteArray, edit);
        test::ScriptedDialogs dialogs;
        PageNavigator navigator;
        navigator.setRoot(new QWidget);
        auto *page = new SurveyPage(m_fixture->client.get(), QJsonObject{{u"id"_s, 31}, {u"title"_s, u"نظرسنجی"_s}});
        navigator.push(page);
        navigator.resize(460, 1400);
        navigator.show();
        KORVATH_TRY_VERIFY(page->form());
        SurveyForm *form = page->form();
        // Done, then undone the way a reader would undo it.
        auto change = [&](bool done) {
            if (edit == "choice")
                tap(form, 312, 1);
            else if (edit == "ranking")
                tap(form, 313, 2);
            else if (edit == "answer")
                form->answerField(314)->setText(done ? u"بیشتر جوان‌ها را ببینید"_s : u"  "_s);
            else
                form->nameField()->setText(done ? u"رضا"_s : QString());
        };
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        change(true);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        dialogs.answer(false);
        QVERIFY(navigator.goBack());
        KORVATH_TRY_COMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests.first().message, PageNavigator::unsavedChangesQuestion());
        KORVATH_TRY_COMPARE(dialogs.pendingAnswers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(navigator.top(), static_cast<QWidget *>(page));
        QCOMPARE(page->form(), form);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        change(false);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        QVERIFY(navigator.goBack());
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(dialogs.requests.size(), 1);
    }

    void sentAnswersAskNothing()
    {
        test::ScriptedDialogs dialogs;
        PageNavigator navigator;
        navigator.setRoot(new QWidget);
        auto *page = new SurveyPage(m_fixture->client.get(), QJsonObject{{u"id"_s, 31}, {u"title"_s, u"نظرسنجی"_s}});
        navigator.push(page);
        KORVATH_TRY_VERIFY(page->form());
        SurveyForm *form = page->form();
        tap(form, 311, 0);
        tap(form, 313, 0);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        form->submitButton()->click();
        KORVATH_TRY_VERIFY(form->isSent());
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        QVERIFY(navigator.goBack());
        QCOMPARE(navigator.depth(), 1);
        QVERIFY(dialogs.requests.isEmpty());
    }

    void freeTextIsWrittenRightToLeft()
    {
        SurveyForm *form = makeForm(survey(QJsonArray{question(1, 4)}));
        QPlainTextEdit *edit = form->answerField(1)->textEdit();
        edit->setFocus();
        for (QChar c : u"جوان‌ها را"_s)
            QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(edit->toPlainText(), u"جوان‌ها را"_s);
        // The first letter stands at the right edge, the text runs leftwards from it.
        const int start = edit->cursorRect(QTextCursor(edit->document())).x();
        QVERIFY2(start > edit->viewport()->width() - 20, qPrintable(QString::number(start)));
    }

    void requestIdsHaveTheVersionFourForm()
    {
        static const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        for (int i = 0; i < 100; ++i)
            QVERIFY(form.match(newRequestId()).hasMatch());
        QCOMPARE(SurveyForm::anonymousToken(), SurveyForm::anonymousToken());
    }
};

KORVATH_TEST_MAIN(SurveyTest)
#include "survey_test.moc"

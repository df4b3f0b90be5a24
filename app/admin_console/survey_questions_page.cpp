/*
 * Loads one survey's questions, shows them in a collection editor and sends the whole list back in
 * one write. A good load replaces m_questions, and refreshBody then builds a new editor over that
 * list; the unsaved-edits snapshot and the save body both read it. Saving needs a successful load
 * and an editor whose items pass validation, which includes the check that a question's selection
 * bounds can be met. Network calls outlast a single turn of the event loop, so their callbacks
 * hold weak pointers to what may be gone by then.
 */
#include "admin_console/survey_questions_page.h"

#include "admin_console/admin_console_endpoints.h"
#include "admin_console/content_collection.h"
#include "admin_console/content_resource.h"
#include "admin_console/content_slot.h"
#include "admin_console/editor_footer.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "admin_console/reply_values.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A question of options that nobody could answer: at least more than may be chosen, or more
// than it offers (a single choice offers one at most). A free-text question has no bounds.
std::optional<ContentRefusal> answerableQuestion(const ValueMap &question)
{
    // A missing type counts as 1, the field's own default, so such a question is checked as a
    // single choice. Type 4 leaves here, before its bounds are looked at.
    if (ContentSlot::wholeNumber(question.value(u"questionType"_s)).value_or(1) == 4)
        return std::nullopt;
    const std::optional<qint64> least = ContentSlot::wholeNumber(question.value(u"minSelect"_s));
    const std::optional<qint64> most = ContentSlot::wholeNumber(question.value(u"maxSelect"_s));
    // Bounds are compared only when both are set: a least of 3 with a most of 2 is refused at
    // maxSelect, while a least of 3 alone goes on to the count of options.
    if (least && most && *least > *most)
        return ContentRefusal{u"maxSelect"_s, SurveyQuestionsPage::boundsText()};
    const std::optional<ValueList> options = question.value(u"options"_s).list();
    qint64 offered = options ? qint64(options->size()) : 0;
    // A single choice with five options still offers 1, so a least of 2 is refused there, while a
    // multiple choice with the same options accepts it. With no options the count stays 0 and a
    // least of 1 is refused.
    if (ContentSlot::wholeNumber(question.value(u"questionType"_s)).value_or(1) == 1)
        offered = qMin<qint64>(offered, 1);
    if (least && *least > offered)
        return ContentRefusal{u"minSelect"_s, SurveyQuestionsPage::choicesText(offered)};
    return std::nullopt;
}

} // namespace

QString SurveyQuestionsPage::boundsText()
{
    return u"حداکثر انتخاب باید دست‌کم برابر حداقل انتخاب باشد."_s;
}

QString SurveyQuestionsPage::choicesText(qint64 offered)
{
    return u"حداقل انتخاب از شمار گزینه‌های قابل انتخاب ("_s + persianNumber(offered) + u") بیشتر است."_s;
}

const ContentField &SurveyQuestionsPage::questionsField()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid for the editors made from it. The keys are the member names of the questions'
    // JSON; answerableQuestion reads several of them by the same spelling, so a renamed key must
    // change in both places.
    static const ContentField field{
        .key = u"questions"_s,
        .label = u"پرسش"_s,
        .kind = u"collection"_s,
        .fields = {
            {.key = u"questionText"_s, .label = u"پرسش"_s, .required = true, .maxLength = 1000},
            {.key = u"questionType"_s,
             .label = u"نوع پاسخ"_s,
             .kind = u"choice"_s,
             .choices = {{1, u"تک‌انتخابی"_s}, {2, u"چندانتخابی"_s}, {3, u"رتبه‌بندی"_s}, {4, u"متنی"_s}},
             .defaultValue = 1},
            {.key = u"freeTextInputType"_s,
             .label = u"نوع متن"_s,
             .kind = u"choice"_s,
             .choices = {{1, u"متن"_s}, {2, u"متن چندخطی"_s}, {3, u"عدد"_s}, {4, u"ایمیل"_s}, {5, u"موبایل"_s},
                         {6, u"تاریخ"_s}, {7, u"پیوند"_s}},
             .defaultValue = 1},
            {.key = u"order"_s, .label = u"ترتیب"_s, .kind = u"number"_s, .defaultValue = 0},
            {.key = u"isRequired"_s, .label = u"الزامی"_s, .kind = u"bool"_s},
            {.key = u"minSelect"_s, .label = u"حداقل انتخاب"_s, .kind = u"number"_s},
            {.key = u"maxSelect"_s, .label = u"حداکثر انتخاب"_s, .kind = u"number"_s},
            {.key = u"correctAnswerText"_s, .label = u"پاسخ صحیح متنی"_s, .maxLength = 1000},
            {.key = u"options"_s,
             .label = u"گزینه‌ها"_s,
             .kind = u"collection"_s,
             .fields = {{.key = u"optionText"_s, .label = u"متن گزینه"_s, .required = true, .maxLength = 500},
                        {.key = u"description"_s, .label = u"توضیح"_s, .kind = u"long"_s, .maxLength = 1000},
                        {.key = u"order"_s, .label = u"ترتیب"_s, .kind = u"number"_s, .defaultValue = 0},
                        {.key = u"allowFreeText"_s, .label = u"پاسخ آزاد"_s, .kind = u"bool"_s},
                        {.key = u"isCorrect"_s, .label = u"پاسخ صحیح"_s, .kind = u"bool"_s}}},
        },
        .itemCheck = answerableQuestion,
    };
    return field;
}

SurveyQuestionsPage::SurveyQuestionsPage(PortalClient *client, qint64 surveyId, QWidget *parent)
    : ConsolePage(client, u"پرسش‌های پرسش‌نامه"_s, parent), m_surveyId(surveyId)
{
    setRetry([this] { load(); });
    // The snapshot is empty until an editor exists, then it is the compact JSON of the list. The
    // guard is made before start() because refreshBody resets it.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        return m_collection ? QJsonDocument(m_questions.toJson()).toJson(QJsonDocument::Compact) : QByteArray();
    });
    start();
}

ContentCollection *SurveyQuestionsPage::collection() const
{
    return m_collection;
}

void SurveyQuestionsPage::load()
{
    QPointer<PortalClient> client(api());
    const QString id = QString::number(m_surveyId);
    // Until a read succeeds there is nothing that may be saved over the survey's questions.
    m_loadFailed = true;
    runLoad(
        [client, id]() -> QCoro::Task<QJsonValue> {
            // The client is held weakly and tested when the read runs; if it is gone, the load
            // fails like any other instead of using a dead pointer.
            if (!client)
                throw PortalFailure(invalidReplyText());
            const QueryItems query{{u"surveyId"_s, id}};
            co_return co_await client->read(admin_console::endpoints::surveyQuestions, query);
        },
        [this](const QJsonValue &reply) {
            const QList<QJsonObject> rows = contentRows(reply);
            ValueList questions;
            for (const QJsonObject &row : rows)
                questions.append(ContentValue(ValueMap::fromJson(row)));
            // The list is replaced only here, after a good reply, so a failed reload leaves the
            // earlier questions on the page while m_loadFailed keeps them from being saved.
            m_questions = questions;
            m_loadFailed = false;
        },
        u"پرسش‌ها دریافت نشد."_s, false);
}

OrderedJson SurveyQuestionsPage::saveBody() const
{
    // Each question keeps its own members in their order; "order" becomes its position.
    OrderedJson questions = OrderedJson::array();
    for (qsizetype position = 0; position < m_questions.size(); ++position) {
        OrderedJson question = m_questions.at(position).toOrderedJson();
        // An entry that is not an object becomes an empty one, so it can take an "order" and the
        // later questions keep their positions.
        if (!question.is_object())
            question = OrderedJson::object();
        // Overwrites whatever order was loaded: questions that came with 5, 5 and 9 are sent as 0,
        // 1 and 2. The "order" of the options inside a question is left as it is.
        question["order"] = qint64(position);
        questions.push_back(std::move(question));
    }
    OrderedJson body = OrderedJson::object();
    body["surveyId"] = m_surveyId;
    body["questions"] = std::move(questions);
    return body;
}

QCoro::Task<> SurveyQuestionsPage::save()
{
    if (m_loadFailed || !m_collection)
        co_return;
    // A question nobody could answer is not saved (one read that way from the server included).
    if (!m_collection->validate()) {
        showRefusal();
        refuseAt(m_collection);
        co_return;
    }
    QPointer<SurveyQuestionsPage> self(this);
    // The body is built before the first wait, so it holds the list as it was when validation
    // passed.
    OrderedJson body = saveBody();
    Success close = then([self](const QJsonValue &) {
        if (self)
            self->closeAfterWrite();
    });
    co_await mutateOrdered(Permission::surveysEdit, admin_console::endpoints::saveSurveyQuestions, std::move(body), close);
}

QWidget *SurveyQuestionsPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The editor has a column of its own above the footer, so refreshBody can swap it without
    // moving the footer.
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_column);
    EditorFooter *footer = makeFooter(u"ذخیرهٔ پرسش‌ها"_s, QString(), QString());
    m_save = footer->mainButton();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
    column->addWidget(footer);
    return body;
}

void SurveyQuestionsPage::refreshBody()
{
    // A good reload replaces the list: the editor is made anew over it.
    if (!m_collection || !m_collection->items().sameAs(m_questions)) {
        if (m_collection) {
            // deleteLater acts only when control is back in the event loop, so the old editor is
            // hidden first and is not seen beside the new one.
            m_collection->hide();
            m_collection->deleteLater();
        }
        m_collection = new ContentCollection(api(), questionsField(), m_questions, !isBusy());
        m_column->addWidget(m_collection);
        // Reset comes after the new editor is set, since the snapshot is empty without one; the
        // loaded list is then what later edits are measured against.
        m_edits->reset();
    }
    m_collection->setFormEnabled(!isBusy());
    m_save->setEnabled(!isBusy() && !isUncertain() && !m_loadFailed);
}

} // namespace korvath

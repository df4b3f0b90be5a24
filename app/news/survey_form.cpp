/*
 * Shows one survey as a form, or as a line of text while a gate keeps it closed, and submits the
 * answers. The answers live in hashes keyed by question or option id, apart from the widgets, so
 * rebuild() can discard the widgets when the gate or sign-in changes and fill new ones from what
 * was entered. An edit goes into the hashes first, and the ranking rows, shown problems and
 * unsaved-edits check are then derived from them. send() validates and posts from the same hashes,
 * and refresh() brings the button, the inputs and the message in line with the outcome.
 */
#include "news/survey_form.h"

#include "core/kit/accessibility.h"
#include "core/kit/field_message.h"
#include "core/kit/form_refusal.h"
#include "core/kit/request_state.h"
#include "core/text/json_values.h"
#include "core/kit/kit_buttons.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/request_id.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/form_text_field.h"
#include "core/kit/unsaved_edits.h"
#include "news/news_endpoints.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Entries that are not objects, or whose id is not a whole number, are dropped, because answers,
// notes and tiles are all keyed by that id. A value that is not an array gives an empty list.
QList<QJsonObject> objectsOf(const QJsonValue &list)
{
    QList<QJsonObject> objects;
    const QJsonArray entries = list.toArray();
    for (const QJsonValue &entry : entries) {
        if (entry.isObject() && jsonWholeNumber(entry.toObject().value(u"id"_s)))
            objects.append(entry.toObject());
    }
    return objects;
}

// A missing, fractional or out-of-range type falls back to multiple choice: 4 gives FreeText,
// while 0 and 5 both give Multiple.
int questionKindOf(const QJsonObject &question)
{
    const std::optional<qint64> code = jsonWholeNumber(question.value(u"questionType"_s));
    return code && *code >= 1 && *code <= 4 ? int(*code) : int(SurveyForm::Kind::Multiple);
}

// The value must be the JSON literal true. The number 1, the text "true" and a missing member all
// count as false.
bool isTrue(const QJsonValue &value)
{
    return value == QJsonValue(true);
}

// Text made of blanks alone counts as none, which spares the callers an empty description line.
// Other text comes back untrimmed.
QString nonEmptyText(const QJsonValue &value)
{
    return jsonTextForm(value).trimmed().isEmpty() ? QString() : jsonTextForm(value);
}

} // namespace

QString SurveyForm::anonymousToken()
{
    static const QString token = newRequestId();
    return token;
}

QString SurveyForm::signInText()
{
    return u"برای شرکت در این نظرسنجی وارد حساب کاربری شوید."_s;
}

QString SurveyForm::shareholdersText()
{
    return u"این نظرسنجی ویژهٔ سهامداران است."_s;
}

SurveyForm::SurveyForm(PortalClient *client, QJsonObject survey, QWidget *parent)
    : QWidget(parent), m_client(client), m_survey(std::move(survey)), m_root(new QVBoxLayout(this))
{
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_questions = objectsOf(m_survey.value(u"questions"_s));
    if (client)
        connect(client, &PortalGateway::changed, this, &SurveyForm::followClient);
    // Made before rebuild(), because the change handlers of the fields built there call
    // m_edits->check().
    m_edits = new UnsavedEdits(this, [this] { return answersSnapshot(); });
    rebuild();
}

SurveyForm::~SurveyForm() = default;

// Sign-in is tested first, so a survey with both conditions asks a signed-out user to sign in.
// With shareholdersOnly, a missing client or profile counts as not being a shareholder and keeps
// the form closed.
SurveyForm::Gate SurveyForm::currentGate() const
{
    const bool signedIn = m_client && m_client->signedIn();
    if (isTrue(m_survey.value(u"requireLogin"_s)) && !signedIn)
        return Gate::SignIn;
    if (isTrue(m_survey.value(u"shareholdersOnly"_s))) {
        const bool shareholder = m_client && m_client->profile() && isTrue(m_client->profile()->value(u"isShareholder"_s));
        if (!shareholder)
            return Gate::Shareholders;
    }
    return Gate::Open;
}

// Rebuilding replaces every input, so it is done just when something the form depends on has
// changed. The gate alone is not enough: an open survey stays open on sign-in, but its name field
// has to go.
void SurveyForm::followClient()
{
    const bool signedIn = m_client && m_client->signedIn();
    if (currentGate() != m_gate || signedIn != m_signedIn)
        rebuild();
}

void SurveyForm::rebuild()
{
    // deleteLater() keeps the old widgets alive until control is back in the event loop, so they
    // are taken out of the layout and hidden now; otherwise they could show beside the new ones.
    if (m_content) {
        m_root->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    // These all point into the discarded content and must be reset before anything reads them. The
    // selections, answers, notes and name are left alone, which is how they survive a rebuild.
    m_views.clear();
    m_name = nullptr;
    m_gateText = nullptr;
    m_messageBox = nullptr;
    m_messageText = nullptr;
    m_submit = nullptr;
    m_inputs = nullptr;

    m_gate = currentGate();
    m_signedIn = m_client && m_client->signedIn();
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_gate != Gate::Open) {
        m_gateText = new TextBlock(m_gate == Gate::SignIn ? signInText() : shareholdersText());
        m_gateText->setTextStyle(currentTheme().bodyLarge);
        column->addWidget(m_gateText);
    } else {
        buildForm(column);
    }
    m_root->addWidget(m_content);
    // Needed after a gate's text too, where it does nothing. For a form rebuilt during or after a
    // submission it locks the new inputs again and restores the message.
    refresh();
}

void SurveyForm::buildForm(QVBoxLayout *column)
{
    auto *title = new TextBlock(jsonTextForm(m_survey.value(u"title"_s)));
    title->setTextStyle(currentTheme().titleLarge);
    column->addWidget(title);
    const QString description = nonEmptyText(m_survey.value(u"description"_s));
    if (!description.isEmpty()) {
        auto *text = new TextBlock(description);
        text->setTextStyle(currentTheme().bodyMedium);
        text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        column->addWidget(text);
    }
    column->addSpacing(24);

    m_inputs = new QWidget;
    auto *inputs = new QVBoxLayout(m_inputs);
    inputs->setContentsMargins(0, 0, 0, 0);
    inputs->setSpacing(0);
    // The name is asked for under the same condition on which responseText() adds it to the body.
    if (!m_signedIn) {
        m_name = new FormTextField(u"نام شما"_s);
        m_name->setMaxLength(100);
        m_name->setTextDirection(Qt::RightToLeft);
        // Set before the signal is connected, so restoring the kept name does not run the edit
        // handler.
        m_name->setText(m_nameText);
        connect(m_name, &FormTextField::textChanged, this, [this](const QString &text) {
            m_nameText = text;
            m_edits->check();
        });
        inputs->addWidget(m_name);
        inputs->addSpacing(24);
    }
    m_views.reserve(m_questions.size());
    // The list is filled before any block is built, as buildQuestion() works on a reference into
    // it and growth could move the entries.
    for (const QJsonObject &question : std::as_const(m_questions)) {
        QuestionView view;
        view.question = question;
        view.id = jsonWholeNumber(question.value(u"id"_s)).value_or(0);
        view.kind = questionKindOf(question);
        m_views.append(view);
    }
    for (QuestionView &view : m_views) {
        view.block = buildQuestion(view);
        inputs->addWidget(view.block);
        inputs->addSpacing(28);
    }
    column->addWidget(m_inputs);

    m_messageText = new TextBlock;
    m_messageText->setTextStyle(currentTheme().bodyMedium);
    m_messageText->setColor([](const Theme &theme) { return theme.colors.primary; });
    m_messageBox = new QWidget;
    auto *messageLayout = new QVBoxLayout(m_messageBox);
    messageLayout->setContentsMargins(0, 0, 0, 12);
    messageLayout->addWidget(m_messageText);
    m_messageBox->hide();
    column->addWidget(m_messageBox);

    m_submit = new FilledButton(u"ثبت پاسخ"_s);
    column->addWidget(m_submit);
    // The task is dropped on purpose of the connection's form: a QCoro coroutine starts at once
    // and runs on without its Task object, so send() itself has to cope with the form being
    // deleted meanwhile.
    connect(m_submit, &QAbstractButton::clicked, this, [this] { send(); });
}

QWidget *SurveyForm::buildQuestion(QuestionView &view)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool required = isTrue(view.question.value(u"isRequired"_s));
    auto *heading = new TextBlock(jsonTextForm(view.question.value(u"questionText"_s)) + (required ? u" *"_s : QString()));
    heading->setTextStyle(TextStyle{16, QFont::Bold, 1.6});
    column->addWidget(heading);
    const QString description = nonEmptyText(view.question.value(u"description"_s));
    if (!description.isEmpty()) {
        auto *text = new TextBlock(description);
        text->setTextStyle(TextStyle{12, QFont::Normal, 1.6});
        text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        column->addWidget(text);
    }
    column->addSpacing(12);

    // The handlers capture this id and find the view through viewOf(), so none of them holds a
    // pointer into m_views, which rebuild() clears.
    const qint64 questionId = view.id;
    if (view.kind == int(Kind::FreeText)) {
        view.answer = new FormTextField(u"پاسخ شما"_s, 4);
        view.answer->setMaxLength(4000);
        view.answer->setTextDirection(Qt::RightToLeft);
        view.answer->setText(m_answers.value(questionId));
        connect(view.answer, &FormTextField::textChanged, this, [this, questionId](const QString &text) {
            // Stored first, since recheck() and the snapshot behind m_edits read m_answers and not
            // the field.
            m_answers.insert(questionId, text);
            recheck(questionId);
            m_edits->check();
        });
        column->addWidget(view.answer);
        return block;
    }

    // An entry from before a rebuild is kept, so the earlier choices come back on the new tiles.
    if (!m_selections.contains(questionId))
        m_selections.insert(questionId, {});
    view.options = new QWidget;
    view.optionsLayout = new QVBoxLayout(view.options);
    view.optionsLayout->setContentsMargins(0, 0, 0, 0);
    view.optionsLayout->setSpacing(8);
    const QList<QJsonObject> options = objectsOf(view.question.value(u"options"_s));
    for (const QJsonObject &option : options) {
        const qint64 optionId = jsonWholeNumber(option.value(u"id"_s)).value_or(0);
        SelectionOption::Options extras;
        const QString optionDescription = nonEmptyText(option.value(u"description"_s));
        if (!optionDescription.isEmpty())
            extras.description = optionDescription;
        auto *tile = new SelectionOption(
            jsonTextForm(option.value(u"optionText"_s)), false,
            [this, questionId, optionId](bool selected) { toggle(questionId, optionId, selected); }, extras);
        // buildOptions() reads this property to match a tile with the ids in m_selections.
        tile->setProperty("optionId", optionId);
        view.optionsLayout->addWidget(tile);
        view.tiles.append(tile);
        // The field exists from the start and is merely hidden while its option is not selected.
        // Its text stays in m_notes, so choosing the option again brings the note back.
        if (isTrue(option.value(u"allowFreeText"_s))) {
            auto *note = new FormTextField(u"توضیح گزینه"_s);
            note->setMaxLength(1000);
            note->setTextDirection(Qt::RightToLeft);
            note->setText(m_notes.value(optionId));
            connect(note, &FormTextField::textChanged, this, [this, optionId](const QString &text) {
                m_notes.insert(optionId, text);
                m_edits->check();
            });
            view.optionsLayout->addWidget(note);
            view.notes.insert(optionId, note);
        }
    }
    column->addWidget(view.options);
    view.problem = fieldMessageLine();
    column->addWidget(view.problem);
    // The tiles were made unselected and the notes visible by default; this call sets both from
    // the stored selection and adds the ranking rows.
    buildOptions(view);
    return block;
}

// Brings the tiles, the note fields and the ranking rows in line with the selection.
void SurveyForm::buildOptions(QuestionView &view)
{
    const QList<qint64> selected = m_selections.value(view.id);
    for (SelectionOption *tile : std::as_const(view.tiles))
        tile->setSelected(selected.contains(tile->property("optionId").toLongLong()));
    for (auto note = view.notes.cbegin(); note != view.notes.cend(); ++note)
        note.value()->setVisible(selected.contains(note.key()));
    if (view.kind != int(Kind::Ranking))
        return;

    // The ranking rows are made anew; the old ones go once their events are done.
    if (view.ranking) {
        view.optionsLayout->removeWidget(view.ranking);
        view.ranking->hide();
        view.ranking->deleteLater();
        view.ranking = nullptr;
    }
    // Emptied before the early return below, so that rankingButtons() does not hand out buttons
    // waiting for deletion once nothing is selected.
    view.rankButtons.clear();
    view.rankRows.clear();
    if (selected.isEmpty())
        return;

    view.ranking = new QWidget;
    auto *rows = new QVBoxLayout(view.ranking);
    rows->setContentsMargins(0, 8, 0, 0);
    rows->setSpacing(4);
    auto *captionText = new TextBlock(u"اولویت گزینه‌های انتخاب‌شده"_s);
    TextStyle captionStyle = currentTheme().bodyMedium;
    captionStyle.weight = QFont::Bold;
    captionText->setTextStyle(captionStyle);
    rows->addWidget(captionText);

    // The rows follow the order of selection, not of the options, so the texts are looked up by
    // id.
    QHash<qint64, QString> texts;
    for (const QJsonObject &option : objectsOf(view.question.value(u"options"_s)))
        texts.insert(jsonWholeNumber(option.value(u"id"_s)).value_or(0), jsonTextForm(option.value(u"optionText"_s)));
    const qint64 questionId = view.id;
    for (int i = 0; i < selected.size(); ++i) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto *position = new TextBlock(persianDigits(i + 1));
        position->setTextStyle(captionStyle);
        position->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        position->setFixedWidth(24);
        auto *text = new TextBlock(texts.value(selected.at(i)));
        text->setTextStyle(currentTheme().bodyMedium);
        auto *up = new IconButton(u"round/arrow_upward"_s, u"اولویت بالاتر"_s);
        up->setEnabled(i > 0);
        // Capturing the row number works because each change of the selection makes the rows anew,
        // so a button's number matches its option's place in the list.
        connect(up, &QAbstractButton::clicked, this, [this, questionId, i] { moveUp(questionId, i); });
        line->addWidget(position, 0, Qt::AlignVCenter);
        line->addWidget(text, 1, Qt::AlignVCenter);
        line->addWidget(up, 0, Qt::AlignVCenter);
        rows->addWidget(row);
        view.rankButtons.append(up);
        view.rankRows.append(position->text() + u' ' + text->text());
    }
    view.optionsLayout->addWidget(view.ranking);
}

void SurveyForm::toggle(qint64 questionId, qint64 optionId, bool selected)
{
    QuestionView *view = viewOf(questionId);
    // Changes are ignored while a submission is under way and after one has succeeded, so the
    // stored answers stay those that were sent.
    if (!view || m_sending || m_sent)
        return;
    QList<qint64> &list = m_selections[questionId];
    // A single choice holds one id at most: choosing B after A empties the list and then adds B.
    // buildOptions() below switches A's tile off.
    if (view->kind == int(Kind::Single))
        list.clear();
    if (selected) {
        // A new choice goes to the end and so ranks last: with 7 and 3 chosen, adding 5 gives 7,
        // 3, 5, and removing 7 then gives 3, 5. The check keeps an id from being listed twice.
        if (!list.contains(optionId))
            list.append(optionId);
    } else {
        list.removeAll(optionId);
    }
    buildOptions(*view);
    recheck(questionId);
    m_edits->check();
}

// The index is the zero-based row. For 7, 3, 5 an index of 2 gives 7, 5, 3; the first row has
// nowhere to go and is refused.
void SurveyForm::moveUp(qint64 questionId, int index)
{
    QuestionView *view = viewOf(questionId);
    QList<qint64> &list = m_selections[questionId];
    if (!view || m_sending || m_sent || index <= 0 || index >= list.size())
        return;
    list.move(index, index - 1);
    buildOptions(*view);
    recheck(questionId);
    m_edits->check();
}

void SurveyForm::recheck(qint64 questionId)
{
    QuestionView *view = viewOf(questionId);
    // Only what a refusal said is said again: a question not yet refused keeps quiet.
    const bool said = view && (view->answer ? !view->answer->errorText().isEmpty() : view->problem && !view->problem->isHidden());
    // An empty result clears the message. The question is then quiet again until the next refused
    // send(), even if a later edit makes the answer wrong.
    if (said)
        showProblem(*view, problemWith(view->question));
}

void SurveyForm::showProblem(QuestionView &view, const QString &problem)
{
    // A text answer says it in its field, as every text field does; choices under their tiles.
    if (view.answer) {
        view.answer->setErrorText(problem);
    } else if (view.problem) {
        view.problem->setText(problem);
        // recheck() and problemShown() take a hidden line to mean that nothing is said, so
        // visibility has to follow the text.
        view.problem->setVisible(!problem.isEmpty());
    }
}

SurveyForm::QuestionView *SurveyForm::viewOf(qint64 questionId)
{
    for (QuestionView &view : m_views) {
        if (view.id == questionId)
            return &view;
    }
    return nullptr;
}

const SurveyForm::QuestionView *SurveyForm::viewOf(qint64 questionId) const
{
    for (const QuestionView &view : m_views) {
        if (view.id == questionId)
            return &view;
    }
    return nullptr;
}

QList<SelectionOption *> SurveyForm::optionTiles(qint64 questionId) const
{
    const QuestionView *view = viewOf(questionId);
    return view ? view->tiles : QList<SelectionOption *>();
}

QWidget *SurveyForm::questionBlock(qint64 questionId) const
{
    const QuestionView *view = viewOf(questionId);
    return view ? view->block : nullptr;
}

QString SurveyForm::problemShown(qint64 questionId) const
{
    const QuestionView *view = viewOf(questionId);
    if (!view)
        return QString();
    if (view->answer)
        return view->answer->errorText();
    return view->problem && !view->problem->isHidden() ? view->problem->text() : QString();
}

FormTextField *SurveyForm::answerField(qint64 questionId) const
{
    const QuestionView *view = viewOf(questionId);
    return view ? view->answer : nullptr;
}

FormTextField *SurveyForm::noteField(qint64 optionId) const
{
    for (const QuestionView &view : m_views) {
        // isHidden() tests the field's own flag, unlike isVisible(), so a selected option's note
        // is found even while the form itself is not on screen.
        if (FormTextField *note = view.notes.value(optionId))
            return note->isHidden() ? nullptr : note;
    }
    return nullptr;
}

QList<QAbstractButton *> SurveyForm::rankingButtons(qint64 questionId) const
{
    const QuestionView *view = viewOf(questionId);
    return view ? view->rankButtons : QList<QAbstractButton *>();
}

QStringList SurveyForm::rankingRows(qint64 questionId) const
{
    const QuestionView *view = viewOf(questionId);
    return view ? view->rankRows : QStringList();
}

// Works on the stored answers and not on the views, so it gives a result even while a gate is
// shown and no inputs exist.
QString SurveyForm::validationMessage() const
{
    for (const QJsonObject &question : m_questions) {
        if (const QString problem = problemWith(question); !problem.isEmpty())
            return problem;
    }
    return QString();
}

QString SurveyForm::problemWith(const QJsonObject &question) const
{
    const qint64 id = jsonWholeNumber(question.value(u"id"_s)).value_or(0);
    const QString text = jsonTextForm(question.value(u"questionText"_s));
    const bool required = isTrue(question.value(u"isRequired"_s));
    if (questionKindOf(question) == int(Kind::FreeText)) {
        // Spaces alone do not answer a required question, in line with responseText(), which trims
        // the text and leaves out an empty one.
        if (required && m_answers.value(id).trimmed().isEmpty())
            return u"پاسخ «"_s + text + u"» را وارد کنید."_s;
        return QString();
    }
    const qsizetype count = m_selections.value(id).size();
    const std::optional<qint64> givenMinimum = jsonWholeNumber(question.value(u"minSelect"_s));
    const std::optional<qint64> maximum = jsonWholeNumber(question.value(u"maxSelect"_s));
    // Without minSelect a required question needs one choice and an optional one none. A minimum
    // binds an optional question once it is answered: with minSelect 2 and maxSelect 3, counts of
    // 0, 2 and 3 pass, while 1 and 4 fail. A required question fails at 0 even if minSelect is 0.
    const qint64 minimum = givenMinimum.value_or(required ? 1 : 0);
    const bool fails = (required && count == 0) || (count > 0 && count < minimum) || (maximum && count > *maximum);
    return fails ? u"تعداد گزینه‌های «"_s + text + u"» را بررسی کنید."_s : QString();
}

// The answer's body, members in the order the server expects.
QByteArray SurveyForm::responseText() const
{
    OrderedJson body = OrderedJson::object();
    body["surveyId"] = toOrderedJson(m_survey.value(u"id"_s));
    body["platform"] = 2;
    // Asks the client and not m_signedIn, so the body fits the sign-in state at the time of the
    // call.
    if (!(m_client && m_client->signedIn())) {
        body["anonymousToken"] = anonymousToken().toStdString();
        body["respondentName"] = m_nameText.trimmed().toStdString();
    }
    OrderedJson answers = OrderedJson::array();
    for (const QJsonObject &question : m_questions) {
        const qint64 id = jsonWholeNumber(question.value(u"id"_s)).value_or(0);
        const int kind = questionKindOf(question);
        OrderedJson answer = OrderedJson::object();
        answer["surveyQuestionId"] = id;
        if (kind == int(Kind::FreeText)) {
            const QString text = m_answers.value(id).trimmed();
            // An unanswered question is left out of the answers altogether, as is a choice
            // question with nothing selected below.
            if (text.isEmpty())
                continue;
            answer["freeTextAnswer"] = text.toStdString();
        } else {
            const QList<qint64> selected = m_selections.value(id);
            if (selected.isEmpty())
                continue;
            OrderedJson options = OrderedJson::array();
            for (qsizetype i = 0; i < selected.size(); ++i) {
                OrderedJson option = OrderedJson::object();
                option["surveyQuestionOptionId"] = selected.at(i);
                // Ranks count from 1 in list order: a selection of 7, 3 sends 7 with rank 1 and 3
                // with rank 2.
                if (kind == int(Kind::Ranking))
                    option["rank"] = qint64(i + 1);
                // Notes are looked up through the selected ids, so text kept for an option no
                // longer chosen is not sent.
                const QString note = m_notes.value(selected.at(i)).trimmed();
                if (!note.isEmpty())
                    option["otherText"] = note.toStdString();
                options.push_back(option);
            }
            answer["selectedOptions"] = options;
        }
        answers.push_back(answer);
    }
    body["answers"] = answers;
    return orderedJsonText(body);
}

QByteArray SurveyForm::answersSnapshot() const
{
    // Only what the answer would carry: a note under an option no longer chosen, or spaces
    // alone, is nothing to lose.
    OrderedJson answers = OrderedJson::object();
    answers["name"] = m_nameText.trimmed().toStdString();
    for (const QJsonObject &question : m_questions) {
        const qint64 id = jsonWholeNumber(question.value(u"id"_s)).value_or(0);
        OrderedJson answer = OrderedJson::array();
        // The text comes first, then id and note for each choice: options 7 and 3 with the note
        // "a" on 7 give ["", 7, "a", 3, ""]. The order of selection is part of the snapshot, so
        // moving a ranking row changes it.
        answer.push_back(m_answers.value(id).trimmed().toStdString());
        for (const qint64 option : m_selections.value(id)) {
            answer.push_back(option);
            answer.push_back(m_notes.value(option).trimmed().toStdString());
        }
        answers[std::to_string(id)] = std::move(answer);
    }
    return "survey:" + orderedJsonText(answers);
}

// Parsed from responseText(), so the two agree in content. QJsonObject sorts its keys, so the
// member order the server expects is found in the text alone.
QJsonObject SurveyForm::responseBody() const
{
    return QJsonDocument::fromJson(responseText()).object();
}

QCoro::Task<> SurveyForm::send()
{
    // A second click during a submission ends here, as does one after success. A failed submission
    // sets neither flag for good, so it can be repeated.
    if (m_sending || m_sent || m_gate != Gate::Open || !m_client)
        co_return;
    // Refused at the first question in error, which says so under itself as the message does
    // above the button.
    FormRefusal refusal;
    QString problem;
    // The loop goes on past the first problem, because showProblem() with empty text also clears
    // what an earlier refusal left under the other questions.
    for (QuestionView &view : m_views) {
        const QString found = problemWith(view.question);
        // Has to be read before refusal.check() records this question, since a failure counts as
        // the first while the refusal still passes.
        const bool first = !found.isEmpty() && refusal.passed();
        showProblem(view, first ? found : QString());
        if (first)
            problem = found;
        refusal.check(view.block, found.isEmpty(), m_messageBox);
    }
    if (!refusal.passed()) {
        m_message = problem;
        refresh();
        refusal.refuse();
        co_return;
    }
    // The form can be deleted while the coroutine is suspended. After the co_await, on success and
    // in both handlers, self must be tested before a member is touched.
    QPointer<SurveyForm> self(this);
    // Taken before the wait and kept in the coroutine, so the bytes sent do not depend on what
    // happens to the form later.
    const QByteArray body = responseText();
    // Set and shown before the co_await, so the inputs are already locked when control returns to
    // the event loop.
    m_sending = true;
    m_message.clear();
    refresh();
    try {
        co_await m_client->submitOrdered(news::endpoints::surveyResponse, body);
        if (!self)
            co_return;
        m_sent = true;
        m_message = u"پاسخ شما ثبت شد."_s;
        // What was sent is saved: leaving asks nothing now.
        m_edits->reset();
    } catch (const PortalFailure &failure) {
        if (!self)
            co_return;
        m_message = failure.userMessage();
    } catch (...) {
        if (!self)
            co_return;
        m_message = RequestState::generalFailureText();
    }
    // Reached on success and on failure alike. After success m_sent keeps the form locked; after a
    // failure both flags are false and refresh() opens it for another try.
    m_sending = false;
    refresh();
}

void SurveyForm::refresh()
{
    // While a gate is shown there is no button, and the other widgets used below are null as well.
    if (!m_submit)
        return;
    m_inputs->setEnabled(!m_sending && !m_sent);
    m_submit->setEnabled(!m_sending && !m_sent);
    m_submit->setText(m_sent ? u"پاسخ ثبت شد"_s : m_sending ? u"در حال ثبت…"_s : u"ثبت پاسخ"_s);
    // Compared before the text is replaced, so a refresh with an unchanged message is not
    // announced again. send() clears the message and refreshes before it posts, so the same
    // failure twice in a row is announced both times.
    const bool changed = m_messageText->text() != m_message;
    m_messageText->setText(m_message);
    m_messageBox->setVisible(!m_message.isEmpty());
    if (changed && !m_message.isEmpty()) {
        makeLiveRegion(m_messageBox, m_message);
        announceLiveRegion(m_messageBox);
    }
}

} // namespace korvath

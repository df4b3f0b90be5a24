// Demo content of entry announcements, the contact form, surveys and notifications: the
// records come from sample/reader/*.json; the writes are checked the way the portal checks
// them (the contact form's proof of work must answer a challenge issued here, once, and its
// key is derived again; a signed-in survey needs a valid token, an anonymous answer its token).
#include "dev_altcha.h"
#include "sample_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>

#include <memory>

namespace korvath::devserver {

namespace {

QJsonObject withoutQuestions(QJsonObject survey)
{
    survey.remove(QStringLiteral("questions"));
    return survey;
}

bool isTrue(const QJsonValue &value)
{
    return value == QJsonValue(true);
}

std::optional<QJsonObject> surveyById(const QJsonArray &surveys, const QString &id)
{
    for (const QJsonValue &survey : surveys) {
        const QJsonValue surveyId = survey.toObject().value(QStringLiteral("id"));
        if (QString::number(qint64(surveyId.toDouble())) == id)
            return survey.toObject();
    }
    return std::nullopt;
}

DevReply submitSurvey(const SampleApi &api, const QJsonArray &surveys, const RecordedRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const std::optional<QJsonObject> survey =
        surveyById(surveys, QString::number(qint64(body.value(QStringLiteral("surveyId")).toDouble())));
    if (!survey)
        return DevReply::failure(QStringLiteral("نظرسنجی پیدا نشد."));
    if (body.value(QStringLiteral("platform")) != QJsonValue(2))
        return DevReply::failure(QStringLiteral("سکوی درخواست معتبر نیست."));
    const bool signedIn = request.hasHeader("Authorization");
    if (signedIn || isTrue(survey->value(QStringLiteral("requireLogin")))) {
        if (const std::optional<DevReply> refused = api.tokens().authorize(request))
            return *refused;
    } else if (body.value(QStringLiteral("anonymousToken")).toString().size() != 36) {
        return DevReply::failure(QStringLiteral("شناسهٔ پاسخ‌دهنده معتبر نیست."));
    }
    QSet<qint64> questions;
    for (const QJsonValue &question : survey->value(QStringLiteral("questions")).toArray())
        questions.insert(qint64(question.toObject().value(QStringLiteral("id")).toDouble()));
    const QJsonValue answers = body.value(QStringLiteral("answers"));
    if (!answers.isArray())
        return DevReply::failure(QStringLiteral("پاسخ‌ها معتبر نیست."));
    for (const QJsonValue &answer : answers.toArray()) {
        if (!questions.contains(qint64(answer.toObject().value(QStringLiteral("surveyQuestionId")).toDouble())))
            return DevReply::failure(QStringLiteral("پرسش پاسخ‌داده‌شده در این نظرسنجی نیست."));
    }
    return DevReply::json(QJsonObject{{QStringLiteral("accepted"), true}});
}

// The challenges this stand-in handed out, by nonce: an answer counts only for one of them,
// unchanged, so a client cannot make up an easy challenge of its own.
using IssuedChallenges = QHash<QString, QJsonObject>;

bool issuedHere(IssuedChallenges &issued, const QString &altchaToken)
{
    const auto decoded = QByteArray::fromBase64Encoding(altchaToken.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QJsonObject challenge = QJsonDocument::fromJson(*decoded).object().value(QStringLiteral("challenge")).toObject();
    const QString nonce = challenge.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("nonce")).toString();
    const auto found = issued.constFind(nonce);
    return found != issued.cend() && *found == challenge;
}

// A challenge answers one submission.
void spend(IssuedChallenges &issued, const QString &altchaToken)
{
    const QJsonObject challenge =
        QJsonDocument::fromJson(QByteArray::fromBase64(altchaToken.toLatin1())).object().value(QStringLiteral("challenge")).toObject();
    issued.remove(challenge.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("nonce")).toString());
}

DevReply submitContactForm(const SampleApi &api, const QJsonObject &form, QSet<QString> &usedProofs,
                           IssuedChallenges &issued, const RecordedRequest &request)
{
    const QJsonObject body = request.jsonBody();
    const qint64 formId = qint64(form.value(QStringLiteral("id")).toDouble());
    if (qint64(body.value(QStringLiteral("dynamicFormId")).toDouble()) != formId)
        return DevReply::failure(QStringLiteral("این فرم فعال نیست."));
    // A proof is good for one submission.
    const QString proof = body.value(QStringLiteral("altchaToken")).toString();
    {
        QMutexLocker locker(&api.stateLock());
        if (usedProofs.contains(proof) || !issuedHere(issued, proof)
            || !DevAltcha::verify(proof, QStringLiteral("dynamic-form:") + QString::number(formId)))
            return DevReply::failure(QStringLiteral("تأیید امنیتی فرم پذیرفته نشد."));
        usedProofs.insert(proof);
        spend(issued, proof);
    }
    if (isTrue(form.value(QStringLiteral("requireLogin"))) || request.hasHeader("Authorization")) {
        if (const std::optional<DevReply> refused = api.tokens().authorize(request))
            return *refused;
    }
    QHash<qint64, QString> values;
    for (const QJsonValue &value : body.value(QStringLiteral("values")).toArray()) {
        const QJsonObject entry = value.toObject();
        values.insert(qint64(entry.value(QStringLiteral("dynamicFormFieldId")).toDouble()),
                      entry.value(QStringLiteral("value")).toString());
    }
    for (const QJsonValue &field : form.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject object = field.toObject();
        if (isTrue(object.value(QStringLiteral("isRequired")))
            && values.value(qint64(object.value(QStringLiteral("id")).toDouble())).trimmed().isEmpty())
            return DevReply::failure(object.value(QStringLiteral("label")).toString() + QStringLiteral(" را وارد کنید."));
    }
    return DevReply::json(QJsonObject{{QStringLiteral("accepted"), true}});
}

} // namespace

bool installReaderSamples(SampleApi &api, QString *error)
{
    const auto announcements = api.readSample(QStringLiteral("reader/entry_announcements.json"), error);
    const auto contactForm = announcements ? api.readSample(QStringLiteral("reader/contact_form.json"), error) : std::nullopt;
    const auto surveys = contactForm ? api.readSample(QStringLiteral("reader/surveys.json"), error) : std::nullopt;
    if (!announcements || !contactForm || !surveys)
        return false;
    if (!announcements->isArray() || !contactForm->isObject() || !surveys->isArray()) {
        if (error)
            *error = QStringLiteral("reader samples: announcements and surveys are lists, the contact form an object");
        return false;
    }

    const QJsonArray eligible = announcements->array();
    api.addAction(QStringLiteral("EntryAnnouncement/GetEligible"), [eligible](const RecordedRequest &request) {
        if (request.query.queryItemValue(QStringLiteral("clientId")).isEmpty())
            return DevReply::failure(QStringLiteral("شناسهٔ دستگاه لازم است."));
        return DevReply::json(eligible);
    });
    api.addAction(QStringLiteral("EntryAnnouncement/Track"), [](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        if (!body.value(QStringLiteral("id")).isDouble() || body.value(QStringLiteral("clientId")).toString().isEmpty()
            || !body.value(QStringLiteral("sequence")).isDouble() || !body.value(QStringLiteral("suppress")).isBool())
            return DevReply::failure(QStringLiteral("گزارش نمایش معتبر نیست."));
        return DevReply::json(QJsonValue(true));
    });

    const QJsonObject form = contactForm->object();
    api.addAction(QStringLiteral("DynamicForm/GetContactForm"), [form](const RecordedRequest &) { return DevReply::json(form); });
    // Challenges of every guarded form of the demo: the contact form names itself, other
    // operations (registration…) give their purpose.
    auto issued = std::make_shared<IssuedChallenges>();
    api.addAction(QStringLiteral("Altcha/Create"), [&api, issued](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        if (body.value(QStringLiteral("dynamicFormId")).isDouble()) {
            const QJsonObject challenge = DevAltcha::challenge(
                QStringLiteral("dynamic-form:") + QString::number(qint64(body.value(QStringLiteral("dynamicFormId")).toDouble())));
            {
                QMutexLocker locker(&api.stateLock());
                issued->insert(challenge.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("nonce")).toString(),
                               challenge);
            }
            return DevReply::json(QString::fromUtf8(QJsonDocument(challenge).toJson(QJsonDocument::Compact)));
        }
        if (body.value(QStringLiteral("purpose")).isString())
            return DevReply::json(DevAltcha::challengeText(body.value(QStringLiteral("purpose")).toString()));
        // Article comments and predictions ask with an empty object and send the answer back
        // as it came.
        if (body.isEmpty() && request.body.trimmed() == "{}") {
            const QString challenge = DevAltcha::challengeText(QStringLiteral("comment"));
            api.noteUnchangedChallenge(challenge);
            return DevReply::json(challenge);
        }
        return DevReply::failure(QStringLiteral("درخواست تأیید امنیتی معتبر نیست."));
    });
    auto usedProofs = std::make_shared<QSet<QString>>();
    api.addAction(QStringLiteral("DynamicForm/Submit"), [&api, form, usedProofs, issued](const RecordedRequest &request) {
        return submitContactForm(api, form, *usedProofs, *issued, request);
    });

    const QJsonArray all = surveys->array();
    api.addAction(QStringLiteral("Survey/GetAllSiteSurveys"), [all](const RecordedRequest &) {
        QJsonArray list;
        for (const QJsonValue &survey : all)
            list.append(withoutQuestions(survey.toObject()));
        return DevReply::json(list);
    });
    api.addAction(QStringLiteral("Survey/GetSiteSurvey"), [all](const RecordedRequest &request) {
        const std::optional<QJsonObject> survey = surveyById(all, request.query.queryItemValue(QStringLiteral("id")));
        if (!survey)
            return DevReply::failure(QStringLiteral("نظرسنجی پیدا نشد."));
        return DevReply::json(*survey);
    });
    api.addAction(QStringLiteral("Survey/SubmitResponse"),
                  [&api, all](const RecordedRequest &request) { return submitSurvey(api, all, request); });
    return true;
}

} // namespace korvath::devserver

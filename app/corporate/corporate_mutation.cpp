#include "corporate/corporate_mutation.h"

#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_payload.h"
#include "core/kit/form_text_field.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include <QJsonArray>
#include <QPointer>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A form's values as an edit is judged: an emptied text is the same as one never typed.
QJsonValue mutationComparable(const QJsonValue &value)
{
    if (value.isString() && value.toString().isEmpty())
        return QJsonValue();
    if (value.isArray()) {
        QJsonArray items;
        for (const QJsonValue &item : value.toArray())
            items.append(mutationComparable(item));
        return items;
    }
    if (value.isObject()) {
        QJsonObject members;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            members.insert(it.key(), mutationComparable(it.value()));
        return members;
    }
    return value;
}

} // namespace

QString CorporateMutation::followUpLabel()
{
    return u"پیگیری همین درخواست"_s;
}

QString CorporateMutation::uncertainText()
{
    return u"نتیجه مشخص نیست. با پیگیری همین درخواست، وضعیت را بررسی کنید."_s;
}

QString CorporateMutation::refusedText()
{
    return u"عملیات تأیید نشد؛ اطلاعات، دسترسی و نسخهٔ رکورد را بررسی کنید."_s;
}

void CorporateMutation::watchEdits(ContentFields *form, bool keepBaseline)
{
    m_watched = form;
    if (!keepBaseline)
        m_untouched = mutationComparable(form->values().toJson()).toObject();
    noteEdits();
}

void CorporateMutation::noteEdits()
{
    if (!m_watched)
        return;
    // Typing writes the map without a report: every text field tells the page itself. The
    // form may have made new inputs since the last look.
    for (ContentInput *input : m_watched->inputs()) {
        if (FormTextField *text = input->textField())
            connect(text, &FormTextField::textChanged, this, &CorporateMutation::noteEdits, Qt::UniqueConnection);
    }
    const bool edited = hasOtherEdits() || mutationComparable(m_watched->values().toJson()).toObject() != m_untouched;
    PageNavigator::setUnsavedChanges(this, !m_editsSpent && edited);
}

void CorporateMutation::forgetEdits()
{
    m_editsSpent = true;
    PageNavigator::setUnsavedChanges(this, false);
}

void CorporateMutation::holdPendingRequest(QString path, QByteArray body)
{
    m_pendingPath = std::move(path);
    m_pendingPayload = std::move(body);
}

QCoro::Task<bool> CorporateMutation::followUp(qint64 permission)
{
    if (!m_pendingPayload || !m_pendingPath)
        co_return false;
    // The frozen request goes out whatever is given here.
    co_return co_await sendCorporate(permission, *m_pendingPath, OrderedJson::object());
}

QCoro::Task<bool> CorporateMutation::sendCorporate(qint64 permission, QString path, OrderedJson payload)
{
    if (!allows(this->permission()) || !allows(permission) || isBusy())
        co_return false;
    if (!m_pendingPayload)
        m_pendingPayload = orderedJsonText(payload);
    if (!m_pendingPath)
        m_pendingPath = path;
    const QByteArray sent = *m_pendingPayload;
    const QString sentPath = *m_pendingPath;
    QPointer<CorporateMutation> self(this);
    setBusy(true);
    setError(std::nullopt);
    setNotice(std::nullopt);
    rebuild();

    enum class Ending { Confirmed, Refused, Unknown, Failed };
    Ending ending = Ending::Failed;
    QJsonValue reply;
    try {
        reply = co_await api()->submitOrdered(sentPath, sent);
        // The receipt is read against what was actually sent.
        switch (corporateReplyOutcome(sentPath, sent, reply)) {
        case CorporateReplyOutcome::Confirmed:
            ending = Ending::Confirmed;
            break;
        case CorporateReplyOutcome::Refused:
            ending = Ending::Refused;
            break;
        case CorporateReplyOutcome::Unknown:
            ending = Ending::Unknown;
            break;
        }
    } catch (const PortalFailure &failure) {
        ending = failure.outcomeUnknown() ? Ending::Unknown : Ending::Failed;
    } catch (...) {
        ending = Ending::Failed;
    }
    if (!self)
        co_return false;
    if (!allows(this->permission()) || !allows(permission)) {
        // Another account, or none: the request stays as it was and nothing is said.
        setBusy(false);
        rebuild();
        co_return false;
    }
    if (ending == Ending::Confirmed) {
        m_receipt = reply.isNull() || reply.isUndefined() ? QJsonValue(true) : reply;
        m_pendingPayload.reset();
        m_pendingPath.reset();
        setUncertain(false);
        setBusy(false);
        rebuild();
        co_return true;
    }
    // Once the outcome of the frozen request is unknown, only an answer about that request
    // ends it: a failure that says nothing about it keeps it frozen, so no second request
    // can go out under a new id.
    const bool unknown = ending == Ending::Unknown || (ending == Ending::Failed && isUncertain());
    setUncertain(unknown);
    if (!unknown) {
        m_receipt.reset();
        m_pendingPayload.reset();
        m_pendingPath.reset();
    }
    setError(unknown ? uncertainText() : refusedText());
    setBusy(false);
    rebuild();
    co_return false;
}

QCoro::Task<CorporateMutation::TokenStep> CorporateMutation::obtainActionToken(qint64 permission, QString action,
                                                                               QString requestId, QString *token)
{
    QPointer<CorporateMutation> self(this);
    setBusy(true);
    rebuild();
    OrderedJson body = OrderedJson::object();
    body["action"] = action.toStdString();
    body["requestId"] = requestId.toStdString();
    bool failed = false;
    QJsonValue reply;
    try {
        reply = co_await api()->submitOrdered(u"Corporate/Challenge"_s, orderedJsonText(body));
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return TokenStep::Closed;
    setBusy(false);
    if (!allows(this->permission()) || !allows(permission)) {
        rebuild();
        co_return TokenStep::Stopped;
    }
    // The token must be a text; anything else fails the start ("توکن اقدام دریافت نشد.").
    if (failed || !reply.isString())
        co_return TokenStep::Failed;
    *token = reply.toString();
    co_return TokenStep::Ready;
}

} // namespace korvath

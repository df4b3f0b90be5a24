/*
 * Carries a page's change from the button press to the server's answer, keeping the sent bytes so
 * that an unclear outcome is followed up rather than sent anew. submitWrite either repeats the
 * frozen request or runs prepareWrite, obtainActionToken and the body builder in that order, and
 * both ways end in sendCorporate, which alone sends a change and settles its slot. The slots, the
 * request id, the busy flag and the uncertain flags are the shared state. The page can be
 * destroyed during a wait, so the sending steps check a QPointer before touching members again.
 */
#include "corporate/corporate_mutation.h"

#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_payload.h"
#include "core/kit/focus.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"

#include <QPointer>

namespace korvath {

using namespace Qt::StringLiterals;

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

// The request id exists from construction, so the first write already has one for its token and
// body.
CorporateMutation::CorporateMutation(PortalClient *api, const QString &title, QWidget *parent)
    : ConsolePage(api, title, parent), m_requestId(corporateRequestId())
{
}

void CorporateMutation::renewRequestId()
{
    m_requestId = corporateRequestId();
}

std::optional<QByteArray> CorporateMutation::pendingPayload(WriteKind kind) const
{
    // The bytes are returned as a copy, so the caller's value outlives the slot being cleared.
    const std::optional<FrozenWrite> &write = frozen(kind);
    return write ? std::optional<QByteArray>(write->payload) : std::nullopt;
}

std::optional<Endpoint> CorporateMutation::pendingEndpoint(WriteKind kind) const
{
    const std::optional<FrozenWrite> &write = frozen(kind);
    return write ? std::optional<Endpoint>(write->endpoint) : std::nullopt;
}

bool CorporateMutation::followsUp(WriteKind kind) const
{
    const std::optional<FrozenWrite> &write = frozen(kind);
    return write && !write->firstSend;
}

bool CorporateMutation::uncertainAbout(WriteKind kind) const
{
    // The main write's flag lives in the page, so the uncertain member of its frozen slot is not
    // consulted.
    if (kind == WriteKind::Main)
        return isUncertain();
    const std::optional<FrozenWrite> &write = frozen(kind);
    return write && write->uncertain;
}

void CorporateMutation::setUncertainAbout(WriteKind kind, bool uncertain)
{
    if (kind == WriteKind::Main)
        setUncertain(uncertain);
    else if (std::optional<FrozenWrite> &write = frozen(kind))
        write->uncertain = uncertain;
}

void CorporateMutation::trackEdits(ContentFields *form, bool keepBaseline)
{
    m_tracked = form;
    if (!m_edits) {
        // The tracker is made once, with the first form; later forms reuse it, and its callbacks
        // read the page's current state each time.
        m_edits = new UnsavedEdits(this, [this] { return editSnapshot(); });
        // Leaving drops a request that waits for its follow-up, whatever the form holds.
        m_edits->setOutstanding([this] { return followsUp(WriteKind::Main) || followsUp(WriteKind::Upload); });
        // A new tracker has no earlier baseline to keep, so the first call takes one even when
        // asked not to.
        keepBaseline = false;
    }
    // The form may not be in the page yet.
    m_edits->watch(form);
    // Typing writes the form's map without a report: the mark follows each keystroke at
    // once, the map being written by then (its input heard the change first).
    if (form) {
        // A unique connection lets the same form be tracked twice without doubling the checks.
        for (ContentInput *input : form->inputs()) {
            if (input->textField())
                connect(input->textField(), &FormTextField::textChanged, m_edits, &UnsavedEdits::check, Qt::UniqueConnection);
            if (input->dateField())
                connect(input->dateField(), &SolarDateField::textChanged, m_edits, &UnsavedEdits::check, Qt::UniqueConnection);
        }
    }
    if (keepBaseline)
        m_edits->check();
    else
        m_edits->reset();
}

bool CorporateMutation::formPasses(ContentFields *form)
{
    if (!form)
        return false;
    if (form->validate())
        return true;
    showRefusal();
    refuseAt(form->firstInvalid());
    return false;
}

std::optional<OrderedJson> CorporateMutation::buildRequestData(const std::function<std::optional<OrderedJson>()> &build,
                                                               const QString &startFailure)
{
    // Building happens before anything is frozen or sent, so a throw can be answered with a text
    // alone and the request id stays usable.
    try {
        return build();
    } catch (...) {
        setError(startFailure);
        rebuild();
        return std::nullopt;
    }
}

ContentFields *CorporateMutation::makeTrackedForm(const QList<ContentField> &fields, const ValueMap &values, bool enabled)
{
    auto *form = new ContentFields(api(), fields, values, enabled, editsChanged());
    trackEdits(form);
    return form;
}

EditorFooter *CorporateMutation::makeWriteFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel)
{
    EditorFooter *footer = makeFooter(mainLabel, mainIcon, backLabel);
    connect(footer, &EditorFooter::mainClicked, this, [this] { submitWrite(); });
    return footer;
}

std::function<void()> CorporateMutation::editsChanged()
{
    // The action may outlive the page, hence the weak pointer. The tracker is tested too:
    // makeTrackedForm hands this action to the form before trackEdits has created the tracker for
    // the first time.
    QPointer<CorporateMutation> self(this);
    return [self] {
        if (self && self->m_edits)
            self->m_edits->check();
    };
}

void CorporateMutation::showMainButton(bool enabled, bool shown)
{
    EditorFooter *foot = footer();
    if (!foot)
        return;
    foot->mainButton()->setVisible(shown);
    // During a first send followsUp is still false, so the button keeps its own caption and
    // changes only if the request stays frozen afterwards.
    if (followsUp())
        foot->setMain(followUpLabel(), u"round/search"_s);
    else
        foot->setMain(foot->ownLabel(), foot->ownIcon());
    // A frozen request keeps the button enabled even when the form alone would not allow it,
    // otherwise the follow-up could not be pressed.
    foot->setState(isBusy(), enabled || hasPending());
}

QByteArray CorporateMutation::editSnapshot() const
{
    // Without a live form the snapshot is empty, and otherEdits is left out as well.
    if (!m_tracked)
        return {};
    return m_tracked->editSnapshot() + otherEdits();
}

void CorporateMutation::holdPendingRequest(Endpoint endpoint, QByteArray body)
{
    // firstSend is false from the start, so followsUp holds at once and the button offers the
    // follow-up.
    frozen(WriteKind::Main) = FrozenWrite{.payload = std::move(body), .endpoint = endpoint, .permission = permission(), .firstSend = false};
}

bool CorporateMutation::maySubmit()
{
    return allows(permission()) && !isBusy();
}

QCoro::Task<std::optional<CorporateWrite>> CorporateMutation::prepareWrite()
{
    co_return std::nullopt;
}

QCoro::Task<> CorporateMutation::writeConfirmed(bool)
{
    // Only the upload needs asking about: sendCorporate has already cleared the main slot by the
    // time this runs.
    if (!followsUp(WriteKind::Upload)) {
        closeAfterWrite();
        co_return;
    }
    renewRequestId();
    savedInPlace();
    // The form is saved; the upload still waits, and leaving still asks about it.
    if (m_edits)
        m_edits->reset();
    rebuild();
}

QCoro::Task<QJsonValue> CorporateMutation::transmit(Endpoint endpoint, QByteArray body)
{
    co_return co_await api()->submitOrdered(endpoint, body);
}

CorporateReplyOutcome CorporateMutation::readReply(const Endpoint &endpoint, const QByteArray &body, const QJsonValue &reply) const
{
    return corporateReplyOutcome(endpoint, body, reply);
}

QString CorporateMutation::failureText(WriteKind, bool uncertain) const
{
    return uncertain ? uncertainText() : refusedText();
}

QCoro::Task<bool> CorporateMutation::followUp(qint64 permission, WriteKind kind)
{
    const std::optional<FrozenWrite> &write = frozen(kind);
    if (!write)
        co_return false;
    // The frozen request goes out whatever is given here.
    co_return co_await sendCorporate(permission, write->endpoint, OrderedJson::object(), kind);
}

QCoro::Task<bool> CorporateMutation::submitWrite()
{
    if (!maySubmit())
        co_return false;
    // Taken before the first wait; each co_await below may return after the page is gone.
    QPointer<CorporateMutation> self(this);
    // Whatever the last press left on the page goes: this one answers for itself.
    setError(std::nullopt);
    setNotice(std::nullopt);
    rebuild();
    // Read before sending, because a confirmation empties the slot and the difference would be
    // lost for writeConfirmed.
    const bool followingUp = hasPending();
    bool done = false;
    if (followingUp) {
        // The follow-up is checked against the permission the request was frozen with, not one
        // worked out again from the form.
        done = co_await followUp(frozen(WriteKind::Main)->permission);
    } else {
        const std::optional<CorporateWrite> write = co_await prepareWrite();
        // A stop here leaves the request id untouched, since nothing was sent under it.
        if (!self || !write)
            co_return false;
        std::optional<QString> token;
        if (write->action) {
            QString received;
            const TokenStep step = co_await obtainActionToken(write->permission, *write->action, m_requestId, &received);
            if (step == TokenStep::Closed || !self)
                co_return false;
            if (step != TokenStep::Ready) {
                // Nothing went out: the next press asks for a token again under the same id.
                if (step == TokenStep::Failed && allows(permission()))
                    setError(write->startFailure);
                rebuild();
                co_return false;
            }
            token = received;
        }
        OrderedJson body;
        // The body is built after the token because it may contain it. A throw comes before
        // sendCorporate freezes anything, so the next press starts a new request.
        try {
            body = write->body(token);
        } catch (...) {
            if (allows(permission()))
                setError(write->startFailure);
            rebuild();
            co_return false;
        }
        done = co_await sendCorporate(write->permission, write->endpoint, std::move(body));
    }
    if (!self)
        co_return false;
    if (done) {
        co_await writeConfirmed(followingUp);
        co_return true;
    }
    // A definite refusal, of a new request or of a frozen one's follow-up: the server may keep
    // this id as refused, so the next attempt is another request under another id. An unknown
    // outcome keeps its id and frozen body.
    if (!hasPending() && !isUncertain())
        renewRequestId();
    rebuild();
    co_return false;
}

QCoro::Task<bool> CorporateMutation::sendCorporate(qint64 permission, Endpoint endpoint, OrderedJson payload, WriteKind kind)
{
    // The page's permission and the change's own may differ, and both must hold. The busy test
    // turns away a second press while a request is on its way.
    if (!allows(this->permission()) || !allows(permission) || isBusy())
        co_return false;
    // An occupied slot is left alone, which is why the payload given for a follow-up is ignored.
    // The JSON is turned to text once, so every resend has the same bytes.
    if (!frozen(kind))
        frozen(kind) = FrozenWrite{.payload = orderedJsonText(payload), .endpoint = endpoint, .permission = permission};
    // Local copies keep the request readable across the wait, whatever happens to the slot or the
    // page.
    const QByteArray sent = frozen(kind)->payload;
    const Endpoint sentTo = frozen(kind)->endpoint;
    QPointer<CorporateMutation> self(this);
    setBusy(true);
    setError(std::nullopt);
    setNotice(std::nullopt);
    rebuild();

    enum class Ending { Confirmed, Refused, Unknown, Failed };
    Ending ending = Ending::Failed;
    QJsonValue reply;
    try {
        reply = co_await transmit(sentTo, sent);
        // The receipt is read against what was actually sent.
        switch (readReply(sentTo, sent, reply)) {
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
        // Only a portal failure can report an unknown outcome; any other exception counts as a
        // plain failure.
        ending = failure.outcomeUnknown() ? Ending::Unknown : Ending::Failed;
    } catch (...) {
        ending = Ending::Failed;
    }
    if (!self)
        co_return false;
    std::optional<FrozenWrite> &write = frozen(kind);
    // The first send is over, so from here a request that stays frozen counts as waiting for its
    // follow-up.
    if (write)
        write->firstSend = false;
    if (!allows(this->permission()) || !allows(permission)) {
        // Another account, or none: the request stays as it was and nothing is said.
        setBusy(false);
        rebuild();
        co_return false;
    }
    if (ending == Ending::Confirmed) {
        m_receipt = reply.isNull() || reply.isUndefined() ? QJsonValue(true) : reply;
        // Resetting the slot would not clear the main write's flag, which the page holds, so it is
        // cleared explicitly.
        setUncertainAbout(kind, false);
        write.reset();
        setBusy(false);
        rebuild();
        if (m_edits)
            m_edits->check();
        co_return true;
    }
    // Once the outcome of the frozen request is unknown, only an answer about that request
    // ends it: a failure that says nothing about it keeps it frozen, so no second request
    // can go out under a new id.
    const bool unknown = ending == Ending::Unknown || (ending == Ending::Failed && uncertainAbout(kind));
    // For example, a first send with an unknown outcome stays frozen; if its follow-up then ends
    // as Failed, uncertainAbout is still true and the slot is kept. The same Failed on a first
    // send, or a Refused at any time, empties it.
    setUncertainAbout(kind, unknown);
    if (!unknown) {
        m_receipt.reset();
        write.reset();
    }
    setError(failureText(kind, unknown));
    setBusy(false);
    rebuild();
    // The tracker also counts a waiting request as unsaved, so it looks again once the slot has
    // settled.
    if (m_edits)
        m_edits->check();
    co_return false;
}

QCoro::Task<CorporateMutation::TokenStep> CorporateMutation::obtainActionToken(qint64 permission, QString action,
                                                                               QString requestId, QString *token)
{
    // The action and id are taken by value, as a coroutine may outlive its caller's temporaries.
    // The token pointer must stay valid until the end; submitWrite passes a local of its own
    // waiting frame.
    QPointer<CorporateMutation> self(this);
    setBusy(true);
    rebuild();
    OrderedJson body = OrderedJson::object();
    body["action"] = action.toStdString();
    body["requestId"] = requestId.toStdString();
    bool failed = false;
    QJsonValue reply;
    try {
        reply = co_await api()->submitOrdered(corporate::endpoints::actionToken, orderedJsonText(body));
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return TokenStep::Closed;
    // Busy is released before the outcome is judged, because sendCorporate refuses to start while
    // it is set.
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

#include "admin_console/guarded_write.h"

#include "core/net/portal_failure.h"

#include <QObject>

#include <utility>

namespace korvath {

GuardedWrite::GuardedWrite(Page page, Rules rules)
    : m_owner(page.owner), m_show(std::move(page.show)), m_starting(std::move(page.starting)),
      m_started(std::move(page.started)), m_rules(std::move(rules))
{
}

void GuardedWrite::setError(std::optional<QString> error)
{
    if (error) {
        m_notice.reset();
        ++m_failure;
    }
    m_error = std::move(error);
}

void GuardedWrite::offerReadAgain(std::function<void()> again)
{
    m_readAgain = std::move(again);
    m_readAgainFor = m_error ? std::optional(m_failure) : std::nullopt;
}

std::function<void()> GuardedWrite::readAgain() const
{
    if (!m_error || m_readAgainFor != m_failure || m_uncertain)
        return {};
    return m_readAgain;
}

void GuardedWrite::setRefusal(bool standing)
{
    m_refusalOf = standing && m_error ? std::optional(m_failure) : std::nullopt;
}

bool GuardedWrite::dropRefusal()
{
    const bool standing = m_error && std::exchange(m_refusalOf, std::nullopt) == m_failure;
    if (!standing || m_busy)
        return false;
    m_error.reset();
    return true;
}

GuardedWrite::Success GuardedWrite::then(std::function<void(const QJsonValue &)> step)
{
    return [step = std::move(step)](QJsonValue data) -> QCoro::Task<> {
        step(data);
        co_return;
    };
}

QCoro::Task<bool> GuardedWrite::run(std::function<bool()> mayTake, Send send, Success success, std::function<bool()> mayTell)
{
    if (m_busy || (m_uncertain && !m_rules.repeatsWhileUncertain) || !mayTake())
        co_return false;
    if (!mayTell)
        mayTell = mayTake;
    // This state lives in its page: it is touched only while the page does, and by this run only
    // until the page lets go of it.
    const QPointer<QObject> self(m_owner);
    const int mine = m_runs.start();
    const auto current = [this, &self, mine] { return self && m_runs.isCurrent(mine); };
    m_busy = true;
    m_error.reset();
    m_notice.reset();
    if (m_starting)
        m_starting();
    m_show();
    if (m_started)
        m_started();

    bool applied = false;
    Failure failure;
    try {
        const QJsonValue data = co_await send();
        if (!current())
            co_return false;
        // Else a refusal: its outcome is known, and it brings no words of its own.
        if (data != QJsonValue(false)) {
            if (!mayTake()) {
                m_busy = false;
                m_show();
                co_return false;
            }
            applied = true;
            m_uncertain = false;
            if (success)
                co_await success(data);
            if (current()) {
                m_busy = false;
                m_show();
            }
            co_return true;
        }
    } catch (const PortalFailure &caught) {
        failure.outcomeUnknown = caught.outcomeUnknown();
        failure.said = caught.userMessage();
    } catch (...) {
        // No word from the portal on whether the write was applied (a reply of the wrong shape
        // comes after it was): as unknown as an answer lost.
        failure.outcomeUnknown = true;
    }
    if (!current())
        co_return false;
    // A success step that fails came after the server applied the write: its outcome for the
    // page is unknown too.
    switch (m_rules.uncertainty) {
    case Uncertainty::WhenUnknown:
        failure.outcomeUnknown = failure.outcomeUnknown || applied;
        break;
    case Uncertainty::Never:
        failure.outcomeUnknown = false;
        break;
    case Uncertainty::AfterAnyFailure:
        failure.outcomeUnknown = true;
        break;
    }
    if (mayTell()) {
        m_uncertain = failure.outcomeUnknown;
        setError(m_rules.words(failure));
    }
    m_busy = false;
    m_show();
    co_return false;
}

void GuardedWrite::abandon()
{
    m_runs.advance();
    m_busy = false;
}

} // namespace korvath

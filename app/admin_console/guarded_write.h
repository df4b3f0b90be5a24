#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace korvath {

// The one write of a staff page at a time, and the answer to the page's last action that the
// page shows where the user acted: busy while the write runs, then what failed or a notice. A
// write whose outcome is unknown may leave the form uncertain, which refuses every later write
// until the page clears it (a reload that shows what the server holds). The page's loads and
// other actions tell their own answers through the same state.
//
// The write sends nothing while busy or uncertain or while the page may not act; a reply whose
// data is false is a refusal. After its wait it touches nothing once the page is gone, and
// takes the result only while the page may still act (its account, its permissions): a result
// for an account that has gone drops quietly.
class GuardedWrite
{
public:
    // The request of a write.
    using Send = std::function<QCoro::Task<QJsonValue>()>;
    // What runs with the reply's data after a successful write (a reload, a notice, a close). It
    // may throw: the server applied the write, so its outcome for the page is unknown.
    using Success = std::function<QCoro::Task<>(QJsonValue)>;
    // Wraps a plain step as a Success.
    static Success then(std::function<void(const QJsonValue &)> step);

    // What a failed write leaves, for the page's words.
    struct Failure
    {
        // The server may have applied it, as the rules count it: this leaves the form uncertain.
        bool outcomeUnknown = false;
        // The failure's own words, when it is one the portal tells (PortalFailure).
        std::optional<QString> said;
    };
    // When a failure leaves the form uncertain.
    enum class Uncertainty {
        WhenUnknown,     // an unknown outcome (and a success step that failed)
        Never,           // never: a repeat of the write is safe (a request id, a title applied once)
        AfterAnyFailure, // every failure's outcome counts as unknown (a queue that may have taken it)
    };
    struct Rules
    {
        // The page's text for a failure.
        std::function<QString(const Failure &)> words;
        Uncertainty uncertainty = Uncertainty::WhenUnknown;
        // While uncertain the same request may go again (it carries its request id: the server
        // applies it once); else nothing is sent until the page clears it.
        bool repeatsWhileUncertain = false;
    };
    // The page the write works for.
    struct Page
    {
        // Looked at after every wait: once gone, nothing more is touched.
        QObject *owner = nullptr;
        // Brings the page up to date with the state.
        std::function<void()> show;
        // Optional: called as a write starts, before and after the page shows it busy.
        std::function<void()> starting;
        std::function<void()> started;
    };

    GuardedWrite(Page page, Rules rules);

    bool isBusy() const { return m_busy; }
    bool isUncertain() const { return m_uncertain; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }

    void setBusy(bool busy) { m_busy = busy; }
    void setUncertain(bool uncertain) { m_uncertain = uncertain; }
    // One answer at a time: a failure takes the place of an earlier notice, and a notice of an
    // earlier failure. Each failure set is a new one, whatever its words: what the page said of
    // the one before (a read to run again, a refusal) does not pass to it.
    void setError(std::optional<QString> error);
    void setNotice(std::optional<QString> notice)
    {
        if (notice)
            m_error.reset();
        m_notice = std::move(notice);
    }

    // The failure standing now is that of a read of the user's (a download, an export): nothing
    // was written, so the way to try again is that read, not a check of the state.
    void offerReadAgain(std::function<void()> again);
    // That read, while its failure stands and no outcome is unknown; else empty.
    std::function<void()> readAgain() const;
    // The failure standing now, if any, is taken for the form's refusal (or no longer is): it
    // goes with the form's next change.
    void setRefusal(bool standing);
    // The form changed: a refusal still standing goes, unless a write runs. True when it went.
    bool dropRefusal();

    // The page lets go of a running write (it starts over for another account): the state is
    // free at once, and whatever that write brings back is dropped.
    void abandon();

    // Runs one write: false at once, sending nothing, while busy or uncertain or unless
    // `mayTake` (the page may act: its account and permissions, asked again after the wait).
    // True once the server applied it (which clears uncertain) and the success step ran. A
    // failure sets the page's words for it, and uncertain as the rules say, only while `mayTell`
    // (by default `mayTake`): the page still shows for the account the write was sent for. A
    // failure that is no PortalFailure (a reply of the wrong shape, say, which comes after the
    // server applied the write) says nothing of whether it was applied: its outcome is unknown.
    QCoro::Task<bool> run(std::function<bool()> mayTake, Send send, Success success = {},
                          std::function<bool()> mayTell = {});

private:
    QPointer<QObject> m_owner;
    std::function<void()> m_show;
    std::function<void()> m_starting;
    std::function<void()> m_started;
    Rules m_rules;
    // Each run starts one, and abandon moves past it: a run no longer current touches nothing.
    // Its write is never started within() the run: a write is no load's to end.
    LoadGeneration m_runs;
    bool m_busy = false;
    bool m_uncertain = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    // Tells the failures set apart: raised with each.
    quint64 m_failure = 0;
    // The read offered again and the refusal, each with the failure it was said of.
    std::function<void()> m_readAgain;
    std::optional<quint64> m_readAgainFor;
    std::optional<quint64> m_refusalOf;
};

} // namespace korvath

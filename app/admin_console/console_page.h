#pragma once

#include "admin_console/console_frame.h"
#include "admin_console/guarded_write.h"
#include "core/state/load_generation.h"
#include "core/text/ordered_json_fwd.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QScrollArea;

namespace korvath {

class AccountBinding;
class ActionAnswer;
class AnswerPlaces;
class AnswerSpot;
class FocusHints;
class EditorFooter;
class Endpoint;
class ErrorFeedback;
class ListPlace;
class LoadingFeedback;
class PageLoadingGate;
class PointerShield;
class PortalClient;
class ScrollHold;
class ScrollingTitle;
class StatusFeedback;
class TextBlock;

// The base of every secured administration page: the console's content, system, security and
// corporate pages. It binds the page to the session it was opened for (another account, or
// signing out, closes it for good), tests permissions against that binding, draws the one page
// frame (app bar, loading, the answer to the last action with its retry button, and the page's
// own body) and runs the page's writes through mutate: one at a time, never while an earlier
// outcome is unknown. The answer stands at the top of the list, or by the button the user
// pressed (the editing page's footer, an answer spot).
//
// A page derives from it, supplies permission() and createBody(), and ends its constructor with
// start() (which loads, or shows the body at once).
//
// The other staff pages are not framed here, as the frame would change what they do:
// - they follow the signed-in account instead of closing for good: the app releases and the
//   installation statistics (another account starts them over) and the notification centre
//   (each read and send is for the session in force);
// - they bind themselves but tell their loads and failures in words and looks of their own,
//   where the frame has its blue bar, its one loading line and its fixed texts: the entry
//   announcements and their editor, the category and hashtag lists with their editors and the
//   parent picker (the list hands its owner on; the hashtag's failure is a plain line), and the
//   short-news administration with its editor and settings (notices above the form);
// - they are screens of another kind: the editorial desk's StaffScreen (its body kept while
//   another account holds the window, for the same account to come back to), the messengers tab
//   and its transfer queue (live operations of the channel-sync client), the short-news archive
//   (a reader's page, bound to no account) and the console's menu.
// Their editing footers are the same EditorFooter, and where an answer stands either there or
// above is AnswerPlaces' call, as it is here; they bind to their account through AccountBinding
// and write through GuardedWrite, as it does.
class ConsolePage : public QWidget
{
    Q_OBJECT

public:
    ~ConsolePage() override;

    PortalClient *api() const { return m_api; }
    QString title() const { return m_title; }

    // The page's permission number.
    virtual qint64 permission() const = 0;
    // Whether the page may show and work: by default allows(permission()).
    virtual bool allowed();
    // True only while the session in force is the one the page was opened for and the
    // administration permissions grant the number (fullAccess grants every number).
    bool allows(qint64 permission);
    // The owner key of the session the page was opened for; none when opened signed out.
    std::optional<QString> owner() const;
    // The page's binding to that session.
    const AccountBinding &accountBinding() const { return *m_account; }

    bool isBusy() const { return m_write.isBusy(); }
    bool isLoading() const { return m_loading; }
    bool isUncertain() const { return m_write.isUncertain(); }
    std::optional<QString> error() const { return m_write.error(); }
    std::optional<QString> notice() const { return m_write.notice(); }
    int generation() const { return m_loads.value(); }
    // Starts a read of the load `mine` after one of its waits (see LoadGeneration::within).
    template<typename Begin>
    decltype(auto) withinLoad(int mine, Begin &&begin)
    {
        return m_loads.within(mine, std::forward<Begin>(begin));
    }

    // A question with the tonal "انصراف" and a filled button labelled with the title; true only
    // when confirmed.
    QCoro::Task<bool> confirm(QString title, QString text);

    // What runs with the reply's data after a successful write (a reload, a notice, a close).
    using Success = GuardedWrite::Success;
    // Wraps a plain step as a Success.
    static Success then(std::function<void(const QJsonValue &)> step) { return GuardedWrite::then(std::move(step)); }

    // One guarded write: the body sent to the endpoint. False at once, sending nothing, while
    // busy or uncertain or when the page's or the action's permission is not allowed. A reply
    // whose data is false is a refusal. Any failure shows one of two fixed texts; one whose
    // outcome is unknown (or a failing success step, after the server applied the write) also
    // sets uncertain, which only a successful reload clears.
    QCoro::Task<bool> mutate(qint64 permission, const Endpoint &endpoint, QJsonObject body, Success success = {});
    // The same for a body whose member order is part of the request.
    QCoro::Task<bool> mutateOrdered(qint64 permission, const Endpoint &endpoint, OrderedJson body, Success success = {});

    // Brings the frame and the body up to date with the state.
    void rebuild();
    // A page this one opened has just closed: a load that starts before control returns to the
    // event loop (the reload that brings the list up to date) keeps the list where it was.
    void childClosed();
    // The same after a write that succeeded (a row's action): the list, at its top while the
    // write ran so that its answer showed, goes back to where it stood when the write began.
    void keepPlaceOfLastWrite();
    // Puts the list back there at once, for what the write brings before any reload (a dialog
    // with its result, say): the list keeps its place behind it.
    void returnToPlaceOfLastWrite();

    // The frame's parts, for tests and the gallery.
    PageLoadingGate *loadingGate() const { return m_frame.gate; }
    ScrollingTitle *titleWidget() const { return m_frame.title; }
    // The centred "not allowed" text, shown instead of everything else.
    TextBlock *deniedText() const { return m_frame.denied; }
    bool showsDenied() const;
    LoadingFeedback *loadingFeedback() const { return m_frame.loading; }
    // Where the answer to the last action stands now (the top of the list, the footer or the
    // button it was taken at), and its parts.
    ActionAnswer *answer() const;
    LoadingFeedback *busyFeedback() const;
    ErrorFeedback *errorFeedback() const;
    QAbstractButton *retryButton() const;
    StatusFeedback *noticeFeedback() const;
    QScrollArea *scrollArea() const { return m_frame.scroll; }
    // The body once made, else null.
    QWidget *body() const { return m_body; }
    // Whether pointer input to the list is held back (while busy).
    bool absorbsInput() const;
    // The editing page's foot (makeFooter), else null; its main button and its way back (null
    // without a footer, or a footer without one).
    EditorFooter *footer() const;
    QAbstractButton *footerMainButton() const;
    QAbstractButton *footerBackButton() const;

    static QString deniedMessage();       // "دسترسی به این بخش فعال نیست."
    static QString uncertainMessage();    // "نتیجهٔ عملیات مشخص نیست. …"
    static QString failedMessage();       // "عملیات انجام نشد. …"

protected:
    ConsolePage(PortalClient *api, const QString &title, QWidget *parent = nullptr);

    // Builds the page's content once; the frame shows it while the page is not loading.
    virtual QWidget *createBody() = 0;
    // Brings the body up to date; every rebuild calls it while the body exists.
    virtual void refreshBody() {}
    // Called by start(): the page's first load. The default clears loading (nothing to load).
    virtual void load();

    // Ends the subclass's constructor: builds the frame and runs the first load.
    void start();
    // A widget made before the body for the body to place (a field the first load reads). The
    // body is made by the first load's answer, so one the page never placed goes with the page.
    template<typename Widget>
    Widget *forBody(Widget *widget)
    {
        m_forBody.append(widget);
        return widget;
    }
    // The action of the frame's retry button (usually the load); none hides the button.
    void setRetry(std::function<void()> retry) { m_retry = std::move(retry); }
    // The last read failed; its failure is the page's error.
    bool readFailed() const { return m_readFailed; }
    // What the page acts on (a record's name): it stays in view above the scrolling list,
    // whatever answer comes and however the list scrolls to keep the footer in place.
    void setPinnedHeader(QWidget *header);
    // What the page's notice announces (a result): the frame keeps it right under the notice,
    // wherever the notice shows, and in the notice's place while there is none.
    void setNoticeDetail(QWidget *detail);

    void setBusy(bool busy) { m_write.setBusy(busy); }
    void setLoading(bool loading) { m_loading = loading; }
    void setUncertain(bool uncertain) { m_write.setUncertain(uncertain); }
    void setError(std::optional<QString> error) { m_write.setError(std::move(error)); }
    void setNotice(std::optional<QString> notice) { m_write.setNotice(std::move(notice)); }

    // The load pattern: raises the generation, stops unless the page's permission is allowed,
    // sets loading, reads, and then, only while the page lives, its generation is unchanged
    // and the permission still allowed, applies the data (apply may throw: the read failed)
    // and clears uncertain when asked; on failure sets failureText; clears loading. What it has
    // to say stands where the answer to the last action does.
    QCoro::Task<> runLoad(std::function<QCoro::Task<QJsonValue>()> read, std::function<void(const QJsonValue &)> apply,
                          QString failureText, bool clearsUncertain);

    // The foot of an editing page, for the page to put at the end of its body: the main button
    // (connect to its mainClicked) and, with a label, the way back, which leaves through the
    // navigator's goBack. Once the user pressed a button of it, the frame answers there, by
    // the buttons (busy words, error, retry and notice), and the pressed button stays where it
    // was on screen while answers come and go, whether the page fits the window or scrolls,
    // until the user scrolls (EditorFooter, ScrollHold).
    EditorFooter *makeFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel);
    // A button of the body whose action is answered by it, as the footer's are: the returned
    // spot holds the button and the answer beside it, for the page to put where the button
    // goes. Pressing the button runs the action; its busy words, error, retry and notice stand
    // there, and the button stays where it was on screen while they come and go, until the
    // user scrolls (AnswerSpot). Without a button the spot is empty, for addToAnswerSpot.
    AnswerSpot *makeAnswerSpot(QAbstractButton *button = nullptr, std::function<void()> action = {});
    // Another button answered at a spot made by makeAnswerSpot, below the ones it holds unless
    // it stands in a control of the spot's already (a row of buttons): they share one answer.
    void addToAnswerSpot(AnswerSpot *spot, QAbstractButton *button, std::function<void()> action);
    // The answer to an action taken at a row of the list, for the page to put at the end of the
    // row's card, below its buttons: neither the pressed button nor the list moves for it. It is
    // made anew with the card; the row is known by its key, so the card made for the same row by
    // a rebuild or by the reload after a write shows the answer again. A load that does not
    // follow the row's write (search, paging, the list's own reload) answers at the top again.
    ActionAnswer *makeRowAnswer(const QString &rowKey);
    // A button of a row whose action is answered in the row's answer: pressing it runs action.
    void actAtRow(QAbstractButton *button, const QString &rowKey, std::function<void()> action);
    // The way back of a page whose footer does not end it (more follows below its main
    // button): the same tonal button, leaving through goBack, held back while busy.
    QAbstractButton *makeBackButton(const QString &label);
    // Starts an action of the user's that is not a write through mutate (a download, an
    // export, a pick), taken outside the footer: busy, and the answer to the last action goes,
    // as a write's does; its own answer stands at the top, or by its answer spot.
    void beginAction();
    // The same for an action of a row's button (actAtRow), answered in the row.
    void beginRowAction();
    // A read of the user's failed (a download, an export), its failure set: nothing was written,
    // so its answer offers that read again ("دریافت دوباره"), not a check of the state. Only that
    // failure does: another, even in the same words, offers the frame's retry.
    void offerReadAgain(std::function<void()> again) { m_write.offerReadAgain(std::move(again)); }
    // A save the page refused itself, its messages set (its own words with setError, if any):
    // the frame shows the refusal, which goes with the form's next change. The page then hands
    // the field that did not pass to the kit's refuseAt, which moves the focus and the view.
    void showRefusal();

    // Raises the generation, so results that arrive later are dropped.
    void dispose();
    // Leaves the page once a write succeeded (from its success step): the write no longer
    // holds the page, so it may be popped.
    void closeAfterWrite();

private:
    // The one write path of mutate and mutateOrdered.
    QCoro::Task<bool> mutateBody(qint64 permission, GuardedWrite::Send send, Success success);
    // A write starts: the list's place is noted, and the keyboard leaves the pressed control.
    void writeStarting();
    void buildFrame();
    static QString retryLabel();     // "بررسی دوبارهٔ وضعیت"
    static QString readAgainLabel(); // "دریافت دوباره"
    // The frame's retry button was pressed, wherever it stands.
    void retry();
    // Shows the state's answer where the user last acted, and nothing in the other places.
    void placeAnswer();
    // The page's own back or cancel button was pressed.
    void leaveByUser();
    // The form changed after a refusal: its words go, unless another answer took their place.
    void dropRefusal();

    PortalClient *m_api;
    QString m_title;
    AccountBinding *m_account;
    bool m_loading = true;
    bool m_readFailed = false;
    // Busy, uncertain and the answer to the last action, whatever it was.
    GuardedWrite m_write;
    LoadGeneration m_loads;
    std::function<void()> m_retry;
    bool m_started = false;

    // The frame's parts, the answer at the top of its list among them.
    ConsoleFrame m_frame;
    ScrollHold *m_hold = nullptr;
    ListPlace *m_place = nullptr;
    PointerShield *m_shield = nullptr;
    QPointer<QWidget> m_body;
    QList<QPointer<QWidget>> m_forBody;
    QPointer<EditorFooter> m_footer;
    QList<QPointer<QAbstractButton>> m_backButtons;
    // The top's and those by the buttons, one of which shows the answer.
    AnswerPlaces *m_places = nullptr;
    // A load hides the body: the focus in it waits, and goes back to its control (a pager's
    // button) or the one in its place once the body shows again.
    FocusHints *m_hints = nullptr;
};

} // namespace korvath

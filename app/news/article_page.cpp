/*
 * Loads one post, shows it in a card and runs the like, share, copy and visit actions on it. The
 * constructor builds the lasting frame and starts two independent reads: the post through request
 * and follow, the stored like state through restoreLike. Either may end first, so refreshLike
 * copes with a missing button or post. A reload makes the content anew, while the notice, the like
 * state and the comment block are kept on the page and carried over. Coroutines that touch the
 * page hold a QPointer to it and check it after waiting, as the page may be closed meanwhile.
 */
#include "news/article_page.h"

#include "core/kit/error_feedback.h"
#include "core/kit/focus_hints.h"
#include "core/kit/icons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/text/json_values.h"
#include "core/kit/kit_buttons.h"
#include "core/channel/method_channel.h"
#include "core/kit/page_navigator.h"
#include "core/kit/pending_layouts.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_links.h"
#include "core/kit/request_state.h"
#include "core/channel/session_channel.h"
#include "core/kit/snack_bar_host.h"
#include "news/article_body_view.h"
#include "news/article_content.h"
#include "news/article_comments.h"
#include "core/kit/screen_metrics.h"
#include "news/news_endpoints.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

const QString uncertainNotice = u"نتیجهٔ پسند قبلی قطعی نیست؛ برای جلوگیری از تکرار، دوباره ارسال نمی‌شود."_s;
const QString storageNotice = u"ذخیرهٔ وضعیت پسند روی دستگاه انجام نشد؛ صفحه را دوباره باز کنید."_s;
// For a restoreLike that ends without a state; storageNotice is for a like whose recording failed
// on the device.
const QString restoreNotice = u"وضعیت پسند قبلی از حافظهٔ دستگاه خوانده نشد؛ صفحه را دوباره باز کنید."_s;
const QString shareNotice = u"اشتراک‌گذاری در این دستگاه در دسترس نیست؛ از کپی پیوند استفاده کنید."_s;

QString likeCountText(const QJsonObject &json)
{
    const QJsonValue count = json.value(u"likeCount"_s);
    // A post without a count, or with a null one, reads as 0 rather than as an empty text.
    if (count.isUndefined() || count.isNull())
        return u"0"_s;
    return jsonTextForm(count);
}

// The like request: the id only, never with the bearer token.
QCoro::Task<> sendLike(PortalClient *client, qint64 articleId)
{
    // The arguments are copied into the coroutine and the body is its local, so they last through
    // the wait below.
    const QJsonObject body{{u"id"_s, articleId}};
    co_await client->submit(news::endpoints::articleLike, body);
}

} // namespace

// ---- ArticlePage

ArticlePage::ArticlePage(PortalClient *client, qint64 articleId, QWidget *parent)
    : QWidget(parent), m_client(client), m_articleId(articleId)
{
    // The stage holds two alternatives, the loading or failure view and the scroll area; showState
    // and showArticle switch between them.
    auto *stage = new QWidget;
    m_stage = new QVBoxLayout(stage);
    m_stage->setContentsMargins(0, 0, 0, 0);
    m_stage->setSpacing(0);
    PortalPageChrome::pageFrame(this, u"کوروات"_s, stage);

    m_scroll = PortalPageChrome::pageScroll(ScrollWay::Down, stage);
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(14, 14, 14, 14);
    m_card = new RoundedSurface(outlinedLook(16), list);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(0);
    // The content has a slot of its own at the top of the card. Made anew, it lands there again,
    // above the comment holder that is appended to the card's layout.
    auto *contentSlot = new QWidget;
    m_contentLayout = new QVBoxLayout(contentSlot);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->addWidget(contentSlot);
    m_hints = new FocusHints(contentSlot);
    listLayout->addWidget(m_card);
    listLayout->addStretch(1);
    m_scroll->setWidget(list);
    m_likeWork = new FocusHints(m_scroll);
    m_scroll->hide();
    m_stage->addWidget(m_scroll);

    // Last, because request shows the loading view at once and needs the stage and the scroll area
    // for it.
    request();
    restoreLike();
}

ArticlePage::~ArticlePage() = default;

bool ArticlePage::actionsSideBySide(int width, qreal textScale)
{
    return width >= 320 && textScale <= 1.3;
}

QString ArticlePage::link() const
{
    // Until a post is there, and again after a failed reload, the link is made from the id with an
    // empty title.
    if (!m_article)
        return publicPostLink(m_articleId, QString());
    return publicPostLink(m_article->id, m_article->title);
}

RequestState *ArticlePage::requestState() const
{
    return m_requestState;
}

ArticleLikeButton *ArticlePage::likeButton() const
{
    return m_likeButton;
}

ErrorFeedback *ArticlePage::noticeView() const
{
    return m_noticeView;
}

QAbstractButton *ArticlePage::shareButton() const
{
    return m_share;
}

QAbstractButton *ArticlePage::copyButton() const
{
    return m_copy;
}

ArticleBodyView *ArticlePage::body() const
{
    return m_body;
}

QWidget *ArticlePage::content() const
{
    return m_content;
}

ArticleComments *ArticlePage::comments() const
{
    // A comment block that is kept but hidden counts as none. isVisibleTo looks at the widgets up
    // to this page, so the answer does not depend on the page itself being on screen.
    return m_comments && m_comments->isVisibleTo(this) ? m_comments.data() : nullptr;
}

// ---- loading

void ArticlePage::request()
{
    // Each request takes a new generation, by which follow can tell that its answer has been
    // overtaken.
    const int generation = m_loads.start();
    m_loading = true;
    m_error = nullptr;
    // With a post on screen, a reload leaves it there until the answer comes instead of flashing
    // the loading view.
    if (!m_article)
        showState();
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
    follow(generation);
}

void ArticlePage::retry()
{
    request();
}

QCoro::Task<> ArticlePage::follow(int generation)
{
    QPointer<ArticlePage> self(this);
    PortalClient *client = m_client;
    const qint64 id = m_articleId;
    std::optional<NewsArticle> article;
    std::exception_ptr error;
    try {
        // The lambda refers to locals of this coroutine, which stay in its frame across the wait.
        QCoro::Task<NewsArticle> reading = m_loads.within(generation, [&] { return client->article(id); });
        article.emplace(co_await reading);
    } catch (...) {
        // Kept for later rather than handled here, so that the check below covers failures as well
        // as posts.
        error = std::current_exception();
    }
    // A page that was closed, or a request that a newer one replaced, changes nothing.
    if (!self || !m_loads.isCurrent(generation))
        co_return;
    m_loading = false;
    // A failure sets this too: it tells the first wait from later ones, not success from failure.
    m_loadedOnce = true;
    if (article) {
        m_article = std::move(article);
        showArticle();
    } else {
        // A failed reload drops the earlier post as well. The failure view takes its place, and
        // like, share and copyLink do nothing until a post is back.
        m_article.reset();
        m_error = error;
        showState();
    }
    // Not reached by a request that was replaced, so listeners hear of the newest one.
    Q_EMIT settled();
}

void ArticlePage::showState()
{
    if (m_requestState) {
        m_requestState->hide();
        // Deleted later, not now: a retry comes from this view's own callback, which is still
        // running when request leads back here.
        m_requestState->deleteLater();
    }
    QPointer<ArticlePage> self(this);
    m_requestState = new RequestState(m_loading, !m_loadedOnce, m_loading ? nullptr : m_error, [self] {
        if (self)
            self->retry();
    });
    m_stage->addWidget(m_requestState);
    m_scroll->hide();
    m_requestState->show();
}

void ArticlePage::showArticle()
{
    if (m_requestState) {
        m_requestState->hide();
        m_requestState->deleteLater();
        m_requestState = nullptr;
    }
    const NewsArticle &article = *m_article;

    // Hiding a part that holds the focus hands the focus to the next field, and the list then
    // scrolls to it: a press on the like button would throw the reader down to the comment
    // form. The focus is let go first and taken up by what stands in its place.
    if (m_content)
        m_hints->letGo(m_content);

    // Made without a parent; adding it to the content layout below gives it one.
    auto *content = new ArticleContent(m_client, article, link());
    m_likeButton = content->likeButton();
    connect(m_likeButton, &QAbstractButton::clicked, this, &ArticlePage::like);
    m_noticeHolder = content->noticeHolder();
    // The old notice view goes with the old content. Forgetting it first lets setNotice build the
    // kept text anew in the new holder. That holder is not inside the viewport yet, so the scroll
    // position is left alone.
    m_noticeView = nullptr;
    setNotice(m_notice);
    m_body = content->body();
    m_actions = content->actions();
    m_share = content->shareButton();
    m_copy = content->copyButton();
    connect(m_share, &QAbstractButton::clicked, this, &ArticlePage::share);
    connect(m_copy, &QAbstractButton::clicked, this, &ArticlePage::copyLink);
    if (m_content) {
        m_contentLayout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_contentLayout->addWidget(content);

    // The comment block keeps its state (what the reader typed) across reloads of the post.
    const bool commentsAllowed = article.json.value(u"commentStatus"_s) == QJsonValue(true);
    if (commentsAllowed && !m_comments) {
        auto *holder = new QWidget(m_card);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(18, 0, 18, 18);
        m_comments = new ArticleComments(m_client, m_articleId, holder);
        holderLayout->addWidget(m_comments);
        m_cardLayout->addWidget(holder);
    }
    // A reload may withdraw the permission. The whole holder is hidden then, so that its margins
    // leave no gap, and what was typed stays for a later reload that allows comments.
    if (m_comments)
        m_comments->parentWidget()->setVisible(commentsAllowed);

    m_scroll->show();
    // The button and the action row are new, so the state, the count and the direction have to be
    // applied again.
    refreshLike();
    arrangeActions();

    if (!m_visitCounted) {
        // Set before sending, so a reload, such as the one after a like, does not count a second
        // visit.
        m_visitCounted = true;
        // After the first frame with the post; nothing of it is ever shown or repeated.
        PortalClient *client = m_client;
        const qint64 id = m_articleId;
        // The client is the timer's context, and the lambda holds no pointer to the page: closing
        // the page does not stop the visit, while the client's end does.
        QTimer::singleShot(0, client, [client, id] { countVisit(client, id); });
    }
}

QCoro::Task<> ArticlePage::countVisit(PortalClient *client, qint64 articleId)
{
    const QJsonObject body{{u"id"_s, articleId}};
    try {
        co_await client->submit(news::endpoints::articleVisit, body);
    } catch (...) {
        // A lost visit is of no consequence.
    }
}


void ArticlePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeActions();
}

void ArticlePage::arrangeActions()
{
    // Resizes can arrive before the first post has brought an action row.
    if (!m_actions)
        return;
    auto *layout = static_cast<QBoxLayout *>(m_actions->layout());
    // The width the body area offers: the page less the list's and the card's padding.
    const int offered = m_scroll->viewport()->width() - 2 * 14 - 2 * 18;
    if (actionsSideBySide(offered, textScaleOf(this))) {
        layout->setDirection(QBoxLayout::LeftToRight);
        layout->setSpacing(10);
    } else {
        layout->setDirection(QBoxLayout::TopToBottom);
        layout->setSpacing(12);
    }
}

// ---- likes

void ArticlePage::refreshLike()
{
    // The stored state may be read before the post; showArticle calls this again once there is a
    // button.
    if (!m_likeButton)
        return;
    const QString count = m_article ? likeCountText(m_article->json) : u"0"_s;
    m_likeButton->setState(m_likeState, count);
    // Unread, uncertain and confirmed states all keep the button off, and so does a like on its
    // way.
    const bool enabled = m_likeState == ArticleLikeState::Available && !m_liking;
    // The focus waits for the button while the like is on its way, and the page stays where the
    // reader is; recorded, the button stays off and the focus goes on past it.
    m_likeWork->setWorking(m_liking);
    // After setWorking, since Qt moves the focus on from a focused widget the moment it is
    // disabled.
    m_likeButton->setEnabled(enabled);
}

void ArticlePage::setNotice(const QString &notice)
{
    // Stored even without a holder: a notice set before the post arrives is shown by showArticle.
    m_notice = notice;
    if (!m_noticeHolder)
        return;
    // The notice opens under the information row. When that row is above where the reader is,
    // what they look at stays where it is on screen.
    QWidget *viewport = m_scroll->viewport();
    QPointer<QWidget> anchor;
    QWidget *content = m_scroll->widget();
    // Only a holder whose top is above the visible part can push the reader's place about;
    // otherwise no anchor is taken and nothing is scrolled.
    if (m_scroll->isVisible() && content && viewport->isAncestorOf(m_noticeHolder)
        && m_noticeHolder->mapTo(viewport, QPoint()).y() < 0) {
        // The focused widget is the best mark of where the reader is. If it is outside the list or
        // hidden, whatever lies at the middle of the viewport serves, and if nothing lies there,
        // the position is not corrected.
        anchor = QApplication::focusWidget();
        if (!anchor || !content->isAncestorOf(anchor) || !anchor->isVisible())
            anchor = content->childAt(content->mapFrom(viewport, viewport->rect().center()));
    }
    const int anchorBefore = anchor ? anchor->mapTo(viewport, QPoint()).y() : 0;
    if (m_noticeView) {
        m_noticeView->hide();
        m_noticeView->deleteLater();
        m_noticeView = nullptr;
    }
    if (!notice.isEmpty()) {
        m_noticeView = new ErrorFeedback(u"عملیات انجام نشد"_s, notice, m_noticeHolder);
        m_noticeHolder->layout()->addWidget(m_noticeView);
    }
    m_noticeHolder->setVisible(!notice.isEmpty());
    if (!anchor || !viewport->isAncestorOf(anchor))
        return;
    // Layout changes normally wait for the event loop; without this the anchor would still report
    // its old place.
    layOutPending();
    QScrollBar *bar = m_scroll->verticalScrollBar();
    // An anchor at 300 that a notice 80 high pushed to 380 gives a difference of 80; scrolling on
    // by that puts it back at 300. A notice that closes gives a negative difference.
    bar->setValue(bar->value() + anchor->mapTo(viewport, QPoint()).y() - anchorBefore);
}

QCoro::Task<> ArticlePage::restoreLike()
{
    QPointer<ArticlePage> self(this);
    ArticleLikeHistory &history = m_client->articleLikes();
    std::optional<ArticleLikeState> state;
    try {
        state = co_await history.read(m_articleId);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Empty when the read failed. Nothing sets the state from there, since like insists on
    // Available, so the button stays off for the life of this page.
    m_likeState = state;
    if (!state)
        setNotice(restoreNotice);
    else if (*state == ArticleLikeState::Uncertain)
        setNotice(uncertainNotice);
    refreshLike();
}

void ArticlePage::like()
{
    // Checked here besides disabling the button, because like can also be called directly.
    if (!m_article || m_likeState != ArticleLikeState::Available || m_liking)
        return;
    // The post is passed by value, so the coroutine does not depend on m_article, which a reload
    // may replace or drop.
    runLike(*m_article);
}

QCoro::Task<> ArticlePage::runLike(NewsArticle article)
{
    QPointer<ArticlePage> self(this);
    // Set before refreshLike, which turns the button off by it, and before the first wait, so that
    // a second call is turned away.
    m_liking = true;
    setNotice(QString());
    refreshLike();

    PortalClient *client = m_client;
    const qint64 id = article.id;
    // The request needs the client and the id alone, so it goes on when the page is closed. The
    // function objects are locals of the coroutine and last as long as the wait.
    const ArticleLikeHistory::Send send = [client, id] { return sendLike(client, id); };
    const ArticleLikeHistory::RejectionTest isRejection = isCertainRejection;

    std::optional<ArticleLikeState> state;
    std::exception_ptr error;
    try {
        state = co_await client->articleLikes().record(id, send, isRejection);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;

    if (state) {
        m_likeState = state;
        if (*state == ArticleLikeState::Uncertain)
            setNotice(uncertainNotice);
        // The count on the button comes from the server again.
        request();
    } else {
        // Thrown again to be sorted by type, now that the page is known to exist.
        try {
            std::rethrow_exception(error);
        } catch (const ArticleLikeStorageFailure &) {
            // With no state the button stays off, so the like cannot be sent again from this page.
            m_likeState.reset();
            setNotice(storageNotice);
        } catch (const PortalFailure &failure) {
            // The state is still Available here and in the general case below, so the button comes
            // back on for another try.
            setNotice(failure.userMessage());
        } catch (...) {
            setNotice(RequestState::generalFailureText());
        }
    }
    // Cleared on success and failure alike, before refreshLike, which would otherwise keep the
    // button off and the focus waiting.
    m_liking = false;
    refreshLike();
    Q_EMIT likeFinished();
}

// ---- sharing

void ArticlePage::share()
{
    if (!m_article)
        return;
    runShare(link());
}

QCoro::Task<> ArticlePage::runShare(QString link)
{
    QPointer<ArticlePage> self(this);
    bool unavailable = false;
    try {
        const QString method = u"share"_s;
        const QVariant argument(link);
        co_await sessionChannel().invokeMethod(method, argument);
    } catch (const PlatformException &) {
        unavailable = true;
    } catch (const MissingPluginException &) {
        unavailable = true;
    } catch (...) {
        // Only a refusal of the host is worth a word; anything else passes quietly.
    }
    if (!self)
        co_return;
    if (unavailable) {
        setNotice(shareNotice);
        // The notice stands above, out of sight of the share button: say it where the reader is.
        SnackBarHost::over(this)->showMessage(shareNotice);
    }
    // Sent after success, refusal and any other failure, but not when the page was closed
    // meanwhile.
    Q_EMIT shareFinished();
}

void ArticlePage::copyLink()
{
    if (!m_article)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(link());
    SnackBarHost::over(this)->showMessage(u"پیوند مطلب کپی شد."_s);
}

} // namespace korvath

#pragma once

#include "core/state/load_generation.h"
#include "news/article_like_button.h"
#include "core/net/news_article.h"
#include "core/net/article_like_history.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvath {

class ArticleBodyView;
class ArticleComments;
class ErrorFeedback;
class FocusHints;
class PortalClient;
class RequestState;

// One news post: its title band, author, date and like button, categories, lead, picture,
// body, source and authors, share and copy-link buttons, hashtags, related posts and, when the
// post allows it, its comments. Opened with the client and the post id on the nearest navigator.
class ArticlePage : public QWidget
{
    Q_OBJECT

public:
    ArticlePage(PortalClient *client, qint64 articleId, QWidget *parent = nullptr);
    ~ArticlePage() override;

    qint64 articleId() const { return m_articleId; }

    // The two action buttons stand side by side from 320 wide at a text scale of at most 1.3.
    static bool actionsSideBySide(int width, qreal textScale);

    // The public web link of the post shown.
    QString link() const;

    // What the buttons do.
    void like();
    void share();
    void copyLink();
    // What the failure view's retry does: asks for the post again.
    void retry();

    // The page's state.
    bool loadedOnce() const { return m_loadedOnce; }
    bool visitCounted() const { return m_visitCounted; }
    bool isLoading() const { return m_loading; }
    std::optional<ArticleLikeState> likeState() const { return m_likeState; }
    bool isLiking() const { return m_liking; }
    QString notice() const { return m_notice; }
    // The post on screen, none while only the loading or failure view shows.
    const std::optional<NewsArticle> &article() const { return m_article; }

    // What it shows.
    QScrollArea *scrollArea() const { return m_scroll; }
    RequestState *requestState() const;
    ArticleLikeButton *likeButton() const;
    ErrorFeedback *noticeView() const;
    QAbstractButton *shareButton() const;
    QAbstractButton *copyButton() const;
    ArticleBodyView *body() const;
    // Null unless the post allows comments.
    ArticleComments *comments() const;
    // The post's part of the card (all but the comments), for finding what it shows.
    QWidget *content() const;

Q_SIGNALS:
    // A request of the page settled (the post or the failure is on screen).
    void settled();
    // A like attempt ended.
    void likeFinished();
    // A share attempt ended.
    void shareFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void request();
    QCoro::Task<> follow(int generation);
    QCoro::Task<> restoreLike();
    QCoro::Task<> runLike(NewsArticle article);
    QCoro::Task<> runShare(QString link);
    static QCoro::Task<> countVisit(PortalClient *client, qint64 articleId);

    void showState();
    void showArticle();
    void refreshLike();
    void setNotice(const QString &notice);
    void arrangeActions();

    PortalClient *m_client;
    qint64 m_articleId;

    LoadGeneration m_loads;
    bool m_loading = false;
    std::exception_ptr m_error;
    std::optional<NewsArticle> m_article;
    bool m_loadedOnce = false;
    bool m_visitCounted = false;
    std::optional<ArticleLikeState> m_likeState;
    bool m_liking = false;
    QString m_notice;

    QVBoxLayout *m_stage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_card = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    // The post's own part, made anew on each read; its hints carry the focus over.
    QVBoxLayout *m_contentLayout = nullptr;
    FocusHints *m_hints = nullptr;
    // A like on its way keeps the focus waiting for the button.
    FocusHints *m_likeWork = nullptr;
    QPointer<RequestState> m_requestState;
    QPointer<QWidget> m_content;
    QPointer<ArticleComments> m_comments;
    QPointer<ArticleLikeButton> m_likeButton;
    QPointer<QWidget> m_noticeHolder;
    QPointer<ErrorFeedback> m_noticeView;
    QPointer<QAbstractButton> m_share;
    QPointer<QAbstractButton> m_copy;
    QPointer<QWidget> m_actions;
    QPointer<ArticleBodyView> m_body;
};

} // namespace korvath

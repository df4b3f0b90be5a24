#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace korvath {

class ArticleBodyView;
class ArticleLikeButton;
class PortalClient;
struct NewsArticle;

// The post's part of the article card: the title band; author, date and like button; a place
// for the page's notice; categories, lead, picture, body, source and authors; the share and
// copy-link buttons; hashtags and related posts. A category opens its archive on the nearest
// navigator; the buttons are the page's to connect.
class ArticleContent : public QWidget
{
public:
    // `link` is the post's public web link, for its body.
    ArticleContent(PortalClient *client, const NewsArticle &article, const QString &link);

    ArticleLikeButton *likeButton() const { return m_likeButton; }
    // Hidden and empty, under the information row; its layout is a column.
    QWidget *noticeHolder() const { return m_noticeHolder; }
    ArticleBodyView *body() const { return m_body; }
    // The share and copy-link buttons in a box layout.
    QWidget *actions() const { return m_actions; }
    QAbstractButton *shareButton() const { return m_share; }
    QAbstractButton *copyButton() const { return m_copy; }

private:
    ArticleLikeButton *m_likeButton = nullptr;
    QWidget *m_noticeHolder = nullptr;
    ArticleBodyView *m_body = nullptr;
    QWidget *m_actions = nullptr;
    QAbstractButton *m_share = nullptr;
    QAbstractButton *m_copy = nullptr;
};

} // namespace korvath

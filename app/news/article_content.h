#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QJsonObject;
class QVBoxLayout;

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
    // Author, date and the like button, wrapping.
    QWidget *informationRow(const NewsArticle &article, QWidget *area);
    // The category chips, each opening its archive; nothing where no category can be opened.
    void addCategories(QVBoxLayout *body, PortalClient *client, const QJsonObject &json, QWidget *area);
    static void addSourceAndAuthors(QVBoxLayout *body, const QJsonObject &json, QWidget *area);
    // The share and copy-link buttons side by side.
    QWidget *shareActions(QWidget *area);
    static void addHashtags(QVBoxLayout *body, const QJsonObject &json, QWidget *area);
    // The related posts, this one and those that cannot be read left out.
    static void addRelated(QVBoxLayout *body, PortalClient *client, const NewsArticle &article, QWidget *area);

    ArticleLikeButton *m_likeButton = nullptr;
    QWidget *m_noticeHolder = nullptr;
    ArticleBodyView *m_body = nullptr;
    QWidget *m_actions = nullptr;
    QAbstractButton *m_share = nullptr;
    QAbstractButton *m_copy = nullptr;
};

} // namespace korvath

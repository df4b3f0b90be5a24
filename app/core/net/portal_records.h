#pragma once

#include "core/net/news_article.h"
#include "core/net/site_category.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace korvath {

class PortalGateway;
class PortalTransport;

// The client's named reads and writes of the portal's records, each decoded here: the site's
// categories, a post, a page of news, the home page's news, the member's holdings, the
// account's synchronised settings and the dynamic forms. A reply of another shape fails.
//
// It belongs to the client and lives exactly as long: after every wait it looks whether the
// client still stands before it touches anything of its own.
class PortalRecords
{
public:
    PortalRecords(PortalGateway &client, PortalTransport &transport);

    QCoro::Task<QList<SiteCategory>> categories();
    QCoro::Task<NewsArticle> article(qint64 id);
    QCoro::Task<NewsPageResult> newsPage(std::optional<qint64> categoryId, int page);
    QCoro::Task<QList<NewsArticle>> homeNews(int count);
    QCoro::Task<QList<QJsonObject>> holdings();
    QCoro::Task<QJsonObject> readAccountSettings();
    QCoro::Task<QJsonObject> saveAccountSettings(QJsonObject values);
    // The dynamic contact form: proof of work, then core::endpoints::dynamicFormSubmit.
    QCoro::Task<> sendContactForm(qint64 formId, QJsonArray values, bool requiresSignIn);

private:
    PortalGateway &m_client;
    PortalTransport &m_transport;
};

} // namespace korvath

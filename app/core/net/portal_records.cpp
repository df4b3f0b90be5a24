// The named reads and writes of records, decoded here.
#include "core/net/portal_records.h"

#include "core/net/core_endpoints.h"
#include "core/net/invisible_proof.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_gateway.h"
#include "core/net/portal_transport.h"
#include "core/net/proof_guarded_post.h"
#include "core/text/json_values.h"

#include <QJsonArray>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;
namespace endpoints = core::endpoints;

namespace {
constexpr int largestPageCount = 1000000;
}

// Both objects are held by reference and must outlive the tasks started here.
PortalRecords::PortalRecords(PortalGateway &client, PortalTransport &transport) : m_client(client), m_transport(transport) {}

QCoro::Task<QList<SiteCategory>> PortalRecords::categories()
{
    PortalTransport::RequestOptions siteCategoriesOptions{};
    // callData has already held the reply against the endpoint's shape. If that shape still lets
    // through something other than a list, toArray() makes it empty, so the result is no
    // categories rather than an error.
    const QJsonValue data = co_await m_transport.callData(endpoints::siteCategories, std::move(siteCategoriesOptions));
    QList<SiteCategory> result;
    for (const QJsonValue &item : data.toArray()) {
        if (!item.isObject())
            throw std::runtime_error("category is not an object");
        result.append(SiteCategory::fromJson(item.toObject()));
    }
    co_return result;
}

QCoro::Task<NewsArticle> PortalRecords::article(qint64 id)
{
    const QueryItems query{{u"id"_s, QString::number(id)}, {u"platform"_s, u"2"_s}};
    PortalTransport::RequestOptions postDetailsOptions{.query = query};
    const QJsonValue data = co_await m_transport.callData(endpoints::postDetails, std::move(postDetailsOptions));
    // toObject() turns anything that isn't an object into an empty one, so NewsArticle::fromJson
    // decides what missing fields mean.
    co_return NewsArticle::fromJson(data.toObject());
}

QCoro::Task<NewsPageResult> PortalRecords::newsPage(std::optional<qint64> categoryId, int page)
{
    // Pages count from 1 here and from 0 on the wire: page 3 sends pageIndex 2.
    QueryItems query{{u"pageIndex"_s, QString::number(page - 1)}, {u"pageCount"_s, u"12"_s}};
    if (categoryId)
        query.append({u"categoryId"_s, QString::number(*categoryId)});
    PortalTransport::RequestOptions categoryPostsOptions{.query = query};
    const QJsonValue data = co_await m_transport.callData(endpoints::categoryPosts, std::move(categoryPostsOptions));
    NewsPageResult result;
    // A reply that gives no total leaves the requested page as the last one: a bare list fetched
    // for page 4 reports 4 pages.
    result.totalPages = page;
    QJsonArray items;
    // Two forms of reply are accepted: an object with "items" and "totalPages", or the bare list
    // of items.
    if (data.isObject()) {
        const QJsonObject object = data.toObject();
        const QJsonValue list = object.value(u"items"_s);
        // Missing or null "items" count as an empty page; a value of another type fails the whole
        // call.
        if (!list.isUndefined() && !list.isNull() && !list.isArray())
            throw std::runtime_error("news items are not a list");
        items = list.toArray();
        const QJsonValue total = object.value(u"totalPages"_s);
        if (!total.isUndefined() && !total.isNull()) {
            if (!total.isDouble())
                throw std::runtime_error("totalPages is not a number");
            // Clamped before it becomes an int: a huge or negative count from the server must
            // not overflow, and no list has anywhere near this many pages.
            result.totalPages = int(jsonClampedInteger(total, 0, largestPageCount).value_or(0));
        }
    } else if (data.isArray()) {
        items = data.toArray();
    } else {
        throw std::runtime_error("news page is neither an object nor a list");
    }
    for (const QJsonValue &item : std::as_const(items)) {
        if (!item.isObject())
            throw std::runtime_error("news item is not an object");
        result.items.append(NewsArticle::fromJson(item.toObject()));
    }
    co_return result;
}

QCoro::Task<QList<NewsArticle>> PortalRecords::homeNews(int count)
{
    // The count asked of the server stays within 1 to 100, while the loop below keeps to the
    // caller's own count. So 250 asks for 100 posts, and 0 asks for one but returns none.
    const QJsonObject body{{u"typeId"_s, 1},
                           {u"postCount"_s, qBound(1, count, 100)},
                           {u"showLead"_s, true},
                           {u"excludeHomeSlider"_s, true}};
    // This call carries a body but changes nothing. With reads set, request() looks up the abandon
    // scope as for a load, so a caller that gives up can end it. The 401 repeat and the
    // unknown-outcome flag go by the endpoint's own reads() instead.
    PortalTransport::RequestOptions postListOptions{.body = body, .reads = true};
    const QJsonValue data = co_await m_transport.callData(endpoints::postList, std::move(postListOptions));
    // Thrown as a PortalFailure with its own message, unlike the plain runtime errors of the other
    // lists.
    if (!data.isArray())
        throw PortalFailure(u"فهرست خبرهای خانه دریافت نشد."_s);
    QList<NewsArticle> result;
    for (const QJsonValue &item : data.toArray()) {
        if (result.size() >= count)
            break;
        // Items that aren't objects are skipped here, not fatal as in categories() and newsPage(),
        // and they don't use up the count.
        if (item.isObject())
            result.append(NewsArticle::fromJson(item.toObject()));
    }
    co_return result;
}

QCoro::Task<QList<QJsonObject>> PortalRecords::holdings()
{
    PortalTransport::RequestOptions holdingsOptions{};
    const QJsonValue data = co_await m_transport.callData(endpoints::holdings, std::move(holdingsOptions));
    QList<QJsonObject> result;
    for (const QJsonValue &item : data.toArray()) {
        // One malformed entry fails the whole call, so the caller doesn't get a list with a
        // holding silently left out.
        if (!item.isObject())
            throw std::runtime_error("holding is not an object");
        result.append(item.toObject());
    }
    co_return result;
}

QCoro::Task<QJsonObject> PortalRecords::readAccountSettings()
{
    const QueryItems query{{u"platform"_s, u"windows"_s}};
    PortalTransport::RequestOptions accountSettingsOptions{.query = query};
    const QJsonValue data = co_await m_transport.callData(endpoints::accountSettings, std::move(accountSettingsOptions));
    co_return data.toObject();
}

QCoro::Task<QJsonObject> PortalRecords::saveAccountSettings(QJsonObject values)
{
    // insert() replaces a "platform" the caller may have set. The object was taken by value, so
    // the caller's own copy stays as it was.
    values.insert(u"platform"_s, u"windows"_s);
    PortalTransport::RequestOptions saveAccountSettingsOptions{.body = values};
    const QJsonValue data = co_await m_transport.callData(endpoints::saveAccountSettings, std::move(saveAccountSettingsOptions));
    co_return data.toObject();
}

// Notes who is signed in, has a proof of work solved for this form, and submits the values with
// the answer. The account is compared again once the answer is there, because solving takes time
// in which the user may sign out or switch.
QCoro::Task<> PortalRecords::sendContactForm(qint64 formId, QJsonArray values, bool requiresSignIn)
{
    // Empty when nobody is signed in. That state is compared too, so signing in while an anonymous
    // form waits for its proof also stops the submission.
    const std::optional<QString> owner = m_client.currentOwnerKey();
    if (requiresSignIn && !owner)
        throw PortalFailure(u"برای ارسال این فرم ابتدا وارد حساب شوید."_s);
    // The form id goes into both the challenge request and the solver, so the two must name the
    // same form. The solver captures it by value and doesn't depend on this object.
    ProofOfWork proof{.challengeRequest = {{u"dynamicFormId"_s, formId}},
                      .solve = [formId](QString challenge) { return solveDynamicFormProof(std::move(challenge), formId); },
                      .noChallengeText = u"تأیید امنیتی فرم دریافت نشد."_s,
                      .unsolvedText = u"تأیید امنیتی فرم انجام نشد؛ دوباره تلاش کنید."_s};
    // Runs once the answer is known, so the owner check comes directly before the submission is
    // built. Moving it ahead of the proof would let a form filled in under one account go out
    // under another.
    const auto withAnswer = [this, formId, values = std::move(values), owner](const QString &answer) {
        if (m_client.currentOwnerKey() != owner)
            throw PortalFailure(u"حساب تغییر کرده است؛ فرم را دوباره بررسی کنید."_s);
        const QJsonObject submission{{u"dynamicFormId"_s, formId}, {u"values"_s, values}, {u"altchaToken"_s, answer}};
        // Signed in exactly when the form's owner is, as just checked.
        return PortalTransport::RequestOptions{.body = submission};
    };
    // Awaiting here, rather than handing the task back, keeps withAnswer and its captured values
    // alive in this coroutine's frame until the post has ended.
    co_await postWithProof(m_transport, &m_client, std::move(proof), endpoints::dynamicFormSubmit, withAnswer);
}

} // namespace korvath

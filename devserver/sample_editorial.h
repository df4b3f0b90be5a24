#pragma once

#include "sample_api.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvath::devserver {

// The editorial desk's data for the demo: posts, categories with their types, hashtags and the
// messenger targets. Handlers change it under the sample's state lock.
struct EditorialDesk
{
    struct Category
    {
        qint64 id = 0;
        QString title;
        qint64 typeId = 0;
        std::optional<qint64> parentId;
        qint64 order = 0;
        bool showInNav = false;
        QString image;
    };

    QList<QJsonObject> posts;            // the whole post records, newest first
    QList<Category> categories;          // in list order
    QJsonArray categoryTypes;            // {"id", "title"}
    QList<QJsonObject> hashtags;         // {"id", "title"}
    QJsonArray targets;                  // the bots a post can be sent through
    QJsonArray authors;
    qint64 nextPost = 5000;
    qint64 nextCategory = 500;
    qint64 nextHashtag = 300;

    const Category *category(qint64 id) const;
    QString categoryTitle(qint64 id) const;
    QString hashtagTitle(qint64 id) const;
    // Whether `ancestor` is `id` or above it in the tree.
    bool isAncestor(qint64 ancestor, qint64 id) const;
};

// Texts compared as editors search them: the joiner and case do not matter.
bool deskTextMatches(const QString &text, const QString &filter);
// The whole number of a query item, or the fallback.
qint64 deskQueryNumber(const RecordedRequest &request, const char *key, qint64 fallback);

// The two halves of the desk's actions.
bool installEditorialPostSamples(SampleApi &api, const std::shared_ptr<EditorialDesk> &desk, QString *error);
bool installEditorialTaxonomySamples(SampleApi &api, const std::shared_ptr<EditorialDesk> &desk, QString *error);

} // namespace korvath::devserver

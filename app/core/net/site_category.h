#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvath {

// One entry of the site's navigation tree.
struct SiteCategory
{
    qint64 id = 0;
    QString title;
    QList<SiteCategory> children;

    // The deepest tree accepted; a server's answer never nests anywhere near this, and the
    // limit keeps a hostile one from driving the recursion arbitrarily deep.
    static constexpr int kMaxDepth = 64;

    // Reads "id" (a number, its integer part), "title" and "children" (a list of category
    // objects; absent or null means none). Throws std::invalid_argument on a wrongly typed
    // id or children, or a tree deeper than kMaxDepth.
    static SiteCategory fromJson(const QJsonObject &json);
};

} // namespace korvath

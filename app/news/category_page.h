#pragma once

#include "core/net/site_category.h"
#include "core/state/pending_result.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QScrollArea;

namespace korvath {

class NewsPage;
class PortalClient;

// The categories tab: the site's category tree as nested rows that open and close; a
// category without sub-categories, or the all-posts row of an open branch, opens its archive.
class CategoryPage : public QWidget
{
    Q_OBJECT

public:
    explicit CategoryPage(PortalClient *client, QWidget *parent = nullptr);

    bool isSettled() const { return m_settled; }
    const QSet<qint64> &expanded() const { return m_expanded; }
    // What the page shows now.
    QWidget *content() const { return m_content; }

    // What a tap on a category's head row does.
    void toggle(const SiteCategory &category);
    // Opens a category's archive page; every branch closes before and after it.
    void open(const SiteCategory &category);
    // Loads the tree again.
    void retry();

private:
    void render();
    QWidget *branch(const SiteCategory &category, int depth);
    void collapseBranch(const SiteCategory &category);

    PortalClient *m_client;
    Pending<QList<SiteCategory>> m_categories;
    bool m_settled = false;
    QSet<qint64> m_expanded;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_content;
    // An archive this page opened is shown over it.
    bool m_archiveShown = false;
    bool m_returnWatched = false;
};

// A category's archive: the app bar "دسته‌بندی مطالب" on the branded surface over the
// category's posts (NewsPage in category mode).
class CategoryArchivePage : public QWidget
{
    Q_OBJECT

public:
    CategoryArchivePage(PortalClient *client, SiteCategory category, QWidget *parent = nullptr);

    const SiteCategory &category() const { return m_category; }
    NewsPage *newsPage() const { return m_news; }

private:
    SiteCategory m_category;
    NewsPage *m_news;
};

} // namespace korvath

#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace korvath {

class Chip;
class DataSection;
class NewsPagination;
class PortalClient;

// One page of the video catalogue as the server sent it, read leniently: "items" that is not
// a list counts as empty, a missing or unusable "total" as 0 and "pageSize" as 12.
struct VideoCatalogPage
{
    QList<QJsonObject> items;
    qint64 total = 0;
    int pageSize = 12;

    static VideoCatalogPage fromReply(const QJsonValue &reply);
    // The number of pages; the page row shows only when there is more than one.
    int pageCount() const;
    bool paged() const { return total > pageSize; }
};

// The shell's videos tab: the outlet's videos on the outside video service, served by the API
// server page by page in three orders. A card opens the video's page on the service.
class VideoPage : public QWidget
{
    Q_OBJECT

public:
    explicit VideoPage(PortalClient *client, QWidget *parent = nullptr);

    // The sort keys in display order: "latest", "popular", "shorts".
    static const QStringList &sortKeys();
    static QString sortLabel(const QString &key);

    QString sort() const { return m_sort; }
    int page() const { return m_page; }
    // What choosing a chip does: that order, then the move to page 1.
    void chooseSort(const QString &key);
    // Moves to page p and jumps to the top of the list; a focus on the page shown goes to the
    // new page's first card.
    void moveTo(int page);

    QList<Chip *> sortChips() const { return m_chips; }
    DataSection *catalog() const { return m_catalog; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The page row of the page shown, when there is one.
    NewsPagination *pagination() const;
    // The cards of the page shown.
    QList<QAbstractButton *> cards() const;

private:
    // Whether a new load started: the same choice keeps what is shown.
    bool reload();
    QWidget *build(const VideoCatalogPage &page);

    PortalClient *m_client;
    QString m_sort = QStringLiteral("latest");
    int m_page = 1;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QList<Chip *> m_chips;
    DataSection *m_catalog;
};

} // namespace korvath

#pragma once

#include "admin_console/content_resource.h"
#include "admin_console/console_page.h"
#include "core/net/portal_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

struct ContentReport;
class FormTextField;
class ListPager;
class TextBlock;

// The list of one content resource: one page of 20 records with search, paging, adding,
// editing and deleting, and the resource's own actions (comment status, survey questions,
// lock, responses and report, form submissions).
class AdminContentPage : public ConsolePage
{
    Q_OBJECT

public:
    AdminContentPage(PortalClient *client, const ContentResource &resource, QWidget *parent = nullptr);
    ~AdminContentPage() override;

    static constexpr int pageSize = 20;

    qint64 permission() const override { return m_resource.viewPermission; }
    const ContentResource &resource() const { return m_resource; }

    void load() override;
    // Opens the edit page for a record, or for a new one, and reloads when it closes.
    QCoro::Task<> edit(std::optional<QJsonObject> record);
    QCoro::Task<> remove(QJsonObject record);
    void report(const QString &title, const ContentReport &report, qint64 permission, const QueryItems &query);
    // The search: back to the first page, then load.
    void search();
    void previousPage();
    void nextPage();

    const QList<QJsonObject> &rows() const { return m_rows; }
    int pageIndex() const { return m_pageIndex; }
    qint64 totalCount() const { return m_total; }

    FormTextField *searchField() const { return m_search; }
    QAbstractButton *addButton() const { return m_add; }
    QAbstractButton *refreshButton() const { return m_refresh; }
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    TextBlock *countText() const { return m_count; }
    // The cards of the rows, in order; each card's buttons are its children.
    QList<QWidget *> cards() const { return m_cards; }
    // A card's buttons by their text.
    static QAbstractButton *cardButton(QWidget *card, const QString &text);

    // The headline of a row and the text of a status value.
    static QString headline(const QJsonObject &row);
    static QString statusText(const QJsonValue &status);

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    QString searchKey() const;
    void apply(const QJsonValue &reply);
    QWidget *card(const QJsonObject &row);
    QCoro::Task<> changeStatus(QJsonObject row, int status);
    QCoro::Task<> toggleLock(QJsonObject row);
    QCoro::Task<> openQuestions(QJsonObject row);
    // After a row's write: the list read again where the user left it.
    Success reloadInPlace();

    ContentResource m_resource;
    QList<QJsonObject> m_rows;
    int m_pageIndex = 0;
    qint64 m_total = 0;

    FormTextField *m_search = nullptr;
    QAbstractButton *m_add = nullptr;
    QAbstractButton *m_refresh = nullptr;
    ListPager *m_pager = nullptr;
    TextBlock *m_count = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QList<QWidget *> m_cards;
};

} // namespace korvath

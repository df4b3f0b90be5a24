#pragma once

#include "admin_console/console_page.h"
#include "system_admin/security_list_filters.h"
#include "system_admin/security_section.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ListPager;
class TextBlock;

// One security list: accounts, roles, active sessions or the system log, 20 rows a page with
// search, filters (accounts and the log: SecurityListFilters), paging and each row's card
// (securityRowCard) with its actions. Every change asks first and goes through mutate; a
// status change reads the account again just before it is sent and sends nothing when the
// account changed behind the list.
class AdminSecurityPage : public ConsolePage
{
    Q_OBJECT

public:
    AdminSecurityPage(PortalClient *client, SecuritySection section, QWidget *parent = nullptr);
    ~AdminSecurityPage() override;

    static constexpr int pageSize = 20;

    qint64 permission() const override { return securitySectionPermission(m_section); }
    SecuritySection section() const { return m_section; }

    void load() override;
    QCoro::Task<> reload();
    // A confirmed row change: "revoke", "status", "reset" or "delete".
    QCoro::Task<> action(QString kind, QJsonObject row);
    // Opens the editor for a row, or for a new record.
    QCoro::Task<> edit(std::optional<QJsonObject> row);
    QCoro::Task<> details(QJsonObject row);
    QCoro::Task<> openLoggingTools();
    void search();
    void applyFilters();
    void previousPage();
    void nextPage();
    // Chooses a log level chip (none is "همه"); the list is not read again by it.
    void setLevel(std::optional<QString> level) { m_filters->setLevel(std::move(level)); }

    QString rowTitle(const QJsonObject &row) const;

    const QList<QJsonObject> &rows() const { return m_rows; }
    int pageIndex() const { return m_pageIndex; }
    qint64 total() const { return m_total; }
    std::optional<QString> level() const { return m_filters->level(); }

    FormTextField *searchField() const { return m_filters->searchField(); }
    // A filter input by key ("name" … "category"; the dates are dateField()).
    FormTextField *filterField(const QString &key) const { return m_filters->filterField(key); }
    AdminDateField *dateField(const QString &key) const { return m_filters->dateField(key); }
    CollapsibleSection *filterPanel() const { return m_filters->panel(); }
    QList<Chip *> levelChips() const { return m_filters->levelChips(); }
    QAbstractButton *addButton() const { return m_add; }
    QAbstractButton *toolsButton() const { return m_tools; }
    QAbstractButton *refreshButton() const { return m_refresh; }
    ListPager *pager() const { return m_pager; }
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    TextBlock *countText() const { return m_count; }
    TextBlock *pageText() const;
    QWidget *emptyNotice() const { return m_empty; }
    // The cards of the rows, in order.
    QList<QWidget *> cards() const { return m_cards; }
    // A card's action button by its text, also one folded under "عملیات حساب".
    static QAbstractButton *cardButton(QWidget *card, const QString &text);

protected:
    QWidget *createBody() override;
    void refreshBody() override;

private:
    QList<QAbstractButton *> rowButtons(const QJsonObject &row);
    // What tells a row apart in the list, for its answer: its id.
    static QString rowKey(const QJsonObject &row);
    // Re-reads the row's account: false only when it shows another state than the row (or,
    // with *failed set, when it could not be read).
    QCoro::Task<bool> accountUnchanged(QJsonObject row, bool *failed);
    // Before a status change: the re-read of its account, busy meanwhile. True when the change
    // may go; otherwise the page says why (a failure, or the list read again) and it does not.
    QCoro::Task<bool> accountStillAsShown(QJsonObject row);
    QCoro::Task<> showTemporaryPassword(QString password);

    SecuritySection m_section;
    SecurityListFilters *m_filters;
    QList<QJsonObject> m_rows;
    int m_pageIndex = 0;
    qint64 m_total = 0;

    QAbstractButton *m_add = nullptr;
    QAbstractButton *m_tools = nullptr;
    QAbstractButton *m_refresh = nullptr;
    ListPager *m_pager = nullptr;
    TextBlock *m_count = nullptr;
    QWidget *m_empty = nullptr;
    QVBoxLayout *m_cardColumn = nullptr;
    QList<QWidget *> m_cards;
};

} // namespace korvath

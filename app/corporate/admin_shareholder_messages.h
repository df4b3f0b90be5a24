#pragma once

#include "core/net/permissions.h"
#include "admin_console/console_page.h"
#include "corporate/corporate_list_page.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class Chip;
class FormTextField;
class TextBlock;

// The staff inbox of the shareholders' private messages: searched, filtered by read state,
// twenty a page; a message opens on a page of its own (which marks it read) or is deleted.
class AdminShareholderMessagesPage : public CorporateListPage
{
    Q_OBJECT

public:
    explicit AdminShareholderMessagesPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::shareholderMessagesView; }

    // Opens the message on its own page and reloads the list once that page closes.
    QCoro::Task<> openMessage(QJsonObject row);
    // Asks, then deletes the message.
    QCoro::Task<> removeMessage(QJsonObject row);
    // none: all; false: unread only; true: read only. Back to page 1.
    void setReadFilter(std::optional<bool> filter);
    void search();

    std::optional<bool> readFilter() const { return m_readFilter; }

    FormTextField *searchField() const { return m_search; }
    QList<Chip *> filterChips() const { return m_chips; }
    QAbstractButton *refreshButton() const { return m_refresh; }
    // Per row, in order: "بازکردن پیام" and, with the delete permission, "حذف پیام" (else null).
    QList<QAbstractButton *> openButtons() const { return m_openButtons; }
    QList<QAbstractButton *> deleteButtons() const { return m_deleteButtons; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &row) override;
    // Drops the old cards' buttons.
    void drawBesideRows() override;

private:
    std::optional<bool> m_readFilter;

    FormTextField *m_search = nullptr;
    QAbstractButton *m_searchButton = nullptr;
    QList<Chip *> m_chips;
    TextBlock *m_count = nullptr;
    QAbstractButton *m_refresh = nullptr;
    QList<QAbstractButton *> m_openButtons;
    QList<QAbstractButton *> m_deleteButtons;
};

// One opened message: its subject, sender, date and body. Opening is a write on the server
// (it marks the message read), repeated on every load.
class ShareholderMessageDetail : public ConsolePage
{
    Q_OBJECT

public:
    ShareholderMessageDetail(PortalClient *client, qint64 id, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::shareholderMessagesView; }

    QCoro::Task<> reload();

    qint64 messageId() const { return m_id; }
    std::optional<QJsonObject> detail() const { return m_detail; }
    QAbstractButton *backButton() const { return m_back; }

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    void load() override;

private:
    qint64 m_id;
    std::optional<QJsonObject> m_detail;
    bool m_stale = true;
    QWidget *m_card = nullptr;
    QAbstractButton *m_back = nullptr;
};

} // namespace korvath

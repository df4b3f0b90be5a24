#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class FormTextField;
class PortalClient;

// The search of one subscribed device for a single notification: the server's subscribers of
// a platform set by user name, device or id, one section at a time. It belongs to the session
// it first loaded for: after an account change nothing loads and no row can be chosen.
class RecipientLookup : public QWidget
{
    Q_OBJECT

public:
    RecipientLookup(PortalClient *client, int platforms, QWidget *parent = nullptr);
    ~RecipientLookup() override;

    QCoro::Task<> load(bool more = false);
    // Takes a row: emits chosen while the session is the one the lookup opened for.
    void choose(const QJsonObject &row);

    const QList<QJsonObject> &rows() const { return m_rows; }
    std::optional<qint64> cursor() const { return m_cursor; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    FormTextField *searchField() const { return m_search; }
    QAbstractButton *searchButton() const { return m_searchButton; }
    QAbstractButton *moreButton() const { return m_more; }
    QList<QAbstractButton *> rowButtons() const { return m_rowButtons; }

    // A row's title: its "userName", else "دستگاه " and its "id".
    static QString rowTitle(const QJsonObject &row);

Q_SIGNALS:
    void chosen(const QJsonObject &row);

private:
    bool ownerHolds();
    void rebuild();

    PortalClient *m_client;
    int m_platforms;
    AccountBinding *m_account;
    QList<QJsonObject> m_rows;
    std::optional<qint64> m_cursor;
    bool m_loading = false;
    std::optional<QString> m_error;
    LoadGeneration m_loads;

    FormTextField *m_search = nullptr;
    QAbstractButton *m_searchButton = nullptr;
    QAbstractButton *m_more = nullptr;
    QVBoxLayout *m_results = nullptr;
    QList<QAbstractButton *> m_rowButtons;
};

// Opens the lookup in a sheet 65 % of the window high; the chosen subscriber row, or none.
QCoro::Task<std::optional<QJsonObject>> chooseNotificationRecipient(QWidget *context, PortalClient *client, int platforms);

} // namespace korvath

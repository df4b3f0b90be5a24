#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class ActionAnswer;
class AnswerPlaces;
class FocusHints;
class FormTextField;
class ListPager;
class PortalClient;

// The staff page of entry announcements: twenty at a time with a title search; add, and per
// row edit, publish or stop, statistics and delete, each offered only with its permission
// (add, edit, delete, publish, statistics). The page belongs to the
// session it was opened for: after an account change its rows go and every action is off.
class AdminEntryAnnouncementsPage : public QWidget
{
    Q_OBJECT

public:
    explicit AdminEntryAnnouncementsPage(PortalClient *client, QWidget *parent = nullptr);
    ~AdminEntryAnnouncementsPage() override;

    static constexpr int pageSize = 20;

    QCoro::Task<> load();
    void search();
    QCoro::Task<> change(QJsonObject row, bool remove);
    QCoro::Task<> stats(QJsonObject row);
    QCoro::Task<> edit(std::optional<QJsonObject> row);
    void previousPage();
    void nextPage();

    const QList<QJsonObject> &rows() const { return m_rows; }
    int pageIndex() const { return m_pageIndex; }
    qint64 total() const { return m_total; }
    bool isBusy() const { return m_busy; }
    bool isLoading() const { return m_loading; }
    bool isOpening() const { return m_opening; }
    std::optional<QString> error() const { return m_error; }
    // What the last change of a row's publication said once it went through.
    std::optional<QString> notice() const { return m_notice; }
    // Where the answer to a row's change stands now: in its row, right below its buttons; null
    // while it belongs above the list (a read, or a row the list no longer shows).
    ActionAnswer *answer() const;
    // Whether the session in force is the one the page was opened for.
    bool ownerHolds() const;

    FormTextField *searchField() const { return m_search; }
    QAbstractButton *addButton() const { return m_add; }
    ListPager *pager() const { return m_pager; }
    // The cards of the rows, in order.
    QList<QWidget *> cards() const { return m_cards; }
    // Whether the list (not the loading placeholder) is shown.
    bool showsList() const;
    // The page shows only "دسترسی به این بخش فعال نیست." (another account, or none of its permissions).
    bool showsDenied() const;
    // Whether the account the page opened for may see the list (any of viewPermissions()).
    bool mayView() const;
    // Adding, editing, deleting, publishing or the statistics: each shows the list.
    static QList<qint64> viewPermissions();
    static QString deniedMessage();

private:
    void rebuild();
    // A read the user asked for (search, paging, retry): answered above the list.
    void loadAbove();
    QWidget *card(const QJsonObject &row);
    void fail(std::exception_ptr error);

    PortalClient *m_client;
    AccountBinding *m_account;
    QList<QJsonObject> m_rows;
    int m_pageIndex = 0;
    qint64 m_total = 0;
    LoadGeneration m_loads;
    bool m_busy = false;
    bool m_loading = false;
    bool m_opening = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    // A row's change is answered in its row, anything else above the list.
    AnswerPlaces *m_places = nullptr;

    QStackedWidget *m_stack = nullptr;
    FocusHints *m_hints = nullptr;
    FormTextField *m_search = nullptr;
    QAbstractButton *m_add = nullptr;
    QVBoxLayout *m_dynamic = nullptr;
    ListPager *m_pager = nullptr;
    QList<QWidget *> m_cards;
};

} // namespace korvath

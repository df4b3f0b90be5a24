#pragma once

#include "admin_console/list_reply.h"
#include "admin_console/console_page.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ListPager;

// How one corporate list page loads and what it says.
struct CorporateListShape
{
    int pageSize = 20;
    // The error a failed load shows.
    QString failureText;
    // The card that stands in for no rows, once a load has read that there are none.
    QString emptyText;
    // A load starts even while a write runs: the inbox reloads from its delete's success step,
    // with the delete still holding the page.
    bool loadsWhileBusy = false;

    // The registers': twenty a page.
    static constexpr int registerPageSize = 20;
    static CorporateListShape forRegister(QString failureText, QString emptyText);
};

// When a row's action button shows and works: only while a permission is allowed (none:
// always), and never while busy or, where it asks, while an outcome is unknown.
struct RowButtonRule
{
    std::optional<qint64> permission;
    bool refusedWhileUncertain = false;
};

// The base of the corporate staff list pages: a page of rows at a time from one read, guarded
// by the frame's load generation, a column of cards with the empty card, and the pager under
// it. A page supplies the read of its current page, how the reply reads and a row's card.
// Every load clears an unknown outcome, a newer one overtakes an older, and the cards are
// drawn only for new rows: their action buttons follow busy and the permissions in place, so
// nothing is drawn again under the pointer.
class CorporateListPage : public ConsolePage
{
    Q_OBJECT

public:
    int page() const { return m_page; }
    qint64 total() const { return m_total; }
    const QList<QJsonObject> &rows() const { return m_rows; }

    // Loads the current page: nothing while not allowed, while busy (unless the page loads
    // while busy) or before the page has anything to list.
    QCoro::Task<> reload();
    // Moves to a page and loads it: nothing below page 1, while busy or before the page has
    // anything to list.
    void goToPage(int page);
    void previousPage();
    // Also nothing on the last page.
    void nextPage();

    QWidget *rowList() const { return m_rowList; }
    ListPager *pager() const { return m_pager; }
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;
    // Whether the card that stands for no rows is shown.
    bool showsEmptyCard() const { return m_emptyCard != nullptr; }

protected:
    CorporateListPage(PortalClient *client, const QString &title, CorporateListShape shape, QWidget *parent = nullptr);

    // The first load; a page with nothing to list yet is ready at once.
    void load() override;

    // The read of the current page, made as a load starts (after the rows were dropped: a
    // page that shows more than its rows drops the rest here).
    virtual std::function<QCoro::Task<QJsonValue>()> pageRead() = 0;
    // The rows and total of a reply (readListReply); throws when it is malformed. May keep
    // more of the reply.
    virtual ListPage readPage(const QJsonValue &data) = 0;
    // A row's card; its action buttons go through rowButton.
    virtual QWidget *rowCard(const QJsonObject &row) = 0;
    // Called each time before the cards are drawn: what stands beside them is drawn again and
    // what the page kept of the old cards is dropped.
    virtual void drawBesideRows() {}
    // Whether the page has anything to list.
    virtual bool listReady() const { return true; }

    // Marks a card's action button: from now until the cards are drawn again, every refresh
    // shows and enables it by the rule (a card leaves out what the viewer may not do when it is
    // drawn; the rule hides it once the permission is lost). Returns the button.
    QAbstractButton *rowButton(QAbstractButton *button, RowButtonRule rule = {});

    // The column of cards and the pager, made once for the body.
    QWidget *createRowList();
    QWidget *createPager();
    // From refreshBody: the pager, and the cards when they are out of date.
    void refreshList();

    void setPage(int page) { m_page = page; }
    // Drops the rows and their total; drawn again at the next refresh.
    void dropRows();
    void markRowsChanged() { m_rowsChanged = true; }

private:
    struct RowButton
    {
        QPointer<QAbstractButton> button;
        RowButtonRule rule;
    };

    void fillRows();
    void refreshRowButtons();

    CorporateListShape m_shape;
    int m_page = 1;
    qint64 m_total = 0;
    QList<QJsonObject> m_rows;
    // The rows are a reply's: a failed or dropped load leaves none read, and no empty card.
    bool m_rowsRead = false;
    bool m_rowsChanged = true;
    QList<RowButton> m_rowButtons;

    QWidget *m_rowList = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    QWidget *m_emptyCard = nullptr;
    ListPager *m_pager = nullptr;
};

} // namespace korvath

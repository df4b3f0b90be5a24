#pragma once

#include "admin_console/security_state.h"
#include "corporate/corporate_page_replies.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class CorporatePager;

// How one corporate list page loads, turns its pages and draws its cards.
struct CorporateListSpec
{
    int pageSize = 20;
    // The error a failed load shows.
    QString failureText;
    // The card that stands in for no rows.
    QString emptyText;
    // A successful load clears an unknown write outcome.
    bool clearsUncertain = true;
    // A load starts even while a write runs: the write's own success step reloads.
    bool loadsWhileBusy = false;
    // The pager does nothing while a load is in flight.
    bool pagingWaitsForLoad = false;
    // The cards show busy and loading themselves, so they are drawn again when either changes;
    // otherwise only new rows draw them (the page updates their buttons in place).
    bool cardsFollowState = false;
    // The empty card stands while a load runs too.
    bool emptyWhileLoading = false;

    // The registers': twenty a page, paging waits for loads, the cards show busy and loading.
    static constexpr int registerPageSize = 20;
    static CorporateListSpec forRegister(QString failureText, QString emptyText);
};

// The base of the corporate staff list pages: a page of rows at a time from one read, guarded
// by the frame's load generation, a column of cards with the empty card, and the pager under
// it. A page supplies the read of its current page, how the reply reads and a row's card.
class CorporateListState : public ContentState
{
    Q_OBJECT

public:
    int page() const { return m_page; }
    qint64 total() const { return m_total; }
    const QList<QJsonObject> &rows() const { return m_rows; }

    // Loads the current page: nothing while not allowed, while busy (unless the page loads
    // while busy) or before the page has anything to list.
    QCoro::Task<> reload();
    // Moves to a page and loads it: nothing below page 1, while busy, before the page has
    // anything to list, or, where paging waits for loads, while one is in flight.
    void goToPage(int page);
    void previousPage();
    // Also nothing on the last page.
    void nextPage();

    QWidget *rowList() const { return m_rowList; }
    QAbstractButton *previousButton() const;
    QAbstractButton *nextButton() const;

protected:
    CorporateListState(PortalClient *client, const QString &title, CorporateListSpec spec, QWidget *parent = nullptr);

    // The first load; a page with nothing to list yet is ready at once.
    void load() override;

    // The read of the current page, made as a load starts (after the rows were dropped: a
    // page that shows more than its rows drops the rest here).
    virtual std::function<QCoro::Task<QJsonValue>()> pageRead() = 0;
    // The rows and total of a reply; throws when it is malformed. May keep more of the reply.
    virtual CorporateListPage readPage(const QJsonValue &data) = 0;
    virtual QWidget *rowCard(const QJsonObject &row) = 0;
    // Called each time before the cards are drawn: what stands beside them is drawn again and
    // what the page kept of the old cards is dropped.
    virtual void drawBesideRows() {}
    // Whether the page has anything to list.
    virtual bool listReady() const { return true; }
    // A further state the cards show, where they follow state.
    virtual int cardState() { return 0; }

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
    void fillRows();

    CorporateListSpec m_spec;
    int m_page = 1;
    qint64 m_total = 0;
    QList<QJsonObject> m_rows;
    bool m_rowsChanged = true;
    bool m_drawnLoading = false;
    bool m_drawnBusy = false;
    int m_drawnState = 0;

    QWidget *m_rowList = nullptr;
    QVBoxLayout *m_rowColumn = nullptr;
    CorporatePager *m_pager = nullptr;
};

} // namespace korvath

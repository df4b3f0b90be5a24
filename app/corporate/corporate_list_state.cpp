#include "corporate/corporate_list_state.h"

#include "core/kit/card_surface.h"
#include "core/kit/text_block.h"
#include "corporate/corporate_list_pager.h"
#include "corporate/corporate_page_parts.h"

#include <QVBoxLayout>

namespace korvath {

CorporateListSpec CorporateListSpec::forRegister(QString failureText, QString emptyText)
{
    return CorporateListSpec{.pageSize = registerPageSize,
                             .failureText = std::move(failureText),
                             .emptyText = std::move(emptyText),
                             .pagingWaitsForLoad = true,
                             .cardsFollowState = true};
}

CorporateListState::CorporateListState(PortalClient *client, const QString &title, CorporateListSpec spec, QWidget *parent)
    : ContentState(client, title, parent), m_spec(std::move(spec))
{
    setRetry([this] { reload(); });
}

void CorporateListState::load()
{
    if (listReady())
        reload();
    else
        ContentState::load();
}

QCoro::Task<> CorporateListState::reload()
{
    // Not a coroutine itself: the load's steps are handed to runLoad as they are, and the load
    // runs on, ordered by its generation, whether or not the caller awaits it.
    if (!allows(permission()) || (isBusy() && !m_spec.loadsWhileBusy) || !listReady())
        return corporateNoLoad();
    m_rows.clear();
    m_rowsChanged = true;
    std::function<QCoro::Task<QJsonValue>()> read = pageRead();
    return runLoad(
        std::move(read),
        [this](const QJsonValue &data) {
            CorporateListPage read = readPage(data);
            m_rows = std::move(read.rows);
            m_total = read.total;
            m_rowsChanged = true;
        },
        m_spec.failureText, m_spec.clearsUncertain);
}

void CorporateListState::goToPage(int page)
{
    if (page < 1 || isBusy() || !listReady() || (m_spec.pagingWaitsForLoad && isLoading()))
        return;
    m_page = page;
    reload();
}

void CorporateListState::previousPage()
{
    goToPage(m_page - 1);
}

void CorporateListState::nextPage()
{
    if (qint64(m_page) * m_spec.pageSize < m_total)
        goToPage(m_page + 1);
}

QAbstractButton *CorporateListState::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *CorporateListState::nextButton() const
{
    return m_pager->nextButton();
}

QWidget *CorporateListState::createRowList()
{
    m_rowList = corporateHolder();
    m_rowColumn = static_cast<QVBoxLayout *>(m_rowList->layout());
    return m_rowList;
}

QWidget *CorporateListState::createPager()
{
    m_pager = new CorporatePager;
    connect(m_pager, &CorporatePager::previousRequested, this, &CorporateListState::previousPage);
    connect(m_pager, &CorporatePager::nextRequested, this, &CorporateListState::nextPage);
    return m_pager;
}

void CorporateListState::refreshList()
{
    m_pager->showPage(m_page, m_total, m_spec.pageSize, !isBusy());
    if (m_rowsChanged
        || (m_spec.cardsFollowState
            && (m_drawnLoading != isLoading() || m_drawnBusy != isBusy() || m_drawnState != cardState())))
        fillRows();
}

void CorporateListState::dropRows()
{
    m_rows.clear();
    m_total = 0;
    m_rowsChanged = true;
}

void CorporateListState::fillRows()
{
    m_rowsChanged = false;
    m_drawnLoading = isLoading();
    m_drawnBusy = isBusy();
    m_drawnState = m_spec.cardsFollowState ? cardState() : 0;
    drawBesideRows();
    clearCorporateColumn(m_rowColumn);
    if (m_rows.isEmpty() && listReady() && (m_spec.emptyWhileLoading || !isLoading()))
        m_rowColumn->addWidget(new CardSurface(new TextBlock(m_spec.emptyText)));
    for (const QJsonObject &row : std::as_const(m_rows))
        m_rowColumn->addWidget(rowCard(row));
}

} // namespace korvath

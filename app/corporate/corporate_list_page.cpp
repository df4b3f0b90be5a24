#include "corporate/corporate_list_page.h"

#include "admin_console/list_pager.h"
#include "core/kit/card_surface.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/text_block.h"
#include "corporate/corporate_page_parts.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace korvath {

CorporateListShape CorporateListShape::forRegister(QString failureText, QString emptyText)
{
    return CorporateListShape{.pageSize = registerPageSize,
                             .failureText = std::move(failureText),
                             .emptyText = std::move(emptyText)};
}

CorporateListPage::CorporateListPage(PortalClient *client, const QString &title, CorporateListShape shape, QWidget *parent)
    : ConsolePage(client, title, parent), m_shape(std::move(shape))
{
    setRetry([this] { reload(); });
}

void CorporateListPage::load()
{
    if (listReady())
        reload();
    else
        ConsolePage::load();
}

QCoro::Task<> CorporateListPage::reload()
{
    // Not a coroutine itself: the load's steps are handed to runLoad as they are, and the load
    // runs on, ordered by its generation, whether or not the caller awaits it.
    if (!allows(permission()) || (isBusy() && !m_shape.loadsWhileBusy) || !listReady())
        return corporateNoLoad();
    m_rows.clear();
    m_rowsRead = false;
    m_rowsChanged = true;
    std::function<QCoro::Task<QJsonValue>()> read = pageRead();
    return runLoad(
        std::move(read),
        [this](const QJsonValue &data) {
            ListPage read = readPage(data);
            m_rows = std::move(read.rows);
            m_total = read.total;
            m_rowsRead = true;
            m_rowsChanged = true;
        },
        m_shape.failureText, true);
}

void CorporateListPage::goToPage(int page)
{
    if (page < 1 || isBusy() || !listReady())
        return;
    m_page = page;
    reload();
}

void CorporateListPage::previousPage()
{
    goToPage(m_page - 1);
}

void CorporateListPage::nextPage()
{
    if (listHasNext(m_page, m_shape.pageSize, m_total))
        goToPage(m_page + 1);
}

QAbstractButton *CorporateListPage::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *CorporateListPage::nextButton() const
{
    return m_pager->nextButton();
}

QWidget *CorporateListPage::createRowList()
{
    m_rowList = corporateHolder();
    m_rowColumn = static_cast<QVBoxLayout *>(m_rowList->layout());
    return m_rowList;
}

QWidget *CorporateListPage::createPager()
{
    m_pager = new ListPager;
    connect(m_pager, &ListPager::previousRequested, this, &CorporateListPage::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &CorporateListPage::nextPage);
    return m_pager;
}

QAbstractButton *CorporateListPage::rowButton(QAbstractButton *button, RowButtonRule rule)
{
    m_rowButtons.append(RowButton{button, rule});
    return button;
}

void CorporateListPage::refreshList()
{
    m_pager->showPage(m_page, m_shape.pageSize, m_total, !isBusy());
    if (m_rowsChanged)
        fillRows();
    refreshRowButtons();
}

void CorporateListPage::refreshRowButtons()
{
    for (const RowButton &marked : std::as_const(m_rowButtons)) {
        if (!marked.button)
            continue;
        marked.button->setVisible(!marked.rule.permission || allows(*marked.rule.permission));
        marked.button->setEnabled(!isBusy() && !(marked.rule.refusedWhileUncertain && isUncertain()));
    }
}

void CorporateListPage::dropRows()
{
    m_rows.clear();
    m_rowsRead = false;
    m_total = 0;
    m_rowsChanged = true;
}

void CorporateListPage::fillRows()
{
    m_rowsChanged = false;
    m_rowButtons.clear();
    drawBesideRows();
    emptyLayout(m_rowColumn);
    m_emptyCard = nullptr;
    // A failed load read nothing: its error stands alone, without the card of an empty list.
    if (m_rows.isEmpty() && m_rowsRead && listReady()) {
        m_emptyCard = new CardSurface(new TextBlock(m_shape.emptyText));
        m_rowColumn->addWidget(m_emptyCard);
    }
    for (const QJsonObject &row : std::as_const(m_rows))
        m_rowColumn->addWidget(rowCard(row));
}

} // namespace korvath

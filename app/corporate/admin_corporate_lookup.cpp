/*
 * Lets the user pick one record from a paged server list and hands the chosen JSON object out
 * unchanged. Search, paging and retry lead into one asynchronous load, which clears the rows,
 * reads the current page and stores either its items or an error text. The state lives in members,
 * and rebuild() turns it into visible widgets, so a change to the loading flag, error, page or
 * total shows only after rebuild() runs. Access is checked before a read, after it, on drawing and
 * on taking a row.
 */
#include "corporate/admin_corporate_lookup.h"

#include "admin_console/admin_sheet.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/lookup_sheet.h"
#include "corporate/corporate_lookup_reply.h"
#include "core/kit/choice_row.h"
#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_hints.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QString CorporateRecordLookup::loadFailureText()
{
    return u"فهرست دریافت نشد. دوباره تلاش کنید."_s;
}

QString CorporateRecordLookup::deniedMessage()
{
    return u"دسترسی فعال نیست."_s;
}

// Builds both views before the first rebuild() and load(), since these use the widgets without
// null checks, apart from the search ones. During construction hasAccess() resolves to this
// class's version, even when a subclass overrides it.
CorporateRecordLookup::CorporateRecordLookup(PortalClient *client, QString kind, QString title, QWidget *parent)
    : QWidget(parent), m_client(client), m_kind(std::move(kind)), m_title(std::move(title)),
      m_account(new AccountBinding(client, this)), m_span(corporateLookupPageSize)
{
    // It holds the keyboard for a control disabled while a page is read, rather than Qt
    // handing it down the sheet to its cancel.
    setFocusPolicy(Qt::ClickFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 0, 20, 8);
    m_views = new QStackedWidget;
    outer->addWidget(m_views);

    m_denied = new TextBlock(deniedMessage());
    m_denied->setAlignment(Qt::AlignCenter);
    // The denied text goes in first and the content second: rebuild() selects the content by index
    // 1.
    m_views->addWidget(m_denied);

    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // For other kinds m_search and m_searchButton stay null, so load() and rebuild() test them
    // before use.
    if (corporateLookupSearches(m_kind)) {
        auto *searchRow = new QHBoxLayout;
        m_search = new FormTextField(u"جست‌وجو"_s);
        m_search->setTextDirection(Qt::RightToLeft);
        auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
        m_searchButton = searchButton;
        connect(searchButton, &QAbstractButton::clicked, this, &CorporateRecordLookup::search);
        connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &CorporateRecordLookup::search);
        searchRow->addWidget(m_search, 1);
        searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
        m_column->addLayout(searchRow);
    }
    // Not a LoadStateView: the pager stays through every state and the retry stands under it, apart from the error.
    m_skeleton = new ContentSkeleton(u"در حال دریافت گزینه‌ها"_s, false);
    m_column->addWidget(m_skeleton);

    m_scroll = PortalPageChrome::pageScroll();
    auto *list = new QWidget;
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_empty = new TextBlock(u"موردی یافت نشد."_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(16, 24, 16, 24);
    m_rows->addWidget(m_empty);
    // The stretch must stay the last item, because setItems() inserts in front of it. With only
    // the empty text and the stretch, count() is 2 and the first row goes in at index 1, the next
    // at 2.
    m_rows->addStretch(1);
    m_scroll->setWidget(list);
    m_column->addWidget(m_scroll, 1);

    m_pager = new ListPager;
    connect(m_pager, &ListPager::previousRequested, this, &CorporateRecordLookup::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &CorporateRecordLookup::nextPage);
    m_column->addWidget(m_pager);

    auto *retry = new TonalButton(u"دوباره تلاش کنید"_s);
    retry->setIconName(u"round/refresh"_s);
    m_retry = retry;
    connect(retry, &QAbstractButton::clicked, this, [this] { load(); });
    m_column->addWidget(retry);
    m_views->addWidget(content);
    m_hints = new FocusHints(content);

    if (m_client)
        connect(m_client, &PortalGateway::changed, this, &CorporateRecordLookup::rebuild);
    rebuild();
    load();
}

CorporateRecordLookup::~CorporateRecordLookup() = default;

QAbstractButton *CorporateRecordLookup::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *CorporateRecordLookup::nextButton() const
{
    return m_pager->nextButton();
}

TextBlock *CorporateRecordLookup::pageNumber() const
{
    return m_pager->pageNumber();
}

bool CorporateRecordLookup::hasAccess() const
{
    return m_account->holds() && m_client->canAdmin();
}

bool CorporateRecordLookup::showsDenied() const
{
    return m_views->currentWidget() == m_denied;
}

// Runs up to the read at once, so the cleared list and skeleton show immediately, then finishes
// when the reply arrives. m_page is left alone on failure, so a retry asks for the same page.
QCoro::Task<> CorporateRecordLookup::load()
{
    if (!hasAccess()) {
        rebuild();
        co_return;
    }
    // Marks this load as the current one; an earlier load still waiting then fails its isCurrent()
    // check and leaves the new state untouched.
    const int mine = m_loads.start();
    m_loading = true;
    m_error.reset();
    // Must come before the rows are dropped and the controls disabled, as those steps can take the
    // focus away.
    m_hints->awaitContent();
    setItems({});
    rebuild();
    QPointer<CorporateRecordLookup> self(this);
    const std::optional<CorporateLookupRequest> request =
        corporateLookupRequest(m_kind, m_search ? m_search->text() : QString(), m_page);
    // These copies live in the coroutine frame. The reply is parsed before the check that the
    // widget still exists, so that step must not read members.
    const int page = m_page;
    const int span = m_span;
    PortalClient *client = m_client;
    const QString kind = m_kind;
    std::optional<CorporateLookupPage> read;
    try {
        // Thrown inside the try so that a kind without a request ends in the same error state as a
        // failed read or an unreadable reply.
        if (!request)
            throw PortalFailure(loadFailureText());
        // One co_await per statement: GCC 12 mishandles temporaries of a co_await inside ?:.
        QJsonValue reply;
        if (request->endpoint.takesBody())
            reply = co_await m_loads.within(mine, [&] { return client->readOrdered(request->endpoint, request->body); });
        else
            reply = co_await m_loads.within(mine, [&] { return client->read(request->endpoint, request->query); });
        read = readCorporateLookupReply(kind, reply, page, span);
    } catch (...) {
        read.reset();
    }
    // The pointer is tested first because m_loads belongs to the widget. An outdated load also
    // leaves m_loading alone, since the newer one will clear it.
    if (!self || !m_loads.isCurrent(mine))
        co_return;
    // Access may have ended during the wait. The result is then discarded, but loading still ends
    // below.
    if (hasAccess()) {
        if (read) {
            setItems(read->items);
            m_total = read->total;
            m_span = read->span;
        } else {
            m_error = loadFailureText();
        }
    }
    m_loading = false;
    rebuild();
    m_hints->settle();
}

void CorporateRecordLookup::showReply(const QJsonValue &reply)
{
    // Moves the generation on so that a load still in flight cannot overwrite the reply shown
    // here.
    m_loads.advance();
    m_error.reset();
    try {
        const CorporateLookupPage read = readCorporateLookupReply(m_kind, reply, m_page, m_span);
        setItems(read.items);
        m_total = read.total;
        m_span = read.span;
    } catch (...) {
        setItems({});
        m_error = loadFailureText();
    }
    m_loading = false;
    rebuild();
}

// Works during a load too: Return in the field still arrives while the button is disabled, and the
// newer load replaces the older.
void CorporateRecordLookup::search()
{
    m_page = 1;
    load();
}

void CorporateRecordLookup::previousPage()
{
    if (m_loading || m_page <= 1)
        return;
    --m_page;
    load();
}

void CorporateRecordLookup::nextPage()
{
    if (m_loading || !listHasNext(m_page, m_span, m_total))
        return;
    ++m_page;
    load();
}

void CorporateRecordLookup::take(const QJsonObject &row)
{
    if (hasAccess())
        Q_EMIT chosen(row);
}

void CorporateRecordLookup::setItems(QList<QJsonObject> items)
{
    m_items = std::move(items);
    // Deferred deletion lets a button finish delivering its own click if that click led here.
    for (QAbstractButton *button : std::as_const(m_rowButtons))
        button->deleteLater();
    m_rowButtons.clear();
    for (const QJsonObject &row : std::as_const(m_items)) {
        auto *button = new ChoiceRow(corporateLookupRowText(row));
        // The row is captured by value, so the button keeps its item after m_items is replaced.
        connect(button, &QAbstractButton::clicked, this, [this, row] { take(row); });
        m_rows->insertWidget(m_rows->count() - 1, button);
        m_rowButtons.append(button);
    }
}

// Redraws from the members and starts no read. Without access it only switches the view, leaving
// the content widgets as they were.
void CorporateRecordLookup::rebuild()
{
    if (!hasAccess()) {
        m_views->setCurrentWidget(m_denied);
        return;
    }
    m_views->setCurrentIndex(1);
    if (m_searchButton)
        m_searchButton->setEnabled(!m_loading);
    // The error card is made anew when its text changes, so a screen reader hears it.
    const QString errorText = m_error.value_or(QString());
    // The second test catches an error whose text is empty. A retry clears m_error, so the old
    // card goes, and a second failure with the same text still gets a new card.
    if (errorText != m_shownError || m_error.has_value() != (m_errorFeedback != nullptr)) {
        if (m_errorFeedback)
            m_errorFeedback->deleteLater();
        m_errorFeedback = nullptr;
        if (m_error) {
            m_errorFeedback = new ErrorFeedback(u"عملیات انجام نشد"_s, *m_error);
            // Takes the skeleton's place and pushes it down: with a search row at 0 and the
            // skeleton at 1, the card lands at 1.
            m_column->insertWidget(m_column->indexOf(m_skeleton), m_errorFeedback);
        }
        m_shownError = errorText;
    }
    m_skeleton->setVisible(m_loading);
    m_scroll->setVisible(!m_loading);
    // A failure shows its error only, not the text of an empty list.
    m_empty->setVisible(!m_loading && !m_error && m_items.isEmpty());
    m_pager->showPage(m_page, m_span, m_total, !m_loading);
    m_retry->setVisible(m_error.has_value());
}

QCoro::Task<std::optional<QJsonObject>> CorporateRecordLookup::open(QWidget *context, PortalClient *client, QString kind,
                                                                    QString title)
{
    // The title is copied into both arguments; moving it into one could leave the other empty, as
    // their evaluation order is not fixed.
    return chooseInSheet(context, title, new CorporateRecordLookup(client, kind, title), 0.75);
}

} // namespace korvath

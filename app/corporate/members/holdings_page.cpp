/*
 * Builds the shareholders' menu and the tab that shows it under the user's holdings. HoldingsPage
 * moves through one cycle: retry() starts a numbered load and shows a waiting state, follow()
 * awaits the reply, and settle() swaps in either a failure state or the list from buildList(). The
 * number lets a late reply be dropped once a newer load has begun, and show() keeps a single
 * content widget in the layout. Menu clicks push pages that hold their own guarded client pointer,
 * so they don't depend on the menu that opened them.
 */
#include "corporate/members/holdings_page.h"

#include "core/kit/card_button.h"
#include "core/kit/focus_hints.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/request_state.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "corporate/members/corporate_pages.h"
#include "corporate/members/shareholder_message.h"
#include "corporate/members/shareholding_identity.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Kinds 18 and 3 have their own icon; other kinds share the document icon, so a new tile works
// without a change here.
QString holdingsTileIcon(int kind)
{
    if (kind == 18)
        return u"round/inventory_2"_s;
    if (kind == 3)
        return u"round/how_to_vote"_s;
    return u"round/description"_s;
}

} // namespace

// The list order is the display order, not the numeric order of kinds. The table is built on the
// first call and lives until exit, so the returned reference stays valid.
const QList<QPair<int, QString>> &CorporateMenu::tiles()
{
    static const QList<QPair<int, QString>> table{
        {2, u"مسئولان فعلی شرکت"_s},
        {15, u"کارنامه‌های دوره"_s},
        {9, u"درآمد، هزینه و تأمین مالی"_s},
        {10, u"دریافت‌ها و پرداخت‌ها"_s},
        {12, u"همکاری‌ها و حقوق پایه"_s},
        {13, u"بودجه و پیش‌بینی"_s},
        {11, u"پروژه‌ها"_s},
        {18, u"اموال شرکت"_s},
        {4, u"گزارش جلسات"_s},
        {5, u"مصوبات و پیگیری"_s},
        {3, u"انتخابات و منتخبین"_s},
        {1, u"دوره‌های هیئت‌مدیره"_s},
        {16, u"عملکرد رسانه"_s},
    };
    return table;
}

CorporateMenu::CorporateMenu(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    setObjectName(u"corporateMenu"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *message = new FilledButton(u"ارسال پیام خصوصی"_s);
    message->setObjectName(u"privateMessage"_s);
    message->setIconName(u"round/mail"_s);
    m_message = message;
    column->addWidget(message);
    // The navigator is looked up at the click, not here: buildList() creates the menu without a
    // parent, so it isn't in a page yet.
    connect(message, &QAbstractButton::clicked, this, [this] {
        PageNavigator *navigator = PageNavigator::of(this);
        if (!navigator)
            return;
        // The page body captures a guarded copy of the client instead of this, because a reload
        // deletes the menu while the pushed page may still be open.
        QPointer<PortalClient> client = m_client;
        navigator->push(memberAreaPage(client, u"پیام خصوصی سهامدار"_s, [client] { return new ShareholderMessage(client); }));
    });
    column->addSpacing(8);
    column->addWidget(new HomeSectionHeading(u"گزارش‌ها و امور شرکت"_s, u"round/business"_s));

    const Theme &theme = currentTheme();
    for (const auto &[kind, tileTitle] : tiles()) {
        auto *tile = new CardButton;
        tile->setObjectName(u"corporateTile"_s);
        // The tiles share one object name; this property tells them apart.
        tile->setProperty("kind", kind);
        tile->setAccessibleName(tileTitle);
        auto *line = new QHBoxLayout(tile);
        line->setContentsMargins(14, 12, 14, 12);
        line->addWidget(new IconView(holdingsTileIcon(kind), 22, [](const Theme &t) { return t.colors.primary; }));
        auto *label = new TextBlock(tileTitle);
        label->setTextStyle(theme.titleSmall);
        line->addWidget(label, 1);
        line->addWidget(new IconView(u"round/chevron_left"_s, 22, [](const Theme &t) { return t.colors.onSurfaceVariant; }));
        column->addWidget(tile);
        m_tiles.append(tile);
        // Plain copies for the click handler: before C++20 a lambda can't capture structured
        // bindings.
        const int tileKind = kind;
        const QString titleText = tileTitle;
        connect(tile, &QAbstractButton::clicked, this, [this, tileKind, titleText] {
            PageNavigator *navigator = PageNavigator::of(this);
            if (!navigator)
                return;
            QPointer<PortalClient> client = m_client;
            navigator->push(memberAreaPage(client, new ScrollingTitle(titleText),
                                           [client, tileKind] { return new CorporatePage(client, tileKind); }));
        });
    }
}

HoldingsPage::HoldingsPage(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    setObjectName(u"holdingsPage"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_hints = new FocusHints(this);
    // Comes last because retry() already uses the layout and the focus hints.
    retry();
}

void HoldingsPage::retry()
{
    // From here on replies to earlier loads are stale, and settle() ignores them.
    const int generation = m_loads.start();
    // These pointers refer to widgets inside the content that show() is about to delete, so they
    // are reset first.
    m_cards.clear();
    m_notice = nullptr;
    m_menu = nullptr;
    m_state = RequestState::waiting(!m_loadedOnce);
    // The retry goes with the failure: its focus waits for what the read shows.
    m_hints->awaitContent();
    show(m_state);
    // Without a client the load fails at once, through the same path as a failed request. When
    // this happens in the constructor, settled() is emitted before anyone can connect, but
    // loadedOnce() is already true.
    if (!m_client) {
        settle(generation, std::nullopt, std::make_exception_ptr(std::runtime_error("no client")));
        return;
    }
    follow(QPointer<HoldingsPage>(this), generation, m_loads.within(generation, [this] { return m_client->holdings(); }));
}

// Static, with a guarded pointer, because the coroutine can outlive the page: after the await,
// self is null if the page was destroyed, and the result is dropped.
QCoro::Task<> HoldingsPage::follow(QPointer<HoldingsPage> self, int generation, QCoro::Task<QList<QJsonObject>> request)
{
    std::optional<QList<QJsonObject>> holdings;
    std::exception_ptr error;
    try {
        holdings = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (self)
        self->settle(generation, std::move(holdings), error);
}

void HoldingsPage::settle(int generation, std::optional<QList<QJsonObject>> holdings, std::exception_ptr error)
{
    if (!m_loads.isCurrent(generation))
        return;
    // Set after a failure too: it records that a load finished, not that it succeeded.
    m_loadedOnce = true;
    // No value means failure. An empty list is a success and still goes to buildList().
    if (!holdings) {
        m_state = RequestState::failed(error, [this] { retry(); });
        show(m_state);
    } else {
        m_state = nullptr;
        show(buildList(*holdings));
    }
    m_hints->settle();
    // Emitted last, so listeners see the new content and state.
    Q_EMIT settled();
}

void HoldingsPage::show(QWidget *content)
{
    if (m_current) {
        m_layout->removeWidget(m_current);
        m_current->hide();
        // Deleted later rather than at once, because a retry can be started from the failure
        // widget that is being replaced here.
        m_current->deleteLater();
    }
    m_current = content;
    m_layout->addWidget(content, 1);
}

QWidget *HoldingsPage::buildList(const QList<QJsonObject> &holdings)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new HomeSectionHeading(u"پروندهٔ سهامداری من"_s, u"round/account_balance"_s));
    // The notice stands in for the cards; the menu below is added in both cases.
    if (holdings.isEmpty()) {
        m_notice = new PortalNotice(u"round/account_balance"_s, u"پروندهٔ سهامداری پیدا نشد"_s,
                                    u"اطلاعات سهام برای این حساب ثبت نشده است. گزارش‌ها و امکانات قابل دسترس در ادامهٔ صفحه هستند."_s);
        column->addWidget(m_notice);
    }
    for (const QJsonObject &holding : holdings) {
        auto *card = new ShareholdingIdentity(holding);
        column->addWidget(card);
        m_cards.append(card);
    }
    m_menu = new CorporateMenu(m_client);
    column->addWidget(m_menu);
    // Takes up spare height, so a short list stays at the top.
    column->addStretch(1);
    return memberScrollArea(content, 22);
}

} // namespace korvath

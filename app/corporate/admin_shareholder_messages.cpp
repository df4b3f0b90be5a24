#include "corporate/admin_shareholder_messages.h"

#include "admin_console/action_answer.h"
#include "admin_console/admin_fact.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_page_replies.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int messagesPageSize = 20;

} // namespace

AdminShareholderMessagesPage::AdminShareholderMessagesPage(PortalClient *client, QWidget *parent)
    : CorporateListPage(client, u"پیام‌های سهامداران"_s,
                         CorporateListShape{.pageSize = messagesPageSize,
                                           .failureText = u"پیام‌ها دریافت نشدند. دوباره تلاش کنید."_s,
                                           .emptyText = u"پیامی مطابق این فیلتر وجود ندارد."_s,
                                           .loadsWhileBusy = true},
                         parent)
{
    start();
}

std::function<QCoro::Task<QJsonValue>()> AdminShareholderMessagesPage::pageRead()
{
    const CorporateQuery query = messagesQuery(page(), m_search ? m_search->text() : QString(), m_readFilter);
    PortalClient *client = api();
    return [client, query] { return client->read(corporate::endpoints::messages, query); };
}

ListPage AdminShareholderMessagesPage::readPage(const QJsonValue &data)
{
    return readListReply(data);
}

void AdminShareholderMessagesPage::setReadFilter(std::optional<bool> filter)
{
    if (isBusy())
        return;
    m_readFilter = filter;
    setPage(1);
    reload();
}

void AdminShareholderMessagesPage::search()
{
    if (isBusy())
        return;
    setPage(1);
    reload();
}

QCoro::Task<> AdminShareholderMessagesPage::openMessage(QJsonObject row)
{
    if (!allows(permission()) || isBusy())
        co_return;
    const QJsonValue id = row.value(u"id"_s);
    // Only a whole number names a message.
    if (!id.isDouble() || id.toDouble() != double(id.toInteger()))
        co_return;
    QPointer<AdminShareholderMessagesPage> self(this);
    co_await pushAndWait(this, new ShareholderMessageDetail(api(), id.toInteger()), u"/panel/corporate/messages/detail"_s);
    if (self && allows(permission()))
        co_await reload();
}

QCoro::Task<> AdminShareholderMessagesPage::removeMessage(QJsonObject row)
{
    if (!allows(Permission::shareholderMessagesDelete) || isBusy() || isUncertain())
        co_return;
    QPointer<AdminShareholderMessagesPage> self(this);
    const bool confirmed =
        co_await confirm(u"حذف پیام"_s, u"پیام «"_s + replyValueText(row.value(u"subject"_s)) + u"» حذف شود؟"_s);
    if (!self || !confirmed || !allows(Permission::shareholderMessagesDelete))
        co_return;
    const QJsonObject body{{u"id"_s, row.value(u"id"_s)}};
    // A named local: g++ 12 destroys a lambda made inside a co_await expression twice, and this
    // one holds a QPointer, whose tracking count would then be released once too often.
    Success reloadAfter = then([self](const QJsonValue &) {
        if (!self)
            return;
        // Read again where the user left the list.
        self->keepPlaceOfLastWrite();
        self->reload();
    });
    co_await mutate(Permission::shareholderMessagesDelete, corporate::endpoints::deleteMessage, body,
                    std::move(reloadAfter));
}

QWidget *AdminShareholderMessagesPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *searchRow = new QHBoxLayout;
    m_search = new FormTextField(u"جست‌وجوی پیام‌ها"_s);
    m_search->setMaxLength(200);
    m_search->setTextDirection(Qt::RightToLeft);
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, [this] { search(); });
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    m_searchButton = searchButton;
    connect(searchButton, &QAbstractButton::clicked, this, [this] { search(); });
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    auto *chips = new QHBoxLayout;
    const QList<std::pair<QString, std::optional<bool>>> filters{
        {u"همه"_s, std::nullopt}, {u"خوانده نشده"_s, false}, {u"خوانده شده"_s, true}};
    for (const auto &[label, filter] : filters) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        connect(chip, &QAbstractButton::clicked, this, [this, filter = filter] {
            setReadFilter(filter);
            rebuild();
        });
        m_chips.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto *countRow = new QHBoxLayout;
    m_count = new TextBlock;
    auto *refresh = new TonalButton(u"تازه‌سازی"_s);
    refresh->setIconName(u"round/refresh"_s);
    m_refresh = refresh;
    connect(refresh, &QAbstractButton::clicked, this, [this] { reload(); });
    countRow->addWidget(m_count, 1);
    countRow->addWidget(refresh);
    column->addLayout(countRow);

    column->addWidget(createRowList());
    column->addWidget(createPager());
    return body;
}

void AdminShareholderMessagesPage::refreshBody()
{
    refreshList();
    const bool busy = isBusy();
    m_searchButton->setEnabled(!busy);
    const std::optional<bool> choices[] = {std::nullopt, false, true};
    for (qsizetype index = 0; index < m_chips.size(); ++index) {
        m_chips.at(index)->setChecked(choices[index] == m_readFilter);
        m_chips.at(index)->setEnabled(!busy);
    }
    m_count->setText(persianNumber(total()) + u" پیام"_s);
    m_refresh->setEnabled(!busy);
}

void AdminShareholderMessagesPage::drawBesideRows()
{
    m_openButtons.clear();
    m_deleteButtons.clear();
}

QWidget *AdminShareholderMessagesPage::rowCard(const QJsonObject &row)
{
    auto *card = new CardSurface;
    card->column()->addWidget(corporateTitle(replyValueText(row.value(u"subject"_s)), currentTheme().titleSmall));
    card->column()->addWidget(replyFact(u"فرستنده"_s, row.value(u"senderName"_s)));
    card->column()->addWidget(new AdminFact(u"تاریخ"_s, replyDate(row.value(u"createdAt"_s))));
    const bool unread = row.value(u"readAt"_s).isNull() || row.value(u"readAt"_s).isUndefined();
    card->column()->addWidget(new AdminFact(u"وضعیت"_s, unread ? u"خوانده نشده"_s : u"خوانده شده"_s));
    auto *actions = new QHBoxLayout;
    auto *open = new FilledButton(u"بازکردن پیام"_s);
    open->setIconName(unread ? u"round/mark_email_unread"_s : u"round/mail"_s);
    connect(open, &QAbstractButton::clicked, this, [this, row] { openMessage(row); });
    actions->addWidget(rowButton(open));
    m_openButtons.append(open);
    QAbstractButton *remove = nullptr;
    if (allows(Permission::shareholderMessagesDelete)) {
        auto *button = new TonalButton(u"حذف پیام"_s);
        button->setIconName(u"round/delete"_s);
        // Answered in the row.
        actAtRow(button, replyValueText(row.value(u"id"_s)), [this, row] { removeMessage(row); });
        actions->addWidget(
            rowButton(button, {.permission = Permission::shareholderMessagesDelete, .refusedWhileUncertain = true}));
        remove = button;
    }
    m_deleteButtons.append(remove);
    card->column()->addLayout(actions);
    card->column()->addWidget(makeRowAnswer(replyValueText(row.value(u"id"_s))));
    return card;
}

ShareholderMessageDetail::ShareholderMessageDetail(PortalClient *client, qint64 id, QWidget *parent)
    : ConsolePage(client, u"متن پیام"_s, parent), m_id(id)
{
    setRetry([this] { reload(); });
    start();
}

void ShareholderMessageDetail::load()
{
    reload();
}

QCoro::Task<> ShareholderMessageDetail::reload()
{
    if (!allows(permission()))
        return corporateNoLoad();
    m_detail.reset();
    m_stale = true;
    PortalClient *client = api();
    const qint64 id = m_id;
    QPointer<ShareholderMessageDetail> self(this);
    return runLoad(
        [client, id] { return client->submit(corporate::endpoints::openMessage, QJsonObject{{u"id"_s, id}}); },
        [self, id](const QJsonValue &data) {
            self->m_detail = messageDetailReply(data, id);
            self->m_stale = true;
        },
        u"متن پیام دریافت نشد. دوباره تلاش کنید."_s, false);
}

QWidget *ShareholderMessageDetail::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_card = corporateHolder();
    column->addWidget(m_card);
    m_back = makeBackButton(u"بازگشت به پیام‌ها"_s);
    column->addWidget(m_back);
    return body;
}

void ShareholderMessageDetail::refreshBody()
{
    if (!m_stale)
        return;
    m_stale = false;
    if (!m_detail) {
        corporateRefill(m_card, {});
        return;
    }
    auto *card = new CardSurface;
    card->column()->addWidget(corporateTitle(replyValueText(m_detail->value(u"subject"_s)), currentTheme().titleLarge));
    card->column()->addWidget(replyFact(u"فرستنده"_s, m_detail->value(u"senderName"_s)));
    card->column()->addWidget(new AdminFact(u"تاریخ"_s, replyDate(m_detail->value(u"createdAt"_s))));
    card->column()->addWidget(new SectionHeading(u"متن پیام"_s));
    // Server text, shown as plain text and selectable.
    auto *text = new QLabel(m_detail->value(u"body"_s).toString());
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setLayoutDirection(Qt::RightToLeft);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    card->column()->addWidget(text);
    corporateRefill(m_card, {card});
}

} // namespace korvath

#include "system_admin/admin_security.h"

#include "admin_console/action_answer.h"
#include "admin_console/collapsible_section.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "core/kit/card_surface.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "system_admin/security_list_read.h"
#include "system_admin/security_row_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A load that has nothing to do.
QCoro::Task<> securityNothing()
{
    co_return;
}

KitButton *securityListAction(KitButton *button, const QString &icon)
{
    button->setIconName(icon);
    return button;
}

} // namespace

AdminSecurityPage::AdminSecurityPage(PortalClient *client, SecuritySection section, QWidget *parent)
    : ConsolePage(client, securitySectionTitle(section), parent),
      m_section(section),
      m_filters(new SecurityListFilters(section, this))
{
    for (QWidget *field : m_filters->fields())
        forBody(field);
    connect(m_filters, &SecurityListFilters::applyRequested, this, &AdminSecurityPage::applyFilters);
    setRetry([this] { load(); });
    start();
}

AdminSecurityPage::~AdminSecurityPage() = default;

void AdminSecurityPage::load()
{
    reload();
}

QCoro::Task<> AdminSecurityPage::reload()
{
    if (isBusy())
        return securityNothing();
    // The filter panel folds with every load; its texts and the level stay.
    m_filters->fold();
    const std::function<void(const QJsonValue &)> apply = [this](const QJsonValue &reply) {
        ListPage page = readListReply(reply);
        m_rows = std::move(page.rows);
        m_total = page.total;
    };
    return runLoad(securityListRead(m_section, api(), *m_filters, m_pageIndex, pageSize), apply,
                   securityListFailureText(), true);
}

QAbstractButton *AdminSecurityPage::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *AdminSecurityPage::nextButton() const
{
    return m_pager->nextButton();
}

TextBlock *AdminSecurityPage::pageText() const
{
    return m_pager->pageNumber();
}

void AdminSecurityPage::search()
{
    m_pageIndex = 0;
    load();
}

void AdminSecurityPage::applyFilters()
{
    m_pageIndex = 0;
    load();
}

void AdminSecurityPage::previousPage()
{
    if (m_pageIndex < 1)
        return;
    --m_pageIndex;
    load();
}

void AdminSecurityPage::nextPage()
{
    if (!listHasNext(m_pageIndex + 1, pageSize, m_total))
        return;
    ++m_pageIndex;
    load();
}

QString AdminSecurityPage::rowTitle(const QJsonObject &row) const
{
    return securityRowTitle(m_section, row);
}

QWidget *AdminSecurityPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    if (m_section == SecuritySection::Logs) {
        auto *tools = securityListAction(new TonalButton(u"سلامت ثبت رویداد و پاک‌سازی"_s), u"round/monitor_heart"_s);
        m_tools = tools;
        connect(tools, &QAbstractButton::clicked, this, [this] { openLoggingTools(); });
        column->addWidget(tools);
    }
    if (m_section == SecuritySection::Users || m_section == SecuritySection::Roles) {
        const QString label = m_section == SecuritySection::Users ? u"افزودن کاربر"_s : u"افزودن نقش"_s;
        auto *add = securityListAction(new FilledButton(label), u"round/add"_s);
        m_add = add;
        connect(add, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
        column->addWidget(add);
    }

    auto *searchRow = new QHBoxLayout;
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    connect(searchButton, &QAbstractButton::clicked, this, &AdminSecurityPage::search);
    connect(searchField()->lineEdit(), &QLineEdit::returnPressed, this, &AdminSecurityPage::search);
    searchRow->addWidget(searchField(), 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    if (CollapsibleSection *panel = m_filters->makePanel())
        column->addWidget(panel);

    auto *countRow = new QHBoxLayout;
    m_count = new TextBlock;
    TextStyle semiBold = currentTheme().bodyMedium;
    semiBold.weight = QFont::DemiBold;
    m_count->setTextStyle(semiBold);
    auto *refresh = securityListAction(new TonalButton(u"به‌روزرسانی"_s), u"round/refresh"_s);
    refresh->setMinimumHeight(48);
    refresh->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_refresh = refresh;
    connect(refresh, &QAbstractButton::clicked, this, [this] { load(); });
    countRow->addWidget(m_count, 1);
    countRow->addWidget(refresh);
    column->addLayout(countRow);

    m_empty = new CardSurface(new TextBlock(u"موردی مطابق جست‌وجو پیدا نشد."_s));
    column->addWidget(m_empty);
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(0);
    column->addLayout(m_cardColumn);

    m_pager = new ListPager(PagerLook::pageWords());
    connect(m_pager, &ListPager::previousRequested, this, &AdminSecurityPage::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &AdminSecurityPage::nextPage);
    column->addWidget(m_pager);
    return body;
}

void AdminSecurityPage::refreshBody()
{
    if (m_add) {
        const qint64 adding = m_section == SecuritySection::Users ? Permission::usersAdd : Permission::rolesAdd;
        m_add->setVisible(allows(adding));
    }
    m_count->setText(persianNumber(m_total) + u" مورد"_s);
    m_pager->showPage(m_pageIndex + 1, pageSize, m_total);
    m_empty->setVisible(!error() && m_rows.isEmpty());

    for (QWidget *old : std::as_const(m_cards)) {
        m_cardColumn->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_cards.clear();
    for (const QJsonObject &row : std::as_const(m_rows)) {
        QWidget *rowCard = securityRowCard(m_section, row, rowButtons(row), makeRowAnswer(rowKey(row)));
        m_cardColumn->addWidget(rowCard);
        // Shown now, not a turn later as the layout would: the list has its height at once, so
        // that it can be put back where it stood (behind a dialog the write opens, say).
        rowCard->show();
        m_cards.append(rowCard);
    }
}

QList<QAbstractButton *> AdminSecurityPage::rowButtons(const QJsonObject &row)
{
    QList<QAbstractButton *> buttons;
    const bool uncertain = isUncertain();
    const bool shown = row.value(u"showInList"_s) != QJsonValue(false);
    // A change made from the row is answered in the row; what opens a page of its own is not.
    auto add = [&](KitButton *button, const QString &icon, bool enabled, std::function<void()> run, bool answeredInRow = true) {
        button->setIconName(icon);
        button->setEnabled(enabled);
        if (answeredInRow)
            actAtRow(button, rowKey(row), std::move(run));
        else
            connect(button, &QAbstractButton::clicked, this, std::move(run));
        buttons.append(button);
    };
    const bool users = m_section == SecuritySection::Users;
    const bool roles = m_section == SecuritySection::Roles;
    if ((users && allows(Permission::usersEdit)) || (roles && allows(Permission::rolesEdit) && shown))
        add(new TonalButton(u"ویرایش"_s), u"round/edit"_s, true, [this, row] { edit(row); }, false);
    if (users && allows(Permission::usersEdit)) {
        const QString label = row.value(u"isActive"_s) == QJsonValue(true) ? u"غیرفعال کردن"_s : u"فعال کردن"_s;
        add(new TonalButton(label), u"round/power_settings_new"_s, !uncertain, [this, row] { action(u"status"_s, row); });
    }
    if (users && allows(Permission::usersResetPassword))
        add(new TonalButton(u"بازنشانی رمز"_s), u"round/key"_s, !uncertain, [this, row] { action(u"reset"_s, row); });
    if ((users && allows(Permission::usersDelete)) || (roles && allows(Permission::rolesDelete) && shown)) {
        auto *remove = new TonalButton(u"حذف"_s);
        remove->setDestructive(true);
        add(remove, u"round/delete"_s, !uncertain, [this, row] { action(u"delete"_s, row); });
    }
    if (m_section == SecuritySection::Sessions && allows(Permission::sessionsEnd)
        && row.value(u"canRevoke"_s) == QJsonValue(true))
        add(new TonalButton(u"پایان نشست"_s), u"round/logout"_s, !uncertain, [this, row] { action(u"revoke"_s, row); });
    if (m_section == SecuritySection::Logs)
        add(new TonalButton(u"جزئیات رویداد"_s), u"round/manage_search"_s, true, [this, row] { details(row); }, false);
    return buttons;
}

QString AdminSecurityPage::rowKey(const QJsonObject &row)
{
    return jsonTextForm(row.value(u"id"_s));
}

QAbstractButton *AdminSecurityPage::cardButton(QWidget *card, const QString &text)
{
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace korvath

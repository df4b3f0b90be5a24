#include "system_admin/security_role_picker.h"

#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "system_admin/security_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

SecurityRolePicker::SecurityRolePicker(PortalClient *client, qint64 permission, RoleChoice initial, QWidget *parent)
    : ConsolePage(client, u"انتخاب نقش‌های کاربر"_s, parent), m_permission(permission), m_selected(std::move(initial))
{
    m_search = forBody(new FormTextField(u"جست‌وجوی نقش"_s));
    m_search->setTextDirection(Qt::RightToLeft);
    m_search->setMaxLength(200);
    // The marks as a set: marking a role off and on again is no edit. The search text is none.
    m_edits = new UnsavedEdits(this, [this] {
        QList<qint64> ids;
        for (const auto &role : std::as_const(m_selected))
            ids.append(role.first);
        return UnsavedEdits::idSetSnapshot(ids);
    });
    setRetry([this] { load(); });
    start();
}

SecurityRolePicker::~SecurityRolePicker() = default;

void SecurityRolePicker::load()
{
    const QueryItems query{{u"title"_s, m_search->text().trimmed()},
                           {u"pageIndex"_s, QString::number(m_pageIndex)},
                           {u"pageCount"_s, QString::number(pageSize)}};
    QPointer<PortalClient> client(api());
    runLoad(
        [client, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(invalidReplyText());
            co_return co_await client->read(system_admin::endpoints::roles, query);
        },
        [this](const QJsonValue &reply) {
            ListPage page = readListReply(reply);
            m_rows = std::move(page.rows);
            m_total = page.total;
        },
        u"نقش‌ها دریافت نشد."_s, true);
}

QAbstractButton *SecurityRolePicker::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *SecurityRolePicker::nextButton() const
{
    return m_pager->nextButton();
}

TextBlock *SecurityRolePicker::pageText() const
{
    return m_pager->pageNumber();
}

void SecurityRolePicker::search()
{
    m_pageIndex = 0;
    load();
}

void SecurityRolePicker::previousPage()
{
    if (m_pageIndex < 1)
        return;
    --m_pageIndex;
    load();
}

void SecurityRolePicker::nextPage()
{
    if (!listHasNext(m_pageIndex + 1, pageSize, m_total))
        return;
    ++m_pageIndex;
    load();
}

bool SecurityRolePicker::isMarked(qint64 id) const
{
    return std::any_of(m_selected.cbegin(), m_selected.cend(), [id](const auto &role) { return role.first == id; });
}

void SecurityRolePicker::setMarked(const QJsonObject &row, bool marked)
{
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    if (!id || !allowed() || isBusy())
        return;
    m_selected.removeIf([&](const auto &role) { return role.first == *id; });
    if (marked)
        m_selected.append({*id, replyText(row.value(u"title"_s))});
    selectionChanged();
    rebuild();
}

void SecurityRolePicker::selectionChanged()
{
    m_edits->check();
}

void SecurityRolePicker::accept()
{
    if (isBusy())
        return;
    // Handed back: nothing is lost by leaving now.
    m_edits->reset();
    Q_EMIT picked(m_selected);
    closePage(this);
}

QWidget *SecurityRolePicker::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *searchRow = new QHBoxLayout;
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    connect(searchButton, &QAbstractButton::clicked, this, &SecurityRolePicker::search);
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &SecurityRolePicker::search);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    m_optionColumn = new QVBoxLayout;
    m_optionColumn->setContentsMargins(0, 0, 0, 0);
    m_optionColumn->setSpacing(8);
    column->addLayout(m_optionColumn);

    m_pager = new ListPager(PagerLook::arrows());
    connect(m_pager, &ListPager::previousRequested, this, &SecurityRolePicker::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &SecurityRolePicker::nextPage);
    column->addWidget(m_pager);

    auto *accept = new FilledButton(QString());
    accept->setIconName(u"round/check"_s);
    m_accept = accept;
    connect(accept, &QAbstractButton::clicked, this, &SecurityRolePicker::accept);
    column->addWidget(accept);
    return body;
}

void SecurityRolePicker::refreshBody()
{
    for (SelectionOption *old : std::as_const(m_options)) {
        m_optionColumn->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_options.clear();
    for (const QJsonObject &row : std::as_const(m_rows)) {
        const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
        const bool marked = id && isMarked(*id);
        std::function<void(bool)> onChanged;
        if (id)
            onChanged = [this, row](bool mark) { setMarked(row, mark); };
        auto *option = new SelectionOption(replyText(row.value(u"title"_s)), marked, onChanged);
        m_optionColumn->addWidget(option);
        m_options.append(option);
    }
    m_pager->showPage(m_pageIndex + 1, pageSize, m_total);
    m_accept->setText(u"تأیید "_s + persianDigits(qint64(m_selected.size())) + u" نقش"_s);
}

} // namespace korvath

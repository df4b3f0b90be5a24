#include "admin_console/recipient_lookup.h"

#include "admin_console/admin_console_endpoints.h"
#include "admin_console/lookup_sheet.h"
#include "admin_console/reply_values.h"
#include "core/kit/choice_row.h"
#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>


namespace korvath {

using namespace Qt::StringLiterals;

RecipientLookup::RecipientLookup(PortalClient *client, int platforms, QWidget *parent)
    : QWidget(parent), m_client(client), m_platforms(platforms), m_account(new AccountBinding(client, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    m_search = new FormTextField(u"نام کاربری، دستگاه یا شناسه"_s);
    m_search->setMaxLength(120);
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    m_searchButton = searchButton;
    connect(searchButton, &QAbstractButton::clicked, this, [this] { load(); });
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, [this] { load(); });
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);
    m_results = new QVBoxLayout;
    m_results->setSpacing(0);
    column->addLayout(m_results, 1);
    auto *more = new OutlinedButton(u"ادامهٔ فهرست / جست‌وجو"_s);
    more->setIconName(u"round/chevron_left"_s);
    m_more = more;
    connect(more, &QAbstractButton::clicked, this, [this] { load(true); });
    column->addWidget(more);
    load();
}

RecipientLookup::~RecipientLookup() = default;

bool RecipientLookup::ownerHolds()
{
    return m_account->holds();
}

QString RecipientLookup::rowTitle(const QJsonObject &row)
{
    const QJsonValue name = row.value(u"userName"_s);
    if (name.isString() && !name.toString().isEmpty())
        return name.toString();
    return u"دستگاه "_s + replyValueText(row.value(u"id"_s));
}

QCoro::Task<> RecipientLookup::load(bool more)
{
    if (m_loading || !ownerHolds())
        co_return;
    const int mine = m_loads.start();
    QPointer<RecipientLookup> self(this);
    m_loading = true;
    m_error.reset();
    m_rows.clear();
    rebuild();
    QueryItems query{{u"platforms"_s, QString::number(m_platforms)}, {u"search"_s, m_search->text().trimmed()}};
    if (more && m_cursor)
        query.append({u"beforeId"_s, QString::number(*m_cursor)});
    try {
        const QJsonValue reply
            = co_await m_loads.within(mine, [&] { return m_client->read(admin_console::endpoints::webPushAudience, query); });
        const QJsonObject object = replyObject(reply);
        const QJsonValue items = object.value(u"items"_s);
        const QJsonValue next = object.value(u"nextId"_s);
        if (!items.isArray() || !(next.isDouble() || next.isNull() || next.isUndefined()))
            throw std::runtime_error("audience section unreadable");
        // An id past 64 bits refuses the section, as one of another shape does.
        const std::optional<qint64> cursor = next.isDouble() ? std::optional(jsonIntegerPart(next, "nextId")) : std::nullopt;
        if (self && m_loads.isCurrent(mine) && ownerHolds()) {
            for (const QJsonValue &item : items.toArray()) {
                if (item.isObject())
                    m_rows.append(item.toObject());
            }
            m_cursor = cursor;
        }
    } catch (...) {
        if (self && m_loads.isCurrent(mine) && ownerHolds())
            m_error = u"دریافت مخاطبان انجام نشد. دوباره جست‌وجو کنید."_s;
    }
    if (!self)
        co_return;
    m_loading = false;
    rebuild();
}

void RecipientLookup::choose(const QJsonObject &row)
{
    if (ownerHolds())
        Q_EMIT chosen(row);
}

void RecipientLookup::rebuild()
{
    emptyLayout(m_results);
    m_rowButtons.clear();
    m_searchButton->setEnabled(!m_loading);
    m_more->setEnabled(!m_loading && m_cursor.has_value());
    // Not a LoadStateView: a failure has no retry of its own (a new search or the next section) and keeps the empty text.
    if (m_error)
        m_results->addWidget(new ErrorFeedback(u"عملیات انجام نشد"_s, *m_error));
    if (m_loading) {
        m_results->addWidget(new ContentSkeleton(u"دریافت مخاطبان"_s, false));
        return;
    }
    if (m_rows.isEmpty()) {
        auto *empty = new TextBlock(u"در این بخش نتیجه‌ای نیست؛ جست‌وجو را ادامه دهید یا عبارت را تغییر دهید."_s);
        m_results->addWidget(empty);
        return;
    }
    for (const QJsonObject &row : std::as_const(m_rows)) {
        const bool android = row.value(u"channel"_s) == QJsonValue(2);
        const QJsonValue device = row.value(u"device"_s);
        QString title = rowTitle(row);
        if (device.isString() && !device.toString().isEmpty())
            title += u" · "_s + device.toString();
        auto *line = new ChoiceRow(title, android ? u"round/phone_android"_s : u"round/web"_s);
        connect(line, &QAbstractButton::clicked, this, [this, row] { choose(row); });
        m_results->addWidget(line);
        m_rowButtons.append(line);
    }
}

QCoro::Task<std::optional<QJsonObject>> chooseNotificationRecipient(QWidget *context, PortalClient *client, int platforms)
{
    return chooseInSheet(context, u"انتخاب دستگاه دریافت‌کننده"_s, new RecipientLookup(client, platforms), 0.65);
}

} // namespace korvath

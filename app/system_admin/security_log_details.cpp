/*
 * Loads one log event by its id and lays its fields out as rows in a card. load() stores the reply
 * in m_entry and raises m_stale; refreshBody() then replaces the rows once and lowers the flag.
 * m_shown lists every widget placed for the event, so that the next load can remove them all,
 * while m_facts and m_stackTrace point at some of the same widgets for the accessors.
 */
#include "system_admin/security_log_details.h"

#include "admin_console/admin_fact.h"
#include "admin_console/reply_values.h"
#include "core/kit/card_surface.h"
#include "core/kit/paste_guard.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/display_text.h"
#include "system_admin/security_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

SecurityLogDetails::SecurityLogDetails(PortalClient *client, qint64 id, QWidget *parent)
    : ConsolePage(client, u"جزئیات رویداد"_s, parent), m_id(id)
{
    setRetry([this] { load(); });
    start();
}

SecurityLogDetails::~SecurityLogDetails() = default;

void SecurityLogDetails::load()
{
    // The guarded pointer goes into the read by value, so a client destroyed before the read
    // starts is seen as null instead of being used.
    QPointer<PortalClient> client(api());
    const QueryItems query{{u"logId"_s, QString::number(m_id)}};
    runLoad(
        [client, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(invalidReplyText());
            co_return co_await client->read(system_admin::endpoints::logDetails, query);
        },
        [this](const QJsonValue &reply) {
            m_entry = replyObject(reply);
            m_stale = true;
        },
        u"جزئیات رویداد دریافت نشد."_s, false);
}

QWidget *SecurityLogDetails::createBody()
{
    m_content = new CardSurface;
    // The cast holds because m_content was made as a CardSurface just above; the member is kept as
    // a plain QWidget.
    m_column = static_cast<CardSurface *>(m_content)->column();
    m_column->setSpacing(8);
    return m_content;
}

void SecurityLogDetails::refreshBody()
{
    m_content->setVisible(m_entry.has_value());
    // A refresh without a new reply stops here, so the rows stay as they are and the trace box
    // keeps its scroll position and selection.
    if (!m_entry || !m_stale)
        return;
    m_stale = false;
    // Deletion waits for the event loop, so each widget is taken out of the layout and hidden
    // first; otherwise old and new rows could show together.
    for (QWidget *old : std::as_const(m_shown)) {
        m_column->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_shown.clear();
    m_facts.clear();
    // The box it pointed at is about to be deleted, and the new event may have no trace to replace
    // it.
    m_stackTrace = nullptr;
    for (const SecurityFactText &fact : logDetailFacts(*m_entry)) {
        if (fact.key == u"exceptionStackTrace"_s) {
            // A trace keeps its lines and its length: a read-only box of plain text.
            auto *label = new TextBlock(fact.label);
            label->setTextStyle(currentTheme().labelLarge);
            m_stackTrace = new GuardedPlainTextEdit;
            m_stackTrace->setReadOnly(true);
            // Long lines scroll sideways instead of wrapping, and the box runs left to right
            // whatever the page's direction.
            m_stackTrace->setLineWrapMode(QPlainTextEdit::NoWrap);
            m_stackTrace->setLayoutDirection(Qt::LeftToRight);
            m_stackTrace->setPlainText(fact.value);
            m_stackTrace->setMinimumHeight(180);
            m_stackTrace->setMaximumHeight(320);
            m_stackTrace->setAccessibleName(fact.label);
            // Label and box both go into m_shown; a label left out would remain above the next
            // event's rows.
            for (QWidget *widget : {static_cast<QWidget *>(label), static_cast<QWidget *>(m_stackTrace)}) {
                m_column->addWidget(widget);
                m_shown.append(widget);
            }
            continue;
        }
        // Values are cut at factTextCap here, while the trace above is shown at full length.
        auto *row = new AdminFact(fact.label, boundedDisplayText(fact.value, factTextCap), fact.ltr);
        m_column->addWidget(row);
        m_shown.append(row);
        m_facts.append(row);
    }
}

} // namespace korvath

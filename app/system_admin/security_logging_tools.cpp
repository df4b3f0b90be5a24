/*
 * Shows the health of the logging service and offers a clean-up of its events, either those older
 * than a number of days or all of them. load() fills m_health, and refreshBody() draws it again
 * only after a new reply. clear() checks the period, asks for confirmation, sends the request and
 * reports the outcome. An outcome that stays uncertain is remembered in m_clearUnknown, which
 * keeps a second clean-up from being started. The refusal of a period is recognised by its text,
 * so the code that sets it and the code that drops it share refusedPeriodText().
 */
#include "system_admin/security_logging_tools.h"

#include "admin_console/admin_fact.h"
#include "admin_console/editor_footer.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/focus.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/line_rewrite.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/account_form_values.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "system_admin/security_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

SecurityLoggingTools::SecurityLoggingTools(PortalClient *client, QWidget *parent)
    : ConsolePage(client, u"سلامت و نگهداری رویدادها"_s, parent)
{
    m_retention = forBody(new FormTextField(u"مدت نگهداری (روز)"_s));
    m_retention->setTextDirection(Qt::LeftToRight);
    m_retention->setInputHints(Qt::ImhDigitsOnly);
    LineRewrite::attach(m_retention->lineEdit(), LineRewrite::accountDigits());
    // Four characters are enough for the largest period the refusal text names, 3650.
    m_retention->setMaxLength(4);
    // Set before the signal below is connected, so the starting value does not run dropRefusal()
    // during construction.
    m_retention->setText(u"30"_s);
    // A period refused is said until it is changed.
    connect(m_retention, &FormTextField::textChanged, this, &SecurityLoggingTools::dropRefusal);
    setRetry([this] { load(); });
    start();
}

SecurityLoggingTools::~SecurityLoggingTools() = default;

void SecurityLoggingTools::load()
{
    // The read holds a guarded pointer instead of the page, and checks it when it runs.
    QPointer<PortalClient> client(api());
    runLoad(
        [client]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(invalidReplyText());
            co_return co_await client->read(system_admin::endpoints::loggingHealth);
        },
        [this](const QJsonValue &reply) {
            m_health = replyObject(reply);
            m_healthStale = true;
        },
        u"وضعیت سرویس دریافت نشد."_s, true);
}

QWidget *SecurityLoggingTools::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *card = new CardSurface;
    m_healthCard = card;
    m_healthColumn = card->column();
    // Has no text yet: showHealth() writes it, and the card stays hidden until there is a reply.
    m_headline = new TextBlock;
    TextStyle bold = currentTheme().titleSmall;
    bold.weight = QFont::Bold;
    m_headline->setTextStyle(bold);
    m_healthColumn->addWidget(m_headline);
    column->addWidget(card);

    column->addWidget(new SectionHeading(u"پاک‌سازی گزارش‌ها"_s));
    auto *cleanUp = new CardSurface;
    cleanUp->column()->setSpacing(12);
    cleanUp->column()->addWidget(m_retention);
    // rebuild() is called here even though dropRefusal() has one of its own, because that one
    // returns early when no refusal is showing, and the period field must still be enabled or
    // disabled to match m_clearAll.
    m_clearAllOption = new SelectionOption(u"حذف تمام رویدادها"_s, false,
                                           [this](bool on) {
                                               m_clearAll = on;
                                               dropRefusal();
                                               rebuild();
                                           },
                                           SelectionOptionExtras{.description = u"تمام سابقهٔ گزارش‌ها پاک می‌شود."_s});
    cleanUp->column()->addWidget(m_clearAllOption);
    // The clean-up's answer stands in the card, by its button, beside the period it names.
    EditorFooter *footer = makeFooter(u"پاک‌سازی رویدادها"_s, u"round/delete_forever"_s, QString());
    footer->mainButton()->setDestructive(true);
    // The returned task is dropped and the clean-up runs on by itself, which is why clear() has to
    // check that the page still exists after each wait.
    connect(footer, &EditorFooter::mainClicked, this, [this] { clear(); });
    cleanUp->column()->addWidget(footer);
    column->addWidget(cleanUp);
    return body;
}

void SecurityLoggingTools::refreshBody()
{
    m_healthCard->setVisible(m_health.has_value());
    // m_healthStale limits the redraw to one per reply; the other refreshes, such as those from
    // the option, leave the facts in place.
    if (m_health && m_healthStale) {
        m_healthStale = false;
        showHealth();
    }
    // Disabled, the field keeps its text.
    m_retention->setEnabled(!m_clearAll);
    m_clearAllOption->setSelected(m_clearAll);
    // m_clearUnknown is tested beside isUncertain(), so the footer's state holds even if
    // isUncertain() turns false later.
    footer()->setState(isBusy(), !m_clearUnknown && !isUncertain());
}

QString SecurityLoggingTools::refusedPeriodText()
{
    return u"مدت نگهداری باید بین ۱ و ۳۶۵۰ روز باشد."_s;
}

// Compares with the exact refusal text, so typing in the field removes that message only; any
// other error, such as a failed load, stays.
void SecurityLoggingTools::dropRefusal()
{
    if (error() != refusedPeriodText())
        return;
    setError(std::nullopt);
    rebuild();
}

void SecurityLoggingTools::showHealth()
{
    // Only the fact rows are replaced. The headline belongs to the card and gets new text, so it
    // stays first in the column.
    for (AdminFact *old : std::as_const(m_facts)) {
        m_healthColumn->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_facts.clear();
    m_headline->setText(loggingHealthy(*m_health) ? u"ثبت رویداد سالم است"_s
                                                  : u"زیرساخت ثبت رویداد نیازمند بررسی است"_s);
    for (const SecurityFactText &fact : loggingHealthFacts(*m_health)) {
        auto *row = new AdminFact(fact.label, fact.value, fact.ltr);
        m_healthColumn->addWidget(row);
        m_facts.append(row);
    }
}

// Runs across two waits, the confirmation and the request, during which the page may be closed or
// the permissions may change.
QCoro::Task<> SecurityLoggingTools::clear()
{
    // Returns without a message: a clean-up is not started while the page is busy, after an
    // uncertain outcome or without full access.
    if (m_clearUnknown || isBusy() || isUncertain() || !allows(Permission::fullAccess))
        co_return;
    // Period and option are read once, before the question. The text the user confirms and the
    // body sent both come from this value, so an edit made meanwhile changes neither.
    const std::optional<LogClearance> clearance = logClearance(m_retention->text(), m_clearAll);
    if (!clearance) {
        // It takes the place of an earlier clean-up's notice.
        setError(refusedPeriodText());
        showRefusal();
        refuseAt(m_retention);
        co_return;
    }
    QPointer<SecurityLoggingTools> self(this);
    // Removing everything gets its own wording, which says it cannot be undone; otherwise the
    // question names the days, so 30 is shown in Persian digits.
    const QString text = clearance->clearAll
        ? u"تمام گزارش‌های ثبت‌شده حذف شوند؟ این عملیات برگشت‌پذیر نیست."_s
        : u"رویدادهای قدیمی‌تر از "_s + persianDigits(clearance->retentionDays) + u" روز حذف شوند؟"_s;
    const QString title = u"حذف رویدادها"_s;
    const bool confirmed = co_await confirm(title, text);
    // self comes first, because allows() may not be called on a page that is gone. The permission
    // is asked again since it may have been lost while the question was open.
    if (!self || !confirmed || !allows(Permission::fullAccess))
        co_return;
    const OrderedJson body = logClearanceBody(*clearance);
    const bool done = co_await mutateOrdered(Permission::fullAccess, system_admin::endpoints::logClearance, body);
    if (!self)
        co_return;
    if (!done) {
        // Once true it stays true here: a later certain failure does not reset it. A plain failure
        // leaves it false, so the clean-up can be tried again.
        m_clearUnknown = m_clearUnknown || isUncertain();
        rebuild();
        co_return;
    }
    // Reached only when the request was confirmed as done; the period and the option keep their
    // values.
    setNotice(u"پاک‌سازی تأیید شد."_s);
    rebuild();
}

} // namespace korvath

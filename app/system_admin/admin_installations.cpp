#include "system_admin/admin_installations.h"

#include "admin_console/admin_fact.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/error_feedback.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/text_scale.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "system_admin/settings_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include <QGridLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QWidget *installationCard(const QString &icon, const QString &count, const QString &label)
{
    const Theme &theme = currentTheme();
    auto *card = new CardSurface;
    card->column()->setSpacing(4);
    card->column()->addWidget(new IconView(icon, 24, [](const Theme &t) { return t.colors.primary; }));
    auto *number = new TextBlock(count);
    TextStyle large = theme.headlineSmall;
    large.weight = QFont::Bold;
    number->setTextStyle(large);
    card->column()->addWidget(number);
    auto *caption = new TextBlock(label);
    caption->setTextStyle(theme.bodySmall);
    caption->setMaxLines(2);
    card->column()->addWidget(caption);
    return card;
}

} // namespace

InstallationCards::InstallationCards(const QList<QWidget *> &cards, QWidget *parent)
    : QWidget(parent), m_cards(cards), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(0);
    place(1);
}

int InstallationCards::columnsAt(int width)
{
    return width >= twoColumnWidth && textScaleFactor() < twoColumnScaleLimit ? 2 : 1;
}

void InstallationCards::place(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QWidget *card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    for (int column = 0; column < 2; ++column)
        m_grid->setColumnStretch(column, column < columns ? 1 : 0);
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards.at(i), int(i / columns), int(i % columns));
}

void InstallationCards::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(columnsAt(event->size().width()));
}

QString AdminInstallationsPage::failedText()
{
    return u"دریافت آمار نصب انجام نشد؛ دوباره تلاش کنید."_s;
}

AdminInstallationsPage::AdminInstallationsPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client),
      m_account(new AccountBinding(client, this, AccountBinding::OnAnotherAccount::Rebind))
{
    m_stack = new QStackedWidget;
    auto scrolling = [](QWidget *content) {
        auto *scroll = PortalPageChrome::pageScroll();
        scroll->setWidget(content);
        return scroll;
    };
    auto *denied = new QWidget;
    auto *deniedColumn = new QVBoxLayout(denied);
    deniedColumn->setContentsMargins(16, 16, 16, 24);
    deniedColumn->addWidget(new PortalNotice(u"round/lock"_s, u"دسترسی مشاهدهٔ آمار نصب ندارید"_s));
    deniedColumn->addStretch(1);
    m_stack->addWidget(scrolling(denied));

    auto *report = new QWidget;
    auto *column = new QVBoxLayout(report);
    // The list's end stays clear of the shell's floating bottom bar.
    column->setContentsMargins(16, 16, 16, PortalPageChrome::bottomPadding(this));
    column->setSpacing(12);
    auto *refresh = new TonalButton(u"تازه‌سازی آمار"_s);
    refresh->setIconName(u"round/refresh"_s);
    connect(refresh, &QAbstractButton::clicked, this, [this] { load(); });
    m_refresh = refresh;
    column->addWidget(refresh);
    m_dynamic = new QVBoxLayout;
    m_dynamic->setSpacing(12);
    column->addLayout(m_dynamic);
    column->addStretch(1);
    m_stack->addWidget(scrolling(report));
    PortalPageChrome::pageFrame(this, u"آمار نصب اپلیکیشن"_s, m_stack);

    // The same account that regains access is not reloaded by itself.
    connect(m_account, &AccountBinding::changed, this, [this] { allowed() ? rebuild() : startOver(); });
    connect(m_account, &AccountBinding::rebound, this, &AdminInstallationsPage::startOver);
    rebuild();
    load();
}

AdminInstallationsPage::~AdminInstallationsPage() = default;

bool AdminInstallationsPage::allowed() const
{
    return m_client && m_client->adminAllows(Permission::installationStatistics);
}

bool AdminInstallationsPage::showsReport() const
{
    return m_stack->currentIndex() == 1;
}

QStringList AdminInstallationsPage::reportTexts() const
{
    return m_reportTexts;
}

void AdminInstallationsPage::startOver()
{
    // A pending reply is dropped.
    m_loads.advance();
    m_statistics.reset();
    m_error.reset();
    m_loading = false;
    rebuild();
    if (allowed())
        load();
}

QCoro::Task<> AdminInstallationsPage::load()
{
    if (m_loading || !allowed())
        co_return;
    const int mine = m_loads.start();
    const std::optional<QString> owner = m_account->account();
    m_loading = true;
    m_error.reset();
    rebuild();
    QPointer<PortalClient> client(m_client);
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    std::function<QCoro::Task<QJsonValue>()> read = [client]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw PortalFailure(failedText());
        co_return co_await client->read(system_admin::endpoints::installationReport);
    };
    std::function<void(const QJsonValue &)> take = [this, owner](const QJsonValue &reply) {
        if (m_account->holds(owner) && allowed())
            m_statistics = replyObject(reply);
    };
    std::function<void()> fail = [this] {
        m_statistics.reset();
        m_error = failedText();
    };
    std::function<void()> end = [this] {
        m_loading = false;
        rebuild();
    };
    QCoro::Task<> loading = m_loads.run(mine, this, std::move(read), std::move(take), std::move(fail), std::move(end));
    co_await loading;
}

void AdminInstallationsPage::rebuild()
{
    const bool permitted = allowed();
    m_stack->setCurrentIndex(permitted ? 1 : 0);
    m_refresh->setEnabled(!m_loading);
    placeReport();
}

void AdminInstallationsPage::placeReport()
{
    emptyLayout(m_dynamic);
    m_summary = nullptr;
    m_platformFacts.clear();
    m_versionFacts.clear();
    m_dayFacts.clear();
    m_reportTexts.clear();
    // Not a LoadStateView: the loading line stands over the report it refreshes, and the refresh button is the retry.
    if (m_loading)
        m_dynamic->addWidget(new LoadingFeedback(u"در حال دریافت آمار نصب"_s));
    if (m_error)
        m_dynamic->addWidget(new ErrorFeedback(u"عملیات انجام نشد"_s, *m_error));
    if (!m_statistics)
        return;
    const InstallationReport report = installationReport(*m_statistics);
    const QList<QPair<QString, QString>> cards{{u"round/devices"_s, u"نصب ثبت‌شده"_s},
                                               {u"round/download"_s, u"نصب جدید · ۳۰ روز"_s},
                                               {u"round/visibility"_s, u"دیده‌شده · ۷ روز"_s},
                                               {u"round/people"_s, u"دیده‌شده · ۳۰ روز"_s}};
    QList<QWidget *> made;
    for (qsizetype i = 0; i < cards.size(); ++i)
        made.append(installationCard(cards.at(i).first, report.counts.at(size_t(i)), cards.at(i).second));
    m_summary = new InstallationCards(made);
    m_dynamic->addWidget(m_summary);
    auto heading = [this](const QString &text) {
        m_reportTexts.append(text);
        m_dynamic->addWidget(new SectionHeading(text));
    };
    auto facts = [this](const QList<InstallationFact> &rows, QList<AdminFact *> &into) {
        for (const InstallationFact &row : rows) {
            auto *fact = new AdminFact(row.label, row.value);
            into.append(fact);
            m_dynamic->addWidget(fact);
        }
    };
    if (report.platforms) {
        heading(u"نصب به تفکیک پلتفرم"_s);
        facts(*report.platforms, m_platformFacts);
    }
    heading(u"نسخه‌های مورد استفاده"_s);
    if (report.versions) {
        facts(*report.versions, m_versionFacts);
    } else {
        m_reportTexts.append(u"هنوز نصبی ثبت نشده است"_s);
        m_dynamic->addWidget(new PortalNotice(u"round/inventory"_s, u"هنوز نصبی ثبت نشده است"_s));
    }
    if (report.days) {
        heading(u"نصب‌های جدید در ۳۰ روز اخیر"_s);
        facts(*report.days, m_dayFacts);
    }
    m_reportTexts.append(u"دربارهٔ آمار نصب"_s);
    m_dynamic->addWidget(new PortalNotice(
        u"round/info"_s, u"دربارهٔ آمار نصب"_s,
        u"نصب از اولین اجرای آنلاین ثبت می‌شود. دیده‌شده، اجرای اخیر برنامه است؛ حذف برنامه قابل تشخیص نیست."_s));
}

} // namespace korvath

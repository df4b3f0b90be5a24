#include "core/placeholder_page.h"

#include "core/persian_format.h"
#include "core/portal_client.h"
#include "core/portal_failure.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

PlaceholderPage::PlaceholderPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_status(new QLabel(this)), m_retry(new QPushButton(u"تلاش دوباره"_s, this))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"کوروات"_s, this);
    QFont titleFont = title->font();
    titleFont.setPointSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(m_status);
    layout->addWidget(m_retry, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
    load();
}

QCoro::Task<> PlaceholderPage::load()
{
    const int generation = ++m_generation;
    QPointer<PlaceholderPage> self(this);
    m_retry->hide();
    m_status->setText(u"در حال دریافت خبرها"_s);
    QString text;
    try {
        const QList<NewsArticle> news = co_await m_client->homeNews(10);
        text = u"تعداد خبرهای دریافتی: "_s + persianNumber(qint64(news.size()));
    } catch (const PortalFailure &failure) {
        text = failure.userMessage();
    } catch (const std::exception &) {
        text = u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s;
    }
    if (!self || generation != m_generation)
        co_return;
    m_status->setText(text);
    m_retry->setVisible(!text.startsWith(u"تعداد"_s));
}

} // namespace korvath

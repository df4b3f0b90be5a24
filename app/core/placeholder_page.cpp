#include "core/placeholder_page.h"

#include "core/app_config.h"
#include "core/persian_format.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvath {

PlaceholderPage::PlaceholderPage(QWidget *parent)
    : QWidget(parent), m_network(new QNetworkAccessManager(this)), m_status(new QLabel(this)),
      m_retry(new QPushButton(QStringLiteral("تلاش دوباره"), this))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("کوروات"), this);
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
    connect(m_retry, &QPushButton::clicked, this, &PlaceholderPage::load);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    load();
}

void PlaceholderPage::load()
{
    m_retry->hide();
    m_status->setText(QStringLiteral("در حال دریافت خبرها"));
    const AppConfig &config = AppConfig::current();
    QNetworkRequest request(QUrl(config.apiOrigin).resolved(QUrl(QStringLiteral("/api/v1.0/Post/GetPostList"))));
    request.setSslConfiguration(config.tlsConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    request.setRawHeader("X-Korvath-Client", "app-windows");
    request.setRawHeader("user-agent", "Korvath.Mobile/1.0.0");
    const QJsonObject body{{QStringLiteral("typeId"), 1},
                           {QStringLiteral("postCount"), 10},
                           {QStringLiteral("showLead"), true},
                           {QStringLiteral("excludeHomeSlider"), true}};
    QNetworkReply *reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
        if (reply->error() != QNetworkReply::NoError || envelope.value(QStringLiteral("success")) != QJsonValue(true)) {
            m_status->setText(QStringLiteral("اطلاعات دریافت نشد؛ اتصال را بررسی کنید."));
            m_retry->show();
            return;
        }
        const auto count = envelope.value(QStringLiteral("data")).toArray().size();
        m_status->setText(QStringLiteral("تعداد خبرهای دریافتی: ") + persianNumber(qint64(count)));
    });
}

} // namespace korvath

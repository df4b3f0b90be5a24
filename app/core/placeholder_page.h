#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace korvath {

class PortalClient;

// A first page that proves the whole road: host, application library, font, the API client
// over TLS and the news list.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderPage(PortalClient *client, QWidget *parent = nullptr);

private:
    QCoro::Task<> load();

    PortalClient *m_client;
    QLabel *m_status;
    QPushButton *m_retry;
    int m_generation = 0;
};

} // namespace korvath

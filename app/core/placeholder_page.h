#pragma once

#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QPushButton;

namespace korvath {

// A first page that proves the whole road: host, application library, font, TLS to the
// server and the news list.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderPage(QWidget *parent = nullptr);

private:
    void load();

    QNetworkAccessManager *m_network;
    QLabel *m_status;
    QPushButton *m_retry;
};

} // namespace korvath

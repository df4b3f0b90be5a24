#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace korvath {

class SyncClient;
class TextBlock;

// One side of the route: the messenger's picture on its coloured tile over "مبدأ" or "مقصد",
// ": " and the messenger's name.
class SyncRouteChoice : public QAbstractButton
{
    Q_OBJECT

public:
    SyncRouteChoice(QWidget *parent = nullptr);

    void setChoice(const QString &label, const QString &messenger);
    QString caption() const;
    QString messenger() const { return m_messenger; }
    // #087A55 for Bale, #1175A5 for every other messenger.
    static QColor tileColor(const QString &messenger);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_messenger;
};

// The transfer route of a sync client: the source and target messengers among the server's
// routes. The choice lives in the client (SyncClient::route), so it survives rebuilds of the
// tab and visits to the queue page.
class SyncRoutePicker : public QWidget
{
    Q_OBJECT

public:
    SyncRoutePicker(SyncClient *client, bool disabled, QWidget *parent = nullptr);

    void setDisabledFlag(bool disabled);
    const QList<QJsonObject> &routes() const { return m_routes; }
    std::optional<QString> selectedKey() const { return m_selected; }
    QString source() const;
    QString target() const;
    QString errorText() const { return m_error.value_or(QString()); }
    SyncRouteChoice *sourceChoice() const { return m_sourceChoice; }
    SyncRouteChoice *targetChoice() const { return m_targetChoice; }

    // "Telegram" → "تلگرام", "Bale" → "بله", "Rubika" → "روبیکا"; any other name unchanged.
    static QString displayName(const QString &messenger);

    QCoro::Task<> pickRoute(bool sourceSide);

Q_SIGNALS:
    void routeChanged();

private:
    std::optional<QJsonObject> current() const;
    void refresh();

    QPointer<SyncClient> m_client;
    bool m_disabled;
    QList<QJsonObject> m_routes;
    std::optional<QString> m_selected;
    std::optional<QString> m_error;
    SyncRouteChoice *m_sourceChoice;
    SyncRouteChoice *m_targetChoice;
    TextBlock *m_errorText;
};

} // namespace korvath

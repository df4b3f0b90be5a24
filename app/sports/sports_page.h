#pragma once

#include "core/state/load_generation.h"

#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace korvath {

class DataSection;
class PortalClient;

// The sports tab: a choice of five sports, the club's competitions of the chosen one
// (sports::endpoints::leagueTables), the season statistics for football, and a
// refresh that asks the server for fresh tables at most once every five minutes per sport.
class SportsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SportsPage(PortalClient *client, QWidget *parent = nullptr);

    struct Sport
    {
        QString key;
        QString title;
        QString image;
    };
    static const QList<Sport> &sports();
    static constexpr int refreshGapSeconds = 300;

    QString selectedSport() const { return m_sport; }
    void selectSport(const QString &key);
    // The refresh handed to the competition tables.
    void refreshTables();
    void openSeasonStatistics();

    DataSection *section() const { return m_section; }
    QList<QAbstractButton *> sportChips() const { return m_chips; }
    QAbstractButton *statisticsButton() const { return m_statistics; }
    std::optional<QDateTime> lastFetch(const QString &sport) const;

private:
    void rebuildSection();
    QWidget *build(const QString &sport, const QJsonValue &data);
    static QCoro::Task<QJsonValue> load(QPointer<SportsPage> page, QPointer<PortalClient> client, QString sport, bool refresh);

    QPointer<PortalClient> m_client;
    QString m_sport = QStringLiteral("football");
    // Keys the section: a new key makes a new section, and the old one's going ends its load.
    LoadGeneration m_loads;
    bool m_refreshPending = false;
    QHash<QString, QDateTime> m_lastFetch;
    QVBoxLayout *m_column;
    QList<QAbstractButton *> m_chips;
    QAbstractButton *m_statistics;
    DataSection *m_section = nullptr;
};

} // namespace korvath

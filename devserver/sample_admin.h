#pragma once

#include "sample_api.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace korvath::devserver {

// The administration console's records as the stand-in keeps them (guarded by the sample
// API's state lock).
struct AdminContentStore
{
    explicit AdminContentStore(const QJsonObject &sample);

    // Records by controller ("Slider", "Survey"…), newest first.
    QHash<QString, QList<QJsonObject>> records;
    // The matches a preview can be written for.
    QJsonArray upcoming;
    qint64 nextId = 1;

    QJsonObject *find(const QString &api, qint64 id);
    // Fills a match preview's title, league and kick-off from its match.
    void describeMatch(const QString &api, QJsonObject &record) const;
};

bool installAdminContentSamples(SampleApi &api, const std::shared_ptr<AdminContentStore> &store, QString *error);
bool installAdminConsoleSamples(SampleApi &api, const QJsonObject &sample, QString *error);
bool installAdminReportSamples(SampleApi &api, const std::shared_ptr<AdminContentStore> &store, const QJsonObject &sample,
                               QString *error);

} // namespace korvath::devserver

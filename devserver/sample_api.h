#pragma once

#include "dev_server.h"

#include <QJsonArray>
#include <QString>

namespace korvath::devserver {

// The demo's content: JSON files under a sample folder served as the portal's API, and
// pictures for every content path.
class SampleApi
{
public:
    explicit SampleApi(QString folder);

    // Reads the sample files; false with a reason when one is missing or not valid JSON.
    bool load(QString *error);
    void install(DevServer &server);

private:
    DevReply handle(const RecordedRequest &request) const;
    DevReply postList(const RecordedRequest &request) const;
    DevReply picture(const RecordedRequest &request) const;
    DevReply fromFile(const QString &action) const;

    QString m_folder;
    QJsonArray m_posts;
};

} // namespace korvath::devserver

#pragma once

#include "dev_server.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace korvath::devserver {

// One part of a multipart/form-data body.
struct DevFormPart
{
    QString name;
    QString fileName;        // empty for a plain field
    QByteArray contentType;  // empty when the part gives none
    QByteArray body;
};

// The parts of a request whose Content-Type is multipart/form-data with a boundary; none when
// the type, the boundary or the framing is wrong.
std::optional<QList<DevFormPart>> formParts(const RecordedRequest &request);

} // namespace korvath::devserver

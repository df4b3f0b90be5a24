#pragma once

#include <QByteArray>
#include <QString>

namespace korvath::devserver {

// Pictures for the sample content, drawn from the picture's path so the same path always
// gives the same picture and nothing binary needs to be kept in the repository.
QByteArray samplePicture(const QString &path, int width);

} // namespace korvath::devserver

#pragma once

#include <QByteArray>
#include <QString>

namespace korvath::devserver {

// Pictures for the sample content, drawn from the picture's path so the same path always
// gives the same picture and nothing binary needs to be kept in the repository.
QByteArray samplePicture(const QString &path, int width);

// A team or competition crest as a PNG with a transparent ground, drawn from its path the
// same way.
QByteArray sampleCrest(const QString &path, int size);

} // namespace korvath::devserver

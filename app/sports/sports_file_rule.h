#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace korvath {

// A sports file the export rule refuses (name, MIME type or size).
class SportsExportRefused : public std::runtime_error
{
public:
    SportsExportRefused() : std::runtime_error("Invalid export") {}
};

// Whether an export passes the rule: a name "korvath-" + ASCII letters, digits or hyphens +
// ".png" or ".ics" (lower case), the MIME type of that extension, 1 to 33,554,432 bytes.
bool sportsExportAllowed(const QByteArray &bytes, const QString &fileName, const QString &mimeType);

} // namespace korvath

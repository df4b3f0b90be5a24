#pragma once

#include "core/kit/private_files.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace korvath {

inline constexpr qint64 corporateSavedLimit = 33554432;

// Hands received bytes (a private document, a financial report) to the host's save dialog as
// "korvath-corporate-<id>.<extension>". True when the host saved them, false when the user
// cancelled. A type outside PDF, PNG, JPEG and spreadsheet, 0 or more than 32 MiB of bytes,
// or an id other than letters, digits and "-" fail with the PortalFailure
// "فایل دریافتی معتبر نیست." before the host is asked; the host's own failures reach the
// caller unchanged.
QCoro::Task<bool> saveCorporateFile(QByteArray bytes, QString id, QString mimeType);

// The file name saveCorporateFile offers, or none when the bytes, id or type are refused.
std::optional<QString> corporateSaveName(qint64 size, const QString &id, const QString &mimeType);

} // namespace korvath

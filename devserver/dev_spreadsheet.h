#pragma once

#include <QByteArray>

#include <functional>

struct lxw_worksheet;

namespace korvath::devserver {

// The bytes of an XLSX workbook of one right-to-left sheet that `fill` writes (libxlsxwriter,
// through a file in a folder of its own that is removed afterwards); empty when writing failed.
QByteArray spreadsheetBytes(const char *sheetName, const std::function<void(lxw_worksheet *sheet)> &fill);

} // namespace korvath::devserver

/*
 * Builds a one-sheet, right-to-left workbook in a temporary folder and returns the file's bytes,
 * or an empty array when a step fails.
 */
#include "dev_spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace korvath::devserver {

QByteArray spreadsheetBytes(const char *sheetName, const std::function<void(lxw_worksheet *sheet)> &fill)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QByteArray path = QDir(folder.path()).filePath(QStringLiteral("sheet.xlsx")).toLocal8Bit();
    lxw_workbook *workbook = workbook_new(path.constData());
    if (!workbook)
        return {};
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName);
    worksheet_right_to_left(sheet);
    fill(sheet);
    // Closing writes the file and frees the workbook, so `sheet` must not be used after it.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        return {};
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace korvath::devserver

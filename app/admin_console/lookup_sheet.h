#pragma once

#include "admin_console/admin_sheet.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace korvath {

// The text a lookup row shows: its "title", else "name", else "implementKey" (a value that is
// not text written as text), else empty.
QString lookupRowText(const QJsonObject &row);

// A sheet 65 % of the window high, titled, with one row per item ("موردی وجود ندارد." when
// there is none). The row taken, or none when the sheet was closed otherwise.
QCoro::Task<std::optional<QJsonObject>> chooseLookupRow(QWidget *context, QString title, QList<QJsonObject> rows);

// Shows a sheet and waits until it closes; the sheet is deleted afterwards. Its answer.
QCoro::Task<int> showAdminSheet(QWidget *context, AdminSheet *sheet);
// The same for a sheet that puts its row in `taken` before it closes with done(1); else none.
QCoro::Task<std::optional<QJsonObject>> waitForSheetRow(QWidget *context, AdminSheet *sheet,
                                                       std::shared_ptr<std::optional<QJsonObject>> taken);

// Shows a picker in a sheet titled `title`, `height` of the window high, and waits: the row
// of the picker's signal chosen(const QJsonObject &), which closes the sheet, or none when the
// sheet was closed otherwise.
template<typename Picker>
QCoro::Task<std::optional<QJsonObject>> chooseInSheet(QWidget *context, const QString &title, Picker *picker,
                                                     qreal height)
{
    auto *sheet = new AdminSheet(title, picker, height);
    auto taken = std::make_shared<std::optional<QJsonObject>>();
    QObject::connect(picker, &Picker::chosen, sheet, [sheet, taken](const QJsonObject &row) {
        *taken = row;
        sheet->done(1);
    });
    return waitForSheetRow(context, sheet, std::move(taken));
}

} // namespace korvath

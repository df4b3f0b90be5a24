#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace korvath {

// The text a lookup row shows: its "title", else "name", else "implementKey" (a value that is
// not text written as text), else empty.
QString lookupRowText(const QJsonObject &row);

// A sheet 65 % of the window high, titled, with one row per item ("موردی وجود ندارد." when
// there is none). The row taken, or none when the sheet was closed otherwise.
QCoro::Task<std::optional<QJsonObject>> chooseLookupRow(QWidget *context, QString title, QList<QJsonObject> rows);

} // namespace korvath

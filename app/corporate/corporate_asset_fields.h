#pragma once

#include "admin_console/content_field.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace korvath {

// How an asset's custodian is recorded on its file page (never sent).
enum class AssetCustodianMode {
    None = 0,     // "بدون تحویل‌گیرنده"
    Registered = 1, // "شخص ثبت‌شده": a person of the people register
    External = 2, // "شخص خارج از فهرست"
};

// The asset file's form: the asset's own fields, the custodian field of the mode, and the
// disclosure fields when the viewer may decide them.
QList<ContentField> assetFields(AssetCustodianMode mode, bool disclosure);

// The choices of an asset's category and of its condition.
const QList<QPair<qint64, QString>> &assetCategories();
const QList<QPair<qint64, QString>> &assetConditions();

// A whole number of a value, none for anything else.
std::optional<qint64> assetWholeNumber(const QJsonValue &value);

} // namespace korvath

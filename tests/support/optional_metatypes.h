#pragma once

// Optional values as columns of test data, declared once for every test that uses them.

#include <QMetaType>
#include <QString>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)

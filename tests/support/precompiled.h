#pragma once

#include <QtTest>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

// Every test waits with the capped KORVATH_TRY_* it defines.
#include "wait_until.h"

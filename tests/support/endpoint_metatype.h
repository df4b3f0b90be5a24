#pragma once

// Endpoints as columns of test data, declared once for every test that uses them.

#include "core/net/endpoint.h"

#include <QMetaType>

Q_DECLARE_METATYPE(korvath::Endpoint)

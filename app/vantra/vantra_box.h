#pragma once

#include "core/kit/rounded_surface.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace korvath {

class LoadStateView;

// The rounded surface the short-news pages group a block in: 16 corners, a one-pixel border in
// the primary colour at the given strength.
SurfaceLook vantraBoxLook(qreal borderAlpha);

// A short-news form page in place of its form: three placeholder cards under the label while
// its read runs (no failure), else the failure's notice, whose retry calls `retry` while
// `context` lives; 20 around either.
LoadStateView *vantraFormState(const QString &label, const std::optional<QString> &failure, QObject *context,
                               std::function<void()> retry);

} // namespace korvath

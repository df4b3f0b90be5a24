#include "core/kit/contrast_ink.h"

#include <algorithm>
#include <cmath>

namespace korvath {

namespace {

constexpr qreal wantedContrast = 4.5;
// The share of a ground's pixels an ink may blend into: what the control shows near its edge
// besides its fill.
constexpr qreal strayShare = 0.05;

qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

qreal ratioOfLuminances(qreal a, qreal b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast the ink keeps with all of the ground but its least distinct share.
qreal contrastWithMostOf(qreal ink, const QList<qreal> &ground)
{
    QList<qreal> ratios;
    ratios.reserve(ground.size());
    for (const qreal pixel : ground)
        ratios.append(ratioOfLuminances(ink, pixel));
    const auto low = ratios.begin() + qsizetype(std::floor(strayShare * qreal(ratios.size() - 1)));
    std::nth_element(ratios.begin(), low, ratios.end());
    return *low;
}

} // namespace

qreal relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal contrastRatio(const QColor &a, const QColor &b)
{
    return ratioOfLuminances(relativeLuminance(a), relativeLuminance(b));
}

QColor standOutInk(const QList<qreal> &groundLuminances, const QList<QColor> &candidates)
{
    if (candidates.isEmpty())
        return {};
    if (groundLuminances.isEmpty())
        return candidates.first();
    QColor best = candidates.first();
    qreal bestContrast = 0;
    for (const QColor &candidate : candidates) {
        const qreal contrast = contrastWithMostOf(relativeLuminance(candidate), groundLuminances);
        if (contrast >= wantedContrast)
            return candidate;
        if (contrast > bestContrast) {
            bestContrast = contrast;
            best = candidate;
        }
    }
    return best;
}

} // namespace korvath

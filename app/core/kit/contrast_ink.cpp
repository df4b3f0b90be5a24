#include "core/kit/contrast_ink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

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

// The luminance of a pixel's colour by a table: a ground has many.
qreal pixelLuminance(QRgb pixel)
{
    static const std::array<qreal, 256> channels = [] {
        std::array<qreal, 256> values{};
        for (int value = 0; value < 256; ++value)
            values[size_t(value)] = linear(value / 255.0);
        return values;
    }();
    return 0.2126 * channels[size_t(qRed(pixel))] + 0.7152 * channels[size_t(qGreen(pixel))]
        + 0.0722 * channels[size_t(qBlue(pixel))];
}

qreal ratioOfLuminances(qreal a, qreal b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The contrast the ink keeps with all of the ground but its least distinct share: the ground's
// luminances with their counts, `stray` pixels forgiven.
qreal contrastWithMostOf(qreal ink, const std::vector<std::pair<qreal, qsizetype>> &ground, qsizetype stray)
{
    std::vector<std::pair<qreal, qsizetype>> ratios;
    ratios.reserve(ground.size());
    for (const auto &[luminance, count] : ground)
        ratios.emplace_back(ratioOfLuminances(ink, luminance), count);
    std::sort(ratios.begin(), ratios.end());
    qsizetype passed = 0;
    for (const auto &[ratio, count] : ratios) {
        passed += count;
        if (passed > stray)
            return ratio;
    }
    return ratios.empty() ? 1 : ratios.back().first;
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

QColor standOutInk(const Ground &ground, const QList<QColor> &candidates)
{
    if (candidates.isEmpty())
        return {};
    std::vector<std::pair<qreal, qsizetype>> luminances;
    luminances.reserve(size_t(ground.size()));
    qsizetype pixels = 0;
    for (auto it = ground.cbegin(); it != ground.cend(); ++it) {
        luminances.emplace_back(pixelLuminance(it.key()), it.value());
        pixels += it.value();
    }
    if (pixels == 0)
        return candidates.first();
    const auto stray = qsizetype(std::floor(strayShare * qreal(pixels - 1)));
    QColor best = candidates.first();
    qreal bestContrast = 0;
    for (const QColor &candidate : candidates) {
        const qreal contrast = contrastWithMostOf(relativeLuminance(candidate), luminances, stray);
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

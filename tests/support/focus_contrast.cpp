#include "focus_contrast.h"

#include "core/kit/contrast_ink.h"
#include "core/kit/focus_mark.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace korvath::test {

namespace {

// How far from a pixel of the mark the surface beside it is looked for.
constexpr int reach = 8;
constexpr qreal rule = 3;

// The pixels the path covers in a picture of this size, the control's origin at `margin`.
int coveredPixels(const QPainterPath &path, QSize size, qreal ratio, int margin)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.setDevicePixelRatio(ratio);
    mask.fill(0);
    QPainter painter(&mask);
    painter.translate(margin, margin);
    painter.fillPath(path, Qt::white);
    painter.end();
    int covered = 0;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *line = mask.constScanLine(y);
        covered += int(std::count_if(line, line + mask.width(), [](uchar value) { return value >= 128; }));
    }
    return covered;
}

} // namespace

QString MarkFigure::text() const
{
    return QStringLiteral("%1:1 over a 2 px line round the control (%2 px wanted, %3 px meet 3:1)%4")
        .arg(contrast, 0, 'f', 2)
        .arg(requiredArea)
        .arg(meetingArea)
        .arg(allSides ? QString() : QStringLiteral(", not on every side"));
}

QImage pictureAround(QWidget *control, int margin)
{
    QWidget *window = control->window();
    const QRect area = QRect(control->mapTo(window, QPoint(0, 0)), control->size()).adjusted(-margin, -margin, margin, margin);
    QImage picture(area.size() * window->devicePixelRatio(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(window->devicePixelRatio());
    picture.fill(Qt::black);
    // Beyond the window's edge stays black: a mark drawn there would not be seen.
    const QRect inWindow = area.intersected(window->rect());
    QPainter painter(&picture);
    painter.drawImage(inWindow.topLeft() - area.topLeft(), window->grab(inWindow).toImage());
    return picture;
}

MarkFigure measureFocusMark(const QWidget *control, const QImage &plain, const QImage &marked, int margin)
{
    MarkFigure figure;
    const QImage before = plain.convertToFormat(QImage::Format_RGB32);
    const QImage after = marked.convertToFormat(QImage::Format_RGB32);
    if (before.size() != after.size() || before.isNull())
        return figure;
    const int width = before.width();
    const int height = before.height();
    const qreal ratio = before.devicePixelRatio();
    figure.requiredArea = coveredPixels(focusMarkOutline(control, 0), before.size(), ratio, margin)
        - coveredPixels(focusMarkOutline(control, 2), before.size(), ratio, margin);

    auto at = [](const QImage &image, int x, int y) { return QColor::fromRgb(image.pixel(x, y)); };
    // The mark: every pixel that changed by 3:1 or more.
    std::vector<qreal> changed(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            changed[size_t(y) * size_t(width) + size_t(x)] = contrastRatio(at(after, x, y), at(before, x, y));
    }
    auto inMark = [&](int x, int y) { return changed[size_t(y) * size_t(width) + size_t(x)] >= rule; };
    // The surface beside a pixel of the mark, along one direction: the first pixel past the mark
    // and, as a blended fringe may lie between, the one past that; the better of the two.
    auto besideAlong = [&](int x, int y, int dx, int dy) -> std::optional<qreal> {
        const QColor ink = at(after, x, y);
        for (int step = 1; step <= reach; ++step) {
            const int nx = x + dx * step;
            const int ny = y + dy * step;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                return std::nullopt;
            if (inMark(nx, ny))
                continue;
            qreal contrast = contrastRatio(ink, at(after, nx, ny));
            const int fx = nx + dx;
            const int fy = ny + dy;
            if (fx >= 0 && fy >= 0 && fx < width && fy < height && !inMark(fx, fy))
                contrast = std::max(contrast, contrastRatio(ink, at(after, fx, fy)));
            return contrast;
        }
        return std::nullopt;
    };

    std::vector<qreal> strengths;
    std::array<bool, 4> sides{};
    const QRect controlArea(QPoint(margin, margin) * ratio, control->size() * ratio);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            qreal strength = changed[size_t(y) * size_t(width) + size_t(x)];
            if (strength < rule) {
                strengths.push_back(strength);
                continue;
            }
            for (const auto &[dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                if (const std::optional<qreal> beside = besideAlong(x, y, dx, dy))
                    strength = std::min(strength, *beside);
            }
            strengths.push_back(strength);
            if (strength < rule)
                continue;
            ++figure.meetingArea;
            const int quarterX = controlArea.width() / 4;
            const int quarterY = controlArea.height() / 4;
            sides[0] = sides[0] || y < controlArea.top() + quarterY;
            sides[1] = sides[1] || y > controlArea.bottom() - quarterY;
            sides[2] = sides[2] || x < controlArea.left() + quarterX;
            sides[3] = sides[3] || x > controlArea.right() - quarterX;
        }
    }
    figure.allSides = std::all_of(sides.cbegin(), sides.cend(), [](bool side) { return side; });
    if (figure.requiredArea > 0 && strengths.size() >= size_t(figure.requiredArea)) {
        // Every pixel of the picture counts, by how much it changed where it is no part of the mark.
        const auto nth = strengths.begin() + (figure.requiredArea - 1);
        std::nth_element(strengths.begin(), nth, strengths.end(), std::greater<>());
        figure.contrast = *nth;
    }
    return figure;
}

} // namespace korvath::test

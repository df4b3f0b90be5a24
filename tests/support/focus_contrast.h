#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace korvath::test {

// How strongly a control's focus mark shows, by the desktop's focus-appearance rule: an area of
// the mark at least as large as a 2 px line round the control changes by 3:1 or more from the
// same pixels unfocused, and stands 3:1 from the surface next to it.
struct MarkFigure
{
    // The contrast that the mark's best pixels, as many as that 2 px line takes, all reach: each
    // pixel by the lower of its contrast with itself unfocused and with the surface beside the
    // mark. The rule is met from 3 on.
    qreal contrast = 1;
    // Whether pixels that meet 3:1 stand in each quarter of the control towards each of its sides.
    bool allSides = false;
    // The pixels of a 2 px line round the control's shape, and of the mark that meet 3:1.
    int requiredArea = 0;
    int meetingArea = 0;

    bool meetsRule() const { return contrast >= 3 && allSides; }
    // The figure in words, for a failure's message.
    QString text() const;
};

// What the control shows on screen, with `margin` pixels of what lies round it.
QImage pictureAround(QWidget *control, int margin);
// Compares two pictures of the control (pictureAround, the same margin), unfocused and focused.
MarkFigure measureFocusMark(const QWidget *control, const QImage &plain, const QImage &marked, int margin);

} // namespace korvath::test

#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace korvath::test {

// The texts a widget and its children draw, as its paint engine receives them: one entry per run
// of glyphs, with the characters the run stands for, in the order drawn. Read by rendering the
// widget, at its present size, on a device that keeps the texts and draws nothing; so what is
// read is what the widget really drew, whatever way it chose to cut or measure.
QStringList paintedTexts(QWidget *widget);

// What keeps `text` from standing whole among the drawn runs, empty when nothing does: an
// ellipsis drawn, or a character of the text (blanks aside) drawn fewer times than the text holds it.
QString notWhole(const QStringList &painted, const QString &text);

} // namespace korvath::test

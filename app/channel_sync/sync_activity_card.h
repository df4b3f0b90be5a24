#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QWidget>

namespace korvath {

// The messengers tab's card of the latest operation, by its kind: the member count, the queue
// refresh and post publishing (one compact card), and every transfer with its three counters
// and, under "جزئیات عملیات", its tracking id.
QWidget *syncActivityCard(const QJsonObject &latest, const QDateTime &clock);
// Moves a card made for `latest` to the clock's time: its time line and what its live region
// reads, the rest (an opened "جزئیات عملیات", the focus inside) left as it is.
void moveActivityTime(QWidget *card, const QJsonObject &latest, const QDateTime &clock);

// The tone colours of the activity cards.
QColor syncSuccessColor(bool dark);
QColor syncFailureColor(bool dark);
QColor syncFailureBackground(bool dark);

} // namespace korvath

#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

class QWidget;

namespace korvath {

// A report as labelled facts: an object's members with a known label become fact rows (or,
// for nested objects and lists, a heading and their own facts), a list becomes one card per
// element; unknown keys and nulls are left out. Very deep or very large replies are cut, so a
// hostile report cannot freeze the window: what is cut is said in a closing line.
QList<QWidget *> reportFacts(const QJsonValue &value);

// The display text of one fact: dates in the Solar calendar, the change detail's reason, state
// and action names, numbers grouped in Persian digits, "بله"/"خیر".
QString reportFactText(const QString &key, const QJsonValue &value);

// The label of a report key, empty when the key is not shown.
QString reportFactLabel(const QString &key);

} // namespace korvath

#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// Checks and display texts for the replies of the administration pages. The two checks are
// the only failures: they raise the PortalFailure "پاسخ سرور معتبر نیست." so that a page shows
// a malformed reply like any other server failure.

// The reply as an object; anything else fails.
QJsonObject replyObject(const QJsonValue &value);
// The reply as a list of objects; anything else, or one element that is not an object, fails
// (nothing is filtered out).
QList<QJsonObject> replyRows(const QJsonValue &value);

// The display text of any value: a text as it is, numbers in decimal, true/false, a list as
// "[a, b]", an object as "{key: value}"; "—" for null or an empty text.
QString replyText(const QJsonValue &value);
// A value's text form as the display texts build it: a text as it is (empty or blank too), and
// null, even inside a list, reads "null".
QString replyValueText(const QJsonValue &value);
// A value as a fact row reads it: none for null, a missing key, a blank text or a list with
// nothing to show, so that the row is left out; a list as its items' texts joined by "، " (null
// and blank items left out); anything else as replyText.
std::optional<QString> replyFactText(const QJsonValue &value);

// A date-time value as "<Solar date> • HH:MM:SS" in Tehran time (UTC+03:30) and Persian
// digits; a time without a zone is read as Tehran time. "—" for anything that is not a date.
QString replyDate(const QJsonValue &value);

// The failure both checks raise.
const QString &invalidReplyText();

} // namespace korvath

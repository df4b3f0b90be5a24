#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// The shareholders' area's readers of published records, kept apart from its pages: pure,
// and fuzzed.

// One labelled value of a published record.
struct MemberFieldRow
{
    QString key;
    QString label;
    QString value;
};

// The rows members see of a record: the known keys in the label table's order, whatever the
// record's own order; null, missing and empty values left out.
QList<MemberFieldRow> recordFields(const QJsonObject &record);
// The display text of one value: dates as Solar dates, numbers and digit texts grouped in
// Persian digits, the asset number (an identifier) in Persian digits without grouping, any
// other text as it is.
QString memberFieldValue(const QString &key, const QJsonValue &value);
// The number of pages the page row offers for a list reply, none when no row is shown; pages
// hold 12 assets (kind 18), the other kinds only say whether a next page exists.
std::optional<int> memberPageCount(int kind, int page, const QJsonObject &reply);
// A record's "title", else its "name", as text (a value that is not text counts as missing).
QString memberRecordHeading(const QJsonObject &record);
// The display name of a media record's source or medium.
QString mediaSourceTitle(const QJsonObject &record);

// One medium of the member numbering ("channel" of a trend point, "entryKind" of a record).
struct MemberMedium
{
    qint64 number = 0;
    // In the medium table (1 to 9).
    bool known = false;
    QString title;
    // The channel's picture key ("telegram", …; "rss" for the site and unknown numbers).
    QString asset;
    // What its count counts: "عضو" or "دنبال‌کننده".
    QString noun;
};
// The medium of a number; none when the value is not an integer.
std::optional<MemberMedium> memberMedium(const QJsonValue &number);

// The trend points of one medium, oldest month first.
struct MemberMediaSeries
{
    qint64 channel = 0;
    QList<QJsonObject> points;
};
// The media of "mediaTrend" in the order they first appear, each with its points sorted by
// year and month as numbers; an unreadable month sorts by its text after the readable ones.
// Points without an integer "channel" are left out.
QList<MemberMediaSeries> memberMediaTrend(const QJsonValue &trend);
// Whether month text `a` sorts before `b` in that order.
bool memberMonthBefore(const QString &a, const QString &b);
// A count read as a whole number of any size (a JSON whole number, or a text of ASCII digits
// to its very end): its decimal digits without leading zeros; none for anything else.
std::optional<QString> memberWholeCount(const QJsonValue &value);
// The change line between two counts: on a card, or in the history (with " نسبت به ماه قبل").
QString memberCountChange(const QJsonValue &newer, const QJsonValue &older, bool history);

} // namespace korvath

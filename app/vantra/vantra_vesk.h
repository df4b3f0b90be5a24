#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// One short-news item: the object the server sent, kept whole and read on demand, so it can be
// handed on as it came (to the publish panel, to the immediate dispatch).
class VantraNews
{
public:
    explicit VantraNews(QJsonObject item = {});

    const QJsonObject &map() const { return m_item; }

    qint64 id() const;
    QString title() const;
    QString text() const;
    // A picture reference as PortalClient::imageUri resolves it; empty for none.
    QString image() const;
    // The first ten hashtag objects; other entries are skipped.
    QList<QJsonObject> hashtags() const;
    // "#title" for each counted hashtag, trimmed, leading "#" removed, white space runs as "_".
    QString hashtagText() const;
    // "publishedUtc"; a time without a zone is Tehran time, as the server writes its times.
    std::optional<QDateTime> date() const;
    // "hh:mm · <Solar date>" in Tehran time, Persian digits; empty without a date.
    QString stamp() const;
    bool urgent() const;
    // "rowVersion", sent back with every change.
    QString version() const;
    // "status" 2 or absent counts as published; 1 is a draft.
    bool published() const;
    // Whether "status" is present (and not null) and not 2: a draft.
    bool draft() const;

private:
    QJsonObject m_item;
};

// The items of a list reply's "data": an object whose "items" is a list of at most 50 objects,
// each with a whole-number "id" and a "text" string of at most 16,000 UTF-16 units. Throws
// PortalFailure "پاسخ ونترا وسک معتبر نیست." for the reply and "پاسخ خبر کوتاه معتبر نیست." for
// an item; never a partial list.
QList<VantraNews> vantraItems(const QJsonValue &reply);

// Whether a JSON value is a whole number (not 7.0 written as a real).
bool vantraWholeNumber(const QJsonValue &value);

} // namespace korvath

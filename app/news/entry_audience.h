#pragma once

#include <QJsonObject>
#include <QString>

namespace korvath {

class PreferenceStore;

// What this client remembers about entry announcements, in the device preferences: its
// client id, the last showing's sequence number, and per announcement whether it was seen and
// whether the reader asked not to see it again. Writes are not awaited (the store is
// synchronous) and a failed write is not reported.
class EntryAudience
{
public:
    explicit EntryAudience(PreferenceStore *preferences);

    static QString clientKey();                  // "entry-client"
    static QString sequenceKey();                // "entry-sequence"
    static QString hideKey(const QString &id);   // "entry-hide-" + id
    static QString seenKey(const QString &id);   // "entry-seen-" + id
    // The "id" of a record in its text form, as the keys use it.
    static QString recordId(const QJsonObject &record);

    // The stored client id; a new random id is stored and returned when there is none.
    QString clientId();
    // True when the reader asked not to see the record again, or when it is shown once only
    // ("showOnce" exactly true) and has been seen.
    bool hidden(const QJsonObject &record) const;
    // The next sequence number of a showing: the clock's milliseconds times 1000, or one more
    // than the stored number when that is larger, so numbers always grow on this client.
    qint64 next();

    void markSeen(const QJsonObject &record);
    void markHidden(const QJsonObject &record);

    // A random version-4 UUID in lower-case groups 8-4-4-4-12.
    static QString randomId();

private:
    bool storedTrue(const QString &key) const;

    PreferenceStore *m_preferences;
};

} // namespace korvath

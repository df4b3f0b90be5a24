#include "news/entry_audience.h"

#include "core/state/clock.h"
#include "core/text/json_values.h"
#include "core/state/preference_store.h"
#include "core/net/request_id.h"

namespace korvath {

using namespace Qt::StringLiterals;

EntryAudience::EntryAudience(PreferenceStore *preferences) : m_preferences(preferences) {}

QString EntryAudience::clientKey()
{
    return u"entry-client"_s;
}

QString EntryAudience::sequenceKey()
{
    return u"entry-sequence"_s;
}

QString EntryAudience::hideKey(const QString &id)
{
    return u"entry-hide-"_s + id;
}

QString EntryAudience::seenKey(const QString &id)
{
    return u"entry-seen-"_s + id;
}

QString EntryAudience::recordId(const QJsonObject &record)
{
    return jsonTextForm(record.value(u"id"_s));
}

QString EntryAudience::randomId()
{
    return newRequestId();
}

QString EntryAudience::clientId()
{
    const std::optional<QString> stored = m_preferences->getString(clientKey());
    if (stored && !stored->isEmpty())
        return *stored;
    const QString id = randomId();
    m_preferences->setString(clientKey(), id);
    return id;
}

bool EntryAudience::storedTrue(const QString &key) const
{
    return m_preferences->getString(key) == u"true"_s;
}

bool EntryAudience::hidden(const QJsonObject &record) const
{
    const QString id = recordId(record);
    if (storedTrue(hideKey(id)))
        return true;
    return record.value(u"showOnce"_s) == QJsonValue(true) && storedTrue(seenKey(id));
}

qint64 EntryAudience::next()
{
    const qint64 now = Clock::current().nowMsecs() * 1000;
    bool ok = false;
    const qint64 stored = m_preferences->getString(sequenceKey()).value_or(QString()).toLongLong(&ok);
    const qint64 number = ok ? qMax(now, stored + 1) : now;
    m_preferences->setString(sequenceKey(), QString::number(number));
    return number;
}

void EntryAudience::markSeen(const QJsonObject &record)
{
    m_preferences->setString(seenKey(recordId(record)), u"true"_s);
}

void EntryAudience::markHidden(const QJsonObject &record)
{
    m_preferences->setString(hideKey(recordId(record)), u"true"_s);
}

} // namespace korvath

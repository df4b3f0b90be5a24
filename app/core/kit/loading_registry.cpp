/*
 * Keeps a list of identity and label pairs in order of arrival and tells listeners when it
 * changes. Labels come in through update or seed and go out through update without a label, and
 * firstLabel reads the head of the list. The end of start-up and disposal are one-way flags; after
 * disposal update, seed and markStartupDone return without effect.
 */
#include "core/kit/loading_registry.h"

#include <algorithm>
#include <atomic>

namespace korvath {

LoadingRegistry::LoadingRegistry(QObject *parent) : QObject(parent) {}

LoadingRegistry::~LoadingRegistry()
{
    dispose();
}

LoadingRegistry::Identity LoadingRegistry::newIdentity()
{
    static std::atomic<Identity> next{1};
    // The atomic increment alone keeps identities distinct and no other data is published through
    // it, so relaxed ordering is enough.
    return next.fetch_add(1, std::memory_order_relaxed);
}

void LoadingRegistry::update(Identity identity, const std::optional<QString> &label)
{
    if (m_disposed)
        return;
    const auto found = std::find_if(m_labels.begin(), m_labels.end(),
                                    [identity](const auto &entry) { return entry.first == identity; });
    if (!label) {
        if (found == m_labels.end())
            return;
        m_labels.erase(found);
        Q_EMIT changed();
        return;
    }
    if (found != m_labels.end()) {
        if (found->second == *label)
            return;
        found->second = *label;
    } else {
        m_labels.append({identity, *label});
    }
    Q_EMIT changed();
}

void LoadingRegistry::seed(Identity identity, const QString &label)
{
    if (m_disposed)
        return;
    for (auto &entry : m_labels) {
        if (entry.first == identity) {
            entry.second = label;
            return;
        }
    }
    m_labels.append({identity, label});
}

std::optional<QString> LoadingRegistry::firstLabel() const
{
    if (m_labels.isEmpty())
        return std::nullopt;
    return m_labels.first().second;
}

QStringList LoadingRegistry::labels() const
{
    QStringList texts;
    for (const auto &entry : m_labels)
        texts.append(entry.second);
    return texts;
}

void LoadingRegistry::markStartupDone()
{
    if (m_startupDone || m_disposed)
        return;
    m_startupDone = true;
    Q_EMIT startupFinished();
}

void LoadingRegistry::dispose()
{
    if (m_disposed)
        return;
    // Set first and checked above, so the destructor's call after an explicit dispose does
    // nothing. Listeners get no changed() for the clearing.
    m_disposed = true;
    m_labels.clear();
    disconnect(this, &LoadingRegistry::changed, nullptr, nullptr);
    disconnect(this, &LoadingRegistry::startupFinished, nullptr, nullptr);
}

} // namespace korvath

/*
 * Builds the failure and keeps its message in UTF-8 as well, for what().
 */
#include "core/net/portal_failure.h"

namespace korvath {

// The bytes are made from the member, because the parameter has already been moved from. Storing
// them keeps the pointer returned by what() valid for the life of the object.
PortalFailure::PortalFailure(QString userMessage, bool outcomeUnknown, bool sessionEnded)
    : m_userMessage(std::move(userMessage)), m_outcomeUnknown(outcomeUnknown), m_sessionEnded(sessionEnded),
      m_what(m_userMessage.toUtf8())
{
}

const char *PortalFailure::what() const noexcept
{
    return m_what.constData();
}

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace korvath {

// The one failure users see: a Persian sentence ready for display and two flags. The
// request core, the flows and screens of every subsystem raise it.
class PortalFailure : public std::exception
{
public:
    explicit PortalFailure(QString userMessage, bool outcomeUnknown = false, bool sessionEnded = false);

    const QString &userMessage() const noexcept { return m_userMessage; }
    // A request other than GET may have been applied by the server.
    bool outcomeUnknown() const noexcept { return m_outcomeUnknown; }
    // The server rejected the session.
    bool sessionEnded() const noexcept { return m_sessionEnded; }

    const char *what() const noexcept override;

private:
    QString m_userMessage;
    bool m_outcomeUnknown;
    bool m_sessionEnded;
    QByteArray m_what;
};

} // namespace korvath

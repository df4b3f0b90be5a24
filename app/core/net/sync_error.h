#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace korvath {

// A channel-sync failure: an upper-case code that the sync screens turn into Persian, and how
// many seconds to wait before trying again.
class SyncError : public std::exception
{
public:
    explicit SyncError(QString code, int retryAfterSeconds = 0)
        : m_code(std::move(code)), m_retryAfter(retryAfterSeconds), m_what(m_code.toUtf8())
    {
    }

    const QString &code() const noexcept { return m_code; }
    int retryAfter() const noexcept { return m_retryAfter; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    int m_retryAfter;
    QByteArray m_what;
};

} // namespace korvath

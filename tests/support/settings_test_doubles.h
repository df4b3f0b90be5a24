#pragma once

// Hand-written stand-ins for the stores behind the settings and the session vault. Each call
// can be held at a gate or made to fail, and calls are logged in the order they start and end.
// Members are returned as explicit copies: QCoro 0.8's co_return moves from a named lvalue.

#include "core/state/session_stores.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QStringList>

#include <coroutine>
#include <optional>
#include <stdexcept>
#include <vector>

namespace korvath::test {

// Resumes a coroutine from the event loop instead of inside the current call.
inline void resumeLater(std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
}

// Gives the event loop a turn, the way a real store waits for the host or the disk.
struct Yield
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const { resumeLater(handle); }
    void await_resume() const noexcept {}
};

// Holds every coroutine that waits on it until the test opens it.
class Gate
{
public:
    class Awaiter
    {
    public:
        explicit Awaiter(Gate *gate) : m_gate(gate) {}
        bool await_ready() const noexcept { return m_gate->m_open; }
        void await_suspend(std::coroutine_handle<> handle) const { m_gate->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}

    private:
        Gate *m_gate;
    };

    Awaiter wait() { return Awaiter(this); }
    int waiting() const { return int(m_waiting.size()); }

    void open()
    {
        m_open = true;
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto handle : waiting)
            resumeLater(handle);
    }

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiting;
};

// Waits at the gate when there is one, else for one turn of the event loop.
inline QCoro::Task<> passOrYield(Gate *gate)
{
    if (gate) {
        auto passing = gate->wait();
        co_await passing;
    } else {
        Yield turn;
        co_await turn;
    }
}

// Lets the event loop run a good number of turns, so that anything not held back would start.
inline void spinEventLoop()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

class FakeSessionVault : public SessionVault
{
public:
    explicit FakeSessionVault(QStringList *log) : m_log(log) {}

    std::optional<QString> text;
    Gate *readGate = nullptr;
    bool failRead = false;
    std::optional<QString> failWriteOf; // a write of exactly this text fails
    bool failClear = false;

    QCoro::Task<std::optional<QString>> read() override
    {
        m_log->append(QStringLiteral("read>"));
        Yield turn;
        co_await turn;
        if (readGate) {
            auto passing = readGate->wait();
            co_await passing;
        }
        m_log->append(QStringLiteral("read<"));
        if (failRead)
            throw std::runtime_error("vault read failed");
        co_return std::optional<QString>(text);
    }

    QCoro::Task<> write(QString value) override
    {
        m_log->append(QStringLiteral("write>"));
        Yield turn;
        co_await turn;
        m_log->append(QStringLiteral("write<"));
        if (failWriteOf == value)
            throw std::runtime_error("vault write failed");
        text = value;
    }

    QCoro::Task<> clear() override
    {
        m_log->append(QStringLiteral("clear>"));
        Yield turn;
        co_await turn;
        m_log->append(QStringLiteral("clear<"));
        if (failClear)
            throw std::runtime_error("vault clear failed");
        text.reset();
    }

private:
    QStringList *m_log;
};

class FakeTokenStore : public BiometricTokenStore
{
public:
    explicit FakeTokenStore(QStringList *log) : m_log(log) {}

    bool isAvailable = false;
    bool failAvailable = false;
    bool failClear = false;

    QCoro::Task<bool> available() override
    {
        Yield turn;
        co_await turn;
        if (failAvailable)
            throw std::runtime_error("token store unavailable");
        co_return bool(isAvailable);
    }

    QCoro::Task<std::optional<QString>> read() override { co_return std::nullopt; }

    QCoro::Task<> clear() override
    {
        m_log->append(QStringLiteral("tokens>"));
        Yield turn;
        co_await turn;
        m_log->append(QStringLiteral("tokens<"));
        if (failClear)
            throw std::runtime_error("token clear failed");
    }

private:
    QStringList *m_log;
};

class FakeThemeStore : public ThemePreferenceStore
{
public:
    std::optional<QString> stored;
    bool failRead = false;
    bool failWrite = false;
    Gate *writeGate = nullptr;
    QStringList writes;

    QCoro::Task<std::optional<QString>> read() override
    {
        Yield turn;
        co_await turn;
        if (failRead)
            throw std::runtime_error("theme read failed");
        co_return std::optional<QString>(stored);
    }

    QCoro::Task<> write(QString mode) override
    {
        writes.append(mode);
        co_await passOrYield(writeGate);
        if (failWrite)
            throw std::runtime_error("theme write failed");
        stored = mode;
    }
};

class FakeAccountSettings : public AccountSettingsStore
{
public:
    QJsonObject readAnswer;
    bool failRead = false;
    Gate *readGate = nullptr;
    int reads = 0;

    QJsonObject saveAnswer;
    bool failSave = false;
    Gate *saveGate = nullptr;
    QList<QJsonObject> saves;

    QCoro::Task<QJsonObject> readAccountSettings() override
    {
        ++reads;
        co_await passOrYield(readGate);
        if (failRead)
            throw std::runtime_error("account read failed");
        co_return QJsonObject(readAnswer);
    }

    QCoro::Task<QJsonObject> saveAccountSettings(QJsonObject values) override
    {
        saves.append(values);
        co_await passOrYield(saveGate);
        if (failSave)
            throw std::runtime_error("account save failed");
        co_return QJsonObject(saveAnswer);
    }
};

} // namespace korvath::test

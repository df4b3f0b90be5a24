#pragma once

#include <QCoroTask>
#include <QJsonValue>

#include <functional>

class QObject;

namespace korvath {

// The loads of one holder (a page, a section, a picture): each load starts a new generation, so
// the reply of a load that a later one overtook, or that the holder let go of, is dropped
// rather than shown.
class LoadGeneration
{
public:
    int value() const { return m_value; }
    // Whether `mine` is still the latest load's.
    bool isCurrent(int mine) const { return m_value == mine; }
    // Results that arrive later are dropped.
    void advance() { ++m_value; }
    // A new load's generation.
    int start() { return ++m_value; }

    // Reads; then, only while `owner` lives and its generation is still `mine`, hands the data
    // to apply (which may throw: the read failed) or, when the read failed, calls failed; and
    // then finished. Once the owner went or a later load started, nothing more is called.
    QCoro::Task<> run(int mine, QObject *owner, std::function<QCoro::Task<QJsonValue>()> read,
                      std::function<void(const QJsonValue &)> apply, std::function<void()> failed,
                      std::function<void()> finished);

private:
    int m_value = 0;
};

} // namespace korvath

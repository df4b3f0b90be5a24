#pragma once

#include <QObject>
#include <QPointer>

namespace korvath {

// A widget watched from outside (an event filter on its parts, a slot on one of its bars), for
// as long as it is whole. Its destructor sends its parts' last events (the focus taken away,
// the pointer leaving, each child's end) through whoever watches them when nothing of its own
// class is left to read: whole() is false from then on. Seen as a QObject while whole, it is
// asked only what QObject keeps to its end.
template<typename T>
class WholeWidget
{
public:
    explicit WholeWidget(T *widget) : m_seen(widget), m_widget(widget) {}

    bool whole() const { return qobject_cast<const T *>(m_seen.data()) != nullptr; }
    // Null once the widget's destructor has begun.
    T *get() const { return whole() ? m_widget : nullptr; }
    T *operator->() const
    {
        Q_ASSERT(whole());
        return m_widget;
    }

private:
    QPointer<QObject> m_seen;
    T *m_widget;
};

} // namespace korvath

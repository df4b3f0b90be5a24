#pragma once

#include <memory>

class QObject;

namespace korvath {

// A caller's want of the one picture it loads now, given to NetworkImageLoader as the load's
// context. A caller that lives on while it changes pictures renews it for each load, or drops
// it when it shows none: the want of the picture before ends then, as if its page had gone, so
// a download nobody else waits for ends and lets its connection go. Copies share one want,
// which ends when the last of them renews or drops it, or goes.
class PictureWant
{
public:
    // The context for the next load; the want of the picture before ends.
    QObject &renew();
    void drop();

private:
    std::shared_ptr<QObject> m_context;
};

} // namespace korvath

#pragma once

#include <QtGlobal>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <new>
#include <utility>

namespace korvath::test {

// An object in pages of its own, for a test that deletes it while its coroutines still wait.
// Once destroyed, its pages are closed to reading and writing: whatever touches it afterwards
// (a member, a signal) stops the program at that very access instead of going through freed
// memory unnoticed.
template<typename T>
class Sealed
{
public:
    template<typename... Args>
    explicit Sealed(Args &&...args)
    {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        m_length = (sizeof(T) + page - 1) / page * page;
        m_pages = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_pages == MAP_FAILED)
            qFatal("no pages for a sealed object");
        m_object = new (m_pages) T(std::forward<Args>(args)...);
    }

    ~Sealed()
    {
        if (m_object)
            m_object->~T();
        munmap(m_pages, m_length);
    }

    Sealed(const Sealed &) = delete;
    Sealed &operator=(const Sealed &) = delete;

    T *get() const { return m_object; }
    T *operator->() const { return m_object; }

    // What an owner's delete does; then the pages close.
    void destroy()
    {
        m_object->~T();
        m_object = nullptr;
        if (mprotect(m_pages, m_length, PROT_NONE) != 0)
            qFatal("the pages of a sealed object did not close");
    }

private:
    void *m_pages = nullptr;
    std::size_t m_length = 0;
    T *m_object = nullptr;
};

} // namespace korvath::test

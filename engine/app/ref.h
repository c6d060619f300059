// Base of every shared engine and game object: a reference count that starts at 1. release()
// lowers it and deletes the object through its virtual destructor when it falls below 1.
#pragma once

#include <atomic>
#include <cstdint>

class QRef {
public:
    QRef() = default;
    QRef(const QRef&) = delete;
    QRef& operator=(const QRef&) = delete;
    virtual ~QRef() = default;

    int32_t addref() { return ++m_refcount; }
    int32_t release()
    {
        const int32_t left = --m_refcount;
        if (left < 1)
            delete this;
        return left;
    }
    int32_t refcount() const { return m_refcount; }

private:
    std::atomic<int32_t> m_refcount{1};
};

// Releases a counted object and clears the pointer.
template <class T>
void qref_release(T*& a_ref)
{
    if (a_ref) {
        a_ref->release();
        a_ref = nullptr;
    }
}

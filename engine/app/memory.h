// Resource helpers: heap blocks with a size check, a scoped critical-section lock and a thread
// join.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

// Heap blocks released with free(). A size below 0 is reported as "Invalid memory size: %d", one
// above 1 GiB as "Require too many memory: %d"; either way, and when the heap has no room, the
// call throws std::bad_alloc instead of returning. qmem_realloc to size 0 frees the block and
// returns null.
void* qmem_alloc(int32_t a_size);
void* qmem_calloc(int32_t a_size);
void* qmem_realloc(void* a_block, int32_t a_size);
void* qmem_dup(const void* a_source, int32_t a_size);

// Enters the critical section (when not null) and leaves it at the end of the scope, also when
// an exception leaves the scope.
class QCriticalSectionLock {
public:
    explicit QCriticalSectionLock(std::recursive_mutex* a_section)
        : m_section(a_section)
    {
        if (m_section)
            m_section->lock();
    }
    ~QCriticalSectionLock()
    {
        if (m_section)
            m_section->unlock();
    }
    QCriticalSectionLock(const QCriticalSectionLock&) = delete;
    QCriticalSectionLock& operator=(const QCriticalSectionLock&) = delete;

private:
    std::recursive_mutex* m_section;
};

// Waits without limit for the thread to end and releases it. Our threads report their results
// through their own state, so the exit code is always 0; a thread that was never started or was
// already joined returns at once.
uint32_t qthread_join(std::thread& a_thread);

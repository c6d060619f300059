// Resource helpers: heap blocks with a size check, a scoped critical-section lock and a thread
// join.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

// Heap blocks released with free(). A size below 0 is reported as "Invalid memory size: %d", one
// above 1 GiB as "Require too many memory: %d"; either way, and when the heap has no room, the
// call throws std::bad_alloc instead of returning. qmem_realloc to size 0 frees the block and
// returns null.
void* qmem_alloc(int32_t a_size);
void* qmem_calloc(int32_t a_size);
void* qmem_realloc(void* a_block, int32_t a_size);
void* qmem_dup(const void* a_source, int32_t a_size);

// Test hook: while set, every block asks it first with its size, and a true answer refuses the
// block as a heap without room does. Null restores.
void qmem_set_fault_hook(std::function<bool(int32_t a_size)> a_hook);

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

// Starts a_body on a_thread, which must not hold a thread: the engine's and the game's name for
// the platform's one thread start (plat::thread_start), so that running out never ends in an
// abort: a thread the system has no room for stops the program with the not-enough-memory stop
// naming a_starting ("starting a sound"), and memory that runs out in the body stops it naming
// a_running.
void qthread_start(std::thread& a_thread, const char* a_starting, const char* a_running, std::function<void()> a_body);

// The error of a thread start (or of anything that asks the system for a resource) that failed
// for want of room: "resource temporarily unavailable" or "not enough memory".
bool qthread_out_of_room(const std::system_error& a_error);

// Test hook: while set, every thread start (the platform's own included) asks it first with its
// a_starting, and a true answer fails the start as a system without room for another thread
// does. Null restores.
void qthread_set_start_fault_hook(std::function<bool(const char* a_starting)> a_hook);

/*
 * Passes each heap request through a size check, then a test hook, then a null check, so a failure
 * reaches the caller as std::bad_alloc. Because of that order the hook is asked only about sizes
 * up to kMaxBlock. Blocks come from the C heap and belong to the caller. The thread functions hand
 * their work to the platform layer, except for the join.
 */
#include "engine/app/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "engine/app/log.h"
#include "platform/sys/thread.h"

namespace {

constexpr int32_t kMaxBlock = 1073741824;

// Reports a size that no block may have and refuses it: the caller never receives a block
// smaller than it asked for.
void check_size(int32_t a_size)
{
    if (a_size < 0) {
        qerr_printf("Invalid memory size: %d", a_size);
        throw std::bad_alloc();
    }
    if (a_size > kMaxBlock) {
        qerr_printf("Require too many memory: %d", a_size);
        throw std::bad_alloc();
    }
}

void* checked(void* a_block)
{
    if (a_block == nullptr)
        throw std::bad_alloc();
    return a_block;
}

// A test hook and the flag that spares the lock while none is set.
template <class Hook>
struct FaultHook {
    std::mutex lock;
    std::atomic<bool> set{false};
    Hook hook;

    void install(Hook a_hook)
    {
        std::lock_guard hold(lock);
        hook = std::move(a_hook);
        // Read from hook, as a_hook has already been moved from.
        set = static_cast<bool>(hook);
    }
    template <class... Args>
    bool fails(Args... a_args)
    {
        if (!set.load())
            return false;
        // The hook runs as a copy outside the lock, so it may install another hook without
        // deadlocking. The copy can be empty if the hook was cleared after the flag was read.
        Hook copy;
        {
            std::lock_guard hold(lock);
            copy = hook;
        }
        return copy && copy(a_args...);
    }
};

FaultHook<std::function<bool(int32_t)>>& block_faults()
{
    static FaultHook<std::function<bool(int32_t)>> faults;
    return faults;
}

// A block of a_size is refused by the test hook.
void check_fault(int32_t a_size)
{
    if (block_faults().fails(a_size))
        throw std::bad_alloc();
}

} // namespace

void* qmem_alloc(int32_t a_size)
{
    check_size(a_size);
    check_fault(a_size);
    // malloc(0) may return null, which checked() would turn into a throw, so size 0 asks for 1
    // byte.
    return checked(std::malloc(a_size > 0 ? static_cast<size_t>(a_size) : 1));
}

void* qmem_calloc(int32_t a_size)
{
    check_size(a_size);
    check_fault(a_size);
    return checked(std::calloc(1, a_size > 0 ? static_cast<size_t>(a_size) : 1));
}

void* qmem_realloc(void* a_block, int32_t a_size)
{
    check_size(a_size);
    // Handled before check_fault, so the hook cannot refuse a release.
    if (a_size == 0) {
        std::free(a_block);
        return nullptr;
    }
    check_fault(a_size);
    // When realloc fails the old block stays valid, so after the throw the caller still owns
    // a_block.
    return checked(std::realloc(a_block, static_cast<size_t>(a_size)));
}

void* qmem_dup(const void* a_source, int32_t a_size)
{
    void* block = qmem_alloc(a_size);
    if (a_source != nullptr && a_size > 0)
        std::memcpy(block, a_source, static_cast<size_t>(a_size));
    return block;
}

void qmem_set_fault_hook(std::function<bool(int32_t a_size)> a_hook)
{
    block_faults().install(std::move(a_hook));
}

uint32_t qthread_join(std::thread& a_thread)
{
    // join() on a thread that is not joinable throws std::system_error.
    if (a_thread.joinable())
        a_thread.join();
    return 0;
}

void qthread_start(std::thread& a_thread, const char* a_starting, const char* a_running, std::function<void()> a_body)
{
    plat::thread_start(a_thread, a_starting, a_running, std::move(a_body));
}

bool qthread_out_of_room(const std::system_error& a_error)
{
    return plat::thread_out_of_room(a_error);
}

void qthread_set_start_fault_hook(std::function<bool(const char* a_starting)> a_hook)
{
    plat::set_thread_start_fault_hook(std::move(a_hook));
}

#include "platform/sys/thread.h"

#include <atomic>
#include <mutex>
#include <new>

#include "platform/sys/debug.h"

namespace plat {

namespace {

struct StartFaults {
    std::mutex lock;
    std::atomic<bool> set{false};
    std::function<bool(const char*)> hook;
};

StartFaults& start_faults()
{
    static StartFaults faults;
    return faults;
}

bool start_refused(const char* a_starting)
{
    StartFaults& faults = start_faults();
    if (!faults.set.load())
        return false;
    std::function<bool(const char*)> hook;
    {
        std::lock_guard hold(faults.lock);
        hook = faults.hook;
    }
    return hook && hook(a_starting);
}

// The thread's body, with memory that runs out in it ending the program with the stop.
void run_body(const char* a_running, const std::function<void()>& a_body)
{
    try {
        a_body();
    } catch (const std::bad_alloc&) {
        out_of_memory_stop(a_running);
    } catch (const std::system_error& e) {
        // A thread or another resource the body asks for on its own that the system has no
        // room for.
        if (thread_out_of_room(e))
            out_of_memory_stop(a_running);
        throw;
    }
}

} // namespace

bool thread_try_start(std::thread& a_thread, const char* a_starting, const char* a_running,
                      std::function<void()> a_body)
{
    try {
        if (start_refused(a_starting))
            return false;
        a_thread = std::thread([a_running, body = std::move(a_body)] { run_body(a_running, body); });
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        // The thread's state (its copy of the body) found no room.
        return false;
    }
}

void thread_start(std::thread& a_thread, const char* a_starting, const char* a_running, std::function<void()> a_body)
{
    if (!thread_try_start(a_thread, a_starting, a_running, std::move(a_body)))
        out_of_memory_stop(a_starting);
}

bool thread_out_of_room(const std::system_error& a_error)
{
    return a_error.code() == std::errc::resource_unavailable_try_again
           || a_error.code() == std::errc::not_enough_memory;
}

void set_thread_start_fault_hook(std::function<bool(const char* a_starting)> a_hook)
{
    StartFaults& faults = start_faults();
    std::lock_guard hold(faults.lock);
    faults.hook = std::move(a_hook);
    faults.set = static_cast<bool>(faults.hook);
}

} // namespace plat

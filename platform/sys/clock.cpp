/*
 * Serves time from one of two sources: the kernel's monotonic clock or a manual millisecond count.
 * Reads, sleeps and waits look at g_manual first, so installing the manual clock switches them all
 * at once for every thread.
 */
#include "platform/sys/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <thread>

namespace plat {
namespace {

constexpr int64_t kFrequency = 1000000000; // nanoseconds

std::atomic<bool> g_manual{false};
// Kept in 64 bits, so the performance counter goes on rising when time_ms wraps.
std::atomic<int64_t> g_manual_ms{0};

int64_t real_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kFrequency + ts.tv_nsec;
}

} // namespace

uint32_t time_ms()
{
    if (g_manual.load())
        return static_cast<uint32_t>(g_manual_ms.load());
    return static_cast<uint32_t>(real_ns() / 1000000);
}

int64_t perf_counter()
{
    if (g_manual.load())
        return g_manual_ms.load() * (kFrequency / 1000);
    return real_ns();
}

int64_t perf_frequency()
{
    return kFrequency;
}

void sleep_ms(uint32_t ms)
{
    if (g_manual.load()) {
        g_manual_ms.fetch_add(ms);
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void busy_wait_ms(uint32_t ms)
{
    if (g_manual.load()) {
        g_manual_ms.fetch_add(ms);
        return;
    }
    const uint32_t start = time_ms();
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFFF0 to 0x10 is 0x20.
    while (time_ms() - start < ms) {
    }
}

void sleep_until_counter(int64_t counter)
{
    if (g_manual.load()) {
        // The manual counter moves in whole milliseconds: the first one at or after the target.
        const int64_t per_ms = kFrequency / 1000;
        const int64_t target_ms = counter <= 0 ? 0 : (counter + per_ms - 1) / per_ms;
        int64_t now_ms = g_manual_ms.load();
        // A failed exchange reloads now_ms, so the loop ends if another thread has already passed
        // the target, and the time never moves back.
        while (now_ms < target_ms && !g_manual_ms.compare_exchange_weak(now_ms, target_ms)) {
        }
        return;
    }
    // A sleep wakes a little late (timer slack, scheduling); spinning the last part keeps the
    // wake-up on time.
    constexpr int64_t kSpinNs = 200000;
    const int64_t wake = counter - kSpinNs;
    if (real_ns() < wake) {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(wake / kFrequency);
        ts.tv_nsec = static_cast<long>(wake % kFrequency);
        // The deadline is absolute, so restarting after a signal does not lengthen the wait.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (real_ns() < counter) {
    }
}

bool begin_timer_period(uint32_t)
{
    return true;
}
bool end_timer_period(uint32_t)
{
    return true;
}

void install_manual_clock(uint32_t start_ms)
{
    // The time is stored before the flag, so a thread that sees the flag also sees the start time.
    g_manual_ms.store(start_ms);
    g_manual.store(true);
}

void advance_manual_clock(uint32_t ms)
{
    g_manual_ms.fetch_add(ms);
}

void remove_manual_clock()
{
    g_manual.store(false);
}

bool manual_clock_installed()
{
    return g_manual.load();
}

} // namespace plat

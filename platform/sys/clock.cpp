#include "platform/sys/clock.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace plat {
namespace {

constexpr int64_t kFrequency = 1000000000;  // nanoseconds

std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_manual_ms{0};

int64_t real_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * kFrequency + ts.tv_nsec;
}

}  // namespace

uint32_t time_ms() {
    if (g_manual.load())
        return static_cast<uint32_t>(g_manual_ms.load());
    return static_cast<uint32_t>(real_ns() / 1000000);
}

int64_t perf_counter() {
    if (g_manual.load())
        return g_manual_ms.load() * (kFrequency / 1000);
    return real_ns();
}

int64_t perf_frequency() { return kFrequency; }

void sleep_ms(uint32_t ms) {
    if (g_manual.load()) {
        g_manual_ms.fetch_add(ms);
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void busy_wait_ms(uint32_t ms) {
    if (g_manual.load()) {
        g_manual_ms.fetch_add(ms);
        return;
    }
    const uint32_t start = time_ms();
    while (time_ms() - start < ms) {
    }
}

bool begin_timer_period(uint32_t) { return true; }
bool end_timer_period(uint32_t) { return true; }

void install_manual_clock(uint32_t start_ms) {
    g_manual_ms.store(start_ms);
    g_manual.store(true);
}

void advance_manual_clock(uint32_t ms) { g_manual_ms.fetch_add(ms); }

void remove_manual_clock() { g_manual.store(false); }

bool manual_clock_installed() { return g_manual.load(); }

}  // namespace plat

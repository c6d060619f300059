// The millisecond clock, the performance counter, sleeping and busy-waiting, and a manual clock
// that tests install so that paced loops run instantly and deterministically.
#pragma once

#include <cstdint>

namespace plat {

// Milliseconds of a monotonic clock; the low 32 bits (wraps after about 49.7 days).
uint32_t time_ms();
// High-resolution monotonic counter and its ticks per second.
int64_t perf_counter();
int64_t perf_frequency();

// Sleeps at least ms milliseconds (0 yields). Under the manual clock: advances it by ms instead.
void sleep_ms(uint32_t ms);
// Spins until at least ms milliseconds have passed on time_ms (never sleeps). Under the manual
// clock: advances it by ms and returns at once.
void busy_wait_ms(uint32_t ms);
// Waits until perf_counter reaches counter: sleeps until shortly before it and spins only the
// last fraction of a millisecond, so the wait is precise without keeping a core busy. Returns at
// once when the counter is already there. Under the manual clock: advances it to that time.
void sleep_until_counter(int64_t counter);

// Raises or restores the system timer resolution. Linux timers are already fine-grained, so
// these only keep the bracket of the callers; begin returns true.
bool begin_timer_period(uint32_t ms);
bool end_timer_period(uint32_t ms);

// Test hook: while installed, time_ms returns the manual time (starting at start_ms), the
// performance counter follows it (perf_frequency stays the same), and sleeps and busy-waits
// advance it by the requested amount. Thread-safe.
void install_manual_clock(uint32_t start_ms);
void advance_manual_clock(uint32_t ms);
void remove_manual_clock();
bool manual_clock_installed();

} // namespace plat

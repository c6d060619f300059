// The one place where the program's threads start: a thread the system has no room for, and
// memory that runs out in a thread's body, end the program with the not-enough-memory stop
// (out_of_memory_stop) naming what was being done, never with an abort.
#pragma once

#include <functional>
#include <system_error>
#include <thread>

namespace plat {

// Starts a_body on a_thread, which must not hold a thread. A start the system has no room for
// stops the program naming a_starting ("starting a sound"); memory that runs out in the body
// stops it naming a_running ("playing a sound").
void thread_start(std::thread& a_thread, const char* a_starting, const char* a_running, std::function<void()> a_body);

// As thread_start, for a caller that can do the work without a thread of its own: a start the
// system has no room for leaves a_thread empty and returns false.
bool thread_try_start(std::thread& a_thread, const char* a_starting, const char* a_running,
                      std::function<void()> a_body);

// The error of a thread start (or of anything that asks the system for a resource) that failed
// for want of room: "resource temporarily unavailable" or "not enough memory".
bool thread_out_of_room(const std::system_error& a_error);

// Test hook: while set, every start asks it first with its a_starting, and a true answer fails
// the start as a system without room for another thread does. Null restores.
void set_thread_start_fault_hook(std::function<bool(const char* a_starting)> a_hook);

} // namespace plat

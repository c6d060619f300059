// Helpers shared by the tests that check what the readers report: the calling thread's last
// error text, read and forgotten under the error record's lock.
#pragma once

#include <mutex>
#include <string>

#include "engine/app/log.h"

// The calling thread's last error report ("" when there is none).
inline std::string last_error()
{
    std::lock_guard guard(qerr_lock());
    return qerr_get_thread_record()->m_last;
}

// Forgets the calling thread's last error report, so that the next check sees only new ones.
inline void clear_error()
{
    std::lock_guard guard(qerr_lock());
    qerr_get_thread_record()->m_last.clear();
}

// Helpers shared by the sound tests: fixtures in memory and the last error report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/io/stream.h"

inline QMemoryStream* sound_test_stream(const std::vector<uint8_t>& a_bytes, const char* a_name = "fixture")
{
    return QMemoryStream::create_from_buffer(a_name, a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
}

// The calling thread's last error report, then forgets it.
inline std::string sound_test_take_report()
{
    std::lock_guard<std::recursive_mutex> hold(qerr_lock());
    QErrorRecord* record = qerr_get_thread_record();
    std::string last = record->m_last;
    record->m_last.clear();
    return last;
}

// Shared pieces of the script library's tests: states made from source text, a watch over the
// error reports of the calling thread, and a fixture that keeps reports out of the log and
// message boxes out of the way.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "platform/sys/debug.h"

namespace lua_test {

// Runs a_source as a chunk named a_name through qlua_open.
inline lua_State* open_text(const std::string& a_source, const char* a_name = "test.lua")
{
    QMemoryStream* stream
        = QMemoryStream::create_from_buffer(a_name, a_source.data(), static_cast<int32_t>(a_source.size()));
    lua_State* ls = qlua_open(stream);
    stream->release();
    return ls;
}

// A table constructor whose only keys are 1, 2, 4, ... 2^29, each holding a_value: it holds 30
// entries, but Lua's length of it is a border as large as 2^29.
inline std::string sparse_list(const std::string& a_value)
{
    std::string text = "{";
    for (int64_t key = 1; key <= (int64_t{1} << 29); key *= 2)
        text += "[" + std::to_string(key) + "] = " + a_value + ", ";
    return text + "}";
}

// Counts the reports of this thread from its construction on and gives the latest text.
class ReportWatch {
public:
    ReportWatch() { m_start = current(); }
    int32_t count() const { return current() - m_start; }
    std::string last() const
    {
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        return qerr_get_thread_record()->m_last;
    }

private:
    static int32_t current()
    {
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        return qerr_get_thread_record()->m_count;
    }
    int32_t m_start = 0;
};

// Reports are only counted; a fatal stop writes its box text to standard error so that death
// tests can match it.
class LuaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qerr_flags = 0;
        plat::set_message_box_hook(
            [](const std::string&, const std::string& a_text) { std::fputs(a_text.c_str(), stderr); });
    }
    void TearDown() override
    {
        if (m_ls)
            lua_close(m_ls);
        plat::set_message_box_hook(nullptr);
    }

    // Opens a state over a_source for this test; it is closed at the end of the test.
    lua_State* open(const std::string& a_source, const char* a_name = "test.lua")
    {
        m_ls = open_text(a_source, a_name);
        return m_ls;
    }

    lua_State* m_ls = nullptr;
};

} // namespace lua_test

// Checks of what a run wrote: its log free of fault reports, and the steps of its trace in order.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace e2e {

// The log holds none of the fault reports a_bad; each one found fails with the whole log.
inline void expect_log_free_of(const std::string& a_log, std::initializer_list<const char*> a_bad)
{
    for (const char* bad : a_bad)
        EXPECT_EQ(a_log.find(bad), std::string::npos) << bad << " in\n" << a_log;
}

// Finds a_steps in a_text one after another, from *a_at on; *a_at ends just past the last one.
inline ::testing::AssertionResult find_in_order(const std::string& a_text, const std::vector<std::string>& a_steps,
                                                size_t* a_at)
{
    for (const std::string& step : a_steps) {
        const size_t found = a_text.find(step, *a_at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << step << "in order in\n" << a_text;
        *a_at = found + step.size();
    }
    return ::testing::AssertionSuccess();
}

} // namespace e2e

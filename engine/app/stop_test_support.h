// Death tests of the engine's stops: what a stop showed in its message box and wrote to the log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/app/log.h"
#include "platform/sys/debug.h"

namespace stop_test {

struct Seen {
    std::string box; // the message box's text
    std::string log; // the whole log
};

inline std::string file_text(const std::filesystem::path& a_path)
{
    std::ifstream in(a_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a_stop in a child process that must end with exit code 1, its message box written to a
// file and its log opened in a_dir, and gives back both texts (empty when the child never got
// that far). a_what names the case in a failure.
inline Seen run_to_stop(const std::function<void()>& a_stop, const std::filesystem::path& a_dir,
                        const std::string& a_what)
{
    const std::filesystem::path box = a_dir / "stop_box.txt";
    const std::filesystem::path log = a_dir / "stop.log";
    std::filesystem::remove(box);
    std::filesystem::remove(log);
    EXPECT_EXIT(
        {
            plat::set_message_box_hook([&box](const std::string&, const std::string& a_text) {
                std::ofstream(box, std::ios::binary) << a_text;
            });
            qlog_open(log.c_str());
            a_stop();
        },
        ::testing::ExitedWithCode(1), "")
        << a_what;
    Seen seen{file_text(box), file_text(log)};
    std::filesystem::remove(box);
    std::filesystem::remove(log);
    return seen;
}

} // namespace stop_test

/*
 * Checks the choice of a full-screen mode, the display section of the report, the clock with its
 * busy-wait, and the log that opens with the report. Fixed mode lists and a manual clock stand in
 * for the real machine where exact results are compared; the real clock and processor get looser
 * checks. The display override, the manual clock and g_qlog are shared by the whole process, so a
 * test that sets one has to undo it before the next test runs.
 */
#include "engine/app/diag.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/app/log.h"
#include "platform/sys/clock.h"

namespace {

using Modes = std::vector<plat::ScreenMode>;

TEST(DisplayPickMode, ChoosesTheSmallestQualifyingMode)
{
    // The list runs from large to small, so the first mode that fits is often not the answer: 1100
    // x 900 in free shape fits 1920 x 1080, 1280 x 1024 and 1280 x 960, and the last has the
    // smallest area.
    const Modes modes = {{1920, 1080, 32, 60}, {1280, 1024, 32, 60}, {1280, 960, 32, 60}, {1024, 768, 32, 60},
                         {800, 600, 32, 60},   {640, 480, 32, 60},   {480, 640, 32, 60}};
    struct Case {
        const char* what;
        int32_t w, h;
        bool keep;
        int32_t aw, ah;
        int32_t out_w, out_h;
    };
    // Shape is compared exactly: 1280 x 960 keeps 640 x 480 because 1280 × 480 = 960 × 640, while
    // 1280 x 1024 does not. The fallback hands back the aspect numbers as they are, even 3 x 1,
    // which is below the requested minimum.
    const Case cases[] = {
        {"exact minimum", 640, 480, true, 640, 480, 640, 480},
        {"next size up", 700, 500, true, 640, 480, 800, 600},
        {"5:4 does not keep 4:3", 1200, 900, true, 640, 480, 1280, 960},
        {"free shape, landscape", 1100, 900, false, 1920, 1080, 1280, 960},
        {"free shape, portrait", 400, 600, false, 480, 640, 480, 640},
        {"16:9 kept", 1000, 500, true, 16, 9, 1920, 1080},
        {"nothing large enough: the aspect size", 2000, 1500, true, 640, 480, 640, 480},
        {"nothing of that shape: the aspect size", 640, 480, true, 3, 1, 3, 1},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output left unwritten fails the comparison.
        int32_t w = -1, h = -1;
        qdisplay_pick_mode_from(modes, c.w, c.h, c.keep, c.aw, c.ah, &w, &h);
        EXPECT_EQ(w, c.out_w) << c.what;
        EXPECT_EQ(h, c.out_h) << c.what;
    }
}

TEST(DisplayPickMode, EqualAreasKeepTheFirstAndTheDesktopIsTheDefaultAspect)
{
    int32_t w = 0, h = 0;
    // Both areas are 960000, so only the order in the list decides.
    qdisplay_pick_mode_from({{1600, 600, 32, 0}, {1200, 800, 32, 0}}, 640, 480, false, 4, 3, &w, &h);
    EXPECT_EQ(w, 1600);
    EXPECT_EQ(h, 600);

    // The last two arguments are the desktop size. Its 5:4 shape rules out 1280 x 960, although
    // that mode is smaller and comes first.
    plat::override_display_modes(true, {{1280, 960, 32, 0}, {1280, 1024, 32, 0}}, 1280, 1024);
    qdisplay_pick_mode(640, 480, true, nullptr, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 1024);
    const int32_t aspect[2] = {640, 480};
    qdisplay_pick_mode(640, 480, true, aspect, &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    plat::override_display_modes(false, {});
}

TEST(DisplayReport, NeighbouringSizesMerge)
{
    struct Case {
        const char* what;
        Modes modes;
        const char* text;
    };
    // A size of which either side is 0 is skipped without ending the current line, so equal sizes
    // around it still merge. Within a line a depth is left out only when it repeats the one just
    // before it; refresh rates play no part.
    const Case cases[] = {
        {"two depths of one size", {{640, 480, 16, 0}, {640, 480, 32, 0}}, " 640 x  480 (16bits) (32bits)\n"},
        {"equal neighbours once, a later repeat on its own line",
         {{640, 480, 32, 60}, {640, 480, 32, 75}, {800, 600, 32, 0}, {640, 480, 16, 0}},
         " 640 x  480 (32bits)\n 800 x  600 (32bits)\n 640 x  480 (16bits)\n"},
        {"depth changes back and forth",
         {{800, 600, 32, 0}, {800, 600, 16, 0}, {800, 600, 32, 0}},
         " 800 x  600 (32bits) (16bits) (32bits)\n"},
        {"wide numbers and small depths", {{1920, 1080, 8, 0}}, "1920 x 1080 ( 8bits)\n"},
        {"no modes", {}, "\n"},
        {"modes without a size left out", {{0, 0, 32, 0}}, "\n"},
        {"a sizeless mode between equal ones",
         {{640, 480, 32, 0}, {0, 0, 32, 60}, {640, 480, 32, 0}, {0, 480, 16, 0}},
         " 640 x  480 (32bits)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qsys_format_display_modes(c.modes), c.text) << c.what;
}

class ManualTime : public ::testing::Test {
protected:
    // Runs after a failed check too, so later tests get the real clock back.
    void TearDown() override { plat::remove_manual_clock(); }
};

TEST_F(ManualTime, BusyWaitAdvancesTheClockAndZeroReturnsAtOnce)
{
    // 0x20 ms from here cross the 32-bit wrap: 0x10 ms lead to 0 and 0x10 more to 0x10. A plain
    // comparison with the end time 0x10 would stop the wait at once.
    plat::install_manual_clock(0xFFFFFFF0u);
    EXPECT_EQ(qtime_get_ms(), 0xFFFFFFF0u);
    qtime_busywait_ms(0x20);
    EXPECT_EQ(qtime_get_ms(), 0x10u); // wrapped
    qtime_busywait_ms(0);
    qtime_busywait_ms(-5);
    EXPECT_EQ(qtime_get_ms(), 0x10u);
}

TEST(RealTime, BusyWaitTakesAtLeastTheTime)
{
    const uint32_t start = qtime_get_ms();
    qtime_busywait_ms(3);
    // The unsigned difference holds across a wrap. There is no upper bound, since the system may
    // hold the thread up for any time.
    EXPECT_GE(qtime_get_ms() - start, 3u);
}

TEST(SystemFacts, OsNameAndProcessorBrand)
{
    EXPECT_EQ(qsys_os_name({"Debian GNU/Linux 12 (bookworm)", "Linux 6.1.0-18-amd64", "x86_64"}),
              "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)");
    EXPECT_EQ(qsys_os_name({}), "?");
    // The line is cut to 255 characters.
    EXPECT_EQ(qsys_os_name({std::string(400, 'L'), "", ""}).size(), 255u);

    char brand[48];
    // Filled without a terminator, so a missing one makes strnlen return 48 and the next check
    // fail.
    std::memset(brand, 'x', sizeof brand);
    qsys_cpu_brand(brand);
    const size_t length = strnlen(brand, sizeof brand);
    ASSERT_LT(length, sizeof brand);
    // Must stop the test here: with length 0 the index length - 1 below would wrap.
    ASSERT_GT(length, 0u);
    EXPECT_NE(brand[0], ' ');
    EXPECT_NE(brand[length - 1], ' ');
}

class DiagLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkstemp puts the chosen name into it.
        char pattern[] = "/tmp/tsl-diag-XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        m_path = pattern;
        plat::install_manual_clock(5000);
    }
    void TearDown() override
    {
        // Reached with a log still open only when a test ended before contents(), which clears
        // g_qlog itself.
        if (g_qlog) {
            qlog_close(g_qlog);
            delete g_qlog;
            g_qlog = nullptr;
        }
        plat::remove_manual_clock();
        plat::override_display_modes(false, {});
        unlink(m_path.c_str());
    }
    // Ends the log before reading it back; qlog_close closes the file but leaves the QLog itself
    // to be deleted.
    std::string contents()
    {
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        std::ifstream in(m_path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string m_path;
};

TEST_F(DiagLog, TheReportHeadsTheLogWithIndentedSections)
{
    // Must precede qlog_open, which writes the report at once.
    plat::override_display_modes(true, {{640, 480, 16, 0}, {640, 480, 32, 0}, {800, 600, 32, 0}});
    qlog_open(m_path.c_str());
    const std::string log = contents();
    const char* expected[] = {
        "[Date Time]\n\t",
        "[Library]\n\tCorvel Library Release Build r-1 (",
        "[Operation System]\n\t",
        "[CPU]\n\tVender: ",
        "\tName  : ",
        "[GHz] (実測値)\n",
        "\tMMX   : ",
        "\tSSE4.2: ",
        "[Display Settings]\n\t 640 x  480 (16bits) (32bits)\n\t 800 x  600 (32bits)\n",
    };
    size_t at = 0;
    for (const char* piece : expected) {
        const size_t found = log.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << log;
        // The next search starts here, so the pieces must appear in this order.
        at = found;
    }
    // rfind from 0 can match only at the very start of the file.
    EXPECT_EQ(log.rfind("[Date Time]\n", 0), 0u);
}

TEST_F(DiagLog, SleepTestLogsEachMeasuredWait)
{
    qlog_open(m_path.c_str());
    // On the manual clock a wait of n ms measures exactly n, so the lines can be compared
    // literally.
    qtime_sleep_test();
    const std::string log = contents();
    for (int n = 1; n <= 10; ++n)
        EXPECT_NE(log.find("SLEEP(" + std::to_string(n) + ") = " + std::to_string(n) + "\n"), std::string::npos) << n;
}

} // namespace

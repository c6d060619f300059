#include "game/front/menu/menu_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/io/le_bytes.h"
#include "game/front/logo.h"
#include "game/front/menu/menu_test_support.h"
#include "tools/datakit/img1_writer.h"

namespace {

using menu_test::MenuVideoTest;

class MenuCursor : public MenuVideoTest {
protected:
    // The glow's alpha for a caller's alpha at a frame (the draw leaves it in the colour), with
    // the body and glow drawn at (20, 30) on black.
    uint32_t glow(uint32_t a_alpha, int32_t a_frame)
    {
        fill(0xFF000000);
        g_color = a_alpha << 24 | 0x00FFFFFFu;
        tslMenuCursor_Draw(20, 30, a_frame);
        EXPECT_EQ(g_color & 0x00FFFFFFu, 0x00FFFFFFu) << "the colour bytes stay";
        return g_color >> 24;
    }
};

// The glow pulses around half the caller's alpha: half at frame 0, all at a quarter of the
// interval, none at three quarters; a caller's 128 keeps it at or below 128.
TEST_F(MenuCursor, GlowPulsesWithinTheCallersAlpha)
{
    settings("TitleMenuCursorBlinkInterval = 8\n");
    tslMenuCursor_Acquire();
    const struct {
        int32_t frame;
        uint32_t alpha;
    } cases[] = {{0, 127}, {2, 255}, {6, 0}, {8, 127}, {10, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(glow(255, c.frame), c.alpha) << c.frame;
        EXPECT_EQ(grey(20, 30), 160) << "the body at the cursor's place";
        EXPECT_NEAR(grey(24, 30), static_cast<int32_t>(c.alpha), 1) << "the glow";
        EXPECT_EQ(grey(19, 30), 0);
    }
    uint32_t highest = 0;
    for (int32_t frame = 0; frame < 16; ++frame)
        highest = std::max(highest, glow(128, frame));
    EXPECT_EQ(highest, 128u);
    tslMenuCursor_Release();
}

// Without a positive interval (missing, 0 or negative) the glow is transparent and the body is
// drawn as usual; a missing interval is reported.
TEST_F(MenuCursor, NoIntervalLeavesTheGlowTransparent)
{
    const struct {
        const char* settings;
        int32_t reports;
    } cases[] = {{"TitleMenuCursorBlinkInterval = 0\n", 0},
                 {"TitleMenuCursorBlinkInterval = -8\n", 0},
                 {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        settings(c.settings);
        hud_test::ReportWatch reports;
        tslMenuCursor_Acquire();
        EXPECT_EQ(reports.count(), c.reports);
        if (c.reports) {
            EXPECT_EQ(reports.last(), "qis10: [settings.lua] 'TitleMenuCursorBlinkInterval'\n");
        }
        for (const int32_t frame : {0, 2, 5, -3}) {
            EXPECT_EQ(glow(255, frame), 0u) << frame;
            EXPECT_EQ(grey(20, 30), 160);
            EXPECT_EQ(grey(24, 30), 0);
        }
        tslMenuCursor_Release();
    }
}

// The interval is read by the first owner only; once every owner is gone the next one reads it
// again.
TEST_F(MenuCursor, IntervalIsReadOnceWhileOwned)
{
    settings("TitleMenuCursorBlinkInterval = 8\n");
    tslMenuCursor_Acquire();
    settings("TitleMenuCursorBlinkInterval = 4\n");
    tslMenuCursor_Acquire();
    EXPECT_EQ(glow(255, 2), 255u) << "still the first interval";
    tslMenuCursor_Release();
    EXPECT_EQ(glow(255, 2), 255u);
    tslMenuCursor_Release();
    tslMenuCursor_Acquire();
    EXPECT_EQ(glow(255, 2), 127u) << "the new interval: frame 2 is half a pulse";
    tslMenuCursor_Release();
}

class Logo : public MenuVideoTest {
protected:
    // A 4 x 4 opaque logo of one colour.
    void write_logo(uint32_t a_argb)
    {
        datakit::Img1Image logo = datakit::img1_blank(4, 4, 0);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                qio_set_le32(&logo.rows[y * 16 + x * 4], a_argb);
        write({{"logo.tex", datakit::img1_file(logo), false}});
    }
    // The pixel at the logo's place after drawing it at (50, 60) on black.
    uint32_t drawn()
    {
        fill(0xFF000000);
        g_color = 0xFFFFFFFF;
        tslLogo_Draw(50, 60);
        return pixel(51, 61) & 0xFFFFFF;
    }
};

// Owners share one load; the last release lets the texture go, and releasing more than was
// taken leaves nothing owed.
TEST_F(Logo, OwnersShareOneLoad)
{
    write_logo(0xFFFF0000u);
    tslLogo_Acquire();
    std::filesystem::remove(m_dir / "logo.tex");
    tslLogo_Acquire(); // the file is not opened again
    EXPECT_EQ(drawn(), 0xFF0000u);
    EXPECT_EQ(pixel(49, 61) & 0xFFFFFF, 0u);
    tslLogo_Release();
    EXPECT_EQ(drawn(), 0xFF0000u) << "one owner is left";
    tslLogo_Release();
    EXPECT_EQ(drawn(), 0u);
    tslLogo_Release();
    write_logo(0xFF00FF00u);
    tslLogo_Acquire();
    EXPECT_EQ(drawn(), 0x00FF00u) << "the next owner loads it again";
    tslLogo_Release();
    EXPECT_EQ(drawn(), 0u);
}

using LogoDeathTest = Logo;

// A missing logo file ends the program naming it, as every missing data file does.
TEST_F(LogoDeathTest, AMissingFileEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            tslData_SetExitHandler([](int32_t a_code) { std::_Exit(a_code); });
            tslLogo_Acquire();
        },
        ::testing::ExitedWithCode(tslData_MissingFileExitCode), "logo\\.tex");
}

} // namespace

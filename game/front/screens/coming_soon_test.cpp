// The coming-soon scene on the sample data's "advertise.edg" (four film frames), wallpaper and
// settings (timeout 10 seconds).
#include "game/front/screens/coming_soon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/transition.h"
#include "engine/input/keystate.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/loading.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/front/screens/coming_soon_ad.h"
#include "game/front/title/title.h"
#include "game/hud/cutin_program_code.h"
#include "game/stage/stage_fade.h"

namespace {

constexpr int32_t kFilmFrames = 4; // layers of page 2 in the sample
constexpr float kFilmLength = kFilmFrames * 240.0f;

class ComingSoon : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        qerr_flags = 0;
        core_test::MountSampleData();
        tslSettings_Load();
        tslStage_ResetScreenFade();
        tslStage_ClearTransition();
        g_keystate = QKeyState{};
    }
    void TearDown() override
    {
        g_keystate = QKeyState{};
        tslStage_ClearTransition();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        tslEdgeRes_Clear();
        qfs_clear_paths();
        VideoFixture::TearDown();
    }

    static std::unique_ptr<tslCComingSoon> Make(int32_t a_variant)
    {
        return std::unique_ptr<tslCComingSoon>(static_cast<tslCComingSoon*>(tslComingSoon_Create(a_variant)));
    }

    // The pixels of a rectangle of the target, row by row.
    std::vector<uint32_t> Pixels(int a_left, int a_top, int a_right, int a_bottom) const
    {
        std::vector<uint32_t> out;
        for (int y = a_top; y < a_bottom; ++y)
            for (int x = a_left; x < a_right; ++x)
                out.push_back(pixel(x, y));
        return out;
    }

    void DrawAd(tslComingSoonAd* a_ad)
    {
        qvideo_open_scene(g_qvideo);
        g_qvideo->clear(0xFF000000);
        tslComingSoonAd_Draw(a_ad);
        qvideo_close_scene(g_qvideo);
    }
};

TEST_F(ComingSoon, TheConstructorReadsTheSettingsAndTheAdvertisement)
{
    for (const int32_t variant : {0, 1}) {
        std::unique_ptr<tslCComingSoon> scene = Make(variant);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->m_state, 0);
        EXPECT_EQ(scene->m_timeout, 10);
        EXPECT_EQ(scene->m_deco->m_offset, 32);
        ASSERT_NE(scene->m_ad, nullptr);
        EXPECT_EQ(scene->m_ad->m_variant, variant == 1);
        EXPECT_FLOAT_EQ(scene->m_ad->m_filmSpeed, -2.0f);
        EXPECT_FLOAT_EQ(scene->m_ad->m_filmOffset, 0.0f);
        EXPECT_EQ(scene->m_ad->m_filmLength, static_cast<int32_t>(kFilmLength));
        EXPECT_EQ(scene->m_ad->m_frame.right, 160);
        EXPECT_EQ(scene->m_ad->m_frame.bottom, 240);
    }
}

// Frames from the first step: the fade-in (20 frames) starts on frame 0 and is over on frame 21,
// which arms the timer; the fade-out starts when button 0 is pushed in state 2 or the timer has
// run out, and the title follows 21 frames later.
TEST_F(ComingSoon, FadesInWaitsForButtonZeroOrTheTimeoutAndFadesOutToTheTitle)
{
    struct Case {
        const char* name;
        int32_t timeout;   // seconds
        int32_t press;     // the frame button 0 is pushed on, -1 never
        int32_t waiting;   // the frame state 2 begins on
        int32_t fadeout;   // the frame state 3 begins on
        int32_t title;     // the frame the title is returned on
    };
    const Case cases[] = {
        {"the timeout of 10 seconds", 10, -1, 21, 622, 643},
        {"a timeout of 0 leaves right after the fade-in", 0, -1, 21, 22, 43},
        {"button 0 during the fade-in is ignored", 10, 5, 21, 622, 643},
        {"button 0 on the fade-in's last frame is ignored", 10, 21, 21, 622, 643},
        {"button 0 while waiting leaves at once", 10, 100, 21, 100, 121},
        {"button 0 on the first waiting frame", 10, 22, 21, 22, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<tslCComingSoon> scene = Make(0);
        scene->m_timeout = c.timeout;
        int32_t waiting = -1;
        int32_t fadeout = -1;
        std::unique_ptr<tslCScene> next;
        int32_t frame = 0;
        for (; frame < 1000; ++frame) {
            g_keystate.counter[0] = frame == c.press ? 1 : frame == c.press + 1 ? 2 : 0;
            tslCScene* got = scene->Step();
            if (got != scene.get()) {
                next.reset(got);
                break;
            }
            if (scene->m_state == 2 && waiting < 0)
                waiting = frame;
            if (scene->m_state == 3 && fadeout < 0)
                fadeout = frame;
        }
        EXPECT_EQ(waiting, c.waiting);
        EXPECT_EQ(fadeout, c.fadeout);
        EXPECT_EQ(frame, c.title);
        EXPECT_NE(dynamic_cast<tslCTitle*>(next.get()), nullptr);
    }
}

// The film scrolls by its speed and wraps by its length as often as needed, so that it never
// passes above minus its length; without film frames it does not wrap and a positive speed
// carries it down without end.
TEST_F(ComingSoon, TheFilmWrapsByItsLength)
{
    struct Case {
        const char* name;
        float speed;
        int32_t length;
        float start;
        std::vector<float> offsets; // after each step
    };
    const Case cases[] = {
        {"scrolling up", -4.0f, 960, 0.0f, {-4.0f, -8.0f}},
        {"minus the length itself stays", -4.0f, 960, -956.0f, {-960.0f, -4.0f}},
        {"just past it wraps once", -5.0f, 960, -956.0f, {-1.0f, -6.0f}},
        {"a speed beyond the length", -2500.0f, 960, 0.0f, {-580.0f, -200.0f, -780.0f}},
        {"a speed of many lengths", -96004.0f, 960, 0.0f, {-4.0f, -8.0f}},
        {"a positive speed never wraps", 300.0f, 960, 0.0f, {300.0f, 600.0f, 900.0f, 1200.0f}},
        {"no film frames", -4.0f, 0, 0.0f, {-4.0f, -8.0f}},
    };
    tslComingSoonAd* ad = tslComingSoonAd_Create(false, -4.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ad->m_filmSpeed = c.speed;
        ad->m_filmLength = c.length;
        ad->m_filmOffset = c.start;
        for (const float want : c.offsets) {
            tslComingSoonAd_Step(ad);
            EXPECT_FLOAT_EQ(ad->m_filmOffset, want);
        }
    }
    tslComingSoonAd_Release(ad);
}

// After an offset of minus the film's length the strip shows what it shows at 0; a quarter of a
// frame further on it shows something else.
TEST_F(ComingSoon, TheFilmLoopsSeamlessly)
{
    tslComingSoonAd* ad = tslComingSoonAd_Create(false, -4.0f);
    ASSERT_EQ(ad->m_filmLength, static_cast<int32_t>(kFilmLength));
    DrawAd(ad);
    const std::vector<uint32_t> at_zero = Pixels(0, 0, 192, 480);
    ad->m_filmOffset = -kFilmLength;
    DrawAd(ad);
    EXPECT_TRUE(Pixels(0, 0, 192, 480) == at_zero);
    ad->m_filmOffset = -60.0f;
    DrawAd(ad);
    EXPECT_FALSE(Pixels(0, 0, 192, 480) == at_zero);
    tslComingSoonAd_Release(ad);
}

// A page 2 without layers, or no page 2 at all: the strip is black, without frames or holes, and
// the film never wraps.
TEST_F(ComingSoon, WithoutFilmFramesTheStripIsBlack)
{
    for (const bool page_left : {true, false}) {
        SCOPED_TRACE(page_left ? "a page 2 without layers" : "no page 2");
        tslComingSoonAd* ad = tslComingSoonAd_Create(false, -4.0f);
        std::vector<QEdgePage*>& pages = ad->m_edge->m_pages;
        ASSERT_GT(pages.size(), 2u);
        if (page_left) {
            pages[2]->clear_layers();
        } else {
            for (size_t i = 2; i < pages.size(); ++i)
                pages[i]->release();
            pages.resize(2);
        }
        ad->m_filmLength = 0;
        for (int32_t i = 0; i < 10; ++i)
            tslComingSoonAd_Step(ad);
        EXPECT_FLOAT_EQ(ad->m_filmOffset, -40.0f);
        qvideo_open_scene(g_qvideo);
        g_qvideo->clear(0xFF808080);
        tslComingSoonAd_Draw(ad);
        qvideo_close_scene(g_qvideo);
        const std::vector<uint32_t> strip = Pixels(0, 0, 128, 480); // left of the panels
        EXPECT_TRUE(std::all_of(strip.begin(), strip.end(), [](uint32_t a_pixel) { return a_pixel == 0xFF000000u; }));
        tslComingSoonAd_Release(ad);
    }
}

// The variant draws page 1 where the main picture goes: as the plain screen draws page 0 once the
// two pages have changed places.
TEST_F(ComingSoon, TheVariantDrawsPageOne)
{
    tslComingSoonAd* ad = tslComingSoonAd_Create(true, -4.0f);
    DrawAd(ad);
    const std::vector<uint32_t> variant = Pixels(192, 0, 640, 480);
    ad->m_variant = false;
    DrawAd(ad);
    EXPECT_FALSE(Pixels(192, 0, 640, 480) == variant);
    std::swap(ad->m_edge->m_pages[0], ad->m_edge->m_pages[1]);
    DrawAd(ad);
    EXPECT_TRUE(Pixels(192, 0, 640, 480) == variant);
    tslComingSoonAd_Release(ad);
}

// The loading screen's two program-code decorations scroll under the advertisement: the front
// one (page 0) at AdvertiseCoreYSpeed_Front (1.5), the back one (page 1) at
// AdvertiseCoreYSpeed_Back (0.75), both fading in over 30 frames. They are drawn before the ad:
// at AdvertiseCodeX (32) the film strip's black covers them; moved right of the strip they show
// through the panels.
TEST_F(ComingSoon, TheProgramCodeScrollsInUnderTheAdvertisement)
{
    std::unique_ptr<tslCComingSoon> scene = Make(0);
    ASSERT_NE(scene->m_deco, nullptr);
    tslCCutinProgramCode* front = scene->m_deco->m_deco[0];
    tslCCutinProgramCode* back = scene->m_deco->m_deco[1];
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(front->m_page, 0);
    EXPECT_EQ(back->m_page, 1);
    for (int32_t i = 0; i < 15; ++i)
        scene->Step();
    EXPECT_EQ(front->m_alpha.m_current, 127);
    EXPECT_EQ(back->m_alpha.m_current, 127);
    for (int32_t i = 0; i < 15; ++i)
        scene->Step();
    EXPECT_EQ(front->m_alpha.m_current, 255);
    EXPECT_EQ(back->m_alpha.m_current, 255);
    EXPECT_FLOAT_EQ(front->m_offset, -555.0f + 30 * 1.5f);
    EXPECT_FLOAT_EQ(back->m_offset, -555.0f + 30 * 0.75f);

    // The screen with the decorations as they are, and with both made clear.
    auto frame = [&](bool a_code) {
        const int32_t alpha[2] = {front->m_alpha.m_current, back->m_alpha.m_current};
        if (!a_code)
            front->m_alpha.m_current = back->m_alpha.m_current = 0;
        qvideo_open_scene(g_qvideo);
        g_qvideo->clear(0xFF000000);
        scene->Draw();
        qvideo_close_scene(g_qvideo);
        front->m_alpha.m_current = alpha[0];
        back->m_alpha.m_current = alpha[1];
        return Pixels(0, 0, 640, 480);
    };
    EXPECT_EQ(scene->m_deco->m_offset, 32);
    EXPECT_EQ(frame(true), frame(false)) << "under the film strip";
    scene->m_deco->m_offset = 300;
    const std::vector<uint32_t> with = frame(true);
    const std::vector<uint32_t> without = frame(false);
    // The pictures (128 x 256) stand at x 300 and y 45 (page 0: -510 + 555) and 23 (page 1).
    for (const auto& [x, y, shows] : {std::tuple{360, 150, true}, {310, 60, true}, {420, 260, true},
                                      {290, 150, false}, {440, 150, false}, {360, 320, false}})
        EXPECT_EQ(with[static_cast<size_t>(y) * 640 + x] != without[static_cast<size_t>(y) * 640 + x], shows)
            << x << "," << y;
}

// The screen transition of the fade is drawn under a screen of its own, and the draw leaves the
// transform stacks as it found them, with the transition and without.
TEST_F(ComingSoon, TheDrawLeavesTheTransformStacksAsItFoundThem)
{
    std::unique_ptr<tslCComingSoon> scene = Make(0);
    const size_t world = g_world_stack->depth();
    const size_t viewports = g_viewport_stack.size();
    bool drawn_with_transition = false;
    for (int32_t i = 0; i < 30; ++i) {
        scene->Step();
        drawn_with_transition = drawn_with_transition || (tslStage_CurrentFadeMode() == 0 && g_qtransition_active);
        qvideo_open_scene(g_qvideo);
        scene->Draw();
        qvideo_close_scene(g_qvideo);
        ASSERT_EQ(g_world_stack->depth(), world) << i;
        ASSERT_EQ(g_viewport_stack.size(), viewports) << i;
    }
    EXPECT_TRUE(drawn_with_transition);
}

// A whole frame halfway through the fade-in, the film at a fixed offset.
TEST_F(ComingSoon, AFrameOfTheScreen)
{
    qrand_init(&g_qrand, 5489);
    std::unique_ptr<tslCComingSoon> scene = Make(0);
    for (int32_t i = 0; i < 11; ++i)
        scene->Step();
    scene->m_ad->m_filmOffset = -300.0f;
    qvideo_open_scene(g_qvideo);
    g_qvideo->clear(0xFF000000);
    scene->Draw();
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "coming_soon_frame.png");
}

TEST_F(ComingSoon, AMissingAdvertisementEndsTheProgram)
{
    EXPECT_EXIT(
        {
            qfs_clear_paths();
            tslData_SetExitHandler([](int32_t a_code) { _exit(a_code); });
            tslComingSoonAd_Create(false, -4.0f);
        },
        ::testing::ExitedWithCode(tslData_MissingFileExitCode), "advertise.edgex");
}

} // namespace

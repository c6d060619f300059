// The coming-soon scene on the sample data's "advertise.edg" (four film frames), wallpaper and
// settings (timeout 10 seconds).
#include "game/front/screens/coming_soon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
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

// A page 2 without layers: the strip is black, without frames or holes, and the film never wraps.
TEST_F(ComingSoon, WithoutFilmFramesTheStripIsBlack)
{
    tslComingSoonAd* ad = tslComingSoonAd_Create(false, -4.0f);
    ad->m_edge->m_pages[2]->clear_layers();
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

// The pause backdrop and figure on fixture animations: the belt's heights, the particles and the
// overlay's wrap from a seeded global generator, the glow through the particles, the poses, the
// figure's approach, the steam puffs, and the guards against unusable images, intervals and
// render targets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/front/pause/pause_decor.h"
#include "game/hud/effects.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/world_test_support.h"

namespace {

// The two colours differ so that a pixel tells which picture was drawn.
constexpr uint32_t kOverlayRgb = 0x3060C0;
constexpr uint32_t kBeltRgb = 0x808080;

// a_pages pages of a_layers layers, each an a_size square of one colour.
datakit::EdgeRawDoc sheet(int a_pages, int a_layers, uint16_t a_size, uint32_t a_rgb)
{
    datakit::EdgeRawDoc doc = effects_test::square_pages(std::vector<uint32_t>(size_t(a_pages), 1), a_size, a_rgb);
    // Every further layer is a copy of the page's first one, so all layers of a page look alike.
    for (datakit::EdgeRawPage& page : doc.pages)
        page.layers.resize(size_t(a_layers), page.layers[0]);
    return doc;
}

// Replaces the settings, the title script and the four animations the decorations read with small
// known ones, so each test can work out its expected numbers by hand. A test changes settings or
// files first and then makes its backdrop or figure. The fixture owns the backdrop in m_bd;
// figures live on the tests' stacks.
class PauseDecor : public effects_test::EffectScene {
protected:
    void SetUp() override
    {
        effects_test::EffectScene::SetUp();
        m_saved = tslParams_Pause;
        tslParams_Pause = {};
        // Four frames split the full height of 256 into even steps of 64, and the two closing
        // frames into steps of 128.
        tslParams_Pause.open_time = 4;
        tslParams_Pause.close_time = 2;
        tslParams_Pause.belt_center_y = 240;
        // With no fade-in time the overlay is at full alpha after the first step.
        tslParams_Pause.overlay_fadein_time = 0;
        tslParams_Pause.amavi_motion_rate_in = 0.5f;
        tslParams_Pause.yuge_interval = 45;
        tslParams_Pause.yuge_x = 30;
        tslParams_Pause.yuge_y = 100;
        tslGameFlags_Reset();
        // Reseeded for each test; the particle test relies on this seed to make the same backdrop
        // twice.
        qrand_init(&g_qrand, 1234);
        // Speed 0 keeps the overlay still unless a test asks for movement.
        Title(0.0f);
        Shared(15, sheet(1, 1, 256, kOverlayRgb));
        Shared(78, sheet(13, 1, 256, kBeltRgb));
        // Four pages allow pose 3, and two layers serve both expressions.
        Shared(94, sheet(4, 2, 32, 0xFFFFFF));
        Shared(22, sheet(1, 1, 16, 0xFFFFFF));
    }
    void TearDown() override
    {
        // m_bd is still null in tests that make only a figure, so the release gets null there.
        tslPauseBackdrop_Release(m_bd);
        tslParams_Pause = m_saved;
        tslGameFlags_Reset();
        effects_test::EffectScene::TearDown();
    }
    void Title(float a_speed)
    {
        write({core_test::loose("title.luabin", "overlay_speed_x = " + std::to_string(a_speed))});
        // Without this the next reading could still get the speed of the script written before.
        tslData_ClearLuabinCache();
    }
    void Shared(int32_t a_id, const datakit::EdgeRawDoc& a_doc)
    {
        write({{effects_test::shared_file(a_id), datakit::edge2_file(a_doc), false}});
        // Drops the cached animations so that the next lookup reads the file just written.
        tslEdgeRes_Clear();
    }
    tslPauseBackdrop* Backdrop()
    {
        // Frees the previous backdrop, so a test can call this once per case and only the last one
        // is left for TearDown.
        tslPauseBackdrop_Release(m_bd);
        m_bd = tslPauseBackdrop_Create();
        return m_bd;
    }
    void StepBackdrop(int a_frames)
    {
        for (int i = 0; i < a_frames; ++i)
            tslPauseBackdrop_Step(m_bd);
    }

    TestWorld m_world;
    tslParamsPause m_saved;
    tslPauseBackdrop* m_bd = nullptr;
};

TEST_F(PauseDecor, BeltOpensAndClosesOverItsTimes)
{
    Backdrop();
    std::vector<int32_t> heights;
    for (int i = 0; i < 5; ++i) {
        StepBackdrop(1);
        heights.push_back(m_bd->beltHeight);
    }
    // A sixth frame at rest, so the closing starts from a belt that has stood fully open.
    StepBackdrop(1);
    tslPauseBackdrop_StartClose(m_bd); // close_time 2 from the full height
    for (int i = 0; i < 3; ++i) {
        StepBackdrop(1);
        heights.push_back(m_bd->beltHeight);
    }
    // Opening gives 256 * frame / 4 and then stays at 256. Closing runs from 256 over two frames,
    // 128 and 0, and stays at 0.
    EXPECT_EQ(heights, (std::vector<int32_t>{64, 128, 192, 256, 256, 128, 0, 0}));
}

TEST_F(PauseDecor, BeltCoversItsHeightCentredAndNothingAtZero)
{
    Backdrop();
    struct Case {
        int32_t height;
        int top, bottom; // darkened rows, bottom exclusive
    };
    // With the centre at 240, a height of 256 covers 240 - 128 = 112 up to 368, and a height of 64
    // covers 208 up to 272. At height 0 top and bottom meet, so no row counts as dark.
    for (const Case& c : {Case{256, 112, 368}, Case{64, 208, 272}, Case{0, 240, 240}}) {
        qvideo_open_scene(g_qvideo);
        fill(0xFFFFFFFFu);
        m_bd->beltHeight = c.height;
        tslPauseBackdrop_DrawBelt(m_bd);
        qvideo_close_scene(g_qvideo);
        // The rows just outside and just inside each edge, where an error of one pixel would show.
        for (int y : {c.top - 1, c.top, c.bottom - 1, c.bottom}) {
            const bool dark = y >= c.top && y < c.bottom;
            for (int x : {0, 639})
                EXPECT_EQ(pixel(x, y) & 0xFFFFFF, dark ? kBeltRgb : 0xFFFFFFu)
                    << "height " << c.height << " at " << x << "," << y;
        }
    }
}

TEST_F(PauseDecor, ParticlesComeFromTheGlobalGeneratorAndWrap)
{
    const int32_t draws = g_qrand.m_draws;
    Backdrop();
    // Four draws for each of the 30 particles, 120 in all. An extra or missing draw would shift
    // everything that later uses the global generator.
    EXPECT_EQ(g_qrand.m_draws - draws, 4 * kPauseParticleCount);
    // Back to the seed SetUp used, so the second backdrop must repeat the first.
    qrand_init(&g_qrand, 1234);
    tslPauseBackdrop* again = tslPauseBackdrop_Create();
    for (int i = 0; i < kPauseParticleCount; ++i) {
        const tslPauseParticle& p = m_bd->particles[i];
        EXPECT_EQ(p.x, again->particles[i].x);
        EXPECT_EQ(p.scale, again->particles[i].scale);
        // Particles start at or left of the screen's left edge and drift in from there.
        EXPECT_TRUE(p.x >= -1280.0f && p.x <= 0.0f && p.y >= 0.0f && p.y <= 480.0f) << i;
        EXPECT_TRUE(p.speed >= 0.5f && p.speed <= 5.0f && p.scale >= 0.39f && p.scale <= 2.01f) << i;
    }
    tslPauseBackdrop_Release(again);

    // The wrap comes only beyond 1280: 1279 + 1 = 1280 stays, while 1279 + 1.5 = 1280.5 goes back
    // by 1920 to -639.5. One frame later the first particle reaches 1281 and wraps to -639.
    m_bd->particles[0] = {1279.0f, 10.0f, 1.0f, 1.0f};
    m_bd->particles[1] = {1279.0f, 10.0f, 1.5f, 1.0f};
    StepBackdrop(1);
    EXPECT_EQ(m_bd->particles[0].x, 1280.0f);
    EXPECT_EQ(m_bd->particles[1].x, 1280.5f - 1920.0f);
    StepBackdrop(1);
    EXPECT_EQ(m_bd->particles[0].x, 1281.0f - 1920.0f);
}

// Each step adds the speed and then brings the position back by multiples of the covering width.
// For a 256 wide picture that is 768: -640 - 200 = -840 becomes -72, and -10 + 20 = 10 becomes
// -758. For a 64 wide one it is 640, so -3 + 5 = 2 becomes -638. A position such as -701 is
// already in range and stays.
TEST_F(PauseDecor, OverlayWrapsByWholeTilesCoveringTheScreen)
{
    struct Case {
        uint16_t width;
        float speed, from, to;
    };
    // 256 wide: three tiles (768) cover the screen; 640 wide: one. However fast the overlay
    // scrolls, it comes back within them in one step.
    for (const Case& c :
         {Case{256, -200.0f, -640.0f, -72.0f}, Case{256, 20.0f, -10.0f, -758.0f}, Case{256, -1.0f, -700.0f, -701.0f},
          Case{64, 5.0f, -3.0f, -638.0f}, Case{256, -1.0e6f, -640.0f, -704.0f}, Case{256, -3.0e38f, -640.0f, -512.0f},
          Case{256, 3.0e38f, -640.0f, -256.0f}}) {
        Shared(15, sheet(1, 1, c.width, kOverlayRgb));
        Title(c.speed);
        Backdrop();
        m_bd->overlayX = c.from;
        StepBackdrop(1);
        // Exact comparison is meant: in the huge cases the step must reach the range at once,
        // since adding 768 to a float near 3e38 would not change it and a loop doing so would
        // never end.
        EXPECT_EQ(m_bd->overlayX, c.to) << c.width << " " << c.from;
    }
}

TEST_F(PauseDecor, TheOverlayShowsOnlyWhereParticlesGlow)
{
    QTex* sprite = make_tex(8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    Backdrop();
    for (tslPauseParticle& p : m_bd->particles)
        p = {-2000.0f, 0.0f, 0.0f, 1.0f};
    m_bd->particles[0] = {100.0f, 100.0f, 0.0f, 1.0f};
    m_bd->particleSprite = sprite;
    StepBackdrop(1); // the fade (no fade-in time) is up at once
    ASSERT_EQ(m_bd->overlayFade.m_current, 255);
    qvideo_open_scene(g_qvideo);
    fill(0xFF000000u);
    tslPauseBackdrop_DrawOverlay(m_bd);
    qvideo_close_scene(g_qvideo);
    // Under the particle the overlay shows in its own colour; away from it the black background is
    // untouched.
    EXPECT_EQ(pixel(100, 100) & 0xFFFFFF, kOverlayRgb);
    EXPECT_EQ(pixel(300, 300) & 0xFFFFFF, 0u);
    EXPECT_TRUE(g_rendertarget_stack.empty());
    qref_release(sprite);
}

TEST_F(PauseDecor, AnUnusableOverlayIsNeitherDrawnNorWrappedAndSaidOnce)
{
    Title(30.0f);
    struct Case {
        const char* what;
        QImg* image;
    };
    // All three images are made before the loop starts; each is released by the test at the end of
    // its own case.
    for (const Case& c : {Case{"missing", nullptr}, Case{"a memory picture", QPic::create(64, 64, 0)},
                          Case{"an empty texture", new QTex}}) {
        Backdrop();
        QEdgeLayer* layer = m_bd->overlay->m_pages[0]->m_layers[0];
        // The animation's own picture is put back before the next backdrop is made, because the
        // swapped one is released by the test.
        QImg* const original = layer->m_img;
        layer->m_img = c.image;
        const int32_t reports = gfx_test::report_count();
        m_bd->overlayX = -20.0f;
        StepBackdrop(2);
        // -20 + 30 + 30 = 40. With a usable 256 wide picture the first step would already have
        // wrapped 10 to -758; without a width the position just runs on.
        EXPECT_EQ(m_bd->overlayX, 40.0f) << c.what;
        qvideo_open_scene(g_qvideo);
        fill(0xFF000000u);
        tslPauseBackdrop_DrawOverlay(m_bd);
        qvideo_close_scene(g_qvideo);
        // Two steps and a drawing meet the bad image, yet only one report is made. Each new
        // backdrop starts with its flag clear, so every case reports once.
        EXPECT_EQ(gfx_test::report_count(), reports + 1) << c.what;
        EXPECT_EQ(pixel(320, 240), 0xFF000000u) << c.what;
        layer->m_img = original;
        if (c.image)
            c.image->release();
    }
}

TEST_F(PauseDecor, WithoutTheTargetsSurfaceTheGlowIsSkippedAndSaidOnce)
{
    // A device that only makes square textures cannot make the 640 x 480 target.
    plat::DeviceCaps caps;
    dev()->get_device_caps(&caps);
    caps.texture_caps |= plat::texture_caps::square_only;
    dev()->set_caps(caps);
    // Made after the device's limits are changed, so its target meets them from the start.
    Backdrop();
    StepBackdrop(1);
    const int32_t reports = gfx_test::report_count();
    const size_t world_depth = g_world_stack->depth();
    qvideo_open_scene(g_qvideo);
    fill(0xFF000000u);
    tslPauseBackdrop_DrawOverlay(m_bd);
    tslPauseBackdrop_DrawOverlay(m_bd);
    qvideo_close_scene(g_qvideo);
    // The second drawing fails just as the first but stays silent.
    EXPECT_EQ(gfx_test::report_count(), reports + 1);
    EXPECT_TRUE(g_rendertarget_stack.empty());
    // The skipped drawing must leave the world and target stacks as it found them, or everything
    // drawn later would be misplaced.
    EXPECT_EQ(g_world_stack->depth(), world_depth);
    EXPECT_EQ(pixel(320, 240), 0xFF000000u);
}

TEST_F(PauseDecor, ThePoseFollowsTheCostumeTheCoffeeChanceAndThePageCount)
{
    struct Case {
        int32_t costume, caffe, pages;
        int32_t lo, hi; // the pose lies in [lo, hi]
    };
    // Costume 2 wins even over a coffee chance of 100. Otherwise 100 gives pose 0, and 0 gives a
    // random pose from 1 to pages - 2: 1 or 2 with four pages, only 1 with three. With two pages
    // or fewer that range is empty and the pose falls back to 0.
    for (const Case& c : {Case{2, 100, 4, 3, 3}, Case{0, 100, 4, 0, 0}, Case{0, 0, 4, 1, 2}, Case{0, 0, 3, 1, 1},
                          Case{0, 0, 2, 0, 0}, Case{0, 0, 1, 0, 0}}) {
        Shared(94, sheet(c.pages, 2, 32, 0xFFFFFF));
        tslGameFlags[15] = c.costume;
        tslParams_Pause.amavi_caffe_percent = c.caffe;
        // Repeated because the pose is random; one figure could land in the range by luck.
        for (int i = 0; i < 20; ++i) {
            CPauseAmavi figure;
            EXPECT_TRUE(figure.pose >= c.lo && figure.pose <= c.hi)
                << "costume " << c.costume << " caffe " << c.caffe << " pages " << c.pages << ": " << figure.pose;
        }
    }
}

// The coffee pose comes when the engine generator's draw out of 100 lies below the percentage:
// with the percentage at the draw itself, the next draw picks one of the random poses instead.
TEST_F(PauseDecor, TheCoffeePoseComesWhenTheDrawOutOf100IsBelowThePercent)
{
    Shared(94, sheet(6, 2, 32, 0xFFFFFF));
    tslGameFlags[15] = 0;
    for (int i = 0; i < 20; ++i) {
        const QRandom start = g_qrand;
        // Draws ahead on a copy, in the constructor's order, to learn its numbers without moving
        // the global generator.
        QRandom copy = start;
        const int32_t draw = qrand_int(&copy, 100);
        const int32_t randomPose = 1 + qrand_int(&copy, 4);
        // For a draw of 37, a percentage of 37 is not above it and gives a random pose, while 38
        // gives the coffee pose.
        for (const int32_t percent : {draw, draw + 1}) {
            SCOPED_TRACE(testing::Message() << "draw " << draw << " percent " << percent);
            // Both percentages must meet the same draw, so the generator is put back before each
            // figure.
            g_qrand = start;
            tslParams_Pause.amavi_caffe_percent = percent;
            CPauseAmavi figure;
            EXPECT_EQ(figure.pose, percent > draw ? 0 : randomPose);
        }
    }
}

TEST_F(PauseDecor, TheFigureApproachesItsTargetAndSnapsWithinOnePixel)
{
    tslParams_Pause.amavi_x0 = 0;
    tslParams_Pause.amavi_x1 = 10;
    tslParams_Pause.amavi_y0 = 50;
    tslParams_Pause.amavi_y1 = 47;
    CPauseAmavi figure;
    EXPECT_EQ(figure.x, 0.0f);
    EXPECT_EQ(figure.y, 50.0f);
    std::vector<float> xs, ys;
    for (int i = 0; i < 5; ++i) {
        figure.Step();
        xs.push_back(figure.x);
        ys.push_back(figure.y);
    }
    // Each step covers half the remaining way and then snaps if less than a pixel is left: 8.75
    // would go to 9.375, which is 0.625 short, so it becomes 10.
    EXPECT_EQ(xs, (std::vector<float>{5.0f, 7.5f, 8.75f, 10.0f, 10.0f}));
    // Each axis snaps on its own: 48.5 would go to 47.75 and becomes 47 two frames before x
    // arrives.
    EXPECT_EQ(ys, (std::vector<float>{48.5f, 47.0f, 47.0f, 47.0f, 47.0f}));
}

TEST_F(PauseDecor, SteamPuffsRiseDriftAndVanishAfterSixtyFrames)
{
    tslParams_Pause.amavi_caffe_percent = 100;
    // Longer than the test runs, so only the first frame's puff is ever in the list.
    tslParams_Pause.yuge_interval = 1000;
    CPauseAmavi figure;
    ASSERT_EQ(figure.pose, 0);
    figure.Step();
    ASSERT_EQ(figure.puffs.size(), 1u);
    tslCEff2* puff = figure.puffs.front();
    EXPECT_TRUE(puff->m_flags & TSL_CHARA_SCREEN_SPACE);
    EXPECT_LE(std::fabs(puff->m_vel.x), 0.1f);
    // A puff already moves in the step that makes it, so it is 0.4 above its starting point of
    // 100.
    EXPECT_FLOAT_EQ(puff->m_pos.y, 100.0f - 0.4f);
    EXPECT_FLOAT_EQ(puff->m_pos.x, 30.0f + puff->m_vel.x);
    for (int i = 1; i < 60; ++i)
        figure.Step();
    // After 60 steps the puff is fully transparent but still listed; the 61st step removes it,
    // after which the pointer must not be used.
    ASSERT_EQ(figure.puffs.size(), 1u);
    EXPECT_NEAR(puff->m_pos.y, 100.0f - 0.4f * 60.0f, 1e-3f);
    EXPECT_EQ(puff->GetAlpha(), 0);
    figure.Step();
    EXPECT_TRUE(figure.puffs.empty());
}

TEST_F(PauseDecor, SteamComesEveryIntervalInTheCoffeePoseOnly)
{
    struct Case {
        int32_t pose, interval;
        size_t puffs; // after 50 frames
    };
    // Puffs come on frames 0, 20 and 40 for an interval of 20. An interval of 1 gives 50, none of
    // them gone yet because a puff outlives the 50 frames. Zero and negative intervals give none.
    for (const Case& c : {Case{0, 20, 3}, Case{0, 1, 50}, Case{1, 20, 0}, Case{0, 0, 0}, Case{0, -5, 0}}) {
        tslParams_Pause.yuge_interval = c.interval;
        CPauseAmavi figure;
        // Set after construction, so the case's pose replaces whichever one the constructor chose.
        figure.pose = c.pose;
        for (int i = 0; i < 50; ++i)
            figure.Step();
        EXPECT_EQ(figure.puffs.size(), c.puffs) << "pose " << c.pose << " interval " << c.interval;
    }
}

} // namespace

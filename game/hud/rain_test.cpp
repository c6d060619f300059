// Rain: the spawner's drops per frame by rate, the rate's fade and the layers' removal, the
// ignored rates, the pre-warm, the drops' path across the screen, and one frame of rain against
// its golden image. The layers live in a headless world's character manager.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "engine/app/random.h"
#include "game/hud/hud_test_support.h"
#include "game/hud/rain.h"
#include "game/stage/world_test_support.h"

namespace {

using hud_test::HudVideoTest;

constexpr int32_t kDrawLayers[3] = {4, 5, 23};

class Rain : public HudVideoTest {
protected:
    void SetUp() override
    {
        HudVideoTest::SetUp();
        g_rain = tslRainState{};
        qrand_init(&g_qrand, 77);
        m_world = std::make_unique<TestWorld>();
    }
    void TearDown() override
    {
        m_world.reset();
        g_rain = tslRainState{};
        HudVideoTest::TearDown();
    }

    // The live layer of the draw layer, or null (never creates one).
    static CRains* layer(int32_t a_drawLayer)
    {
        for (int i = 0; i < 3; ++i)
            if (kDrawLayers[i] == a_drawLayer) {
                auto* c = dynamic_cast<CRains*>(tslChara_FindById(g_rain.layerIds[i]));
                return tslChara_IsKilled(c) || c->m_drawLayer != a_drawLayer ? nullptr : c;
            }
        return nullptr;
    }
    static int32_t drops()
    {
        int32_t n = 0;
        for (int32_t l : kDrawLayers)
            if (CRains* r = layer(l))
                n += r->m_dropCount;
        return n;
    }
    static int32_t layers()
    {
        int32_t n = 0;
        for (int32_t l : kDrawLayers)
            n += layer(l) != nullptr;
        return n;
    }
    // One stage frame while rain is on: the rate tween, the spawner, the layers' step (update
    // group 3) and the end of the tick.
    void frame()
    {
        g_rain.rate.step();
        tslRain_Step(false);
        tslStage_StepUpdateGroup(3);
        m_world->Step();
    }

    std::unique_ptr<TestWorld> m_world;
};

TEST_F(Rain, LayersAreCreatedOnDemandOnceEach)
{
    struct Case {
        int32_t drawLayer;
        int32_t alpha;
        float speed;
    };
    for (const Case& c : {Case{4, 30, 4.0f}, Case{5, 60, 12.0f}, Case{23, 90, 20.0f}}) {
        CRains* r = tslRain_GetLayer(c.drawLayer);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(tslRain_GetLayer(c.drawLayer), r) << "a queued layer is found again";
        EXPECT_EQ(r->m_drawLayer, c.drawLayer);
        EXPECT_EQ(r->m_alpha, c.alpha);
        EXPECT_FLOAT_EQ(r->m_baseSpeed, c.speed);
        EXPECT_EQ(r->m_type, 36);
        EXPECT_EQ(r->m_collGroup, 7);
        EXPECT_EQ(r->m_updateGroup, 3);
        EXPECT_EQ(r->m_flags, TSL_CHARA_MAP_BOUND | TSL_CHARA_SCREEN_SPACE);
        EXPECT_EQ(r->m_idle, 60);
    }
    EXPECT_EQ(m_world->m_manager.m_pending.size(), 3u);
    for (int32_t other : {0, 3, 6, 22, 24, -1})
        EXPECT_EQ(tslRain_GetLayer(other), nullptr) << other;
    // A killed layer is replaced by a new one.
    CRains* old = tslRain_GetLayer(5);
    old->Kill();
    CRains* fresh = tslRain_GetLayer(5);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->m_drawLayer, 5);
}

TEST_F(Rain, DropsPerFrameFollowTheRate)
{
    // 180 drops a second owe 3000 thousandths a frame: exactly three drops, never a fourth.
    tslRain_SetRate(180, 0);
    for (int f = 1; f <= 15; ++f) { // the fastest drops leave the screen after 16 frames
        frame();
        ASSERT_EQ(drops(), 3 * f) << f;
        ASSERT_EQ(g_rain.accumulator, 0);
    }
    // 30 a second owe 500 a frame: a drop on the first frame by chance (the accumulator is then
    // paid back to 0 by the second), else one on the second: one drop every two frames.
    m_world.reset();
    m_world = std::make_unique<TestWorld>();
    g_rain = tslRainState{};
    tslRain_SetRate(30, 0);
    int32_t early = 0;
    for (int pair = 1; pair <= 40; ++pair) {
        tslRain_Step(false);
        if (g_rain.accumulator == -500) {
            ++early;
            EXPECT_EQ(drops(), pair);
        } else {
            ASSERT_EQ(g_rain.accumulator, 500);
            EXPECT_EQ(drops(), pair - 1);
        }
        tslRain_Step(false);
        ASSERT_EQ(g_rain.accumulator, 0);
        ASSERT_EQ(drops(), pair);
    }
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 40);
}

TEST_F(Rain, RatesAboveTheLimitAreIgnored)
{
    struct Case {
        uint32_t rate;
        int32_t seconds;
        int32_t current; // right after the call
        int32_t accumulator;
    };
    const Case cases[] = {
        {6001, 0, 100, 700}, {0xFFFFFFFFu, 0, 100, 700}, {6000, 0, 6000, 0},       {0, 0, 0, 0},
        {200, 1, 100, 0},    {200, -3, 200, 0},          {200, INT32_MAX, 100, 0},
    };
    for (const Case& c : cases) {
        g_rain.rate.start(100, 0);
        g_rain.accumulator = 700;
        tslRain_SetRate(c.rate, c.seconds);
        EXPECT_EQ(g_rain.rate.m_current, c.current) << c.rate;
        EXPECT_EQ(g_rain.accumulator, c.accumulator) << c.rate;
        if (c.seconds == INT32_MAX) {
            EXPECT_EQ(g_rain.rate.m_total, INT32_MAX);
        }
    }
}

TEST_F(Rain, LayersLeaveSixtyOneFramesAfterTheirLastDrop)
{
    CRains layer(5, 60, 12.0f);
    layer.m_drops.push_back({100.0f, 470.0f, -2.0f, 20.0f, 0.0f});
    layer.m_dropCount = 1;
    int killed_at = 0;
    for (int f = 1; f <= 100 && !killed_at; ++f) {
        layer.Step();
        EXPECT_EQ(layer.m_dropCount, 0);
        if (layer.m_flags & TSL_CHARA_KILLED)
            killed_at = f;
    }
    EXPECT_EQ(killed_at, 61);

    // A fade to 0 over 2 seconds: 120 frames of falling rates, then the drops fall out and every
    // layer removes itself.
    tslRain_SetRate(180, 0);
    for (int f = 0; f < 10; ++f)
        frame();
    tslRain_SetRate(0, 2);
    for (int f = 1; f <= 120; ++f) {
        frame();
        if (f == 60) {
            EXPECT_EQ(g_rain.rate.m_current, 90);
        }
    }
    EXPECT_EQ(g_rain.rate.m_current, 0);
    const int32_t after_fade = drops();
    frame();
    EXPECT_LE(drops(), after_fade) << "no new drops at rate 0";
    int gone = 0;
    for (int f = 0; f < 400 && layers() > 0; ++f, ++gone)
        frame();
    EXPECT_EQ(layers(), 0);
    EXPECT_TRUE(m_world->m_manager.m_active.empty());
}

TEST_F(Rain, PrewarmPlacesTwentyFramesOfDropsOnTheScreen)
{
    tslRain_SetRate(180, 0);
    tslRain_Prewarm();
    EXPECT_EQ(layers(), 0) << "only while rain is on";
    g_rain.on = 1;
    tslRain_Prewarm();
    // The map change dropped every layer: the pre-warm makes them again.
    EXPECT_EQ(layers(), 3);
    EXPECT_EQ(drops(), 60);
    EXPECT_EQ(g_rain.accumulator, 0);
    for (int32_t l : kDrawLayers)
        for (const CRains::Drop& d : layer(l)->m_drops) {
            EXPECT_GE(d.x, 0.0f);
            EXPECT_LT(d.x, 640.0f);
            EXPECT_GE(d.y, 0.0f);
            EXPECT_LT(d.y, 480.0f);
            EXPECT_FLOAT_EQ(d.x, std::floor(d.x));
            EXPECT_FLOAT_EQ(d.y, std::floor(d.y));
        }
}

TEST_F(Rain, DropsEnterAlongTheTopAndSlantLeft)
{
    CRains* r = tslRain_GetLayer(23);
    float max_x = 0.0f;
    for (int i = 0; i < 3000; ++i)
        tslRain_SpawnDrop(false);
    for (int32_t l : kDrawLayers) {
        CRains* one = layer(l);
        ASSERT_NE(one, nullptr);
        for (const CRains::Drop& d : one->m_drops) {
            EXPECT_EQ(d.y, 0.0f);
            EXPECT_GE(d.x, 0.0f);
            EXPECT_LE(d.x, 736.0f);
            max_x = std::max(max_x, d.x);
            EXPECT_GE(d.vy, one->m_baseSpeed * 0.5f);
            EXPECT_LE(d.vy, one->m_baseSpeed * 1.5f);
            EXPECT_FLOAT_EQ(d.vx, -0.2f * d.vy);
            EXPECT_FLOAT_EQ(d.angle, std::atan2(d.vy, d.vx) + 3.14159f);
        }
    }
    EXPECT_GT(max_x, 700.0f);
    // A drop entering at the right end leaves the bottom near the right edge of the screen.
    r->m_drops.clear();
    r->m_drops.push_back({736.0f, 0.0f, -4.0f, 20.0f, 0.0f});
    r->m_dropCount = 1;
    float last_x = 0.0f;
    while (r->m_dropCount > 0) {
        last_x = r->m_drops.front().x;
        r->Step();
    }
    EXPECT_NEAR(last_x, 640.0f, 4.0f);
}

#ifdef TSL_GOLDEN_DIR
TEST_F(Rain, FrameMatchesGolden)
{
    // Shared animation 3, page 4: a soft horizontal streak in the middle of a 256 x 256 picture.
    std::vector<hud_test::PageArt> pages(5, hud_test::PageArt{8, 8, [](int, int) -> uint8_t { return 0; }});
    pages[4] = hud_test::PageArt{256, 256, [](int x, int y) -> uint8_t {
                                     if (y < 124 || y >= 131 || x < 120 || x >= 142)
                                         return 0;
                                     return static_cast<uint8_t>(255 - std::abs(x - 131) * 14 - std::abs(y - 127) * 20);
                                 }};
    write({{"effect10.edgex", hud_test::edge_file(pages), false}});
    tslRain_SetRate(300, 0);
    g_rain.on = 1;
    tslRain_Prewarm();
    for (int f = 0; f < 8; ++f)
        frame();
    fill(0xFF101828);
    for (int32_t l : kDrawLayers)
        if (CRains* r = layer(l))
            r->Draw();
    gfx_test::expect_golden(target(), "hud_rain_frame.png");
}
#endif

} // namespace

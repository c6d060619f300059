#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "engine/script/lua_value.h"
#include "game/hud/effects_test_support.h"
#include "game/hud/gauge_rings.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace {

using effects_test::EffectScene;

// Shared animation 23 as a 32 x 8 picture whose red rises across it under a constant alpha, so
// that the flash texture's alpha can be told from the source's.
std::vector<uint8_t> red_ramp_anim()
{
    datakit::QedgDoc doc;
    datakit::QedgPage page;
    page.width = 32;
    page.height = 8;
    datakit::QedgLayer layer;
    layer.name = "flash";
    layer.image = datakit::img1_blank(32, 8, 0);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            uint8_t* p = &layer.image.rows[(y * 32 + x) * 4];
            p[0] = 0x22;
            p[1] = 0x11;
            p[2] = static_cast<uint8_t>(x * 8 + y);
            p[3] = 0x80;
        }
    page.layers.push_back(layer);
    doc.pages.push_back(page);
    return datakit::qedg_file(doc);
}

using EffectResources = EffectScene;

TEST_F(EffectResources, LoadHoldsTheLuaStateTheAdditiveCutinAndTheRedAsFlashAlpha)
{
    write({{effects_test::shared_file(23), red_ramp_anim(), false}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tslEffect_LoadResources();
        QLua* lua = tslEffect_GetLua();
        ASSERT_NE(lua, nullptr);
        EXPECT_FLOAT_EQ(qlua::getglobal_float(lua->state(), "muzp_s"), 0.5f);
        QAni* cutin = tslEffect_GetCutinAni();
        ASSERT_NE(cutin, nullptr);
        ASSERT_EQ(cutin->page_count(), 2);
        for (QAniPage* page : cutin->m_pages)
            EXPECT_EQ(page->m_blend, 3);
        EXPECT_EQ(cutin->m_facing, 0);
        QTex* flash = tslEffect_GetFlashTexture();
        ASSERT_NE(flash, nullptr);
        ASSERT_EQ(flash->getwidth(), 32);
        ASSERT_EQ(flash->getheight(), 8);
        for (int32_t y = 0; y < 8; ++y) {
            uint32_t row[32];
            QImg::getline(flash, y, row, sizeof row);
            for (uint32_t x = 0; x < 32; ++x)
                ASSERT_EQ(row[x], (x * 8 + static_cast<uint32_t>(y)) << 24) << x << "," << y;
        }

        // Release lets go of every resource: what a holder kept is its own alone.
        lua->addref();
        cutin->addref();
        flash->addref();
        tslEffect_ReleaseResources();
        EXPECT_EQ(tslEffect_GetLua(), nullptr);
        EXPECT_EQ(tslEffect_GetCutinAni(), nullptr);
        EXPECT_EQ(tslEffect_GetFlashTexture(), nullptr);
        EXPECT_EQ(lua->refcount(), 1);
        EXPECT_EQ(cutin->refcount(), 1);
        EXPECT_EQ(flash->refcount(), 1);
        lua->release();
        cutin->release();
        flash->release();
        tslEffect_ReleaseResources(); // twice is harmless
    }
}

// Without a first image of shared animation 23 there is no flash: one report, nothing drawn.
TEST_F(EffectResources, AMissingFlashImageLeavesTheFlashEmpty)
{
    datakit::QedgDoc doc;
    doc.pages.push_back(datakit::QedgPage{"empty", false, 8, 8, 1, 0xFFFFFFFF, {}});
    write({{effects_test::shared_file(23), datakit::qedg_file(doc), false}});
    lua_test::ReportWatch reports;
    tslEffect_LoadResources();
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(tslEffect_GetFlashTexture(), nullptr);
    EXPECT_NE(tslEffect_GetCutinAni(), nullptr);
    fill(0xFF000000);
    qvideo_open_scene(g_qvideo);
    tslEffect_DrawScreenFlash(255);
    tslEffect_DrawEffect04Additive();
    qvideo_close_scene(g_qvideo);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
}

// The effect drawing switch silences the title's rays (shared animation 23); the item stand's
// glow (shared animation 6) does not honour it.
TEST_F(EffectResources, SuppressedEffectsDrawNothing)
{
    struct Case {
        const char* what;
        void (*draw)();
        bool suppressed;
        bool drawn;
    };
    const Case cases[] = {
        {"rays", tslEffect_DrawEffect04Additive, false, true},
        {"rays", tslEffect_DrawEffect04Additive, true, false},
        {"stand glow", tslEffect_DrawEffect05Additive, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << (c.suppressed ? " suppressed" : ""));
        g_effectsSuppressed = c.suppressed;
        g_color = 0xFFFFFFFF;
        g_specular = 0;
        const uint64_t before = qvideo_draw_calls();
        c.draw();
        EXPECT_EQ(qvideo_draw_calls() > before, c.drawn);
    }
    g_effectsSuppressed = false;
}

// A frame of every effect these tests know, drawn by the stage's layer drawing.
class HitEffectFrame : public EffectScene {
protected:
    void SetUp() override
    {
        EffectScene::SetUp();
        tslParamsEffect& p = tslParams_Effect;
        p.DAM_TIME = 10;
        p.DAM_SCALING_START = 2.0f;
        p.DAM_SCALING_END = 1.0f;
        p.DAM_SCALING_X = 1.5f;
        p.DAM_SCALING_Y = 1.0f;
        p.DEAD_PAGE = 0;
        p.DEAD_TIME = 20;
        p.DEAD_SCALING = 1.0f;
        p.DEAD_SCALING_ADD = 0.1f;
        p.HITEFF_TIME = 8;
        p.HITEFF_SCALING_START = 1.0f;
        p.HITEFF_SCALING_END = 2.0f;
        p.ITEMGET_TIME = 8;
        p.ITEMGET_SCALING_START = 1.0f;
        p.ITEMGET_SCALING_END = 2.0f;
        p.SHOTSPARK_TIME = 20;
        p.SHOTSPARK_BOUNCE = 1;
        p.SHOTSPARK_GRAV = 0.2f;
        p.SHOTSPARK_SCALING = 1.5f;
    }

    std::vector<uint32_t> frame()
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < 480; ++y)
            out.insert(out.end(), target()->row32(static_cast<uint32_t>(y)),
                       target()->row32(static_cast<uint32_t>(y)) + 640);
        return out;
    }

    void draw_world()
    {
        fill(0xFF000000);
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(0, 30);
        qvideo_close_scene(g_qvideo);
    }

    // Every effect of the frame, stepped 4 ticks from the same random seed.
    std::vector<uint32_t> run_scene()
    {
        qrand_init(&g_qrand, 1234);
        tslEffect_LoadResources();
        TestWorld world({{0, 420, 640, 420}});
        world.Join(tslEff2_CreateFade(60, 60, 0.5f, 2.0f, 1.0f, 1.0f));
        world.Join(tslEff2_CreateFlatFade(140, 60));
        tslCEff2* mirrored = world.Join(tslEff2_Create(10, 255, 220, 60, 64, 1.0f, 1.5f, 2.0f, 1.0f, 5, 0));
        mirrored->m_facing = -1;
        Held<TestChara> chara;
        chara->m_pos = {300, 60};
        world.Join(tslEff2_CreateAtChara(chara.p));
        world.Join(tslEff2_CreateOnChara(380, 60));
        world.Join(tslGaugeRing_CreateEffect(460, 60));
        world.Join(tslGaugeRing_CreateDownloadingEffect(540, 60));
        world.Join(tslDamageEffect_Create(60, 180));
        world.Join(tslDeadEffect_Create(140, 180, 1.0f, -0.5f));
        CBossDeadEffect_Create(260, 200);
        tslHitEffect_Create(380, 180);
        chara->m_pos = {460, 180};
        world.Join(tslItemGetEffect_Create(chara.p));
        world.Join(tslHitEffect_CreateShort(540, 180));
        tslSpark_SpawnRandom(12, 320, 400);
        world.Join(tslSpark_Create(100, 380, 45, 3));
        for (int i = 0; i < 4; ++i)
            world.Step();
        draw_world();
        // The screen flash at the bottom right.
        qvideo_open_scene(g_qvideo);
        g_world_stack->push();
        qvideo_translate(560, 400, 0);
        tslEffect_DrawScreenFlash(160);
        qvideo_pop_world();
        qvideo_close_scene(g_qvideo);
        tslEffect_ReleaseResources();
        return frame();
    }
};

TEST_F(HitEffectFrame, EveryEffectDrawsTheSameFrameEveryRun)
{
    const std::vector<uint32_t> first = run_scene();
    gfx_test::expect_golden(target(), "hud_effects_hits_frame.png");
    const std::vector<uint32_t> second = run_scene();
    EXPECT_TRUE(first == second);
}

// The hit flash, the item-get flash and the spark add their light to what lies behind them,
// whatever blending was set before: over grey each channel is the grey plus what the effect
// shows over black (at most 255).
TEST_F(HitEffectFrame, HitFlashesAndSparksAddToWhatLiesBehindThem)
{
    qrand_init(&g_qrand, 99);
    tslEffect_LoadResources();
    Held<TestChara> item;
    struct Case {
        const char* what;
        tslCChara* effect;
    };
    const Case cases[] = {
        {"hit flash", tslHitEffect_CreateShort(0, 0)},
        {"item-get flash", tslItemGetEffect_Create(item.p)},
        {"spark", tslSpark_Create(0, 0, 0, 0)},
    };
    const uint32_t grey = 0x40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t shown[2] = {};
        for (int over = 0; over < 2; ++over) {
            fill(over == 0 ? 0xFF000000u : 0xFF000000u | grey * 0x010101u);
            qvideo_open_scene(g_qvideo);
            g_world_stack->push();
            qvideo_translate(320, 240, 0);
            g_qvideo->setblend(1);
            c.effect->Draw();
            qvideo_pop_world();
            qvideo_close_scene(g_qvideo);
            shown[over] = pixel(320, 240);
        }
        ASSERT_NE(shown[0], 0xFF000000u);
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t alone = (shown[0] >> shift) & 0xFF;
            EXPECT_EQ((shown[1] >> shift) & 0xFF, std::min(alone + grey, 255u)) << "channel at bit " << shift;
        }
        c.effect->release();
    }
    tslEffect_ReleaseResources();
}

// A screen-space effect keeps its place on the screen as the camera moves; a world one moves.
TEST_F(HitEffectFrame, ScreenSpaceEffectsStayPutAsTheCameraMoves)
{
    TestWorld world;
    world.Join(tslGaugeRing_CreateEffect(100, 100));
    world.Join(tslEff2_Create(30, 255, 500, 300, 255, 1.0f, 1.0f, 1.0f, 1.0f, 6, -1));
    world.Step();
    draw_world();
    const std::vector<uint32_t> before = frame();
    world.m_stage.SetCamera(400, 240);
    draw_world();
    const std::vector<uint32_t> after = frame();
    auto at = [](const std::vector<uint32_t>& a_frame, int a_x, int a_y) { return a_frame[a_y * 640 + a_x]; };
    ASSERT_NE(at(before, 100, 100), 0xFF000000u);
    ASSERT_NE(at(before, 500, 300), 0xFF000000u);
    for (int dy = -20; dy <= 20; dy += 5)
        for (int dx = -20; dx <= 20; dx += 5) {
            EXPECT_EQ(at(after, 100 + dx, 100 + dy), at(before, 100 + dx, 100 + dy)) << dx << "," << dy;
            EXPECT_EQ(at(after, 420 + dx, 300 + dy), at(before, 500 + dx, 300 + dy)) << dx << "," << dy;
        }
    EXPECT_EQ(at(after, 500, 300), 0xFF000000u);
}

} // namespace

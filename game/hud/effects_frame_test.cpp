#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/script/lua_test_support.h"
#include "game/core/params.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

using effects_test::FixtureTree;

// Pages of an 8 x 8 picture, the left half of one colour and the right half of another, so that
// a mirrored picture shows.
datakit::EdgeRawDoc two_tone(int32_t a_pages, uint32_t a_left, uint32_t a_right)
{
    datakit::EdgeRawDoc doc
        = effects_test::square_pages(std::vector<uint32_t>(static_cast<size_t>(a_pages), 4), 8, a_left);
    doc.palettes[0][2] = a_right & 0xFFFFFFu;
    for (datakit::EdgeRawPage& page : doc.pages)
        for (size_t i = 0; i < page.layers[0].pixels.size(); ++i)
            page.layers[0].pixels[i] = (i % 8) < 4 ? 1 : 2;
    return doc;
}

class EffectFrame : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        m_saved = tslParams_Effect;
        tslParamsEffect& p = tslParams_Effect;
        p.TOUCHDOWN_TIME = 10;
        p.TOUCHDOWN_ALPHA = 160;
        p.TOUCHDOWN_SCALING = 1.0f;
        p.CSHOT_CLOUD_BACK_SCALING = 1.0f;
        p.CSHOT_CLOUD_FRONT_SCALING = 1.0f;
        p.MUZZLE_TIME = 4;
        p.MUZZLE_SCALING = 1.0f;
        p.CSHOT_TIME = 4;
        p.CSHOT_SCALING_START = 1.0f;
        p.CSHOT_SCALING_END = 2.0f;
        p.CSHOT_SCALING_X = 1.0f;
        p.CSHOT_SCALING_Y = 0.5f;
        p.CMUZZLE_RADIUS_MIN = 8;
        p.CMUZZLE_RADIUS_MAX = 24;
        p.CMUZZLE_ROTATE_DEG = 6.0f;
        p.NANO_AI_TIME = 4;
        p.NANO_AI_SCALE_ADD = 0.1f;
        m_tree = std::make_unique<FixtureTree>();
        m_tree->add_shared(1, two_tone(2, 0x800000, 0x008000));
        m_tree->add_shared(2, two_tone(3, 0x000080, 0x808000));
        m_tree->add_shared(5, two_tone(1, 0x800080, 0x008080));
        m_tree->add_shared(7, two_tone(2, 0x804000, 0x004080));
        m_tree->add_shared(8, two_tone(2, 0x408000, 0x800040));
        m_tree->add_shared(23, two_tone(1, 0xC0C0C0, 0x404040));
        m_tree->add_shared(24, two_tone(1, 0xFF0000, 0x0000FF));
        m_tree->add_shared(25, two_tone(1, 0x00FF00, 0xFF00FF));
        m_ls = lua_test::open_text("muzp_s = 1.0\nmuzp_c = 100\n"
                                   "function light() return 0, 0, 100, 1, 120, '0xFFFF8040', 0, 0, 0 end\n",
                                   "effect.lua");
        g_effectLuaState = m_ls;
    }
    void TearDown() override
    {
        g_effectLuaState = nullptr;
        lua_close(m_ls);
        m_tree.reset();
        tslParams_Effect = m_saved;
        VideoFixture::TearDown();
    }

    void begin(int32_t a_width, int32_t a_height)
    {
        make_video(static_cast<uint32_t>(a_width), static_cast<uint32_t>(a_height));
        dev()->begin_scene();
        qvideo_set_screen(a_width, a_height);
        fill(0xFF000000);
    }
    // Draws the character with the world origin at (x, y), as the stage does.
    static void draw_at(tslCChara* a_chara, float a_x, float a_y)
    {
        g_world_stack->push();
        qvideo_translate(a_x, a_y, 0.0f);
        a_chara->Draw();
        qvideo_pop_world();
    }
    // Every effect of the puffs, the guns and the trails, each in its own cell.
    std::vector<tslCChara*> make_all()
    {
        std::vector<tslCChara*> all;
        all.push_back(tslRingDust_Create(0, 0));
        all.push_back(tslTouchDownDust_Create(0, 0));
        all.push_back(tslShotBackCloud_Create(0, 0, 1));
        all.push_back(tslShotFrontCloud_Create(0, 0, 1));
        all.push_back(new tslCMuzzleEffect(1, 0, 0));
        all.push_back(new tslCChargeShotSonicEffect(-1, 0, 0, 30.0f));
        auto* glow = new tslCChargeMuzzleEffect(1, 0, 0, true);
        glow->m_scale = 1.5f;
        glow->m_rotation = 0.5f;
        all.push_back(glow);
        auto* ray = tslChargeRay_Create(0, 0, 0, 0, 0.1f);
        ray->m_vel = {4.0f, 2.0f};
        all.push_back(ray);
        all.push_back(new tslCRecoveryParticleEffect(0, 0));
        all.push_back(tslMuzzlePowder_Create(0, 0));
        tslAfterImageParams params;
        params.scale = 1.0f;
        params.life = 10;
        params.color = 0xC0FFFFFF;
        tslCChara source;
        source.m_facing = 1;
        all.push_back(CAfterImage_CreateFromChara(&source, tslEffect_FirstImage(24, 0), params));
        auto* nano = new tslCNano(0, 0, 1.0f);
        nano->m_particles[0] = {0.0f, 0.0f, 0.0f, 0.0f, 10, 10, -90, -90, 200, 1.0f, 1};
        nano->AddParticle(6.0f, 4.0f, -60, -60, 1.0f);
        all.push_back(nano);
        all.push_back(new tslCTitleMoyaLight(m_ls, "light"));
        return all;
    }

    tslParamsEffect m_saved;
    std::unique_ptr<FixtureTree> m_tree;
    lua_State* m_ls = nullptr;
};

TEST_F(EffectFrame, EveryEffectInOneFrame)
{
    begin(160, 96);
    qrand_init(&g_qrand, 3);
    std::vector<tslCChara*> all = make_all();
    // Two steps in (the light sixty: the middle of its period), so each shows a frame of its run.
    for (tslCChara* chara : all) {
        const int32_t steps = dynamic_cast<tslCTitleMoyaLight*>(chara) ? 60 : 2;
        for (int i = 0; i < steps; ++i)
            if (!dynamic_cast<tslCChargeMuzzleEffect*>(chara) && !dynamic_cast<tslCChargeRayEffect*>(chara))
                chara->Step();
    }
    for (size_t i = 0; i < all.size(); ++i)
        draw_at(all[i], 16.0f + 32.0f * static_cast<float>(i % 5), 16.0f + 32.0f * static_cast<float>(i / 5));
    dev()->end_scene();
    gfx_test::expect_golden(target(), "hud_effects_frame.png");
    for (tslCChara* chara : all)
        chara->release();
}

// A glow before its owner gives it a scale, and a ring of facing 0, are flattened to nothing.
TEST_F(EffectFrame, ScaleZeroGlowAndFacingZeroRingDrawNothing)
{
    begin(64, 64);
    tslCChargeMuzzleEffect glow(1, 0, 0, true);
    glow.m_rotation = 0.3f;
    tslCChargeShotSonicEffect ring(0, 0, 0, 45.0f);
    draw_at(&glow, 32.0f, 32.0f);
    draw_at(&ring, 32.0f, 32.0f);
    dev()->end_scene();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << ", " << y;
    // The same glow with a scale does show.
    glow.m_scale = 1.0f;
    dev()->begin_scene();
    draw_at(&glow, 32.0f, 32.0f);
    dev()->end_scene();
    EXPECT_NE(pixel(33, 33), 0xFF000000u);
}

// The stage's play generator serves only the powder's chance: no other effect of these draws
// from it, while they live or when they are made.
TEST_F(EffectFrame, OnlyThePowderChanceDrawsFromTheStageGenerator)
{
    TestWorld world;
    QRandom stage_rand;
    qrand_init(&stage_rand, 11);
    g_stageRand = &stage_rand;
    for (tslCChara* chara : make_all())
        world.Join(chara);
    tslEffect_SpawnDamageLandingBurst(0.0f, 0.0f);
    for (int i = 0; i < 40; ++i)
        world.Step();
    EXPECT_EQ(stage_rand.m_draws, 0);
    tslCMuzzlePowderEffect* powder = tslMuzzlePowder_SpawnRandom(0.0f, 0.0f);
    EXPECT_NE(powder, nullptr);
    EXPECT_EQ(stage_rand.m_draws, 2);
    qref_release(powder);
    g_stageRand = nullptr;
}

} // namespace

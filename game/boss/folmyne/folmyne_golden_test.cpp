// Folmyne on the sample data set: its animations hold what the boss plays, and drawn through the
// software device it matches golden images in the fight (two water rings, its ring raised and
// flashing, the eye, the flippers glowing and three bolts) and whitened by the death flash.
#include <gtest/gtest.h>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/folmyne/folmyne.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/orbit.h"

namespace {

#ifdef TSL_GOLDEN_DIR

class FolmyneOnSample : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        core_test::MountSampleData();
        qvideo_set_screen(640, 480);
        qrand_init(&g_qrand, 59);
        tslSettings_Load();
        fill(0xFF203040);
    }
    void TearDown() override
    {
        tslEdgeCache_Clear();
        tslEdgeRes_Clear();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }
    // The boss drawn with its origin at (x, y) of the target.
    static void DrawAt(CFolmyne* a_boss, float a_x, float a_y)
    {
        g_world_stack->push();
        qvideo_translate(a_x, a_y, 0.0f);
        a_boss->Draw();
        qvideo_pop_world();
    }
};

TEST_F(FolmyneOnSample, TheAnimationsHoldWhatTheBossPlays)
{
    CFolmyne boss(320, 300);
    EXPECT_EQ(boss.m_life, 3000);
    // The body idles in its first loop section and turns in the frames after it.
    QEdgePlayer& body = *boss.m_body;
    EXPECT_EQ(body.get_loop_index(body.m_frame, 1), 0);
    const int32_t loop = body.find_loop_start(1, 0);
    ASSERT_GE(loop, 0);
    body.setframe(loop);
    body.m_loop_start = loop;
    EXPECT_EQ(body.leave_loop(), 1);
    EXPECT_EQ(body.get_loop_index(body.m_frame, 1), -1);
    // The eye watches in loop sections and blinks between them.
    EXPECT_FALSE(tslFolmyneEye_IsOutsideLoop(&boss.m_eye));
    tslFolmyneEye_LeaveLoop(&boss.m_eye);
    EXPECT_TRUE(tslFolmyneEye_IsOutsideLoop(&boss.m_eye));
    // Four flipper positions; five wreck pieces, each a picture.
    EXPECT_EQ(boss.m_flippers->getframecount(), 4);
    ASSERT_EQ(boss.m_debrisAnim->m_pages.size(), 5u);
    for (const QEdgePage* page : boss.m_debrisAnim->m_pages)
        EXPECT_EQ(page->m_layers.size(), 1u);
}

TEST_F(FolmyneOnSample, FightingWithWatersRingEyeFlippersAndBoltsMatchesGolden)
{
    CFolmyne boss(320, 300);
    boss.SetDirection(-1);
    boss.m_state = 22;
    boss.m_phase1 = 0.7f;
    boss.m_phase2 = 1.3f;
    boss.m_glowAlpha.m_current = 255;
    boss.m_armAngle.m_current = 1.2f;
    boss.m_spinAngle = 0.6f;
    boss.m_tilt.m_current = 0.05f;
    boss.m_ringPage = true;
    tslFolmyneEye_Step(&boss.m_eye);
    boss.m_flippers->step();
    for (int32_t frames : {30, 10}) {
        boss.AddWater();
        for (int32_t i = 0; i < frames; ++i)
            tslWater_Step(boss.m_waters.back().get());
        boss.m_waters.back()->m_offsetX = -130;
        boss.m_waters.back()->m_offsetY = 120;
    }
    // Three bolts hanging from the lightning's origin, 260 long, at their slants.
    for (float degrees : {-20.0f, 5.0f, 25.0f}) {
        tslLightningBolt bolt;
        bolt.m_angle = degrees * 3.14159f / 180.0f;
        bolt.m_length = 260.0f;
        bolt.m_page = static_cast<int32_t>(boss.m_lightning.m_bolts.size());
        boss.m_lightning.m_bolts.push_back(bolt);
    }
    for (int i = 0; i < 3; ++i)
        tslParticles_AddFolmyne(&boss.m_puffs);
    for (int i = 0; i < 12; ++i)
        tslParticles_Step(&boss.m_puffs);
    boss.m_emitter.m_count = 2;
    for (int i = 0; i < 20; ++i)
        boss.m_emitter.Update(0.0f, 0.0f);
    // The core's satellites spread out round it, some behind it and some in front.
    for (int i = 0; i < 40; ++i)
        boss.m_core->m_orbits->Step(boss.m_core.get());
    DrawAt(&boss, 330.0f, 330.0f);
    gfx_test::expect_golden(target(), "folmyne_fight.png");
}

TEST_F(FolmyneOnSample, TheDeathFlashWhitensTheBody)
{
    // Left the flash half way facing right, right the wreck falling apart.
    CFolmyne flash(0, 0);
    flash.SetDirection(1);
    flash.m_life = 0;
    flash.m_state = 42;
    flash.m_deathFlash.m_current = 160;
    flash.m_bodyAlpha.m_current = 100;
    DrawAt(&flash, 170.0f, 330.0f);

    CFolmyne wreck(0, 0);
    wreck.m_life = 0;
    wreck.m_state = 43;
    wreck.m_debrisAlpha.m_current = 200;
    for (float vx : {-0.4f, -0.2f, 0.0f, 0.2f, 0.3f})
        wreck.m_debris.push_back({vx, 0.0f, vx * 60.0f, 10.0f + vx * 20.0f});
    DrawAt(&wreck, 470.0f, 330.0f);
    gfx_test::expect_golden(target(), "folmyne_death.png");
}

#endif

} // namespace

// The lightning cloud over a flat floor at y 400: how it is armed, when it strikes and when it
// goes, the attack boxes its bolts stand in, and its flash.
#include "game/boss/setsu/lightning_bolt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gfx/render_state.h"
#include "game/boss/common/boss_fx_test_support.h"
#include "game/core/hit_record.h"
#include "game/stage/world_test_support.h"

namespace {

const std::vector<QMapLine> kFloor = {{-2000, 400, 3000, 400}};

class LightningCloud : public boss_fx_test::BossFxScene {
protected:
    CLightning* Make(float a_x = 300.0f, float a_y = 100.0f) { return m_world.Join(new CLightning(a_x, a_y)); }
    static int32_t Box(CLightning* a_cloud, int32_t a_kind, int32_t a_index, QRect* a_box)
    {
        return a_cloud->GetBox(a_box, a_kind, a_index);
    }

    TestWorld m_world{kFloor};
};

TEST_F(LightningCloud, IsArmedForTenFramesOfSteepBoltsAndHitsForTen)
{
    CLightning* cloud = Make();
    EXPECT_EQ(cloud->m_pos.x, 300.0f);
    EXPECT_EQ(cloud->m_pos.y, 100.0f);
    EXPECT_EQ(cloud->m_collGroup, 2);
    EXPECT_EQ(cloud->m_flags & TSL_CHARA_MAP_BOUND, TSL_CHARA_MAP_BOUND);
    EXPECT_EQ(cloud->m_lightning.m_state, 1);
    EXPECT_EQ(cloud->m_lightning.m_duration, 10);
    EXPECT_EQ(cloud->m_lightning.m_maxAngle, 8);
    EXPECT_EQ(cloud->m_lightning.m_minAngle, 0);
    EXPECT_TRUE(cloud->m_lightning.m_effects);
    EXPECT_TRUE(cloud->m_lightning.m_randomSign);
    EXPECT_EQ(cloud->m_life, 20);
    EXPECT_EQ(cloud->m_glow.m_current, 2.0f);
    tslHitRecord hit;
    hit.damage = 3;
    hit.attributes = 0x40;
    cloud->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 10);
    EXPECT_EQ(hit.attributes, 0);
}

// It draws on the play generator for a strike on each of its first ten steps and never after;
// it is still there after 20 steps and gone on the 21st, whatever it struck. The flash shrinks
// from 2 to nothing over the 20 frames.
TEST_F(LightningCloud, StrikesOnlyInItsFirstTenStepsAndGoesOnItsTwentyFirst)
{
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "with a strike" : "left to chance");
        CLightning* cloud = Make();
        if (forced)
            tslLightning_StrikeAt(&cloud->m_lightning, 0.0f, 1);
        for (int32_t step = 1; step <= 21; ++step) {
            const int32_t before = stage_draws();
            cloud->Step();
            if (step <= 10)
                EXPECT_GE(stage_draws() - before, 1) << step;
            else
                EXPECT_EQ(stage_draws() - before, 0) << step;
            EXPECT_NEAR(cloud->m_glow.m_current, std::max(0.0f, 2.0f - 0.1f * static_cast<float>(step)), 1e-5f);
            EXPECT_EQ(tslChara_IsKilled(cloud), step == 21) << step;
        }
    }
}

// Every bolt is 32 x 80 of attack box standing on its ground point, relative to the cloud and
// mirrored when the cloud faces left, for as long as it is listed: its last fading frames too.
TEST_F(LightningCloud, EachListedBoltHasAnAttackBoxOnItsGroundPoint)
{
    const struct {
        int32_t facing;
        float degrees;
    } cases[] = {{1, 0.0f}, {1, 8.0f}, {-1, 8.0f}, {-1, -6.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing << " at " << c.degrees);
        CLightning* cloud = Make();
        cloud->SetDirection(c.facing);
        cloud->m_lightning.m_state = 0; // no strike but the test's
        cloud->Step();
        tslLightning_StrikeAt(&cloud->m_lightning, c.degrees, 1);
        int32_t boxed = 0;
        for (int32_t step = 0; step < 12; ++step) {
            QRect box;
            const bool listed = !cloud->m_lightning.m_bolts.empty();
            EXPECT_EQ(Box(cloud, TSL_BOX_ATTACK, 0, &box), listed ? -1 : 0) << step;
            if (listed) {
                ++boxed;
                QVec2 end;
                ASSERT_TRUE(tslLightning_GetBoltEnd(&cloud->m_lightning, 0, &end));
                EXPECT_NEAR(end.y, 400.0f, 1.0f);
                const int32_t ex = static_cast<int32_t>(static_cast<float>(c.facing) * (end.x - cloud->m_pos.x));
                const int32_t ey = static_cast<int32_t>(end.y - cloud->m_pos.y);
                EXPECT_EQ(box.left, ex - 16);
                EXPECT_EQ(box.right, ex + 16);
                EXPECT_EQ(box.top, ey - 80);
                EXPECT_EQ(box.bottom, ey);
                if (c.degrees == 0.0f) {
                    EXPECT_EQ(box.left, -16);
                    EXPECT_EQ(box.bottom, 300);
                }
            }
            EXPECT_EQ(Box(cloud, TSL_BOX_ATTACK, 1, &box), 0);
            EXPECT_EQ(Box(cloud, TSL_BOX_DAMAGE, 0, &box), 0);
            EXPECT_EQ(Box(cloud, TSL_BOX_BODY, 0, &box), 0);
            cloud->m_pos.x += 5.0f; // the bolts hang from the moving cloud
            cloud->Step();
        }
        EXPECT_EQ(boxed, 10);
    }
}

// Left to chance, clouds strike now and then, never more than 8 degrees off straight down.
TEST_F(LightningCloud, BoltsFallWithinEightDegreesOfStraightDown)
{
    int32_t bolts = 0;
    for (int32_t i = 0; i < 80; ++i) {
        CLightning* cloud = Make(200.0f + static_cast<float>(i), 100.0f);
        for (int32_t step = 0; step < 10; ++step) {
            const size_t before = cloud->m_lightning.m_bolts.size();
            cloud->Step();
            for (size_t b = before; b < cloud->m_lightning.m_bolts.size(); ++b) {
                ++bolts;
                EXPECT_LE(std::abs(cloud->m_lightning.m_bolts[b].m_angle), 8.0f * 3.14159f / 180.0f + 1e-5f);
            }
        }
        cloud->Kill();
    }
    EXPECT_GT(bolts, 0);
}

// The flash is drawn while the glow lasts; at the end neither flash nor bolt is drawn.
TEST_F(LightningCloud, DrawsItsFlashWhileItGlows)
{
    CLightning* cloud = Make();
    cloud->m_lightning.m_state = 0;
    g_world_stack->push();
    qvideo_translate(cloud->m_pos.x, cloud->m_pos.y, 0.0f);
    EXPECT_GT(draws_of([&] { cloud->Draw(); }), 0u);
    for (int32_t step = 0; step < 20; ++step)
        cloud->Step();
    EXPECT_EQ(cloud->m_glow.m_current, 0.0f);
    EXPECT_EQ(draws_of([&] { cloud->Draw(); }), 0u);
    qvideo_pop_world();
}

} // namespace

// The lightning emitter over a flat floor at y 400: when the endless and timed runs strike and
// how many play draws they make, the bolts' fade, their re-tracing under a moving origin, the
// impact effects and the slants, and a frame of bolts against its golden image.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gfx/render_state.h"
#include "game/boss/common/boss_fx_test_support.h"
#include "game/boss/common/lightning.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/stage/world_test_support.h"

namespace {

// Wide enough that bolts slanted up to 30 degrees from the origins used here still meet it.
const std::vector<QMapLine> kFloor = {{-2000, 400, 3000, 400}};
const QVec2 kOrigin{320.0f, 100.0f};

// Holds one emitter for the length of a test. It is initialised after the scene is up and released
// before the scene goes down, so its animation reference is taken and dropped while the scene
// exists.
class Lightning : public boss_fx_test::BossFxScene {
protected:
    void SetUp() override
    {
        BossFxScene::SetUp();
        tslLightning_Init(&m_block);
    }
    void TearDown() override
    {
        tslLightning_Release(&m_block);
        BossFxScene::TearDown();
    }

    // Writes the arming fields directly, as an owner would. Bolts from an earlier run stay in the
    // list, and effects are off unless asked for, so that a run queues nothing by default.
    void Arm(int32_t a_duration, bool a_effects = false)
    {
        m_block.m_frame = 0;
        m_block.m_duration = a_duration;
        m_block.m_state = 1;
        m_block.m_effects = a_effects;
    }
    void Step(const QVec2& a_origin = kOrigin, int32_t a_direction = 1)
    {
        tslLightning_Step(&m_block, a_origin, a_direction);
    }

    // Collects the queued characters of one type from the world's pending list, in queue order.
    // The tests use it to count strikes by the effects they left.
    template <class T>
    static std::vector<T*> Queued(TestWorld& a_world)
    {
        std::vector<T*> found;
        for (tslCChara* c : a_world.m_manager.m_pending)
            if (auto* t = dynamic_cast<T*>(c))
                found.push_back(t);
        return found;
    }

    tslLightning m_block;
};

TEST_F(Lightning, AnEndlessRunStrikesAtFrameThirtyThenDrawsEveryFrame)
{
    TestWorld world(kFloor);
    Arm(-1);
    for (int32_t frame = 0; frame < 60; ++frame) {
        Step();
        // The count is a running total. The single strike at frame 30 makes three draws, for the
        // side, the angle and the first picture, and the frames around it make none.
        EXPECT_EQ(stage_draws(), frame < 30 ? 0 : 3) << "frame " << frame;
    }
    int32_t strikes = 0;
    for (int32_t frame = 60; frame < 240; ++frame) {
        const int32_t before = stage_draws();
        Step();
        const int32_t made = stage_draws() - before;
        // One draw decides on the strike, and a strike adds its own three. The 180 frames cover
        // two full waves of the chance.
        ASSERT_TRUE(made == 1 || made == 4) << "frame " << frame << ": " << made;
        strikes += made == 4;
    }
    EXPECT_GT(strikes, 0);
    EXPECT_EQ(m_block.m_state, 1);
    EXPECT_EQ(m_block.m_frame, 240);
}

TEST_F(Lightning, ATimedRunDrawsOncePerFrameAndGoesIdle)
{
    TestWorld world(kFloor);
    // Effects are on so that each strike leaves one flash to count.
    Arm(60, true);
    // Sixty steps roll for a strike, and one more finds the duration reached and turns the block
    // idle.
    for (int32_t i = 0; i < 61; ++i)
        Step();
    const auto flashes = Queued<tslCEff2>(world);
    EXPECT_EQ(m_block.m_state, 0);
    EXPECT_EQ(m_block.m_frame, 60);
    EXPECT_EQ(stage_draws(), 60 + 3 * static_cast<int32_t>(flashes.size()));
    EXPECT_EQ(Queued<tslCShotBackCloudEffect>(world).size(), flashes.size());

    // A duration of 0 is already reached on the first step, so the block goes idle without a draw
    // and without counting the frame.
    Arm(0);
    const int32_t before = stage_draws();
    Step();
    EXPECT_EQ(m_block.m_state, 0);
    EXPECT_EQ(stage_draws(), before);
    EXPECT_EQ(m_block.m_frame, 0);
}

TEST_F(Lightning, ABoltFadesOverNineDrawnFramesWhileItsPictureFlickers)
{
    TestWorld world(kFloor);
    m_block.m_effects = false;
    // No Step has run yet, so the bolt hangs from the origin (0, 0) that Init set.
    tslLightning_StrikeAt(&m_block, 0.0f, 1);
    ASSERT_EQ(m_block.m_bolts.size(), 1u);
    int32_t page = m_block.m_bolts[0].m_page;
    std::vector<int32_t> alphas;
    for (int32_t i = 0; i < 10; ++i) {
        Step();
        // The tenth step removes the bolt, so only nine alphas are collected.
        if (m_block.m_bolts.empty())
            break;
        page = (page + 1) % 3;
        EXPECT_EQ(m_block.m_bolts[0].m_page, page);
        alphas.push_back(m_block.m_bolts[0].m_alpha.m_current);
    }
    // Each step takes off a tenth of 255, rounded to the nearest whole number: 229.5 becomes 230,
    // then 204, then 178.5 becomes 179.
    EXPECT_EQ(alphas, (std::vector<int32_t>{230, 204, 179, 153, 128, 102, 77, 51, 26}));
    EXPECT_TRUE(m_block.m_bolts.empty());
}

TEST_F(Lightning, BoltsFollowTheOriginOverTheTerrain)
{
    m_block.m_effects = false;
    {
        // The world lives only in this block, so the Step after it runs without a map.
        TestWorld world(kFloor);
        // The origin has to be stored first, because StrikeAt traces from it.
        Step(kOrigin);
        tslLightning_StrikeAt(&m_block, 0.0f, 1);
        tslLightning_StrikeAt(&m_block, 30.0f, 1);
        EXPECT_FLOAT_EQ(m_block.m_bolts[0].m_length, 300.0f);
        // The floor is 300 below the origin, so at 30 degrees the bolt is 300 / 0.866, about 346
        // long.
        EXPECT_NEAR(m_block.m_bolts[1].m_length, 300.0f / std::cos(0.5235983f), 1.0f);
        // A positive slant leans towards -x.
        EXPECT_LT(m_block.m_bolts[1].m_endX, kOrigin.x);
        EXPECT_NEAR(m_block.m_bolts[1].m_endY, 400.0f, 1.0f);

        // Only the origin moves; the step traces the existing bolts again, and the straight one
        // shrinks to 400 - 250 = 150.
        Step({320.0f, 250.0f});
        EXPECT_FLOAT_EQ(m_block.m_bolts[0].m_length, 150.0f);
        QVec2 end{};
        ASSERT_TRUE(tslLightning_GetBoltEnd(&m_block, 0, &end));
        EXPECT_NEAR(end.x, 320.0f, 0.001f);
        EXPECT_FLOAT_EQ(end.y, 400.0f);
    }
    // Without a map nothing is met: every bolt is 1000 long.
    Step({320.0f, 250.0f});
    EXPECT_FLOAT_EQ(m_block.m_bolts[0].m_length, 1000.0f);
    EXPECT_NEAR(m_block.m_bolts[0].m_endY, 1250.0f, 0.01f);

    QVec2 untouched{-7.0f, -7.0f};
    // An index equal to the size is the first one past the end. The -7 values show that the output
    // is left alone.
    EXPECT_FALSE(tslLightning_GetBoltEnd(&m_block, static_cast<int32_t>(m_block.m_bolts.size()), &untouched));
    EXPECT_EQ(untouched.x, -7.0f);
    EXPECT_EQ(untouched.y, -7.0f);
}

TEST_F(Lightning, EachStrikeRaisesACloudFacingAwayFromItsSlantAndAFlashAtTheBoltsEnd)
{
    struct Case {
        float degrees;
        int32_t direction;
        int32_t facing;
    };
    for (const Case& c :
         {Case{0.0f, 1, -1}, Case{-20.0f, -1, -1}, Case{20.0f, -1, 1}, Case{20.0f, 1, 1}, Case{-5.0f, 1, -1}}) {
        // A new world for each case leaves only that strike's effects in the pending list. The
        // emitter is shared, so its bolts pile up and the newest is at the back.
        TestWorld world(kFloor);
        tslLightning_StrikeAt(&m_block, c.degrees, c.direction);
        const tslLightningBolt& bolt = m_block.m_bolts.back();
        const auto clouds = Queued<tslCShotBackCloudEffect>(world);
        const auto flashes = Queued<tslCEff2>(world);
        ASSERT_EQ(clouds.size(), 1u) << c.degrees;
        ASSERT_EQ(flashes.size(), 1u) << c.degrees;
        // The slant of 20 is tried with both directions and gives the same facing, since only the
        // sign of the angle decides; 0 counts with the negative slants.
        EXPECT_EQ(clouds[0]->m_facing, c.facing) << c.degrees << " " << c.direction;
        EXPECT_FLOAT_EQ(clouds[0]->m_pos.x, bolt.m_endX);
        EXPECT_FLOAT_EQ(flashes[0]->m_pos.y, bolt.m_endY);
        EXPECT_EQ(flashes[0]->m_animId, 8);
        EXPECT_EQ(flashes[0]->m_selection, 3);
        EXPECT_EQ(flashes[0]->m_life, 10);
    }
}

TEST_F(Lightning, SlantsStayWithinTheirBoundsAndTakeTheirSign)
{
    struct Case {
        int32_t minAngle;
        int32_t maxAngle;
        bool randomSign;
    };
    m_block.m_effects = false;
    // The equal bounds of 15 leave a single possible angle, with only the sign left to chance. The
    // last case turns mirroring off.
    for (const Case& c : {Case{10, 30, true}, Case{15, 15, true}, Case{5, 25, false}}) {
        m_block.m_minAngle = c.minAngle;
        m_block.m_maxAngle = c.maxAngle;
        m_block.m_randomSign = c.randomSign;
        m_block.m_bolts.clear();
        const int32_t before = stage_draws();
        for (int32_t i = 0; i < 40; ++i)
            tslLightning_Strike(&m_block, 1);
        // Without mirroring the draw for the side is skipped, leaving the angle and the picture.
        EXPECT_EQ(stage_draws() - before, 40 * (c.randomSign ? 3 : 2));
        int32_t negative = 0;
        for (const tslLightningBolt& bolt : m_block.m_bolts) {
            // The small tolerance below covers the rounding of the trip from degrees to radians
            // and back.
            const float degrees = std::fabs(bolt.m_angle) * 180.0f / 3.14159f;
            EXPECT_GE(degrees, static_cast<float>(c.minAngle) - 0.001f);
            EXPECT_LE(degrees, static_cast<float>(c.maxAngle) + 0.001f);
            negative += bolt.m_angle < 0.0f;
        }
        if (c.randomSign) {
            EXPECT_GT(negative, 0) << c.minAngle;
        } else {
            EXPECT_EQ(negative, 0);
        }
    }
}

TEST_F(Lightning, BoltsMatchTheirGoldenImage)
{
    // Low ground at 400, a slope from x 200 to 400, and high ground at 300. From (320, 60) the
    // bolt at -30 degrees lands on the high part, the straight one on the slope at y 340, and the
    // one at 30 degrees on the low part.
    TestWorld world({{-2000, 400, 200, 400}, {200, 400, 400, 300}, {400, 300, 3000, 300}});
    m_block.m_effects = false;
    Step({320.0f, 60.0f});
    const float slants[] = {-30.0f, -12.0f, 0.0f, 18.0f, 30.0f};
    // By the end the first bolt has faded four steps and the last none, which gives alphas of 153,
    // 179, 204, 230 and 255.
    for (int32_t i = 0; i < 5; ++i) {
        tslLightning_StrikeAt(&m_block, slants[i], 1);
        // Replaces the randomly drawn picture, so the image does not depend on the generator.
        m_block.m_bolts.back().m_page = i % 3;
        // Older bolts have faded further.
        for (int32_t k = 0; k < i; ++k)
            m_block.m_bolts[static_cast<size_t>(k)].m_alpha.step();
    }
    const uint64_t draws = draws_of([&] {
        g_world_stack->push();
        // Draw hangs the bolts from the world origin, so the matrix is moved to the same point the
        // bolts were traced from.
        qvideo_translate(320.0f, 60.0f, 0.0f);
        tslLightning_Draw(&m_block);
        qvideo_pop_world();
    });
    EXPECT_EQ(draws, 5u);
    gfx_test::expect_golden(target(), "boss_lightning_bolts.png");
}

} // namespace

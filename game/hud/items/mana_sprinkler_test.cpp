/*
 * Checks the sprinkler's setup, its emission rhythm, its answer to nearby characters and its
 * picture. The emission and push tests join it to a TestWorld, whose Step drives it, and then read
 * the emitter's sparkle list. The push test compares runs from equal seeds, so a difference
 * between two runs comes from the bystander alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/app/random.h"
#include "game/core/screen_draw.h"
#include "game/hud/items/mana_sprinkler.h"
#include "game/hud/items/mana_test_support.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"

namespace {

using ManaSprinkler = mana_test::ManaFixture;

TEST(ManaSprinklerSetup, DegreesTurnTheFountain)
{
    EXPECT_FLOAT_EQ(tslManaSprinkler_AngleFromDeg(90), 0.0f);
    EXPECT_FLOAT_EQ(tslManaSprinkler_AngleFromDeg(180), 3.14159f / 2.0f);
    EXPECT_FLOAT_EQ(tslManaSprinkler_AngleFromDeg(0), -3.14159f / 2.0f);
}

TEST_F(ManaSprinkler, IsAnEffectSideCharacterWithAFadingFountain)
{
    CManaSprinkler* s = CManaSprinkler_Create(100.0f, 200.0f, 0.5f, 2, 5);
    EXPECT_EQ(s->m_pos.x, 100.0f);
    EXPECT_EQ(s->m_pos.y, 200.0f);
    EXPECT_EQ(s->m_angle, 0.5f);
    EXPECT_EQ(s->m_type, 0);
    EXPECT_EQ(s->m_collGroup, 7);
    EXPECT_EQ(s->m_updateGroup, 1);
    EXPECT_EQ(s->m_drawLayer, 21);
    EXPECT_TRUE(s->m_flags & TSL_CHARA_MAP_BOUND);
    EXPECT_EQ(s->m_emitter.m_mode, 4);
    EXPECT_EQ(s->m_emitter.m_rect.left, -50);
    EXPECT_EQ(s->m_emitter.m_rect.bottom, 80);
    EXPECT_EQ(s->m_emitter.m_centreX, 160.0f);
    EXPECT_EQ(s->m_emitter.m_count, 2);
    EXPECT_EQ(s->m_emitter.m_interval, 5);
    EXPECT_EQ(s->m_emitter.m_frame, 0);
    s->release();
}

TEST_F(ManaSprinkler, EmitsCountEveryIntervalAndEachSparkleLives99Frames)
{
    TestWorld world;
    CManaSprinkler* s = world.Join(CManaSprinkler_Create(300.0f, 300.0f, 0.0f, 2, 5));
    for (int frame = 1; frame <= 98; ++frame) {
        world.Step();
        // Pairs come on frames 1, 6, 11 and so on. On frame 6, (6 + 4) / 5 = 2 pairs make 4
        // sparkles.
        const size_t expected = 2 * static_cast<size_t>((frame + 4) / 5);
        ASSERT_EQ(s->m_emitter.m_particles.size(), expected) << frame;
    }
    // Frame 99: the first pair goes on its 99th update.
    world.Step();
    // By frame 99 there have been (99 + 4) / 5 = 20 emissions, 40 sparkles, and the first 2 are
    // gone.
    EXPECT_EQ(s->m_emitter.m_particles.size(), 38u);
}

TEST_F(ManaSprinkler, AnIntervalOf0EmitsEveryFrame)
{
    TestWorld world;
    CManaSprinkler* s = world.Join(CManaSprinkler_Create(300.0f, 300.0f, 0.0f, 1, 0));
    for (int frame = 0; frame < 4; ++frame)
        world.Step();
    EXPECT_EQ(s->m_emitter.m_particles.size(), 4u);
}

// A character standing in for a shot or another character of some side near the fountain.
struct Bystander {
    int32_t type;
    int32_t group;
    bool pushes;
};

std::vector<tslManaSparkle> run_sprinkler(const Bystander* a_bystander)
{
    // Both generators restart from fixed seeds, so each run emits the same sparkles in the same
    // order.
    qrand_init(&g_qrand, 99);
    qcrt_srand(3);
    TestWorld world;
    CManaSprinkler* s = world.Join(CManaSprinkler_Create(300.0f, 300.0f, 0.0f, 3, 2));
    if (a_bystander) {
        // In world axes 60 right of and 10 above the sprinkler: where the fountain passes.
        BoxChara* other = world.Join(new BoxChara(a_bystander->group));
        other->m_type = a_bystander->type;
        other->m_pos = {360.0f, 290.0f};
    }
    for (int frame = 0; frame < 40; ++frame)
        world.Step();
    // The list is returned by value, because the world is destroyed on return.
    return s->m_emitter.m_particles;
}

TEST_F(ManaSprinkler, PlayerShotsPushTheSparklesAwayOthersDoNot)
{
    const std::vector<tslManaSparkle> free = run_sprinkler(nullptr);
    ASSERT_FALSE(free.empty());
    // Only type 3 on side 1 pushes; the other rows change the type or the side.
    const Bystander cases[] = {{3, 1, true}, {5, 1, false}, {3, 2, false}, {2, 1, false}};
    for (const Bystander& c : cases) {
        const std::vector<tslManaSparkle> got = run_sprinkler(&c);
        // A push moves sparkles but neither adds nor removes any, so index i is the same sparkle
        // in both runs.
        ASSERT_EQ(got.size(), free.size());
        int32_t moved = 0;
        float nearer = 0.0f;
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i].x != free[i].x || got[i].y != free[i].y)
                ++moved;
            // Sparkles are relative to the sprinkler, so the bystander stands at (360 - 300, 290 -
            // 300) = (60, -10). The sum adds up how much farther from it the sparkles are than in
            // the free run; above 0 means pushed away.
            nearer += std::hypot(got[i].x - 60.0f, got[i].y + 10.0f) - std::hypot(free[i].x - 60.0f, free[i].y + 10.0f);
        }
        if (c.pushes) {
            EXPECT_GT(moved, 0) << c.type << " " << c.group;
            EXPECT_GT(nearer, 0.0f) << "pushed away on the whole";
        } else {
            EXPECT_EQ(moved, 0) << c.type << " " << c.group;
        }
    }
}

TEST_F(ManaSprinkler, FountainGolden)
{
    TestWorld world;
    // One picture shows both turns: 0 degrees turns the fountain a quarter back, 90 leaves it
    // unturned.
    world.Join(CManaSprinkler_Create(160.0f, 300.0f, tslManaSprinkler_AngleFromDeg(0), 2, 3));
    world.Join(CManaSprinkler_Create(400.0f, 300.0f, tslManaSprinkler_AngleFromDeg(90), 2, 3));
    for (int frame = 0; frame < 80; ++frame)
        world.Step();
    fill(0xFF000000);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(21, 21);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "mana_sprinkler.png");
}

} // namespace

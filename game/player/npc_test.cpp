// The map NPC: its parameters, how it stands, walks and patrols, when it turns toward the player
// and how the turn ends with and without a held turned pose, and when it removes itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "game/core/core_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/map_npcs.h"
#include "game/player/npc.h"
#include "game/player/npc_test_support.h"
#include "game/player/phase_test_support.h"

namespace {

// A stage double with the view at (0, 0)-(640, 480), the map's bounds from (-1024, -1024) to
// (3072, 2048), a seeded play generator, the player standing at (320, 400) and two animations:
// "turner" with a held turned pose and "plain" without one.
class NpcTest : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        write({{"turner.edgex", npc_test::frames_file(npc_test::kTurnLoopKinds), false},
               {"plain.edgex", npc_test::frames_file(npc_test::kPlainKinds), false}});
        m_world = std::make_unique<phase_test::PhaseWorld>();
    }
    void TearDown() override
    {
        m_npcs.clear();
        m_world.reset();
        core_test::DataTreeVideoTest::TearDown();
    }

    CNPC* Make(float a_x, int32_t a_xdir, const char* a_edge = "plain", int32_t a_page = -1, int32_t a_srcmuki = 1)
    {
        auto* npc = static_cast<CNPC*>(CNPC_Create(a_x, 400.0f, a_xdir, a_edge, a_page, a_srcmuki));
        m_npcs.emplace_back(npc, [](CNPC* a_npc) { a_npc->release(); });
        return npc;
    }
    // One frame as the stage runs an update group 1 character: its step, then its move.
    static void Frame(CNPC* a_npc, int32_t a_frames = 1)
    {
        for (int32_t i = 0; i < a_frames; ++i)
            tslStage_StepChara(a_npc, 1);
    }
    tslCChara* Player() { return m_world->m_player.p; }

    std::unique_ptr<phase_test::PhaseWorld> m_world;
    std::vector<std::unique_ptr<CNPC, void (*)(CNPC*)>> m_npcs;
};

TEST_F(NpcTest, CreatedNeutralWithOnlyABodyBoxAndFacingAsAsked)
{
    struct Case {
        const char* name;
        float x;
        int32_t xdir;
        int32_t facing;
        bool facesPlayer;
    };
    const Case cases[] = {
        {"direction 0 left of the player", 100.0f, 0, 1, true},
        {"direction 0 on the player's x", 320.0f, 0, 1, true},
        {"direction 0 right of the player", 500.0f, 0, -1, true},
        {"direction -3 keeps its sign", 100.0f, -3, -1, false},
        {"direction 2 keeps its sign", 500.0f, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNPC* npc = Make(c.x, c.xdir);
        EXPECT_EQ(npc->m_facing, c.facing);
        EXPECT_EQ(npc->m_facesPlayer != 0, c.facesPlayer);
        EXPECT_EQ(npc->m_homeX, static_cast<int32_t>(c.x));
        EXPECT_EQ(npc->m_leftBound, npc->m_homeX - 300);
        EXPECT_EQ(npc->m_rightBound, npc->m_homeX + 300);
    }
    CNPC* npc = Make(100.7f, 1);
    EXPECT_EQ(npc->m_homeX, 100);
    EXPECT_EQ(npc->m_type, 20);
    EXPECT_EQ(npc->m_collGroup, 0);
    EXPECT_EQ(npc->m_updateGroup, 1);
    EXPECT_EQ(npc->m_drawLayer, 14);
    EXPECT_TRUE(npc->m_flags & TSL_CHARA_MAP_BOUND);
    EXPECT_FALSE(npc->m_flags & TSL_CHARA_DAMAGEABLE);
    QRect box;
    ASSERT_NE(npc->GetBox(&box, TSL_BOX_BODY, 0), 0);
    EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}),
              std::vector<int32_t>({-16, -32, 16, 0}));
    EXPECT_EQ(npc->GetBox(&box, TSL_BOX_BODY, 1), 0);
    EXPECT_EQ(npc->GetBox(&box, TSL_BOX_DAMAGE, 0), 0) << "nothing can hit it";
    EXPECT_EQ(npc->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
    EXPECT_FALSE(npc->m_hasTurnLoop);
    EXPECT_TRUE(Make(100.0f, 1, "turner")->m_hasTurnLoop);
    // It has no actions: one a script sets is ignored, and it reports none.
    npc->SetAction(ACT_RUN);
    EXPECT_EQ(npc->GetAction(), ACT_INIT);
}

TEST_F(NpcTest, ParametersSetSpeedBoundsDelayModesAndTurn)
{
    struct Case {
        int32_t id;
        float value;
        float speed;
        int32_t left, right, delay, moveMode, removalMode, state;
    };
    // Home x 200; the defaults are speed 2, bounds 200 +- 300, no delay, standing.
    const Case cases[] = {
        {600, 3.5f, 3.5f, -100, 500, 0, 0, 0, 0},  {600, 0.0f, 0.0f, -100, 500, 0, 0, 0, 0},
        {600, -2.0f, 0.0f, -100, 500, 0, 0, 0, 0}, {601, 40.9f, 2.0f, 160, 240, 0, 0, 0, 0},
        {601, -5.0f, 2.0f, 200, 200, 0, 0, 0, 0},  {601, 0.0f, 2.0f, 200, 200, 0, 0, 0, 0},
        {602, 9.8f, 2.0f, -100, 500, 9, 0, 0, 0},  {603, 2.0f, 2.0f, -100, 500, 0, 2, 0, 0},
        {604, 3.0f, 2.0f, -100, 500, 0, 0, 3, 0},  {605, 0.0f, 2.0f, -100, 500, 0, 0, 0, CNPC::kTurnStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "SetParam(" << c.id << ", " << c.value << ")");
        CNPC* npc = Make(200.0f, 1);
        npc->SetParam(c.id, c.value);
        EXPECT_FLOAT_EQ(npc->m_walkSpeed, c.speed);
        EXPECT_EQ(npc->m_leftBound, c.left);
        EXPECT_EQ(npc->m_rightBound, c.right);
        EXPECT_EQ(npc->m_delay, c.delay);
        EXPECT_EQ(npc->m_moveMode, c.moveMode);
        EXPECT_EQ(npc->m_removalMode, c.removalMode);
        EXPECT_EQ(npc->m_state, c.state);
    }
    CNPC* npc = Make(200.0f, 1);
    npc->SetParam(10, 1.0f);
    EXPECT_EQ(npc->m_shadow, 1) << "other ids are the base's";
}

// A negative delay is a draw from the play generator below its size; while it runs the NPC does
// nothing, not even its animation or its removal watch.
TEST_F(NpcTest, NegativeDelayIsARandomWaitBelowItsSize)
{
    std::vector<bool> seen(5, false);
    for (int32_t i = 0; i < 60; ++i) {
        CNPC* npc = Make(300.0f, 1);
        const int32_t expected = m_world->Peek(5);
        npc->SetParam(602, -5.0f);
        ASSERT_EQ(npc->m_delay, expected);
        ASSERT_GE(expected, 0);
        ASSERT_LT(expected, 5);
        seen[static_cast<size_t>(expected)] = true;
    }
    EXPECT_EQ(seen, std::vector<bool>(5, true)) << "every wait from 0 to 4 occurs";

    CNPC* npc = Make(300.0f, 1);
    npc->SetParam(603, 1.0f);
    npc->SetParam(604, 2.0f);
    npc->SetParam(602, 3.0f);
    npc->m_pos.x = 2000.0f; // off the view: the watch would fire had it seen the NPC before
    npc->m_wasOnScreen = 1;
    const int32_t frame = npc->m_edgePlayer->m_frame;
    const int32_t wait = npc->m_edgePlayer->m_wait;
    Frame(npc, 3);
    EXPECT_EQ(npc->m_delay, 0);
    EXPECT_EQ(npc->m_pos.x, 2000.0f);
    EXPECT_EQ(npc->m_edgePlayer->m_frame, frame);
    EXPECT_EQ(npc->m_edgePlayer->m_wait, wait);
    EXPECT_FALSE(npc->m_flags & TSL_CHARA_KILLED);
    Frame(npc);
    EXPECT_TRUE(npc->m_flags & TSL_CHARA_KILLED);
}

// Radius 0 puts both bounds at the home x: the patrol turns at once and walks back and forth
// across it, a speed's width either side.
TEST_F(NpcTest, PatrolWithRadiusZeroCrossesTheHomeX)
{
    CNPC* npc = Make(300.0f, 1);
    npc->SetParam(603, 2.0f);
    npc->SetParam(601, 0.0f);
    float low = 300.0f;
    float high = 300.0f;
    std::vector<int32_t> facings;
    for (int32_t i = 0; i < 40; ++i) {
        Frame(npc);
        low = std::min(low, npc->m_pos.x);
        high = std::max(high, npc->m_pos.x);
        if (facings.empty() || facings.back() != npc->m_facing)
            facings.push_back(npc->m_facing);
    }
    EXPECT_LT(low, 300.0f);
    EXPECT_GE(high, 300.0f);
    EXPECT_GE(low, 300.0f - 3 * 2.0f);
    EXPECT_LE(high, 300.0f + 3 * 2.0f);
    EXPECT_GE(facings.size(), 4u) << "it keeps turning";
}

TEST_F(NpcTest, SpeedZeroStopsTheWalkButKeepsItsState)
{
    CNPC* npc = Make(300.0f, -1);
    npc->SetParam(603, 1.0f);
    Frame(npc, 3);
    EXPECT_EQ(npc->m_state, CNPC::kWalk);
    EXPECT_LT(npc->m_pos.x, 300.0f);
    const float x = npc->m_pos.x;
    npc->SetParam(600, 0.0f);
    Frame(npc, 5);
    EXPECT_EQ(npc->m_pos.x, x);
    EXPECT_EQ(npc->m_state, CNPC::kWalk);
    EXPECT_EQ(npc->m_vel.x, 0.0f);
}

// An NPC that faces the player turns once the player is more than 16 behind it, not before, and
// never toward a player in front of it.
TEST_F(NpcTest, FacesThePlayerOnlyBeyond16Behind)
{
    struct Case {
        float playerX;
        bool turns;
    };
    const Case cases[] = {{300.0f, false}, {290.0f, false}, {284.0f, false}, {283.9f, true}, {200.0f, true},
                          {400.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playerX);
        Player()->m_pos.x = 320.0f;
        CNPC* npc = Make(300.0f, 0);
        ASSERT_EQ(npc->m_facing, 1);
        Player()->m_pos.x = c.playerX;
        Frame(npc);
        EXPECT_EQ(npc->m_state, c.turns ? CNPC::kTurnStart : CNPC::kStand);
    }
    Player()->m_pos.x = 100.0f;
    CNPC* fixed = Make(300.0f, 1);
    Frame(fixed, 3);
    EXPECT_EQ(fixed->m_state, CNPC::kStand) << "an NPC with a set direction never turns to look";
}

// With a turned pose (loop section 1) the turn plays into it and holds it, facing unchanged,
// until the player is back on the left, then plays back into section 0; without one the turn
// ends by flipping the facing.
TEST_F(NpcTest, TurnHoldsLoopSectionOneOrFlipsWithoutOne)
{
    struct Case {
        const char* edge;
        int32_t startFrame; // where the animation stands when the turn is asked for
        int32_t facingAfter;
        int32_t stateAfter;
    };
    const Case cases[] = {
        {"turner", 1, 1, CNPC::kTurned},
        {"plain", 1, -1, CNPC::kStand},
        {"plain", 0, -1, CNPC::kStand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edge << " from frame " << c.startFrame);
        CNPC* npc = Make(300.0f, 1, c.edge);
        npc->m_edgePlayer->setframe(c.startFrame);
        npc->SetParam(605, 0.0f);
        Frame(npc, 20);
        EXPECT_EQ(npc->m_facing, c.facingAfter);
        EXPECT_EQ(npc->m_state, c.stateAfter);
    }

    // Held turned: the player returning to the left plays the turn back into section 0.
    CNPC* npc = Make(300.0f, 0, "turner");
    npc->m_edgePlayer->setframe(1);
    npc->SetParam(605, 0.0f);
    Frame(npc, 20);
    ASSERT_EQ(npc->m_state, CNPC::kTurned);
    QBasePlayer& play = *npc->m_edgePlayer;
    EXPECT_EQ(play.get_loop_index(play.m_frame, 1), 1) << "the turned pose held";
    Player()->m_pos.x = 300.0f - 17.0f;
    Frame(npc);
    EXPECT_EQ(npc->m_state, CNPC::kTurnBackStart);
    Frame(npc);
    EXPECT_EQ(npc->m_state, CNPC::kTurnBack);
    EXPECT_EQ(play.m_step, -1);
    for (int32_t i = 0; i < 20 && npc->m_state == CNPC::kTurnBack; ++i)
        Frame(npc);
    EXPECT_EQ(npc->m_state, CNPC::kStand);
    EXPECT_EQ(play.get_loop_index(play.m_frame, 1), 0) << "back in the standing section";
    EXPECT_EQ(npc->m_facing, 1) << "playing the turn back leaves the facing as it was";
}

// Removal mode 2 fires on the first frame after the NPC left the view (80 beyond its edges), and
// never for one that has not been on screen; mode 3 on leaving the map's bounds (80 beyond);
// other modes never.
TEST_F(NpcTest, RemovalWatchFiresOnLeavingTheViewOrTheMap)
{
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<float> xs; // the NPC's x in each frame
        int32_t killedAt;      // the frame it is killed in, -1 never
    };
    const Case cases[] = {
        {"mode 2, never on screen", 2, {2000.0f, 1500.0f, 800.0f, 2000.0f}, -1},
        {"mode 2, on then 80 beyond", 2, {2000.0f, 600.0f, 720.0f, 720.5f, 300.0f}, 3},
        {"mode 2, leaving the map too", 2, {300.0f, 4000.0f}, 1},
        {"mode 3, leaving the view only", 3, {300.0f, 2000.0f, 300.0f}, -1},
        {"mode 3, leaving the map", 3, {300.0f, 2000.0f, 3152.0f, 3153.0f}, 3},
        {"mode 3, never in the map", 3, {5000.0f, 6000.0f}, -1},
        {"mode 0", 0, {300.0f, 5000.0f}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNPC* npc = Make(c.xs[0], 1);
        npc->SetParam(604, static_cast<float>(c.mode));
        int32_t killedAt = -1;
        for (size_t i = 0; i < c.xs.size() && killedAt < 0; ++i) {
            npc->m_pos.x = c.xs[i];
            Frame(npc);
            if (npc->m_flags & TSL_CHARA_KILLED)
                killedAt = static_cast<int32_t>(i);
        }
        EXPECT_EQ(killedAt, c.killedAt);
    }
}

} // namespace

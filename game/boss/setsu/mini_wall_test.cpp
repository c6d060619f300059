// The mini wall on the enemy tests' stage: raising and lowering by command, the heat a hit adds
// and the heat at which each kind breaks, the rings of heat colour, the push on the player and
// the cells' motions. The wall is stepped by the test; the world owns it.
#include "game/boss/setsu/mini_wall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/boss/izuminus/izuminus_objects_test_support.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/player/action_codes.h"

namespace {

// C 1000 (a cell's heat is back at the wall's the next frame), D 3 (ring growth), E 0.5
// (cooling), F 2 (heat per point of damage).
constexpr const char* kThermo = "Stage2Boss_ThermoA = 0.0\nStage2Boss_ThermoC = 1000.0\nStage2Boss_ThermoD = 3.0\n"
                                "Stage2Boss_ThermoE = 0.5\nStage2Boss_ThermoF = 2.0\n";
const QVec2 kWallAt{300.0f, 300.0f};

class MiniWall : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        write({{"settings.luabin", datakit::text_bytes(enemy_test::settings_lua() + kThermo), false}});
        tslData_ClearLuabinCache();
        tslSettings_Load();
        m_sound.m_disabled = false;
        g_sound = &m_sound;
    }
    void TearDown() override
    {
        g_sound = nullptr;
        IzuminusScene::TearDown();
    }

    CMiniWall* Make(int32_t a_raises, int32_t a_kind = 0, int32_t a_facing = -1)
    {
        CMiniWall* wall = m_world->Join(CMiniWall_Create(a_raises, a_kind));
        wall->m_pos = kWallAt;
        wall->SetDirection(a_facing);
        return wall;
    }
    // Steps until the wall reaches a_state (at most a_limit steps).
    static void StepTo(CMiniWall* a_wall, int32_t a_state, int32_t a_limit = 400)
    {
        for (int32_t i = 0; i < a_limit && a_wall->m_state != a_state; ++i)
            a_wall->Step();
        ASSERT_EQ(a_wall->m_state, a_state);
    }
    static void RaiseFully(CMiniWall* a_wall)
    {
        a_wall->SetAction(tslMiniWall_ActRaise);
        StepTo(a_wall, CMiniWall::kUp);
    }
    static bool Hit(CMiniWall* a_wall, int32_t a_damage, float a_dx = 0.0f, float a_dy = 0.0f, int32_t a_attr = 0)
    {
        tslHitRecord hit = izuminus_test::IzuminusScene::Hit(a_damage, a_attr);
        hit.hitPoint = {kWallAt.x + a_dx, kWallAt.y + a_dy};
        return a_wall->OnDamaged(&hit);
    }
    static int32_t Box(CMiniWall* a_wall)
    {
        QRect box;
        return a_wall->GetBox(&box, TSL_BOX_DAMAGE, 0);
    }

    tslSoundManager m_sound;
};

TEST_F(MiniWall, ReadsTheThermoSettingsAndStartsDownAndHarmless)
{
    const int32_t users = g_cellShared.m_users;
    CMiniWall* wall = Make(-1, 1);
    EXPECT_EQ(g_cellShared.m_users, users + 1);
    EXPECT_FLOAT_EQ(wall->m_thermoC, 1000.0f);
    EXPECT_FLOAT_EQ(wall->m_thermoD, 3.0f);
    EXPECT_FLOAT_EQ(wall->m_thermoE, 0.5f);
    EXPECT_FLOAT_EQ(wall->m_thermoF, 2.0f);
    EXPECT_EQ(wall->m_cells.size(), 63u);
    EXPECT_EQ(wall->m_collGroup, 2);
    EXPECT_EQ(wall->m_flags & 0x400002u, 0x400002u);
    EXPECT_EQ(wall->m_flags2 & 0x2u, 0x2u);
    EXPECT_EQ(wall->GetParam(tslMiniWall_ParamShielding), 0.0f);
    EXPECT_EQ(wall->GetParam(tslMiniWall_ParamSinceBreak), -1.0f);
    EXPECT_EQ(wall->GetParam(4), static_cast<float>(wall->m_life)); // other ids: the base's
    EXPECT_EQ(Box(wall), 0);
    m_world->m_manager.Clear();
    EXPECT_EQ(g_cellShared.m_users, users);
}

TEST_F(MiniWall, MissingThermoKeysAreReportedAndReadZero)
{
    tslSettings_Release();
    izuminus_objects_test::ReportLog reports;
    CMiniWall* wall = Make(-1);
    for (const char* key :
         {"Stage2Boss_ThermoA", "Stage2Boss_ThermoC", "Stage2Boss_ThermoD", "Stage2Boss_ThermoE", "Stage2Boss_ThermoF"})
        EXPECT_TRUE(reports.Has(std::string("qis13: [settings.lua] '") + key + "'")) << key;
    EXPECT_EQ(wall->m_thermoF, 0.0f);
    // With F 0 no hit heats it.
    RaiseFully(wall);
    Hit(wall, 1000);
    wall->Step();
    EXPECT_EQ(wall->m_state, CMiniWall::kUp);
}

// Commands in order, each followed by enough steps to settle; the state and the raises left.
TEST_F(MiniWall, RaisesAndLowersOnlyWhenItMayAndDiesOnCommand)
{
    constexpr int32_t R = tslMiniWall_ActRaise, L = tslMiniWall_ActLower, D = ACT_DEAD;
    const struct {
        const char* name;
        int32_t raises;
        std::vector<int32_t> commands;
        int32_t state;
        int32_t raisesLeft;
        bool killed;
    } cases[] = {
        {"raises once", 1, {R, L, R}, CMiniWall::kDown, 0, false},
        {"raises again and again", -1, {R, L, R}, CMiniWall::kUp, -1, false},
        {"never raised", 0, {R}, CMiniWall::kDown, 0, false},
        {"two of two", 2, {R, L, R}, CMiniWall::kUp, 0, false},
        {"lowering a wall that is down", 2, {L}, CMiniWall::kDown, 2, false},
        {"raising a wall that is up", 2, {R, R}, CMiniWall::kUp, 1, false},
        {"killed while down", -1, {D}, CMiniWall::kDying, -1, true},
        {"killed while up", -1, {R, D}, CMiniWall::kDying, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMiniWall* wall = Make(c.raises);
        for (int32_t command : c.commands) {
            wall->SetAction(command);
            for (int32_t i = 0; i < 300 && !tslChara_IsKilled(wall); ++i)
                wall->Step();
        }
        EXPECT_EQ(wall->m_state, c.state);
        EXPECT_EQ(wall->m_raisesLeft, c.raisesLeft);
        EXPECT_EQ(tslChara_IsKilled(wall), c.killed);
    }
}

// It shields (803) from the first step of the rise, but can be hit only once fully up; lowered,
// its cells fly outward and it ends down, shielding nothing.
TEST_F(MiniWall, ShieldsFromTheRiseAndIsHitOnlyWhenUp)
{
    CMiniWall* wall = Make(-1);
    wall->SetAction(tslMiniWall_ActRaise);
    wall->Step();
    EXPECT_EQ(wall->m_state, CMiniWall::kRising);
    EXPECT_EQ(wall->GetParam(tslMiniWall_ParamShielding), 1.0f);
    EXPECT_EQ(Box(wall), 0);
    StepTo(wall, CMiniWall::kUp);
    QRect box;
    EXPECT_EQ(wall->GetBox(&box, TSL_BOX_DAMAGE, 0), -1);
    EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}),
              std::vector<int32_t>({-32, -64, 32, 64}));
    EXPECT_EQ(wall->GetBox(&box, TSL_BOX_DAMAGE, 1), 0);
    EXPECT_EQ(wall->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
    EXPECT_EQ(wall->GetBox(&box, TSL_BOX_BODY, 0), 0);
    EXPECT_EQ(wall->GetParam(tslMiniWall_ParamShielding), 1.0f);

    m_sound.m_queue.clear();
    wall->SetAction(tslMiniWall_ActLower);
    wall->Step();
    EXPECT_EQ(wall->m_state, CMiniWall::kBreaking);
    EXPECT_EQ(m_sound.m_queue.count("@SeIzuminusBreak"), 1u);
    EXPECT_EQ(wall->GetParam(tslMiniWall_ParamShielding), 0.0f);
    EXPECT_EQ(Box(wall), 0);
    // Lowering is no break.
    EXPECT_EQ(wall->GetParam(tslMiniWall_ParamSinceBreak), -1.0f);
    StepTo(wall, CMiniWall::kDown, 60);
}

// Heat is damage x F, the wall cools by E a frame before it looks at its heat, and it breaks at
// 50, or 200 with bit 0 of its kind.
TEST_F(MiniWall, BreaksWhenItsHeatReachesItsKindsLimit)
{
    const struct {
        int32_t kind;
        int32_t damage;
        bool breaks;
    } cases[] = {
        {0, 25, false}, // 50 - 0.5
        {0, 26, true},  // 52 - 0.5
        {2, 26, true},  {1, 100, false}, {1, 101, true}, {3, 101, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " damage " << c.damage);
        CMiniWall* wall = Make(-1, c.kind);
        RaiseFully(wall);
        m_sound.m_queue.clear();
        const int32_t life = wall->m_life;
        EXPECT_TRUE(Hit(wall, c.damage));
        EXPECT_EQ(wall->m_life, life);
        EXPECT_EQ(wall->m_flashFrames, 20);
        wall->Step();
        EXPECT_EQ(wall->m_state, c.breaks ? CMiniWall::kBreaking : CMiniWall::kUp);
        EXPECT_EQ(m_sound.m_queue.count("@SeIzuminusBreak"), c.breaks ? 1u : 0u);
        EXPECT_EQ(wall->GetParam(tslMiniWall_ParamSinceBreak), c.breaks ? 1.0f : -1.0f);
        if (!c.breaks)
            continue;
        // Down after the break, still counting; a new raise starts cold and unbroken.
        StepTo(wall, CMiniWall::kDown, 60);
        const float since = wall->GetParam(tslMiniWall_ParamSinceBreak);
        wall->Step();
        EXPECT_EQ(wall->GetParam(tslMiniWall_ParamSinceBreak), since + 1.0f);
        wall->SetAction(tslMiniWall_ActRaise);
        wall->Step();
        EXPECT_EQ(wall->GetParam(tslMiniWall_ParamSinceBreak), -1.0f);
        EXPECT_EQ(wall->m_heat, 0.0f);
        EXPECT_TRUE(wall->m_heatRings.empty());
    }
}

TEST_F(MiniWall, CoolsOnlyWhileUp)
{
    CMiniWall* wall = Make(-1, 1);
    Hit(wall, 10); // 20 while down: kept
    for (int32_t i = 0; i < 5; ++i)
        wall->Step();
    EXPECT_FLOAT_EQ(wall->m_heat, 20.0f);
    RaiseFully(wall); // a raise starts cold
    Hit(wall, 10);
    for (int32_t i = 0; i < 5; ++i)
        wall->Step();
    EXPECT_FLOAT_EQ(wall->m_heat, 17.5f);
    // The last half point goes at once.
    wall->m_heat = 0.4f;
    wall->Step();
    EXPECT_EQ(wall->m_heat, 0.0f);
}

TEST_F(MiniWall, AHitCarryingTheIgnoredAttributeIsRefused)
{
    CMiniWall* wall = Make(-1);
    RaiseFully(wall);
    EXPECT_FALSE(Hit(wall, 30, 0.0f, 0.0f, 0x8000));
    EXPECT_EQ(wall->m_heat, 0.0f);
    EXPECT_TRUE(wall->m_heatRings.empty());
    EXPECT_EQ(wall->m_flashFrames, 0);
    EXPECT_TRUE(Queued<tslCDamageEffect>().empty());
    EXPECT_TRUE(Hit(wall, 1));
    EXPECT_EQ(Queued<tslCDamageEffect>().size(), 1u);
}

// A hit's ring starts where it struck, across 84 x 112 of the wall; a hit beyond the wall
// starts it on the nearest edge.
TEST_F(MiniWall, AHitsRingStartsWhereItStruckOrOnTheNearestEdge)
{
    const struct {
        float dx, dy;
        float u, v;
    } cases[] = {
        {0.0f, 0.0f, 0.5f, 0.5f},       {-21.0f, 28.0f, 0.25f, 0.75f}, {500.0f, 0.0f, 1.0f, 0.5f},
        {-500.0f, -400.0f, 0.0f, 0.0f}, {42.0f, 900.0f, 1.0f, 1.0f},
    };
    CMiniWall* wall = Make(-1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        wall->m_heatRings.clear();
        Hit(wall, 1, c.dx, c.dy);
        ASSERT_EQ(wall->m_heatRings.size(), 1u);
        EXPECT_FLOAT_EQ(wall->m_heatRings[0].m_u, c.u);
        EXPECT_FLOAT_EQ(wall->m_heatRings[0].m_v, c.v);
        EXPECT_EQ(wall->m_heatRings[0].m_radius, 0.0f);
    }
}

// A ring at radius 60 (20 frames at D 3) from the right edge's middle heats the cells of the
// middle row in a band from 40 to 60 away, 40 at its crest (50); columns are 14 apart.
TEST_F(MiniWall, ARingOfHeatCrossesTheCellsAndGoesPastThreeHundred)
{
    CMiniWall* wall = Make(-1, 1);
    Hit(wall, 0, 500.0f, 0.0f);
    for (int32_t i = 0; i < 20; ++i)
        wall->Step();
    ASSERT_FLOAT_EQ(wall->m_heatRings[0].m_radius, 60.0f);
    const struct {
        int32_t column;
        float heat;
    } cases[] = {{6, 0.0f}, {4, 0.0f}, {3, 8.0f}, {2, 16.0f}, {1, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(wall->m_cells[static_cast<size_t>(4 * 7 + c.column)].m_heat, c.heat, 0.001f) << c.column;
    // Gone once past 300.
    for (int32_t i = 20; i < 100; ++i)
        wall->Step();
    EXPECT_EQ(wall->m_heatRings.size(), 1u);
    wall->Step();
    EXPECT_TRUE(wall->m_heatRings.empty());
    for (const tslCell& cell : wall->m_cells)
        EXPECT_EQ(cell.m_heat, 0.0f);
}

TEST_F(MiniWall, OverlappingRingsHeatACellTo255AtMost)
{
    CMiniWall* wall = Make(-1, 1);
    for (int32_t i = 0; i < 10; ++i)
        Hit(wall, 0, 500.0f, 0.0f);
    for (int32_t i = 0; i < 20; ++i)
        wall->Step();
    EXPECT_NEAR(wall->m_cells[4 * 7 + 2].m_heat, 160.0f, 0.001f);
    wall->m_heat = 240.0f; // the cells follow it first, then the rings add
    wall->Step();
    for (const tslCell& cell : wall->m_cells)
        EXPECT_LE(cell.m_heat, 255.0f);
    EXPECT_EQ(wall->m_cells[4 * 7 + 2].m_heat, 255.0f);
}

// While it shields, a player between 80 in front of the wall and 40 behind it moves a fifth of
// the way to the point 80 in front.
TEST_F(MiniWall, PushesThePlayerOutToItsFront)
{
    const struct {
        int32_t facing;
        bool raised;
        float from, to;
    } cases[] = {
        {-1, true, 250.0f, 244.0f},  {-1, true, 335.0f, 312.0f}, {-1, true, 340.0f, 340.0f}, {-1, true, 215.0f, 215.0f},
        {-1, false, 250.0f, 250.0f}, {1, true, 300.0f, 316.0f},  {1, true, 265.0f, 288.0f},  {1, true, 390.0f, 390.0f},
        {1, true, 260.0f, 260.0f},   {0, true, 250.0f, 260.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing << " from " << c.from);
        CMiniWall* wall = Make(-1, 0, c.facing);
        if (c.raised) {
            wall->SetAction(tslMiniWall_ActRaise);
            wall->Step();
        }
        m_player->m_pos.x = c.from;
        wall->Step();
        EXPECT_FLOAT_EQ(m_player->m_pos.x, c.to);
        wall->SetAction(ACT_DEAD);
    }
}

// The raise: the middle block of the grid is always in the wall; every appearing cell starts
// transparent within 400 of the middle and waits longer the higher its row; risen, each shown
// cell stands at its grid place, opaque and jittering.
TEST_F(MiniWall, CellsRiseFromTheBottomRowsToTheirGridPlaces)
{
    CMiniWall* wall = Make(-1);
    wall->SetAction(tslMiniWall_ActRaise);
    wall->Step();
    int32_t appearing = 0;
    for (int32_t i = 0; i < 63; ++i) {
        const tslCell& cell = wall->m_cells[static_cast<size_t>(i)];
        const int32_t column = i % 7, row = i / 7;
        SCOPED_TRACE(i);
        EXPECT_EQ(cell.m_homeX, (column - 3) * 14.0f);
        EXPECT_EQ(cell.m_homeY, (row - 4) * 14.0f);
        if (std::abs(column - 3) < 3 && std::abs(row - 4) < 4) {
            EXPECT_NE(cell.m_jitterState, 3);
        }
        if (!cell.m_present)
            continue;
        ++appearing;
        EXPECT_GE(cell.m_delay, (9 - row) * 4 - 1); // one step already taken
        EXPECT_LT(cell.m_delay, (9 - row) * 4 + 19);
        EXPECT_LE(std::abs(cell.m_posX), 400.0f);
        EXPECT_LE(std::abs(cell.m_posY), 400.0f);
        EXPECT_EQ(cell.m_alpha, 0);
        EXPECT_EQ(cell.m_framesLeft, 80);
    }
    EXPECT_GT(appearing, 0);
    // The cells shown at the end of the rise have started jittering on the step the wall stood.
    StepTo(wall, CMiniWall::kUp, 200);
    int32_t standing = 0;
    for (const tslCell& cell : wall->m_cells) {
        if (cell.m_jitterState != 2)
            continue;
        ++standing;
        EXPECT_EQ(cell.m_posX, cell.m_homeX);
        EXPECT_EQ(cell.m_posY, cell.m_homeY);
        EXPECT_EQ(cell.m_alpha, 255);
    }
    EXPECT_GT(standing, 0);
}

// Up, the cells to show are drawn anew on the step the wall stands and every 30th step after,
// and only then.
TEST_F(MiniWall, StandingCellsFollowANewPatternEveryThirtyFrames)
{
    CMiniWall* wall = Make(-1);
    wall->SetAction(tslMiniWall_ActRaise);
    std::vector<bool> shown;
    int32_t changes = 0;
    for (int32_t i = 0; i < 400 && (wall->m_state != CMiniWall::kUp || wall->m_stateFrames < 150); ++i) {
        const bool standing = wall->m_state == CMiniWall::kUp;
        const bool patternStep = !standing || wall->m_stateFrames % 30 == 0;
        wall->Step();
        std::vector<bool> now;
        for (const tslCell& cell : wall->m_cells)
            now.push_back(cell.m_present);
        if (standing && !patternStep) {
            EXPECT_EQ(now, shown) << "frame " << wall->m_stateFrames;
        }
        changes += standing && patternStep && now != shown;
        shown = now;
    }
    EXPECT_EQ(wall->m_stateFrames, 150);
    EXPECT_GE(changes, 3);
}

// The break sends every cell outward from the grid's middle, the near ones raised toward the
// viewer; ACT_DEAD does the same, then the wall is gone.
TEST_F(MiniWall, BreakingSendsTheCellsOutward)
{
    CMiniWall* wall = Make(-1);
    RaiseFully(wall);
    wall->SetAction(ACT_DEAD);
    wall->Step();
    const struct {
        int32_t column, row;
        float x, y, z;
    } cases[] = {
        {3, 4, 0.0f, 0.0f, 90.0f},   {6, 4, 257.0f, 0.0f, 70.0f},   {0, 0, -153.0f, -204.0f, 50.0f},
        {3, 5, 0.0f, 259.0f, 90.0f}, {6, 8, 153.0f, 204.0f, 50.0f},
    };
    for (const auto& c : cases) {
        const tslCell& cell = wall->m_cells[static_cast<size_t>(c.row * 7 + c.column)];
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        EXPECT_NEAR(cell.m_homeX, c.x, 0.001f);
        EXPECT_NEAR(cell.m_homeY, c.y, 0.001f);
        EXPECT_NEAR(cell.m_homeZ, c.z, 0.001f);
        EXPECT_EQ(cell.m_flightLength, 40);
        EXPECT_EQ(cell.m_delay, 0);
    }
    EXPECT_EQ(wall->m_state, CMiniWall::kDying);
    for (int32_t i = 0; i < 38; ++i)
        wall->Step();
    EXPECT_FALSE(tslChara_IsKilled(wall));
    wall->Step();
    EXPECT_TRUE(tslChara_IsKilled(wall));
}

} // namespace

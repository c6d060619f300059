#include "game/boss/izuminus/cell_wall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/render_state.h"
#include "engine/gfx/thermo.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/izuminus_objects_test_support.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/core/data.h"
#include "game/core/params.h"
#include "game/core/rand_test_support.h"

namespace {

// C 2 (cell heat decay), D 3 (impact ring growth), E 0.5 (cooling), F 1 (heat per damage).
constexpr const char* kThermo = "Stage2Boss_ThermoA = 0.0\nStage2Boss_ThermoB = 0.0\nStage2Boss_ThermoC = 2.0\n"
                                "Stage2Boss_ThermoD = 3.0\nStage2Boss_ThermoE = 0.5\nStage2Boss_ThermoF = 1.0\n";

class CellWall : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        write({{"settings.luabin", datakit::text_bytes(enemy_test::settings_lua() + kThermo), false}});
        tslData_ClearLuabinCache();
        tslSettings_Load();
    }

    // A wall whose cells stand assembled at home, closed (mode 6) or as asked.
    static void Assemble(tslCCellWall* a_wall)
    {
        for (int32_t i = 0; i < 400 && a_wall->m_mode != tslCCellWall::kClosed; ++i)
            a_wall->Step();
        ASSERT_EQ(a_wall->m_mode, tslCCellWall::kClosed);
    }
    // The falling shots waiting to join the world, by their y.
    std::vector<float> QueuedShotYs()
    {
        std::vector<float> ys;
        for (tslCChara* c : m_world->m_manager.m_pending)
            if (dynamic_cast<CIzuminusFallingBlockShot*>(c))
                ys.push_back(c->m_pos.y);
        return ys;
    }
};

TEST_F(CellWall, ReadsTheThermoSettingsAndStartsAssembling)
{
    tslCCellWall wall(100.0f, 50.0f);
    EXPECT_EQ(wall.m_cells.size(), 252u);
    EXPECT_FLOAT_EQ(wall.m_thermo[2], 2.0f);
    EXPECT_FLOAT_EQ(wall.m_thermo[5], 1.0f);
    EXPECT_EQ(wall.m_mode, tslCCellWall::kAssembleClose);
    ASSERT_NE(wall.m_field, nullptr);
    EXPECT_FLOAT_EQ(wall.m_field->value_coupling, 0.15f);
    EXPECT_FLOAT_EQ(wall.m_field->velocity_damping, 0.1f);
    EXPECT_EQ(wall.m_ring->m_rain, 1);
    EXPECT_EQ(wall.m_ring->m_repeating, 0);
    // Without a cluster the top row and the two bottom rows stay out of the wall.
    for (int32_t i = 0; i < 252; ++i) {
        const int32_t row = i / 14;
        EXPECT_EQ(wall.m_cells[static_cast<size_t>(i)].m_jitterState == 3, row == 0 || row >= 16) << i;
    }
}

TEST_F(CellWall, MissingThermoKeysAreReportedAndReadZero)
{
    tslSettings_Release();
    izuminus_objects_test::ReportLog reports;
    tslCCellWall wall(0.0f, 0.0f);
    for (const char* key : {"Stage2Boss_ThermoA", "Stage2Boss_ThermoF"})
        EXPECT_TRUE(reports.Has(std::string("qis13: [settings.lua] '") + key + "'")) << key;
    for (const float value : wall.m_thermo)
        EXPECT_EQ(value, 0.0f);
}

TEST_F(CellWall, HeatPast255BreaksAtTheNextClosedFrame)
{
    struct Case {
        float damage;
        int32_t mode;
    };
    for (const Case c : {Case{254.0f, tslCCellWall::kClosed}, Case{255.0f, tslCCellWall::kBreak},
                         Case{300.0f, tslCCellWall::kBreak}}) {
        SCOPED_TRACE(c.damage);
        tslCCellWall wall(0.0f, 0.0f);
        Assemble(&wall);
        wall.AddHeat(0.0f, 0.0f, c.damage);
        wall.m_cooling = false;
        sound_test::SoundRecorder played;
        wall.Step();
        EXPECT_EQ(wall.m_mode, c.mode);
        EXPECT_EQ(izuminus_test::heard(played), "");
        if (c.mode == tslCCellWall::kBreak) {
            wall.Step();
            EXPECT_TRUE(wall.m_broken);
            EXPECT_EQ(wall.m_mode, tslCCellWall::kBreaking);
            EXPECT_EQ(izuminus_test::heard(played), "1:@SeIzuminusBreak");
            wall.Step();
            EXPECT_EQ(izuminus_test::heard(played), "");
        }
    }
}

TEST_F(CellWall, CoolsOnlyWhileCoolingButClearsHeatBelowTheRate)
{
    struct Case {
        float heat;
        bool cooling;
        float after;
    };
    for (const Case c : {Case{0.3f, false, 0.0f}, Case{0.3f, true, 0.0f}, Case{0.5f, false, 0.0f},
                         Case{10.0f, false, 10.0f}, Case{10.0f, true, 9.5f}}) {
        SCOPED_TRACE(c.heat);
        SCOPED_TRACE(c.cooling);
        tslCCellWall wall(0.0f, 0.0f);
        wall.Reset(false, true);
        wall.m_heat = c.heat;
        wall.m_cooling = c.cooling;
        wall.Step();
        EXPECT_FLOAT_EQ(wall.m_heat, c.after);
        // The cells' heat follows the wall's.
        EXPECT_FLOAT_EQ(wall.m_cells[100].m_heat, c.after);
    }
}

TEST_F(CellWall, ClosedWallThrowsFallingBlocksAtTheSameThreeFramesOfEvery240)
{
    for (const bool cluster : {false, true}) {
        SCOPED_TRACE(cluster);
        m_world->m_manager.Clear();
        tslCCellWall wall(200.0f, 300.0f);
        wall.Reset(cluster, false);
        Assemble(&wall);
        wall.m_cycle = 1; // a closed period of 480 frames
        std::vector<std::pair<int32_t, float>> thrown;
        for (int32_t frame = 0; frame < 330; ++frame) {
            const size_t before = QueuedShotYs().size();
            wall.Step();
            const std::vector<float> ys = QueuedShotYs();
            if (ys.size() > before)
                thrown.push_back({frame, ys.back()});
        }
        const std::vector<std::pair<int32_t, float>> expected
            = cluster ? std::vector<std::pair<int32_t, float>>{}
                      : std::vector<std::pair<int32_t, float>>{{0, 200.0f},   {10, 220.0f},  {80, 180.0f},
                                                               {240, 200.0f}, {250, 220.0f}, {320, 180.0f}};
        EXPECT_EQ(thrown, expected);
    }
}

// Closed for 180 frames, then 480 after each return; the ring is sent 40 frames before the end;
// after the third return the closed period ends in the break. A reset wall starts at cycle 0.
TEST_F(CellWall, CyclesThroughClosedPeriodsAndBreaksAfterThree)
{
    tslCCellWall wall(0.0f, 0.0f);
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Assemble(&wall);
        std::vector<int32_t> closedFrames;
        std::vector<int32_t> ringFrames;
        int32_t frames = 0;
        for (int32_t i = 0; i < 5000 && wall.m_mode != tslCCellWall::kBreak; ++i) {
            if (wall.m_mode == tslCCellWall::kClosed) {
                if (wall.m_counter == 0)
                    closedFrames.push_back(0);
                const int32_t ringBefore = wall.m_ring->m_state;
                wall.Step();
                ++closedFrames.back();
                if (wall.m_ring->m_state == TSL_KRING_SPREAD && ringBefore != TSL_KRING_SPREAD)
                    ringFrames.push_back(wall.m_counter);
            } else {
                if (wall.m_mode == tslCCellWall::kOpening && wall.m_counter == 120)
                    for (const tslCell& cell : wall.m_cells) {
                        // The swirl opens toward -x: no cell aims within 36 degrees of it.
                        const float angle = std::atan2(cell.m_homeY, cell.m_homeX);
                        EXPECT_LE(std::fabs(angle), 2.5133f);
                    }
                wall.Step();
            }
            ++frames;
        }
        EXPECT_EQ(closedFrames, (std::vector<int32_t>{181, 481, 481, 481}));
        EXPECT_EQ(ringFrames, (std::vector<int32_t>{140, 440, 440, 440}));
        EXPECT_EQ(wall.m_cycle, 3);
        EXPECT_EQ(wall.m_mode, tslCCellWall::kBreak);
        // The ring, sent 40 frames before, breaks with the wall and ends the rain; the wall then
        // waits for it and 60 more frames and is gone.
        EXPECT_EQ(tslGameFlags[25], 1);
        for (int32_t i = 0; i < 600 && wall.m_mode != tslCCellWall::kGone; ++i)
            wall.Step();
        EXPECT_EQ(wall.m_mode, tslCCellWall::kGone);
        EXPECT_TRUE(wall.m_broken);
        EXPECT_EQ(wall.m_ring->m_state, TSL_KRING_BROKEN);
        EXPECT_EQ(tslGameFlags[25], 0);
        wall.Reset(false, false);
        EXPECT_EQ(wall.m_cycle, 0);
        EXPECT_EQ(wall.m_counter, 0);
        EXPECT_TRUE(wall.m_impacts.empty());
    }
}

// Once a closed period is over the wall swirls open and stays open for 121 frames (its counter run
// down from 120, then a frame at 0) before its cells fly home.
TEST_F(CellWall, StaysOpenFor121FramesBeforeItsCellsReturn)
{
    tslCCellWall wall(0.0f, 0.0f);
    Assemble(&wall);
    for (int32_t i = 0; i < 2000 && wall.m_mode != tslCCellWall::kOpening; ++i)
        wall.Step();
    ASSERT_EQ(wall.m_mode, tslCCellWall::kOpening);
    ASSERT_EQ(wall.m_counter, 120);
    int32_t open = 0;
    for (; open < 500 && wall.m_mode == tslCCellWall::kOpening; ++open)
        wall.Step();
    EXPECT_EQ(open, 121);
    EXPECT_EQ(wall.m_mode, tslCCellWall::kReturn);
}

// The swirl and the break send each cell out from the middle of the 14 x 18 grid: the break
// throws the wall apart point-symmetrically about that middle, the four middle cells (half a cell
// from it each way) to 129.5 along each axis, and the swirl puts those four 99 out, its farthest;
// every cell flies for 40 frames.
TEST_F(CellWall, TheSwirlAndTheBreakSpreadTheCellsFromTheGridsMiddle)
{
    constexpr int32_t kCells = tslCCellWall::kColumns * tslCCellWall::kRows;
    const std::vector<int32_t> middle = {8 * 14 + 6, 8 * 14 + 7, 9 * 14 + 6, 9 * 14 + 7};
    for (const int32_t mode : {tslCCellWall::kOpen, tslCCellWall::kBreak}) {
        SCOPED_TRACE(mode);
        tslCCellWall wall(0.0f, 0.0f);
        Assemble(&wall);
        wall.m_mode = mode;
        wall.Step();
        const auto out = [&](int32_t a_i) {
            const tslCell& cell = wall.m_cells[static_cast<size_t>(a_i)];
            return std::hypot(cell.m_homeX, cell.m_homeY);
        };
        for (int32_t i : middle)
            EXPECT_NEAR(out(i), mode == tslCCellWall::kBreak ? 129.5f * std::sqrt(2.0f) : 99.0f, 1e-3f) << i;
        for (int32_t i = 0; i < kCells; ++i) {
            const tslCell& cell = wall.m_cells[static_cast<size_t>(i)];
            const tslCell& opposite = wall.m_cells[static_cast<size_t>(kCells - 1 - i)];
            EXPECT_EQ(cell.m_framesLeft, 40);
            EXPECT_NEAR(out(i), out(kCells - 1 - i), 1e-3f) << i;
            if (mode == tslCCellWall::kBreak) {
                EXPECT_NEAR(cell.m_homeX, -opposite.m_homeX, 1e-3f) << i;
                EXPECT_NEAR(cell.m_homeY, -opposite.m_homeY, 1e-3f) << i;
                EXPECT_FLOAT_EQ(cell.m_homeZ, opposite.m_homeZ) << i;
            }
        }
    }
}

TEST_F(CellWall, ImpactRingsWarmABandOfCellsUntilTheyAre300Old)
{
    tslCCellWall wall(0.0f, 0.0f);
    wall.Reset(false, true);
    // The impact at cell (0, 0); the cells of row 0 lie 14 pixels apart.
    struct Case {
        float age;
        int32_t column;
        float heat;
    };
    const Case cases[] = {
        {0.0f, 0, 0.0f},          {0.0f, 1, 0.0f},          {60.0f, 2, 0.0f}, {60.0f, 3, 8.0f},
        {72.0f, 4, 80.0f / 3.0f}, {72.0f, 5, 20.0f / 3.0f}, {72.0f, 6, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        SCOPED_TRACE(c.column);
        for (tslCell& cell : wall.m_cells)
            cell.m_heat = 0.0f;
        wall.m_impacts = {{0.0f, 0.0f, c.age}};
        wall.AddImpactHeat();
        EXPECT_NEAR(wall.m_cells[static_cast<size_t>(c.column)].m_heat, c.heat, 1e-3f);
    }
    // Never above 255.
    wall.m_cells[3].m_heat = 250.0f;
    wall.m_impacts = {{0.0f, 0.0f, 60.0f}};
    wall.AddImpactHeat();
    EXPECT_EQ(wall.m_cells[3].m_heat, 255.0f);
    // Each step ages the impacts by D; one older than 300 is dropped.
    wall.m_impacts = {{0.5f, 0.5f, 297.0f}, {0.5f, 0.5f, 298.0f}};
    wall.Step();
    ASSERT_EQ(wall.m_impacts.size(), 1u);
    EXPECT_FLOAT_EQ(wall.m_impacts[0].m_age, 300.0f);
}

TEST_F(CellWall, AHitAddsHeatAnImpactAndABulgeThatAnAssembleStills)
{
    tslCCellWall wall(0.0f, 0.0f);
    Assemble(&wall);
    const auto bulged = [&] {
        int32_t n = 0;
        for (const tslCell& cell : wall.m_cells)
            n += cell.m_posZ != 0.0f;
        return n;
    };
    wall.AddHeat(0.0f, 0.0f, 20.0f);
    EXPECT_FLOAT_EQ(wall.m_heat, 20.0f);
    ASSERT_EQ(wall.m_impacts.size(), 1u);
    EXPECT_FLOAT_EQ(wall.m_impacts[0].m_u, 0.5f);
    EXPECT_FLOAT_EQ(wall.m_impacts[0].m_v, 0.5f);
    EXPECT_EQ(wall.m_field->remaining, 240);
    wall.Step();
    EXPECT_EQ(bulged(), 4);
    for (int32_t i = 0; i < 5; ++i)
        wall.Step();
    EXPECT_GT(bulged(), 4);

    wall.m_mode = tslCCellWall::kAssembleClose;
    Assemble(&wall);
    for (int32_t i = 0; i < 30; ++i) {
        wall.Step();
        ASSERT_EQ(bulged(), 0) << i;
    }
    // A point on the right or bottom edge leaves the field alone.
    wall.AddHeat(91.0f, 0.0f, 1.0f);
    wall.AddHeat(0.0f, 119.0f, 1.0f);
    wall.Step();
    EXPECT_EQ(bulged(), 0);
    EXPECT_EQ(wall.m_impacts.size(), 2u);
    wall.AddHeat(-40.0f, 60.0f, 1.0f);
    wall.Step();
    EXPECT_GT(bulged(), 0);
}

TEST_F(CellWall, IsClosedInModeSixAndLateInTheClosingAssemble)
{
    struct Case {
        int32_t mode, counter;
        bool closed;
    };
    tslCCellWall wall(0.0f, 0.0f);
    for (const Case c : {Case{tslCCellWall::kAssemblingClose, 30, false},
                         Case{tslCCellWall::kAssemblingClose, 31, true}, Case{tslCCellWall::kClosed, 0, true},
                         Case{tslCCellWall::kAssemblingOnce, 99, false}, Case{tslCCellWall::kOpening, 99, false}}) {
        wall.m_mode = c.mode;
        wall.m_counter = c.counter;
        EXPECT_EQ(wall.IsClosed(), c.closed) << c.mode << " " << c.counter;
    }
}

TEST_F(CellWall, ClusterShapesAndMovesOnTheStageGenerator)
{
    tslCCellWall wall(0.0f, 0.0f);
    qrand_init(&m_stageRand, 77);
    const int32_t globalDraws = g_qrand.m_draws;
    int32_t draws = m_stageRand.m_draws;
    wall.Reset(true, false);
    // 9 inner cells, 16 in the next square (a second draw each time the first fails) and 24 in
    // the outer one.
    const int32_t resetDraws = m_stageRand.m_draws - draws;
    EXPECT_EQ(resetDraws, 55);
    int32_t present = 0;
    for (int32_t i = 0; i < 252; ++i) {
        const tslCell& cell = wall.m_cells[static_cast<size_t>(i)];
        const int32_t dc = std::abs(7 - i % 14);
        const int32_t dr = std::abs(9 - i / 14);
        if (dc < 2 && dr < 2) {
            EXPECT_TRUE(cell.m_present) << i;
        }
        if (dc >= 4 || dr >= 4) {
            EXPECT_FALSE(cell.m_present) << i;
        }
        EXPECT_EQ(cell.m_jitterState == 3, !cell.m_present) << i;
        present += cell.m_present;
    }
    EXPECT_GT(present, 9);
    draws = m_stageRand.m_draws;
    wall.MoveCluster();
    EXPECT_EQ(m_stageRand.m_draws - draws, 64);
    EXPECT_EQ(g_qrand.m_draws, globalDraws);
}

// Which cells of a cluster are present after its draws (the cell at a column and row of the
// wall), and with a_jitter_too, that an absent cell is left out of the jitter (state 3).
struct CellCase {
    int32_t column, row;
    bool present;
};

void expect_cells(const tslCCellWall& a_wall, const std::vector<CellCase>& a_cases, bool a_jitter_too)
{
    for (const CellCase& c : a_cases) {
        const tslCell& cell = a_wall.m_cells[static_cast<size_t>(c.row * tslCCellWall::kColumns + c.column)];
        EXPECT_EQ(cell.m_present, c.present) << c.column << "," << c.row;
        if (a_jitter_too)
            EXPECT_EQ(cell.m_jitterState == 3, !c.present) << c.column << "," << c.row;
    }
}

TEST_F(CellWall, ClusterCellsTakeTheirChancesRingByRing)
{
    tslCCellWall wall(0.0f, 0.0f);
    // The cluster centred on column 4, row 5: its outer square starts at row 2, column 1. An outer
    // cell has one 10-in-100 chance; a cell of the next square a 30-in-100 one, then the outer's;
    // an inner cell a 60-in-100 one, then the next square's and the outer's.
    rand_test::queue_ints(&m_stageRand, {{0, 7}, {0, 9},
                                         // row 2, columns 1-7: outer cells, one draw each
                                         {10, 100}, {9, 100}, {99, 100}, {99, 100}, {99, 100}, {99, 100},
                                         {99, 100},
                                         // row 3: column 1 outer, columns 2-6 in the next square
                                         {99, 100}, {30, 100}, {9, 100}, {29, 100}, {30, 100}, {10, 100},
                                         {99, 100}, {99, 100}, {99, 100}, {99, 100}, {99, 100},
                                         // row 4: column 1 outer, column 2 in the next square,
                                         // columns 3-5 inner
                                         {99, 100}, {99, 100}, {99, 100}, {60, 100}, {99, 100}, {99, 100},
                                         {59, 100}, {60, 100}, {29, 100}});
    wall.MoveCluster();
    const std::vector<CellCase> cases = {
        {1, 2, false}, // 10 misses the outer chance
        {2, 2, true},  // 9 takes it
        {3, 2, false}, {1, 3, false},
        {2, 3, true},  // 30 misses the inner chance, 9 takes the outer one
        {3, 3, true},  // 29 takes the inner chance
        {4, 3, false}, // 30, then 10: both missed
        {3, 4, false}, // 60 misses the inner chance, 99 both others
        {4, 4, true},  // 59 takes the inner chance
        {5, 4, true},  // 60 misses the inner chance, 29 takes the next one
        {1, 1, false}, // beyond the outer square: no draw at all
    };
    expect_cells(wall, cases, false);
}

TEST_F(CellWall, TheFirstClusterTakesItsShapeRingByRing)
{
    tslCCellWall wall(0.0f, 0.0f);
    // The first cluster is centred on column 7, row 9: its outer square starts at row 6, column 4.
    // An outer cell has one 40-in-100 chance; a cell of the next square a 70-in-100 one, then the
    // outer's.
    rand_test::queue_ints(&m_stageRand, {// row 6, columns 4-10: outer cells, one draw each
                                         {40, 100}, {39, 100}, {99, 100}, {99, 100}, {99, 100}, {99, 100},
                                         {99, 100},
                                         // row 7: column 4 outer, columns 5-7 in the next square
                                         {99, 100}, {70, 100}, {39, 100}, {69, 100}, {70, 100}, {40, 100}});
    wall.Reset(true, false);
    const std::vector<CellCase> cases = {
        {4, 6, false}, // 40 misses the outer chance
        {5, 6, true},  // 39 takes it
        {6, 6, false}, {4, 7, false},
        {5, 7, true},  // 70 misses the inner chance, 39 takes the outer one
        {6, 7, true},  // 69 takes the inner chance
        {7, 7, false}, // 70, then 40: both missed
        {3, 6, false}, // beyond the outer square: no draw at all
    };
    expect_cells(wall, cases, true);
}

// The return after the swirl puts every cell's home back on the grid, but only the cells of the
// cluster fly there: each for 80 frames after a wait of its own; a cell outside it is left as the
// swirl had it and takes no draw.
TEST_F(CellWall, AClustersReturnFliesOnlyItsPresentCellsHome)
{
    tslCCellWall wall(0.0f, 0.0f);
    qrand_init(&m_stageRand, 77);
    wall.Reset(true, false);
    for (tslCell& cell : wall.m_cells) {
        cell.m_framesLeft = 5;
        cell.m_flightLength = 6;
        cell.m_delay = 7;
    }
    wall.m_mode = tslCCellWall::kReturn;
    const int32_t draws = m_stageRand.m_draws;
    wall.Step();
    ASSERT_EQ(wall.m_mode, tslCCellWall::kReturning);
    int32_t present = 0;
    for (int32_t i = 0; i < tslCCellWall::kColumns * tslCCellWall::kRows; ++i) {
        SCOPED_TRACE(i);
        const tslCell& cell = wall.m_cells[static_cast<size_t>(i)];
        EXPECT_EQ(cell.m_homeX, static_cast<float>((i % 14) * 14 - 91));
        EXPECT_EQ(cell.m_homeY, static_cast<float>((i / 14) * 14 - 119));
        if (cell.m_present) {
            ++present;
            EXPECT_EQ(cell.m_framesLeft, 80);
            EXPECT_EQ(cell.m_flightLength, 80);
            EXPECT_GE(cell.m_delay, 0);
            EXPECT_LT(cell.m_delay, 60);
        } else {
            EXPECT_EQ(cell.m_framesLeft, 5);
            EXPECT_EQ(cell.m_flightLength, 6);
            EXPECT_EQ(cell.m_delay, 7);
        }
    }
    EXPECT_GT(present, 9);
    EXPECT_LT(present, 49);
    EXPECT_EQ(m_stageRand.m_draws - draws, present);
}

TEST_F(CellWall, GoldenClosedWallWithHeatAndAnImpactRing)
{
    fill(0xFF182028);
    tslCCellWall wall(320.0f, 240.0f);
    Assemble(&wall);
    wall.AddHeat(-40.0f, 30.0f, 40.0f);
    for (int32_t i = 0; i < 30; ++i)
        wall.Step();
    qvideo_set_screen(640, 480);
    wall.Draw();
    gfx_test::expect_golden(target(), "izuminus_cell_wall.png");
}

} // namespace

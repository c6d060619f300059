// Setsu's fight AI, run frame by frame (once, and again while a run changed the state, at most six
// runs) over a Setsu double against the test player, with a seeded play generator in the enemy
// tests' stage whose view spans x 0 to 640. The objects the machine spawns are the real ones,
// left waiting in the manager's queue; where a test watches what the machine tells a lightning
// ring, a ring double takes its place in the list. Where an outcome hangs on a draw, a copy of
// the generator tells what the draw will be.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/boss/setsu/lightning_bolt.h"
#include "game/boss/setsu/lightning_ring.h"
#include "game/boss/setsu/mini_wall.h"
#include "game/boss/setsu/scissors.h"
#include "game/boss/setsu/setsu.h"
#include "game/boss/setsu/setsu_ai.h"
#include "game/core/chara_query.h"
#include "game/core/core_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/player/action_codes.h"
#include "game/stage/fade_screen.h"
#include "game/stage/stage.h"
#include "platform/audio/audio.h"
#include "tools/datakit/ogg_writer.h"
#include "tools/datakit/wave_writer.h"

namespace setsu_ai_test {

constexpr float kPi = 3.14159f;

// Setsu as the machine sees her: ready while told so; at rest in an action with bit 0x100000;
// standing in ACT_STAND, and in any action but ACT_DEAD while not told busy, where the end of a
// run settles into ACT_STAND. The wall codes are asked for but are not actions.
class SetsuDouble : public tslCChara {
public:
    SetsuDouble()
    {
        m_collGroup = 2;
        m_pos = {320.0f, 400.0f};
        m_facing = -1;
        m_maxLife = 480;
        m_life = 480;
    }
    int32_t GetAction() override { return action; }
    void SetAction(int32_t a_action) override
    {
        asked.push_back(a_action);
        if (a_action < tslSetsu_ActRaiseWalls || a_action > tslSetsu_ActRaiseWalls2)
            action = a_action;
    }
    float GetParam(int32_t a_id) override
    {
        switch (a_id) {
        case 15: return (action & 0x100000) ? 1.0f : 0.0f;
        case 52: return ready ? 1.0f : 0.0f;
        default: return tslCChara::GetParam(a_id);
        }
    }
    bool EndAction() override
    {
        if (action == ACT_DEAD || busy)
            return true;
        if (action == ACT_RUN) {
            action = ACT_STAND;
            return true;
        }
        return false;
    }
    bool Asked(int32_t a_action) const
    {
        for (int32_t a : asked)
            if (a == a_action)
                return true;
        return false;
    }

    int32_t action = ACT_STAND;
    bool ready = true;
    bool busy = false;
    std::vector<int32_t> asked;
};

void ExpectAt(const tslCChara* a_chara, float a_x, float a_y)
{
    EXPECT_FLOAT_EQ(a_chara->m_pos.x, a_x);
    EXPECT_FLOAT_EQ(a_chara->m_pos.y, a_y);
}

// What a lightning ring is told, with the AI's counter at the time.
struct RingOrder {
    int32_t ring;
    int32_t counter;
    int32_t action;
    bool operator==(const RingOrder&) const = default;
};

// A lightning ring that answers the ready question as told and logs its orders.
class RingDouble : public TestChara {
public:
    RingDouble(int32_t a_index, const tslSetsuAI* a_ai, std::vector<RingOrder>* a_log)
        : index(a_index),
          ai(a_ai),
          log(a_log)
    {
    }
    float GetParam(int32_t a_id) override
    {
        if (a_id == tslLightningRing_ParamReady)
            return ready ? 1.0f : 0.0f;
        return TestChara::GetParam(a_id);
    }
    void SetAction(int32_t a_action) override { log->push_back({index, ai->m_counter, a_action}); }

    int32_t index;
    const tslSetsuAI* ai;
    std::vector<RingOrder>* log;
    bool ready = true;
};

class SetsuAITest : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        g_secondBlackAlpha = 0;
        m_orders.clear();
        tslGameFlags[26] = 0;
        tslGameFlags[27] = 0;
        m_setsu = std::make_unique<SetsuDouble>();
        tslSetsuAI_Init(&m_ai);
        m_ai.m_chara = m_setsu.get();
    }
    void TearDown() override
    {
        tslSetsuAI_FreeVectors(&m_ai);
        m_setsu.reset();
        g_secondBlackAlpha = 0;
        IzuminusScene::TearDown();
    }

    // One frame of the driver: runs while the state changes, at most six; every state entered is
    // traced as "frame:state". A running Setsu then moves 8 along her facing.
    void Frame()
    {
        for (int32_t run = 0; run < 6; ++run) {
            const int32_t before = m_ai.m_state;
            m_ai.Run();
            if (m_ai.m_state == before)
                break;
            m_trace.push_back(std::to_string(m_frame) + ":" + std::to_string(m_ai.m_state));
        }
        if (m_setsu->action == ACT_RUN)
            m_setsu->m_pos.x += 8.0f * static_cast<float>(m_setsu->m_facing);
        ++m_frame;
    }
    void Frames(int32_t a_count)
    {
        for (int32_t i = 0; i < a_count; ++i)
            Frame();
    }
    // Frames until one that enters a_state, at most a_limit; false when none does.
    bool FramesUntil(int32_t a_state, int32_t a_limit)
    {
        const std::string entered = ":" + std::to_string(a_state);
        for (int32_t i = 0; i < a_limit; ++i) {
            const size_t before = m_trace.size();
            Frame();
            for (size_t k = before; k < m_trace.size(); ++k)
                if (m_trace[k].ends_with(entered))
                    return true;
        }
        return false;
    }
    void Seed(uint32_t a_seed)
    {
        qrand_init(&m_stageRand, a_seed);
        m_stageRand.m_draws = 0;
    }
    // Puts the machine in a state with its counter, tracing from frame 0 on.
    void Enter(int32_t a_state, int32_t a_counter = 0)
    {
        m_ai.m_state = a_state;
        m_ai.m_counter = a_counter;
        m_frame = 0;
        m_trace.clear();
    }
    // Replaces the listed rings by a_count ring doubles joined to the world.
    std::vector<RingDouble*> RingDoubles(int32_t a_count)
    {
        std::vector<RingDouble*> rings;
        m_ai.m_rings.clear();
        for (int32_t i = 0; i < a_count; ++i) {
            rings.push_back(m_world->Join(new RingDouble(i, &m_ai, &m_orders)));
            m_ai.m_rings.push_back(rings.back()->m_id);
        }
        return rings;
    }
    // The id of a ring that is gone.
    static int32_t GoneRing()
    {
        auto* ring = new TestChara;
        const int32_t id = ring->m_id;
        ring->release();
        return id;
    }
    // Runs a_draw with the play generator replaced by a copy, so it tells the coming draws.
    template <class Draw>
    void Foresee(Draw a_draw)
    {
        QRandom copy = m_stageRand;
        g_stageRand = &copy;
        a_draw();
        g_stageRand = &m_stageRand;
    }

    std::unique_ptr<SetsuDouble> m_setsu;
    tslSetsuAI m_ai;
    int32_t m_frame = 0;
    std::vector<std::string> m_trace;
    std::vector<RingOrder> m_orders;
};

// The first-phase opening: the fade wait, the run to the view's edge behind Setsu (at once when
// she is there already), the turn, the Konopi rings and walls, 300 invincible frames, the falling
// blocks and the 480-frame rain countdown, then the first selection. The rain is on from the start
// with its focus at Setsu, off while the blocks fall and on again at the countdown's end.
TEST_F(SetsuAITest, OpeningRunsToTheEdgeBehindTurnsAndRunsTheBlocks)
{
    struct Case {
        const char* name;
        float x;
        std::vector<std::string> trace;
        float edgeX;         // where the run stopped
        int32_t facing = -1; // hers at the start, and again once turned back into the view
    };
    const std::vector<std::string> there = {"0:1", "30:2", "30:3", "31:4", "31:5", "331:6", "331:7", "811:8"};
    const std::vector<std::string> oneStep = {"0:1", "30:2", "31:3", "32:4", "32:5", "332:6", "332:7", "812:8"};
    const Case cases[] = {
        {"away from the edge", 320.0f, {"0:1", "30:2", "55:3", "56:4", "56:5", "356:6", "356:7", "836:8"}, 520.0f},
        {"at the edge", 560.0f, there, 560.0f},
        // The edges are 120 inside the view (0 to 640): on one she is there, a pixel short she runs
        // a step on.
        {"on the right edge", 520.0f, there, 520.0f},
        {"a pixel short of the right edge", 519.0f, oneStep, 527.0f},
        {"on the left edge", 120.0f, there, 120.0f, 1},
        {"a pixel short of the left edge", 121.0f, oneStep, 113.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_setsu->m_pos.x = c.x;
        m_setsu->m_facing = c.facing;
        Enter(0);
        tslGameFlags[25] = 0;
        Frame();
        EXPECT_TRUE(m_ai.m_invincible);
        EXPECT_EQ(tslGameFlags[25], 1);
        EXPECT_EQ(tslGameFlags[26], static_cast<int32_t>(c.x));
        EXPECT_EQ(tslGameFlags[27], -40);
        ASSERT_TRUE(FramesUntil(5, 400));
        EXPECT_EQ(m_setsu->m_pos.x, c.edgeX);
        EXPECT_EQ(m_setsu->m_facing, c.facing); // turned back into the view
        EXPECT_TRUE(m_ai.m_wallsRaised);
        EXPECT_TRUE(m_setsu->Asked(tslSetsu_ActRaiseWalls));
        const auto konopi = Live<CIzuminusKonopiRingChara>();
        ASSERT_EQ(konopi.size(), 2u);
        const auto ahead = static_cast<float>(c.facing);
        ExpectAt(konopi[0], c.edgeX + 100.0f * ahead, 320.0f);
        ExpectAt(konopi[1], c.edgeX + 80.0f * ahead, 120.0f);
        EXPECT_TRUE(m_ai.m_invincible);
        ASSERT_TRUE(FramesUntil(7, 400));
        EXPECT_FALSE(m_ai.m_invincible);
        EXPECT_EQ(tslGameFlags[25], 0);
        EXPECT_EQ(Live<CIzuminusFallingBlockShot>().size(), 60u);
        ASSERT_TRUE(FramesUntil(8, 600));
        EXPECT_EQ(tslGameFlags[25], 1);
        EXPECT_EQ(m_trace, c.trace);
        EXPECT_EQ(m_ai.m_sequence.size(), 9u); // at the edge facing in: the cycle is built
    }
}

// State 1 waits out its count, then starts the run and turns Setsu round in the same frame as
// soon as she is ready, even from a motion that is no rest (the second of her two hit reactions,
// which does not hold the machine); until then she is left as she is.
TEST_F(SetsuAITest, TheRunStartsOnceSheIsReadyEvenFromAHitsReaction)
{
    const struct {
        const char* name;
        int32_t action;
        bool ready;
        int32_t counter;
        bool runs;
    } cases[] = {
        {"standing", ACT_STAND, true, 0, true},
        {"in the second hit's reaction", ACT_STAND_DAMAGE_BEHIND, true, 0, true},
        {"not ready", ACT_STAND_DAMAGE_BEHIND, false, 0, false},
        {"still counting", ACT_STAND, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_setsu->action = c.action;
        m_setsu->ready = c.ready;
        m_setsu->m_facing = -1;
        m_setsu->m_pos.x = 320.0f;
        m_setsu->asked.clear();
        Enter(1, c.counter);
        Frame();
        EXPECT_EQ(m_setsu->asked, c.runs ? std::vector<int32_t>{ACT_RUN} : std::vector<int32_t>{});
        EXPECT_EQ(m_setsu->m_facing, c.runs ? 1 : -1);
        EXPECT_EQ(m_ai.m_state, c.runs ? 2 : 1);
        EXPECT_EQ(m_ai.m_counter, c.counter > 0 ? c.counter - 1 : 0);
    }
}

// A run stopped short of where it goes (a hit's reaction that settled into the stand) starts again
// from rest, both the opening's run to the edge (state 2) and the lightning dash's run at the
// player (state 19); a run still going is left alone.
TEST_F(SetsuAITest, ARunStoppedShortStartsAgainFromRest)
{
    const struct {
        int32_t state;
        int32_t action;
        bool runs;
    } cases[] = {{2, ACT_STAND, true}, {2, ACT_RUN, false}, {19, ACT_STAND, true}, {19, ACT_RUN, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " action " << c.action);
        m_setsu->action = c.action;
        m_setsu->m_facing = -1;
        m_setsu->m_pos.x = 320.0f; // 200 from each run edge, 220 from the player
        m_setsu->asked.clear();
        Enter(c.state);
        Frame();
        EXPECT_EQ(m_setsu->asked, c.runs ? std::vector<int32_t>{ACT_RUN} : std::vector<int32_t>{});
        EXPECT_EQ(m_ai.m_state, c.state);
    }
}

// With sound on, the opening starts the fight's loop, "B9_16272.ogg" looping for ever in sound
// group 3, once, in either phase.
TEST_F(SetsuAITest, TheOpeningStartsTheFightsLoopInGroupThree)
{
    write({core_test::packed("sound.luabin", "BGMTable = {}\n"),
           {"B9_16272.ogg", datakit::ogg_vorbis_file(datakit::sine_tone(22050, 2, 22050, 330.0), 2, 22050), false}});
    for (const bool phase2 : {false, true}) {
        SCOPED_TRACE(phase2 ? "phase 2" : "phase 1");
        sound_test::CapturedSoundManager sound;
        EXPECT_TRUE(tslSound_IsOn());
        m_ai.m_phase2 = phase2;
        Enter(0);
        Frame();
        EXPECT_EQ(m_ai.m_state, phase2 ? 5 : 1);
        const std::vector<QSoundBuffer*>& playing = tslSound_Groups[3].m_buffers;
        EXPECT_EQ(playing.size(), 1u);
        if (!playing.empty()) {
            EXPECT_EQ(playing[0]->get_loop_count(), -1);
        }
        Frames(2);
        EXPECT_EQ(playing.size(), 1u);
    }
}

// The second phase's opening raises the second-phase walls, adds four walls behind Setsu, and
// goes straight on to the rings and walls of state 4 (the walls are not raised a second time).
TEST_F(SetsuAITest, SecondPhaseOpeningAddsFourWallsBehindAndSkipsTheRun)
{
    m_ai.m_phase2 = true;
    m_setsu->m_facing = 1;
    Enter(0);
    Frame();
    EXPECT_EQ(m_trace, (std::vector<std::string>{"0:4", "0:5"}));
    EXPECT_EQ(m_setsu->asked, (std::vector<int32_t>{tslSetsu_ActRaiseWalls2}));
    EXPECT_EQ(m_ai.m_wallsFirst, 0);
    EXPECT_FALSE(m_ai.m_wallsRaised);
    const auto walls = Live<CMiniWall>();
    ASSERT_EQ(walls.size(), 4u);
    for (size_t i = 0; i < walls.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectAt(walls[i], 320.0f - 200.0f - 100.0f * static_cast<float>(i), 320.0f);
        EXPECT_EQ(walls[i]->m_facing, 1);
    }
    EXPECT_EQ(Live<CIzuminusKonopiRingChara>().size(), 2u);
}

// Raising marks the walls raised while "walls first" is set: in the first phase always, in the
// second only the first time, which raises the second-phase walls. Lowering always lowers.
TEST_F(SetsuAITest, WallsAreRaisedByPhaseAndLoweredAlways)
{
    struct Case {
        const char* name;
        bool phase2;
        int32_t wallsFirst;
        std::vector<int32_t> asked;
        bool raised;
        int32_t wallsFirstAfter;
    };
    const Case cases[] = {
        {"first phase", false, 1, {tslSetsu_ActRaiseWalls}, true, 1},
        {"second phase, first raise", true, 1, {tslSetsu_ActRaiseWalls2}, true, 0},
        {"second phase, later raise", true, 0, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_setsu->asked.clear();
        m_ai.m_phase2 = c.phase2;
        m_ai.m_wallsFirst = c.wallsFirst;
        m_ai.m_wallsRaised = true;
        tslSetsuAI_RaiseWalls(&m_ai);
        EXPECT_EQ(m_setsu->asked, c.asked);
        EXPECT_EQ(m_ai.m_wallsRaised, c.raised);
        EXPECT_EQ(m_ai.m_wallsFirst, c.wallsFirstAfter);
        tslSetsuAI_LowerWalls(&m_ai);
        EXPECT_FALSE(m_ai.m_wallsRaised);
        EXPECT_EQ(m_setsu->asked.back(), tslSetsu_ActLowerWalls);
    }
}

// The selector: in the first phase Setsu must stand within 200 of an edge facing into the view,
// or she goes back to the run to the edge without a draw. Otherwise a missing cycle is built and
// shuffled in one run (two draws a swap, twice as many swaps as entries) and its first entry is
// taken in the next, without a draw.
TEST_F(SetsuAITest, SelectorBuildsTheCycleInOneRunAndTakesItsFirstEntryTheNext)
{
    struct Case {
        const char* name;
        bool phase2;
        float x;
        int32_t facing;
        std::vector<int32_t> cycle; // empty: back to state 1
    };
    const std::vector<int32_t> first = {9, 13, 17, 23, 26, 29, 35, 41, 43};
    const std::vector<int32_t> second = {9, 13, 29, 35, 41};
    const Case cases[] = {
        {"left edge facing in", false, 150.0f, 1, first},   {"right edge facing in", false, 500.0f, -1, first},
        {"left edge facing out", false, 150.0f, -1, {}},    {"mid view", false, 320.0f, 1, {}},
        {"second phase mid view", true, 320.0f, 1, second},
        {"199 from the left edge facing in", false, 199.0f, 1, first},
        {"200 from the left edge facing in", false, 200.0f, 1, {}},
        {"199 from the right edge facing in", false, 441.0f, -1, first},
        {"200 from the right edge facing in", false, 440.0f, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tslSetsuAI_Init(&m_ai);
        m_ai.m_chara = m_setsu.get();
        m_ai.m_phase2 = c.phase2;
        m_setsu->m_pos.x = c.x;
        m_setsu->m_facing = c.facing;
        Seed(11);
        Enter(8);
        std::vector<int32_t> expected = c.cycle;
        Foresee([&] {
            const int32_t n = static_cast<int32_t>(expected.size());
            for (int32_t swap = 0; swap < 2 * n; ++swap) {
                const int32_t a = tslStageRand_Int(n);
                std::swap(expected[a], expected[tslStageRand_Int(n)]);
            }
        });
        m_ai.Run();
        if (c.cycle.empty()) {
            EXPECT_EQ(m_ai.m_state, 1);
            EXPECT_EQ(stage_draws(), 0);
            continue;
        }
        EXPECT_EQ(m_ai.m_state, 8);
        EXPECT_EQ(stage_draws(), 4 * static_cast<int32_t>(c.cycle.size()));
        EXPECT_EQ(m_ai.m_sequence, expected);
        EXPECT_EQ(std::multiset<int32_t>(expected.begin(), expected.end()),
                  std::multiset<int32_t>(c.cycle.begin(), c.cycle.end()));
        m_ai.Run();
        EXPECT_EQ(m_ai.m_state, expected[0]);
        EXPECT_EQ(m_ai.m_seqIndex, 1);
        EXPECT_EQ(stage_draws(), 4 * static_cast<int32_t>(c.cycle.size()));
    }
}

// The volley: five rings spread from the view's left edge + 100 over the width up to its right
// edge + 100 (so the last ring stands at 4/5 of it), jittered, 340 above Setsu, pointing down,
// gathering 10 frames apart in a shuffled order; the screen darkens once Setsu stands after 60.
TEST_F(SetsuAITest, VolleySpreadsFiveRingsInAShuffledOrder)
{
    Enter(9);
    std::vector<int32_t> order = {0, 1, 2, 3, 4};
    std::vector<std::pair<int32_t, int32_t>> jitter;
    Foresee([&] {
        for (int32_t swap = 0; swap < 5; ++swap) {
            const int32_t a = tslStageRand_Int(5);
            std::swap(order[a], order[tslStageRand_Int(5)]);
        }
        for (int32_t k = 0; k < 5; ++k) {
            const int32_t dx = tslStageRand_Int(61);
            jitter.push_back({dx, tslStageRand_Int(101)});
        }
    });
    Frame();
    EXPECT_EQ(stage_draws(), 20);
    EXPECT_EQ(m_setsu->asked, (std::vector<int32_t>{tslSetsu_ActRaiseWalls, tslSetsu_ActCast}));
    const auto rings = Live<CLightningRingChara>();
    ASSERT_EQ(rings.size(), 5u);
    for (int32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_ai.m_rings[k], rings[k]->m_id);
        ExpectAt(rings[k], static_cast<float>(100 + 128 * k + jitter[k].first - 30),
                 static_cast<float>(60 + jitter[k].second - 50));
        EXPECT_EQ(rings[k]->m_counter, 10 * order[k]); // the gathering delay
        EXPECT_NEAR(rings[k]->m_angle, kPi / 2.0f, 1e-4f);
        EXPECT_FALSE(rings[k]->m_muzzleOn);
    }
    m_setsu->busy = true;
    Frames(70);
    EXPECT_EQ(m_ai.m_state, 10);
    EXPECT_EQ(m_ai.m_counter, 60);
    m_setsu->busy = false;
    Frames(31);
    EXPECT_EQ(m_ai.m_state, 11);
    EXPECT_EQ(g_secondBlackAlpha, 80);
}

// The volley waits for Setsu to be ready: until then nothing is raised, cast, drawn or spread.
TEST_F(SetsuAITest, TheVolleyWaitsUntilSetsuIsReady)
{
    m_setsu->ready = false;
    Enter(9);
    Frames(3);
    EXPECT_TRUE(m_setsu->asked.empty());
    EXPECT_TRUE(Live<CLightningRingChara>().empty());
    EXPECT_EQ(stage_draws(), 0);
    EXPECT_EQ(m_ai.m_state, 9);
    m_setsu->ready = true;
    Frame();
    EXPECT_EQ(Live<CLightningRingChara>().size(), 5u);
}

// State 11 draws one listed ring every 30th frame: a ready ring strikes and leaves the list, one
// that is not ready stays to be drawn again, one that is gone is dropped. An empty list waits 240
// frames, then the darkening lifts and the selector runs.
TEST_F(SetsuAITest, VolleyStrikesReadyRingsOneEveryThirtyFrames)
{
    struct Case {
        const char* name;
        bool ready;
        bool gone;
        std::vector<RingOrder> orders;
        size_t listedAfter30;
        int32_t drawsAfter31;
    };
    const Case cases[] = {
        {"ready", true, false, {{0, 0, tslLightningRing_ActStrike}}, 0, 1},
        {"not ready", false, false, {}, 1, 2},
        {"gone", true, true, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_orders.clear();
        Seed(7);
        Enter(11);
        auto rings = RingDoubles(1);
        rings[0]->ready = c.ready;
        if (c.gone)
            m_ai.m_rings = {GoneRing()};
        Frames(30);
        EXPECT_EQ(m_ai.m_rings.size(), c.listedAfter30);
        Frame();
        EXPECT_EQ(stage_draws(), c.drawsAfter31);
        EXPECT_EQ(m_orders, c.orders);
        m_ai.m_rings.clear();
    }
    // Not ready, Setsu holds the selector afterwards.
    m_setsu->ready = false;
    Enter(11, 45);
    m_ai.m_blackAlpha.m_current = 80;
    m_ai.m_blackAlpha.m_frames_left = -1;
    Frame();
    EXPECT_EQ(m_trace, (std::vector<std::string>{"0:12"}));
    EXPECT_EQ(m_ai.m_counter, 239);
    EXPECT_EQ(g_secondBlackAlpha, 80);
    ASSERT_TRUE(FramesUntil(8, 300));
    EXPECT_EQ(m_trace.back(), "240:8");
    Frames(30);
    EXPECT_EQ(g_secondBlackAlpha, 0);
}

// The darkening before a volley holds 60 frames; the volley then draws its first ring in its very
// first frame and the next 30 frames later.
TEST_F(SetsuAITest, TheVolleyStartsDrawingOnItsFirstFrame)
{
    Seed(7);
    Enter(10);
    RingDoubles(2);
    m_orders.clear();
    ASSERT_TRUE(FramesUntil(11, 100));
    EXPECT_EQ(m_trace.back(), "60:11");
    EXPECT_EQ(m_orders.size(), 1u) << "the first strike comes in the frame the volley starts";
    Frames(30);
    ASSERT_EQ(m_orders.size(), 2u);
    EXPECT_EQ(m_orders[0].counter, 0);
    EXPECT_EQ(m_orders[1].counter, 30);
    for (const RingOrder& order : m_orders)
        EXPECT_EQ(order.action, tslLightningRing_ActStrike);
    m_ai.m_rings.clear();
}

// The carousel: four rings on an ellipse 260 by 50 round the view's centre, 300 above Setsu, in
// 90-degree slots (a gone ring keeps its slot), fired by the timeline and broken up at 440.
TEST_F(SetsuAITest, CarouselPlacesTheRingsAndFiresThemByTheTimeline)
{
    Enter(13);
    Frame();
    EXPECT_EQ(m_ai.m_state, 14);
    EXPECT_EQ(Live<CLightningRingChara>().size(), 4u);
    EXPECT_TRUE(m_ai.m_carouselOn);
    // Not ready from here on, Setsu holds the selector at the end.
    m_setsu->ready = false;
    auto rings = RingDoubles(4);
    m_ai.m_rings.insert(m_ai.m_rings.begin() + 1, GoneRing());
    Frame();
    // Five slots now, of 72 degrees; the carousel has not turned yet.
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float a = static_cast<float>(72 * (i == 0 ? 0 : i + 1)) * kPi / 180.0f;
        EXPECT_NEAR(rings[i]->m_pos.x, 320.0f + 260.0f * std::cos(a), 1e-3f);
        EXPECT_NEAR(rings[i]->m_pos.y, 100.0f + 50.0f * std::sin(a), 1e-3f);
    }
    m_ai.m_rings.erase(m_ai.m_rings.begin() + 1);
    ASSERT_TRUE(FramesUntil(8, 600));
    const std::vector<RingOrder> timeline = {
        {0, 90, 11},  {2, 90, 11},  {3, 130, 11}, {1, 150, 11}, {0, 180, 11}, {2, 210, 11},
        {3, 210, 11}, {1, 220, 11}, {0, 240, 11}, {2, 270, 11}, {3, 300, 11}, {1, 310, 11},
        {0, 310, 11}, {2, 330, 11}, {0, 440, 12}, {1, 440, 12}, {2, 440, 12}, {3, 440, 12},
    };
    EXPECT_EQ(m_orders, timeline);
    EXPECT_FALSE(m_ai.m_carouselOn);
    EXPECT_TRUE(m_ai.m_rings.empty());
    EXPECT_EQ(m_trace, (std::vector<std::string>{"0:14", "60:15", "500:16", "500:8"}));
}

// The carousel's turn, by the timeline's counter: up to half speed over its first 60 frames, to
// full speed from 90, back the other way at one and a half from 180, then slowing to a stop over
// the 60 frames from 380.
TEST_F(SetsuAITest, TheCarouselSpeedsUpTurnsBackAndSlowsToAStop)
{
    m_setsu->m_life = 100; // a beaten Setsu's carousel stands still
    Enter(13);
    ASSERT_TRUE(FramesUntil(15, 200));
    RingDoubles(4);
    std::map<int32_t, float> speed; // after the frame that ran with this counter
    for (int32_t i = 0; i < 600 && m_ai.m_state == 15; ++i) {
        const int32_t counter = m_ai.m_counter;
        Frame();
        speed[counter] = m_ai.m_carouselSpeed.m_current;
    }
    const std::pair<int32_t, float> expected[] = {
        {30, 0.25f},   {60, 0.5f},   {90, 0.5f},   {105, 0.75f},  {120, 1.0f}, {180, 1.0f},
        {225, -0.25f}, {270, -1.5f}, {380, -1.5f}, {410, -0.75f}, {440, 0.0f},
    };
    for (const auto& [at, want] : expected)
        EXPECT_NEAR(speed[at], want, 1e-3f) << "at " << at;
}

// The beams: rings ahead of Setsu by her facing, their beam fired at 70 (single) or with the
// stand at 100 (triple); the stand waits for readiness with the counter held, and the list is
// let go at 240 or 220.
TEST_F(SetsuAITest, BeamRingsFireAheadAndTheStandWaitsForReadiness)
{
    struct Ring {
        float dx;
        float dy;
        int32_t delay;
    };
    struct Case {
        const char* name;
        int32_t state;
        int32_t facing;
        std::vector<Ring> rings;
        int32_t fireAt;
        int32_t holdAt;
        int32_t endAt;
    };
    const Case cases[] = {
        {"single, facing right", 23, 1, {{180, -90, 0}}, 70, 90, 240},
        {"single, facing left", 23, -1, {{-180, -90, 0}}, 70, 90, 240},
        {"triple, facing left", 26, -1, {{-110, -100, 0}, {-140, -100, 10}, {-170, -100, 20}}, 100, 100, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_setsu->m_facing = c.facing;
        Enter(c.state);
        Frame();
        EXPECT_EQ(m_setsu->asked, (std::vector<int32_t>{tslSetsu_ActLowerWalls, tslSetsu_ActThrust}));
        const auto made = Live<CLightningRingChara>();
        ASSERT_EQ(made.size(), c.rings.size());
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectAt(made[i], 320.0f + c.rings[i].dx, 400.0f + c.rings[i].dy);
            EXPECT_EQ(made[i]->m_counter, c.rings[i].delay);
            EXPECT_NEAR(made[i]->m_angle, c.facing > 0 ? 0.0f : kPi, 1e-4f);
            EXPECT_TRUE(made[i]->m_muzzleOn);
        }
        RingDoubles(static_cast<int32_t>(c.rings.size()));
        Frames(c.holdAt - 1);
        EXPECT_EQ(m_ai.m_counter, c.holdAt);
        m_setsu->ready = false;
        Frames(5);
        EXPECT_EQ(m_ai.m_counter, c.holdAt);
        EXPECT_EQ(m_setsu->action, tslSetsu_ActThrust);
        m_setsu->ready = true;
        Frame();
        EXPECT_EQ(m_setsu->action, ACT_STAND);
        m_setsu->ready = false; // holds the selector at the end
        std::vector<RingOrder> fired;
        for (int32_t i = 0; i < static_cast<int32_t>(c.rings.size()); ++i)
            fired.push_back({i, c.fireAt, tslLightningRing_ActBeam});
        EXPECT_EQ(m_orders, fired);
        Frames(c.endAt - c.holdAt);
        EXPECT_EQ(m_ai.m_state, 8);
        EXPECT_TRUE(m_ai.m_rings.empty());
    }
}

// The scissors (both modes) and the Konopi rings, from their first state back to the selector:
// the cast, the parent blade 100 ahead and 300 above Setsu after 60 frames, the stand after 120
// more and the rest of 240 or 300; the rings with the walls lowered for 300 frames.
TEST_F(SetsuAITest, ScissorsAndKonopiRingsRunTheirTimelines)
{
    struct Case {
        const char* name;
        int32_t state;
        std::vector<std::string> trace;
        std::vector<int32_t> asked;
        int32_t scissorsMode; // -1: Konopi rings
    };
    const std::vector<int32_t> cast = {tslSetsu_ActRaiseWalls, tslSetsu_ActCastHold, ACT_STAND};
    const Case cases[] = {
        {"scissors, mode 0", 29, {"0:30", "60:31", "180:33", "180:34", "420:8"}, cast, 0},
        {"scissors, mode 1", 35, {"0:36", "60:37", "180:39", "180:40", "480:8"}, cast, 1},
        {"Konopi rings", 43, {"0:44", "300:8"}, {tslSetsu_ActLowerWalls, tslSetsu_ActRaiseWalls}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // At the left edge facing in, so the selector builds its cycle and stays.
        m_setsu->m_pos.x = 150.0f;
        m_setsu->m_facing = 1;
        Enter(c.state);
        ASSERT_TRUE(FramesUntil(8, 600));
        EXPECT_EQ(m_trace, c.trace);
        EXPECT_EQ(m_setsu->asked, c.asked);
        const auto parents = Live<CParentScissors>();
        const auto konopi = Live<CIzuminusKonopiRingChara>();
        if (c.scissorsMode < 0) {
            EXPECT_TRUE(parents.empty());
            ASSERT_EQ(konopi.size(), 2u);
            ExpectAt(konopi[0], 250.0f, 320.0f);
            ExpectAt(konopi[1], 230.0f, 120.0f);
            continue;
        }
        EXPECT_TRUE(konopi.empty());
        ASSERT_EQ(parents.size(), 1u);
        EXPECT_EQ(parents[0]->m_mode, c.scissorsMode);
        EXPECT_EQ(parents[0]->m_centreX, 250.0f);
        EXPECT_EQ(parents[0]->m_centreY, 100.0f);
        EXPECT_EQ(parents[0]->m_facing, 1);
    }
}

// The lightning dash: once above half life, twice above a fifth, three times below, each a run
// at the player, a cast and three bolts 10 frames apart 370 above Setsu's hand; none in the
// second phase.
TEST_F(SetsuAITest, LightningDashRepeatsAsLifeRunsLow)
{
    struct Case {
        const char* name;
        int32_t life;
        bool phase2;
        size_t bolts;
    };
    const Case cases[] = {
        {"half life", 240, false, 3},    {"below half", 239, false, 6}, {"a fifth", 96, false, 6},
        {"below a fifth", 95, false, 9}, {"second phase", 95, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_setsu->m_life = c.life;
        m_ai.m_phase2 = c.phase2;
        Enter(17);
        ASSERT_TRUE(FramesUntil(8, 1000));
        const auto bolts = Live<CLightning>();
        ASSERT_EQ(bolts.size(), c.bolts);
        if (c.phase2) {
            EXPECT_EQ(m_trace, (std::vector<std::string>{"0:8"}));
            continue;
        }
        EXPECT_EQ(m_setsu->asked.front(), tslSetsu_ActLowerWalls);
        // The run stops within 60 of the player at x 100, facing him.
        EXPECT_LT(std::fabs(m_setsu->m_pos.x - 100.0f), 60.0f);
        EXPECT_EQ(m_setsu->m_facing, -1);
        for (const CLightning* bolt : bolts)
            ExpectAt(bolt, m_setsu->m_pos.x + 18.0f, 30.0f);
    }
}

// Sixty blocks on a figure-eight round the point 80 above Setsu, each jittered by two unit draws
// and rising after a delay that grows by 0 to 4 a block; the rain goes off and the walls up. A
// Setsu who is not ready gets none, and nothing is drawn.
TEST_F(SetsuAITest, FallingBlocksComeOnlyWhenSetsuIsReady)
{
    tslGameFlags[25] = 1;
    m_ai.m_counter = 77;
    m_setsu->ready = false;
    tslSetsu_SpawnFallingBlocks(&m_ai);
    EXPECT_TRUE(Live<CIzuminusFallingBlockShot>().empty());
    EXPECT_EQ(stage_draws(), 0);
    EXPECT_EQ(m_ai.m_counter, 77);
    EXPECT_EQ(tslGameFlags[25], 1);

    m_setsu->ready = true;
    std::vector<QVec2> points;
    std::vector<int32_t> delays;
    Foresee([&] {
        int32_t delay = 60;
        for (int32_t i = 0; i < 60; ++i) {
            const float a = static_cast<float>(6 * i) * kPi / 180.0f;
            const float u = tslRand_Float();
            const float v = tslRand_Float();
            points.push_back({320.0f + 120.0f * std::cos(4.0f * a) + 40.0f * u - 20.0f,
                              320.0f + 40.0f * std::cos(2.0f * a) + 40.0f * v - 20.0f});
            delays.push_back(delay);
            delay += tslStageRand_Int(5);
        }
    });
    tslSetsu_SpawnFallingBlocks(&m_ai);
    const auto blocks = Live<CIzuminusFallingBlockShot>();
    ASSERT_EQ(blocks.size(), 60u);
    EXPECT_EQ(stage_draws(), 180);
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(blocks[i]->m_pos.x, points[i].x, 1e-3f);
        EXPECT_NEAR(blocks[i]->m_pos.y, points[i].y, 1e-3f);
        EXPECT_EQ(blocks[i]->m_counter, delays[i]);
        EXPECT_EQ(blocks[i]->m_rise.m_target, blocks[i]->m_pos.y - 100.0f);
    }
    EXPECT_EQ(tslGameFlags[25], 0);
    EXPECT_EQ(m_setsu->asked, (std::vector<int32_t>{tslSetsu_ActRaiseWalls}));
    EXPECT_EQ(m_ai.m_counter, 0);
}

// Death does not stop the machine: counting states go on (bolts fall, rings fire, the countdown
// turns the rain back on) while every state that waits for Setsu to stand holds, and the
// carousel no longer moves its rings. A reeling Setsu pauses the machine, the darkening going on.
TEST_F(SetsuAITest, DeathHoldsTheWaitsButTheCountsGoOn)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t counter;
        int32_t frames;
        int32_t heldIn;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"bolts", 21, 0, 200, 18, [this] { EXPECT_EQ(Live<CLightning>().size(), 3u); }},
        {"rain countdown", 42, 400, 200, 8, [] { EXPECT_EQ(tslGameFlags[25], 1); }},
        {"carousel", 15, 85, 10, 15,
         [this] {
             EXPECT_EQ(m_orders.size(), 2u);
             EXPECT_EQ(m_ai.m_carouselAngle, 0.0f);
         }},
        {"scissors cooldown", 31, 50, 200, 31, [this] { EXPECT_EQ(m_ai.m_counter, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_setsu->m_life = 0;
        m_setsu->action = ACT_DEAD;
        m_ai.m_repeat = 2;
        m_ai.m_carouselOn = true;
        m_ai.m_carouselSpeed.start(1.0f, 10);
        Enter(c.state, c.counter);
        RingDoubles(4);
        Frames(c.frames);
        EXPECT_EQ(m_ai.m_state, c.heldIn);
        c.check();
        EXPECT_FALSE(m_setsu->Asked(ACT_RUN));
        EXPECT_FALSE(m_setsu->Asked(ACT_STAND));
    }

    TearDown();
    SetUp();
    m_setsu->action = ACT_STAND_DAMAGE;
    m_ai.m_blackAlpha.start(80, 4);
    Enter(5, 10);
    Frames(4);
    EXPECT_EQ(m_ai.m_counter, 10);
    EXPECT_EQ(g_secondBlackAlpha, 80);
}

// The countdown before the block rain comes back: "@SeSetsunokaBlocks" is heard at counts 0, 120
// and 180 and at no other, and at 480 the rain is back on and the countdown over.
TEST_F(SetsuAITest, TheBlocksCountdownIsHeardThreeTimesBeforeTheRainReturns)
{
    const int32_t rain = tslGameFlags[25];
    tslGameFlags[25] = 0;
    m_ai.m_counter = 0;
    sound_test::SoundRecorder played;
    std::vector<int32_t> heard;
    for (int32_t count = 0; count < 480; ++count) {
        ASSERT_TRUE(tslSetsu_PlayBlocksSound(&m_ai));
        const std::string names = played.take_names();
        if (!names.empty()) {
            EXPECT_EQ(names, "@SeSetsunokaBlocks");
            heard.push_back(count);
        }
    }
    EXPECT_EQ(heard, (std::vector<int32_t>{0, 120, 180}));
    EXPECT_EQ(tslGameFlags[25], 0);
    EXPECT_FALSE(tslSetsu_PlayBlocksSound(&m_ai));
    EXPECT_EQ(tslGameFlags[25], 1);
    EXPECT_EQ(m_ai.m_counter, 480);
    EXPECT_EQ(played.take_names(), "");
    tslGameFlags[25] = rain;
}

} // namespace setsu_ai_test

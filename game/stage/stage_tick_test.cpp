#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app/random.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/io/stream.h"
#include "game/core/core_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/save_store.h"
#include "game/core/user_dir.h"
#include "game/core/user_folder_test_support.h"
#include "game/front/pause/pause.h"
#include "game/front/title/title.h"
#include "game/hud/message/message.h"
#include "game/hud/message/signs.h"
#include "game/hud/noise.h"
#include "game/player/input_record.h"
#include "game/stage/demo.h"
#include "game/stage/holds.h"
#include "game/stage/mana.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/png_image.h"
#include "tools/datakit/replay_writer.h"

namespace {

std::vector<int32_t> g_causes;

void record_game_over(tslCStage* a_stage, int32_t a_cause)
{
    g_causes.push_back(a_cause);
}

// The pause screen's answers, frame by frame: a_answer from the a_from-th step on.
int32_t g_pauseSteps = 0;
int32_t g_pauseFrom = 0;
int32_t g_pauseAnswer = TSL_PAUSE_NONE;

int32_t scripted_pause()
{
    ++g_pauseSteps;
    return g_pauseSteps >= g_pauseFrom ? g_pauseAnswer : TSL_PAUSE_NONE;
}

class CountingCamera : public tslCCamera {
public:
    void Update() override { ++updates; }
    int32_t updates = 0;
};

// A go sign that answers how long it has been invisible and records how it was shown.
class GoSignDouble : public tslISign {
public:
    void Show(int32_t a_chara_id, int32_t a_direction, int32_t a_auto_hide, int32_t a_delay) override
    {
        shown.push_back({a_chara_id, a_direction, a_auto_hide, a_delay});
    }
    void Hide() override {}
    void Reset() override {}
    void Step() override { ++steps; }
    void Draw() override {}
    int32_t Query(int32_t a_what) override { return a_what == 1 ? invisible : 0; }

    int32_t invisible = 0;
    int32_t steps = 0;
    std::vector<std::vector<int32_t>> shown;
};

// A stage in play (state 24) over a test world with a player standing at (320, 240) and every
// stage-wide switch cleared; game-over starts are recorded instead of carried out.
class StageTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_world = std::make_unique<TestWorld>();
        m_stage = std::make_unique<tslCStage>(0, 0);
        m_stage->m_state = 24;
        m_stage->m_frameCount = m_stage->m_tickCount = m_stage->m_worldTick = -1;
        m_player = m_world->Join(new TestChara);
        m_player->m_pos = {320.0f, 240.0f};
        g_player = m_player;
        g_playerAreaMode = 0;
        g_playerRange = {};
        g_holds = {};
        g_mapChange = {};
        g_manaDensity = 1.0f;
        g_manaDensityInc = 0.0f;
        g_manaDensityEffect = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
        tslStage_ResetScreenFade(); // the demo's end waits for a mode-0 fade of 20 frames
        tslStage_ClearTransition();
        g_keystate = QKeyState{};
        g_causes.clear();
        g_pauseSteps = 0;
        tslStage_StartGameOverHook = record_game_over;
    }
    void TearDown() override
    {
        tslStage_StartGameOverHook = nullptr;
        tslPause_StepHook = nullptr;
        g_playerAreaMode = 3;
        g_playerRange = {};
        g_holds = {};
        g_mapChange = {};
        g_manaDensity = 1.0f;
        g_goSign = nullptr;
        g_stageRand = nullptr;
        g_demo = nullptr;
        g_demoEnded = false;
        g_keyboard = nullptr;
        g_stageBossId = 0;
        m_stage.reset();
        m_world.reset();
    }

    // A counting character of an update group (collision group 0 unless given).
    BoxChara* Counter(int32_t a_update_group, int32_t a_coll_group = 0)
    {
        return m_world->Join(new BoxChara(a_coll_group, a_update_group));
    }
    tslCameraHolder& Holder() { return m_world->m_stage.m_holder; }

    std::unique_ptr<TestWorld> m_world;
    std::unique_ptr<tslCStage> m_stage;
    TestChara* m_player = nullptr;
};

// The event skip: ticks repeat within one frame until the player is in control, play stops,
// another scene comes or more than 1000 ms have passed; only the last keeps the skip for the
// next frame.
TEST_F(StageTick, EventSkipRunsTicksUntilItsEnd)
{
    enum class Stop { Control, LeaveState, OtherScene, Time };
    const struct {
        const char* name;
        int32_t skip; // game flag 28
        Stop stop;
        int32_t at; // the world step (or pause step) that stops the skip
        int32_t ticks;
        int32_t skip_after;
    } cases[] = {
        {"no skip asked: one tick", 0, Stop::Control, 5, 1, 0},
        {"player in control at once", 1, Stop::Control, 1, 1, 0},
        {"player in control after 3", 1, Stop::Control, 3, 3, 0},
        {"state leaves 24", 1, Stop::LeaveState, 3, 3, 0},
        {"the pause menu quits", 1, Stop::OtherScene, 3, 3, 0},
        {"300 ms a tick", 1, Stop::Time, 0, 4, 1},
    };
    plat::install_manual_clock(5000);
    tslPause_StepHook = scripted_pause;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stage->m_state = 24;
        m_stage->m_tickCount = -1;
        g_holds.eventHold = true;
        g_pauseSteps = 0;
        g_pauseFrom = c.stop == Stop::OtherScene ? c.at : 1000;
        g_pauseAnswer = TSL_PAUSE_QUIT;
        tslGameFlags[28] = c.skip;
        BoxChara* stepper = Counter(0);
        tslCStage* stage = m_stage.get();
        stepper->on_step = [&c, stage](BoxChara* a_self) {
            if (c.stop == Stop::Time)
                plat::advance_manual_clock(300);
            else if (a_self->steps == c.at && c.stop == Stop::Control)
                g_holds.eventHold = false;
            else if (a_self->steps == c.at && c.stop == Stop::LeaveState)
                stage->m_state = 1;
        };
        if (c.stop == Stop::Control && c.at == 1 && c.skip)
            g_holds.eventHold = false;
        tslCScene* next = tslStage_RunTicks(stage);
        EXPECT_EQ(m_stage->m_tickCount + 1, c.ticks);
        EXPECT_EQ(tslGameFlags[28], c.skip_after);
        if (c.stop == Stop::OtherScene) {
            EXPECT_NE(dynamic_cast<tslCTitle*>(next), nullptr);
            delete next;
        } else {
            EXPECT_EQ(next, stage);
        }
        stepper->Kill();
        stepper->on_step = nullptr;
    }
    // The timed-out skip goes on in the next frame, and ends once the player is back in control.
    g_holds.eventHold = true;
    tslGameFlags[28] = 1;
    BoxChara* stepper = Counter(0);
    stepper->on_step = [](BoxChara* a_self) {
        plat::advance_manual_clock(300);
        if (a_self->steps == 6)
            g_holds.eventHold = false;
    };
    m_stage->m_tickCount = -1;
    tslStage_RunTicks(m_stage.get());
    EXPECT_EQ(tslGameFlags[28], 1);
    tslStage_RunTicks(m_stage.get());
    EXPECT_EQ(m_stage->m_tickCount + 1, 6);
    EXPECT_EQ(tslGameFlags[28], 0);
    plat::remove_manual_clock();
}

// In slow motion the world runs in ticks 0, 4 and 8 only; update groups 4 and 5 and the cameras
// run in every tick.
TEST_F(StageTick, SlowMotionRunsTheWorldEveryFourthTick)
{
    CountingCamera player_camera, standard_camera;
    Holder().playerCamera = Holder().current = &player_camera;
    Holder().standardCamera = &standard_camera;
    BoxChara* world = Counter(0);
    BoxChara* late = Counter(4);
    BoxChara* tick = Counter(5);
    std::vector<int32_t> world_ticks;
    world->on_step = [&](BoxChara*) { world_ticks.push_back(m_stage->m_tickCount); };
    tslGameFlags[11] = 1;
    for (int i = 0; i < 9; ++i)
        tslStage_Tick(m_stage.get());
    EXPECT_EQ(world_ticks, (std::vector<int32_t>{0, 4, 8}));
    EXPECT_EQ(m_stage->m_worldTick, 2);
    EXPECT_EQ(late->steps, 9);
    EXPECT_EQ(tick->steps, 9);
    EXPECT_EQ(player_camera.updates, 9);
    EXPECT_EQ(standard_camera.updates, 9);
}

// The world stops for a hold of the sequence, the cut-in or the script; slow motion lets it run
// in every fourth tick.
TEST_F(StageTick, WhenTheWorldRuns)
{
    const struct {
        bool world_hold, cutin_hold;
        int32_t script_hold, slow, tick;
        bool runs;
    } cases[] = {
        {false, false, 0, 0, 3, true},  {true, false, 0, 0, 0, false}, {false, true, 0, 0, 0, false},
        {false, false, 1, 0, 0, false}, {false, false, 0, 1, 4, true}, {false, false, 0, 1, 5, false},
        {false, false, 0, 1, 2, false},
    };
    for (const auto& c : cases) {
        g_holds.worldHold = c.world_hold;
        g_holds.cutinWorldHold = c.cutin_hold;
        tslGameFlags[12] = c.script_hold;
        tslGameFlags[11] = c.slow;
        m_stage->m_tickCount = c.tick;
        EXPECT_EQ(tslStage_IsWorldRunning(m_stage.get()), c.runs) << &c - cases;
    }
}

// While paused only update groups 6 and 5 step: no map change, no game over, no world.
TEST_F(StageTick, PausedStepsOnlyGroupsSixAndFive)
{
    std::vector<BoxChara*> groups;
    for (int32_t g = 0; g <= 6; ++g)
        groups.push_back(Counter(g));
    tslPause_StepHook = scripted_pause;
    g_pauseFrom = 1;
    g_pauseAnswer = TSL_PAUSE_PAUSED;
    g_mapChange.pending = true;
    m_player->m_life = 0;
    EXPECT_EQ(tslStage_OnFrameStep(m_stage.get()), m_stage.get());
    for (int32_t g = 0; g <= 6; ++g)
        EXPECT_EQ(groups[static_cast<size_t>(g)]->steps, g == 5 || g == 6 ? 1 : 0) << "group " << g;
    EXPECT_EQ(m_stage->m_state, 24);
    EXPECT_TRUE(g_causes.empty());
    EXPECT_EQ(m_stage->m_worldTick, -1);
}

// Each update pass lets go of the run it takes from the update-group list, whether it steps the
// characters in it, steps them frozen in a hit-stop or skips them: in play and while paused.
TEST_F(StageTick, UpdatePassesLeaveTheirListUnlocked)
{
    for (int32_t g = 0; g <= 6; ++g)
        Counter(g);
    Counter(1)->m_hitStop = 3;
    Counter(2)->m_flags |= TSL_CHARA_FROZEN;
    const tslCCharaList* list = m_world->m_manager.m_byUpdateGroup;
    EXPECT_EQ(tslStage_OnFrameStep(m_stage.get()), m_stage.get());
    tslStage_Tick(m_stage.get());
    EXPECT_EQ(list->m_lock, 0) << "in play";
    tslPause_StepHook = scripted_pause;
    g_pauseFrom = 1;
    g_pauseAnswer = TSL_PAUSE_PAUSED;
    EXPECT_EQ(tslStage_OnFrameStep(m_stage.get()), m_stage.get());
    EXPECT_EQ(list->m_lock, 0) << "paused";
}

// A map change asked for in play turns into state 13 at the next frame step, before anything
// steps or collides.
TEST_F(StageTick, AMapChangeStopsTheFrameBeforeAnyCollision)
{
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        m_stage->m_state = 24;
        BoxChara* attacker = Counter(0, 2);
        attacker->boxes[TSL_BOX_ATTACK] = {{-10, -10, 10, 10}};
        attacker->m_pos = {500, 300};
        BoxChara* victim = Counter(0, 1);
        victim->boxes[TSL_BOX_DAMAGE] = {{-10, -10, 10, 10}};
        victim->m_pos = {505, 300};
        victim->m_flags |= TSL_CHARA_DAMAGEABLE;
        g_mapChange.pending = pending;
        EXPECT_EQ(tslStage_OnFrameStep(m_stage.get()), m_stage.get());
        EXPECT_EQ(m_stage->m_state, pending ? 13 : 24);
        EXPECT_EQ(attacker->hits.size(), pending ? 0u : 1u);
        EXPECT_EQ(victim->steps, pending ? 0 : 1);
        EXPECT_EQ(g_causes.empty(), pending); // no HUD: the countdown counts as run out in play
        attacker->Kill();
        victim->Kill();
        tslStage_Tick(nullptr);
        g_causes.clear();
    }
}

// The player dead, the countdown out (no HUD) and the mana density at 0 in one frame of play:
// three starts, in the order 0, 2, 1, so the mana screen is the one that stays. Outside play none.
TEST_F(StageTick, GameOverTestsRunInPlayInTheirOrder)
{
    m_player->m_life = 0;
    g_manaDensity = 0.0f;
    m_stage->m_state = 23;
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_TRUE(g_causes.empty());
    m_stage->m_state = 24;
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(g_causes, (std::vector<int32_t>{0, 2, 1}));
    // A density just above 0 and a living player leave only the countdown.
    g_causes.clear();
    m_player->m_life = 1;
    g_manaDensity = 0.0001f;
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(g_causes, (std::vector<int32_t>{2}));
}

// The map clamp comes first, the scroll-area clamp second; then the player is kept in view (area
// mode 3) and within its movement range.
TEST_F(StageTick, ClampsInOrder)
{
    m_world->m_stage.world()->set(nullptr, 0, {0, 0, 1000, 1000});
    Holder().current->limits = {1000, 0, 3000, 1000};
    m_stage->m_state = 23;
    const struct {
        uint32_t flags;
        QVec2 from;
        QVec2 to;
    } cases[] = {
        {0x800000, {-50, -100}, {32, 80}},
        {0x800000, {2000, 1500}, {968, 1000}},
        {0x800000, {500, 500}, {500, 500}},
        {0x2000000, {100, -100}, {1032, -100}},
        {0x2000000, {3500, 5}, {2968, 5}},
        {0x800000 | 0x2000000, {100, 500}, {1032, 500}}, // the other order would end at 968
    };
    for (const auto& c : cases) {
        BoxChara* chara = Counter(3);
        chara->m_flags |= c.flags;
        chara->m_pos = c.from;
        tslStage_OnFrameStep(m_stage.get());
        EXPECT_EQ(chara->m_pos.x, c.to.x) << &c - cases;
        EXPECT_EQ(chara->m_pos.y, c.to.y) << &c - cases;
        chara->Kill();
        tslStage_Tick(nullptr);
    }
    // A character whose frame has no point 1 is not held to the map.
    class Pointless : public BoxChara {
    public:
        using BoxChara::BoxChara;
        bool GetLocalPoint(QVec2*, int32_t) override { return false; }
    };
    auto* pointless = m_world->Join(new Pointless(0, 3));
    pointless->m_flags |= 0x800000;
    pointless->m_pos = {-50, -100};
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(pointless->m_pos.x, -50.0f);
    EXPECT_EQ(pointless->m_pos.y, -100.0f);
    pointless->Kill();
    tslStage_Tick(nullptr);
    // The player: kept within 288 of the camera (mode 3), then within its range.
    m_world->m_stage.SetCamera(400, 300);
    g_playerAreaMode = 3;
    m_player->m_pos = {900, 20};
    g_playerRange = {0, 600};
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(m_player->m_pos.x, 600.0f);
    EXPECT_EQ(m_player->m_pos.y, 80.0f);
    g_playerRange = {};
    m_player->m_pos = {900, 20};
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(m_player->m_pos.x, 688.0f);
}

TEST_F(StageTick, PlayerKeptInViewOnlyInAreaModeThree)
{
    m_world->m_stage.world()->set(nullptr, 0, {0, 0, 4000, 1000});
    m_world->m_stage.SetCamera(1000.5f, 300);
    const struct {
        int32_t mode;
        QVec2 from;
        QVec2 to;
        bool moved;
    } cases[] = {
        {3, {100, 500}, {712, 500}, true},  {3, {2000, 500}, {1288, 500}, true},
        {3, {1000, 50}, {1000, 80}, true},  {3, {1000, 1200}, {1000, 1000}, true},
        {3, {1000, 500}, {1000, 500}, false}, {0, {100, 50}, {100, 50}, false},
    };
    for (const auto& c : cases) {
        g_playerAreaMode = c.mode;
        m_player->m_pos = c.from;
        EXPECT_EQ(tslStage_ClampPlayerToView(m_player), c.moved) << &c - cases;
        EXPECT_EQ(m_player->m_pos.x, c.to.x) << &c - cases;
        EXPECT_EQ(m_player->m_pos.y, c.to.y) << &c - cases;
    }
}

// The go sign shows when the player has fallen back more than 1280 units from the furthest
// point reached the map's way and the sign has been invisible for more than 240 frames.
TEST_F(StageTick, GoSignAfterFallingBack)
{
    GoSignDouble sign;
    g_goSign = &sign;
    m_stage->m_state = 23;
    const struct {
        int32_t muki;
        float furthest;
        float x;
        int32_t invisible;
        float furthest_after;
        int32_t shown_direction; // 0: not shown
    } cases[] = {
        {1, 3000, 3000 - 1281, 241, 3000, 1},   {1, 3000, 3000 - 1281, 240, 3000, 0},
        {1, 3000, 3000 - 1280, 241, 3000, 0},   {1, 3000, 3500, 241, 3500, 0},
        {-1, 1000, 1000 + 1281, 241, 1000, -1}, {-1, 1000, 400, 241, 400, 0},
        {0, 3000, 3000 - 1281, 241, 3000, 1},   {0, 3000, 3500, 241, 3500, 0},
    };
    for (const auto& c : cases) {
        sign.shown.clear();
        sign.invisible = c.invisible;
        m_world->m_stage.m_map.attributes.muki = c.muki;
        m_stage->m_furthestX = c.furthest;
        m_player->m_pos = {c.x, 240};
        tslStage_OnFrameStep(m_stage.get());
        EXPECT_EQ(m_stage->m_furthestX, c.furthest_after) << &c - cases;
        if (c.shown_direction == 0) {
            EXPECT_TRUE(sign.shown.empty()) << &c - cases;
        } else {
            ASSERT_EQ(sign.shown.size(), 1u) << &c - cases;
            EXPECT_EQ(sign.shown[0], (std::vector<int32_t>{0, c.shown_direction, 240, 0}));
        }
    }
    // The tick steps the sign once.
    tslStage_Tick(m_stage.get());
    EXPECT_EQ(sign.steps, 1);
}

TEST_F(StageTick, CountCharasByKindAndGroup)
{
    const struct {
        int32_t coll_group, kind;
        bool joined;
    } charas[] = {{2, 7, true}, {2, 7, true}, {1, 7, true}, {2, 8, true}, {2, 7, false}, {1, 7, false}};
    for (const auto& c : charas) {
        auto* chara = new BoxChara(c.coll_group);
        chara->m_kind = c.kind;
        if (c.joined)
            m_world->Join(chara);
        else
            m_world->m_manager.Add(chara);
    }
    const struct {
        int32_t kind, group, max, count;
    } cases[] = {
        {7, -1, 0, 5}, {7, 2, 0, 3}, {7, 1, 0, 2}, {7, 2, 1, 1}, {7, -1, 1, 1},
        {8, -1, 0, 1}, {9, -1, 0, 0}, {9, -1, 1, 0}, {7, 2, 2, 2}, {7, 3, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tslStage_CountCharas(c.kind, c.group, c.max), c.count) << &c - cases;
}

// The stage tick with the two cube pictures the rain's blocks are drawn with.
class StageTickRain : public core_test::DataTreeOn<StageTick> {
protected:
    void SetUp() override
    {
        DataTreeOn::SetUp();
        datakit::PngPicture cube;
        cube.width = 4;
        cube.height = 2;
        cube.argb.assign(8, 0xFFFFFFFFu);
        write({{"cube.png", datakit::png_encode(cube), false}, {"cube2.png", datakit::png_encode(cube), false}});
    }
};

// The block rain's positions and next ticks come from the stage's generator in a fixed order:
// the background block's x, y and next tick, then the foreground block's.
TEST_F(StageTickRain, BlockRainDrawsFromTheStageGenerator)
{
    QRandom rand;
    qrand_init(&rand, 77);
    rand.m_draws = 0;
    QRandom twin = rand;
    g_stageRand = &rand;
    m_world->m_stage.SetCamera(1000.7f, 300);
    tslGameFlags[26] = 3000; // the rain's reference x
    tslGameFlags[27] = 500;
    m_player->m_pos = {1080, 240}; // 1920 behind: soonest 6, latest 55 (background), 70 (foreground)
    m_stage->m_worldTick = 40;

    const tslBlockRainSpawn spawn = tslStage_StepBlockRain(m_stage.get());
    // The view runs from 680 to 1320.
    const int32_t bx = 680 - 320 + qrand_int(&twin, 1320 - 360 + 1);
    const int32_t by = 500 - 300 + qrand_int(&twin, 13) - 6;
    const int32_t bnext = 40 + 6 + qrand_int(&twin, 55 + 1 - 6);
    const int32_t fx = 680 + qrand_int(&twin, 640 + 321);
    const int32_t fy = 500 - 180 + qrand_int(&twin, 21) - 10;
    const int32_t fnext = 40 + 6 + qrand_int(&twin, 70 + 1 - 6);
    EXPECT_TRUE(spawn.back);
    EXPECT_TRUE(spawn.front);
    EXPECT_EQ(spawn.backX, bx);
    EXPECT_EQ(spawn.backY, by);
    EXPECT_EQ(m_stage->m_nextBackBlockTick, bnext);
    EXPECT_EQ(spawn.frontX, fx);
    EXPECT_EQ(spawn.frontY, fy);
    EXPECT_EQ(m_stage->m_nextFrontBlockTick, fnext);
    EXPECT_EQ(rand.m_draws, 6);
    // Both blocks are queued where they were drawn, behind and in front of the characters.
    ASSERT_EQ(m_world->m_manager.m_pending.size(), 2u);
    for (const auto& [block, x, y, layer] : {std::tuple{m_world->m_manager.m_pending[0], bx, by, 5},
                                             std::tuple{m_world->m_manager.m_pending[1], fx, fy, 25}}) {
        EXPECT_EQ(block->m_pos.x, static_cast<float>(x));
        EXPECT_EQ(block->m_pos.y, static_cast<float>(y));
        EXPECT_EQ(block->m_drawLayer, layer);
    }

    // Nothing is due in the same tick; once the background block is due only it draws.
    EXPECT_FALSE(tslStage_StepBlockRain(m_stage.get()).back);
    EXPECT_EQ(rand.m_draws, 6);
    m_stage->m_nextFrontBlockTick = 1000;
    m_stage->m_worldTick = bnext + 1;
    const tslBlockRainSpawn later = tslStage_StepBlockRain(m_stage.get());
    EXPECT_TRUE(later.back);
    EXPECT_FALSE(later.front);
    EXPECT_EQ(rand.m_draws, 9);

    // Close to the reference x the blocks come every 3 to 20 ticks, far behind every 10 to 90.
    const struct {
        float player_x;
        int32_t soonest, latest;
    } gaps[] = {{2000, 3, 20}, {0, 10, 90}};
    for (const auto& g : gaps) {
        m_player->m_pos.x = g.player_x;
        for (int i = 0; i < 50; ++i) {
            m_stage->m_worldTick = 100;
            m_stage->m_nextBackBlockTick = 0;
            tslStage_StepBlockRain(m_stage.get());
            EXPECT_GE(m_stage->m_nextBackBlockTick, 100 + g.soonest);
            EXPECT_LE(m_stage->m_nextBackBlockTick, 100 + g.latest);
        }
    }

    // The frame step rains only while game flag 25 is set.
    m_stage->m_state = 23;
    m_stage->m_nextBackBlockTick = m_stage->m_nextFrontBlockTick = 0;
    const int32_t before = rand.m_draws;
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(rand.m_draws, before);
    tslGameFlags[25] = 1;
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(rand.m_draws, before + 6);
}

TEST_F(StageTick, NoiseFollowsTheManaDensity)
{
    const struct {
        float density;
        int32_t alpha;
    } cases[] = {{0.0f, 178},
                 {0.1f, 142},
                 {0.25f, 89},
                 {0.5f, 0},
                 {0.7f, 0},
                 {1.0f, 0},
                 // A density that is not a number (a tween gone wrong) asks for no noise.
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(tslStage_NoiseTargetAlpha(c.density), c.alpha) << c.density;

    auto* noise = new tslCNoise;
    m_stage->m_noise = noise;
    m_stage->m_state = 23;
    g_manaDensity = 0.25f;
    tslStage_OnFrameStep(m_stage.get());
    EXPECT_EQ(noise->m_base.m_target, 89);
    EXPECT_EQ(noise->m_base.m_frames_left, 60);
    noise->Step();
    tslStage_OnFrameStep(m_stage.get()); // the same target: the fade goes on
    EXPECT_EQ(noise->m_base.m_frames_left, 59);
    m_stage->m_noise = nullptr;
    noise->release();
}

TEST_F(StageTick, TickFeedsPlayerOneFromTheKeysOrTheReplay)
{
    // In play button 7 is the F9 key's hold count (its low 16 bits).
    QKeyboard keyboard;
    keyboard.m_counter[plat::VK_F1 + 8] = 0x10005;
    g_keyboard = &keyboard;
    g_keystate.counter[7] = 3;
    g_keystate.counter[0] = 2;
    tslStage_Tick(m_stage.get());
    EXPECT_EQ(g_keystate.counter[7], 5);
    EXPECT_EQ(g_inputRecords[0].key.counter[7], 5);
    EXPECT_EQ(g_inputRecords[0].key.counter[0], 2);

    // A demo plays its replay, one frame per tick, until it has ended.
    datakit::ReplayWriter writer(9);
    datakit::KeyFrame first, second;
    first.x = 4;
    first.counter[1] = 1;
    second.counter[2] = 7;
    writer.add_full(first);
    writer.add_full(second);
    QStream* stream = QMemoryStream::create_from_buffer("demo.rep", writer.bytes().data(),
                                                        static_cast<int32_t>(writer.bytes().size()));
    m_stage->m_replay = QReplayPlayer::open(stream);
    stream->release();
    ASSERT_NE(m_stage->m_replay, nullptr);
    tslDemoSettings demo;
    g_demo = &demo;
    tslStage_Tick(m_stage.get());
    EXPECT_EQ(g_keystate.x, 4);
    EXPECT_EQ(g_keystate.counter[1], 1);
    EXPECT_EQ(g_keystate.counter[7], 0);
    EXPECT_EQ(g_inputRecords[0].key.x, 4);
    g_demoEnded = true;
    g_keystate = QKeyState{};
    g_keystate.counter[3] = 9;
    tslStage_Tick(m_stage.get());
    EXPECT_EQ(g_keystate.counter[3], 9);
    EXPECT_EQ(g_keystate.counter[2], 0);
    m_stage->m_replay->release();
    m_stage->m_replay = nullptr;
}

// A demo ends (the sequence leaves play) at its end frame or when button 0 is pressed on the
// devices; its fast-forward runs in the first frame only.
TEST_F(StageTick, DemoStepEndsAndFastForwards)
{
    tslDemoSettings demo;
    demo.endFrame = 3;
    g_demo = &demo;
    const struct {
        int32_t frame_before;
        int16_t live_button;
        bool ends;
    } cases[] = {{1, 0, false}, {2, 0, true}, {2, 2, true}, {5, 1, true}, {5, 2, false}};
    for (const auto& c : cases) {
        m_stage->m_state = 24;
        m_stage->m_frameCount = c.frame_before;
        g_keystate_live.counter[0] = c.live_button;
        tslCScene* next = m_stage->Step();
        EXPECT_EQ(m_stage->m_state != 24, c.ends) << &c - cases;
        // The end of a demo may already hand over the coming-soon scene.
        if (next != m_stage.get())
            delete next;
        g_nextScene = nullptr;
        g_demoEnded = false;
    }
    g_keystate_live = QKeyState{};
    m_stage->m_state = 24;
    m_stage->m_frameCount = 10;
    demo.fastForward = 5;
    EXPECT_EQ(m_stage->Step(), m_stage.get());
    EXPECT_EQ(demo.fastForward, 0);
    EXPECT_GE(m_stage->m_worldTick, 5);
    // Once the demo has ended the end frame means nothing.
    g_demoEnded = true;
    m_stage->m_frameCount = 2;
    m_stage->Step();
    EXPECT_EQ(m_stage->m_state, 24);
}

// The blocker nearest the map's start bounds the player's range; killed blockers and, unless
// asked, waiting ones do not count.
TEST_F(StageTick, PlayerAreaFromTheNearestBlocker)
{
    m_world->m_stage.world()->set(nullptr, 0, {-100.5f, 0, 5000.5f, 1000});
    const struct {
        float x;
        bool joined;
        bool killed;
    } blockers[] = {{3000.7f, true, false}, {2000.2f, true, false}, {1000, true, true}, {1500, false, false}};
    for (const auto& b : blockers) {
        auto* chara = new BoxChara;
        chara->m_flags |= TSL_CHARA_AREA_BLOCKER | (b.killed ? uint32_t(TSL_CHARA_KILLED) : 0u);
        chara->m_pos.x = b.x;
        if (b.joined)
            m_world->Join(chara);
        else
            m_world->m_manager.Add(chara);
    }
    const struct {
        int32_t muki;
        bool waiting;
        int32_t left, right;
    } cases[] = {{1, false, -101, 2000}, {1, true, -101, 1500}, {-1, false, 3000, 5000}, {-1, true, 3000, 5000}};
    for (const auto& c : cases) {
        m_world->m_stage.m_map.attributes.muki = c.muki;
        tslStage_SetPlayerArea(c.waiting);
        EXPECT_EQ(g_playerRange.left, c.left) << &c - cases;
        EXPECT_EQ(g_playerRange.right, c.right) << &c - cases;
    }
    m_world->m_manager.FlushPending();
    m_world->m_manager.RemoveFlagged(TSL_CHARA_AREA_BLOCKER);
    tslStage_SetPlayerArea(true);
    EXPECT_EQ(g_playerRange.left, INT32_MIN);
    EXPECT_EQ(g_playerRange.right, INT32_MAX);
}

TEST_F(StageTick, KillsByGroupAndKind)
{
    const struct {
        int32_t coll_group, kind;
        uint32_t flags;
        bool joined;
    } charas[] = {{2, 4, 0, true}, {2, 5, 0, true}, {2, 4, 0, false}, {1, 4, 0x4000, true},
                  {1, 4, 0, true}, {3, 4, 0x4000, true}};
    std::vector<BoxChara*> made;
    auto make_all = [&] {
        made.clear();
        for (const auto& c : charas) {
            auto* chara = new BoxChara(c.coll_group);
            chara->m_kind = c.kind;
            chara->m_flags |= c.flags | TSL_CHARA_HIDDEN;
            chara->addref();
            made.push_back(c.joined ? m_world->Join(chara) : (m_world->m_manager.Add(chara), chara));
        }
    };
    auto killed = [&] {
        std::string out;
        for (BoxChara* chara : made)
            out += (chara->m_flags & TSL_CHARA_KILLED) ? 'k' : '.';
        for (BoxChara* chara : made)
            chara->release();
        m_world->m_manager.FlushPending();
        m_world->m_manager.RemoveFlagged(TSL_CHARA_HIDDEN);
        m_world->m_manager.DeleteRemoved();
        return out;
    };
    const struct {
        void (*kill)(int32_t);
        int32_t arg;
        const char* killed;
    } cases[] = {{tslStage_KillEnemyGroup, 4, "k.k..."},
                 {tslStage_KillEnemyGroup, -1, "kkk..."},
                 {tslStage_KillGroup, 1, "...k.."},
                 {tslStage_KillGroup, 3, ".....k"}};
    for (const auto& c : cases) {
        make_all();
        c.kill(c.arg);
        EXPECT_EQ(killed(), c.killed) << &c - cases;
    }
}

TEST_F(StageTick, SmallQueries)
{
    // Control: events and cut-ins hold the player, as does the script's key lock.
    const struct {
        bool event, cutin, lock, control;
    } holds[] = {{false, false, false, true}, {true, false, false, false}, {false, true, false, false},
                 {false, false, true, false}};
    for (const auto& h : holds) {
        g_holds.eventHold = h.event;
        g_holds.cutinHold = h.cutin;
        g_holds.keyLock = h.lock;
        EXPECT_EQ(tslStage_IsPlayerInControl(), h.control) << &h - holds;
    }
    g_holds = {};

    BoxChara* other = Counter(0);
    EXPECT_TRUE(tslStage_IsMainPlayer(m_player));
    EXPECT_FALSE(tslStage_IsMainPlayer(other));
    g_player = nullptr;
    EXPECT_FALSE(tslStage_IsMainPlayer(nullptr));
    g_player = m_player;

    EXPECT_EQ(tslStage_GetBoss(), nullptr);
    g_stageBossId = other->m_id;
    EXPECT_EQ(tslStage_GetBoss(), other);

    // Walls are collision group 4; the leftmost one stops the character 80 before it.
    other->m_pos.x = 950;
    tslStage_ClampBeforeWall(other);
    EXPECT_EQ(other->m_pos.x, 950.0f); // no wall
    m_world->Join(new BoxChara(4))->m_pos.x = 1200;
    m_world->Join(new BoxChara(4))->m_pos.x = 1000;
    tslStage_ClampBeforeWall(other);
    EXPECT_EQ(other->m_pos.x, 920.0f);
    other->m_pos.x = 900;
    tslStage_ClampBeforeWall(other);
    EXPECT_EQ(other->m_pos.x, 900.0f);
    other->m_pos.x = 920.5f; // within a pixel of the stop is still beyond it
    tslStage_ClampBeforeWall(other);
    EXPECT_EQ(other->m_pos.x, 920.0f);
}

// The conversation window's pieces from a fixture data tree, in a fresh user folder.
class StageTickConversation : public core_test::DataTreeOn<UserFolderTest> {
protected:
    void SetUp() override
    {
        DataTreeOn::SetUp();
        g_mapChange = {}; // a pending change would end the frame step before the conversation
        datakit::EdgeRawDoc doc;
        doc.palettes.push_back({});
        datakit::EdgeRawPage page;
        page.width = page.height = 4;
        datakit::EdgeRawLayer layer;
        layer.pixels.assign(16, 1);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
        write({{"button.edgex", datakit::edge2_file(doc), false}});
    }
};

// A conversation that has finished is recorded as read (not in a demo) and closed by the frame
// step; one still running steps.
TEST_F(StageTickConversation, AFinishedConversationIsRecordedAsRead)
{
    TestWorld world;
    tslCStage stage(0, 0);
    stage.m_state = 23;
    tslMessageHost host;
    tslMessage_SetStageHost(&host);
    tslDemoSettings demo;
    for (bool in_demo : {false, true}) {
        SCOPED_TRACE(in_demo);
        g_demo = in_demo ? &demo : nullptr;
        const std::string name = in_demo ? "demo.txt" : "play.txt";
        host.window = new tslCMessage(0);
        host.window->fileName = name;
        g_holds.messageOpen = true;
        tslGameFlags[34] = 1;
        tslStage_OnFrameStep(&stage);
        EXPECT_NE(host.window, nullptr);
        host.window->state = 8;
        tslStage_OnFrameStep(&stage);
        EXPECT_EQ(host.window, nullptr);
        EXPECT_FALSE(g_holds.messageOpen);
        EXPECT_EQ(tslGameFlags[34], 0);
        EXPECT_EQ(tslSaveStore_Get(name.c_str()), in_demo ? 0 : 1);
    }
    g_demo = nullptr;
    tslMessage_SetStageHost(nullptr);
}

} // namespace

// Folmyne's attack machine, token spawner and turn record, run on the boss itself in a headless
// world over a floor at y 400 (view 0..640) against a scripted player, with the play generator
// seeded. The boss starts at (500, 250) facing left: bounds 100..500, front at x 370.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/boss/common/boss_fx_test_support.h"
#include "game/boss/common/scripted_draws_test_support.h"
#include "game/boss/folmyne/folmyne.h"
#include "game/boss/folmyne/folmyne_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/hit_record.h"
#include "game/core/params.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/token.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_test_support.h"
#include "game/hud/hud_test_support.h"
#include "game/hud/items/item_table.h"
#include "game/hud/items/mana_particle.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"
#include "tools/datakit/anim_writer.h"

namespace folmyne_attack_test {

using Trace = std::vector<int32_t>;

// Frames of an animation: each page one 8 x 8 layer held one tick, in a loop section when its
// flag is set.
std::vector<uint8_t> frames(const std::vector<bool>& a_loop)
{
    datakit::QedgDoc doc;
    for (bool loop : a_loop) {
        datakit::QedgPage page;
        page.width = 8;
        page.height = 8;
        page.label = loop ? QEDGE_LABEL_LOOP : 0xFFFFFFFFu;
        datakit::QedgLayer layer;
        layer.name = "art";
        layer.image = boss_fx_test::picture(8, 8, [](uint32_t, uint32_t) { return 0xFFC0C0C0u; });
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// The player as the boss sees it: still, floating when told so.
class ScriptedPlayer : public TestChara {
public:
    ScriptedPlayer()
    {
        m_flags = 0;
        m_collGroup = 1;
    }
    float GetParam(int32_t a_id) override
    {
        if (a_id == 17)
            return floating ? 1.0f : 0.0f;
        return TestChara::GetParam(a_id);
    }
    bool floating = false;
};

// The data tree: every shared animation one still frame unless the effects' fixtures or the
// boss's need more; the boss's files, the core's script and "FolmyneHP" 1000. The scripted
// player stands at x 0.
class FolmyneAttackTest : public hud_test::HudVideoTest {
protected:
    void SetUp() override
    {
        hud_test::HudVideoTest::SetUp();
        std::vector<datakit::DataTreeFile> shared;
        for (int32_t id = 0; id < tslEdgeRes_Count; ++id)
            shared.push_back({effects_test::shared_file(id), frames({false}), false});
        write(shared);
        write(effects_test::effect_files());
        write(folmyne_test::folmyne_files());
        write({text("enemy.luabin", enemy_test::shared_lua()),
               text("settings.luabin", enemy_test::settings_lua() + "FolmyneHP = 1000\n"),
               text("enemy_folmyne_token.luabin", enemy_test::enemy_lua()),
               text("item.luabin", "function GetEnemyItem() return {} end\n")});
        tslSettings_Load();
        tslParams_LoadEnemy();
        tslItem_AcquireTable();
        Seed(59);
        qrand_init(&g_qrand, 2026);
        g_stageRand = &m_rand;
        tslCameraArea() = tslCameraAreaLimits{};
        m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{-2000, 400, 2000, 400}});
        m_player = m_world->Join(new ScriptedPlayer);
        m_player->m_pos = {0.0f, 400.0f};
        g_player = m_player;
    }
    void TearDown() override
    {
        if (m_boss)
            m_boss->release();
        m_world.reset();
        g_player = nullptr;
        g_stageRand = nullptr;
        tslStageManaWindB = 0;
        tslItem_ReleaseTable();
        tslEdgeCache_Clear();
        tslSettings_Release();
        hud_test::HudVideoTest::TearDown();
    }

    void Seed(uint32_t a_seed)
    {
        qrand_init(&m_rand, a_seed);
        m_rand.m_draws = 0;
    }
    // Seeds the play generator so that its next draw out of a_n satisfies a_want.
    void SeedFor(int32_t a_n, const std::function<bool(int32_t)>& a_want)
    {
        for (uint32_t seed = 1;; ++seed) {
            QRandom probe;
            qrand_init(&probe, seed);
            if (a_want(qrand_int(&probe, a_n))) {
                Seed(seed);
                return;
            }
        }
    }
    int32_t Draws() const { return m_rand.m_draws; }

    // The boss in the world (kept alive by the test past its own Kill).
    CFolmyne* Boss()
    {
        if (m_boss) {
            m_boss->Kill();
            m_boss->release();
        }
        m_boss = static_cast<CFolmyne*>(CFolmyne_Create(500, 250));
        m_boss->addref();
        m_world->Join(m_boss);
        return m_boss;
    }
    // Puts the boss in a state with the token spawner and the player checks off, so that the
    // state's draws come first.
    void Enter(int32_t a_state)
    {
        m_boss->m_state = a_state;
        m_boss->m_tokenTime = -1;
        m_boss->m_watchPlayer = false;
        m_boss->m_attackTimerOn = false;
    }
    void Frames(int a_count)
    {
        for (int i = 0; i < a_count; ++i)
            m_world->Step();
    }
    // Steps until the boss reaches a_state (at most a_limit frames), calling a_after after each
    // frame; the states it passed through, each once per visit.
    Trace RunTo(int32_t a_state, int a_limit = 3000, const std::function<void()>& a_after = {})
    {
        Trace trace;
        for (int i = 0; i < a_limit; ++i) {
            m_world->Step();
            if (a_after)
                a_after();
            if (trace.empty() || trace.back() != m_boss->m_state)
                trace.push_back(m_boss->m_state);
            if (m_boss->m_state == a_state)
                break;
        }
        return trace;
    }
    // The living token of list index a_index, or null.
    CToken* Token(size_t a_index) const
    {
        if (a_index >= m_boss->m_tokens.m_ids.size())
            return nullptr;
        return dynamic_cast<CToken*>(tslChara_FindById(m_boss->m_tokens.m_ids[a_index]));
    }

    QRandom m_rand;
    std::unique_ptr<TestWorld> m_world;
    ScriptedPlayer* m_player = nullptr;
    CFolmyne* m_boss = nullptr;
};

// Splits a trace at every attack choice: the states from each 5 to the hover that follows.
std::vector<Trace> attacks(const Trace& a_trace)
{
    std::vector<Trace> out;
    for (int32_t state : a_trace) {
        if (state == 5)
            out.emplace_back();
        if (!out.empty() && (out.back().empty() || out.back().back() != 2))
            out.back().push_back(state);
    }
    return out;
}

// The newest character of type T in the world; null when there is none.
template <class T>
T* Newest(const TestWorld& a_world)
{
    T* newest = nullptr;
    for (const auto* list : {&a_world.m_manager.m_active, &a_world.m_manager.m_pending})
        for (tslCChara* c : *list)
            if (auto* t = dynamic_cast<T*>(c); t && (!newest || t->m_id > newest->m_id))
                newest = t;
    return newest;
}

// An opening called during the fight stops the boss watching the player and counting down to its
// next attack: it floats in place until the fight is called again.
TEST_F(FolmyneAttackTest, AnOpeningCalledMidFightHoldsTheAttacksOff)
{
    CFolmyne* boss = Boss();
    boss->SetAction(tslFolmyne_ActFight);
    ASSERT_EQ(RunTo(3).back(), 3);
    ASSERT_TRUE(boss->m_watchPlayer && boss->m_attackTimerOn);
    boss->SetAction(tslFolmyne_ActOpening);
    EXPECT_EQ(RunTo(-1, 200), (Trace{1}));
    EXPECT_FALSE(boss->m_watchPlayer);
    EXPECT_FALSE(boss->m_attackTimerOn);
}

TEST_F(FolmyneAttackTest, AttacksComeInTheRotationWaterWindDash)
{
    CFolmyne* boss = Boss();
    boss->SetAction(tslFolmyne_ActFight);
    Trace trace;
    for (int i = 0; i < 3000 && attacks(trace).size() < 5; ++i) {
        m_world->Step();
        if (trace.empty() || trace.back() != boss->m_state)
            trace.push_back(boss->m_state);
    }
    // This seed's first water draws two repeats; the second water ends the same way.
    const Trace water = {5, 6, 7, 8, 9, 10, 7, 8, 9, 10, 2};
    const Trace wind = {5, 14, 15, 16, 2};
    const Trace dash = {5, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 2};
    const std::vector<Trace> want = {water, wind, dash, water};
    std::vector<Trace> got = attacks(trace);
    got.resize(want.size());
    EXPECT_EQ(got, want);
}

// Below 40 percent of life the barrage takes the water's place in the rotation.
TEST_F(FolmyneAttackTest, TheBarrageTakesTheWatersPlaceBelowFortyPercent)
{
    struct Case {
        int32_t life; // of 1000
        Trace want;
    };
    const std::vector<Case> cases = {
        {1000, {5, 6}},
        {400, {5, 6}},
        {399, {5, 11, 12, 13, 2}},
    };
    CFolmyne* boss = Boss();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        boss->m_life = c.life;
        boss->m_rotation = 0;
        Enter(4);
        EXPECT_EQ(RunTo(c.want.back()), c.want);
        EXPECT_EQ(boss->m_rotation, 10);
    }
}

// The water's draw of repeats: 0 and 1 throw one water, 2 throw two.
TEST_F(FolmyneAttackTest, TheWaterThrowsASecondRingOnlyForTwoRepeats)
{
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 1}, {1, 1}, {2, 2}};
    CFolmyne* boss = Boss();
    for (const auto& [repeats, want] : cases) {
        SCOPED_TRACE(repeats);
        SeedFor(3, [repeats = repeats](int32_t a_drawn) { return a_drawn == repeats; });
        Enter(6);
        int32_t made = 0;
        size_t alive = boss->m_waters.size();
        RunTo(2, 1000, [&] {
            made += boss->m_waters.size() > alive ? 1 : 0;
            alive = boss->m_waters.size();
        });
        EXPECT_EQ(made, want);
    }
}

// The barrage raises its four waters when its timer stands at 200, 150, 100 and 50.
TEST_F(FolmyneAttackTest, TheBarrageRaisesItsWatersFiftyFramesApart)
{
    CFolmyne* boss = Boss();
    Enter(11);
    Trace timers;
    int32_t found = boss->m_timer;
    size_t alive = 0;
    const Trace trace = RunTo(2, 1000, [&] {
        if (boss->m_waters.size() > alive)
            timers.push_back(found);
        alive = boss->m_waters.size();
        found = boss->m_timer;
    });
    EXPECT_EQ(trace, (Trace{12, 13, 2}));
    EXPECT_EQ(timers, (Trace{200, 150, 100, 50}));
}

// Turn orders a number of frames apart, and the state each leaves: the third of a run of turns
// each within 120 frames of the one before goes to the attack choice, until a longer gap.
TEST_F(FolmyneAttackTest, AThirdQuickTurnGoesToTheAttackChoice)
{
    struct Case {
        std::vector<int> gaps;
        Trace want;
    };
    const std::vector<Case> cases = {
        {{150, 30, 30, 30}, {39, 39, 39, 4}},
        {{150, 30, 30, 30, 30}, {39, 39, 39, 4, 4}},
        {{150, 30, 30, 130, 30}, {39, 39, 39, 39, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gaps.size());
        g_player = m_player;
        CFolmyne* boss = Boss();
        // No player to watch: only the orders turn the boss.
        g_player = nullptr;
        Trace got;
        for (int gap : c.gaps) {
            Frames(gap - 1);
            boss->SetAction(tslFolmyne_ActTurn);
            Frames(1);
            got.push_back(boss->m_state);
        }
        EXPECT_EQ(got, c.want);
    }
}

// The player keeps 40 pixels in front of the boss for a while, then walks off: the lightning
// stops on that frame, whatever is left of the retreat's timer.
TEST_F(FolmyneAttackTest, TheCloseLightningStopsWhenThePlayerLeaves)
{
    struct Case {
        int stay; // frames in front
        Trace want;
    };
    const std::vector<Case> cases = {
        {10, {3, 31, 2}},
        {100, {3, 31, 2}},
        {150, {3, 31, 30, 31, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stay);
        CFolmyne* boss = Boss();
        boss->SetAction(tslFolmyne_ActFight);
        const auto follow = [&] { m_player->m_pos.x = boss->m_pos.x - 170.0f; };
        follow();
        int frames = 0;
        Trace trace = RunTo(-1, c.stay, [&] {
            follow();
            ++frames;
            if (frames > 2) {
                EXPECT_EQ(boss->m_lightning.m_state, 1) << frames;
            }
        });
        EXPECT_GT(boss->m_timer, 0);
        m_player->m_pos.x = -1000.0f;
        Frames(1);
        trace.push_back(boss->m_state);
        EXPECT_EQ(trace, c.want);
        EXPECT_EQ(boss->m_lightning.m_state, 0);
    }
}

// With the player staying in front, the boss keeps stepping back from the view's middle (x 320),
// 180 pixels while it stands less than 120 past it, else 80, never beyond 240 past its right
// bound; once more than 200 past it, the lightning ends in the long dash.
TEST_F(FolmyneAttackTest, TheCloseLightningRetreatsIntoTheLongDash)
{
    struct Case {
        float x;
        std::vector<float> targets;
    };
    const std::vector<Case> cases = {
        {500.0f, {580.0f, 660.0f, 740.0f}},
        {300.0f, {480.0f, 560.0f, 640.0f, 720.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        CFolmyne* boss = Boss();
        boss->SetParam(tslFolmyne_ParamX, c.x);
        boss->SetAction(tslFolmyne_ActFight);
        std::vector<float> targets;
        int32_t last = -1;
        const Trace trace = RunTo(17, 1000, [&] {
            m_player->m_pos.x = boss->m_pos.x - 170.0f;
            if (boss->m_state == 31 && last != 31)
                targets.push_back(boss->m_x.m_target);
            last = boss->m_state;
        });
        EXPECT_EQ(trace.back(), 17);
        EXPECT_EQ(targets, c.targets);
        Frames(1);
        EXPECT_EQ(boss->m_dashDistance, 480);
    }
}

// A turn by order and the dash's turn: each waits 20 frames before the body turns; the last
// frames as (state, facing): the facing changes one frame before the turn reports done.
TEST_F(FolmyneAttackTest, TheFacingChangesOneFrameBeforeTheTurnIsDone)
{
    struct Case {
        int32_t turning;
        int32_t facing; // before the turn
        Trace last;     // state, facing of the last three frames of the turn
    };
    const std::vector<Case> cases = {
        {39, -1, {39, -1, 39, 1, 40, 1}},
        {20, 1, {20, 1, 20, -1, 21, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turning);
        CFolmyne* boss = Boss();
        boss->SetDirection(c.facing);
        Enter(c.turning == 39 ? 38 : 19);
        Trace rows;
        int32_t waiting = 0; // frames ending in the wait: the turn's first and 20 more
        RunTo(c.turning + 1, 200, [&] {
            rows.push_back(boss->m_state);
            rows.push_back(boss->m_facing);
            waiting += boss->m_turn.m_phase == 1 ? 1 : 0;
        });
        ASSERT_GE(rows.size(), 6u);
        EXPECT_EQ(Trace(rows.end() - 6, rows.end()), c.last);
        EXPECT_EQ(waiting, 21);
    }
}

// After a turn to the right (front near x 420), a front outside the view 30 pixels in from its
// edges moves to that edge line, 70 pixels farther in while the player stands more than 300 from
// it; a front inside stays where it is.
TEST_F(FolmyneAttackTest, AfterATurnTheFrontComesBackIntoTheView)
{
    struct Case {
        float camera, player;
        bool moves;
        float target;
    };
    const std::vector<Case> cases = {
        {900.0f, 0.0f, true, 680.0f},     {900.0f, 500.0f, true, 610.0f}, {-100.0f, 0.0f, true, 190.0f},
        {-100.0f, -200.0f, true, 120.0f}, {320.0f, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera + c.player);
        m_world->m_stage.SetCamera(c.camera, 240.0f);
        m_player->m_pos.x = c.player;
        CFolmyne* boss = Boss();
        boss->SetAction(tslFolmyne_ActTurn);
        RunTo(40, 200);
        ASSERT_EQ(boss->m_facing, 1);
        if (c.moves)
            EXPECT_EQ(boss->m_x.m_target, c.target);
        else
            EXPECT_LT(boss->m_x.m_frames_left, 0);
    }
}

// The turn plays the segment after the body's first loop section; a body without one plays on
// from where it is. Either way the frame stays within the animation and the facing changes on
// the frame the body wraps round to its start.
TEST_F(FolmyneAttackTest, ATurnEndsWhenTheBodyWrapsEvenWithoutALoopSection)
{
    // Pages 0-1 an idle loop and 2-4 the turn, or all five plain.
    const std::vector<std::vector<bool>> bodies
        = {{true, true, false, false, false}, {false, false, false, false, false}};
    for (const std::vector<bool>& body : bodies) {
        SCOPED_TRACE(body.front());
        write({{"folmyne_base.edgex", frames(body), false}});
        CFolmyne* boss = Boss();
        boss->SetAction(tslFolmyne_ActTurn);
        int32_t wrappedWhenTurned = -1;
        const Trace trace = RunTo(40, 200, [&] {
            EXPECT_GE(boss->m_body->m_frame, 0);
            EXPECT_LT(boss->m_body->m_frame, 5);
            if (boss->m_facing == 1 && wrappedWhenTurned < 0)
                wrappedWhenTurned = boss->m_body->m_result == QSTEP_WRAPPED && boss->m_body->m_frame == 0;
        });
        EXPECT_EQ(trace, (Trace{39, 40}));
        EXPECT_EQ(wrappedWhenTurned, 1);
    }
}

// The wind throws the token at index timer / 2 on every even timer.
TEST_F(FolmyneAttackTest, TheWindThrowsATokenEverySecondFrame)
{
    CFolmyne* boss = Boss();
    Frames(2);
    ASSERT_GE(boss->m_tokens.m_ids.size(), 10u);
    Enter(16);
    boss->m_timer = 0;
    std::vector<bool> thrown(boss->m_tokens.m_ids.size(), false);
    Trace rows; // timer found, index thrown
    int32_t found = 0;
    for (int frame = 0; frame < 8; ++frame) {
        Frames(1);
        for (size_t i = 0; i < thrown.size(); ++i) {
            CToken* token = Token(i);
            if (!thrown[i] && token && (token->m_state == 8 || token->m_state == 9)) {
                thrown[i] = true;
                rows.push_back(found);
                rows.push_back(static_cast<int32_t>(i));
            }
        }
        found = boss->m_timer;
    }
    EXPECT_EQ(rows, (Trace{0, 0, 2, 1, 4, 2, 6, 3}));
}

// The wind's push on the player in one frame, by the timer, half as strong again while the
// player floats; none once the timer has reached 240.
TEST_F(FolmyneAttackTest, TheWindPushesThePlayerHarderWhileFloating)
{
    struct Case {
        int32_t timer;
        bool floating;
        float push;
    };
    const std::vector<Case> cases = {
        {0, false, 0.0f}, {60, false, -2.828427f}, {120, false, -4.0f}, {120, true, -6.0f}, {240, true, 0.0f},
    };
    CFolmyne* boss = Boss();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        Enter(16);
        boss->m_timer = c.timer;
        m_player->floating = c.floating;
        m_player->m_pos.x = 0.0f;
        Frames(1);
        EXPECT_NEAR(m_player->m_pos.x, c.push, 1e-3f);
        EXPECT_EQ(tslStageManaWindB, -1);
    }
}

// The flippers' glow rises from dark to full in a straight line over the wind's first 30 frames;
// the dash's windup sinks the boss 60 below its base height and the recovery glides it back up
// over 90 frames, half way at 45.
TEST_F(FolmyneAttackTest, TheWindLightsTheFlippersAndTheDashSinksAndRisesBack)
{
    CFolmyne* boss = Boss();
    Enter(14);
    ASSERT_EQ(RunTo(16).back(), 16);
    Trace glow;
    for (int frame = 1; frame <= 31; ++frame) {
        Frames(1);
        if (frame == 1 || frame == 15 || frame == 30 || frame == 31)
            glow.push_back(boss->m_glowAlpha.m_current);
    }
    EXPECT_EQ(glow, (Trace{8, 127, 255, 255}));
    // Meanwhile the wind plays the four flipper frames backward, two steps a frame (forward they
    // would run 3 0 2 3 1 2 0 1).
    Trace flippers;
    for (int frame = 0; frame < 8; ++frame) {
        Frames(1);
        flippers.push_back(boss->m_flippers->m_frame);
    }
    EXPECT_EQ(flippers, (Trace{3, 2, 0, 3, 1, 0, 2, 1}));

    // The dash's windup turns them forward again, one step a frame (each picture held two), though
    // a wind left them running backward.
    boss = Boss();
    boss->m_flippers->m_step = -1;
    Enter(18);
    ASSERT_EQ(RunTo(22).back(), 22);
    flippers.clear();
    for (int frame = 0; frame < 8; ++frame) {
        Frames(1);
        flippers.push_back(boss->m_flippers->m_frame);
    }
    EXPECT_EQ(flippers, (Trace{3, 0, 0, 1, 1, 2, 2, 3}));

    boss = Boss();
    Enter(18);
    ASSERT_EQ(RunTo(28).back(), 28);
    EXPECT_FLOAT_EQ(boss->m_pos.y, 310.0f);
    Frames(45);
    EXPECT_NEAR(boss->m_pos.y, 280.0f, 0.5f);
    Frames(45);
    EXPECT_FLOAT_EQ(boss->m_pos.y, 250.0f);
}

// The dash as the player sees the boss, a number of frames after each of its states is first
// seen: the windup glides it 240 past its right bound (ease-out over 90 frames), tilts the body
// forward (ease-in over 60), raises the arm (ease-out over 60) and lights the flippers (20
// frames); the ring spins faster every frame of the windup, then shrinks while the boss backs off
// another 120 (both smoothly over 60); the charge crosses to the left bound (ease-in over 60) and
// tilts the body back (30 frames); the recovery levels it, lowers the arm, darkens the flippers,
// grows the ring back and slows it.
TEST_F(FolmyneAttackTest, TheDashTiltsTheBodyRaisesTheArmAndTheRecoveryUndoesIt)
{
    struct Sample {
        int32_t state;
        int after;
        float x, tilt, arm, scale, spin;
        int32_t glow;
    };
    const std::vector<Sample> want = {
        {22, 10, 541.676f, 0.000242f, 0.639400f, 0.8f, 0.11f, 127},
        {22, 30, 620.0f, 0.006545f, 1.202734f, 0.8f, 0.31f, 255},
        {24, 0, 711.907f, 0.052360f, 1.570795f, 0.8f, 0.62f, 255},
        {24, 30, 771.907f, 0.052360f, 1.570795f, 0.75f, 0.62f, 255},
        {26, 15, 820.471f, -0.009347f, 1.570795f, 0.7f, 0.62f, 255},
        {28, 10, 100.0f, -0.017453f, 1.245554f, 0.725f, 0.01f, 170},
        {28, 45, 100.0f, 0.0f, 0.409815f, 0.8f, 0.01f, 0},
    };
    CFolmyne* boss = Boss();
    Enter(18);
    std::map<int32_t, int> first;
    std::vector<Sample> got;
    for (int frame = 0; frame < 2000 && boss->m_state != 2; ++frame) {
        Frames(1);
        first.emplace(boss->m_state, frame);
        for (const Sample& s : want)
            if (first.count(s.state) && frame - first[s.state] == s.after)
                got.push_back({s.state, s.after, boss->m_pos.x, boss->m_tilt.m_current, boss->m_armAngle.m_current,
                               boss->m_ringScale.m_current, boss->m_spinSpeed, boss->m_glowAlpha.m_current});
    }
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "state " << want[i].state << " + " << want[i].after);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-2f);
        EXPECT_NEAR(got[i].tilt, want[i].tilt, 1e-5f);
        EXPECT_NEAR(got[i].arm, want[i].arm, 1e-4f);
        EXPECT_NEAR(got[i].scale, want[i].scale, 1e-4f);
        EXPECT_NEAR(got[i].spin, want[i].spin, 1e-4f);
        EXPECT_EQ(got[i].glow, want[i].glow);
    }
}

// As its bob passes the top of its swing (phase 2 across a quarter turn, 0.04 a frame, so first
// on frame 40 and then every 157 frames or so) the boss plays its floating sound and raises a ring
// of dust on the floor under its front, whichever way it faces.
TEST_F(FolmyneAttackTest, TheBobPlaysTheFloatingSoundWithDustUnderTheFront)
{
    for (const int32_t facing : {-1, 1}) {
        SCOPED_TRACE(facing);
        CFolmyne* boss = Boss();
        boss->SetDirection(facing);
        Enter(1);
        sound_test::SoundRecorder sounds;
        Trace frames;
        std::vector<float> dust;
        for (int frame = 1; frame <= 400; ++frame) {
            const CRingDustEffect* before = Newest<CRingDustEffect>(*m_world);
            Frames(1);
            if (sounds.count("@SeFolmyneFloating") > 0)
                frames.push_back(frame);
            sounds.clear();
            const CRingDustEffect* after = Newest<CRingDustEffect>(*m_world);
            if (after && after != before) {
                dust.push_back(after->m_pos.x);
                EXPECT_FLOAT_EQ(after->m_pos.y, 400.0f);
            }
        }
        EXPECT_EQ(frames, (Trace{40, 197, 354}));
        EXPECT_EQ(dust, std::vector<float>(3, 500.0f + 130.0f * static_cast<float>(facing)));
    }
}

// The death as (state, frames in it): the flash, then the wreck falling apart until its fade
// has run out and the boss kills itself; the wreck's 20 frames of sparks and smoke draw four
// numbers for each of their three effects.
TEST_F(FolmyneAttackTest, TheDeathFallsApartAndKillsTheBoss)
{
    CFolmyne* boss = Boss();
    boss->SetAction(tslFolmyne_ActFight);
    Frames(5);
    tslHitRecord hit;
    hit.damage = 5000;
    boss->OnDamaged(&hit);
    ASSERT_EQ(boss->m_state, 41);
    Trace rows;
    int32_t wreckDraws = 0;
    for (int frame = 0; frame < 200 && !tslChara_IsKilled(boss); ++frame) {
        const int32_t state = boss->m_state;
        const int32_t before = Draws();
        Frames(1);
        if (state == 43)
            wreckDraws += Draws() - before;
        if (rows.empty() || rows[rows.size() - 2] != state) {
            rows.push_back(state);
            rows.push_back(0);
        }
        ++rows.back();
    }
    EXPECT_TRUE(tslChara_IsKilled(boss));
    EXPECT_EQ(rows, (Trace{41, 1, 42, 17, 43, 40}));
    EXPECT_EQ(wreckDraws, 20 * 3 * 4);
}

// After the dash the ring flickers on the even frames of the 90-frame recovery, each time a draw
// out of 90 from the engine's generator falls below the frames left: often at first, rarely at
// the end. The first draw is taken at the very top of its range, which still flickers.
TEST_F(FolmyneAttackTest, TheRecoveryFlickersTheRingLessAsItsTimeRunsOut)
{
    CFolmyne* boss = Boss();
    Enter(28);
    boss->m_timer = 90;
    for (uint32_t seed = 1;; ++seed) {
        QRandom probe;
        qrand_init(&probe, seed);
        if (qrand_next_u32(&probe) >= 0xFD300000u) { // above 90/91 of the range
            qrand_init(&g_qrand, seed);
            break;
        }
    }
    QRandom expected = g_qrand;
    int32_t flickers = 0;
    for (int32_t timer = 90; timer >= 1; --timer) {
        SCOPED_TRACE(timer);
        boss->m_ringPage = false;
        const bool flicker = timer % 2 == 0 && qrand_int(&expected, 90) < timer;
        boss->RunAttack();
        EXPECT_EQ(boss->m_ringPage, flicker);
        if (timer == 90) {
            EXPECT_TRUE(flicker);
        }
        EXPECT_EQ(boss->m_timer, timer - 1);
        flickers += flicker ? 1 : 0;
    }
    EXPECT_EQ(g_qrand.m_draws, expected.m_draws);
    EXPECT_GT(flickers, 0);
}

// Each attack from its first state back to the hover, with the spawner off: the play generator
// gives the water its repeats (seeded to 0) and the wind its 61 cloud places; the barrage and
// the dash leave it alone (their flicker draws from the engine's generator).
TEST_F(FolmyneAttackTest, AttacksDrawFromThePlayGeneratorOnlyWhereTheyDecide)
{
    const std::vector<std::pair<int32_t, int32_t>> cases = {{6, 1}, {11, 0}, {14, 61}, {18, 0}};
    Boss();
    for (const auto& [state, draws] : cases) {
        SCOPED_TRACE(state);
        SeedFor(3, [](int32_t a_drawn) { return a_drawn == 0; });
        Enter(state);
        EXPECT_EQ(RunTo(2, 2000).back(), 2);
        EXPECT_EQ(Draws(), draws);
    }
}

// One run of the spawner from each phase: the draws it makes, its next phase and whether it
// spawned a token (a token draws its own two offsets). The branch draws are seeded low (below
// 50) or high.
TEST_F(FolmyneAttackTest, TheSpawnerDrawsAsItsPhaseSays)
{
    struct Case {
        int32_t phase, time, gap;
        bool low, full;
        int32_t next, draws;
        bool spawns;
    };
    const std::vector<Case> cases = {
        {0, 0, 5, false, false, 1, 1, false}, {1, 5, 3, false, false, 1, 0, false},
        {1, 5, 0, false, false, 1, 3, true},  {1, 5, 0, false, true, 1, 1, false},
        {1, 0, 0, true, false, 2, 1, false},  {1, 0, 0, false, false, 4, 1, false},
        {2, 0, 0, false, false, 3, 1, false}, {3, 5, 0, false, false, 3, 3, true},
        {3, 0, 0, true, false, 0, 1, false},  {3, 0, 0, false, false, 4, 1, false},
        {4, 0, 0, false, false, 5, 1, false}, {5, 3, 0, false, false, 5, 0, false},
        {5, 0, 0, true, false, 0, 1, false},  {5, 0, 0, false, false, 2, 1, false},
    };
    CFolmyne* boss = Boss();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        boss->m_tokens.m_ids.assign(c.full ? 40 : 0, boss->m_id);
        boss->m_tokenPhase = c.phase;
        boss->m_tokenTime = c.time;
        boss->m_tokenGap = c.gap;
        SeedFor(100, [low = c.low](int32_t a_drawn) { return (a_drawn < 50) == low; });
        boss->RunTokenSpawner();
        EXPECT_EQ(boss->m_tokenPhase, c.next);
        EXPECT_EQ(Draws(), c.draws);
        EXPECT_EQ(boss->m_tokens.m_ids.size(), c.full ? 40u : c.spawns ? 1u : 0u);
    }
}

// The spawner's phases that set a time draw it over their whole range: 120 to 180 frames of
// tokens, 60 to 90 of faster tokens, 30 to 120 of rest, each at both ends, each end made by the
// smallest and by the largest output that gives it (a range drawn too narrow or too wide shows).
TEST_F(FolmyneAttackTest, TheSpawnerTimesSpanTheirRanges)
{
    struct Case {
        int32_t phase;
        boss_draws_test::Draw draw;
        int32_t time;
    };
    const Case cases[] = {
        {0, {0, 61}, 120}, {0, {60, 61}, 180}, {2, {0, 31}, 60},
        {2, {30, 31}, 90}, {4, {0, 91}, 30},   {4, {90, 91}, 120},
    };
    CFolmyne* boss = Boss();
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << "phase " << c.phase << " draw " << c.draw.value << (top ? " top" : ""));
            boss->m_tokens.m_ids.clear();
            boss->m_tokenPhase = c.phase;
            boss->m_tokenTime = 0;
            boss->m_tokenGap = 5;
            boss_draws_test::ScriptDrawsAt(&m_rand, {c.draw}, top);
            boss->RunTokenSpawner();
            EXPECT_EQ(boss->m_tokenTime, c.time);
            EXPECT_EQ(boss->m_tokenGap, 0);
            EXPECT_EQ(boss->m_tokenPhase, c.phase + 1);
            EXPECT_EQ(Draws(), 1);
        }
    }
}

// One frame of the fight from each state with its timer, distances, life or draws just below and
// at each number that decides it. The boss is fresh for every row: at (500, 250) facing left unless
// told, bounds 100..500, the view 0..640 (middle 320), the spawner off and the player far away.
// Rows that watch the player run with the player checks and the attack countdown on, from the
// hover.
TEST_F(FolmyneAttackTest, EachDecisionSplitsAtItsThreshold)
{
    enum What {
        kNothing,
        kTimer,
        kXTarget,
        kRepeats,
        kWaters,
        kPuffs,
        kCountdown,
        kNewFacing,
        kDash,
        kQuickTurns,
        kCloudX,
        kArmTarget,
        kBlastX // the death blast's x; its y is always 170, 80 above the boss
    };
    struct Case {
        const char* name;
        int32_t state;
        int32_t timer = 0;
        float x = 500.0f;
        int32_t facing = -1;
        int32_t life = 1000;
        int32_t repeats = 0;
        int32_t rotation = 0;
        float player = -1000.0f;
        bool watch = false;
        int32_t countdown = 40;
        int32_t frame = 100;     // the frame counter before the frame
        int32_t sinceTurn = 500; // frames from the last turn to this frame
        int32_t quickTurns = 0;
        std::vector<boss_draws_test::Draw> draws = {};
        bool top = false; // each draw by the largest output that gives it
        int32_t next = -1;
        What what = kNothing;
        float value = 0.0f;
        int32_t made = -1; // draws made; the scripted ones unless told
        bool killed = false;
        const char* sounds = ""; // the sounds the frame plays, in order
    };
    const Case cases[] = {
        {.name = "1: timer 20, draw 3 puffs",
         .state = 1,
         .timer = 20,
         .draws = {{3, 10}},
         .next = 1,
         .what = kPuffs,
         .value = 1},
        {.name = "1: timer 20, draw 4 none", .state = 1, .timer = 20, .draws = {{4, 10}}, .next = 1, .what = kPuffs},
        {.name = "1: timer 20, draw 3 at the top of its range puffs",
         .state = 1,
         .timer = 20,
         .draws = {{3, 10}},
         .top = true,
         .next = 1,
         .what = kPuffs,
         .value = 1},
        {.name = "1: timer 21 draws nothing", .state = 1, .timer = 21, .next = 1, .what = kTimer, .value = 22},
        {.name = "2 hovers", .state = 2, .next = 3},
        {.name = "3: frame 20, draw 3 puffs",
         .state = 3,
         .frame = 19,
         .draws = {{3, 10}},
         .next = 3,
         .what = kPuffs,
         .value = 1},
        {.name = "3: frame 20, draw 4 none", .state = 3, .frame = 19, .draws = {{4, 10}}, .next = 3, .what = kPuffs},
        {.name = "3: frame 21 draws nothing", .state = 3, .frame = 20, .next = 3},
        {.name = "3: countdown 1 counts",
         .state = 3,
         .watch = true,
         .countdown = 1,
         .next = 3,
         .what = kCountdown,
         .value = 0},
        {.name = "3: countdown 0 attacks",
         .state = 3,
         .watch = true,
         .countdown = 0,
         .next = 5,
         .what = kCountdown,
         .value = 40},
        {.name = "3: player at the front", .state = 3, .player = 370.0f, .watch = true, .next = 31},
        {.name = "3: player 159 before the front", .state = 3, .player = 211.0f, .watch = true, .next = 31},
        {.name = "3: player 160 before the front", .state = 3, .player = 210.0f, .watch = true, .next = 3},
        {.name = "3: player 1 behind the front", .state = 3, .player = 371.0f, .watch = true, .next = 39},
        {.name = "4 waits 60", .state = 4, .next = 5, .what = kTimer, .value = 60},
        {.name = "5: timer 1 spins", .state = 5, .timer = 1, .next = 5, .what = kTimer, .value = 0},
        {.name = "5: 40 percent, water", .state = 5, .life = 400, .next = 6},
        {.name = "5: 39 percent, barrage", .state = 5, .life = 399, .next = 11},
        {.name = "5: wind after the water", .state = 5, .rotation = 10, .next = 14},
        {.name = "5: dash after the wind", .state = 5, .rotation = 20, .next = 18},
        {.name = "6: draw 2 repeats",
         .state = 6,
         .draws = {{2, 3}},
         .next = 7,
         .what = kRepeats,
         .value = 2,
         .sounds = "@SeFolmyneRotateDisc"},
        {.name = "6: draw 0 repeats",
         .state = 6,
         .draws = {{0, 3}},
         .next = 7,
         .what = kRepeats,
         .value = 0,
         .sounds = "@SeFolmyneRotateDisc"},
        {.name = "6: draw 2, top of its range",
         .state = 6,
         .draws = {{2, 3}},
         .top = true,
         .next = 7,
         .what = kRepeats,
         .value = 2,
         .sounds = "@SeFolmyneRotateDisc"},
        {.name = "7 spins up", .state = 7, .timer = 9, .next = 8, .what = kTimer, .value = 0},
        {.name = "8: timer 39", .state = 8, .timer = 39, .next = 8, .what = kTimer, .value = 40},
        {.name = "8: timer 40", .state = 8, .timer = 40, .next = 9, .what = kTimer, .value = 40},
        {.name = "9: timer 1", .state = 9, .timer = 1, .next = 9, .what = kWaters, .value = 0},
        {.name = "9: timer 0 raises a water",
         .state = 9,
         .next = 10,
         .what = kWaters,
         .value = 1,
         .sounds = "@enemy_noise"},
        {.name = "9: timer 0 waits 80", .state = 9, .next = 10, .what = kTimer, .value = 80, .sounds = "@enemy_noise"},
        {.name = "10: timer 1", .state = 10, .timer = 1, .repeats = 1, .next = 10},
        {.name = "10: one repeat ends", .state = 10, .repeats = 1, .next = 2},
        {.name = "10: two repeats again", .state = 10, .repeats = 2, .next = 7},
        {.name = "11 waits 60", .state = 11, .next = 12, .what = kTimer, .value = 60},
        {.name = "12: timer 1", .state = 12, .timer = 1, .next = 12},
        {.name = "12: timer 0", .state = 12, .next = 13, .what = kTimer, .value = 240},
        {.name = "13: timer 50, a water",
         .state = 13,
         .timer = 50,
         .repeats = 1,
         .next = 13,
         .what = kWaters,
         .value = 1,
         .sounds = "@enemy_noise"},
        {.name = "13: timer 51, none", .state = 13, .timer = 51, .repeats = 1, .next = 13, .what = kWaters, .value = 0},
        {.name = "13: timer 50, none left", .state = 13, .timer = 50, .next = 13, .what = kWaters, .value = 0},
        {.name = "13: timer 0 ends", .state = 13, .repeats = 1, .next = 2, .sounds = "@enemy_noise"},
        {.name = "14 steps forward",
         .state = 14,
         .next = 15,
         .what = kXTarget,
         .value = 440.0f,
         .sounds = "@SeFolmyneAttack"},
        {.name = "15: left, 59 past the right",
         .state = 15,
         .x = 559.0f,
         .next = 16,
         .what = kXTarget,
         .value = 560.0f},
        {.name = "15: left, 60 past the right",
         .state = 15,
         .x = 560.0f,
         .next = 16,
         .what = kXTarget,
         .value = 680.0f},
        {.name = "15: right, 59 past the left",
         .state = 15,
         .x = 41.0f,
         .facing = 1,
         .next = 16,
         .what = kXTarget,
         .value = 40.0f},
        {.name = "15: right, 60 past the left",
         .state = 15,
         .x = 40.0f,
         .facing = 1,
         .next = 16,
         .what = kXTarget,
         .value = -80.0f},
        {.name = "16: timer 4 draws a cloud",
         .state = 16,
         .timer = 4,
         .draws = {{500, 501}},
         .next = 16,
         .what = kTimer,
         .value = 5},
        {.name = "16: the farthest cloud",
         .state = 16,
         .timer = 4,
         .draws = {{500, 501}},
         .top = true,
         .next = 16,
         .what = kCloudX,
         .value = 100.0f},
        {.name = "16: the nearest cloud",
         .state = 16,
         .timer = 4,
         .draws = {{0, 501}},
         .next = 16,
         .what = kCloudX,
         .value = 600.0f},
        {.name = "16: timer 239", .state = 16, .timer = 239, .next = 16, .what = kTimer, .value = 240},
        {.name = "16: timer 240 ends",
         .state = 16,
         .timer = 240,
         .draws = {{0, 501}},
         .next = 2,
         .what = kXTarget,
         .value = 500.0f},
        {.name = "17 dashes long", .state = 17, .next = 19, .what = kDash, .value = 480},
        {.name = "18 dashes", .state = 18, .next = 19, .what = kDash, .value = 240},
        {.name = "19: at the middle, no turn", .state = 19, .x = 300.0f, .next = 20, .what = kNewFacing, .value = -1},
        {.name = "19: 1 left of the middle, turns",
         .state = 19,
         .x = 299.0f,
         .next = 20,
         .what = kNewFacing,
         .value = 1},
        {.name = "20: turned", .state = 20, .next = 21},
        {.name = "21 raises the ring",
         .state = 21,
         .next = 22,
         .what = kArmTarget,
         .value = 1.570795f,
         .sounds = "@SeFolmyneRotateDisc"},
        {.name = "21 winds up", .state = 21, .next = 22, .what = kTimer, .value = 60, .sounds = "@SeFolmyneRotateDisc"},
        {.name = "22: timer 1", .state = 22, .timer = 1, .next = 22},
        {.name = "22: timer 0", .state = 22, .next = 23},
        {.name = "23 backs off", .state = 23, .next = 24, .what = kTimer, .value = 60},
        {.name = "24: timer 1", .state = 24, .timer = 1, .next = 24},
        {.name = "24: timer 0", .state = 24, .next = 25},
        {.name = "25 charges",
         .state = 25,
         .timer = 7,
         .next = 26,
         .what = kXTarget,
         .value = 100.0f,
         .sounds = "@SeFolmyneTossin"},
        {.name = "26: arrived", .state = 26, .next = 27},
        {.name = "27 recovers", .state = 27, .next = 28, .what = kTimer, .value = 90},
        {.name = "27 lowers the ring", .state = 27, .next = 28, .what = kArmTarget, .value = 0.314159f},
        {.name = "28: timer 1", .state = 28, .timer = 1, .next = 28},
        {.name = "28: timer 0, eye open", .state = 28, .next = 2},
        {.name = "29: left, 120 past the middle",
         .state = 29,
         .x = 440.0f,
         .next = 31,
         .what = kXTarget,
         .value = 520.0f},
        {.name = "29: left, 119 past the middle",
         .state = 29,
         .x = 439.0f,
         .next = 31,
         .what = kXTarget,
         .value = 619.0f},
        {.name = "30: left, up to 240 past the right",
         .state = 30,
         .x = 660.0f,
         .next = 31,
         .what = kXTarget,
         .value = 740.0f},
        {.name = "30: left, held at 240 past the right",
         .state = 30,
         .x = 661.0f,
         .next = 31,
         .what = kXTarget,
         .value = 740.0f},
        {.name = "30: right, 120 past the middle",
         .state = 30,
         .x = 200.0f,
         .facing = 1,
         .next = 31,
         .what = kXTarget,
         .value = 120.0f},
        {.name = "30: right, 119 past the middle",
         .state = 30,
         .x = 201.0f,
         .facing = 1,
         .next = 31,
         .what = kXTarget,
         .value = 21.0f},
        {.name = "30: right, held at 240 past the left",
         .state = 30,
         .x = -61.0f,
         .facing = 1,
         .next = 31,
         .what = kXTarget,
         .value = -140.0f},
        {.name = "31: player 159 before the front", .state = 31, .timer = 1, .player = 211.0f, .next = 31},
        {.name = "31: player 160 before the front", .state = 31, .timer = 1, .player = 210.0f, .next = 2},
        {.name = "31: left, 200 past the right", .state = 31, .x = 700.0f, .player = 570.0f, .next = 30},
        {.name = "31: left, 201 past the right", .state = 31, .x = 701.0f, .player = 571.0f, .next = 17},
        {.name = "31: right, 200 past the left", .state = 31, .x = -100.0f, .facing = 1, .player = 30.0f, .next = 30},
        {.name = "31: right, 201 past the left", .state = 31, .x = -101.0f, .facing = 1, .player = 29.0f, .next = 17},
        {.name = "38: third turn 119 frames on", .state = 38, .sinceTurn = 119, .quickTurns = 2, .next = 4},
        {.name = "38: second turn 119 frames on",
         .state = 38,
         .sinceTurn = 119,
         .quickTurns = 1,
         .next = 39,
         .what = kQuickTurns,
         .value = 2},
        {.name = "38: third turn 120 frames on",
         .state = 38,
         .sinceTurn = 120,
         .quickTurns = 2,
         .next = 39,
         .what = kQuickTurns,
         .value = 0},
        {.name = "39: turned", .state = 39, .next = 40},
        {.name = "40: arrived", .state = 40, .next = 2},
        {.name = "41 dies", .state = 41, .next = 42, .what = kBlastX, .value = 370.0f, .sounds = "@boss_dead"},
        {.name = "41 dies facing right",
         .state = 41,
         .facing = 1,
         .next = 42,
         .what = kBlastX,
         .value = 630.0f,
         .sounds = "@boss_dead"},
        {.name = "42: flash over", .state = 42, .next = 43, .what = kTimer, .value = 20},
        {.name = "43: timer 1, three effects",
         .state = 43,
         .timer = 1,
         .next = 43,
         .what = kTimer,
         .value = 0,
         .made = 12,
         .killed = true},
    };
    sound_test::SoundRecorder sounds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFolmyne* boss = Boss();
        // The boss of the row before goes now, so that it takes no further step.
        m_world->m_manager.RemoveFlagged(TSL_CHARA_KILLED);
        m_world->m_manager.DeleteRemoved();
        boss->SetDirection(c.facing);
        boss->SetParam(tslFolmyne_ParamX, c.x);
        boss->m_life = c.life;
        boss->m_state = c.state;
        boss->m_timer = c.timer;
        boss->m_repeats = c.repeats;
        boss->m_rotation = c.rotation;
        boss->m_tokenTime = -1;
        boss->m_watchPlayer = c.watch;
        boss->m_attackTimerOn = c.watch;
        boss->m_attackCountdown = c.countdown;
        boss->m_frameCounter = c.frame;
        boss->m_lastTurnFrame = c.frame + 1 - c.sinceTurn;
        boss->m_quickTurns = c.quickTurns;
        m_player->m_pos.x = c.player;
        if (c.top)
            boss_draws_test::ScriptTopDraws(&m_rand, c.draws);
        else
            boss_draws_test::ScriptDraws(&m_rand, c.draws);
        const size_t puffs = boss->m_puffs.m_particles.size();
        sounds.clear();
        Frames(1);
        EXPECT_EQ(sounds.take_names(), c.sounds);
        EXPECT_EQ(Draws(), c.made >= 0 ? c.made : static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(boss->m_state, c.next);
        EXPECT_EQ(tslChara_IsKilled(boss), c.killed);
        switch (c.what) {
        case kNothing: break;
        case kTimer: EXPECT_EQ(boss->m_timer, static_cast<int32_t>(c.value)); break;
        case kXTarget: EXPECT_FLOAT_EQ(boss->m_x.m_target, c.value); break;
        case kRepeats: EXPECT_EQ(boss->m_repeats, static_cast<int32_t>(c.value)); break;
        case kWaters: EXPECT_EQ(boss->m_waters.size(), static_cast<size_t>(c.value)); break;
        case kPuffs: EXPECT_EQ(boss->m_puffs.m_particles.size() - puffs, static_cast<size_t>(c.value)); break;
        case kCountdown: EXPECT_EQ(boss->m_attackCountdown, static_cast<int32_t>(c.value)); break;
        case kNewFacing: EXPECT_EQ(boss->m_turn.m_newFacing, static_cast<int32_t>(c.value)); break;
        case kDash: EXPECT_EQ(boss->m_dashDistance, static_cast<int32_t>(c.value)); break;
        case kQuickTurns: EXPECT_EQ(boss->m_quickTurns, static_cast<int32_t>(c.value)); break;
        case kCloudX: {
            const tslCShotFrontCloudEffect* cloud = Newest<tslCShotFrontCloudEffect>(*m_world);
            ASSERT_NE(cloud, nullptr);
            EXPECT_FLOAT_EQ(cloud->m_pos.x, c.value);
            break;
        }
        case kArmTarget: EXPECT_FLOAT_EQ(boss->m_armAngle.m_target, c.value); break;
        case kBlastX: {
            const CBossDeadEffect* blast = Newest<CBossDeadEffect>(*m_world);
            ASSERT_NE(blast, nullptr);
            EXPECT_FLOAT_EQ(blast->m_pos.x, c.value);
            EXPECT_FLOAT_EQ(blast->m_pos.y, 170.0f);
            break;
        }
        }
    }
}

// The spawner's token gaps at both ends of their draws, and its coin tosses just below and at 50.
// Every case runs twice: its draws made by the smallest and then by the largest output that gives
// them, so that a draw made of a narrower or a wider range than meant shows.
TEST_F(FolmyneAttackTest, TheSpawnerSplitsAtItsNumbers)
{
    struct Case {
        const char* name;
        int32_t phase, time;
        std::vector<boss_draws_test::Draw> draws;
        int32_t next, gap;
        int32_t made; // draws, a token's own two included
    };
    // A new token first draws its two offsets, as fractions of their ranges.
    const boss_draws_test::Draw kOffset{0, 1};
    const Case cases[] = {
        {"1: shortest gap", 1, 5, {kOffset, kOffset, {0, 21}}, 1, 10, 3},
        {"1: longest gap", 1, 5, {kOffset, kOffset, {20, 21}}, 1, 30, 3},
        {"1: its last frame still spawns", 1, 1, {kOffset, kOffset, {0, 21}}, 1, 10, 3},
        {"1: 49 spawns faster", 1, 0, {{49, 100}}, 2, 0, 1},
        {"1: 50 rests", 1, 0, {{50, 100}}, 4, 0, 1},
        {"3: shortest gap", 3, 5, {kOffset, kOffset, {0, 7}}, 3, 6, 3},
        {"3: longest gap", 3, 5, {kOffset, kOffset, {6, 7}}, 3, 12, 3},
        {"3: its last frame still spawns", 3, 1, {kOffset, kOffset, {0, 7}}, 3, 6, 3},
        {"3: 49 starts over", 3, 0, {{49, 100}}, 0, 0, 1},
        {"3: 50 rests", 3, 0, {{50, 100}}, 4, 0, 1},
        {"5: 49 starts over", 5, 0, {{49, 100}}, 0, 0, 1},
        {"5: 50 spawns faster", 5, 0, {{50, 100}}, 2, 0, 1},
    };
    CFolmyne* boss = Boss();
    for (const Case& c : cases) {
        for (const bool top : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (top ? ", top draws" : ""));
            boss->m_tokens.m_ids.clear();
            boss->m_tokenPhase = c.phase;
            boss->m_tokenTime = c.time;
            boss->m_tokenGap = 0;
            boss_draws_test::ScriptDrawsAt(&m_rand, c.draws, top);
            boss->RunTokenSpawner();
            EXPECT_EQ(boss->m_tokenPhase, c.next);
            EXPECT_EQ(boss->m_tokenGap, c.gap);
            EXPECT_EQ(Draws(), c.made);
        }
    }
}

} // namespace folmyne_attack_test

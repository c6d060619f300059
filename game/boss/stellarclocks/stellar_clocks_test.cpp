// The Stellar clocks over a headless world and the sample data: the cogs' damage, the shield's
// reflection, the boxes once the cogs are gone, the partner's parameters, the idle loop, and the
// attack machine under a seeded play generator.
#include "game/boss/stellarclocks/stellar_clocks.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/gfx_test_support.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/scripted_draws_test_support.h"
#include "game/boss/stellarclocks/clock_arm.h"
#include "game/boss/stellarclocks/clock_objects.h"
#include "game/boss/stellarclocks/stellar_clocks_test_support.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/types/chalazi.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/action_codes.h"
#include "game/player/motion_ani_set.h"
#include "game/player/nao.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr uint32_t kAiOff = 0x4000000;

// A second player character that crouches while told to, and counts the hits it is given.
class Crouching : public TestChara {
public:
    float GetParam(int32_t a_id) override
    {
        if (a_id == 19)
            return crouching ? 1.0f : 0.0f;
        return TestChara::GetParam(a_id);
    }
    bool OnDamaged(tslHitRecord*) override
    {
        ++hits;
        return true;
    }

    bool crouching = true;
    int hits = 0;
};

class ClocksTest : public clocks_test::ClocksWorldFixture {
protected:
    ClocksTest()
        : ClocksWorldFixture(2026, 600.0f)
    {
    }

    // The boss at (x, 200) in the world, its machine off unless asked for.
    CStellarClocks* Clocks(bool a_full = true, bool a_ai = false, float a_x = 320.0f)
    {
        auto* clocks = static_cast<CStellarClocks*>(CStellarClocks_Create(a_x, 200.0f, a_full));
        if (!a_ai)
            clocks->m_flags |= kAiOff;
        return m_world->Join(clocks);
    }
    template <class T>
    int Pending() const
    {
        return static_cast<int>(std::count_if(m_world->m_manager.m_pending.begin(), m_world->m_manager.m_pending.end(),
                                              [](tslCChara* c) { return dynamic_cast<T*>(c) != nullptr; }));
    }
    void ClearPending()
    {
        for (tslCChara* c : m_world->m_manager.m_pending)
            c->release();
        m_world->m_manager.m_pending.clear();
    }
    // Runs the machine alone until the state leaves the range or the run limit is reached.
    static void RunWhile(CStellarClocks* a_clocks, int a_lo, int a_hi, int a_limit = 2000)
    {
        for (int i = 0; i < a_limit && a_clocks->m_state >= a_lo && a_clocks->m_state <= a_hi; ++i)
            a_clocks->RunAttack();
    }
};

TEST_F(ClocksTest, HitsLandOnTheCogsAndTheBodyPaysWhatTheCogLost)
{
    struct Case {
        int32_t damage;
        int32_t attributes;
        int32_t victimIndex;
        bool closed;
        bool invulnerable;
        bool taken;
        int32_t cogHp[3]; // after the hit
        int32_t life;
        int effects; // damage effects (and hit flashes) queued
    };
    const Case cases[] = {
        {700, 0, 0, false, false, true, {0, 600, 600}, 1200, 2},
        {100, 0, 1, false, false, true, {600, 500, 600}, 1700, 2},
        {100, 1, 2, false, false, true, {600, 600, 500}, 0, 2},    // an instant kill empties the bar
        {100, 0, 3, false, false, true, {600, 600, 600}, 1700, 1}, // no such cog: the body pays
        {100, 0, 0, true, false, false, {600, 600, 600}, 1800, 0},
        {100, 0, 0, false, true, false, {600, 600, 600}, 1800, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage * 10 + c.victimIndex);
        CStellarClocks* clocks = Clocks();
        clocks->m_cogsClosed = c.closed;
        clocks->m_invulnerable = c.invulnerable;
        ClearPending();
        tslHitRecord hit;
        hit.damage = c.damage;
        hit.attributes = c.attributes;
        hit.victimBoxIndex = c.victimIndex;
        hit.hitPoint = {300.0f, 250.0f};
        EXPECT_EQ(clocks->OnDamaged(&hit), c.taken);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(clocks->m_cogs[static_cast<size_t>(i)].m_hp, c.cogHp[i]) << i;
        EXPECT_EQ(clocks->m_life, c.life);
        EXPECT_EQ(Pending<tslCDamageEffect>(), c.effects);
        EXPECT_EQ(Pending<CHitEffect>(), c.effects);
        EXPECT_EQ(clocks->m_blink.blink, c.taken ? 20 : 0);
        // A broken cog starts to fade and throws its arm's and the face's debris.
        EXPECT_EQ(clocks->m_cogs[0].m_state, c.cogHp[0] == 0 ? 1 : 0);
        EXPECT_EQ(Pending<CArmEffect>(), c.cogHp[0] == 0 ? 8 : 0);
        clocks->Kill();
        m_world->Step();
        ClearPending();
    }
}

TEST_F(ClocksTest, ShotsReachingTheShieldComeBack)
{
    CStellarClocks* clocks = Clocks();
    auto* shot = m_world->Join(new BoxChara(1, 0, 0));
    shot->m_type = 3;
    shot->boxes[TSL_BOX_ATTACK].push_back(QRect{-4, -4, 4, 4});
    // The body centre hangs on the swing: at rest the sensor square sits around (320, 200).
    shot->m_pos = {330.0f, 200.0f};
    shot->m_vel = {-8.0f, 0.0f};
    clocks->Step();
    EXPECT_GT(shot->m_vel.x, 0.0f);
    EXPECT_LT(shot->m_vel.y, 0.0f);

    // Once the shield is down no shot is turned back.
    clocks->SetShield(false);
    shot->m_vel = {-8.0f, 0.0f};
    clocks->Step();
    EXPECT_EQ(shot->m_vel.x, -8.0f);
}

// Player shots closer than 120 to the boss push the shield's sparkles away from them with a force
// of 100 over the distance; farther shots and the player's other characters leave them alone.
TEST_F(ClocksTest, NearPlayerShotsPushTheShieldSparklesAway)
{
    struct Case {
        int32_t type;
        float dx;
        float dy;
        bool pushed;
    };
    const Case cases[] = {
        {3, 119.5f, 0.0f, true},   {3, 120.5f, 0.0f, false}, {3, 0.0f, -119.5f, true},
        {3, -84.0f, 84.0f, true},  {3, 85.0f, 85.0f, false}, {1, 60.0f, 0.0f, false},
    };
    CStellarClocks* clocks = Clocks();
    auto* shot = m_world->Join(new BoxChara(1, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at (" << c.dx << ", " << c.dy << ")");
        shot->m_type = c.type;
        shot->m_pos = {clocks->m_pos.x + c.dx, clocks->m_pos.y + c.dy};
        // One resting sparkle at the boss's origin, held there and far from its target.
        tslManaSparkle still;
        still.tx = 1000.0f;
        still.ty = 1000.0f;
        clocks->m_emitter.m_particles.assign(1, still);
        clocks->Step();
        ASSERT_FALSE(clocks->m_emitter.m_particles.empty());
        const tslManaSparkle& p = clocks->m_emitter.m_particles.front();
        const float d2 = c.dx * c.dx + c.dy * c.dy;
        EXPECT_NEAR(p.vx, c.pushed ? -100.0f * c.dx / d2 : 0.0f, 1e-4f);
        EXPECT_NEAR(p.vy, c.pushed ? -100.0f * c.dy / d2 : 0.0f, 1e-4f);
    }
}

TEST_F(ClocksTest, AfterTheLastCogOnlyTheBodyBoxAndTheDefeatInTheSameStep)
{
    for (bool ai : {false, true}) {
        SCOPED_TRACE(ai);
        CStellarClocks* clocks = Clocks(true, ai);
        clocks->m_flags |= kAiOff; // held in place until the cogs are gone
        clocks->m_state = 34;
        for (int i = 0; i < 3; ++i) {
            tslHitRecord hit;
            hit.damage = 600;
            hit.victimBoxIndex = 0;
            clocks->OnDamaged(&hit);
        }
        EXPECT_EQ(clocks->m_life, 0);
        clocks->m_life = 1; // keeps the boxes answering
        QRect box;
        EXPECT_EQ(clocks->GetBox(&box, TSL_BOX_DAMAGE, 0), 0) << "broken cogs have no box";
        if (ai)
            clocks->m_flags &= ~kAiOff;
        int steps = 0;
        while (!clocks->m_cogs.empty() && steps < 100) {
            EXPECT_TRUE(clocks->m_shieldUp);
            clocks->Step();
            ++steps;
        }
        EXPECT_EQ(steps, 34) << "32 steps of fading, one to mark it broken, one to remove it";
        EXPECT_FALSE(clocks->m_shieldUp);
        // The machine ran the defeat's first state in that same step.
        EXPECT_EQ(clocks->m_state, ai ? 79 : 78);
        for (tslClockArm* arm : clocks->m_arms)
            EXPECT_EQ(arm->broken, 1);
        ASSERT_NE(clocks->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
        EXPECT_EQ(box.right - box.left, 128);
        EXPECT_EQ(box.bottom - box.top, 128);
        EXPECT_EQ(clocks->GetBox(&box, TSL_BOX_DAMAGE, 1), 0);
        EXPECT_EQ(clocks->GetBox(&box, TSL_BOX_SENSOR, 0), 0);
        clocks->Kill();
        m_world->Step();
        ClearPending();
    }
}

// Every box kind answers for the indices it has a box for and for no other, a negative one
// included, with a rectangle or without one; the boxes it has are the cogs' 64-pixel squares
// while the shield is up, else the body's 128-pixel square.
TEST_F(ClocksTest, BoxesAnswerOnlyForTheIndicesTheyHave)
{
    struct Case {
        bool shieldUp;
        int32_t kind;
        int32_t index;
        int32_t answer;
        int32_t side; // of the box answered
    };
    const Case cases[] = {
        {true, TSL_BOX_DAMAGE, INT32_MIN, 0, 0},
        {true, TSL_BOX_DAMAGE, -1, 0, 0},
        {true, TSL_BOX_DAMAGE, 0, 1, 64},
        {true, TSL_BOX_DAMAGE, 2, 1, 64},
        {true, TSL_BOX_DAMAGE, 3, 0, 0},
        {true, TSL_BOX_SENSOR, -1, 0, 0},
        {true, TSL_BOX_SENSOR, 0, 1, 64},
        {true, TSL_BOX_SENSOR, 1, 0, 0},
        {false, TSL_BOX_DAMAGE, -1, 0, 0},
        {false, TSL_BOX_DAMAGE, 0, 1, 128},
        {false, TSL_BOX_DAMAGE, 1, 0, 0},
        {false, TSL_BOX_SENSOR, 0, 0, 0},
        {true, TSL_BOX_ATTACK, -1, 0, 0},
        {true, TSL_BOX_ATTACK, 0, 1, 120},
        {true, TSL_BOX_ATTACK, 1, 0, 0},
    };
    CStellarClocks* clocks = Clocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shieldUp << " kind " << c.kind << " index " << c.index);
        clocks->m_shieldUp = c.shieldUp;
        EXPECT_EQ(clocks->GetBox(nullptr, c.kind, c.index), c.answer);
        QRect box{-1, -1, -1, -1};
        EXPECT_EQ(clocks->GetBox(&box, c.kind, c.index), c.answer);
        if (c.answer)
            EXPECT_EQ(box.right - box.left, c.side);
        else
            EXPECT_EQ(box.left, -1) << "no box is written";
    }
}

// Index 0 of the attack boxes is the chop's reach in state 21 and, in the sweep (state 34), the
// reach of the current arm's pose; the body's box comes after it. With no such box the body's
// is the first. Every box is moved by the swing and the offset.
TEST_F(ClocksTest, ChopAndSweepReachComesBeforeTheBodysBox)
{
    const QRect body{-60, -80, 60, 80};
    const struct {
        int32_t state;
        int32_t pose; // of the current arm
        int32_t timer;
        bool reach;
        QRect box;
    } cases[] = {
        {21, 0, 0, true, {100, -100, 160, 300}},  {34, 13, 0, true, {-500, 0, 0, 160}},
        {34, 15, 0, true, {-160, 0, 0, 160}},     {34, 17, 0, true, {-240, 0, -80, 160}},
        {34, 19, 131, true, {-160, 0, 0, 160}},   {34, 19, 132, true, {0, 100, 300, 160}},
        {34, 14, 0, false, {}},                   {33, 13, 0, false, {}},
    };
    CStellarClocks* clocks = Clocks();
    clocks->m_swing.m_x = 0.0f;
    clocks->m_swing.m_y = 0.0f;
    clocks->m_offset = {10.0f, -5.0f};
    clocks->m_curArm = 1;
    const auto moved = [](QRect a_box) { return QRect{a_box.left + 10, a_box.top - 5, a_box.right + 10, a_box.bottom - 5}; };
    const auto expect_box = [&](int32_t a_index, const QRect& a_want) {
        QRect box;
        ASSERT_EQ(clocks->GetBox(&box, TSL_BOX_ATTACK, a_index), 1) << "index " << a_index;
        const QRect want = moved(a_want);
        EXPECT_EQ(box.left, want.left) << "index " << a_index;
        EXPECT_EQ(box.top, want.top) << "index " << a_index;
        EXPECT_EQ(box.right, want.right) << "index " << a_index;
        EXPECT_EQ(box.bottom, want.bottom) << "index " << a_index;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " pose " << c.pose << " timer " << c.timer);
        clocks->m_state = c.state;
        clocks->m_timer = c.timer;
        clocks->m_arms[1]->pose = c.pose;
        clocks->m_arms[0]->pose = 13; // another arm's pose reaches nothing
        if (c.reach) {
            expect_box(0, c.box);
            expect_box(1, body);
            EXPECT_EQ(clocks->GetBox(nullptr, TSL_BOX_ATTACK, 2), 0);
        } else {
            expect_box(0, body);
            EXPECT_EQ(clocks->GetBox(nullptr, TSL_BOX_ATTACK, 1), 0);
        }
    }
}

// A cog keeps its damage box down to its last point of life; a broken one gives its place in
// the list to the next.
TEST_F(ClocksTest, ACogOnItsLastPointStillHasItsBox)
{
    CStellarClocks* clocks = Clocks();
    for (const int32_t hp : {1, 0}) {
        SCOPED_TRACE(hp);
        clocks->m_cogs[0].m_hp = hp;
        EXPECT_EQ(clocks->GetBox(nullptr, TSL_BOX_DAMAGE, 2), hp > 0 ? 1 : 0);
        EXPECT_EQ(clocks->GetBox(nullptr, TSL_BOX_DAMAGE, 1), 1);
    }
}

// A cog on its last point is drawn with its arm and its sparkles; a broken one, fading out, keeps
// only its own glow: its arm and its turn of the shield's sparkles go with its last point.
TEST_F(ClocksTest, ABrokenCogFadingOutTakesItsArmAndItsSparklesWithIt)
{
    CStellarClocks* clocks = Clocks();
    for (int i = 0; i < 30; ++i)
        m_world->Step();
    ASSERT_FALSE(clocks->m_emitter.m_particles.empty());
    const auto draws = [](const auto& a_draw) {
        const uint64_t before = qvideo_draw_calls();
        g_world_stack->push();
        a_draw();
        qvideo_pop_world();
        return qvideo_draw_calls() - before;
    };
    const uint64_t whole = draws([&] { clocks->Draw(); });
    const uint64_t arm = draws([&] { tslClockArm_Draw(clocks->m_arms[0]); });
    const uint64_t sparkles = draws([&] { clocks->m_emitter.Draw(); });
    ASSERT_GT(arm, 0u);
    ASSERT_GT(sparkles, 0u);
    const struct {
        int32_t hp;
        int32_t state; // of the cog
        uint64_t draws;
    } cases[] = {
        {1, 0, whole},
        {0, 1, whole - arm - sparkles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hp);
        clocks->m_cogs[0].m_hp = c.hp;
        clocks->m_cogs[0].m_state = c.state;
        EXPECT_EQ(draws([&] { clocks->Draw(); }), c.draws);
    }
}

TEST_F(ClocksTest, CreatorsChooseTheFight)
{
    bool elsewhere = false;
    tslCChara* named = tslEnemy_CreateByName("STELLARCLOCKS", 100.0f, 200.0f, 1, 0, 0, 0, &elsewhere);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(static_cast<CStellarClocks*>(named)->m_mode, 1);
    named->release();
    // The reduced fight never builds a cycle with the charge or the time stop.
    CStellarClocks* reduced = Clocks(false);
    EXPECT_EQ(reduced->m_mode, 0);
    EXPECT_EQ(reduced->m_life, 1800);
    EXPECT_EQ(reduced->m_type, tslStellarClocks_Type);
    EXPECT_EQ(reduced->m_collGroup, 2);
}

TEST_F(ClocksTest, PartnerParametersFollowTheAttacks)
{
    CStellarClocks* clocks = Clocks();
    struct Case {
        int32_t state;
        float p700, p702, p704, p705, p706;
    };
    const Case cases[] = {
        {4, 0, 0, 0, 0, 0},  {42, 1, 0, 0, 0, 0}, {33, 0, 1, 0, 0, 0}, {55, 0, 0, 1, 0, 0},
        {61, 0, 0, 0, 1, 0}, {66, 0, 0, 0, 1, 0}, {67, 0, 0, 0, 0, 0}, {74, 0, 0, 0, 0, 1},
        {71, 0, 0, 0, 0, 0}, {72, 0, 0, 0, 0, 1}, {75, 0, 0, 0, 0, 1}, {76, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        clocks->m_state = c.state;
        EXPECT_EQ(clocks->GetParam(700), c.p700);
        EXPECT_EQ(clocks->GetParam(702), c.p702);
        EXPECT_EQ(clocks->GetParam(704), c.p704);
        EXPECT_EQ(clocks->GetParam(705), c.p705);
        EXPECT_EQ(clocks->GetParam(706), c.p706);
    }
    // 703 while the sweeping arm's last pose has less than 30 frames to go.
    clocks->m_state = 34;
    clocks->m_curArm = 1;
    clocks->m_arms[1]->pose = 19;
    clocks->m_arms[1]->poseTimer = 29;
    EXPECT_EQ(clocks->GetParam(703), 1.0f);
    clocks->m_arms[1]->poseTimer = 30;
    EXPECT_EQ(clocks->GetParam(703), 0.0f);
}

TEST_F(ClocksTest, GuardedPhotosphereIsForgottenOnceItDies)
{
    CStellarClocks* clocks = Clocks();
    EXPECT_EQ(clocks->GetParam(701), 0.0f);
    clocks->m_guardedId = -1;
    EXPECT_EQ(clocks->GetParam(701), -1.0f);
    auto* sphere = m_world->Join(new CPhotosphere);
    clocks->m_guardedId = sphere->m_id;
    EXPECT_EQ(clocks->GetParam(701), static_cast<float>(sphere->m_id));
    sphere->m_life = 0;
    EXPECT_EQ(clocks->GetParam(701), 0.0f);
    EXPECT_EQ(clocks->m_guardedId, 0);
    clocks->m_guardedId = 987654; // no such character
    EXPECT_EQ(clocks->GetParam(701), 0.0f);
}

TEST_F(ClocksTest, PhotospheresAreThrownAsTheyCrossSeventyDegrees)
{
    CStellarClocks* clocks = Clocks(true, true);
    m_player->m_pos.x = 600.0f; // in front: no relocation in the full fight
    clocks->m_state = 41;
    sound_test::SoundRecorder played; // the shield is heard as it closes and as it opens
    clocks->RunAttack();
    ASSERT_EQ(clocks->m_state, 42);
    EXPECT_EQ(played.take_names(), "@SeStellarClocksWork");
    EXPECT_EQ(clocks->m_thrown.size(), 3u);
    EXPECT_TRUE(clocks->m_cogsClosed);
    EXPECT_EQ(clocks->m_guardedId, -1);
    EXPECT_EQ(clocks->GetParam(700), 1.0f);
    int launches = 0;
    for (int i = 0; i < 600 && clocks->m_state == 42; ++i) {
        const size_t held = clocks->m_thrown.size();
        clocks->Step();
        launches += clocks->m_thrown.size() < held ? 1 : 0;
    }
    EXPECT_EQ(launches, 3) << "one at a time";
    EXPECT_EQ(clocks->m_state, 43);
    EXPECT_EQ(played.take_names(), "");
    clocks->Step();
    EXPECT_EQ(clocks->m_state, 1);
    EXPECT_FALSE(clocks->m_cogsClosed);
    EXPECT_EQ(played.take_names(), "@SeStellarClocksWork");
    // Each left 120 from the boss, just below 70 degrees on its orbit; the first is guarded.
    ASSERT_EQ(Pending<CPhotosphere>(), 3);
    bool first = true;
    for (tslCChara* c : m_world->m_manager.m_pending) {
        auto* sphere = dynamic_cast<CPhotosphere*>(c);
        if (!sphere)
            continue;
        if (first) {
            EXPECT_EQ(clocks->m_guardedId, sphere->m_id);
        }
        first = false;
        const float a = qmath_normalize_rad_f(sphere->m_orbitAngle);
        EXPECT_LT(a, 1.2217295f);
        EXPECT_GT(a, 1.1f);
        EXPECT_EQ(sphere->m_thrown, 1);
        EXPECT_NEAR(sphere->m_pos.x, clocks->m_pos.x + std::cos(sphere->m_orbitAngle) * 120.0f, 0.01f);
    }
}

// A photosphere leaves only once its growth is over: one still on its last frame of growth that
// crosses 70 degrees keeps its orbit for another turn.
TEST_F(ClocksTest, APhotosphereStillGrowingKeepsItsOrbitPastSeventyDegrees)
{
    struct Case {
        int growthSteps; // of the 90-frame growth
        bool thrown;
    };
    for (const Case& c : {Case{89, false}, Case{90, true}, Case{91, true}}) {
        SCOPED_TRACE(c.growthSteps);
        CStellarClocks* clocks = Clocks();
        auto* sphere = new CPhotosphere;
        sphere->Prepare();
        for (int i = 0; i < c.growthSteps; ++i)
            sphere->m_growth.step();
        sphere->m_spin.start(-0.06f, 0);
        sphere->m_orbitAngle = 1.2217295f - 0.01f; // just past 70 degrees this frame
        clocks->m_thrown.push_back(sphere);
        clocks->m_guardedId = -1;
        clocks->m_state = 42;
        clocks->RunAttack();
        EXPECT_EQ(clocks->m_thrown.size(), c.thrown ? 0u : 1u);
        EXPECT_EQ(clocks->m_state, c.thrown ? 43 : 42);
        EXPECT_EQ(Pending<CPhotosphere>(), c.thrown ? 1 : 0);
        ClearPending();
        clocks->Kill();
        m_world->Step();
        ClearPending();
    }
}

// The first photosphere thrown is the one the partner guards; once it is destroyed and forgotten,
// the spheres thrown after it are left unguarded.
TEST_F(ClocksTest, ASphereThrownAfterTheGuardedOneDiedIsNotGuarded)
{
    CStellarClocks* clocks = Clocks();
    const auto grown = [] {
        auto* sphere = new CPhotosphere;
        sphere->Prepare();
        for (int i = 0; i < 90; ++i)
            sphere->m_growth.step();
        sphere->m_spin.start(-0.06f, 0);
        return sphere;
    };
    constexpr float kJustPast = 1.2217295f - 0.01f; // crosses 70 degrees this frame
    CPhotosphere* first = grown();
    CPhotosphere* second = grown();
    first->m_orbitAngle = kJustPast;
    second->m_orbitAngle = 3.0f; // still on its way round
    clocks->m_thrown = {first, second};
    clocks->m_guardedId = -1;
    clocks->m_state = 42;
    clocks->RunAttack();
    ASSERT_EQ(clocks->m_thrown.size(), 1u);
    EXPECT_EQ(clocks->GetParam(701), static_cast<float>(first->m_id));
    first->m_life = 0;
    EXPECT_EQ(clocks->GetParam(701), 0.0f);
    second->m_orbitAngle = kJustPast;
    clocks->RunAttack();
    EXPECT_TRUE(clocks->m_thrown.empty());
    EXPECT_EQ(Pending<CPhotosphere>(), 2);
    EXPECT_GT(second->GetParam(4), 0.0f);
    EXPECT_EQ(clocks->GetParam(701), 0.0f) << "the second sphere is not guarded";
    ClearPending();
    clocks->Kill();
    m_world->Step();
}

TEST_F(ClocksTest, IdleLoopPlaysOnlyWithItsEntry)
{
    struct Case {
        const char* entry; // the sound table's line, or none
        size_t playing;
    };
    const Case cases[]
        = {{"SeStellarClocksIdle = 'se/clocks_idle.ogg'\n", 1}, {"SeStellarClocksIdle = ''\n", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        sound_test::CapturedSoundManager sound;
        ASSERT_TRUE(tslSound_IsOn());
        lua_State* ls = sound.manager.m_table->state();
        luaL_dostring(ls, "SeStellarClocksIdle = nil");
        luaL_dostring(ls, c.entry);
        {
            tslCChara* clocks = CStellarClocks_Create(0.0f, 0.0f, true);
            EXPECT_EQ(tslSound_Groups[4].m_buffers.size(), c.playing);
            if (c.playing) {
                EXPECT_EQ(tslSound_Groups[4].m_buffers[0]->get_loop_count(), -1);
                // The loop falls to 153 of 255 over 30 frames while the boss works and comes back
                // to 191 over 30 frames after.
                QSoundBuffer* loop = tslSound_Groups[4].m_buffers[0];
                static_cast<CStellarClocks*>(clocks)->QuietIdleSound();
                EXPECT_EQ(loop->m_fade_left, 30);
                for (int frame = 0; frame < 31; ++frame)
                    tslSound_Groups[4].update();
                EXPECT_FLOAT_EQ(loop->m_fade, 153.0f / 255.0f);
                static_cast<CStellarClocks*>(clocks)->RestoreIdleSound();
                EXPECT_EQ(loop->m_fade_left, 30);
                for (int frame = 0; frame < 31; ++frame)
                    tslSound_Groups[4].update();
                EXPECT_FLOAT_EQ(loop->m_fade, 191.0f / 255.0f);
            }
            clocks->release();
        }
        // Gone, the clocks fade their loop out over 30 frames: it stops in the frame after.
        for (int frame = 1; frame <= 31; ++frame) {
            tslSound_Groups[4].update();
            EXPECT_EQ(tslSound_Groups[4].m_buffers.size(), frame <= 30 ? c.playing : 0u) << frame;
        }
    }
}

// ---- the attack machine ----

TEST_F(ClocksTest, CyclesHoldEveryAttackOnceAndTheTimeStopThird)
{
    const std::multiset<int32_t> reduced{16, 32, 41, 44, 72, 76};
    const std::multiset<int32_t> full{16, 32, 41, 44, 51, 61, 72, 76};
    for (bool mode : {false, true}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(seed);
            qrand_init(&m_rand, seed);
            CStellarClocks* clocks = Clocks(mode);
            m_player->m_pos.x = clocks->m_pos.x + 320.0f; // no interjected chop
            clocks->m_state = 4;
            clocks->m_timer = 0;
            const int32_t before = m_rand.m_draws;
            clocks->RunAttack();
            EXPECT_EQ(m_rand.m_draws - before, mode ? 21 : 24);
            const std::multiset<int32_t> cycle(clocks->m_queue.begin(), clocks->m_queue.end());
            EXPECT_EQ(cycle, mode ? full : reduced);
            if (mode) {
                EXPECT_EQ(clocks->m_queue[2], 61);
                // The rain and the spiral sit third and sixth after the time stop's insertion.
                EXPECT_EQ(clocks->m_queue[3] + clocks->m_queue[6], 72 + 76);
            }
            EXPECT_EQ(clocks->m_state, clocks->m_queue[0]);
            EXPECT_EQ(clocks->m_cursor, 1);
            clocks->Kill();
            m_world->Step();
        }
    }
}

TEST_F(ClocksTest, InterjectedChopNeedsThePlayerWithin320ToTheRight)
{
    struct Case {
        float dx; // player x - boss x
        int32_t draws;
    };
    for (const Case& c : {Case{320.0f, 0}, Case{1000.0f, 0}, Case{319.0f, 1}, Case{-500.0f, 1}}) {
        SCOPED_TRACE(c.dx);
        CStellarClocks* clocks = Clocks(false);
        m_player->m_pos.x = clocks->m_pos.x + c.dx;
        int chops = 0;
        for (int i = 0; i < 200; ++i) {
            clocks->m_state = 4;
            clocks->m_timer = 0;
            clocks->m_cursor = 1; // within the queue: no rebuild
            clocks->m_queue = {32, 41};
            const int32_t before = m_rand.m_draws;
            clocks->RunAttack();
            EXPECT_EQ(m_rand.m_draws - before, c.draws);
            chops += clocks->m_state == 16 ? 1 : 0;
        }
        if (c.draws == 0)
            EXPECT_EQ(chops, 0);
        else
            EXPECT_GT(chops, 10);
        clocks->Kill();
        m_world->Step();
    }
}

// The choice in state 4 at the ends of its draws: the chop is interjected on a draw below 20 for a
// player less than 320 to the right; a full cycle puts the spiral right after the time stop (and
// the rain before the last attack) on a draw below 50, the other way round otherwise. The
// shuffle's swaps here all draw 0 and leave the order as built.
TEST_F(ClocksTest, TheChoiceSplitsAtItsThresholds)
{
    std::vector<boss_draws_test::Draw> still(20, boss_draws_test::Draw{0, 5});
    auto full = [&](int32_t a_r) {
        std::vector<boss_draws_test::Draw> draws = still;
        draws.push_back({a_r, 100});
        return draws;
    };
    struct Case {
        const char* name;
        bool mode;
        float dx;
        std::vector<boss_draws_test::Draw> draws;
        std::vector<int32_t> queue; // after the run
        int32_t state;
        int32_t cursor;
        int32_t startCursor = 1; // in the queue {32, 41} of the reduced fight
    };
    const Case cases[] = {
        {"a queue's first attack is taken as it is", false, 320.0f, {}, {32, 41}, 32, 1, 0},
        {"319 right, 19 chops", false, 319.0f, {{19, 100}}, {32, 41}, 16, 1},
        {"319 right, 20 goes on", false, 319.0f, {{20, 100}}, {32, 41}, 41, 2},
        {"320 right goes on", false, 320.0f, {}, {32, 41}, 41, 2},
        {"full cycle, 49 spirals first", true, 320.0f, full(49), {16, 32, 61, 72, 41, 44, 76, 51}, 16, 1},
        {"full cycle, 50 rains first", true, 320.0f, full(50), {16, 32, 61, 76, 41, 44, 72, 51}, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStellarClocks* clocks = Clocks(c.mode);
        m_player->m_pos.x = clocks->m_pos.x + c.dx;
        clocks->m_state = 4;
        clocks->m_timer = 0;
        if (c.mode) {
            clocks->m_cursor = -1;
            clocks->m_queue.clear();
        } else {
            clocks->m_cursor = c.startCursor;
            clocks->m_queue = {32, 41};
        }
        boss_draws_test::ScriptDraws(&m_rand, c.draws);
        clocks->RunAttack();
        EXPECT_EQ(m_rand.m_draws, static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(clocks->m_queue, c.queue);
        EXPECT_EQ(clocks->m_state, c.state);
        EXPECT_EQ(clocks->m_cursor, c.cursor);
        clocks->Kill();
        m_world->Step();
    }
}

TEST_F(ClocksTest, RelocationFollowsThePlayerBehindInTheFullFight)
{
    struct Case {
        bool full;
        int32_t facing;
        float dx;       // player x - boss x
        bool relocates; // on each of three visits of the relocation state
    };
    // The reduced fight relocates on every visit with the player in front too: the call that ends
    // a relocation finds the toggle set and clears it, so the next visit sets it again.
    const Case cases[] = {
        {true, 1, -81.0f, true},  {true, 1, -80.0f, false}, {true, -1, 81.0f, true},
        {true, 1, 300.0f, false}, {false, 1, 300.0f, true}, {false, 1, -200.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.full) + " " + std::to_string(c.facing) + " " + std::to_string(c.dx));
        CStellarClocks* clocks = Clocks(c.full);
        clocks->SetDirection(c.facing);
        for (int visit = 0; visit < 3; ++visit) {
            clocks->m_pos.x = 320.0f;
            m_player->m_pos.x = clocks->m_pos.x + c.dx;
            clocks->SetDirection(c.facing);
            const bool busy = clocks->Reposition();
            EXPECT_EQ(busy, c.relocates);
            int runs = 0;
            while (busy && clocks->Reposition() && runs < 400)
                ++runs;
            EXPECT_LT(runs, 400);
            EXPECT_EQ(clocks->m_offset.y, 0.0f);
            if (c.full && c.relocates) {
                // Mirrored about the view centre and turned round.
                EXPECT_EQ(clocks->m_pos.x, 320.0f);
                EXPECT_EQ(clocks->m_facing, -c.facing);
            }
        }
        clocks->Kill();
        m_world->Step();
    }
    // The reduced fight jumps to the view's edge on the camera's side.
    CStellarClocks* clocks = Clocks(false, false, 200.0f);
    m_player->m_pos.x = 600.0f;
    while (clocks->Reposition()) {
    }
    EXPECT_EQ(clocks->m_facing, 1);
    EXPECT_EQ(clocks->m_pos.x, 100.0f);
    EXPECT_EQ(clocks->m_homeX, 100.0f);
}

// After each arm's sweep: that arm recovers (pose 8 over 20, a wait of 20), all arms turn back
// (pose 11 over 20, a wait of 20), and after the third arm all rest (pose 1 over 20, a wait of 60).
// A wait set to n lasts n + 1 runs.
TEST_F(ClocksTest, SweepRecoveriesHoldTheirFrames)
{
    struct Case {
        int32_t state;
        int32_t arm;  // current arm on entry
        int32_t runs; // of the state that waits
        int32_t next;
        std::vector<int32_t> armsPosed; // the arms ordered into the same pose on the way
        int32_t pose;
        int32_t frames;
    };
    const Case cases[] = {
        {35, 1, 1 + 21, 37, {1}, 8, 20},       // 35 orders the recovery, 36 waits
        {36, 1, 21, 37, {0, 1, 2}, 11, 20},    // 36's last run orders the turn back
        {37, 1, 21, 33, {}, 0, 0},             // 37 waits, then the next arm
        {37, 2, 21, 38, {}, 0, 0},             // after the third arm, the rest
        {38, 3, 1 + 61, 40, {0, 1, 2}, 1, 20}, // 38 orders the rest, 39 waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SCOPED_TRACE(c.arm);
        CStellarClocks* clocks = Clocks();
        clocks->m_state = c.state;
        clocks->m_timer = 20;
        clocks->m_curArm = c.arm;
        for (tslClockArm* arm : clocks->m_arms)
            tslClockArm_SetPose(arm, 0, -1);
        int32_t runs = 0;
        bool posed = false;
        for (;
             runs < 200 && (clocks->m_state == c.state || clocks->m_state == c.state + 1) && clocks->m_state != c.next;
             ++runs) {
            clocks->RunAttack();
            if (!posed && !c.armsPosed.empty() && clocks->m_arms[static_cast<size_t>(c.armsPosed[0])]->pose != 0) {
                posed = true;
                for (int32_t a : c.armsPosed) {
                    SCOPED_TRACE(a);
                    EXPECT_EQ(clocks->m_arms[static_cast<size_t>(a)]->pose, c.pose);
                    EXPECT_EQ(clocks->m_arms[static_cast<size_t>(a)]->poseTimer, c.frames);
                }
            }
        }
        EXPECT_EQ(clocks->m_state, c.next);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(posed, !c.armsPosed.empty());
        clocks->Kill();
        m_world->Step();
    }
}

TEST_F(ClocksTest, CogVolleyDoublesBelowHalfLife)
{
    for (int32_t life : {1800, 900, 899}) {
        SCOPED_TRACE(life);
        CStellarClocks* clocks = Clocks();
        clocks->m_life = life;
        m_player->m_pos.x = 600.0f;
        clocks->m_state = 44;
        ClearPending();
        RunWhile(clocks, 44, 49);
        EXPECT_EQ(clocks->m_state, 50);
        EXPECT_EQ(Pending<CCog>(), life >= 900 ? 6 : 12);
        EXPECT_EQ(clocks->m_swing.m_on, 1);
        clocks->Kill();
        m_world->Step();
        ClearPending();
    }
}

TEST_F(ClocksTest, SpiralThrowsShotsAndOneTurnOfChalazi)
{
    CStellarClocks* clocks = Clocks();
    clocks->m_state = 72;
    ClearPending();
    size_t made = 0;
    for (int i = 0; i < 1000 && clocks->m_state != 1; ++i) {
        clocks->RunAttack();
        made = std::max(made, m_world->m_manager.m_pending.size());
    }
    EXPECT_EQ(clocks->m_state, 1);
    EXPECT_EQ(made, 132u);
}

// The spiral's k-th object, thrown on the run whose count i is 3k, heads at s = 3i - 45 degrees
// (mirrored to 180 - s facing left): shots of speed 4 along the heading, but a Chalazi for
// 420 <= s < 780, until s reaches 1140.
TEST_F(ClocksTest, TheSpiralTurnsThreeDegreesARun)
{
    for (int32_t facing : {1, -1}) {
        SCOPED_TRACE(facing);
        CStellarClocks* clocks = Clocks();
        clocks->m_facing = facing;
        clocks->m_state = 72;
        ClearPending();
        int runs = 0;
        for (; runs < 1000 && clocks->m_state != 75; ++runs)
            clocks->RunAttack();
        ASSERT_EQ(clocks->m_state, 75);
        EXPECT_EQ(runs, 1 + 31 + 396); // set, the wait of 30, then i = 0 .. 395 (s = 1140)
        const std::vector<tslCChara*>& made = m_world->m_manager.m_pending;
        ASSERT_EQ(made.size(), 132u);
        for (size_t k = 0; k < made.size(); ++k) {
            SCOPED_TRACE(k);
            const int32_t s = 9 * static_cast<int32_t>(k) - 45;
            const float a = static_cast<float>(facing > 0 ? s : 180 - s) * 3.14159f / 180.0f;
            if (s >= 420 && s < 780) {
                auto* chalazi = dynamic_cast<CChalazi*>(made[k]);
                ASSERT_NE(chalazi, nullptr);
                EXPECT_NEAR(chalazi->m_heading, a, 1e-4f);
            } else {
                auto* shot = dynamic_cast<tslCEnemyShot*>(made[k]);
                ASSERT_NE(shot, nullptr);
                EXPECT_NEAR(shot->m_vel.x, std::cos(a) * 4.0f, 1e-3f);
                EXPECT_NEAR(shot->m_vel.y, std::sin(a) * 4.0f, 1e-3f);
            }
        }
        ClearPending();
        clocks->Kill();
        m_world->Step();
    }
}

// The tumble of the defeat lasts 180 runs; the next plays "@boss_dead" and ends the boss.
TEST_F(ClocksTest, TheDefeatEndsWithTheBossDeadSound)
{
    sound_test::CapturedSoundManager sound;
    tslSoundManager& manager = sound.manager;
    ASSERT_TRUE(tslSound_IsOn());
    CStellarClocks* clocks = Clocks();
    clocks->m_cogs.clear();
    clocks->m_state = 78;
    clocks->RunAttack();
    ASSERT_EQ(clocks->m_state, 79);
    for (int run = 1; run <= 180; ++run)
        clocks->RunAttack();
    EXPECT_EQ(manager.m_queue.count("@boss_dead"), 0u);
    EXPECT_FALSE(clocks->m_flags & TSL_CHARA_KILLED);
    clocks->RunAttack();
    EXPECT_EQ(manager.m_queue.count("@boss_dead"), 1u);
    EXPECT_TRUE(clocks->m_flags & TSL_CHARA_KILLED);
    m_world->Step();
    ClearPending();
}

// The chop gives up (state 22) as soon as the cog of the arm that chops is broken, whichever part
// of it is running; while the cog holds, each part goes on.
TEST_F(ClocksTest, ChopGivesUpOnceItsArmsCogIsBroken)
{
    const struct {
        int32_t state;
        int32_t hp; // of the chopping arm's cog
        int32_t next;
    } cases[] = {{17, 0, 22}, {17, 1, 17}, {19, 0, 22}, {19, 1, 19}, {21, 0, 22}, {21, 1, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " hp " << c.hp);
        CStellarClocks* clocks = Clocks();
        clocks->m_curArm = 1;
        clocks->m_cogs[1].m_hp = c.hp;
        clocks->m_state = c.state;
        clocks->m_timer = 5;
        clocks->RunAttack();
        EXPECT_EQ(clocks->m_state, c.next);
        clocks->Kill();
        m_world->Step();
        ClearPending();
    }
}

// While it chops (state 21) the boss stays at least 300 inside the edge of the view it faces.
TEST_F(ClocksTest, ChopKeepsTheBoss300InsideTheViewItFaces)
{
    const struct {
        int32_t facing;
        float x, after;
    } cases[] = {{1, 500.0f, 340.0f}, {1, 339.0f, 339.0f}, {-1, 100.0f, 300.0f}, {-1, 301.0f, 301.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "facing " << c.facing << " from " << c.x);
        CStellarClocks* clocks = Clocks(true, false, c.x);
        clocks->m_facing = c.facing;
        clocks->m_curArm = 0;
        clocks->m_state = 21;
        clocks->m_timer = 5;
        clocks->RunAttack();
        EXPECT_EQ(clocks->m_state, 21);
        EXPECT_FLOAT_EQ(clocks->m_pos.x, c.after);
        clocks->Kill();
        m_world->Step();
    }
}

// Before the time stops the boss glides to the middle of the view, a tenth of the way each run,
// its offset mirrored when it faces left, and lands there as the hand's turn ends.
TEST_F(ClocksTest, TimeStopGlidesToTheViewsMiddleWhicheverWayTheBossFaces)
{
    for (const int32_t facing : {1, -1}) {
        SCOPED_TRACE(facing);
        CStellarClocks* clocks = Clocks(true, false, 200.0f);
        clocks->m_facing = facing;
        clocks->m_offset = {0.0f, 0.0f};
        clocks->m_state = 62;
        clocks->m_handAngle.start(1.5707950f, 40);
        clocks->RunAttack();
        const float f = static_cast<float>(facing);
        EXPECT_FLOAT_EQ(clocks->m_offset.x, 12.0f * f); // the view's middle is 120 ahead
        EXPECT_FLOAT_EQ(clocks->m_offset.y, 4.0f);      // and 40 below
        for (int32_t runs = 0; runs < 100 && clocks->m_state == 62; ++runs)
            clocks->RunAttack();
        EXPECT_EQ(clocks->m_state, 63);
        EXPECT_FLOAT_EQ(clocks->m_offset.x, 120.0f * f);
        EXPECT_FLOAT_EQ(clocks->m_offset.y, 40.0f);
        clocks->Kill();
        m_world->Step();
    }
}

TEST_F(ClocksTest, TimeStopHoldsStandingPlayersAndSparesCrouchingOnes)
{
    // The real player: she stands, is held, and takes the closing hit that has no attacker.
    const std::string prefix = tslMotionAni_Nao.m_prefix;
    tslMotionAni_Nao.m_prefix = "nao_s";
    tslCPlayer* nao = tslNao_Create();
    ASSERT_NE(nao, nullptr);
    nao->m_pos = {100.0f, 400.0f};
    nao->SetDirection(-1); // her back to the boss, so that the hold has to turn her
    m_world->Join(nao);
    g_player = nao;
    auto* partner = m_world->Join(new Crouching);
    partner->m_collGroup = 1;
    partner->m_type = 2;
    partner->m_pos = {500.0f, 400.0f};
    partner->action = ACT_CROUCH;
    CStellarClocks* clocks = Clocks();
    clocks->m_state = 61;
    std::vector<int32_t> actions;
    bool turned = false;
    int32_t handBackRuns = 0; // the hand's 60-frame turn back, from its start to the frame it ends on
    int runs = 0;
    for (; runs < 1000 && clocks->m_state != 1; ++runs) {
        if (clocks->m_state == 70)
            ++handBackRuns;
        if (clocks->m_state == 66 && clocks->m_timer == 45) {
            turned = g_stageViewAngle != 0.0f;
            EXPECT_TRUE(clocks->m_invulnerable);
            EXPECT_EQ(nao->GetAction(), ACT_STAND_DAMAGE);
            EXPECT_EQ(nao->m_facing, 1) << "towards the boss";
        }
        const int32_t life = nao->m_life;
        const int32_t state = clocks->m_state;
        clocks->RunAttack();
        EXPECT_EQ(partner->action, ACT_CROUCH) << "the crouching player is left alone";
        if (state == 66 && clocks->m_state == 67) {
            EXPECT_EQ(nao->m_life, life) << "the closing hit does no damage";
        }
    }
    EXPECT_TRUE(turned);
    EXPECT_EQ(g_stageViewAngle, 0.0f);
    EXPECT_FALSE(clocks->m_invulnerable);
    EXPECT_EQ(clocks->m_offset.x, 0.0f);
    EXPECT_EQ(clocks->m_handAngle.m_current, 0.0f);
    EXPECT_EQ(handBackRuns, 62);
    EXPECT_EQ(partner->hits, 0);

    // With a cog gone the time stop is skipped.
    clocks->m_cogs.pop_back();
    clocks->m_state = 61;
    clocks->RunAttack();
    EXPECT_EQ(clocks->m_state, 71);
    g_player = m_player;
    nao->Kill();
    m_world->Step();
    tslMotionAni_ClearBoth();
    tslMotionAni_Nao.m_prefix = prefix;
}

// While the stopped time turns (state 66), a standing player is held, turned to the boss, from the
// turn's 30th run on; the runs before leave it free.
TEST_F(ClocksTest, TheTimeStopHoldsThePlayerFromItsThirtiethRun)
{
    CStellarClocks* clocks = Clocks();
    m_player->m_type = 1;
    m_player->action = ACT_STAND;
    m_player->m_facing = 1; // the boss is on its left
    clocks->m_state = 65;
    clocks->m_timer = 0;
    clocks->RunAttack();
    ASSERT_EQ(clocks->m_state, 66);
    int32_t held = 0; // the run of the turn that first holds the player
    for (int32_t run = 1; run <= 60 && clocks->m_state == 66 && held == 0; ++run) {
        clocks->RunAttack();
        if (m_player->action == ACT_STAND_DAMAGE)
            held = run;
    }
    EXPECT_EQ(held, 30);
    EXPECT_EQ(m_player->m_facing, -1) << "towards the boss";
    ClearPending();
    clocks->Kill();
    m_world->Step();
    g_stageViewAngle = 0.0f;
}

TEST_F(ClocksTest, LastCogBrokenMidAttackEndsIt)
{
    for (int32_t state : {19, 34, 47, 56, 66, 77}) {
        SCOPED_TRACE(state);
        CStellarClocks* clocks = Clocks(true, true);
        m_player->m_pos.x = 600.0f;
        clocks->m_state = state;
        clocks->m_cogs.resize(1);
        clocks->m_cogs[0].m_hp = 0;
        clocks->m_cogs[0].m_state = 2;
        clocks->Step();
        EXPECT_EQ(clocks->m_state, 79);
        EXPECT_EQ(clocks->m_timer, 180);
        EXPECT_EQ(clocks->m_vel.x, 4.0f);
        clocks->Kill();
        m_world->Step();
        ClearPending();
        g_stageViewAngle = 0.0f;
    }
}

TEST_F(ClocksTest, DefeatTumbleBouncesOffTheViewAndTheGround)
{
    CStellarClocks* clocks = Clocks(true, true, 560.0f);
    clocks->m_cogs.clear();
    clocks->SetShield(false);
    clocks->m_state = 78;
    float maxX = 0.0f;
    int wallBounces = 0;
    int groundBounces = 0;
    int frames = 0;
    for (; frames < 400 && m_world->IsActive(clocks); ++frames) {
        const float vx = clocks->m_vel.x;
        const float vy = clocks->m_vel.y;
        m_world->Step();
        if (!m_world->IsActive(clocks))
            break;
        maxX = std::max(maxX, clocks->m_pos.x);
        wallBounces += (vx > 0.0f && clocks->m_vel.x < 0.0f) ? 1 : 0;
        groundBounces += (vy > 0.0f && clocks->m_vel.y < 0.0f) ? 1 : 0;
        EXPECT_LE(clocks->m_pos.y, 400.0f - 60.0f + 14.0f + 1.0f);
    }
    EXPECT_EQ(frames, 181) << "one step to start, 180 of tumbling, the kill on the last";
    EXPECT_GE(wallBounces, 1);
    EXPECT_GE(groundBounces, 1);
    EXPECT_LE(maxX, 600.0f + 4.0f);
}

// An arm breaking: "@SeStellarClocksDestroyArm", five joint pieces scattered up to 20 about the
// body point along the arm (play generator, x drawn first), three face pieces beside it, and, when
// its cog broke, eight gems thrown by where they stand: out of the view's left edge at 6, right of
// it at -6 unless the player is more than 100 away, toward a player more than 100 away at a
// random speed, else at their own speed. The last break of the defeat has no arm and no gems.
TEST_F(ClocksTest, ABreakingArmScattersItsPiecesAndGems)
{
    struct Case {
        const char* name;
        float bossX;
        int32_t arm;
        bool gems;
        float playerDx;     // from the body point
        float lo, hi;       // the gems' speed lies in [lo, hi)
        int32_t speedDraws; // of the play generator for each gem, besides the gem's own
    };
    const Case cases[] = {
        {"the player far to the right", 320.0f, 1, true, 101.0f, -0.5f, 4.0f, 1},
        {"the player far to the left", 320.0f, 2, true, -101.0f, -4.0f, 0.5f, 1},
        {"the player near", 320.0f, 0, true, 100.0f, -2.0f, 2.0001f, 0},
        {"left of the view", -100.0f, 0, true, 300.0f, 6.0f, 6.0001f, 0},
        {"right of the view", 800.0f, 0, true, 0.0f, -6.0f, -5.9999f, 0},
        {"the defeat's last break", 320.0f, -1, false, 0.0f, 0.0f, 0.0f, 0},
    };
    // What making a gem and a piece draws of it themselves.
    int32_t gemDraws = m_rand.m_draws;
    tslGemItem_Create(0.0f, 0.0f, false)->release();
    gemDraws = m_rand.m_draws - gemDraws;
    int32_t pieceDraws = m_rand.m_draws;
    (new CArmEffect(0.0f, 0.0f, 0, 1))->release();
    pieceDraws = m_rand.m_draws - pieceDraws;
    const auto pending = [this]<class T>(T*) {
        std::vector<T*> found;
        for (tslCChara* c : m_world->m_manager.m_pending)
            if (auto* t = dynamic_cast<T*>(c))
                found.push_back(t);
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStellarClocks* clocks = Clocks(true, false, c.bossX);
        ClearPending();
        QVec2 p;
        ASSERT_TRUE(clocks->GetPoint(&p, 0, TSL_SPACE_WORLD));
        m_player->m_pos.x = p.x + c.playerDx;
        sound_test::SoundRecorder played;
        const int32_t draws = m_rand.m_draws;
        clocks->BreakArm(c.arm, c.gems);
        const int32_t armDraws = c.arm >= 0 ? 5 * (2 + pieceDraws) : 0;
        EXPECT_EQ(m_rand.m_draws - draws, armDraws + 3 * pieceDraws + (c.gems ? 8 * (gemDraws + c.speedDraws) : 0));
        EXPECT_EQ(played.take_names(), "@SeStellarClocksDestroyArm");
        std::vector<int32_t> joints;
        int32_t faces = 0;
        for (const CArmEffect* piece : pending(static_cast<CArmEffect*>(nullptr))) {
            if (piece->m_kindIndex == 1) {
                const float along = p.x + 10.0f * static_cast<float>(piece->m_piece);
                EXPECT_LE(std::fabs(piece->m_pos.x - along), 20.0f);
                EXPECT_LE(std::fabs(piece->m_pos.y - p.y), 20.0f);
                joints.push_back(piece->m_piece);
            } else {
                EXPECT_EQ(piece->m_pos.x, p.x + 10.0f * static_cast<float>(faces));
                EXPECT_EQ(piece->m_pos.y, p.y);
                EXPECT_TRUE(piece->m_piece >= 1 && piece->m_piece <= 13) << piece->m_piece;
                ++faces;
            }
        }
        EXPECT_EQ(joints, c.arm >= 0 ? (std::vector<int32_t>{0, 1, 2, 3, 4}) : std::vector<int32_t>{});
        EXPECT_EQ(faces, 3);
        const std::vector<tslCGemItem*> gems = pending(static_cast<tslCGemItem*>(nullptr));
        ASSERT_EQ(gems.size(), c.gems ? 8u : 0u);
        for (const tslCGemItem* gem : gems) {
            EXPECT_EQ(gem->m_pos.x, p.x);
            EXPECT_EQ(gem->m_pos.y, p.y);
            EXPECT_GE(gem->m_vel.x, c.lo);
            EXPECT_LT(gem->m_vel.x, c.hi);
        }
        ClearPending();
        clocks->Kill();
        m_world->Step();
    }
}

// The defeat's last step bursts at the boss's position and breaks the face without an arm or gems.
TEST_F(ClocksTest, TheDefeatEndsInABurstAndTheFacesPieces)
{
    CStellarClocks* clocks = Clocks();
    clocks->m_cogs.clear();
    clocks->m_state = 79;
    clocks->m_timer = 0;
    ClearPending();
    sound_test::SoundRecorder played;
    clocks->RunAttack();
    EXPECT_EQ(played.take_names(), "@boss_dead @SeStellarClocksDestroyArm");
    ASSERT_EQ(Pending<CBossDeadEffect>(), 1);
    for (tslCChara* c : m_world->m_manager.m_pending)
        if (auto* burst = dynamic_cast<CBossDeadEffect*>(c)) {
            EXPECT_EQ(burst->m_pos.x, clocks->m_pos.x);
            EXPECT_EQ(burst->m_pos.y, clocks->m_pos.y);
        }
    EXPECT_EQ(Pending<CArmEffect>(), 3 + 1) << "the face's three and the tumble's debris";
    EXPECT_EQ(Pending<tslCGemItem>(), 0);
    EXPECT_TRUE(clocks->m_flags & TSL_CHARA_KILLED);
    m_world->Step();
    ClearPending();
}

// Each attack of the full fight run alone from its entry with every cog whole and the player in
// front: the states it walks through with the runs it spends in each (a wait set to n lasts n + 1
// runs; 0 for a run whose length the motion decides), and the pose orders it gives the arms in
// order (arm, pose, frames). Each order is taken off the arm once seen, so a state that waits for
// an arm's pose to end moves on at its next run.
TEST_F(ClocksTest, EachAttackKeepsItsTimeline)
{
    using Trace = std::vector<std::pair<int32_t, int32_t>>;
    struct Order {
        int32_t arm, pose, frames;
        bool operator==(const Order&) const = default;
    };
    using Orders = std::vector<Order>;
    const auto all = [](int32_t a_pose, int32_t a_frames) {
        return Orders{{0, a_pose, a_frames}, {1, a_pose, a_frames}, {2, a_pose, a_frames}};
    };
    const auto join = [](std::initializer_list<Orders> a_parts) {
        Orders out;
        for (const Orders& part : a_parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const Orders spread{{0, 8, 50}, {1, 8, 55}, {2, 8, 60}};
    const Orders chops = join({{{0, 4, 3}, {0, 3, 3}}, {{0, 4, 3}, {0, 3, 3}}, {{0, 4, 3}, {0, 3, 3}}, {{0, 4, 3}}});
    Orders sweep;
    Trace sweepTrace{{32, 1}};
    for (int32_t arm = 0; arm < 3; ++arm) {
        sweep = join({sweep, {{arm, 12, 20}, {arm, 8, 20}}, all(11, 20)});
        sweepTrace.insert(sweepTrace.end(), {{33, 1}, {34, 1}, {35, 1}, {36, 21}, {37, 21}});
    }
    sweep = join({sweep, {{0, 1, 20}, {1, 1, 20}, {2, 1, 20}}});
    sweepTrace.insert(sweepTrace.end(), {{38, 1}, {39, 61}, {40, 1}});
    struct Case {
        const char* name;
        int32_t entry;
        Trace trace;
        Orders orders;
        // Each effect heard, in order, as "state/run of that state name".
        std::vector<std::string> sounds;
    };
    const Case cases[] = {
        {"recovery", 1, {{1, 1}, {2, 31}, {3, 1}, {4, 31}}, all(1, 30), {}},
        {"chop",
         16,
         {{16, 1},
          {17, 31},
          {18, 1},
          {19, 61},
          {20, 1},
          {21, 4},
          {19, 4},
          {20, 1},
          {21, 4},
          {19, 4},
          {20, 1},
          {21, 4},
          {19, 4},
          {20, 1},
          {21, 4},
          {22, 1},
          {23, 31},
          {24, 1}},
         join({{{0, 3, 30}, {0, 6, 60}}, chops, {{0, 1, 30}}}),
         {4, "21/4 @SeStellarClocksChop"}},
        {"sweep", 32, sweepTrace, sweep, {}}, // its sound is heard in a longer swing below
        {"cog volley",
         44,
         {{44, 1}, {45, 61}, {46, 1}, {47, 181}, {48, 1}, {49, 61}, {50, 1}},
         join({spread, all(10, 360), spread}),
         {"47/1 @SeStellarClocksLounchCog", "47/31 @SeStellarClocksLounchCog", "47/61 @SeStellarClocksLounchCog",
          "47/121 @SeStellarClocksLounchCog", "47/151 @SeStellarClocksLounchCog", "47/181 @SeStellarClocksLounchCog",
          "49/61 @SeStellarClocksWork"}},
        {"charge",
         51,
         {{51, 1}, {52, 61}, {53, 1}, {54, 91}, {55, 1}, {56, 0}, {57, 0}, {58, 1}, {59, 61}, {60, 1}},
         join({spread, all(10, 240), spread}),
         {"55/1 @SeFolmyneTossin", "59/61 @SeStellarClocksWork"}},
        {"time stop",
         61,
         {{61, 1}, {62, 0}, {63, 1}, {64, 41}, {65, 11}, {66, 0}, {67, 11}, {68, 41}, {69, 1}, {70, 0}, {71, 1}},
         join({all(21, 40), all(1, 40)}),
         {"63/1 @SeStellarClocksWork", "65/11 @SeStellarClocksRotate", "67/11 @SeStellarClocksWork"}},
        {"spiral", 72, {{72, 1}, {73, 31}, {74, 396}, {75, 181}}, {}, {}},
        {"Chalazi rain", 76, {{76, 1}, {77, 241}}, {}, {"76/1 @SeStellarClocksWork", "77/241 @SeStellarClocksWork"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStellarClocks* clocks = Clocks();
        m_player->m_pos.x = clocks->m_pos.x + static_cast<float>(clocks->m_facing) * 400.0f;
        for (tslClockArm* arm : clocks->m_arms)
            tslClockArm_SetPose(arm, 0, -1);
        clocks->m_state = c.entry;
        Trace trace;
        Orders orders;
        std::vector<std::string> sounds;
        sound_test::SoundRecorder played;
        for (int32_t run = 0; run < 3000; ++run) {
            // Back to the recovery, or out of it into the next attack.
            if (run > 0 && (clocks->m_state == 1 || (c.entry == 1 && clocks->m_state > 4)))
                break;
            if (trace.empty() || trace.back().first != clocks->m_state)
                trace.push_back({clocks->m_state, 0});
            ++trace.back().second;
            clocks->RunAttack();
            for (const sound_test::PlayedSound& sound : played.take())
                sounds.push_back(std::to_string(trace.back().first) + "/" + std::to_string(trace.back().second) + " "
                                 + sound_test::label(sound));
            for (tslClockArm* arm : clocks->m_arms)
                if (arm->pose != 0) {
                    orders.push_back({arm->index, arm->pose, arm->poseTimer});
                    tslClockArm_SetPose(arm, 0, -1);
                }
        }
        ASSERT_EQ(trace.size(), c.trace.size());
        for (size_t i = 0; i < trace.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(trace[i].first, c.trace[i].first);
            if (c.trace[i].second != 0) {
                EXPECT_EQ(trace[i].second, c.trace[i].second);
            }
        }
        if (c.entry == 51) {
            // The way back counts down the frames of the charge.
            EXPECT_EQ(trace[6].second, trace[5].second + 1);
        }
        EXPECT_EQ(orders.size(), c.orders.size());
        for (size_t i = 0; i < std::min(orders.size(), c.orders.size()); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(orders[i].arm, c.orders[i].arm);
            EXPECT_EQ(orders[i].pose, c.orders[i].pose);
            EXPECT_EQ(orders[i].frames, c.orders[i].frames);
        }
        EXPECT_EQ(sounds, c.sounds);
        ClearPending();
        clocks->Kill();
        m_world->Step();
        g_stageViewAngle = 0.0f;
    }
}

// An arm's swing, its timer counting up from 0 on the first run of state 34: "@SeStellarClocksAttack"
// at timer 55 and the three front clouds at 124, 126 and 128 (-80, 80 and 240 ahead), while the
// arm's pose runs.
TEST_F(ClocksTest, TheSwingSoundsAndRaisesItsFrontCloudsOnTime)
{
    CStellarClocks* clocks = Clocks();
    m_player->m_pos.x = clocks->m_pos.x + static_cast<float>(clocks->m_facing) * 400.0f;
    clocks->m_state = 33;
    clocks->RunAttack();
    ASSERT_EQ(clocks->m_state, 34);
    ClearPending();
    sound_test::SoundRecorder played;
    std::vector<int32_t> sounded;
    std::vector<std::pair<int32_t, float>> clouds; // the timer of the run, the cloud's x ahead
    for (int32_t timer = 0; timer < 140; ++timer) {
        clocks->RunAttack();
        if (played.count("@SeStellarClocksAttack") > 0)
            sounded.push_back(timer);
        played.clear();
        for (tslCChara* c : m_world->m_manager.m_pending)
            if (dynamic_cast<tslCShotFrontCloudEffect*>(c))
                clouds.push_back({timer, (c->m_pos.x - clocks->m_pos.x - clocks->m_offset.x)
                                             * static_cast<float>(clocks->m_facing)});
        ClearPending();
    }
    EXPECT_EQ(clocks->m_state, 34) << "the arm's pose has not ended";
    EXPECT_EQ(sounded, (std::vector<int32_t>{55}));
    ASSERT_EQ(clouds.size(), 3u);
    const std::pair<int32_t, float> want[] = {{124, -80.0f}, {126, 80.0f}, {128, 240.0f}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(clouds[i].first, want[i].first);
        EXPECT_NEAR(clouds[i].second, want[i].second, 40.0f) << "a cloud stands on the ground near its place";
    }
    clocks->Kill();
    m_world->Step();
}

// While an arm swings (state 34), the runs whose timer is 31 to 109 raise a back cloud on a draw
// below 20 of the engine's generator, then pick its side by a draw of 2 and its distance by one of
// 31: 70 behind the boss facing away from it, or 160 behind facing its way. The runs outside the
// window draw nothing.
TEST_F(ClocksTest, TheSwingRaisesBackCloudsOnlyBetweenItsTimers)
{
    const struct {
        int32_t timer;
        std::vector<boss_draws_test::Draw> draws;
        int32_t cloudFacing; // 0: no cloud
        float behind = 0.0f;
    } cases[] = {
        {30, {}, 0},          {31, {{19, 100}, {0, 2}, {0, 31}}, -1, 70.0f},
        {31, {{20, 100}}, 0}, {109, {{19, 100}, {1, 2}, {0, 31}}, 1, 160.0f},
        {110, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer << ", " << c.draws.size() << " draws");
        CStellarClocks* clocks = Clocks();
        clocks->m_state = 34;
        clocks->m_curArm = 0;
        clocks->m_timer = c.timer;
        ClearPending();
        boss_draws_test::ScriptDraws(&g_qrand, c.draws);
        const float from = clocks->m_pos.x + clocks->m_offset.x; // the run moves the offset after the cloud
        clocks->RunAttack();
        EXPECT_EQ(g_qrand.m_draws, static_cast<int32_t>(c.draws.size()));
        std::vector<tslCChara*> clouds;
        for (tslCChara* p : m_world->m_manager.m_pending)
            if (dynamic_cast<tslCShotBackCloudEffect*>(p))
                clouds.push_back(p);
        ASSERT_EQ(clouds.size(), c.cloudFacing != 0 ? 1u : 0u);
        if (!clouds.empty()) {
            const float f = static_cast<float>(clocks->m_facing);
            EXPECT_EQ(clouds[0]->m_facing, c.cloudFacing * clocks->m_facing);
            // Asked for without the effect's own offset, the cloud stands where it is asked for.
            EXPECT_NEAR((from - clouds[0]->m_pos.x) * f, c.behind, 0.01f);
            EXPECT_NEAR(clouds[0]->m_pos.y, 400.0f, 0.01f) << "on the ground below the boss";
        }
        ClearPending();
        clocks->Kill();
        m_world->Step();
    }
}

// The Chalazi rain (state 77) drops a Chalazi on the runs whose timer is below 120, each on a draw
// below 20 of the play generator, put 8 either way and 16 up to 0 from the body by two draws of
// 17; from 120 it draws nothing.
TEST_F(ClocksTest, TheChalaziRainFallsOnlyBeforeItsTimer120)
{
    const struct {
        int32_t timer;
        std::vector<boss_draws_test::Draw> draws;
        bool falls;
    } cases[] = {
        {119, {{19, 100}, {8, 17}, {16, 17}}, true},
        {119, {{20, 100}}, false},
        {120, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "timer " << c.timer << ", " << c.draws.size() << " draws");
        CStellarClocks* clocks = Clocks();
        clocks->m_state = 77;
        clocks->m_timer = c.timer;
        ClearPending();
        boss_draws_test::ScriptDraws(&m_rand, c.draws);
        clocks->RunAttack();
        EXPECT_EQ(m_rand.m_draws, static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(clocks->m_state, 77);
        ASSERT_EQ(Pending<CChalazi>(), c.falls ? 1 : 0);
        if (c.falls) {
            auto* chalazi = dynamic_cast<CChalazi*>(m_world->m_manager.m_pending.back());
            ASSERT_NE(chalazi, nullptr);
            const QVec2 body = clocks->BodyPoint();
            EXPECT_NEAR(chalazi->m_pos.x, body.x + clocks->m_swing.m_x + clocks->m_offset.x, 0.01f);
            EXPECT_NEAR(chalazi->m_pos.y, body.y + clocks->m_swing.m_y + clocks->m_offset.y, 0.01f);
        }
        ClearPending();
        clocks->Kill();
        m_world->Step();
    }
}

// Every 20th frame the body gives off a puff on a draw below 40 of the play generator, then raises
// a ring of dust on the ground below it on another below 10; the frames between draw nothing.
TEST_F(ClocksTest, EveryTwentiethFrameMayPuffAndRaiseRingDust)
{
    const struct {
        int32_t frame; // the step's own
        std::vector<boss_draws_test::Draw> draws;
        size_t puffs;
        int dust;
    } cases[] = {
        {20, {{39, 100}, {10, 100}}, 1, 0},
        {20, {{40, 100}, {9, 100}}, 0, 1},
        {40, {{40, 100}, {10, 100}}, 0, 0},
        {21, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", " << c.draws.size() << " draws");
        CStellarClocks* clocks = Clocks();
        clocks->m_frame = c.frame - 1;
        clocks->m_puffs.m_particles.clear();
        ClearPending();
        boss_draws_test::ScriptDraws(&m_rand, c.draws);
        clocks->Step();
        EXPECT_EQ(m_rand.m_draws, static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(clocks->m_puffs.m_particles.size(), c.puffs);
        EXPECT_EQ(Pending<CRingDustEffect>(), c.dust);
        ClearPending();
        clocks->Kill();
        m_world->Step();
    }
}

// While the cog volley and the charge hold their arms out and while the body charges and comes
// back, each run raises a pair of dust clouds with a chance of 30 in 100 of the engine's generator:
// a front cloud and a back cloud, both facing left, each 100 to 130 (a fresh draw of 31) right of
// the boss (waiting) or of its body (throwing and charging). No other state of the two raises one.
TEST_F(ClocksTest, TheVolleyAndTheChargeRaiseDustCloudsInPairs)
{
    for (const int32_t entry : {44, 51}) {
        SCOPED_TRACE(entry);
        CStellarClocks* clocks = Clocks();
        m_player->m_pos.x = clocks->m_pos.x + static_cast<float>(clocks->m_facing) * 400.0f;
        for (tslClockArm* arm : clocks->m_arms)
            tslClockArm_SetPose(arm, 0, -1);
        clocks->m_state = entry;
        ClearPending();
        int32_t pairs = 0;
        for (int32_t run = 0; run < 3000 && (run == 0 || clocks->m_state != 1); ++run) {
            const int32_t state = clocks->m_state;
            const bool waits = state == 45 || state == 52;
            const bool moves = state == 47 || state == 56 || state == 57;
            const float from = waits ? clocks->m_pos.x : clocks->BodyPoint().x;
            QRandom next = g_qrand;
            std::vector<float> want; // where the front cloud is asked for, then the back cloud
            if ((waits || moves) && qrand_int(&next, 100) < 30)
                for (int i = 0; i < 2; ++i)
                    want.push_back(from + 100.0f + static_cast<float>(qrand_int(&next, 31)));
            const int32_t drawsBefore = g_qrand.m_draws;
            clocks->RunAttack();
            for (tslClockArm* arm : clocks->m_arms)
                if (arm->pose != 0)
                    tslClockArm_SetPose(arm, 0, -1);
            if (waits || moves) {
                EXPECT_EQ(g_qrand.m_draws - drawsBefore, next.m_draws - drawsBefore)
                    << "the chance is drawn on every run, run " << run << " in state " << state;
            }
            std::vector<float> front;
            std::vector<float> back;
            for (tslCChara* c : m_world->m_manager.m_pending) {
                if (dynamic_cast<tslCShotFrontCloudEffect*>(c))
                    front.push_back(c->m_pos.x);
                else if (dynamic_cast<tslCShotBackCloudEffect*>(c))
                    back.push_back(c->m_pos.x);
                else
                    continue;
                EXPECT_EQ(c->m_facing, -1) << state;
                EXPECT_NEAR(c->m_pos.y, 400.0f, 0.01f) << "on the ground below the boss";
            }
            ClearPending();
            ASSERT_EQ(front.size(), want.size() / 2) << "run " << run << " in state " << state;
            ASSERT_EQ(back.size(), want.size() / 2) << "run " << run << " in state " << state;
            if (!want.empty()) {
                ++pairs;
                // Each cloud stands its effect parameter's way from where it is asked for,
                // against its facing.
                EXPECT_FLOAT_EQ(front[0], want[0] - static_cast<float>(tslParams_Effect.CSHOT_CLOUD_FRONT_X)) << state;
                EXPECT_FLOAT_EQ(back[0], want[1] - static_cast<float>(tslParams_Effect.CSHOT_CLOUD_BACK_X)) << state;
            }
        }
        EXPECT_EQ(clocks->m_state, 1) << "back in the recovery";
        EXPECT_GT(pairs, 20);
        clocks->Kill();
        m_world->Step();
    }
}

} // namespace

/*
 * Drives a test enemy through whole frames and checks where it ends up: entering, trigger, hit,
 * paralysis, recoil and return, then defeat with its credits and drops, the limits on the base,
 * auto-delete and the clamp into the view. Many tests take an enemy that has just become active,
 * cause one event by a direct call or by setting fields, and let frames pass. In the state lists 4
 * and 5 are the recoil, 6 and 7 the hit, 8 paralysed, 9 returning and 10 active. Several table
 * tests remove the enemy after each case so that the next starts without it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/script/lua_test_support.h"
#include "game/core/rand_test_support.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/gauge_counter.h"

namespace {

using namespace enemy_test;

// The default vector and the direction both point right, so an enemy hit by it is pushed right,
// while one recoiling from its own attack goes left.
tslHitRecord hit(int32_t a_damage, int32_t a_attributes, QVec2 a_vector = {3.0f, 0.0f})
{
    tslHitRecord h;
    h.vector = a_vector;
    h.direction = {1.0f, 0.0f};
    h.damage = a_damage;
    h.attributes = a_attributes;
    h.hitPoint = {300.7f, 280.2f};
    return h;
}

QLua* lua_text(const char* a_name, const std::string& a_text)
{
    return QLua::create(lua_test::open_text(a_text), a_name);
}

class Enemy : public EnemyTest {
protected:
    // The states the enemy passes through over the frames, each listed once when entered.
    std::vector<int32_t> States(TestEnemy* a_enemy, int a_frames)
    {
        // The state before the first frame is the first entry, so a list begins with what the hit
        // or the attack itself set.
        std::vector<int32_t> seen{a_enemy->m_state};
        for (int i = 0; i < a_frames && Active(a_enemy); ++i) {
            Frames(1);
            if (a_enemy->m_state != seen.back())
                seen.push_back(a_enemy->m_state);
        }
        return seen;
    }
    // An enemy that has entered and is active.
    TestEnemy* ActiveEnemy()
    {
        TestEnemy* e = Spawn(300.0f, 300.0f);
        // One frame takes it from start to waiting, the second to active because the test script's
        // trigger distances are 0; StepActive has not run yet.
        Frames(2);
        EXPECT_EQ(e->m_state, TSL_ENEMY_ACTIVE);
        return e;
    }
    // An active enemy of the stage's own side past the view's left edge, moving further left.
    TestEnemy* ActiveEnemyPastTheLeftEdge()
    {
        TestEnemy* e = ActiveEnemy();
        // Position and base move together, leaving the steering no distance to close. m_npc must
        // be set because the enemy has been seen by now and would be clamped back into the view.
        e->m_pos.x = -10.0f;
        e->m_base.x = -10.0f;
        e->m_npc = 1;
        e->m_vel.x = -1.0f;
        return e;
    }
};

TEST_F(Enemy, LoadParamsReadsTheKeysAndSetsUpTheCharacter)
{
    TestEnemy* e = Spawn(300.0f, 300.0f);
    EXPECT_EQ(e->m_type, 17);
    EXPECT_EQ(e->m_collGroup, 2);
    EXPECT_EQ(e->m_updateGroup, 1);
    EXPECT_EQ(e->m_drawLayer, 14);
    EXPECT_EQ(e->m_flags & 0x400203u, 0x400203u);
    EXPECT_EQ(e->GetParam(10), 1.0f);
    EXPECT_EQ(e->m_facing, -1);
    EXPECT_EQ(e->m_life, 30);
    EXPECT_EQ(e->m_maxLife, 30);
    EXPECT_EQ(e->m_attackPoint, 5);
    EXPECT_EQ(e->m_attackAttr, 1024);
    EXPECT_EQ(e->m_defeatScore, 100);
    EXPECT_EQ(e->m_knockbackPower0, 4);
    EXPECT_EQ(e->m_knockbackPower1, 8);
    EXPECT_EQ(e->m_knockbackFrames, 5);
    EXPECT_EQ(e->m_restoreFrames, 6);
    EXPECT_EQ(e->m_restoreFramesSlash, 9);
    EXPECT_FLOAT_EQ(e->GetParam(13), 0.25f);
    // The 0 comes from the script; a missing key would give 512, as the next test shows.
    EXPECT_EQ(e->m_triggerX, 0);
    EXPECT_EQ(e->m_state, TSL_ENEMY_START);
    EXPECT_EQ(tslEnemyCounts.created, 1);
    EXPECT_LT(e->m_floatPhase, 100);
}

TEST_F(Enemy, MissingKeysAreReportedAndReadZeroButTheDefaultsAreNot)
{
    ReportWatch reports;
    QLua* empty = lua_text("enemy_e.lua", "");
    auto* e = m_world->Join(new TestEnemy(empty, 300.0f, 300.0f));
    empty->release();
    // Nine integers (qis10) and the gain (qis13); "npc" and the trigger distances stay silent.
    EXPECT_EQ(reports.count(), 10);
    EXPECT_EQ(e->m_life, 0);
    EXPECT_EQ(e->m_defeatScore, 0);
    EXPECT_EQ(e->GetParam(13), 0.0f);
    EXPECT_EQ(e->m_npc, 0);
    // Absent distances give 512 on both axes, not a switched-off trigger, which takes a value of 0
    // or less.
    EXPECT_EQ(e->m_triggerX, 512);
    EXPECT_EQ(e->m_triggerY, 512);
}

TEST_F(Enemy, StartsAtOnceOrStaysIdle)
{
    TestEnemy* idle = Spawn(300.0f, 300.0f, false);
    TestEnemy* started = Spawn(320.0f, 300.0f);
    // Set to 0 so that the 255 checked below can only come from the end of the entering step.
    started->m_alpha = 0;
    Frames(1);
    // Without an enter motion the enemy goes from 1 to 3 in its first frame.
    EXPECT_EQ(started->m_state, TSL_ENEMY_WAITING);
    EXPECT_EQ(started->m_alpha, 255);
    QRect box;
    EXPECT_NE(started->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_NE(started->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
    // Trigger distances 0: active in the next frame wherever the player is.
    Frames(1);
    EXPECT_EQ(started->m_state, TSL_ENEMY_ACTIVE);
    // The waiting step only changes the state, so StepActive first runs in the frame after.
    EXPECT_EQ(started->activeSteps, 0);
    Frames(1);
    EXPECT_EQ(started->activeSteps, 1);
    Frames(30);
    EXPECT_EQ(idle->m_state, TSL_ENEMY_IDLE);
    // The boxes are switched on at the end of entering, which the idle enemy has not gone through.
    EXPECT_EQ(idle->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
}

// An enter motion that runs for a number of frames.
class CountedMotion : public tslIEnemyMotion {
public:
    CountedMotion(int a_frames, bool* a_deleted) : m_left(a_frames), m_deleted(a_deleted) {}
    ~CountedMotion() override { *m_deleted = true; }
    // The test comes before the countdown: with 2 the calls see 2, 1 and 0 and answer true, true,
    // false, so the motion ends on its third call.
    bool Move(tslCEnemy*) override { return m_left-- > 0; }

private:
    int m_left;
    bool* m_deleted;
};

TEST_F(Enemy, TheEnterMotionRunsToItsEndThenTheMapClipApplies)
{
    TestEnemy* e = Spawn(300.0f, 300.0f);
    bool deleted = false;
    e->m_enterMotion = std::make_unique<CountedMotion>(2, &deleted);
    e->m_mapClip = 1;
    // The start state already makes the first Move call, so two frames use up both true answers
    // and the third frame ends the motion.
    Frames(2);
    EXPECT_EQ(e->m_state, TSL_ENEMY_ENTERING);
    EXPECT_FALSE(deleted);
    Frames(1);
    EXPECT_EQ(e->m_state, TSL_ENEMY_WAITING);
    EXPECT_TRUE(deleted);
    EXPECT_NE(e->m_flags & TSL_ENEMY_MAP_CLAMPED, 0u);
}

TEST_F(Enemy, TheTriggerWaitsForThePlayer)
{
    struct Case {
        const char* keys;
        QVec2 player;
        int32_t state;
    };
    // One axis is switched off by 0 in each case, and the active cases put the player far away on
    // it: 600 down, then 1700 across. The axis that counts has 50 and 150 against 100, then 40 and
    // 60 against 50.
    const Case cases[] = {
        {"trigger_xdist = 100\ntrigger_ydist = 0\n", {350.0f, 900.0f}, TSL_ENEMY_ACTIVE},
        {"trigger_xdist = 100\ntrigger_ydist = 0\n", {450.0f, 300.0f}, TSL_ENEMY_WAITING},
        {"trigger_xdist = 0\ntrigger_ydist = 50\n", {2000.0f, 340.0f}, TSL_ENEMY_ACTIVE},
        {"trigger_xdist = 0\ntrigger_ydist = 50\n", {300.0f, 360.0f}, TSL_ENEMY_WAITING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        QLua* lua = lua_text("enemy_g.lua", enemy_lua() + c.keys);
        auto* e = m_world->Join(new TestEnemy(lua, 300.0f, 300.0f));
        lua->release();
        m_player->m_pos = c.player;
        Frames(3);
        EXPECT_EQ(e->m_state, c.state);
        e->Kill();
        Frames(1);
    }
}

TEST_F(Enemy, HitsRunTheReactionStates)
{
    struct Case {
        const char* name;
        int32_t attributes;
        bool atEdge;
        std::vector<int32_t> states;
    };
    const Case cases[] = {
        // No paralysis: one frame of 8, then the return.
        {"ordinary", 0, false, {6, 8, 9, 10}},
        {"slash", 0x8, false, {6, 8, 9, 10}},
        // Bounced off the screen edge: no return.
        {"at the edge", 0, true, {6, 7, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = c.atEdge ? ActiveEnemyPastTheLeftEdge() : ActiveEnemy();
        tslHitRecord h = hit(10, c.attributes);
        EXPECT_TRUE(e->OnDamaged(&h));
        EXPECT_EQ(e->m_life, 20);
        EXPECT_EQ(e->m_knockReverse, 1);
        ASSERT_NE(e->m_damageBlink, nullptr);
        EXPECT_EQ(e->m_damageBlink->blink, 4);
        // The slash bit takes the longer restore time and three frames of paralysis. Those frames
        // do not show in the state list, which records each change once.
        EXPECT_EQ(e->m_restoreLeft, c.attributes ? 9 : 6);
        EXPECT_EQ(e->m_paralysis, c.attributes ? 3 : 0);
        EXPECT_EQ(States(e, 60), c.states);
        EXPECT_EQ(e->m_damageBlink, nullptr);
        EXPECT_EQ(e->m_vibrationX, 0);
        e->Kill();
        Frames(1);
    }
}

// Bounced off the screen edge, the enemy ends its reaction standing: it is not steered while the
// knockback cooldown lasts, so it stays where the reaction left it.
TEST_F(Enemy, ABouncedEnemyStandsStillAfterItsReaction)
{
    TestEnemy* e = ActiveEnemyPastTheLeftEdge();
    tslHitRecord h = hit(10, 0);
    e->OnDamaged(&h);
    for (int i = 0; i < 60 && e->m_state != TSL_ENEMY_ACTIVE; ++i)
        Frames(1);
    ASSERT_EQ(e->m_state, TSL_ENEMY_ACTIVE);
    // The next 20 frames must all fall inside the cooldown. It counts down before the steering
    // test, so 21 leaves 1 after them, while 20 would reach 0 in the last frame and let the
    // steering resume.
    ASSERT_GT(e->m_knockbackCooldown, 20);
    const QVec2 stood = e->m_pos;
    Frames(20);
    EXPECT_EQ(e->m_pos.x, stood.x);
    EXPECT_EQ(e->m_pos.y, stood.y);
    EXPECT_EQ(e->m_vel.x, 0.0f);
    EXPECT_EQ(e->m_vel.y, 0.0f);
}

TEST_F(Enemy, ASlashParalysesWithVibrationWithinTheSharedAmplitudes)
{
    TestEnemy* e = ActiveEnemy();
    tslHitRecord h = hit(10, 0x20);
    e->OnDamaged(&h);
    // The hit reaction runs first; its last frame only changes the state, so the offsets are still
    // 0 when the counting starts.
    while (e->m_state != TSL_ENEMY_PARALYSED)
        Frames(1);
    int paralysed = 0;
    bool moved = false;
    while (e->m_state == TSL_ENEMY_PARALYSED) {
        EXPECT_LE(std::abs(e->m_vibrationX), 2);
        EXPECT_LE(std::abs(e->m_vibrationY), 1);
        moved = moved || e->m_vibrationX != 0 || e->m_vibrationY != 0;
        ++paralysed;
        Frames(1);
    }
    // Three frames shaking, then a frame that ends it.
    EXPECT_EQ(paralysed, 4);
    // At least one frame must draw an offset other than 0, or the limits above would also hold for
    // an enemy that does not shake.
    EXPECT_TRUE(moved);
    EXPECT_EQ(e->m_vibrationX, 0);
    EXPECT_EQ(e->m_state, TSL_ENEMY_RETURNING);
}

// The shake reaches each end of the shared amplitudes (2 across, 1 up and down): a draw of 0..2a
// less a, across first.
TEST_F(Enemy, AParalysedEnemyShakesToTheEndsOfTheSharedAmplitudes)
{
    // Each pair is the number drawn and the size of its range, 2a + 1: 4 of 5 less 2 gives 2, and
    // 2 of 3 less 1 gives 1, while two draws of 0 give -2 and -1.
    const struct {
        std::vector<rand_test::IntDraw> draws;
        int32_t x, y;
    } cases[] = {{{{4, 5}, {2, 3}}, 2, 1}, {{{0, 5}, {0, 3}}, -2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        TestEnemy* e = ActiveEnemy();
        tslHitRecord h = hit(10, 0x20);
        e->OnDamaged(&h);
        while (e->m_state != TSL_ENEMY_PARALYSED)
            Frames(1);
        // Queued only once the enemy is paralysed, so that the two jitter draws of the next frame
        // are the ones that take them.
        rand_test::queue_ints(&g_qrand, c.draws);
        Frames(1);
        ASSERT_EQ(e->m_state, TSL_ENEMY_PARALYSED);
        EXPECT_EQ(e->m_vibrationX, c.x);
        EXPECT_EQ(e->m_vibrationY, c.y);
        e->Kill();
        Frames(1);
    }
}

TEST_F(Enemy, KnockbackFollowsTheHitAndASecondHitWithinTheCooldownGetsNone)
{
    TestEnemy* e = ActiveEnemy();
    tslHitRecord first = hit(5, 0, {3.0f, 4.0f});
    e->OnDamaged(&first);
    // (3, 4) + (1, 0) normalised, times the ordinary power 4.
    EXPECT_NEAR(e->m_knockback.x, 4.0f * 4.0f / std::sqrt(32.0f), 1e-5f);
    EXPECT_NEAR(e->m_knockback.y, 4.0f * 4.0f / std::sqrt(32.0f), 1e-5f);
    EXPECT_EQ(e->m_knockbackCooldown, 120);
    // Leaves 90 of the 120 cooldown frames. The first push is then still about 0.0035, so the
    // exact 0 below comes from the second hit itself.
    Frames(30);
    tslHitRecord second = hit(5, 0x8);
    e->OnDamaged(&second);
    EXPECT_EQ(e->m_knockback.x, 0.0f);
    EXPECT_EQ(e->m_knockback.y, 0.0f);
    EXPECT_EQ(e->m_state, TSL_ENEMY_HIT);
    ASSERT_NE(e->m_damageBlink, nullptr);
    EXPECT_EQ(e->m_damageBlink->blink, 4);
    EXPECT_EQ(e->m_life, 20);
    // A hit whose vector cancels its direction pushes nowhere, and still starts the cooldown.
    TestEnemy* other = ActiveEnemy();
    // Added to the hit's direction (1, 0) this gives a zero vector, which cannot be normalised.
    tslHitRecord still = hit(5, 0, {-1.0f, 0.0f});
    other->OnDamaged(&still);
    EXPECT_EQ(other->m_knockback.x, 0.0f);
    EXPECT_EQ(other->m_knockback.y, 0.0f);
    EXPECT_EQ(other->m_knockbackCooldown, 120);
    // The cooldown's last frame still holds the knockback off; once it has run out a hit knocks
    // the enemy back again.
    for (const int32_t cooldown : {1, 0}) {
        SCOPED_TRACE(cooldown);
        TestEnemy* late = ActiveEnemy();
        // Set directly, with no frame in between, so the hit meets exactly this value.
        late->m_knockbackCooldown = cooldown;
        tslHitRecord again = hit(5, 0, {3.0f, 4.0f});
        late->OnDamaged(&again);
        EXPECT_EQ(late->m_knockback.x != 0.0f, cooldown == 0);
        EXPECT_EQ(late->m_knockbackCooldown, cooldown == 0 ? 120 : cooldown);
    }
}

TEST_F(Enemy, LethalHitsDefeatOnce)
{
    struct Case {
        const char* name;
        int32_t damage;
        int32_t attributes;
    };
    // Damage 30 just reaches the life of 30; the kill bit defeats at damage 1, which by itself
    // would leave 29.
    const Case cases[] = {{"damage equal to life", 30, 0}, {"instant kill bit", 1, 0x1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tslEnemyCounts = tslEnemyCountsRecord{};
        TestEnemy* e = ActiveEnemy();
        tslHitRecord h = hit(c.damage, c.attributes);
        e->OnDamaged(&h);
        EXPECT_EQ(e->m_state, TSL_ENEMY_DYING);
        EXPECT_EQ(e->m_life, 0);
        EXPECT_TRUE(e->m_defeated);
        EXPECT_EQ(e->defeatEffects, 1);
        // Hit again before the manager removes it: no second defeat, but it stops.
        e->m_vel.x = 5.0f;
        e->m_acc.x = 1.0f;
        e->OnDamaged(&h);
        e->Die();
        EXPECT_EQ(e->m_vel.x, 0.0f);
        EXPECT_EQ(e->m_acc.x, 0.0f);
        EXPECT_EQ(e->defeatEffects, 2); // Die always runs the sequence
        EXPECT_EQ(tslEnemyCounts.defeated, 1);
        QRect box;
        for (int32_t kind = 0; kind < 4; ++kind)
            EXPECT_EQ(e->GetBox(&box, kind, 0), 0);
        // The step of the dying state calls Kill, and the enemy is gone by the end of that frame.
        Frames(1);
        EXPECT_FALSE(Active(e));
    }
}

TEST_F(Enemy, NoBoxesAtLifeZero)
{
    TestEnemy* e = ActiveEnemy();
    e->m_bodyRect = {-10, -10, 10, 10};
    QRect box;
    EXPECT_NE(e->GetBox(&box, TSL_BOX_BODY, 0), 0);
    EXPECT_EQ(e->GetBox(&box, TSL_BOX_BODY, 1), 0);
    e->m_life = 0;
    for (int32_t kind = 0; kind < 4; ++kind)
        EXPECT_EQ(e->GetBox(&box, kind, 0), 0);
}

TEST_F(Enemy, AWallTurnsTheKnockbackAndTheSpeedBack)
{
    struct Case {
        float knockX;
        float vx;
        float knockAfter;
        float vxAfter;
    };
    // Knockback and speed are judged separately. From 2 up a value comes back doubled, so -2
    // becomes 4; a weaker one becomes 2 against the movement, so a speed of -1.9 becomes 2. The
    // vertical knockback only changes sign.
    const Case cases[] = {
        {3.0f, 3.0f, -6.0f, -6.0f},
        {1.0f, 0.5f, -2.0f, -2.0f}, // weak: 2 against the movement
        {-1.0f, -0.5f, 2.0f, 2.0f},
        {1.0f, 0.0f, 0.0f, 0.0f}, // no horizontal movement: 0
        {2.0f, 2.0f, -4.0f, -4.0f}, // 2 is strong enough to double
        {-2.0f, -1.9f, 4.0f, 2.0f},
    };
    TestEnemy* e = ActiveEnemy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knockX);
        e->m_knockback = {c.knockX, 1.5f};
        e->m_vel = {c.vx, 0.0f};
        e->OnTerrainCollision(nullptr, 0);
        EXPECT_FLOAT_EQ(e->m_knockback.x, c.knockAfter);
        EXPECT_FLOAT_EQ(e->m_knockback.y, -1.5f);
        EXPECT_FLOAT_EQ(e->m_vel.x, c.vxAfter);
        // The base is brought to the enemy, or the steering would pull it back towards the wall.
        EXPECT_EQ(e->m_base.x, e->m_pos.x);
    }
    // The wall reaches the enemy's motion too: a retreating cannon stops retreating.
    auto cannon = std::make_unique<tslCFloatingCannonEnemyMotion>();
    cannon->m_phase = 12;
    const tslCFloatingCannonEnemyMotion* motion = cannon.get();
    e->m_motion = std::move(cannon);
    e->OnTerrainCollision(nullptr, 0);
    EXPECT_EQ(motion->m_phase, 13);
}

TEST_F(Enemy, ItsOwnAttackRecoilsAwayAndReturns)
{
    TestEnemy* e = ActiveEnemy();
    const QVec2 base = e->m_base;
    tslHitRecord h = hit(0, 0, {2.0f, 0.0f});
    // An attack reported with false leaves the state as it was; only true starts the recoil.
    e->OnAttackResult(&h, m_player, false);
    EXPECT_EQ(e->m_state, TSL_ENEMY_ACTIVE);
    e->OnAttackResult(&h, m_player, true);
    EXPECT_EQ(e->m_state, TSL_ENEMY_RECOIL);
    EXPECT_EQ(e->m_restoreLeft, 5);
    float furthest = base.x;
    std::vector<int32_t> states{e->m_state};
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        furthest = std::min(furthest, e->m_base.x);
        if (e->m_state != states.back())
            states.push_back(e->m_state);
    }
    EXPECT_EQ(states, (std::vector<int32_t>{4, 9, 10}));
    // The hit's vector points right, so the recoil goes left: 30 at its widest before the base
    // comes back.
    EXPECT_FLOAT_EQ(furthest, base.x - 30.0f);
    EXPECT_FLOAT_EQ(e->m_base.x, base.x);
}

// Pushed off the screen edge by its own attack's recoil, the enemy bounces and goes straight on
// with its work instead of returning to where it struck from.
TEST_F(Enemy, ItsOwnAttackAtTheScreenEdgeBouncesAndDoesNotReturn)
{
    TestEnemy* e = ActiveEnemyPastTheLeftEdge();
    tslHitRecord h = hit(0, 0, {2.0f, 0.0f});
    e->OnAttackResult(&h, m_player, true);
    ASSERT_EQ(e->m_state, TSL_ENEMY_RECOIL);
    EXPECT_EQ(States(e, 40), (std::vector<int32_t>{4, 5, 10}));
}

// A stage script that turns the enemy's AI off holds it where it is: no state advances and the
// knockback cooldown does not run down until the hold is lifted.
TEST_F(Enemy, AScriptHoldFreezesTheStatesUntilLifted)
{
    TestEnemy* e = Spawn(300.0f, 300.0f);
    e->m_flags |= TSL_ENEMY_SCRIPT_HOLD;
    e->m_knockbackCooldown = 5;
    Frames(10);
    EXPECT_EQ(e->m_state, TSL_ENEMY_START);
    EXPECT_EQ(e->m_knockbackCooldown, 5);
    EXPECT_EQ(e->activeSteps, 0);
    e->m_flags &= ~TSL_ENEMY_SCRIPT_HOLD;
    // One frame without the hold and both go on from where they stood: the start state enters, and
    // the cooldown drops from 5 to 4.
    Frames(1);
    EXPECT_EQ(e->m_state, TSL_ENEMY_WAITING);
    EXPECT_EQ(e->m_knockbackCooldown, 4);
}

// An enemy that lands is stopped on the floor: steered towards a base below the floor, it stays
// on it instead of sinking through.
TEST_F(Enemy, ALandingEnemyStopsOnTheFloor)
{
    TestEnemy* e = ActiveEnemy();
    e->m_flags |= TSL_CHARA_LANDS;
    // The body's bottom edge is at 0, level with the position, so standing on the floor at 400
    // means a position of exactly 400.
    e->m_bodyRect = {-8, -16, 8, 0};
    e->m_pos.y = 398.0f;
    // This is 40 below the floor, so the steering keeps asking for a downward speed, and the zero
    // speed at the end comes from the landing.
    e->m_base.y = 440.0f;
    Frames(5);
    EXPECT_FLOAT_EQ(e->m_pos.y, 400.0f);
    EXPECT_EQ(e->m_vel.y, 0.0f);
}

TEST_F(Enemy, DefeatCreditsTheGainUnlessTheHitSaysNone)
{
    struct Case {
        const char* name;
        bool byHit;
        int32_t attributes;
        float gain;
        float before;
        float after;
    };
    // 0x41 is the kill bit 0x1 together with 0x40, which withholds the gain. The last two cases
    // leave the range and are held at its ends: 0.9 + 0.25 is 1.15 and becomes 1, 0.2 - 0.5 is
    // -0.3 and becomes 0.
    const Case cases[] = {
        {"hit with no-gain bit", true, 0x41, 0.25f, 0.5f, 0.5f},
        {"plain lethal hit", true, 0x1, 0.25f, 0.5f, 0.75f},
        {"Die", false, 0, 0.25f, 0.5f, 0.75f},
        {"above 1", false, 0, 0.25f, 0.9f, 1.0f},
        {"below 0", false, 0, -0.5f, 0.2f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = ActiveEnemy();
        e->SetParam(13, c.gain);
        g_manaDensity = c.before;
        // Starting from 7 shows that the score of 100 is added to what is there, giving 107.
        tslGameFlags[35] = 7;
        tslHitRecord h = hit(1, c.attributes);
        sound_test::SoundRecorder sounds;
        if (c.byHit)
            e->OnDamaged(&h);
        else
            e->Die();
        EXPECT_FLOAT_EQ(g_manaDensity, c.after);
        EXPECT_EQ(tslGameFlags[35], 107);
        EXPECT_EQ(sounds.take(), (std::vector<sound_test::PlayedSound>{{1, "@enemy_dead_S"}}));
        Frames(1);
    }
}

TEST_F(Enemy, DefeatRollsTheScoreCounter)
{
    MakeGauge();
    struct Case {
        int32_t score;
        int32_t frames;
    };
    // A score of 30 rolls for 30 frames, 1000 for only 240, and 0 starts no roll, which reads as
    // -1 frames left.
    const Case cases[] = {{1000, 240}, {30, 30}, {0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        tslGaugeCounter* counter = tslGauge_ScoreCounter();
        // The counter is brought level with the stored score, so only the points of this defeat
        // are left to roll.
        tslGaugeCounter_Set(counter, tslGameFlags[35]);
        TestEnemy* e = ActiveEnemy();
        e->m_defeatScore = c.score;
        const int32_t total = tslGameFlags[35] + c.score;
        e->Die();
        EXPECT_EQ(counter->value, total);
        EXPECT_EQ(counter->roll.m_target, total);
        EXPECT_EQ(counter->roll.m_frames_left, c.frames);
        Frames(1);
    }
}

TEST_F(Enemy, DefeatDropsOnlyWithTheDropFlagAndLeavesABurst)
{
    TestEnemy* plain = ActiveEnemy();
    TestEnemy* dropping = ActiveEnemy();
    plain->Die();
    EXPECT_EQ(Drops(), 0);
    dropping->m_flags |= TSL_ENEMY_DROPS_ITEMS;
    const QVec2 velocity{10.0f, -5.0f};
    dropping->Defeat(nullptr, &velocity);
    EXPECT_EQ(Drops(), 1);
    // Characters made during a defeat are pending at first; flushing puts the bursts among the
    // active ones searched below.
    m_world->m_manager.FlushPending();
    std::vector<QVec2> drifts;
    for (tslCChara* c : m_world->m_manager.m_active)
        if (dynamic_cast<tslCDeadEffect*>(c))
            drifts.push_back(c->m_vel);
    ASSERT_EQ(drifts.size(), 2u);
    EXPECT_EQ(drifts[0].x, 0.0f);
    EXPECT_EQ(drifts[0].y, 0.0f);
    // The burst takes a fifth of the given velocity: 10 becomes 2 and -5 becomes -1. Without a
    // velocity it stays put.
    EXPECT_FLOAT_EQ(drifts[1].x, 2.0f);
    EXPECT_FLOAT_EQ(drifts[1].y, -1.0f);
}

TEST_F(Enemy, AnAreaLimitedEnemyKeepsItsBaseInTheAreaTheRangeAndTheMap)
{
    struct Case {
        const char* name;
        QRect area;
        tslPlayerRange range;
        QVec2 base;
        QVec2 held;
    };
    // In the reversed case 150 first drops to the upper bound 100 and then rises to the lower one,
    // 200. In the last case the area alone would allow 4000, and the map's right edge holds the
    // base at 3072.
    const Case cases[] = {
        {"inside the area", {100, 50, 200, 150}, {}, {300.0f, 20.0f}, {200.0f, 50.0f}},
        {"reversed bounds: the lower wins", {200, 0, 100, 500}, {}, {150.0f, 100.0f}, {200.0f, 100.0f}},
        {"the player's range", {0, 0, 1000, 1000}, {0, 120}, {500.0f, 100.0f}, {120.0f, 100.0f}},
        {"the map's bounds", {0, 0, 5000, 5000}, {}, {4000.0f, 100.0f}, {3072.0f, 100.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = ActiveEnemy();
        e->m_flags |= TSL_ENEMY_AREA_LIMITED;
        e->m_areaRect = c.area;
        g_playerRange = c.range;
        e->m_base = c.base;
        Frames(1);
        EXPECT_EQ(e->m_base.x, c.held.x);
        EXPECT_EQ(e->m_base.y, c.held.y);
        // The range is global; left set, it would go on holding the base at 120 in the later
        // cases.
        g_playerRange = tslPlayerRange{};
        e->Kill();
        Frames(1);
    }
}

TEST_F(Enemy, AutoDeleteRemovesAnEnemyThatWasSeenAndLeft)
{
    TestEnemy* e = ActiveEnemy();
    e->m_autoDelete = 1;
    Frames(1);
    EXPECT_EQ(e->m_autoDelete, 2);
    e->m_base = {700.0f, 300.0f}; // within 100 of the view
    Frames(1);
    EXPECT_EQ(e->m_autoDelete, 2);
    // The view ends at 640, so 700 was still within the margin, while 760 is past its limit of
    // 740.
    e->m_base = {760.0f, 300.0f};
    Frames(1);
    EXPECT_EQ(e->m_autoDelete, 3);
    EXPECT_TRUE(Active(e));
    Frames(1);
    EXPECT_FALSE(Active(e));
    // The removal goes through Kill and not through a defeat, so nothing is counted.
    EXPECT_EQ(tslEnemyCounts.defeated, 0);
}

// The edges of the auto-delete: seen once its base is 32 pixels inside the view (33 is enough,
// 31 is not), and leaving once the base is 100 pixels outside it on any side (99 is not enough,
// 101 is). The view is (0, 0)-(640, 480).
TEST_F(Enemy, AutoDeleteSeesAt32PixelsInsideAndLeavesAt100Outside)
{
    struct Case {
        const char* name;
        int32_t from;
        QVec2 base;
        int32_t after;
    };
    // Seen means from 32 up to but not including 608 across; 449 is only 31 above the bottom.
    // Still near means from -100 up to but not including 740 across and 580 down.
    const Case cases[] = {
        {"33 inside the left", 1, {33.0f, 240.0f}, 2},    {"31 inside the left", 1, {31.0f, 240.0f}, 1},
        {"33 inside the right", 1, {607.0f, 240.0f}, 2},  {"31 inside the right", 1, {609.0f, 240.0f}, 1},
        {"33 inside the top", 1, {320.0f, 33.0f}, 2},     {"31 inside the bottom", 1, {320.0f, 449.0f}, 1},
        {"99 left of the view", 2, {-99.0f, 240.0f}, 2},  {"101 left of the view", 2, {-101.0f, 240.0f}, 3},
        {"99 right of the view", 2, {739.0f, 240.0f}, 2}, {"101 right of the view", 2, {741.0f, 240.0f}, 3},
        {"99 above the view", 2, {320.0f, -99.0f}, 2},    {"101 above the view", 2, {320.0f, -101.0f}, 3},
        {"99 below the view", 2, {320.0f, 579.0f}, 2},    {"101 below the view", 2, {320.0f, 581.0f}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnemy* e = ActiveEnemy();
        e->m_npc = true; // not held inside the view
        e->m_autoDelete = c.from;
        e->m_base = c.base;
        // Called directly for exactly one step, so the mark 3 can be read before a later step
        // removes the enemy.
        e->UpdateState();
        EXPECT_EQ(e->m_autoDelete, c.after);
        e->Kill();
        Frames(1);
    }
}

TEST_F(Enemy, ClampIntoViewKeepsTheEnemyInsideTheView)
{
    struct Case {
        QVec2 from;
        QVec2 to;
    };
    // The limits lie 16 inside the left and right edges, at 16 and 624, and 32 below the top; 479,
    // the last row of the view, stays as it is.
    const Case cases[] = {
        {{10.0f, 200.0f}, {16.0f, 200.0f}},   {{700.0f, 200.0f}, {624.0f, 200.0f}},
        {{320.0f, 0.0f}, {320.0f, 32.0f}},    {{320.0f, 479.0f}, {320.0f, 479.0f}},
        {{-50.0f, -50.0f}, {16.0f, 32.0f}},
        // Half a pixel inside every limit nothing moves; half a pixel outside it is held at it.
        {{16.5f, 32.5f}, {16.5f, 32.5f}},     {{623.5f, 200.0f}, {623.5f, 200.0f}},
        {{15.5f, 31.5f}, {16.0f, 32.0f}},     {{624.5f, 200.0f}, {624.0f, 200.0f}},
    };
    // The clamp holds point 1, which this character keeps away from its origin.
    TestChara* chara = m_world->Join(new TestChara);
    QVec2 offset;
    chara->GetLocalPoint(&offset, 1);
    ASSERT_TRUE(offset.x != 0.0f || offset.y != 0.0f);
    for (const Case& c : cases) {
        // Taking the offset off puts point 1, not the origin, where the case starts.
        chara->m_pos = {c.from.x - offset.x, c.from.y - offset.y};
        tslEnemy_ClampIntoView(chara);
        EXPECT_EQ(chara->m_pos.x + offset.x, c.to.x);
        EXPECT_EQ(chara->m_pos.y + offset.y, c.to.y);
    }
}

TEST_F(Enemy, TheNoiseDipsTheDensityDisplayForTwiceItsFrames)
{
    g_manaDensityEffect.m_current = 0.1f;
    tslEnemy_Noise(300.0f, 300.0f, 40, 30);
    // The display drops by 0.2 from 0.1 and so goes below zero; the way back to 0 is set to 60
    // frames, twice the 30 given.
    EXPECT_FLOAT_EQ(g_manaDensityEffect.m_current, -0.1f);
    EXPECT_EQ(g_manaDensityEffect.m_total, 60);
    EXPECT_EQ(g_manaDensityEffect.m_target, 0.0f);
}

} // namespace

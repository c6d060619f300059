/*
 * Tests the attack searches, repelling and reflecting, the AI predicates, the blink record and the
 * math helpers. The fixture supplies a test world, a generator with a fixed seed and a sound
 * manager, and points the globals read by the tested functions at the last two. Fake attacks
 * record the callbacks they receive instead of reacting to them. Random outcomes are predicted by
 * drawing from a copy of the generator, and spawned effects are read from the manager's pending
 * list before a flush moves them into the world.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/app/random.h"
#include "game/core/chara_query.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/player/action_codes.h"
#include "game/player/shot.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

// An attack of either side: a shot (type 3) or an attack object (type 5) with attack box 0,
// counting how often its attack box is asked for and logging its wall hits.
class AttackChara : public tslCShot {
public:
    // Life and maximum life start equal. The default maximum of 1 makes a weak attack for the
    // repel code, and 2 is the smallest strong one.
    AttackChara(int32_t a_group, int32_t a_type, QVec2 a_pos, QVec2 a_vel = {}, int32_t a_max_life = 1)
    {
        m_collGroup = a_group;
        m_updateGroup = 9;
        m_type = a_type;
        m_pos = a_pos;
        m_vel = a_vel;
        m_maxLife = a_max_life;
        m_life = a_max_life;
    }
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override
    {
        // Other box kinds and indices report no box, so a search that asked for the wrong one
        // would find nothing. Such requests are not counted either.
        if (a_kind != TSL_BOX_ATTACK || a_index != 0)
            return 0;
        ++box_queries;
        *a_rect = box;
        return 1;
    }
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override
    {
        *a_point = point;
        // The same point is returned for whatever id is asked for.
        return true;
    }
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override
    {
        // Logging replaces the normal reaction, so the attack stays in place for the checks that
        // follow.
        log += "terrain" + std::to_string(a_count) + ";";
    }
    bool OnDamaged(tslHitRecord* a_hit) override
    {
        log += "damaged" + std::to_string(a_hit->damage) + ";";
        // The record is copied because the repel code passes a pointer to a local that is gone
        // once the call returns.
        damaged_by.push_back(*a_hit);
        return true;
    }

    // In local coordinates: an attack at (100, 100) covers 96 to 104 on both axes in the world.
    QRect box{-4, -4, 4, 4};
    QVec2 point;
    int32_t box_queries = 0;
    std::string log;
    std::vector<tslHitRecord> damaged_by;
};

// A character with an action code (a guard, an AI enemy, the player).
class ActingChara : public tslCStillPlayer {
public:
    // The action is a plain field, so a test can put the character into any state without playing
    // the moves that lead there.
    int32_t GetAction() override { return action; }
    int32_t action = 0;
};

// A world with the stage's generator, an enabled sound queue and helpers to read what was queued.
class QueryTest : public ::testing::Test {
protected:
    QueryTest()
    {
        // The fixed seed makes the draws the same in each run.
        qrand_init(&m_rand, 1234);
        g_stageRand = &m_rand;
        // The sound checks look at what was queued, so the manager has to be enabled.
        m_sound.m_disabled = false;
        g_sound = &m_sound;
    }
    ~QueryTest() override
    {
        // The globals point at members of this fixture and must not outlive it.
        g_stageRand = nullptr;
        g_sound = nullptr;
    }

    AttackChara* attack(int32_t a_group, int32_t a_type, QVec2 a_pos, QVec2 a_vel = {}, int32_t a_max_life = 1)
    {
        // The attack joins the world directly instead of waiting in the pending list, so searches
        // find it right away.
        return m_world.Join(new AttackChara(a_group, a_type, a_pos, a_vel, a_max_life));
    }
    // The characters waiting to join, of one class.
    template <class T>
    std::vector<T*> pending()
    {
        std::vector<T*> out;
        // A cast filters by class, so objects of derived classes are returned too. Entries stay
        // listed here until FlushPending runs.
        for (tslCChara* c : m_world.m_manager.m_pending)
            if (T* t = dynamic_cast<T*>(c))
                out.push_back(t);
        return out;
    }

    TestWorld m_world;
    QRandom m_rand;
    tslSoundManager m_sound;
};

TEST_F(QueryTest, CollectSearchesTheOpposingSideForShotsAndAttackObjects)
{
    AttackChara* shot = attack(1, 3, {100, 100});
    attack(1, 0, {100, 100}); // not an attack
    AttackChara* object = attack(1, 5, {110, 100});
    attack(1, 3, {300, 100}); // outside the rectangle
    AttackChara* enemy_shot = attack(2, 5, {100, 100});
    // The shot covers x 96 to 104 and the object 106 to 114, both inside; the one at 300 starts at
    // 296, past the right edge of 120.
    const QRect rect{90, 90, 120, 110};

    struct Case {
        int32_t group;
        std::vector<tslCChara*> found;
    };
    // Group 0 expects the same result as group 1, because each group other than 2 searches group
    // 2.
    for (const Case& c : {Case{2, {shot, object}}, Case{1, {enemy_shot}}, Case{0, {enemy_shot}}}) {
        std::vector<tslCChara*> list;
        EXPECT_TRUE(tslChara_CollectHostileAttacksInRect(c.group, rect, &list)) << c.group;
        EXPECT_EQ(list, c.found) << c.group;
    }

    // Touching edges do not overlap.
    EXPECT_FALSE(tslChara_CollectHostileAttacksInRect(2, {104, 0, 105, 200}, nullptr));

    // Without a list the search ends at the first match.
    shot->box_queries = object->box_queries = 0;
    // The shot joined first and is met first, so the object's box must not be asked for at all.
    EXPECT_TRUE(tslChara_CollectHostileAttacksInRect(2, rect, nullptr));
    EXPECT_EQ(shot->box_queries, 1);
    EXPECT_EQ(object->box_queries, 0);

    // With a list the answer is whether the list holds anything afterwards.
    std::vector<tslCChara*> held{shot};
    // Nothing lies in this far rectangle. The true comes from the entry held before the call, and
    // the size shows that nothing was added.
    EXPECT_TRUE(tslChara_CollectHostileAttacksInRect(2, {1000, 1000, 1010, 1010}, &held));
    EXPECT_EQ(held.size(), 1u);
    std::vector<tslCChara*> empty;
    EXPECT_FALSE(tslChara_CollectHostileAttacksInRect(2, {1000, 1000, 1010, 1010}, &empty));
}

TEST_F(QueryTest, RepelEndsWeakAttacksAndDamagesStrongOnes)
{
    struct Case {
        int32_t max_life;
        int32_t guard_action;
        const char* log;
        float knockback; // the guard's recoil speed; 0: none
    };
    // The expected speeds are positive because the guard faces left: -6 and -12 times -1. The jump
    // guard rows show that the attack gets the same treatment while the recoil is left out.
    for (const Case& c : {Case{1, ACT_GUARD, "terrain0;", 6.0f}, Case{2, ACT_GUARD, "damaged1;", 12.0f},
                          Case{1, ACT_JUMP_GUARD, "terrain0;", 0.0f}, Case{2, ACT_JUMP_GUARD, "damaged1;", 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.max_life) + " " + std::to_string(c.guard_action));
        // A new world for each case keeps the sparks of earlier cases out of the pending list
        // counted below.
        TestWorld world;
        // The search goes through the global manager, so it has to point at this case's world.
        g_charaManager = &world.m_manager;
        m_sound.m_queue.clear();
        AttackChara* a = world.Join(new AttackChara(1, 3, {100, 100}, {}, c.max_life));
        Held<ActingChara> guard;
        guard->action = c.guard_action;
        guard->m_facing = -1;

        // The guard's group is given as 2, so the attack of group 1 counts as hostile.
        tslChara_RepelAttacksInRect(guard.p, 2, {90, 90, 110, 110});

        EXPECT_EQ(a->log, c.log);
        // Weak attacks leave this list empty, so the loop checks something in the strong cases
        // alone. The hit names neither an attacker nor a victim.
        for (const tslHitRecord& hit : a->damaged_by) {
            EXPECT_EQ(hit.attacker, nullptr);
            EXPECT_EQ(hit.victim, nullptr);
        }
        EXPECT_EQ(guard->m_knockXActive != 0, c.knockback != 0.0f);
        if (c.knockback != 0.0f) {
            EXPECT_FLOAT_EQ(guard->m_knockX.m_start, c.knockback); // away from the facing
            EXPECT_EQ(guard->m_knockX.m_total, 4);
        }
        int32_t sparks = 0;
        for (tslCChara* e : world.m_manager.m_pending) {
            if (dynamic_cast<CSpark*>(e)) {
                ++sparks;
                EXPECT_FLOAT_EQ(e->m_pos.x, 100.0f);
                EXPECT_FLOAT_EQ(e->m_pos.y, 100.0f);
            }
        }
        // The number of sparks is the same for weak and strong attacks and does not depend on the
        // recoil.
        EXPECT_EQ(sparks, 3);
        EXPECT_EQ(m_sound.m_queue.count("@shot_hitmap"), 1u);
    }
    // The worlds of the loop are gone by now, so the global goes back to the fixture's own world.
    g_charaManager = &m_world.m_manager;
}

TEST_F(QueryTest, ReflectSendsShotsUpAwayFromThePoint)
{
    struct Case {
        int32_t type;
        float point_x;  // of the shot's point 0, the reflecting point being at x 100
        int32_t facing; // afterwards
        int32_t vx_sign;
    };
    // The first row has the point exactly at the reflecting x: the horizontal speed becomes 0 and
    // the shot turns left, since only a positive distance turns it right. The type 5 rows keep
    // their facing of 1 even when they fly left.
    for (const Case& c : {Case{3, 100.0f, -1, 0}, Case{3, 130.0f, 1, 1}, Case{3, 70.0f, -1, -1}, Case{5, 130.0f, 1, 1},
                          Case{5, 70.0f, 1, -1}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.point_x));
        m_world.m_manager.FlushPending(); // what earlier cases queued joins the world
        // The position is 2 pixels left of the wanted point and y is 50, so adding the local point
        // (2, -10) puts point 0 at (point_x, 40). The velocity (3, 4) has a speed of 5.
        AttackChara* s = attack(1, c.type, {c.point_x - 2.0f, 50}, {3.0f, 4.0f});
        s->point = {2.0f, -10.0f};
        s->m_angle = 7.0f;
        // Copied before the call, so drawing from the copy predicts the k that the reflection will
        // use.
        QRandom copy = m_rand;
        const int32_t k = qrand_int(&copy, 61);
        const float angle = static_cast<float>(-(k + 20) * 3.14159 / 180.0);

        // Only the x of the reflecting point enters the calculation; its y has no effect on the
        // result.
        tslShot_Reflect(s, {100.0f, 200.0f});

        // Equal counts show that a reflection uses one bounded draw and nothing more.
        EXPECT_EQ(m_rand.m_draws, copy.m_draws);
        EXPECT_EQ(s->m_facing, c.facing);
        EXPECT_FLOAT_EQ(s->m_vel.y, std::sin(angle) * 5.0f);
        EXPECT_LT(s->m_vel.y, 0.0f);
        EXPECT_FLOAT_EQ(s->m_vel.x, std::cos(angle) * 5.0f * static_cast<float>(c.vx_sign));
        // The 7 set above is a marker: it must survive for type 5, whose angle is left alone.
        EXPECT_FLOAT_EQ(s->m_angle, c.type == 3 ? angle : 7.0f);

        const std::vector<tslCEff2*> rings = pending<tslCEff2>();
        ASSERT_EQ(rings.size(), 1u);
        const tslCEff2* ring = rings[0];
        // The ring appears at the shot's point 0, while the disappear effect checked below uses
        // the shot's own position, 2 pixels further left.
        EXPECT_FLOAT_EQ(ring->m_pos.x, c.point_x);
        EXPECT_FLOAT_EQ(ring->m_pos.y, 40.0f);
        EXPECT_EQ(ring->m_life, 20);
        EXPECT_EQ(ring->m_animId, 6);
        EXPECT_EQ(ring->m_selection, -1);
        EXPECT_EQ(ring->m_alpha.m_current, 255);
        EXPECT_EQ(ring->m_alpha.m_target, 0);
        EXPECT_FLOAT_EQ(ring->m_scale.m_current, 0.4f);
        EXPECT_FLOAT_EQ(ring->m_scale.m_target, 1.0f);
        EXPECT_EQ(ring->m_type, 36);
        EXPECT_EQ(ring->m_collGroup, 7);
        EXPECT_EQ(ring->m_updateGroup, 5);
        EXPECT_EQ(ring->m_drawLayer, 21);
        // The disappear effect at the shot's own position.
        const std::vector<CHitEffect*> flashes = pending<CHitEffect>();
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_FLOAT_EQ(flashes[0]->m_pos.x, c.point_x - 2.0f);
        EXPECT_FALSE(s->m_flags & TSL_CHARA_KILLED); // the shot flies on
        s->Kill();
    }
}

TEST_F(QueryTest, ReflectAllReflectsEveryOpposingAttackInTheRectangle)
{
    AttackChara* a = attack(2, 5, {100, 100}, {4, 0});
    AttackChara* b = attack(2, 5, {120, 100}, {4, 0});
    attack(2, 5, {400, 100}, {4, 0});
    // Group 1 looks for attacks of group 2. The boxes at 96 to 104 and 116 to 124 lie inside, and
    // the point at x 0 is left of both, so they are sent to the right.
    EXPECT_TRUE(tslShot_ReflectAllInRect(1, {90, 90, 130, 110}, {0, 100}));
    EXPECT_GT(a->m_vel.x, 0.0f);
    EXPECT_LT(a->m_vel.y, 0.0f);
    EXPECT_LT(b->m_vel.y, 0.0f);
    EXPECT_EQ(pending<tslCEff2>().size(), 2u);
    EXPECT_FALSE(tslShot_ReflectAllInRect(1, {900, 90, 930, 110}, {0, 100}));
    // One draw for each of the two reflected attacks; the call that found nothing drew none.
    EXPECT_EQ(m_rand.m_draws, 2);
}

TEST(QuerySign, SignsOfEdgeValues)
{
    // The smallest int has no positive counterpart, so the sign has to come from comparisons and
    // not from negating the value.
    EXPECT_EQ(tslMath_Sign(INT_MIN), -1);
    EXPECT_EQ(tslMath_Sign(0), 0);
    EXPECT_EQ(tslMath_Sign(INT_MAX), 1);
    EXPECT_EQ(tslMath_SignF(-0.0f), 0);
    // Both comparisons with NaN are false, so it falls through to 0, just like negative zero.
    EXPECT_EQ(tslMath_SignF(std::numeric_limits<float>::quiet_NaN()), 0);
    // No tolerance is applied: even a tiny negative value has a sign.
    EXPECT_EQ(tslMath_SignF(-1e-30f), -1);
    EXPECT_EQ(tslMath_SignF(std::numeric_limits<float>::infinity()), 1);
}

TEST_F(QueryTest, RandomFloatsComeFromTheStageGenerator)
{
    // The global generator is watched as well, because these functions must draw from the stage's
    // generator and leave the other one untouched.
    const int32_t global_draws = g_qrand.m_draws;
    QRandom copy = m_rand;
    const double v1 = qrand_next(&copy) / 2147483648.0;
    const double v2 = qrand_next(&copy) / 2147483648.0;
    // Exact equality works because scaling by a power of two loses nothing in double, and both
    // sides then round to float once.
    EXPECT_EQ(tslRand_Float(), static_cast<float>(v1));
    // The bounds are reversed on purpose, giving a span of -6 from 2 downwards.
    EXPECT_EQ(tslRand_Range(2.0f, -4.0f), 2.0f + -6.0f * static_cast<float>(v2));
    EXPECT_EQ(g_qrand.m_draws, global_draws);
    EXPECT_EQ(m_rand.m_draws, 2);
}

TEST_F(QueryTest, DamageBlinkPushesTheOffsetAndQueuesADamageEffect)
{
    tslDamageBlink blink;
    // Leftover values that tslDamageBlink_Start has to clear.
    blink.alpha = 99;
    blink.frame = 5;
    const QVec2 dir{3.0f, -4.0f};
    // With 0 frames there is no run: the offsets stand at their targets at once, and the remaining
    // frame count reads -1, the same as in an idle channel.
    tslDamageBlink_Start(&blink, 10.0f, 20.0f, 0, &dir, 10.5f, 30);
    EXPECT_EQ(blink.offsetX.m_current, 6);
    EXPECT_EQ(blink.offsetY.m_current, -8);
    EXPECT_EQ(blink.offsetX.m_frames_left, -1);
    EXPECT_EQ(blink.blink, 30);
    EXPECT_EQ(blink.alpha, 0);
    EXPECT_EQ(blink.frame, 0);
    const std::vector<tslCDamageEffect*> effects = pending<tslCDamageEffect>();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FLOAT_EQ(effects[0]->m_pos.x, 10.0f);
    EXPECT_FLOAT_EQ(effects[0]->m_pos.y, 20.0f);
    EXPECT_EQ(effects[0]->m_type, 36);
    EXPECT_EQ(effects[0]->m_collGroup, 7);
    EXPECT_EQ(effects[0]->m_updateGroup, 1);
    EXPECT_EQ(effects[0]->m_drawLayer, 21);

    // Over frames: an eased run from 0; a zero direction has targets 0; no direction leaves the
    // channels running.
    tslDamageBlink_Restart(&blink, 0, 0, 4, &dir, 10.0f, 7);
    // The offset stood at 6 after the first call and is back at 0, so a restart with a direction
    // does not continue from the old offset.
    EXPECT_EQ(blink.offsetX.m_current, 0);
    EXPECT_EQ(blink.offsetX.m_target, 6);
    EXPECT_EQ(blink.offsetX.m_curve, QTWEEN_DECEL);
    EXPECT_EQ(blink.offsetX.m_frames_left, 4);
    // One step leaves 3 of the 4 frames. Finding 3 after the next restart shows that a null
    // direction did not touch the channel, while the blink timer did change.
    blink.offsetX.step();
    tslDamageBlink_Restart(&blink, 0, 0, 4, nullptr, 10.0f, 8);
    EXPECT_EQ(blink.offsetX.m_frames_left, 3);
    EXPECT_EQ(blink.blink, 8);
    // This length is below the 0.00001 limit. Had the vector been normalized, x would have become
    // 1 and the offset 10 instead of 0.
    const QVec2 zero{0.000001f, 0.0f};
    tslDamageBlink_Restart(&blink, 0, 0, 0, &zero, 10.0f, 8);
    EXPECT_EQ(blink.offsetX.m_current, 0);
    EXPECT_EQ(blink.offsetY.m_current, 0);
    // One start and three restarts each queued an effect, including the restart without a
    // direction.
    EXPECT_EQ(pending<tslCDamageEffect>().size(), 4u);
}

TEST(DamageBlinkStep, TheBlinkFlashesThenTheOffsetsRun)
{
    tslDamageBlink blink;
    blink.blink = 5;
    // The push is set up before the blink ends, to show that it stays at 0 until the timer has run
    // out.
    blink.offsetX.start_decel(6, 2);
    // Timer 5, 4, 3, 2, 1: lit while (timer / 2) is odd; the offsets wait meanwhile.
    const int32_t lit[] = {0, 0, 255, 255, 0};
    for (int32_t alpha : lit) {
        // The step must report true during the blink, or an owner that stops on false would never
        // get to the push.
        EXPECT_TRUE(tslDamageBlink_Step(&blink, -1.0f));
        EXPECT_EQ(blink.alpha, alpha);
        EXPECT_EQ(blink.offsetX.m_current, 0);
    }
    // Then the offsets: two frames of the run, the landing, and idle.
    EXPECT_TRUE(tslDamageBlink_Step(&blink, -1.0f));
    EXPECT_EQ(blink.alpha, 0);
    EXPECT_GT(blink.offsetX.m_current, 0);
    EXPECT_TRUE(tslDamageBlink_Step(&blink, -1.0f));
    EXPECT_TRUE(tslDamageBlink_Step(&blink, -1.0f));
    EXPECT_EQ(blink.offsetX.m_current, 6);
    // The landing on 6 still counted as running; this is the first call that finds both channels
    // idle.
    EXPECT_FALSE(tslDamageBlink_Step(&blink, -1.0f));
    // Five blink steps and four later ones: the counter also advances while the blink runs and
    // after the channels have stopped.
    EXPECT_EQ(blink.frame, 9);
}

TEST(DamageBlinkStep, LowLifeFlashesFasterTheLessIsLeft)
{
    struct Case {
        float ratio;
        int32_t interval; // 0: never lit
    };
    // The interval is 10 + ratio / 0.5 * 50, so 0.25 gives 35 and 0.49 gives 59. Half life itself
    // is outside the range, and so is the -1 that switches the flash off.
    const Case cases[] = {{0.0f, 10}, {0.25f, 35}, {0.49f, 59}, {0.5f, 0}, {-1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // The blink timer of a new record is 0, so the low-life branch is reached from the first
        // step.
        tslDamageBlink blink;
        // Counting from 1 matches the record, which increments its frame before testing it. Up to
        // 120 even the interval of 59 comes round twice, at 59 and 118.
        for (int32_t frame = 1; frame <= 120; ++frame) {
            tslDamageBlink_Step(&blink, c.ratio);
            const bool expected = c.interval > 0 && frame % c.interval == 0;
            ASSERT_EQ(blink.alpha, expected ? 255 : 0) << "frame " << frame;
        }
    }
}

TEST_F(QueryTest, ThreatAheadSeesOnlyIncomingLevelShotsInTheView)
{
    m_world.m_stage.SetCamera(1000, 500);
    Held<ActingChara> k;
    // For a facing of 1 the box ahead then spans x 1000 to 1600 and y 400 to 500, and the band
    // above spans y 340 to 400.
    k->m_pos = {1000, 500};
    struct Case {
        const char* name;
        int32_t facing;
        QVec2 pos;
        QVec2 vel;
        bool ahead;
        bool behind;
        bool above; // in the band 100 to 160 pixels above, 600 to either side
    };
    // The shots at y 450 cover 446 to 454, inside the side boxes; the one at 380 covers 376 to
    // 384, inside the band. The shot at 1400 is within the 600 pixels ahead, so it is the view
    // that rules it out. The last two rows use the same shot and differ in the facing, which swaps
    // ahead and behind.
    const Case cases[] = {
        {"incoming", 1, {1100, 450}, {-4, 0}, true, false, false},
        {"falling", 1, {1100, 450}, {-4, 2}, true, false, false},
        {"rising", 1, {1100, 450}, {-4, -0.5f}, false, false, false},
        {"receding", 1, {1100, 450}, {4, 0}, false, false, false},
        {"off view", 1, {1400, 450}, {-4, 0}, false, false, false},
        {"high", 1, {1100, 380}, {-4, 0}, false, false, true},
        {"high, off view", 1, {1100, 250}, {-4, 0}, false, false, false},
        {"behind", 1, {900, 450}, {4, 0}, false, true, false},
        {"facing left", -1, {900, 450}, {4, 0}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k->m_facing = c.facing;
        AttackChara* s = attack(1, 3, c.pos, c.vel);
        EXPECT_EQ(tslAI_IsThreatAhead(k.p), c.ahead);
        EXPECT_EQ(tslAI_IsThreatBehind(k.p), c.behind);
        // The band above does not count here: the "high" row expects a threat above and still no
        // general threat.
        EXPECT_EQ(tslAI_IsThreatened(k.p), c.ahead || c.behind);
        EXPECT_EQ(tslAI_IsThreatAbove(k.p), c.above);
        // Killing only flags the shot. The removal takes it out of the world, so the next case
        // sees its own shot alone.
        s->Kill();
        m_world.m_manager.RemoveFlagged(TSL_CHARA_KILLED);
    }
    // An enemy-side attack is no threat to the AI.
    attack(2, 3, {1100, 450}, {-4, 0});
    k->m_facing = 1;
    EXPECT_FALSE(tslAI_IsThreatAhead(k.p));
}

TEST_F(QueryTest, PlayerPredicates)
{
    Held<ActingChara> player;
    Held<ActingChara> k;
    g_player = player.p;
    // The player stands 100 pixels to the right, so the offset used by the predicates is positive
    // until the player is moved.
    k->m_pos = {100, 0};
    player->m_pos = {200, 0};

    // The player to the right, facing away (right); K facing away (left) or towards it (right).
    player->m_facing = 1;
    player->action = ACT_NAO_CROUCH_SHOT;
    k->m_facing = -1;
    // The two crouch tests differ only in the facing of K and exclude each other: -100 satisfies
    // the first and fails the second.
    EXPECT_TRUE(tslAI_IsPlayerCrouchShootingAway(k.p));
    EXPECT_FALSE(tslAI_IsPlayerCrouchShootingFacing(k.p));
    EXPECT_TRUE(tslAI_IsThreatened(k.p));
    k->m_facing = 1;
    EXPECT_TRUE(tslAI_IsPlayerCrouchShootingFacing(k.p));
    player->m_facing = -1;
    EXPECT_FALSE(tslAI_IsPlayerCrouchShootingFacing(k.p));
    // Half a pixel to K's right and facing it, however close, the player shoots towards K.
    player->m_pos = {100.5f, 0};
    k->m_facing = -1;
    // K is turned away as this test wants, but the player's own product is 0.5 * -1, so the
    // player's facing rejects it.
    EXPECT_FALSE(tslAI_IsPlayerCrouchShootingAway(k.p));
    player->m_pos = {200, 0};

    // Shooting while facing K is a threat from above.
    player->action = ACT_NAO_STAND_SHOT;
    // The player still faces left from the line of checks above, which gives 100 * -1 and so a
    // shot towards K.
    EXPECT_TRUE(tslAI_IsThreatAbove(k.p));
    player->m_facing = 1;
    EXPECT_FALSE(tslAI_IsThreatAbove(k.p));

    struct Move {
        int32_t action;
        float vx;
        bool jumping, sliding, rolling;
    };
    // The second row repeats the jump with a speed to the right, where 100 * 2 is positive and
    // nothing matches. The last row moves towards K in a standing action, so movement alone is not
    // enough.
    for (const Move& m :
         {Move{ACT_FRONTJUMP_FALL, -2, true, false, false}, Move{ACT_FRONTJUMP_FALL, 2, false, false, false},
          Move{ACT_SLIDING_LOOP, -2, false, true, false}, Move{ACT_ROLLING, -2, false, false, true},
          Move{ACT_STAND, -2, false, false, false}}) {
        player->action = m.action;
        player->m_vel.x = m.vx;
        EXPECT_EQ(tslAI_IsPlayerJumpingToward(k.p), m.jumping) << m.action;
        EXPECT_EQ(tslAI_IsPlayerSlidingToward(k.p), m.sliding) << m.action;
        EXPECT_EQ(tslAI_IsPlayerRollingToward(k.p), m.rolling) << m.action;
    }

    player->action = ACT_DAMAGE_THREW;
    EXPECT_TRUE(tslAI_IsPlayerDownOrHurt());
    player->action = ACT_STAND;
    EXPECT_FALSE(tslAI_IsPlayerDownOrHurt());

    // High in a jump: a jump action and more than 16 pixels of altitude.
    player->action = ACT_FRONTJUMP_UP;
    EXPECT_FALSE(tslAI_IsPlayerHighInJump()); // no altitude watcher
    auto watcher = std::make_unique<CAltitudeWatcher>(8);
    // 17 is the lowest result that passes; 16 is checked below as the highest that does not.
    watcher->m_result = 17;
    player->m_watchers[2] = std::move(watcher);
    EXPECT_TRUE(tslAI_IsPlayerHighInJump());
    player->m_watchers[2]->m_result = 16;
    EXPECT_FALSE(tslAI_IsPlayerHighInJump());
    // The altitude is now well above the limit, so the false answer comes from the action.
    player->m_watchers[2]->m_result = 40;
    player->action = ACT_STAND;
    EXPECT_FALSE(tslAI_IsPlayerHighInJump());

    // The player held by this test goes away at its end, so the global is cleared, and the cleared
    // global also serves to check the answers without a player.
    g_player = nullptr;
    EXPECT_FALSE(tslAI_IsPlayerDownOrHurt());
    EXPECT_FALSE(tslAI_IsPlayerCrouchShootingAway(k.p));
}

} // namespace

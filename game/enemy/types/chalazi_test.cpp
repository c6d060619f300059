#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "game/core/rand_test_support.h"
#include "game/enemy/types/chalazi.h"
#include "game/enemy/types/chalazi_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"

namespace {

using namespace chalazi_test;

constexpr float kDegree = 3.14159f / 180.0f;

class Chalazi : public ChalaziWorld {};

// The view is (0, 0)-(640, 480), the player stands at x 100 with its point 0 at (100, 384) and a
// wall of the stage stands at x -100, so whatever is held before it ends at x -180 at most.
TEST_F(Chalazi, TheTriggerPlacesItByItsEntryOrRemovesItNearThePlayer)
{
    struct Case {
        const char* name;
        int32_t flags;
        QVec2 at;
        bool started; // after one frame
        bool removed;
        QVec2 placed;     // where the trigger put it
        float minDegrees; // its heading after the trigger
        float maxDegrees;
    };
    const Case cases[] = {
        {"in place at once", 0x00, {300, 200}, true, false, {300, 200}, 0, 0},
        {"too near the player", 0x00, {140, 310}, true, true, {140, 310}, 0, 0},
        {"just far enough across", 0x00, {150, 310}, true, false, {150, 310}, 0, 0},
        {"just far enough down", 0x00, {120, 304}, true, false, {120, 304}, 0, 0},
        {"by the player, in place, 20 inside the view", 0x100, {620, 20}, true, false, {620, 20}, 0, 0},
        {"by the player, in place, not yet 20 inside", 0x100, {620.5f, 200}, false, false, {620.5f, 200}, 0, 0},
        {"on screen, 20 inside", 0x201, {20, 460}, true, false, {-180, -80}, 80, 100},
        {"on screen, not yet 20 inside", 0x200, {10, 200}, false, false, {10, 200}, 0, 0},
        {"from above, player within 100", 0x101, {199, 200}, true, false, {-180, -80}, 80, 100},
        {"from above, player 100 away", 0x101, {200, 200}, false, false, {200, 200}, 0, 0},
        {"from the left, player to its right", 0x102, {50, 200}, true, false, {-180, 200}, -10, 10},
        {"from the left, player not to its right", 0x102, {100, 200}, false, false, {100, 200}, 0, 0},
        {"from the right, never held before the wall", 0x103, {200, 200}, true, false, {720, 200}, 170, 190},
        {"placed beside the player by its entry", 0x102, {-300, 384}, true, true, {-180, 384}, -10, 10},
        {"trigger 0x300 starts at once", 0x301, {300, 200}, true, false, {-180, -80}, 80, 100},
    };
    Wall(-100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "placed beside the player by its entry")
            m_player->m_pos = {-160.0f, 400.0f};
        else
            m_player->m_pos = {100.0f, 400.0f};
        CChalazi* chalazi = MakeChalazi(c.at.x, c.at.y, c.flags);
        const int32_t draws = StageDraws();
        chalazi->Step();
        EXPECT_EQ(chalazi->m_state != CChalazi::WAITING, c.started && !c.removed);
        EXPECT_EQ(Killed(chalazi), c.removed);
        EXPECT_EQ(chalazi->m_pos.x, c.placed.x);
        EXPECT_EQ(chalazi->m_pos.y, c.placed.y);
        EXPECT_EQ((chalazi->m_flags & TSL_CHARA_RADAR_DOT) != 0, c.started && !c.removed);
        EXPECT_GE(chalazi->m_heading, c.minDegrees * kDegree);
        EXPECT_LE(chalazi->m_heading, c.maxDegrees * kDegree);
        // Only the entries from an edge draw, one heading each, from the play generator.
        EXPECT_EQ(StageDraws() - draws, c.maxDegrees != 0 ? 1 : 0);
        // The trigger's frame moves nothing and counts no frame.
        EXPECT_EQ(chalazi->m_frame, 0);
        EXPECT_EQ(chalazi->m_speed, 0.0f);
        chalazi->Kill();
        m_world->Step();
    }
}

// Carried and thrown ones start active: enter type 4 has no trigger and is never removed for
// being near the player.
TEST_F(Chalazi, EnterType4StartsActiveWithoutTheNearnessTest)
{
    CChalazi* chalazi = MakeChalazi(110.0f, 380.0f, 0x44, -1.570795f);
    EXPECT_EQ(chalazi->m_state, CChalazi::ACTIVE);
    EXPECT_EQ(chalazi->m_appear.m_current, 1.0f);
    EXPECT_NE(chalazi->m_flags & TSL_CHARA_RADAR_DOT, 0u);
    m_world->Step();
    EXPECT_FALSE(Killed(chalazi));
    EXPECT_EQ(chalazi->m_frame, 1);
    EXPECT_LT(chalazi->m_pos.y, 380.0f);
    // A thrown one (no enter type) next to the player goes at once.
    CChalazi* thrown = Hold(MakeChalazi(110.0f, 380.0f, 0x40, -1.570795f));
    m_world->Step();
    EXPECT_TRUE(Killed(thrown));
}

// The first active frame of each action type, the Chalazi heading right from (300, 200): its
// speed after that frame, its top speed and what it drew from the play generator.
TEST_F(Chalazi, TheFirstActiveFrameSetsEachTypesSpeed)
{
    struct Case {
        int32_t type;
        float minSpeed, maxSpeed; // after the first frame
        float minTop, maxTop;
        int32_t draws;
    };
    const Case cases[] = {
        {0, 6.0f, 10.0f, 6.0f, 6.0f, 1},    // 6 + 4r, constant
        {1, 1.05f, 1.05f, 12.0f, 12.0f, 0}, // 1.0, ramped once
        {2, 6.3f, 10.3f, 6.0f, 6.0f, 1},    // 6 + 4r, then + 0.3
        {3, 0.2f, 0.2f, 6.0f, 6.0f, 0},     // 0, then + 0.2 once active
        {4, 5.0f, 5.0f, 4.0f, 4.0f, 0},     // a tenth of the 50 px to its approach point
        {5, 22.0f, 22.0f, 3.0f, 5.0f, 1},   // a tenth of 220 px
        {6, 10.0f, 10.0f, 3.0f, 6.0f, 1},   // a tenth of 100 px across (60 down)
        {7, 5.0f, 5.0f, 3.0f, 4.0f, 1},     // a tenth of 50 px
        {9, 6.0f, 10.0f, 6.0f, 6.0f, 1},    // unknown types go straight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x04 | (c.type << 4));
        const int32_t draws = StageDraws();
        chalazi->Step();
        EXPECT_GE(chalazi->m_speed, c.minSpeed - 1e-4f);
        EXPECT_LE(chalazi->m_speed, c.maxSpeed + 1e-4f);
        EXPECT_GE(chalazi->m_maxSpeed, c.minTop);
        EXPECT_LE(chalazi->m_maxSpeed, c.maxTop);
        EXPECT_EQ(StageDraws() - draws, c.draws);
        EXPECT_NEAR(std::hypot(chalazi->m_vel.x, chalazi->m_vel.y), chalazi->m_speed, 1e-4f);
        EXPECT_EQ(chalazi->m_screenExit, c.type == 7 ? 0 : 1);
        chalazi->Kill();
        m_world->Step();
    }
}

// The homing turn is the rate either way, none within twice the rate, and reversed at 0.8 of it
// while repelled.
TEST_F(Chalazi, TheHomingTurnHasADeadZoneOfTwiceTheRate)
{
    struct Case {
        const char* name;
        float side;  // +1: the player lies clockwise of the heading, -1 anticlockwise
        bool inside; // the error exactly twice the rate (else the rate a hair smaller)
        bool repelled;
        float turn; // in rates towards the side
    };
    const Case cases[] = {
        {"exactly twice the rate", 1.0f, true, false, 0.0f},
        {"exactly twice the rate the other way", -1.0f, true, false, 0.0f},
        {"beyond twice the rate", 1.0f, false, false, 1.0f},
        {"beyond twice the rate the other way", -1.0f, false, false, 1.0f},
        {"beyond, repelled", 1.0f, false, true, -0.8f},
        {"exactly twice the rate, repelled", 1.0f, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x14);
        chalazi->Step(); // the first active frame starts the turn-rate run
        const QVec2 point{m_player->m_pos.x, m_player->m_pos.y - 16.0f};
        // Aim so that the error is exactly twice the rate (halving is exact), or just beyond.
        const float diff = std::atan2(point.y - chalazi->m_pos.y, point.x - chalazi->m_pos.x) - chalazi->m_heading;
        chalazi->m_heading += diff - c.side * 0.4f; // the error is now 0.4 towards the side
        const float error = qmath_normalize_rad_f(std::atan2(point.y - chalazi->m_pos.y, point.x - chalazi->m_pos.x)
                                                  - chalazi->m_heading);
        float rate = std::fabs(error) / 2.0f;
        if (!c.inside)
            rate = std::nextafter(rate, 0.0f);
        chalazi->m_turnRate = QTweenF{rate, rate, rate, rate, -1, 0, 0};
        chalazi->SetParam(55, c.repelled ? 1.0f : 0.0f);
        const float before = chalazi->m_heading;
        chalazi->Step();
        if (c.turn == 0.0f)
            EXPECT_EQ(chalazi->m_heading, before);
        else
            EXPECT_NEAR(chalazi->m_heading - before, c.turn * rate * c.side, 1e-6f);
        chalazi->Kill();
        m_world->Step();
    }
}

// The dart turns a fixed 0.01 rad only while more than 0.4 rad off (reversed at 0.8 while
// repelled) and speeds up by 0.3 a frame to 16; no kind turns after its first 360 frames.
TEST_F(Chalazi, TheDartTurnsSlowlyAndNothingTurnsAfter360Frames)
{
    struct Case {
        const char* name;
        int32_t type;
        float error; // radians towards the player, clockwise
        bool repelled;
        int32_t frame;
        float turn;
    };
    const Case cases[] = {
        {"dart, well off", 2, 0.5f, false, 1, 0.01f},
        {"dart, well off the other way", 2, -0.5f, false, 1, -0.01f},
        {"dart, nearly on", 2, 0.39f, false, 1, 0.0f},
        {"dart, repelled", 2, 0.5f, true, 1, -0.008f},
        {"dart, last turning frame", 2, 0.5f, false, 359, 0.01f},
        {"dart, window closed", 2, 0.5f, false, 360, 0.0f},
        {"homing, window closed", 1, 1.0f, false, 360, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x04 | (c.type << 4));
        chalazi->Step();
        const QVec2 point{m_player->m_pos.x, m_player->m_pos.y - 16.0f};
        chalazi->m_heading = std::atan2(point.y - chalazi->m_pos.y, point.x - chalazi->m_pos.x) - c.error;
        chalazi->m_frame = c.frame;
        chalazi->SetParam(55, c.repelled ? 1.0f : 0.0f);
        chalazi->m_speed = 15.8f;
        const float before = chalazi->m_heading;
        chalazi->Step();
        EXPECT_NEAR(chalazi->m_heading - before, c.turn, 1e-6f);
        if (c.type == 2) {
            EXPECT_EQ(chalazi->m_speed, 16.0f);
        }
        chalazi->Kill();
        m_world->Step();
    }
}

// Type 3 appears over its 30-frame fade, then aims at the player and speeds up without bound.
TEST_F(Chalazi, Type3AppearsThenAcceleratesWithoutBound)
{
    CChalazi* chalazi = MakeChalazi(400.0f, 100.0f, 0x30, 1.0f);
    chalazi->Step();
    EXPECT_EQ(chalazi->m_state, CChalazi::APPEAR_STARTED);
    EXPECT_EQ(chalazi->m_appear.m_current, 0.0f);
    int32_t appearing = 0;
    while (chalazi->m_state != CChalazi::ACTIVE && appearing < 100) {
        chalazi->Step();
        ++appearing;
        EXPECT_EQ(chalazi->m_heading, chalazi->m_state == CChalazi::ACTIVE ? chalazi->m_heading : 1.0f);
    }
    EXPECT_EQ(appearing, 31);
    EXPECT_EQ(chalazi->m_appear.m_current, 1.0f);
    EXPECT_FLOAT_EQ(chalazi->m_heading, std::atan2(400.0f - 100.0f, 100.0f - 400.0f));
    // Stepped in place (the world does not move it), it only ever gets faster.
    for (int i = 0; i < 200; ++i)
        chalazi->Step();
    EXPECT_GT(chalazi->m_speed, 40.0f);
    EXPECT_FALSE(Killed(chalazi));
}

// Leaving the view by the edge it moves towards removes it 80 px out; with the screen-exit byte
// clear (type 7's first 360 frames) only falling out of the bottom does.
TEST_F(Chalazi, LeavingTheViewRemovesItUnlessTheByteIsClear)
{
    struct Case {
        const char* name;
        QVec2 at;
        float degrees;
        bool removed;          // with the byte set
        bool removedWhenClear; // with the byte clear
    };
    const Case cases[] = {
        {"left, 81 out", {-81, 200}, 180, true, false},        {"left, 80 out", {-80, 200}, 180, false, false},
        {"left, moving back in", {-81, 200}, 0, false, false}, {"up, 81 out", {300, -81}, -90, true, false},
        {"right, 81 out", {721, 200}, 0, true, false},         {"down, 81 out", {300, 561}, 90, true, true},
        {"down, 80 out", {300, 560}, 90, false, false},
    };
    for (const Case& c : cases)
        for (bool clear : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (clear ? ", byte clear" : ""));
            CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x04, c.degrees * 3.14159265f / 180.0f);
            chalazi->Step(); // the first active frame
            chalazi->m_pos = c.at;
            chalazi->m_screenExit = clear ? 0 : 1;
            chalazi->Step();
            EXPECT_EQ(Killed(chalazi), clear ? c.removedWhenClear : c.removed);
            chalazi->Kill();
            m_world->Step();
        }
}

// Type 7 gives the byte back after 360 frames and sheds particles on its even frames from the
// engine's generator, drifting right; type 5 draws from the play generator on every homing frame.
TEST_F(Chalazi, Type7ShedsParticlesAndType5RollsEveryHomingFrame)
{
    CChalazi* spark = MakeChalazi(300.0f, 100.0f, 0x74);
    const int32_t before = g_qrand.m_draws;
    const int32_t stageBefore = StageDraws();
    for (int i = 0; i < 10; ++i)
        spark->Step();
    EXPECT_GT(g_qrand.m_draws, before);
    EXPECT_EQ(StageDraws() - stageBefore, 1); // only its top speed
    std::vector<tslCEff2*> particles = Queued<tslCEff2>();
    ASSERT_FALSE(particles.empty());
    for (tslCEff2* p : particles) {
        EXPECT_EQ(p->m_animId, 2);
        EXPECT_GE(p->m_vel.x, 4.0f);
        EXPECT_LE(p->m_vel.x, 8.0f);
        EXPECT_FLOAT_EQ(p->m_acc.x, -p->m_vel.x / static_cast<float>(p->m_life));
    }
    spark->m_frame = 359;
    spark->Step();
    EXPECT_EQ(spark->m_screenExit, 0);
    spark->Step();
    EXPECT_EQ(spark->m_screenExit, 1);

    CChalazi* clock = MakeChalazi(300.0f, 100.0f, 0x54);
    for (int i = 0; i < 20; ++i)
        clock->Step();
    m_player->m_type = 2;
    for (int frame = 20; frame < 23; ++frame) {
        const int32_t draws = StageDraws();
        clock->Step();
        EXPECT_EQ(StageDraws() - draws, 1) << frame;
    }
    // It turns towards the player character on a draw below 80 of 100 only.
    for (const auto& [roll, turns] : {std::pair<int32_t, bool>{79, true}, {80, false}}) {
        SCOPED_TRACE(roll);
        clock->m_heading = 0.0f; // heading right, away from the player
        rand_test::queue_ints(&m_stageRand, {{roll, 100}});
        clock->Step();
        EXPECT_EQ(clock->m_heading != 0.0f, turns);
    }
    // Without a player character it rolls all the same and keeps its heading.
    m_player->m_type = 0;
    const float heading = clock->m_heading;
    const int32_t draws = StageDraws();
    clock->Step();
    EXPECT_EQ(StageDraws() - draws, 1);
    EXPECT_EQ(clock->m_heading, heading);
}

TEST_F(Chalazi, ParametersAnswerItsFlagsAndTheRepulsion)
{
    CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x1234);
    EXPECT_EQ(chalazi->GetParam(53), static_cast<float>(0x1234));
    EXPECT_EQ(chalazi->GetParam(14), 10.0f);
    EXPECT_EQ(chalazi->GetParam(4), 1.0f);
    const std::pair<float, uint8_t> cases[] = {{0.4f, 0}, {1.0f, 1}, {-1.0f, 1}, {0.99f, 0}, {2.5f, 1}, {0.0f, 0}};
    for (const auto& [value, repelled] : cases) {
        chalazi->SetParam(55, value);
        EXPECT_EQ(chalazi->m_repelled, repelled) << value;
    }
    EXPECT_EQ(chalazi->m_type, 32);
    EXPECT_EQ(chalazi->m_flags & 0x400012u, 0x400012u);
}

// The not-moved watcher a script may ask (watcher 1) reports it blocked from the eleventh frame
// it keeps pushing in place.
TEST_F(Chalazi, ItsNotMovedWatcherReportsFromTheEleventhFramePushingInPlace)
{
    CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x04);
    chalazi->m_vel.x = 1.0f;
    EXPECT_EQ(tslTest_WatcherResults(chalazi, 1, 12), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

// What its attack does to the victim and to itself; the victim is a player character or not.
TEST_F(Chalazi, HomingKindsFlyOnThroughPlayersTheyHit)
{
    struct Case {
        int32_t type;
        int32_t victimType;
        int32_t attributes;
        bool spent;
    };
    const Case cases[] = {
        {0, 2, 0, true},  {1, 2, 0, false}, {1, 5, 0, true},  {2, 2, 0x400, false},
        {4, 2, 0, false}, {7, 2, 0, false}, {7, 17, 0, true}, {8, 2, 0, true},
    };
    BoxChara* victim = m_world->Join(new BoxChara(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.victimType);
        CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x04 | (c.type << 4));
        victim->m_type = c.victimType;
        tslHitRecord hit;
        hit.victim = victim;
        hit.attributes = 0x1;
        chalazi->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, 2);
        EXPECT_EQ(hit.attributes, c.attributes);
        EXPECT_EQ(Killed(chalazi), c.spent);
        EXPECT_EQ(chalazi->m_life, c.spent ? 0 : 1);
        chalazi->Kill();
        m_world->Step();
    }
}

TEST_F(Chalazi, HitsDefeatItWhenLethalOrAtLeastItsLife)
{
    struct Case {
        int32_t life;
        int32_t damage;
        int32_t attributes;
        bool defeated;
    };
    const Case cases[] = {{3, 1, 0, false}, {3, 3, 0, true}, {3, 5, 0, true}, {30, 0, 0x1, true}, {3, 2, 0x40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life * 100 + c.damage);
        CChalazi* chalazi = MakeChalazi(300.0f, 200.0f, 0x04);
        chalazi->m_life = c.life;
        const int32_t defeated = tslEnemyCounts.defeated;
        const int32_t draws = StageDraws();
        QRandom next = m_stageRand;
        const bool gem = c.defeated && qrand_int(&next, 100) < 80;
        tslHitRecord hit;
        hit.damage = c.damage;
        hit.attributes = c.attributes;
        hit.hitPoint = {300.0f, 200.0f};
        EXPECT_TRUE(chalazi->OnDamaged(&hit));
        EXPECT_EQ(Killed(chalazi), c.defeated);
        EXPECT_EQ(chalazi->m_life, c.defeated ? 0 : c.life - c.damage);
        EXPECT_EQ(tslEnemyCounts.defeated - defeated, c.defeated ? 1 : 0);
        // The gem roll on the play generator (the gem's own start draws from it too).
        EXPECT_EQ(StageDraws() > draws, c.defeated);
        EXPECT_EQ(Queued<tslCGemItem>().size(), gem ? 1u : 0u);
        // A damage effect on every hit.
        EXPECT_FALSE(Queued<tslCDamageEffect>().empty());
        chalazi->Kill();
        m_world->Step();
    }
}

TEST_F(Chalazi, HittingTheGroundRemovesIt)
{
    CChalazi* chalazi = Hold(MakeChalazi(300.0f, 300.0f, 0x04, 1.570795f));
    for (int i = 0; i < 30 && !Killed(chalazi); ++i)
        m_world->Step();
    EXPECT_TRUE(Killed(chalazi));
    EXPECT_LE(chalazi->m_pos.y, 400.0f);
}

#ifdef TSL_GOLDEN_DIR

// From the left: a type 3 Chalazi half way through its appearance (the shrinking flash over its
// fading arrow), a type 0 heading down-right, a type 7 heading up-left (its first layer only,
// additive), and one waiting for its trigger (nothing).
TEST_F(Chalazi, DrawsItsAppearanceAndItsHeading)
{
    CChalazi* appearing = MakeChalazi(120.0f, 200.0f, 0x30, 0.0f);
    for (int i = 0; i < 16; ++i)
        appearing->Step();
    ASSERT_EQ(appearing->m_state, CChalazi::APPEARING);
    MakeChalazi(260.0f, 200.0f, 0x04, 0.6f);
    MakeChalazi(400.0f, 200.0f, 0x74, -2.2f);
    MakeChalazi(540.0f, 200.0f, 0x200, 0.0f);
    DrawEnemies();
    gfx_test::expect_golden(target(), "chalazi.png");
}

#endif

} // namespace

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/anim/edge_player.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/scripted_test_support.h"
#include "game/enemy/types/slime.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/action_codes.h"

namespace {

using namespace scripted_test;

constexpr int32_t kAttack = 0x1046;

class Slime : public ScriptedEnemyTest {
protected:
    CSlime* Make(float a_x, float a_y, int32_t a_colour = 0, int32_t a_interval = 180)
    {
        auto* slime = static_cast<CSlime*>(CSlime_Create(3, a_x, a_y, a_interval, a_colour));
        return m_world->Join(slime);
    }
    int32_t Score() const { return tslGameFlags[35]; }
};

// The colour picks the picture and the score; the script's "init" runs once, before the creator
// places the Slime, and "main" once a living frame; the attack interval is variable 30.
TEST_F(Slime, ColourPicksPictureAndScoreAndTheScriptRunsFromConstruction)
{
    struct Case {
        int32_t colour;
        int32_t picture;
        int32_t score;
    };
    for (const Case c : {Case{0, 41, 200}, Case{1, 42, 100}}) {
        SCOPED_TRACE(c.colour);
        CSlime* slime = Make(300.0f, 400.0f, c.colour, 90);
        EXPECT_EQ(slime->m_ani->m_edge, tslEdgeRes_Get(c.picture));
        EXPECT_EQ(slime->GetParam(14), static_cast<float>(c.score));
        EXPECT_EQ(slime->GetParam(30), 90.0f);
        EXPECT_EQ(slime->GetParam(5), 3.0f);
        EXPECT_EQ(slime->m_type, 25);
        EXPECT_EQ(Global(slime->m_script, "inits"), 1.0);
        EXPECT_EQ(Global(slime->m_script, "init_x"), 0.0);
        EXPECT_EQ(Global(slime->m_script, "init_y"), 0.0);
        Frames(3);
        EXPECT_EQ(Global(slime->m_script, "mains"), 3.0);
        slime->Kill();
        Frames(1);
    }
    // Once shot down it does nothing more until it is taken away: no "main", no fall, no animation.
    CSlime* slime = Make(300.0f, 400.0f);
    Frames(1);
    tslHitRecord shot;
    shot.damage = 3;
    shot.hitPoint = slime->m_pos;
    ASSERT_TRUE(slime->OnDamaged(&shot));
    ASSERT_EQ(slime->m_life, 0);
    const double mains = Global(slime->m_script, "mains");
    const int32_t frame = slime->m_ani->m_frame;
    const int32_t wait = slime->m_ani->m_wait;
    slime->m_vel = {0.0f, -3.0f};
    slime->Step();
    EXPECT_EQ(Global(slime->m_script, "mains"), mains);
    EXPECT_EQ(slime->m_ani->m_frame, frame);
    EXPECT_EQ(slime->m_ani->m_wait, wait);
    EXPECT_EQ(slime->m_vel.y, -3.0f);
}

// The not-moved watcher its script may ask (watcher 1) reports it blocked from the eleventh frame
// it keeps pushing in place, and no longer once it moves.
TEST_F(Slime, ItsNotMovedWatcherReportsFromTheEleventhFramePushingInPlace)
{
    CSlime* slime = Make(300.0f, 400.0f);
    slime->m_vel.x = 0.5f;
    EXPECT_EQ(tslTest_WatcherResults(slime, 1, 12), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    slime->m_pos.x += 0.5f;
    slime->UpdateWatchers();
    EXPECT_EQ(slime->GetWatcherResult(1), 0);
}

// Landing at 2.0 or less stops it dead; faster it bounces back at a fifth of the speed with a
// ring of dust; dropped from 100 pixels it bounces once and then rests on the floor.
TEST_F(Slime, LandingsFasterThanTwoBounceWithDust)
{
    struct Case {
        float speed;
        float after;
        size_t dust;
    };
    for (const Case c : {Case{2.0f, 0.0f, 0}, Case{2.5f, -0.5f, 1}, Case{6.0f, -1.2f, 1}}) {
        SCOPED_TRACE(c.speed);
        CSlime* slime = Make(300.0f, 400.0f);
        slime->m_vel.y = c.speed;
        slime->Step();
        EXPECT_FLOAT_EQ(slime->m_vel.y, c.after);
        EXPECT_EQ(Queued<CRingDustEffect>().size(), c.dust);
        slime->Kill();
        Frames(1);
    }
    for (CRingDustEffect* ring : All<CRingDustEffect>())
        ring->Kill();
    CSlime* slime = Make(300.0f, 300.0f);
    std::set<int32_t> dust; // ids: a new ring can be given a freed one's address
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        for (CRingDustEffect* ring : All<CRingDustEffect>())
            dust.insert(ring->m_id);
    }
    EXPECT_EQ(dust.size(), 1u);
    EXPECT_FLOAT_EQ(slime->m_pos.y, 400.0f);
    EXPECT_EQ(slime->m_vel.y, 0.0f);
}

// A fall whose last stretch the Slime's own ground probe misses but the landing probe after its
// gravity reaches (10 pixels at 6.9) ends on the floor at once: stopped dead, without the bounce
// and the dust that a landing at that speed makes when the Slime's own probe finds the floor.
TEST_F(Slime, ALandingCaughtAfterItsGravityStopsItDead)
{
    CSlime* slime = Make(300.0f, 390.0f);
    slime->m_vel.y = 6.9f;
    Frames(1);
    EXPECT_FLOAT_EQ(slime->m_pos.y, 400.0f);
    EXPECT_EQ(slime->m_vel.y, 0.0f);
    Frames(5);
    EXPECT_FLOAT_EQ(slime->m_pos.y, 400.0f);
    EXPECT_TRUE(All<CRingDustEffect>().empty());
}

// Sliding into the wall the Slime stops against it rather than standing where it was or going
// through: its body (32 wide) ends at the wall's x of 600, less the map's contact margin.
TEST_F(Slime, AWallStopsItsSlide)
{
    CSlime* slime = Make(580.0f, 400.0f);
    Frames(1);
    slime->m_vel.x = 6.0f;
    Frames(1);
    EXPECT_NEAR(slime->m_pos.x, 584.0f, 0.1f);
    EXPECT_FLOAT_EQ(slime->m_pos.y, 400.0f);
    Frames(3);
    EXPECT_NEAR(slime->m_pos.x, 584.0f, 0.1f);
}

// The attack frames follow the standing loop and play once: the frame keys fire the shot from
// 32 pixels above the Slime, and the step that reports their end returns it to standing. Asked
// to attack again while attacking, it starts the attack frames over.
TEST_F(Slime, TheAttackPlaysOnceFiresItsShotAndEndsStanding)
{
    CSlime* slime = Make(300.0f, 400.0f);
    slime->SetAction(ACT_STAND);
    EXPECT_TRUE(slime->m_ani->m_wrap);
    EXPECT_EQ(slime->m_ani->m_frame, 0);
    slime->SetAction(kAttack);
    EXPECT_EQ(slime->GetAction(), kAttack);
    EXPECT_EQ(slime->m_ani->m_frame, 2);
    EXPECT_FALSE(slime->m_ani->m_wrap);
    Frames(2);
    EXPECT_EQ(slime->m_ani->m_frame, 3);
    std::vector<tslCEnemyShot*> shots = All<tslCEnemyShot>();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0]->m_pos.x, 300.0f);
    EXPECT_FLOAT_EQ(shots[0]->m_pos.y, 368.0f);
    EXPECT_LT(shots[0]->m_vel.x, 0.0f); // at the player, on the left
    slime->SetAction(kAttack);
    EXPECT_EQ(slime->m_ani->m_frame, 2);
    int32_t frames = 0;
    while (slime->GetAction() == kAttack && frames < 20) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 5); // the attack frames' ticks (2, 1, 2), the last step finding the end
    EXPECT_EQ(slime->GetAction(), ACT_STAND);
    EXPECT_EQ(slime->m_ani->m_frame, 0);
    // The shot fires on the attack's second frame, once per attack started.
    EXPECT_EQ(All<tslCEnemyShot>().size(), 2u);
}

// Touching the player spends the Slime: damage 2 with no attribute, a burst without score or
// gem; shot down, it scores by its colour (and may drop a gem).
TEST_F(Slime, TouchingThePlayerSpendsItShotDownItScores)
{
    CSlime* slime = Make(300.0f, 400.0f);
    tslHitRecord hit;
    hit.damage = 9;
    hit.attributes = 0x40;
    slime->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 2);
    EXPECT_EQ(hit.attributes, 0);
    EXPECT_TRUE(slime->m_flags & TSL_CHARA_KILLED);
    EXPECT_EQ(slime->m_life, 0);
    EXPECT_EQ(Score(), 0);
    EXPECT_TRUE(Queued<tslCGemItem>().empty());
    EXPECT_EQ(slime->GetBox(nullptr, TSL_BOX_BODY, 0), 0);

    for (const int32_t colour : {0, 1}) {
        const int32_t before = Score();
        CSlime* target = Make(300.0f, 400.0f, colour);
        tslHitRecord shot;
        shot.damage = 1;
        shot.hitPoint = target->m_pos;
        EXPECT_TRUE(target->OnDamaged(&shot));
        EXPECT_EQ(Score() - before, colour == 0 ? 200 : 100);
        EXPECT_TRUE(target->m_flags & TSL_CHARA_KILLED);
    }
}

} // namespace

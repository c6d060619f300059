/*
 * Tests the token enemies by building them through their factories, joining them to a small live
 * world and stepping it frame by frame. The checks read the state number, the hit boxes, the
 * queued effects, the global flags and the number of random draws. The fixture supplies plain
 * coloured pictures and an owner at (400, 300) facing left, by which the following tokens place
 * themselves. Many tests step one frame before striking or commanding a token, because a new token
 * only leaves its placed state on its first step.
 */
#include "game/enemy/types/token.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/gfx/video.h"
#include "game/core/game_flags.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/sprite_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/player/shot.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;
using types_test::Killed;
using types_test::ShotChara;

// Slot of tslGameFlags in which defeat scores add up: 24 defeats at 10 points leave 240 there.
constexpr size_t kScoreFlag = 35;

// Four pages, each a square of the kind's colour centred on the origin with a white mark
// moving round it.
std::vector<uint8_t> token_edge(uint32_t a_colour)
{
    std::vector<std::vector<types_test::Sprite>> pages;
    // Top left corners of the marks. Each mark is 4 by 4 pixels, so {10, 2} covers 10 to 14 by 2
    // to 6 and stays inside the square from 1 to 15.
    const int marks[4][2] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    for (const auto& m : marks)
        pages.push_back({{16, 16, 8, 8, {{{1, 1, 15, 15}, a_colour}, {{m[0], m[1], m[0] + 4, m[1] + 4}, 0xFFFFFF}}}});
    return types_test::sprite_edge(pages);
}

class Token : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(types_test::effect_edges());
        write(item_test::item_animations());
        write({{"token.edgex", token_edge(0x40C040), false},
               {"token2.edgex", token_edge(0xE040A0), false},
               {"token3.edgex", token_edge(0x8060FF), false},
               {"reflector.edgex", token_edge(0x40E0E0), false}});
        // The flags are global and outlive a test, so the score and hit counts must start from
        // zero here.
        tslGameFlags_Reset();
        m_owner = m_world->Join(new BoxChara(2, 0, 0));
        m_owner->m_pos = {400.0f, 300.0f};
        // Facing left mirrors a token's offset: with an offset of 50 it belongs at 400 - 50 = 350.
        m_owner->m_facing = -1;
    }
    // The cast is unchecked, so only pass what a token factory returned.
    CToken* Make(tslCChara* a_chara) { return m_world->Join(static_cast<CToken*>(a_chara)); }
    // Only the returned count matters, so no rectangle is asked for.
    bool HasBox(CToken* a_token, int32_t a_kind) { return a_token->GetBox(nullptr, a_kind, 0) != 0; }

    BoxChara* m_owner = nullptr;
};

TEST_F(Token, AMapTokenIsPlacedSolidWithARandomPhaseAndBobs)
{
    // Taken before the token is created, because the offsets are already drawn during creation.
    const int32_t draws = m_stageRand.m_draws;
    CToken* t = Make(CToken_Create(0, 200.0f, 200.0f, 7));
    EXPECT_EQ(m_stageRand.m_draws, draws + 2); // the two offsets
    EXPECT_EQ(t->m_state, 3);
    EXPECT_FALSE(HasBox(t, TSL_BOX_DAMAGE)); // nothing in the placed state
    Frames(1);
    EXPECT_EQ(m_stageRand.m_draws, draws + 4); // the phase and its steps
    EXPECT_EQ(t->m_state, 5);
    EXPECT_TRUE(HasBox(t, TSL_BOX_DAMAGE));
    EXPECT_TRUE(HasBox(t, TSL_BOX_ATTACK));
    EXPECT_TRUE(HasBox(t, TSL_BOX_SENSOR));
    EXPECT_EQ(t->GetParam(14), 10.0f);
    // The bob: successive downward crossings of the home height about 126 frames apart.
    std::vector<int> crossings;
    float last = t->m_pos.y;
    // 400 frames hold three full periods of 126 (378), so at least two crossings turn up whatever
    // the random phase.
    for (int frame = 0; frame < 400; ++frame) {
        Frames(1);
        // Strict on one side and inclusive on the other, so a frame that lands exactly on 200
        // counts once: 199.8 to 200.0 is a crossing, 200.0 to 200.2 is not.
        if (last < 200.0f && t->m_pos.y >= 200.0f)
            crossings.push_back(frame);
        last = t->m_pos.y;
    }
    // Must stop the test on failure, as the next check indexes the second crossing.
    ASSERT_GE(crossings.size(), 2u);
    EXPECT_NEAR(crossings[1] - crossings[0], 126, 2);
}

TEST_F(Token, ABossTokenFliesInForNinetyFramesAndStaysHarmlessUntilReleased)
{
    CToken* t = Make(CToken_Create(m_owner->m_id, 400.0f, 300.0f, 0x30));
    // The owner faces left, so the offset is subtracted; the drawn value is read back from the
    // token because it is random.
    const float tx = 400.0f - t->m_offset.x;
    EXPECT_GE(t->m_offset.x, -160.0f);
    EXPECT_LE(t->m_offset.x, 160.0f);
    for (int frame = 1; frame <= 90; ++frame) {
        Frames(1);
        // Asserting inside the loop stops at the first bad frame and prints its number.
        ASSERT_FALSE(HasBox(t, TSL_BOX_DAMAGE)) << frame;
        ASSERT_FALSE(HasBox(t, TSL_BOX_SENSOR)) << frame;
    }
    EXPECT_EQ(t->m_state, 2);
    // Frame 91 ends the flight, and x must then be exactly the target rather than close to it.
    Frames(1);
    EXPECT_EQ(t->m_state, 4);
    EXPECT_FLOAT_EQ(t->m_pos.x, tx);
    Frames(30);
    EXPECT_EQ(t->m_state, 5);
    EXPECT_FALSE(t->m_solid);
    EXPECT_FALSE(HasBox(t, TSL_BOX_DAMAGE));
    EXPECT_FALSE(HasBox(t, TSL_BOX_ATTACK));
    // It follows the owner's facing.
    m_owner->m_facing = 1;
    // Turning the owner moves the token's place to the other side, from 350 to 450 for an offset
    // of 50. It gets 120 frames to glide there and one pixel of tolerance.
    Frames(120);
    EXPECT_NEAR(t->m_pos.x, 400.0f + t->m_offset.x, 1.0f);
    // Release is what makes the token solid and gives it its damage and attack boxes; until then
    // it followed its owner without them.
    t->SetAction(TSL_TOKEN_RELEASE);
    Frames(1);
    EXPECT_TRUE(t->m_solid);
    EXPECT_TRUE(HasBox(t, TSL_BOX_DAMAGE));
    EXPECT_TRUE(HasBox(t, TSL_BOX_ATTACK));
    EXPECT_EQ(t->m_state, 7);
}

// Held by a script, a token sits still at its place by the owner, its bob left out:
// nothing of its flight is left to move it on after the frame.
TEST_F(Token, HeldByAScriptATokenSitsStillByItsOwner)
{
    CToken* t = Make(CToken_Create(m_owner->m_id, 400.0f, 300.0f, 0x30));
    // Long enough for the 90 frames of flight and the settling after it; the assertion makes sure
    // the token is following before the hold is set.
    Frames(95);
    ASSERT_EQ(t->m_state, 5);
    t->m_flags |= TSL_ENEMY_SCRIPT_HOLD; // a script holds the enemies
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        Frames(1);
        EXPECT_FLOAT_EQ(t->m_pos.x, 400.0f - t->m_offset.x);
        EXPECT_EQ(t->m_vel.x, 0.0f);
        EXPECT_EQ(t->m_vel.y, 0.0f);
    }
}

TEST_F(Token, ALaunchedTokenArcsAwayAndGoesThirtyPixelsOutOfView)
{
    // Moved near the left edge so that the token, thrown to the left, soon leaves the view.
    m_owner->m_pos = {100.0f, 300.0f};
    CToken* t = Make(CToken_Create(m_owner->m_id, 100.0f, 250.0f, 0x11));
    Frames(1);
    t->SetAction(TSL_TOKEN_LAUNCH);
    Frames(1);
    EXPECT_LE(t->m_vel.x, -5.0f);
    EXPECT_GE(t->m_vel.x, -7.0f);
    EXPECT_LE(t->m_vel.y, -3.0f);
    EXPECT_GE(t->m_vel.y, -4.0f);
    EXPECT_TRUE(t->m_solid);
    // The loop reads the token after the world may have let go of it, so the test holds its own
    // reference until the release at the end.
    t->addref();
    float vy = t->m_vel.y;
    float x = t->m_pos.x;
    float before = x;
    // The limit of 200 frames keeps the test from hanging if the token never leaves.
    for (int frame = 0; frame < 200 && !Killed(t); ++frame) {
        // On exit x is where the fatal frame began and "before" is one frame earlier. A token at
        // -28 and then -34 dies in the frame that starts at -34, so the limit of -30 lies between
        // the two.
        before = x;
        x = t->m_pos.x;
        Frames(1);
        // The frame that kills the token is left out, since only a living one must gain 0.1 of
        // downward speed.
        if (!Killed(t)) {
            EXPECT_NEAR(t->m_vel.y - vy, 0.1f, 1e-5f);
        }
        vy = t->m_vel.y;
    }
    EXPECT_TRUE(Killed(t));
    EXPECT_LT(x, -30.0f);
    EXPECT_GE(before, -30.0f);
    t->release();
}

TEST_F(Token, CommandsRemoveAndBurst)
{
    // A shot script without AttackNumSparks, so the burst's lookup of that name ends in the report
    // checked below.
    g_shotTable = QLua::create(lua_test::open_text("Other = 1"), "shot.lua");
    CToken* removed = Make(CToken_Create(m_owner->m_id, 300.0f, 300.0f, 0x31));
    CToken* burst = Make(CToken_Create(m_owner->m_id, 350.0f, 300.0f, 0x31));
    CToken* orphan = Make(CToken_Create(m_owner->m_id, 250.0f, 300.0f, 0x11));
    // This token has no owner, so it must outlast both the command sent to it and the death of the
    // others' owner.
    CToken* ignoring = Make(CToken_Create(0, 200.0f, 300.0f, 0x1));
    Frames(1);
    sound_test::SoundRecorder sounds;
    removed->SetAction(TSL_TOKEN_REMOVE);
    ignoring->SetAction(0x800025);
    lua_test::ReportWatch reports;
    burst->SetAction(TSL_TOKEN_BURST);
    EXPECT_TRUE(Killed(burst));
    EXPECT_EQ(sounds.take_names(), "@enemy_dead_S"); // the burst, not the removal, is heard
    EXPECT_EQ(reports.last(), "qis10: [shot.lua] 'AttackNumSparks'\n");
    EXPECT_EQ(Queued<tslCDeadEffect>().size(), 1u);
    EXPECT_EQ(Queued<tslCDamageEffect>().size(), 1u);
    Frames(1);
    EXPECT_FALSE(Active(removed));
    EXPECT_TRUE(Active(ignoring));
    EXPECT_EQ(sounds.take_names(), "");
    // The owner goes: a following token goes with it on the step after, without a trace.
    const std::set<int32_t> effects = types_test::Ids<tslCDeadEffect>(m_world->m_manager);
    m_owner->Kill();
    Frames(3);
    EXPECT_FALSE(Active(orphan));
    for (int32_t id : types_test::Ids<tslCDeadEffect>(m_world->m_manager))
        EXPECT_TRUE(effects.count(id)) << id;
    EXPECT_TRUE(Active(ignoring));
    // Removal, bursting and losing the owner are not defeats and must leave the score alone.
    EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
    qref_release(g_shotTable);
}

TEST_F(Token, DefeatScoresByKindAndTouchesSpendAllButTheReflector)
{
    struct Case {
        tslCChara* (*create)(float, float);
        int32_t score;
        bool spent;
    };
    const Case cases[] = {
        {CToken_CreateToken2, 20, true},
        {CToken_CreateToken3, 30, true},
        {CToken_CreateReflector, 400, false},
    };
    for (const Case& c : cases) {
        CToken* t = Make(c.create(200.0f, 200.0f));
        // In this table the score of 400 doubles as the mark of the reflector, the one kind with
        // parameter 56 set.
        EXPECT_EQ(t->GetParam(56), c.score == 400 ? 1.0f : 0.0f);
        Frames(1);
        tslHitRecord touch;
        t->OnAttackHit(&touch);
        // The token writes its own damage into the record, which held none before the touch.
        EXPECT_EQ(touch.damage, 2);
        EXPECT_EQ(Killed(t), c.spent);
        // A spent token is already dead, so only the reflector goes on to the defeat check.
        if (c.spent)
            continue;
        // Defeat: the reflector by a blow that gets through.
        tslGameFlags_Reset();
        tslHitRecord blow;
        blow.attacker = m_player;
        blow.damage = 9;
        // An ordinary blow would be turned away by the reflector; attribute 0x40 gets through.
        blow.attributes = 0x40;
        EXPECT_TRUE(t->OnDamaged(&blow));
        EXPECT_EQ(tslGameFlags[kScoreFlag], c.score);
        EXPECT_EQ(t->m_state, 10);
        // Once in state 10 the token refuses further blows.
        EXPECT_FALSE(t->OnDamaged(&blow));
        Frames(1);
        EXPECT_FALSE(Active(t));
    }
}

// The gem roll is the first draw of the defeat: below 20, or below 80 with flag 0x20.
TEST_F(Token, DefeatRollsTheGemOnThePlayGenerator)
{
    for (int32_t flags : {0x1, 0x21}) {
        for (int round = 0; round < 12; ++round) {
            CToken* t = Make(CToken_Create(0, 200.0f, 200.0f, flags | 0x2));
            Frames(1);
            // Rolling on a copy reveals the coming draw without using it up. The copy is taken
            // after the first frame, which draws from the same generator.
            QRandom copy = m_stageRand;
            const int32_t roll = qrand_int(&copy, 100);
            tslHitRecord blow;
            blow.damage = 9;
            EXPECT_TRUE(t->OnDamaged(&blow));
            // Counted before the next frame, while the gem is still waiting in the queue.
            EXPECT_EQ(Queued<tslCGemItem>().size(), roll < ((flags & 0x20) ? 80 : 20) ? 1u : 0u) << roll;
            EXPECT_EQ(t->m_state, 10);
            Frames(1);
            EXPECT_FALSE(Active(t));
        }
    }
    // Two flag sets of 12 rounds make 24 defeats, and 24 times 10 points is 240.
    EXPECT_EQ(tslEnemyCounts.defeated, 24);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 240);
}

// The gem chance at its edges: a roll of 19 of 100 drops a gem and 20 does not; with flag 0x20,
// 79 does and 80 does not.
TEST_F(Token, TheGemChanceIs20Or80In100)
{
    struct Case {
        int32_t flags;
        int32_t roll;
        size_t gems;
    };
    const Case cases[] = {{0x1, 0, 1}, {0x1, 19, 1}, {0x1, 20, 0}, {0x1, 99, 0},
                          {0x21, 79, 1}, {0x21, 80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " roll " << c.roll);
        CToken* t = Make(CToken_Create(0, 200.0f, 200.0f, c.flags | 0x2));
        Frames(1);
        // Forces the next draw out of 100. It is queued after the first frame so that the phase
        // draws of that frame cannot take it.
        rand_test::queue_ints(&m_stageRand, {{c.roll, 100}});
        tslHitRecord blow;
        blow.damage = 9;
        EXPECT_TRUE(t->OnDamaged(&blow));
        EXPECT_EQ(Queued<tslCGemItem>().size(), c.gems);
        Frames(1);
        EXPECT_FALSE(Active(t));
    }
}

TEST_F(Token, TheReflectorTakesOnlySpecialBlowsAndCountsThePlayersHits)
{
    // The table shows the rule: 0x40 gets through alone, while 0x40000 needs 0x8 beside it and an
    // attacker on the player's side. The player's blows are counted even when turned away.
    struct Case {
        const char* what;
        int32_t attacker; // 0 the player, 1 the player's shot, 2 another enemy
        int32_t attributes;
        bool damaged;
        int32_t counted;
    };
    const Case cases[] = {
        {"shot", 1, 0, false, 1},
        {"melee", 0, 0x8, false, 1},
        {"boosted melee", 0, 0x8 | 0x40000, true, 1},
        {"boost alone", 0, 0x40000, false, 1},
        {"0x40 shot", 1, 0x40, true, 1},
        {"enemy boosted", 2, 0x8 | 0x40000, false, 0},
    };
    for (const Case& c : cases) {
        tslGameFlags_Reset();
        CToken* t = Make(CToken_CreateReflector(200.0f, 200.0f));
        Frames(1);
        ShotChara* shot = m_world->Join(new ShotChara(m_player->m_id));
        BoxChara* enemy = m_world->Join(new BoxChara(2, 0, 0));
        tslHitRecord hit;
        // The branches have different class types, so the casts give the expression one common
        // pointer type.
        hit.attacker = c.attacker == 0   ? static_cast<tslCChara*>(m_player)
                       : c.attacker == 1 ? static_cast<tslCChara*>(shot)
                                         : enemy;
        hit.damage = 2;
        hit.attributes = c.attributes;
        hit.hitPoint = {190.0f, 205.0f};
        EXPECT_EQ(t->OnDamaged(&hit), c.damaged) << c.what;
        // The reflector starts with 5 life, so a blow of 2 that gets through leaves 3.
        EXPECT_EQ(t->m_life, c.damaged ? 3 : 5) << c.what;
        // Turned away or not, the blow flashes once where it landed.
        const std::vector<CHitEffect*> flashes = Queued<CHitEffect>();
        ASSERT_EQ(flashes.size(), 1u) << c.what;
        EXPECT_EQ(flashes[0]->m_pos.x, 190.0f) << c.what;
        EXPECT_EQ(flashes[0]->m_pos.y, 205.0f) << c.what;
        EXPECT_EQ(tslGameFlags[40], c.counted) << c.what;
        // All three are removed before the next case so that no leftover body takes part in it.
        t->Kill();
        shot->Kill();
        enemy->Kill();
        Frames(1);
    }
    // A shot entering the 80 x 80 sensor box is sent back and counts as a hit.
    tslGameFlags_Reset();
    CToken* t = Make(CToken_CreateReflector(200.0f, 200.0f));
    Frames(1);
    ShotChara* shot = m_world->Join(new ShotChara(m_player->m_id));
    // The shot starts 35 pixels to the left and moves right at 6, so a leftward speed after the
    // frame can only come from being sent back.
    shot->m_pos = {165.0f, 200.0f};
    shot->m_vel = {6.0f, 0.0f};
    Frames(1);
    EXPECT_LT(shot->m_vel.y, 0.0f);
    EXPECT_LT(shot->m_vel.x, 0.0f);
    EXPECT_EQ(tslGameFlags[40], 1);
    EXPECT_EQ(t->m_life, 5);
}

TEST_F(Token, AnEntryTokenWithTheHoldFlagTurnsSolidAndHoldsItsHeight)
{
    CToken* t = Make(CToken_Create(m_owner->m_id, 300.0f, 300.0f, 0x14));
    // Taken after creation, so the offsets drawn there are not counted with the first step.
    const int32_t draws = m_stageRand.m_draws;
    Frames(1);
    EXPECT_EQ(m_stageRand.m_draws, draws + 1); // the rise
    // The rise is 20 to 60 pixels from a height of 300, which puts the target between 240 and 280.
    EXPECT_LE(t->m_yTween.m_target, 280.0f);
    EXPECT_GE(t->m_yTween.m_target, 240.0f);
    // Together with the first step this makes 91 frames; the token turns solid on the one after.
    Frames(90);
    EXPECT_EQ(t->m_state, 6);
    Frames(1);
    EXPECT_TRUE(t->m_solid);
    EXPECT_EQ(t->m_state, 7);
    Frames(1);
    EXPECT_EQ(t->m_vel.x, 0.0f);
}

#ifdef TSL_GOLDEN_DIR

// From the left: the four kinds placed by the map (solid), then a token not yet
// solid, translucent.
TEST_F(Token, DrawsTheKindsSolidOrTranslucent)
{
    Make(CToken_Create(0, 100.0f, 200.0f, 7));
    Make(CToken_CreateToken2(200.0f, 200.0f));
    Make(CToken_CreateToken3(300.0f, 200.0f));
    Make(CToken_CreateReflector(400.0f, 200.0f));
    CToken* entering = Make(CToken_Create(0, 500.0f, 200.0f, 0x1));
    Frames(1);
    entering->m_frame = 0; // the pulse at its middle: alpha 140
    // An opaque backdrop, so that the translucent token visibly mixes with it.
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(15, 15);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "enemy_tokens.png");
}

#endif

} // namespace

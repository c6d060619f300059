#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/hornet.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/stage/stage_step.h"
#include "tools/datakit/anim_writer.h"

namespace {

using namespace enemy_test;
using effects_test::glow_anim;
using effects_test::shared_file;

// Its document: the fly frame (playable frame 0) sheds powder, the shoot frame (2) does not.
constexpr const char* kHornetDoc = "<?xml version='1.0'?><chara name='hornet'><action name='MAIN'>"
                                   "<frame call0='GNPowder'/><frame vec='0,0' call0='GNPowder'/><frame/><frame/>"
                                   "</action></chara>";

// A Hornet picture of one page per colour: a glow cut off on its right, so that a mirrored
// drawing would show.
std::vector<uint8_t> hornet_anim(const std::vector<uint32_t>& a_colours)
{
    datakit::QedgDoc doc;
    for (uint32_t colour : a_colours) {
        datakit::QedgPage page;
        page.width = 24;
        page.height = 24;
        datakit::QedgLayer layer;
        layer.name = "body";
        layer.image = effects_test::glow(24, colour);
        for (size_t y = 0; y < 24; ++y)
            for (size_t x = 16; x < 24; ++x)
                layer.image.rows[(y * 24 + x) * 4 + 3] = 0;
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

class Hornet : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(item_test::item_animations());
        write({text("hornet.xmlbin", kHornetDoc),
               {shared_file(0), glow_anim({0xFF4040}, 8), false},
               {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040}, 8), false},
               {shared_file(48), hornet_anim({0xFF8040, 0xFFA060, 0xFF2020, 0xFFC080}), false},
               {shared_file(49), hornet_anim({0x40C0FF, 0x60E0FF, 0x2040FF, 0x80FFFF}), false}});
    }
    CHornet* Spawn(float a_x, float a_y, int32_t a_color = 0)
    {
        return m_world->Join(static_cast<CHornet*>(CHornet_Create(3, a_x, a_y, a_color)));
    }
    // A Hornet put straight into a state, still.
    CHornet* InState(int32_t a_state, float a_x, float a_y)
    {
        CHornet* h = Spawn(a_x, a_y);
        h->m_state = a_state;
        return h;
    }
    std::vector<tslCEnemyShot*> Shots() const { return Queued<tslCEnemyShot>(); }
};

tslHitRecord hit(int32_t a_damage, int32_t a_attributes)
{
    tslHitRecord h;
    h.vector = {3.0f, 0.0f};
    h.direction = {1.0f, 0.0f};
    h.damage = a_damage;
    h.attributes = a_attributes;
    h.hitPoint = {300.0f, 200.0f};
    return h;
}

TEST_F(Hornet, WaitsFacingThePlayerAndSwoopsOnceWithin400Pixels)
{
    const struct {
        float playerX;
        int32_t state;
        int32_t facing;
    } cases[] = {
        {100.0f, 0, -1}, // 400 away: still waiting
        {101.0f, 3, -1}, // 399 away: aims and swoops in the same frame
        {700.0f, 3, 1},  // on its right
        {500.5f, 3, 0},  // less than a pixel away: facing 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playerX);
        m_player->m_pos = {c.playerX, 400.0f};
        CHornet* h = Spawn(500.0f, 100.0f);
        Frames(1);
        EXPECT_EQ(h->m_state, c.state);
        EXPECT_EQ(h->m_facing, c.facing);
        if (c.state == 3) {
            EXPECT_FLOAT_EQ(h->m_target.x, c.playerX + 160.0f);
            EXPECT_FLOAT_EQ(h->m_target.y, 180.0f);
            EXPECT_EQ(h->m_timer, 59);
        }
        h->Kill();
        Frames(1);
    }
}

TEST_F(Hornet, ReaimsItsSwoopOnlyEvery30Passes)
{
    m_player->m_pos = {300.0f, 400.0f};
    CHornet* h = Spawn(500.0f, 100.0f);
    Frames(1);
    ASSERT_EQ(h->m_state, 3);
    m_player->m_pos = {350.0f, 400.0f};
    for (int i = 1; i < 30; ++i) {
        Frames(1);
        ASSERT_FLOAT_EQ(h->m_target.x, 460.0f) << i;
    }
    Frames(1);
    EXPECT_FLOAT_EQ(h->m_target.x, 510.0f);
}

TEST_F(Hornet, AFailedArrivalIsCheckedAgainTenFramesLater)
{
    CHornet* h = InState(3, 300.0f, 100.0f);
    h->m_reaim = 1;
    h->m_target = {340.0f, 100.0f};
    Frames(1);
    EXPECT_EQ(h->m_state, 3);
    EXPECT_EQ(h->m_timer, 10);
    // Now held on the point: the check waits out the ten frames.
    for (int i = 0; i < 10; ++i) {
        h->m_pos = h->m_target;
        Frames(1);
        ASSERT_EQ(h->m_state, 3) << i;
    }
    h->m_pos = h->m_target;
    Frames(1);
    EXPECT_EQ(h->m_state, 5); // arrived, braked at once (still) and swaying
}

TEST_F(Hornet, ShootsInTheFrameItIsSlowEnoughAndFliesAgain20PassesLater)
{
    CHornet* h = InState(6, 300.0f, 200.0f);
    h->m_vel = {0.3f, 0.0f};
    Frames(1);
    EXPECT_EQ(h->m_state, 6); // 0.3 is not slow enough: braked to 0.27
    EXPECT_TRUE(Shots().empty());
    h->m_vel = {0.2f, -0.2f};
    h->Step();
    EXPECT_EQ(h->GetAction(), CHORNET_ACT_SHOOT);
    EXPECT_EQ(h->m_state, 8);
    ASSERT_EQ(Shots().size(), 1u);
    // Straight at the player at 4 pixels a frame.
    QVec2 target;
    ASSERT_TRUE(tslEnemy_PlayerPoint(&target));
    const QVec2 toward{target.x - h->m_pos.x, target.y - h->m_pos.y};
    const float length = std::hypot(toward.x, toward.y);
    EXPECT_NEAR(Shots()[0]->m_vel.x, 4.0f * toward.x / length, 1e-3f);
    EXPECT_NEAR(Shots()[0]->m_vel.y, 4.0f * toward.y / length, 1e-3f);
    EXPECT_EQ(h->GetParam(1), 2.0f);
    m_world->m_manager.FlushPending();
    for (int pass = 2; pass < 20; ++pass) {
        h->Step();
        ASSERT_EQ(h->GetAction(), CHORNET_ACT_SHOOT) << pass;
    }
    h->Step();
    EXPECT_EQ(h->GetAction(), CHORNET_ACT_FLY);
    EXPECT_EQ(h->GetParam(1), 0.0f);
    EXPECT_TRUE(Shots().empty());
}

// Each state's limit, just inside and just outside, from a Hornet put in the state with the player
// at (100, 400): the first point is reached within 20 pixels each way, the second within 30; the
// brakes stop at 0.5 (states 4 and 9) and 0.2 (state 7) each way; the swaying lasts 120 frames.
TEST_F(Hornet, EachStateTurnsAtItsLimit)
{
    struct Case {
        const char* name;
        int32_t state;
        QVec2 pos;
        QVec2 vel;
        QVec2 target; // state 3's point
        int32_t endState;
    };
    // The second point: (100 + 260, 400 - 240).
    const Case cases[] = {
        {"3: 19 short across", 3, {281.0f, 100.0f}, {}, {300.0f, 100.0f}, 4},
        {"3: 20 short across", 3, {280.0f, 100.0f}, {}, {300.0f, 100.0f}, 3},
        {"3: 19 short down", 3, {300.0f, 81.0f}, {}, {300.0f, 100.0f}, 4},
        {"3: 20 short down", 3, {300.0f, 80.0f}, {}, {300.0f, 100.0f}, 3},
        {"4: both 0.5", 4, {300.0f, 100.0f}, {0.5f, -0.5f}, {}, 5},
        {"4: across 0.51", 4, {300.0f, 100.0f}, {-0.51f, 0.0f}, {}, 4},
        {"4: down 0.51", 4, {300.0f, 100.0f}, {0.0f, 0.51f}, {}, 4},
        {"7: both 0.2", 7, {300.0f, 100.0f}, {-0.2f, 0.2f}, {}, 8},
        {"7: across 0.21", 7, {300.0f, 100.0f}, {0.21f, 0.0f}, {}, 7},
        {"7: down 0.21", 7, {300.0f, 100.0f}, {0.0f, -0.21f}, {}, 7},
        {"8: 29 past across", 8, {389.0f, 160.0f}, {}, {}, 9},
        {"8: 30 past across", 8, {390.0f, 160.0f}, {}, {}, 8},
        {"8: 29 short up", 8, {360.0f, 189.0f}, {}, {}, 9},
        {"8: 30 short up", 8, {360.0f, 190.0f}, {}, {}, 8},
        {"9: both 0.5", 9, {300.0f, 100.0f}, {0.5f, 0.5f}, {}, 10},
        {"9: across 0.51", 9, {300.0f, 100.0f}, {0.51f, 0.0f}, {}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHornet* h = InState(c.state, c.pos.x, c.pos.y);
        h->m_vel = c.vel;
        h->m_reaim = 1; // no re-aim in state 3
        h->m_target = c.target;
        Frames(1);
        EXPECT_EQ(h->m_state, c.endState);
        h->Kill();
        Frames(1);
    }
    // The first sway ends in the brake before the shot, the second in the flight off.
    struct Sway {
        int32_t state;
        int frames;
        int32_t next;
    };
    for (const Sway c : {Sway{4, 120, 6}, Sway{9, 120, 11}}) {
        SCOPED_TRACE(c.state);
        CHornet* h = InState(c.state, 300.0f, 100.0f);
        int frames = 0;
        Frames(1); // still: the brake ends at once and the swaying starts
        while (h->m_state == c.state + 1 && frames < 300) {
            ++frames;
            Frames(1);
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(h->m_state, c.next);
        h->Kill();
        Frames(1);
    }
    // After the shot it flies 60 frames toward the second point before it may stop there, even
    // when it is there already.
    CHornet* h = InState(7, 360.0f, 160.0f);
    Frames(1);
    int frames = 0;
    while (h->m_state == 8 && frames < 300) {
        ++frames;
        Frames(1);
    }
    EXPECT_EQ(frames, 60);
}

// The velocity each moving state gives for one pass, with the player at (100, 400): the swoop
// covers 0.04 of the way across and 0.08 of the way down to its point per frame, the flight to
// the second point (360, 160) 0.04 of both; the sway is (4 cos(2 pi t / 120), 2 cos(2 pi t / 80))
// at timer t; every brake keeps 0.9 of the speed.
TEST_F(Hornet, SwaysSwoopsAndBrakesAtItsSpeeds)
{
    struct Case {
        const char* name;
        int32_t state;
        QVec2 pos;
        QVec2 vel;
        int32_t timer;
        QVec2 expected;
    };
    const Case cases[] = {
        {"3: swoop", 3, {300.0f, 100.0f}, {}, 30, {4.0f, 12.0f}},
        {"4: brake", 4, {300.0f, 100.0f}, {1.0f, -0.6f}, 0, {0.9f, -0.54f}},
        {"5: sway at 120", 5, {300.0f, 100.0f}, {}, 120, {4.0f, -2.0f}},
        {"5: sway at 30", 5, {300.0f, 100.0f}, {}, 30, {0.0f, -1.41421f}},
        {"5: sway at 20", 5, {300.0f, 100.0f}, {}, 20, {2.0f, 0.0f}},
        {"6: brake", 6, {300.0f, 100.0f}, {0.5f, 0.3f}, 0, {0.45f, 0.27f}},
        {"7: brake", 7, {300.0f, 100.0f}, {-0.3f, 0.0f}, 0, {-0.27f, 0.0f}},
        {"8: to the second point", 8, {200.0f, 60.0f}, {}, 30, {6.4f, 4.0f}},
        {"9: brake", 9, {300.0f, 100.0f}, {0.0f, 1.0f}, 0, {0.0f, 0.9f}},
        {"10: sway at 40", 10, {300.0f, 100.0f}, {}, 40, {-2.0f, -2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHornet* h = InState(c.state, c.pos.x, c.pos.y);
        h->m_vel = c.vel;
        h->m_timer = c.timer;
        h->m_reaim = 1; // no re-aim in state 3
        h->m_target = {400.0f, 250.0f};
        h->Step();
        EXPECT_EQ(h->m_state, c.state);
        EXPECT_NEAR(h->m_vel.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(h->m_vel.y, c.expected.y, 1e-3f);
        h->Kill();
        Frames(1);
    }
}

// Flying off it is removed once outside the view widened by 40 pixels, not before; a defeat drops
// a gem on a roll below 80 of 100.
TEST_F(Hornet, LeavesAndDropsAtTheEdgesOfItsNumbers)
{
    struct Leave {
        QVec2 pos;
        bool removed;
    };
    const Leave leaves[] = {
        {{-40.0f, 200.0f}, false}, {{-41.0f, 200.0f}, true}, {{680.0f, 200.0f}, false}, {{681.0f, 200.0f}, true},
        {{300.0f, -40.0f}, false}, {{300.0f, -41.0f}, true},
    };
    for (const Leave& c : leaves) {
        SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y);
        CHornet* h = InState(11, c.pos.x, c.pos.y);
        Frames(1);
        EXPECT_EQ(!Active(h), c.removed);
        if (Active(h)) {
            h->Kill();
            Frames(1);
        }
    }
    ExpectGemBelow80([&] { return Spawn(300.0f, 100.0f); }, hit(1, 0x1));
}

TEST_F(Hornet, ShedsPowderOnlyOnEvenFramesFromAPowderFrame)
{
    CHornet* h = Spawn(300.0f, 200.0f); // 200 from the player: waiting would end, so hold it
    h->m_state = 99;
    int32_t shed = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const int32_t draws = g_qrand.m_draws;
        const int32_t stageDraws = m_stageRand.m_draws;
        h->Step();
        const std::vector<tslCEff2*> powder = Queued<tslCEff2>();
        m_world->m_manager.FlushPending();
        EXPECT_EQ(m_stageRand.m_draws, stageDraws);
        if (frame % 2) {
            ASSERT_TRUE(powder.empty()) << frame;
            ASSERT_EQ(g_qrand.m_draws, draws) << frame;
            continue;
        }
        ASSERT_TRUE(powder.size() == 0 || powder.size() == 2) << frame;
        shed += static_cast<int32_t>(powder.size());
        for (tslCEff2* p : powder) {
            EXPECT_EQ(p->m_animId, 2);
            EXPECT_TRUE(p->m_selection == 0 || p->m_selection == 1);
            EXPECT_GE(p->m_life, 5);
            EXPECT_LE(p->m_life, 20);
            EXPECT_FLOAT_EQ(p->m_pos.y, 180.0f);
            // Facing left, it sheds to the right and upward, coming to rest as it ends.
            EXPECT_GE(p->m_vel.x, 4.0f);
            EXPECT_LE(p->m_vel.x, 8.0f);
            EXPECT_LE(p->m_vel.y, 0.0f);
            EXPECT_NEAR(p->m_acc.x * static_cast<float>(p->m_life), -p->m_vel.x, 1e-4f);
        }
    }
    EXPECT_GT(shed, 0);
    // The shoot frame carries no command.
    h->SetAction(CHORNET_ACT_SHOOT);
    const int32_t draws = g_qrand.m_draws;
    for (int frame = 0; frame < 10; ++frame) {
        h->m_actionFrames = 1; // keep it from shooting or flying again
        h->Step();
    }
    EXPECT_TRUE(Queued<tslCEff2>().empty());
    EXPECT_EQ(g_qrand.m_draws, draws);
}

TEST_F(Hornet, FliesOffWithItsFacingAndIsRemovedOutsideTheView)
{
    const struct {
        int32_t facing;
        float vx;
    } cases[] = {{-1, -0.4f}, {1, 0.4f}, {0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        CHornet* h = InState(11, 300.0f, 200.0f);
        h->m_facing = c.facing;
        h->Step();
        EXPECT_FLOAT_EQ(h->m_vel.x, c.vx);
        EXPECT_FLOAT_EQ(h->m_vel.y, -0.2f);
        h->m_pos = {300.0f, -41.0f};
        h->Step();
        EXPECT_TRUE(h->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(tslEnemyCounts.defeated, 0);
        Frames(1);
    }
}

TEST_F(Hornet, IsDefeatedByLethalHitsAndA0x40HitGivesNoMana)
{
    const struct {
        int32_t damage;
        int32_t attributes;
        int32_t life;
        float mana;
    } cases[] = {
        {9, 0, 1, 0.0f},    // survives
        {10, 0, 0, 0.25f},  // the whole life
        {1, 0x1, 0, 0.25f}, // lethal attribute
        {1, 0x40, 0, 0.0f}, // lethal, without mana
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage * 1000 + c.attributes);
        g_manaDensity = 0.0f;
        tslEnemyCounts.defeated = 0;
        CHornet* h = Spawn(300.0f, 200.0f);
        h->SetParam(13, 0.25f);
        tslHitRecord r = hit(c.damage, c.attributes);
        EXPECT_TRUE(h->OnDamaged(&r));
        EXPECT_EQ(h->m_life, c.life);
        EXPECT_EQ((h->m_flags & TSL_CHARA_KILLED) != 0, c.life == 0);
        EXPECT_EQ(tslEnemyCounts.defeated, c.life == 0 ? 1 : 0);
        EXPECT_FLOAT_EQ(g_manaDensity, c.mana);
        EXPECT_EQ(Queued<tslCDamageEffect>().size(), 1u);
        QRect box;
        EXPECT_EQ(h->GetBox(&box, TSL_BOX_DAMAGE, 0) != 0, c.life > 0);
        // On its last point of life it still acts: shooting, it fires at once; defeated, nothing.
        h->SetAction(CHORNET_ACT_SHOOT);
        h->m_actionFrames = 0;
        h->Think();
        EXPECT_EQ(Shots().size(), c.life > 0 ? 1u : 0u);
        Frames(1);
    }
}

// Down to its last point of life, a hit of one defeats it.
TEST_F(Hornet, AHitOnItsLastPointOfLifeDefeatsIt)
{
    tslEnemyCounts.defeated = 0;
    CHornet* h = Spawn(300.0f, 200.0f);
    tslHitRecord first = hit(9, 0);
    h->OnDamaged(&first);
    ASSERT_EQ(h->m_life, 1);
    tslHitRecord last = hit(1, 0);
    EXPECT_TRUE(h->OnDamaged(&last));
    EXPECT_EQ(h->m_life, 0);
    EXPECT_TRUE(h->m_flags & TSL_CHARA_KILLED);
    EXPECT_EQ(tslEnemyCounts.defeated, 1);
}

TEST_F(Hornet, RecoilsFromWhatItHits)
{
    CHornet* h = Spawn(300.0f, 200.0f);
    tslHitRecord r = hit(2, 0);
    r.direction = {3.0f, 4.0f};
    h->OnAttackResult(&r, m_player, true);
    EXPECT_FLOAT_EQ(h->m_knockX.m_current, -12.0f * 0.6f);
    EXPECT_FLOAT_EQ(h->m_knockY.m_current, -4.0f * 0.8f);
    EXPECT_EQ(h->m_knockX.m_total, 30);
    // The recoil is its speed from the next frame on, whatever its state would give.
    h->m_state = 99;
    h->Step();
    EXPECT_FLOAT_EQ(h->m_vel.x, h->m_knockX.m_current);
    EXPECT_FLOAT_EQ(h->m_vel.y, h->m_knockY.m_current);
    EXPECT_LT(h->m_vel.x, -6.0f);
    EXPECT_LT(h->m_vel.y, -2.0f);
    // A hit without a direction does not push it.
    r.direction = {0.0f, 0.0f};
    h->OnAttackResult(&r, m_player, true);
    EXPECT_EQ(h->m_knockX.m_current, 0.0f);
    EXPECT_EQ(h->m_knockY.m_current, 0.0f);
}

#ifdef TSL_GOLDEN_DIR

// Colour a flying (its first frame) and colour b shooting (its third frame), each at 2x and
// never mirrored, though the second faces right.
TEST_F(Hornet, DrawsItsCurrentFrameAtTwiceItsSize)
{
    Spawn(220.0f, 240.0f, 0);
    CHornet* b = Spawn(420.0f, 240.0f, 1);
    b->m_facing = 1;
    b->SetAction(CHORNET_ACT_SHOOT);
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "enemy_hornet.png");
}

#endif

} // namespace

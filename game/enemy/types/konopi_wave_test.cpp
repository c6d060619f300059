#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include <lua.hpp>

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/dummy_konopi_group.h"
#include "game/enemy/types/konopi_art_support.h"
#include "game/enemy/types/konopi_wave.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/gun.h"
#include "game/player/rie_npc.h"
#include "game/stage/stage_commands.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;

constexpr size_t kScoreFlag = 35;
constexpr int32_t kActDead = 0x80837;

// A gun that only holds a muzzle and an angle, firing while told.
class AimGun : public tslCGun {
public:
    explicit AimGun(tslCPlayer* a_owner)
        : tslCGun(a_owner, 0)
    {
    }
    void Reset() override {}
    int32_t Update(const QKeyState&) override { return 0; }
    void Release() override {}
};

class KonopiWaveTest : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(konopi_test::art_files());
        g_konopiAimA = {};
        g_konopiAimB = {};
        m_player->m_pos = {320.0f, 400.0f}; // point 0 at (320, 384)
        // No scroll area to leave unless a test sets one.
        m_world->m_stage.m_camera.limits = {INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};
    }
    void TearDown() override
    {
        g_konopiAimA = {};
        g_konopiAimB = {};
        EnemyTest::TearDown();
    }

    CKonopiWave* Stream(float a_x, float a_y, int32_t a_flags, int32_t a_groups)
    {
        return m_world->Join(new CKonopiWave(a_x, a_y, a_flags, a_groups));
    }
    // A started stream of one group whose members stand still where the test puts them (world
    // positions, the stream at the origin), on a sine too long to move them.
    CKonopiWave* StillStream(const std::vector<QVec2>& a_points)
    {
        CKonopiWave* stream = Stream(0.0f, 0.0f, 0, 1);
        Frames(1);
        for (size_t i = 0; i < stream->m_members.size(); ++i) {
            tslKonopiWaveEntry& m = stream->m_members[i];
            const QVec2 p = i < a_points.size() ? a_points[i] : QVec2{320.0f, 2000.0f};
            m = tslKonopiWaveEntry{};
            m.active = 1;
            m.period = 1 << 30;
            m.x = p.x;
            m.baseY = p.y;
            m.y = p.y;
        }
        stream->m_activeCount = static_cast<int32_t>(stream->m_members.size());
        return stream;
    }
};

// Rows of ten 80 pixels apart at one height within 100 pixels of the start, extending away from
// the view on the side they enter from, at 0.8 to 1.2 times the speed k of game flag 30 (0 stands
// for -2); three draws a row and four a member. Rows entering from the left start at or left of
// the view's edge, so their members more than 640 pixels out are gone on the first frame.
TEST_F(KonopiWaveTest, BuildsRowsOfTen)
{
    struct Case {
        int32_t flag30;
        int32_t enter;
        float k;
    };
    for (const Case& c : {Case{0, 0, -2.0f}, Case{-4, 0, -4.0f}, Case{2, 0x100, 2.0f}, Case{3, 0x200, 3.0f}}) {
        SCOPED_TRACE(c.flag30 * 1000 + c.enter);
        tslGameFlags[30] = c.flag30;
        const int32_t draws = m_stageRand.m_draws;
        CKonopiWave* stream = Stream(320.0f, 240.0f, c.enter, 3);
        Frames(1);
        EXPECT_EQ(m_stageRand.m_draws - draws, 3 * 3 + 30 * 4);
        ASSERT_EQ(stream->m_members.size(), 30u);
        int32_t active = 0;
        for (const tslKonopiWaveEntry& m : stream->m_members) {
            active += m.active;
            EXPECT_EQ(m.active != 0, stream->m_pos.x + m.x >= -640.0f);
        }
        EXPECT_EQ(stream->m_activeCount, active);
        if (c.enter != 0x100) {
            EXPECT_EQ(active, 30);
        }
        const float step = c.enter == 0x100 ? -80.0f : 80.0f;
        for (size_t group = 0; group < 3; ++group) {
            const tslKonopiWaveEntry& first = stream->m_members[group * 10];
            EXPECT_GE(first.vx / c.k, 0.8f);
            EXPECT_LE(first.vx / c.k, 1.2f);
            EXPECT_GE(first.baseY, -100.0f);
            EXPECT_LE(first.baseY, 100.0f);
            for (size_t i = 1; i < 10; ++i) {
                const tslKonopiWaveEntry& m = stream->m_members[group * 10 + i];
                EXPECT_FLOAT_EQ(m.x - first.x, step * static_cast<float>(i));
                EXPECT_EQ(m.vx, first.vx);
                EXPECT_EQ(m.baseY, first.baseY);
                EXPECT_GE(m.period, 60);
                EXPECT_LE(m.period, 180);
            }
        }
        stream->Kill();
        Frames(1);
    }
}

// A member is special (drawn with its own art, and may leave a gem) on its second draw below 10
// of 100: the row's members are given 9 and 10 in turn.
TEST_F(KonopiWaveTest, MembersAreSpecialOnADrawBelowTen)
{
    std::vector<rand_test::IntDraw> draws{{0, 1}, {0, 640}, {100, 201}};
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t special = i % 2 == 0 ? 9 : 10;
        draws.insert(draws.end(), {{0, 100}, {special, 100}, {0, 1}, {0, 121}});
    }
    CKonopiWave* stream = Stream(320.0f, 240.0f, 0, 1);
    rand_test::queue_ints(&m_stageRand, draws);
    Frames(1);
    ASSERT_EQ(stream->m_members.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stream->m_members[i].special, i % 2 == 0 ? 1 : 0);
    }
}

// The stream waits for its trigger: 0x1000 once the player's x is strictly past its own, 0x2000
// once it stands in the view (edges included), other values at once. A waiting stream has no
// boxes and no radar points.
TEST_F(KonopiWaveTest, WaitsForItsTrigger)
{
    struct Case {
        int32_t trigger;
        QVec2 at;
        float playerX;
        bool started;
    };
    for (const Case& c : {Case{0x1000, {300.0f, 200.0f}, 300.0f, false}, Case{0x1000, {300.0f, 200.0f}, 301.0f, true},
                          Case{0x2000, {641.0f, 200.0f}, 0.0f, false}, Case{0x2000, {640.0f, 480.0f}, 0.0f, true},
                          Case{0x3000, {5000.0f, 200.0f}, 0.0f, true}}) {
        SCOPED_TRACE(c.trigger + static_cast<int32_t>(c.playerX));
        m_player->m_pos.x = c.playerX;
        const int32_t draws = m_stageRand.m_draws;
        CKonopiWave* stream = Stream(c.at.x, c.at.y, c.trigger, 1);
        Frames(1);
        EXPECT_EQ(stream->m_waiting == 0, c.started);
        EXPECT_EQ(m_stageRand.m_draws != draws, c.started);
        if (!c.started) {
            EXPECT_EQ(stream->GetRadarPoints(nullptr, 0), 0);
            EXPECT_EQ(stream->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
        }
        stream->Kill();
        Frames(1);
    }
}

// Damage boxes go to the members in view within 160 pixels of the player and, once the gun has
// fired, to those in front of the player along its aim line; attack boxes to those within 64 x 32.
TEST_F(KonopiWaveTest, BoxesNearThePlayerAndAlongTheAimLine)
{
    auto* gun = new AimGun(m_player);
    m_player->m_gun.reset(gun);
    gun->m_muzzleX = 20.0f;
    gun->m_muzzleY = -20.0f; // the line runs at y 380
    // Near (attack and damage), near enough to be shot, ahead, behind, out of view.
    CKonopiWave* stream
        = StillStream({{330.0f, 384.0f}, {470.0f, 384.0f}, {560.0f, 390.0f}, {80.0f, 370.0f}, {700.0f, 380.0f}});
    struct Case {
        int32_t facing;
        bool firing;
        std::vector<int32_t> damage;
    };
    // The line stays after the firing stops.
    for (const Case& c :
         {Case{1, false, {0, 1}}, Case{1, true, {0, 1, 2}}, Case{1, false, {0, 1, 2}}, Case{-1, true, {0, 1, 3}}}) {
        SCOPED_TRACE(c.facing * 10 + c.firing);
        m_player->m_facing = c.facing;
        gun->m_state = c.firing ? 1 : 0;
        Frames(1);
        EXPECT_EQ(stream->m_damageList, c.damage);
        EXPECT_EQ(stream->m_attackList, std::vector<int32_t>{0});
        for (size_t i = 0; i < c.damage.size(); ++i) {
            QRect box;
            ASSERT_NE(stream->GetBox(&box, TSL_BOX_DAMAGE, static_cast<int32_t>(i)), 0);
            const tslKonopiWaveEntry& m = stream->m_members[static_cast<size_t>(c.damage[i])];
            EXPECT_EQ(box.left, static_cast<int32_t>(m.x) - 24);
            EXPECT_EQ(box.bottom, static_cast<int32_t>(m.y) + 24);
        }
        EXPECT_EQ(stream->GetBox(nullptr, TSL_BOX_DAMAGE, static_cast<int32_t>(c.damage.size())), 0);
    }
    QRect attack;
    ASSERT_NE(stream->GetBox(&attack, TSL_BOX_ATTACK, 0), 0);
    EXPECT_EQ(attack.left, 330 - 32);
    EXPECT_EQ(attack.top, 384 - 32);
}

// The partner in protect mode draws the members near her point 0 into the attack list as the
// player does: within 64 across and 32 up or down; without a partner, or with her id gone, only
// the player's neighbour attacks.
TEST_F(KonopiWaveTest, MembersNearTheProtectingPartnerAttackToo)
{
    auto* partner = new TestChara;
    partner->m_flags = 0;
    partner->m_pos = {100.0f, 300.0f}; // point 0 at (100, 284)
    m_world->Join(partner);
    CKonopiWave* stream = StillStream(
        {{163.0f, 284.0f}, {164.0f, 284.0f}, {100.0f, 315.0f}, {100.0f, 316.0f}, {37.0f, 253.0f}, {330.0f, 384.0f}});
    struct Case {
        const char* who;
        int32_t id;
        std::vector<int32_t> attack;
    };
    for (const Case& c : {Case{"partner", partner->m_id, {0, 2, 4, 5}}, Case{"none", 0, {5}},
                          Case{"gone", partner->m_id + 1000, {5}}}) {
        SCOPED_TRACE(c.who);
        tslProtectorId = c.id;
        Frames(1);
        EXPECT_EQ(stream->m_attackList, c.attack);
    }
    tslProtectorId = 0;
}

// A member touching the player pushes it by (k, 0) without damage and stays.
TEST_F(KonopiWaveTest, TouchPushesAndStays)
{
    CKonopiWave* stream = StillStream({{330.0f, 384.0f}});
    for (int32_t flag30 : {0, 3}) {
        SCOPED_TRACE(flag30);
        tslGameFlags[30] = flag30;
        tslHitRecord hit;
        hit.damage = 9;
        hit.attributes = 0x41;
        hit.vector = {5.0f, 5.0f};
        stream->OnAttackHit(&hit);
        EXPECT_EQ(hit.vector.x, flag30 == 0 ? -2.0f : 3.0f);
        EXPECT_EQ(hit.vector.y, 0.0f);
        EXPECT_EQ(hit.damage, 0);
        EXPECT_EQ(hit.attributes, 0);
        EXPECT_EQ(stream->m_activeCount, 10);
    }
    EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
}

// A shot member bursts for the stream's score; a special one rolls 0..999 for a gem below 50 (the
// roll put at 49 and at 50), a plain one draws nothing. A box index outside this frame's list hits
// nothing.
TEST_F(KonopiWaveTest, ShotMembersBurstOneByOne)
{
    struct Case {
        bool special;
        bool lowRoll;
        int32_t draws; // -1: the gem draws its own besides
        size_t gems;
    };
    int32_t defeated = 0;
    for (const Case& c : {Case{false, true, 0, 0}, Case{true, true, -1, 1}, Case{true, false, 1, 0}}) {
        SCOPED_TRACE(c.special * 10 + c.lowRoll);
        CKonopiWave* stream = StillStream({{330.0f, 384.0f}, {340.0f, 384.0f}});
        stream->m_members[1].special = c.special ? 1 : 0;
        Frames(1);
        ASSERT_EQ(stream->m_damageList, (std::vector<int32_t>{0, 1}));
        rand_test::queue_ints(&m_stageRand, {{c.lowRoll ? 49 : 50, 1000}});
        const int32_t draws = m_stageRand.m_draws;
        const int32_t score = tslGameFlags[kScoreFlag];
        for (int32_t index : {1, 1, 2, -1}) {
            tslHitRecord hit;
            hit.victimBoxIndex = index;
            EXPECT_TRUE(stream->OnDamaged(&hit));
        }
        ++defeated;
        EXPECT_EQ(stream->m_members[1].active, 0);
        EXPECT_EQ(stream->m_members[0].active, 1);
        EXPECT_EQ(stream->m_activeCount, 9);
        if (c.draws >= 0) {
            EXPECT_EQ(m_stageRand.m_draws - draws, c.draws);
        }
        EXPECT_EQ(Queued<tslCGemItem>().size(), c.gems);
        EXPECT_EQ(tslEnemyCounts.defeated, defeated);
        EXPECT_EQ(tslGameFlags[kScoreFlag] - score, 10);
        stream->Kill();
        Frames(1);
    }
}

// Members leave 640 pixels past the view's left edge (at 0) or 80 past the scroll area's, judged
// after the frame's move of -1; the stream goes once none is left.
TEST_F(KonopiWaveTest, EndsWhenEveryMemberHasLeft)
{
    struct Case {
        int32_t areaLeft;
        float stays; // moves to the edge itself
        float leaves;
    };
    for (const Case& c : {Case{200, 121.0f, 120.5f}, Case{-100000, -639.0f, -639.5f}}) {
        SCOPED_TRACE(c.areaLeft);
        m_world->m_stage.m_camera.limits.left = INT_MIN / 2;
        CKonopiWave* stream = StillStream({{c.leaves, 200.0f}, {c.stays, 200.0f}});
        m_world->m_stage.m_camera.limits.left = c.areaLeft;
        for (tslKonopiWaveEntry& m : stream->m_members)
            m.vx = -1.0f;
        Frames(1);
        EXPECT_EQ(stream->m_members[0].active, 0);
        EXPECT_EQ(stream->m_members[1].active, 1);
        EXPECT_EQ(stream->m_activeCount, 9);
        EXPECT_EQ(stream->GetRadarPoints(nullptr, 0), 9);
        std::vector<QVec2> points(3);
        ASSERT_EQ(stream->GetRadarPoints(points.data(), 3), 3);
        EXPECT_EQ(points[0].x, c.stays - 1.0f);
        EXPECT_EQ(points[0].y, 200.0f);
        for (tslKonopiWaveEntry& m : stream->m_members)
            m.x = -100000.0f;
        Frames(1);
        EXPECT_EQ(stream->m_activeCount, 0);
        EXPECT_FALSE(Active(stream));
    }
}

// The swarm fades in over 60 frames and out again on ACT_DEAD; a second ACT_DEAD restarts the
// fade-out from the alpha reached, as does one during the fade-in. Other codes do nothing.
TEST_F(KonopiWaveTest, SwarmFadesInAndOut)
{
    auto* swarm = m_world->Join(new CDummyKonopiGroup);
    Frames(31);
    swarm->SetAction(0x101001);
    EXPECT_EQ(swarm->m_alpha.m_current, 127);
    EXPECT_EQ(swarm->m_state, 1);
    Frames(31);
    EXPECT_EQ(swarm->m_state, 2);
    EXPECT_EQ(swarm->m_alpha.m_current, 255);
    swarm->SetAction(kActDead);
    Frames(31);
    EXPECT_EQ(swarm->m_alpha.m_current, 128);
    swarm->SetAction(kActDead);
    Frames(31);
    EXPECT_EQ(swarm->m_alpha.m_current, 64);
    Frames(30);
    EXPECT_EQ(swarm->m_alpha.m_current, 0);
    EXPECT_EQ(swarm->m_state, 4);
    Frames(1);
    EXPECT_EQ(swarm->m_state, 5);
    Frames(1);
    EXPECT_FALSE(Active(swarm));

    auto* early = m_world->Join(new CDummyKonopiGroup);
    Frames(11);
    early->SetAction(kActDead);
    Frames(1);
    EXPECT_EQ(early->m_alpha.m_start, 42);
    EXPECT_EQ(early->m_alpha.m_target, 0);
    early->Kill();
    Frames(1);
}

// The bands scroll by 6 and 8 a frame in the facing's direction, wrapping within one tile.
TEST_F(KonopiWaveTest, SwarmBandsScrollByTheFacing)
{
    struct Case {
        int32_t facing;
        int frames;
        float u;
        float v;
    };
    for (const Case& c : {Case{-1, 1, -6.0f, -8.0f}, Case{-1, 86, -4.0f, -176.0f}, Case{1, 1, -506.0f, -504.0f},
                          Case{2, 1, -500.0f, -496.0f}}) {
        SCOPED_TRACE(c.facing * 1000 + c.frames);
        auto* swarm = m_world->Join(new CDummyKonopiGroup);
        swarm->m_facing = c.facing;
        Frames(c.frames);
        EXPECT_FLOAT_EQ(swarm->m_u, c.u);
        EXPECT_FLOAT_EQ(swarm->m_v, c.v);
        swarm->Kill();
        Frames(1);
    }
}

// The stage script sets the stream's speed with l_stage 93 and makes the swarm with l_stage 94.
TEST_F(KonopiWaveTest, StageLibrarySetsTheSpeedAndMakesTheSwarm)
{
    lua_State* ls = luaL_newstate();
    lua_register(ls, "l_stage", tslStage_LuaStage);
    ASSERT_EQ(luaL_dostring(ls, "l_stage(93, -4)\nswarm = l_stage(94)\n"), 0) << lua_tostring(ls, -1);
    lua_getglobal(ls, "swarm");
    EXPECT_FALSE(lua_isnil(ls, -1));
    lua_close(ls);
    EXPECT_EQ(tslKonopiWave_Speed(), -4.0f);
    EXPECT_EQ(Queued<CDummyKonopiGroup>().size(), 1u);
}

#ifdef TSL_GOLDEN_DIR

// Two streams flying right (game flag 30 at 2) after 150 frames: two rows entering in place at
// the top, their members special now and then (green); one row entering from the view's left
// edge, mirrored, at the bottom, its members that started more than 640 pixels out gone.
TEST_F(KonopiWaveTest, StreamsDrawn)
{
    tslGameFlags[30] = 2;
    Stream(-300.0f, 140.0f, 0, 2);
    Stream(300.0f, 340.0f, 0x100, 1);
    Frames(150);
    tslDraw_SetScreenTransform();
    fill(0xFF203040);
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "konopi_stream.png");
}

// Two swarms at full alpha, their bands at y 100 and 40 scrolling left and at 360 and 300
// scrolling right (mirrored).
TEST_F(KonopiWaveTest, SwarmDrawn)
{
    auto* left = m_world->Join(new CDummyKonopiGroup);
    left->m_pos = {0.0f, 700.0f};
    auto* right = m_world->Join(new CDummyKonopiGroup);
    right->m_pos = {0.0f, 960.0f};
    right->m_facing = 1;
    Frames(70);
    tslDraw_SetScreenTransform();
    fill(0xFF203040);
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(7, 7);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "konopi_swarm.png");
}

#endif

} // namespace

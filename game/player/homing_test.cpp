// The homing attacks and the laser: the Bezier path, where attacks aim, the homing shot and its
// finisher, the homing laser's single hit and fade and its ribbon, and the laser's beam, boxes
// and end.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/app/ref.h"
#include "engine/gfx/draw.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/hud/effects.h"
#include "game/hud/effects_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/basic_player.h"
#include "game/player/homing.h"
#include "game/player/player_test_support.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

constexpr float kRad = 3.14159265f / 180.0f;

constexpr const char* kShotTable = R"(
StdShotAttack = 10
HomingLaserAttack = 8
HomingLaserTimeOut = 90
HomingLaserSpeed = 6.0
HomingLaserMaxVertices = 6
HomingLaserLineWidth = 12
HomingLaserGrav = 0.0
HomingLaserFadeoutTime = 5
LaserAttack = 3
LaserColorMain = 0xFF80E0FF
LaserColorZanz = "0xFF2040FF"
)";

// Releases a character the test made and never handed to the manager.
template <class T>
struct Held {
    explicit Held(T* a_chara)
        : chara(a_chara)
    {
    }
    ~Held() { qref_release(chara); }
    T* operator->() const { return chara; }
    T* chara;
};

// An enemy that can be hurt, stands still (update group 9) and remembers the actions it was told.
class TargetChara : public BoxChara {
public:
    TargetChara(float a_x, float a_y)
        : BoxChara(2, 9, 0)
    {
        m_pos = {a_x, a_y};
        m_flags = TSL_CHARA_DAMAGEABLE;
        boxes[0] = {{-16, -16, 16, 16}};
    }
    void SetAction(int32_t a_action) override { actions.push_back(a_action); }
    std::vector<int32_t> actions;
};

// The shared animations, a seeded stage generator, the shot table and a world with the view
// {0, 0, 640, 480}.
template <class Base>
class HomingFixtureOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        // The shared animations the attacks load: the homing shot's (3), the finisher's (8) and
        // the ribbon's (16).
        for (int32_t id : {3, 8, 16})
            this->write({{std::string(tslEdgeRes_FileName(id)) + "ex",
                          datakit::edge2_file(effects_test::square_pages({2, 2, 2, 2, 2, 2, 2}, 8, 0xFFFFFF)), false}});
        qrand_init(&m_rand, 77);
        g_stageRand = &m_rand;
        g_shotTable = QLua::create(lua_test::open_text(kShotTable), "shot.lua");
        m_world = std::make_unique<TestWorld>();
        // Character ids count from 0 in a process, and id 0 names no target: the first one made
        // here is never a target.
        BoxChara spent_id;
    }
    void TearDown() override
    {
        m_world.reset();
        qref_release(g_shotTable);
        g_stageRand = nullptr;
        tslEdgeRes_Clear();
        Base::TearDown();
    }

    // Steps the world until the predicate holds, at most a_max ticks; the ticks taken.
    template <class Pred>
    int32_t StepUntil(Pred a_done, int32_t a_max)
    {
        for (int32_t tick = 0; tick < a_max; ++tick) {
            if (a_done())
                return tick;
            m_world->Step();
        }
        return a_max;
    }

    template <class T>
    int32_t CountActive() const
    {
        int32_t n = 0;
        for (tslCChara* c : m_world->m_manager.m_active)
            n += dynamic_cast<T*>(c) != nullptr;
        return n;
    }

    QRandom m_rand{};
    std::unique_ptr<TestWorld> m_world;
};

using HomingTest = HomingFixtureOn<core_test::DataTreeTest>;
using HomingDrawTest = HomingFixtureOn<core_test::DataTreeVideoTest>;
// With the players' files, for tests that make real players.
using HomingPlayerTest = HomingFixtureOn<player_test::PlayerFixture>;

float degrees_of(const QVec2& a_v)
{
    return std::atan2(a_v.y, a_v.x) / kRad;
}

TEST(BezierPath, RunsFromItsStartToJustShortOfItsEnd)
{
    tslBezierPath path;
    // Leaving upward (the direction is normalised), arriving from straight above (p2 = (600, -100)).
    tslBezier_Setup(&path, {0.0f, -2.0f}, {600.0f, 300.0f}, {0.0f, 0.0f}, 400.0f, 400.0f, -90.0f * kRad);
    EXPECT_FLOAT_EQ(path.startDir.y, -1.0f);
    EXPECT_FLOAT_EQ(path.p1.y, -400.0f);
    EXPECT_NEAR(path.p2.x, 600.0f, 1e-3f);
    EXPECT_NEAR(path.p2.y, -100.0f, 1e-3f);

    struct Case {
        int32_t i;
        bool ok;
        QVec2 point;
    };
    const Case cases[] = {
        {0, true, {0.0f, 0.0f}},
        {30, true, {300.0f, -150.0f}},
        {59, true, {599.506f, 280.086f}}, // t = 59/60: close to the end, never on it
        {60, false, {}},
        {-1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        QVec2 p{-7.0f, -7.0f};
        ASSERT_EQ(tslBezier_Evaluate(&path, c.i, &p), c.ok);
        if (c.ok) {
            EXPECT_NEAR(p.x, c.point.x, 0.05f);
            EXPECT_NEAR(p.y, c.point.y, 0.05f);
        } else {
            EXPECT_FLOAT_EQ(p.x, -7.0f);
        }
    }
    EXPECT_EQ(path.step, 0);

    // Without a start direction the path leaves to the right.
    tslBezier_Setup(&path, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, 400.0f, 400.0f, 0.0f);
    EXPECT_FLOAT_EQ(path.startDir.x, 1.0f);
    EXPECT_FLOAT_EQ(path.startDir.y, 0.0f);
}

TEST_F(HomingTest, AimsAtTheTargetsDamageBoxElseItsPointElseAhead)
{
    BoxChara attack;
    attack.m_pos = {10.0f, 20.0f};
    attack.m_vel = {0.0f, 3.0f};
    BoxChara boxed;
    boxed.m_pos = {100.0f, 200.0f};
    boxed.m_facing = -1; // the box is mirrored: x from 70 to 90
    boxed.boxes[0] = {{10, -40, 30, 0}};
    BoxChara pointed;
    pointed.m_pos = {100.0f, 200.0f};
    pointed.points[0] = {5.0f, -50.0f};

    struct Case {
        const char* name;
        tslCChara* target;
        QVec2 aim;
    };
    const Case cases[] = {
        {"damage box", &boxed, {80.0f, 180.0f}},
        {"point 0", &pointed, {105.0f, 150.0f}},
        {"no target", nullptr, {10.0f, 420.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVec2 aim = tslHoming_GetAimPoint(&attack, c.target);
        EXPECT_FLOAT_EQ(aim.x, c.aim.x);
        EXPECT_FLOAT_EQ(aim.y, c.aim.y);
    }
}

TEST_F(HomingTest, HomingShotWithoutVelocityLeavesToTheRight)
{
    struct Case {
        int32_t ownerFacing;
        float targetX; // 0: no target
    };
    for (const Case& c : {Case{1, 0.0f}, Case{-1, 0.0f}, Case{-1, 100.0f}}) {
        SCOPED_TRACE(c.ownerFacing * 1000 + static_cast<int32_t>(c.targetX));
        BoxChara owner(1);
        owner.m_facing = c.ownerFacing;
        TargetChara target(c.targetX, 300.0f);
        Held<CHomingShot> shot(CHomingShot_Create(&owner, 300.0f, 300.0f, c.targetX != 0.0f ? &target : nullptr));
        EXPECT_EQ(shot->m_path.step, 1);
        EXPECT_FLOAT_EQ(shot->m_path.startDir.x, 1.0f);
        EXPECT_GT(shot->m_vel.x, 0.0f);
        EXPECT_EQ(shot->m_collGroup, 1);
        EXPECT_EQ(shot->m_finisher, 0);
    }
}

// Without a target the shot flies free: from a standstill (under 0.01 both ways) it starts
// upwards, and it speeds up by 2% a frame until it reaches 12 pixels a frame.
TEST_F(HomingTest, AShotWithoutATargetStartsUpFromAStandstillAndSpeedsUpToTwelve)
{
    const struct {
        const char* name;
        QVec2 vel;
        QVec2 after;
    } cases[] = {
        {"still, it starts upwards", {0.0f, 0.0f}, {0.0f, -1.02f}},
        {"a drift under 0.01 is still", {0.005f, -0.005f}, {0.0051f, -1.02f}},
        {"moving along one axis only is not still", {3.0f, 0.0f}, {3.06f, 0.0f}},
        {"slower than 12 it speeds up", {3.0f, -4.0f}, {3.06f, -4.08f}},
        {"at 12 it keeps its speed", {0.0f, -12.0f}, {0.0f, -12.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Held<CHomingShot> shot(CHomingShot_Create(nullptr, 300.0f, 300.0f, nullptr));
        shot->m_vel = c.vel;
        shot->Step();
        EXPECT_NEAR(shot->m_vel.x, c.after.x, 1e-5f);
        EXPECT_NEAR(shot->m_vel.y, c.after.y, 1e-5f);
    }
}

TEST_F(HomingTest, FinisherComesDownOntoItsTargetAndThrowsItUp)
{
    TargetChara* target = m_world->Join(new TargetChara(500.0f, 300.0f));
    CHomingShot* shot = m_world->Join(CHomingShot_CreateIgnoringWalls(nullptr, 100.0f, 300.0f, target));
    ASSERT_EQ(shot->m_finisher, 1);
    EXPECT_EQ(shot->m_flags & 0x10u, 0u); // terrain does not stop it
    float highest = 300.0f;
    const int32_t ticks = StepUntil(
        [&] {
            if (!m_world->IsActive(shot))
                return true;
            highest = std::min(highest, shot->m_pos.y);
            EXPECT_TRUE(target->actions.empty());
            return false;
        },
        100);
    // 58 more steps along the path, then the end.
    EXPECT_GE(ticks, 58);
    EXPECT_LE(ticks, 61);
    EXPECT_LT(highest, 300.0f - 100.0f); // it came down from above
    ASSERT_EQ(target->actions, std::vector<int32_t>{ACT_DEAD});
    EXPECT_FLOAT_EQ(target->m_acc.y, 0.5f);
    EXPECT_LE(target->m_vel.y, -14.0f);
    EXPECT_EQ(CountActive<CBossDeadEffect>(), 1);
}

TEST_F(HomingTest, HomingShotFliesOnPastTheEndOfItsPath)
{
    TargetChara* target = m_world->Join(new TargetChara(300.0f, 300.0f));
    target->m_collGroup = 0; // out of reach of the shot's hits
    CHomingShot* shot = m_world->Join(CHomingShot_Create(nullptr, 100.0f, 300.0f, target));
    StepUntil([&] { return shot->m_path.step == 59; }, 100);
    const QVec2 last = shot->m_vel;
    m_world->Step();
    m_world->Step();
    ASSERT_TRUE(m_world->IsActive(shot));
    EXPECT_EQ(shot->m_path.step, 59);
    EXPECT_FLOAT_EQ(shot->m_vel.x, last.x);
    EXPECT_FLOAT_EQ(shot->m_vel.y, last.y);
    EXPECT_TRUE(target->actions.empty());
}

TEST_F(HomingTest, HomingLaserLeavesAtItsMirroredAngle)
{
    struct Case {
        int32_t facing;
        float angle;
        float expected;
    };
    for (const Case& c : {Case{1, 30.0f, 30.0f}, Case{-1, 30.0f, 150.0f}, Case{-1, -45.0f, -135.0f}}) {
        SCOPED_TRACE(c.facing * 1000 + static_cast<int32_t>(c.angle));
        Held<CHomingLaser> laser(CHomingLaser_CreateAt(nullptr, 300.0f, 240.0f, c.facing, c.angle, nullptr, 1.0f));
        EXPECT_NEAR(degrees_of(laser->m_path.startDir), c.expected, 1e-3f);
        // The first step of the path replaces the speed but keeps (nearly) the direction.
        EXPECT_NEAR(degrees_of(laser->m_vel), c.expected, 2.0f);
    }
}

TEST_F(HomingTest, HomingLaserHurtsOnceThenFadesWhileFlyingOn)
{
    TargetChara* target = m_world->Join(new TargetChara(400.0f, 240.0f));
    CHomingLaser* laser = m_world->Join(CHomingLaser_CreateAt(nullptr, 100.0f, 240.0f, 1, 0.0f, target, 1.5f));
    EXPECT_EQ(laser->m_path.targetId, target->m_id);
    const int32_t ticks = StepUntil([&] { return !target->damaged_by.empty(); }, 70);
    ASSERT_LT(ticks, 70);
    EXPECT_EQ(target->damaged_by[0].damage, 12); // 8 x 1.5
    EXPECT_EQ(target->damaged_by[0].attributes, 0x10);
    EXPECT_NE(laser->m_state, 0);
    EXPECT_EQ(laser->GetBox(nullptr, 1, 0), 0);

    // Its head flies on while it fades over "HomingLaserFadeoutTime" (5) frames; then it is gone,
    // having hurt only once.
    const QVec2 hit_at = laser->m_pos;
    m_world->Step();
    m_world->Step();
    EXPECT_GT(std::hypot(laser->m_pos.x - hit_at.x, laser->m_pos.y - hit_at.y), 1.0f);
    EXPECT_LT(laser->m_alpha.m_current, 1.0f);
    const int32_t fade = StepUntil([&] { return !m_world->IsActive(laser); }, 20);
    EXPECT_GE(fade, 3);
    EXPECT_LE(fade, 6);
    EXPECT_EQ(target->damaged_by.size(), 1u);
}

// Flying on without a hit, a homing laser stays harmful until its time-out has counted down,
// then fades over "HomingLaserFadeoutTime" (5) frames and is gone; without a time-out it fades
// from its second step, and so does one that is out of the view widened by 100 pixels.
TEST_F(HomingTest, HomingLaserFadesWhenItsTimeOutRunsOut)
{
    struct Case {
        int32_t timeout;
        int32_t fadingFrom; // the step after which it no longer hurts
        int32_t killedAt;   // the step that kills it
        float x = 300.0f;   // where it is held
    };
    for (const Case& c : {Case{90, 91, 99}, Case{3, 4, 12}, Case{0, 1, 9}, Case{90, 1, 9, 800.0f}}) {
        SCOPED_TRACE(testing::Message() << c.timeout << " at x " << c.x);
        // Without a target its head keeps to the view's middle here: only the time-out ends it.
        Held<CHomingLaser> laser(CHomingLaser_CreateAt(nullptr, c.x, 240.0f, 1, 0.0f, nullptr, 1.0f));
        laser->m_timeout = c.timeout;
        int32_t step = 0;
        while (step < 200 && !tslChara_IsKilled(laser.chara)) {
            ++step;
            laser->Step();
            laser->m_pos = {c.x, 240.0f};
            if (step < c.fadingFrom) {
                ASSERT_EQ(laser->GetBox(nullptr, 1, 0), 1) << step;
                ASSERT_FLOAT_EQ(laser->m_alpha.m_current, 1.0f) << step;
            } else {
                ASSERT_EQ(laser->GetBox(nullptr, 1, 0), 0) << step;
            }
            if (step == c.fadingFrom + 3) {
                EXPECT_LT(laser->m_alpha.m_current, 1.0f);
                EXPECT_GT(laser->m_alpha.m_current, 0.0f);
            }
        }
        EXPECT_EQ(step, c.killedAt);
    }
}

// A fade-out time of one frame is a fade of one frame: the step that starts the fade leaves it
// shown in full, and it goes three steps later.
TEST_F(HomingTest, AHomingLaserFadingOverOneFrameIsShownUntilThatFrame)
{
    ASSERT_EQ(luaL_dostring(g_shotTable->state(), "HomingLaserFadeoutTime = 1"), 0);
    Held<CHomingLaser> laser(CHomingLaser_CreateAt(nullptr, 300.0f, 240.0f, 1, 0.0f, nullptr, 1.0f));
    laser->m_timeout = 0;
    std::vector<float> alphas;
    for (int32_t step = 0; step < 10 && !tslChara_IsKilled(laser.chara); ++step) {
        laser->Step();
        laser->m_pos = {300.0f, 240.0f};
        alphas.push_back(laser->m_alpha.m_current);
    }
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f, 0.0f}));
}

// Game flag 24 multiplies the damage of the current player's homing lasers and laser by ten,
// and nobody else's: not the partner's, not an ownerless one's.
TEST_F(HomingPlayerTest, GameFlag24MultipliesOnlyTheCurrentPlayersLasersByTen)
{
    WriteKit();
    tslCBasicPlayer* nao = m_world->Join(new tslCBasicPlayer(0));
    tslCBasicPlayer* rie = m_world->Join(new tslCBasicPlayer(1));
    enum Owner { kPlayer, kPartner, kNone };
    struct Case {
        int32_t flag;
        Owner owner;
        bool beam; // the laser, else a homing laser
        int32_t damage;
    };
    // "HomingLaserAttack" 8 with the factor 1.5 gives 12; "LaserAttack" 3.
    const Case cases[] = {
        {0, kPlayer, false, 12}, {1, kPlayer, false, 120}, {1, kPartner, false, 12}, {1, kNone, false, 12},
        {0, kPlayer, true, 3},   {1, kPlayer, true, 30},   {1, kPartner, true, 3},   {1, kNone, true, 3},
    };
    g_player = nao;
    g_partner = rie;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << " owner " << c.owner
                                        << (c.beam ? " laser" : " homing"));
        tslGameFlags[24] = c.flag;
        tslCChara* owner = c.owner == kPlayer ? nao : c.owner == kPartner ? rie : nullptr;
        Held<tslCChara> attack(c.beam ? static_cast<tslCChara*>(CLaser_CreateAt(owner, 1, 100.0f, 240.0f, 0.0f))
                                      : CHomingLaser_CreateAt(owner, 100.0f, 240.0f, 1, 0.0f, nullptr, 1.5f));
        tslHitRecord hit;
        attack->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, c.damage);
        EXPECT_EQ(hit.attributes, 0x10);
    }
    tslGameFlags[24] = 0;
    g_player = nullptr;
    g_partner = nullptr;
}

TEST_F(HomingTest, HomingLaserRibbonKeepsItsNewestPointsUpToItsLength)
{
    struct Case {
        int32_t maxVertices;
        size_t kept;
    };
    for (const Case& c : {Case{6, 6}, Case{5, 6}, Case{2, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.maxVertices);
        Held<CHomingLaser> laser(CHomingLaser_CreateAt(nullptr, 300.0f, 240.0f, 1, 0.0f, nullptr, 1.0f));
        laser->m_maxVertices = c.maxVertices;
        laser->m_vertices.clear();
        for (int32_t i = 0; i < 10; ++i) {
            laser->m_pos.x += 10.0f;
            laser->Step();
        }
        ASSERT_EQ(laser->m_vertices.size(), c.kept);
        if (c.kept == 0)
            continue;
        // The newest pair straddles the head across its (mostly rightward) flight, 12 pixels apart.
        const QVec2 a = laser->m_vertices[0];
        const QVec2 b = laser->m_vertices[1];
        EXPECT_NEAR((a.x + b.x) * 0.5f, laser->m_pos.x, 1e-3f);
        EXPECT_NEAR((a.y + b.y) * 0.5f, laser->m_pos.y, 1e-3f);
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), 12.0f, 1e-3f);
        EXPECT_GT(a.y, b.y); // a lies to the right of the flight, b to the left
        // A head that stands still adds nothing.
        laser->m_vel = {1.0f, 0.0f};
        const std::vector<QVec2> before = laser->m_vertices;
        laser->m_path.targetId = 0;
        laser->Step();
        EXPECT_EQ(laser->m_vertices.size(), before.size());
        EXPECT_FLOAT_EQ(laser->m_vertices[0].x, before[0].x);
    }
}

TEST_F(HomingTest, LaserLeavesAtItsMirroredAngleToTheFirstTerrain)
{
    m_world.reset();
    // A wall facing the beam, crossing y = 240 at x = 200.
    m_world = std::make_unique<TestWorld>(std::vector<QMapLine>{{205, 480, 195, 0}});
    struct Case {
        const char* name;
        int32_t facing;
        float angle;
        float x;
        float direction;
        float length;
        int32_t boxes;
    };
    const Case cases[] = {
        {"left at 30", -1, 30.0f, 100.0f, 150.0f, 640.0f, 20},
        {"right at 30", 1, 30.0f, 300.0f, 30.0f, 640.0f, 20},
        {"wall ahead", 1, 0.0f, 100.0f, 0.0f, 100.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<CLaser> laser(CLaser_CreateAt(nullptr, c.facing, c.x, 240.0f, c.angle));
        const QVec2 beam{laser->m_beamEnd.x - laser->m_beamStart.x, laser->m_beamEnd.y - laser->m_beamStart.y};
        EXPECT_NEAR(degrees_of(beam), c.direction, 1e-3f);
        EXPECT_NEAR(laser->m_length, c.length, 1e-3f);
        int32_t boxes = 0;
        while (boxes < 100 && laser->GetBox(nullptr, 1, boxes))
            ++boxes;
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(laser->GetBox(nullptr, 0, 0), 0);
        EXPECT_FLOAT_EQ(laser->m_drawEnd.x, laser->m_beamEnd.x); // snapped at creation
    }
}

TEST_F(HomingTest, LaserBoxesStep32AcrossAnd48Down)
{
    Held<CLaser> laser(CLaser_CreateAt(nullptr, 1, 100.0f, 100.0f, 90.0f));
    QRect box{};
    ASSERT_TRUE(laser->GetBox(&box, 1, 2));
    EXPECT_EQ(box.left, -16);
    EXPECT_EQ(box.top, 48);
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(box.bottom, 144);
    laser->SetParam(tslLaser_ParamAngle, 0.0f);
    ASSERT_TRUE(laser->GetBox(&box, 1, 2));
    EXPECT_EQ(box.left, 48);
    EXPECT_EQ(box.top, -48);
}

TEST_F(HomingTest, LaserEndsWhenToldOrWhenItsTimeRunsOut)
{
    struct Case {
        const char* name;
        bool told;
        int32_t facing;
        float angle;
        float direction;  // degrees, on the screen
        int32_t killedAt; // the step that kills it
    };
    const Case cases[] = {
        {"told ACT_DEAD", true, -1, 30.0f, 150.0f, 12},
        {"never told", false, 1, -20.0f, -20.0f, 193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_world->m_manager.Clear();
        Held<CLaser> laser(CLaser_CreateAt(nullptr, c.facing, 300.0f, 240.0f, c.angle));
        laser->SetAction(ACT_STAND); // ignored
        EXPECT_EQ(laser->m_state, 0);
        if (c.told)
            laser->SetAction(ACT_DEAD);
        for (int32_t step = 1; step < c.killedAt; ++step) {
            laser->Step();
            ASSERT_FALSE(tslChara_IsKilled(laser.chara)) << step;
            if (!c.told && step == 120) {
                EXPECT_LT(laser->GetAlpha(), 255); // fading over its last 90 frames
                EXPECT_GT(laser->GetAlpha(), 0);
                EXPECT_TRUE(laser->GetBox(nullptr, 1, 0));
            }
        }
        laser->Step();
        EXPECT_TRUE(tslChara_IsKilled(laser.chara));
        EXPECT_EQ(laser->GetAlpha(), 0);
        // Its end threw two bursts of three sparks along the beam, at the laser: the first at 10
        // to 50 percent of 10 pixels a frame, the second of 20.
        m_world->m_manager.FlushPending();
        int32_t sparks = 0;
        for (tslCChara* chara : m_world->m_manager.m_active) {
            if (!dynamic_cast<CShotEffect*>(chara))
                continue;
            SCOPED_TRACE(sparks);
            const float burst_speed = sparks < 3 ? 10.0f : 20.0f;
            ++sparks;
            EXPECT_FLOAT_EQ(chara->m_pos.x, 300.0f);
            EXPECT_FLOAT_EQ(chara->m_pos.y, 240.0f);
            EXPECT_NEAR(degrees_of(chara->m_vel), c.direction, 1e-3f);
            const float share = std::hypot(chara->m_vel.x, chara->m_vel.y) / burst_speed;
            EXPECT_GE(share, 0.1f - 1e-5f);
            EXPECT_LE(share, 0.5f + 1e-5f);
        }
        EXPECT_EQ(sparks, 6);
    }
}

TEST_F(HomingTest, LaserReadsItsColoursAsUnsignedValues)
{
    Held<CLaser> laser(CLaser_CreateAt(nullptr, 1, 100.0f, 240.0f, 0.0f));
    EXPECT_EQ(laser->m_colorMain, 0xFF80E0FFu);
    EXPECT_EQ(laser->m_colorAfterimage, 0xFF2040FFu);
    EXPECT_EQ(laser->m_damage, 3);
}

// A shot table that lacks the beam's colours (a damaged or older file) leaves them at 0, so the
// beam's lines draw nothing instead of drawing white.
TEST_F(HomingTest, LaserColoursMissingFromTheTableAreZero)
{
    qref_release(g_shotTable);
    g_shotTable = QLua::create(lua_test::open_text("LaserAttack = 3\n"), "shot.lua");
    Held<CLaser> laser(CLaser_CreateAt(nullptr, 1, 100.0f, 240.0f, 0.0f));
    EXPECT_EQ(laser->m_colorMain, 0u);
    EXPECT_EQ(laser->m_colorAfterimage, 0u);
    EXPECT_EQ(laser->m_damage, 3);
}

TEST_F(HomingDrawTest, HomingLaserRibbonDrawsOneQuadPerPairAfterTheFirst)
{
    struct Case {
        int32_t maxVertices; // when drawn
        uint64_t quads;
    };
    // A ribbon of six points; its drawn length set afterwards. A length of 2 or less has no
    // shading to give its quads: nothing is drawn.
    for (const Case& c : {Case{6, 2}, Case{3, 2}, Case{2, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.maxVertices);
        Held<CHomingLaser> laser(CHomingLaser_CreateAt(nullptr, 300.0f, 240.0f, 1, 0.0f, nullptr, 1.0f));
        for (int32_t i = 0; i < 4; ++i) {
            laser->m_pos.x += 10.0f;
            laser->Step();
        }
        ASSERT_EQ(laser->m_vertices.size(), 6u);
        laser->m_maxVertices = c.maxVertices;
        const uint64_t before = qvideo_draw_calls();
        laser->Draw();
        EXPECT_EQ(qvideo_draw_calls() - before, c.quads);
    }
}

// Pages of one white a_w x a_h picture each, its origin at (a_ox, a_oy).
datakit::QedgDoc white_pages(int32_t a_pages, uint32_t a_w, uint32_t a_h, int32_t a_ox, int32_t a_oy)
{
    datakit::QedgDoc doc;
    for (int32_t i = 0; i < a_pages; ++i) {
        datakit::QedgPage page;
        page.width = a_w;
        page.height = a_h;
        datakit::QedgLayer layer;
        layer.name = "art";
        layer.image = datakit::img1_solid(a_w, a_h, 0xFFFFFF);
        layer.image.origin_x = a_ox;
        layer.image.origin_y = a_oy;
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return doc;
}

// The homing shot is drawn tinted blue-white, half as large again and turned so that its art
// trails opposite its flight; the finisher is drawn in its own art, white, at twice the size and
// unturned.
TEST_F(HomingDrawTest, HomingShotTrailsItsFlightTintedAndTheFinisherIsWhiteAtTwice)
{
    // The shot's art (page 6): a 16 x 4 bar reaching right from its origin. The finisher's (page
    // 1 of its animation): an 8 x 8 square about its origin.
    write({{effects_test::shared_file(3), datakit::qedg_file(white_pages(7, 16, 4, 0, 2)), false},
           {effects_test::shared_file(8), datakit::qedg_file(white_pages(2, 8, 8, 4, 4)), false}});
    tslEdgeRes_Clear();
    qvideo_set_screen(640, 480);
    constexpr uint32_t kTint = 0xB4B4FF;
    struct Probe {
        int32_t dx, dy;
        uint32_t rgb; // 0: unlit
    };
    struct Case {
        const char* name;
        bool finisher;
        QVec2 velocity;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"flying right", false, {4.0f, 0.0f}, {{-22, 0, kTint}, {-2, 2, kTint}, {4, 0, 0}, {-26, 0, 0}, {-12, 4, 0}}},
        {"flying down", false, {0.0f, 4.0f}, {{0, -22, kTint}, {2, -2, kTint}, {0, 4, 0}, {0, -26, 0}, {-22, 0, 0}}},
        {"finisher", true, {4.0f, 0.0f}, {{-7, -7, 0xFFFFFF}, {7, 7, 0xFFFFFF}, {-10, 0, 0}, {0, 10, 0}}},
    };
    BoxChara target;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(0xFF000000);
        Held<CHomingShot> shot(c.finisher ? CHomingShot_CreateIgnoringWalls(nullptr, 320.0f, 240.0f, &target)
                                          : CHomingShot_Create(nullptr, 320.0f, 240.0f, nullptr));
        ASSERT_EQ(shot->m_finisher, c.finisher ? 1 : 0);
        shot->m_vel = c.velocity;
        g_world_stack->push();
        qvideo_translate(shot->m_pos.x, shot->m_pos.y, 0.0f);
        shot->Draw();
        qvideo_pop_world();
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixel(320 + p.dx, 240 + p.dy) & 0xFFFFFFu, p.rgb) << p.dx << ", " << p.dy;
    }
    g_color = 0xFFFFFFFFu;
}

// A beam that is not swinging (its drawn beam within 2 pixels of the true one) is drawn as one
// band 6 pixels wide centred on it, across its direction: rows (or columns) 3 pixels either side,
// shaded from the trailing colour ("LaserColorZanz", 0x2040FF) on its left-hand edge to the
// leading one ("LaserColorMain", 0x80E0FF) on its right-hand edge, as seen along the beam.
TEST_F(HomingDrawTest, ASteadyBeamIsABandSixPixelsWide)
{
    qvideo_set_screen(640, 480);
    struct Case {
        const char* name;
        float x, y, angle;
        float moved; // the muzzle moved across the beam before the step
        QVec2 along; // a point on the beam, away from its start
        QVec2 across; // a unit step across it
        bool trailBefore; // the trailing edge lies at the negative offsets
    };
    const Case cases[] = {
        {"right", 100.0f, 300.0f, 0.0f, 0.0f, {200.0f, 300.0f}, {0.0f, 1.0f}, true},
        {"down", 320.0f, 100.0f, 90.0f, 0.0f, {320.0f, 200.0f}, {1.0f, 0.0f}, false},
        {"right, lagging 1.6 pixels", 100.0f, 300.0f, 0.0f, 2.0f, {200.0f, 302.0f}, {0.0f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(0xFF000000);
        Held<CLaser> beam(CLaser_CreateAt(nullptr, 1, c.x, c.y, c.angle));
        if (c.moved != 0.0f) {
            beam->m_pos.y += c.moved;
            beam->Step();
        }
        g_world_stack->push();
        qvideo_translate(beam->m_pos.x, beam->m_pos.y, 0.0f);
        beam->Draw();
        qvideo_pop_world();
        // Pixel centres lie half a pixel in: the band from -3 to +3 covers offsets -3 to 2.
        auto at = [&](int32_t a_offset) {
            return pixel(static_cast<int32_t>(c.along.x + c.across.x * static_cast<float>(a_offset)),
                         static_cast<int32_t>(c.along.y + c.across.y * static_cast<float>(a_offset)))
                   & 0xFFFFFFu;
        };
        for (const int32_t offset : {-4, -3, 2, 3}) {
            const bool lit = offset >= -3 && offset <= 2;
            EXPECT_EQ(at(offset) != 0, lit) << offset;
        }
        // Red: 0x20 on the trailing edge, 0x80 on the leading one.
        const uint32_t red_before = at(-3) >> 16;
        const uint32_t red_after = at(2) >> 16;
        EXPECT_EQ(red_before < red_after, c.trailBefore) << std::hex << red_before << " " << red_after;
    }
}

// Turned round while it fires (the muzzle rising 10 pixels), the beam's drawn and true directions
// lie half a turn apart: it is drawn between its drawn and true lines only, without a fan sweeping
// through the half turn between them.
TEST_F(HomingDrawTest, ABeamTurnedRoundDrawsNoFan)
{
    qvideo_set_screen(640, 480);
    fill(0xFF000000);
    Held<CLaser> beam(CLaser_CreateAt(nullptr, 1, 320.0f, 300.0f, 0.0f));
    beam->SetDirection(-1);
    beam->m_pos.y -= 10.0f;
    beam->Step();
    ASSERT_GT(std::fabs(beam->m_drawStart.y - beam->m_beamStart.y), 2.0f) << "drawn as a swing";
    g_world_stack->push();
    qvideo_translate(beam->m_pos.x, beam->m_pos.y, 0.0f);
    beam->Draw();
    qvideo_pop_world();
    int32_t on_line = 0;
    int32_t off_line = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            if ((pixel(x, y) & 0xFFFFFFu) != 0)
                ++(y >= 287 && y <= 300 ? on_line : off_line);
    EXPECT_GT(on_line, 300);
    EXPECT_EQ(off_line, 0);
}

TEST_F(HomingDrawTest, SwingingBeamAcrossTheSeamFansOutOnItsOwnSide)
{
    qvideo_set_screen(640, 480);
    struct Case {
        const char* name;
        float from, to; // degrees
        float drop;     // of the muzzle
    };
    // A beam pointing left, swung across 180 degrees while its muzzle moves: from above the seam
    // to below it (the drawn beam at about 177, the true one at -172) and back the other way.
    const Case cases[] = {
        {"downward across the seam", 174.0f, 188.0f, 12.0f},
        {"upward across the seam", 186.0f, 172.0f, -12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(0xFF000000);
        Held<CLaser> beam(CLaser_CreateAt(nullptr, 1, 500.0f, 300.0f, c.from));
        beam->SetParam(tslLaser_ParamAngle, c.to * kRad);
        beam->m_pos.y += c.drop;
        beam->Step();
        g_world_stack->push();
        qvideo_translate(beam->m_pos.x, beam->m_pos.y, 0.0f);
        beam->Draw();
        qvideo_pop_world();

        int32_t lit_left = 0;
        int32_t lit_right = 0;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if ((pixel(x, y) & 0xFFFFFFu) != 0)
                    ++(x < 500 ? lit_left : lit_right);
        EXPECT_GT(lit_left, 1000);
        EXPECT_EQ(lit_right, 0);
    }
}

} // namespace

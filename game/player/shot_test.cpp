/*
 * Tests the player's shots from their creation out of a small script table to their death,
 * together with the effects they leave and their reflection. The fixture loads the table, and a
 * test that needs moving characters builds a world, joins shots to it through Fire and steps it
 * frame by frame. Fire also keeps a reference, so a shot can be examined after the world has let
 * it go. Other tests create shots directly, read their fields and release them without a joining
 * step. The shot table, the current player and the game flags are globals the tests write to, so
 * the order of set-up and clean-up matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/script/lua_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/player/basic_player.h"
#include "game/player/gun.h"
#include "game/player/player_test_support.h"
#include "game/player/shot.h"
#include "game/player/shot_reflect.h"
#include "game/stage/world_test_support.h"

namespace {

// A gun that fires nothing by itself: what the shots read of a gun (muzzle, angle, facing, owner).
class BareGun : public tslCGun {
public:
    // Starts without an owner; a test that wants one sets m_owner afterwards.
    BareGun()
        : tslCGun(nullptr, 0)
    {
    }
    void Reset() override {}
    // Does nothing, so the muzzle, angle and facing a test writes stay as written.
    int32_t Update(const QKeyState&) override { return 0; }
    void Release() override {}
};

using lua_test::ReportWatch;

// Every key the straight shots read; the tests take keys out of it.
const std::vector<std::pair<std::string, std::string>> kTable = {
    {"MaxTime", "30"},
    {"StdShotSpeed", "10.0"},
    {"StdShotImageScaling", "1.0"},
    {"StdShotAttack", "6"},
    {"ChargeShotSpeed", "4.0"},
    {"ChargeShotImageScaling", "2.0"},
    {"ChargeShotAttackMin", "10"},
    {"ChargeShotAttackMax", "31"},
    {"WideShotSpeed", "8.0"},
    {"WideShotImageScaling", "1.25"},
    {"WideShotAttack", "5"},
    {"WideChageShotSpeed", "16.0"},
    {"WideChargeShotImageScaling", "1.5"},
    {"WideChageShotAttackMin", "100"},
    {"WideChageShotAttackMax", "200"},
    {"RapidShotSpeed", "12.0"},
    {"RapidShotImageScaling", "0.5"},
    {"RapidShotAttack", "3"},
    {"DisapperNumSparks", "2"},
    {"AttackNumSparks", "0"},
    {"MuzzleAttackRect", "{-8, -6, 24, 12}"},
};

// Builds the script text, one assignment to a line, leaving out the named key. Tests append
// further lines to change a value, which works because a later Lua assignment to the same global
// replaces the earlier one.
std::string table_text(const std::string& a_without = "")
{
    std::string text;
    for (const auto& [key, value] : kTable)
        if (key != a_without)
            text += key + " = " + value + "\n";
    return text;
}

// An array lets one EXPECT_EQ compare all four edges and print them on failure.
std::array<int32_t, 4> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

// Searches the pending list as well as the active one, so an effect queued during the last step is
// found before it becomes active. The cast picks out the wanted class and those derived from it.
template <class T>
std::vector<T*> all_of(const tslCharaManager& a_manager)
{
    std::vector<T*> found;
    for (const std::vector<tslCChara*>* list : {&a_manager.m_active, &a_manager.m_pending})
        for (tslCChara* c : *list)
            if (T* t = dynamic_cast<T*>(c))
                found.push_back(t);
    return found;
}

// A data tree with the shared animations, the shot table, a world (manager, map, camera at
// (320, 240), so the view is 0..640 x 0..480) and a player character the shots may belong to.
class ShotTest : public player_test::PlayerVideoFixture {
protected:
    // The base fixture comes first because the kit is written into what it prepares.
    void SetUp() override
    {
        player_test::PlayerVideoFixture::SetUp();
        WriteKit();
        LoadTable(table_text());
    }
    // The world goes before the table and before the base fixture, whose data its characters may
    // still use.
    void TearDown() override
    {
        m_world.reset();
        qref_release(g_shotTable);
        player_test::PlayerVideoFixture::TearDown();
    }

    void LoadTable(const std::string& a_text)
    {
        // Drops the table from SetUp or from an earlier case, so a test may load as often as it
        // likes.
        qref_release(g_shotTable);
        g_shotTable = QLua::create(lua_test::open_text(a_text, "shot.lua"), "shot.lua");
    }
    TestWorld& World(const std::vector<QMapLine>& a_lines = {})
    {
        // The references held by the test are given up before the world their shots joined is
        // taken down.
        m_held.clear();
        m_world.reset(); // its end clears the globals the next one sets
        m_world = std::make_unique<TestWorld>(a_lines);
        return *m_world;
    }
    // Joins the shot to the world and keeps a reference for the test to look at it after death.
    template <class T>
    T* Fire(T* a_shot)
    {
        // This reference is the test's own, on top of the one the shot was created with.
        a_shot->addref();
        // The deleter releases and does not delete, since the characters are reference counted.
        m_held.emplace_back(a_shot, [](tslCChara* c) { c->release(); });
        return m_world->Join(a_shot);
    }

    std::unique_ptr<TestWorld> m_world;
    // Filled by Fire and emptied when the next world is built.
    std::vector<std::unique_ptr<tslCChara, void (*)(tslCChara*)>> m_held;
};

// Runs each kind through its creator and compares every setting with a table row. The ratios
// include values below 0 and above 1, where the damage is clamped and the charge is not.
TEST_F(ShotTest, EachStraightShotIsMadeAtTheMuzzleWithItsKindsSettings)
{
    World();
    tslCChara owner;
    owner.m_pos = {100.0f, 200.0f};
    // Group 2 differs from the player side's 1, so the test can tell an inherited side from a
    // fixed one.
    owner.m_collGroup = 2;
    BareGun gun; // no owner: the shots leave from the muzzle offset itself
    gun.m_muzzleX = 10.0f;
    gun.m_muzzleY = -5.0f;

    struct Case {
        const char* name;
        float degrees;
        int32_t facing;
        float ratio;
        // Here full is the expected answer of GetParam(100), which turns to 1 at a charge of 100.
        int32_t page, group, damage, attr, charge, full, pierce, clouds;
        uint32_t flags;
        float speed, scale;
        QRect attack, body;
    };
    const QRect none{0, 0, 0, 0};
    // The flags differ by 0x10, the terrain bit that charged shots lack. The wide charged damage
    // is 100 + (200 - 100) * 0.25 = 125.
    const Case cases[] = {
        {"normal", 30.0f, -1, 0.0f, 0, 2, 6, 0x4, 0, 0, 0, 0, 0x4012, 10.0f, 1.0f, {-16, -16, 16, 16}, {-4, -4, 4, 4}},
        {"charged", 0.0f, 1, 0.5f, 1, 1, 20, 0x24, 50, 0, 1, 1, 0x4002, 4.0f, 2.0f, {-16, -16, 16, 16}, none},
        {"charged", -90.0f, 1, 1.0f, 1, 1, 31, 0x24, 100, 1, 1, 1, 0x4002, 4.0f, 2.0f, {-16, -16, 16, 16}, none},
        {"charged", 0.0f, 1, 1.3f, 1, 1, 31, 0x24, 130, 1, 1, 1, 0x4002, 4.0f, 2.0f, {-16, -16, 16, 16}, none},
        {"charged", 0.0f, -1, -0.5f, 1, 1, 10, 0x24, -50, 0, 1, 1, 0x4002, 4.0f, 2.0f, {-16, -16, 16, 16}, none},
        {"wide", 45.0f, 1, 0.0f, 2, 1, 5, 0x4, 0, 0, 0, 0, 0x4012, 8.0f, 1.25f, {-48, -48, 48, 48}, {-16, -16, 16, 16}},
        {"wide charged", 0.0f, -1, 0.25f, 3, 1, 125, 0x24, 25, 0, 1, 1, 0x4002, 16.0f, 1.5f, {-16, -96, 16, 96}, none},
        {"rapid", 180.0f, 1, 0.0f, 4, 1, 3, 0x4, 0, 0, 0, 0, 0x4012, 12.0f, 0.5f, {-16, -16, 16, 16}, {-4, -4, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.degrees) + " ratio " + std::to_string(c.ratio));
        gun.m_angle = c.degrees;
        gun.m_facing = c.facing;
        const std::string name = c.name;
        // The normal shot (made at a point, for its owner) joins its owner's side, group 2 here;
        // the others always join the player side.
        tslCShot* shot = nullptr;
        if (name == "normal") {
            // Five times the facing shows that only its sign counts; the shot must still report
            // -1.
            shot = tslShot_CreateNormalAt(&owner, 110.0f, 195.0f, c.facing * 5, c.degrees);
        } else if (name == "charged") {
            shot = CNormalChargeShot_Create(&gun, c.ratio);
        } else if (name == "wide") {
            shot = CWideShot_Create(&gun);
        } else if (name == "wide charged") {
            shot = CWideChageShot_Create(&gun, c.ratio);
        } else {
            shot = CRapidShot_Create(&gun);
        }
        ASSERT_NE(shot, nullptr);
        // The expected point is the explicit one for the normal shot and the bare muzzle offset
        // for the others, as the gun has no owner.
        const float x = name == "normal" ? 110.0f : 10.0f;
        const float y = name == "normal" ? 195.0f : -5.0f;
        EXPECT_EQ(shot->m_pos.x, x);
        EXPECT_EQ(shot->m_pos.y, y);
        EXPECT_EQ(shot->m_ownerId, name == "normal" ? owner.m_id : 0);
        EXPECT_EQ(shot->GetParam(60), name == "normal" ? static_cast<float>(owner.m_id) : 0.0f);
        EXPECT_EQ(shot->m_baseY, name == "normal" ? 200.0f : 0.0f);
        EXPECT_EQ(shot->m_anim->m_page_index, c.page);
        EXPECT_EQ(shot->m_type, 3);
        EXPECT_EQ(shot->m_collGroup, c.group);
        EXPECT_EQ(shot->m_updateGroup, 1);
        EXPECT_EQ(shot->m_drawLayer, 22);
        EXPECT_EQ(shot->m_facing, c.facing);
        EXPECT_EQ(shot->m_flags, c.flags);
        // Written like the conversion in Launch, so both round the same way.
        const float radians = static_cast<float>(c.degrees * 3.14159 / 180.0);
        EXPECT_FLOAT_EQ(shot->m_angle, radians);
        EXPECT_NEAR(shot->m_vel.x, c.speed * std::cos(radians) * static_cast<float>(c.facing), 1e-5f);
        EXPECT_NEAR(shot->m_vel.y, c.speed * std::sin(radians), 1e-5f);
        EXPECT_EQ(shot->m_scale, c.scale);
        EXPECT_EQ(shot->m_lifeLeft, 30);
        EXPECT_EQ(shot->m_damage, c.damage);
        EXPECT_EQ(shot->m_attr, c.attr);
        EXPECT_EQ(shot->m_charge, c.charge);
        EXPECT_EQ(shot->GetParam(100), static_cast<float>(c.full));
        EXPECT_EQ(shot->m_pierce, c.pierce);
        EXPECT_EQ(shot->m_clouds, c.clouds);
        // Only shots that leave clouds place the cursor; for the others it stays 0.
        EXPECT_EQ(shot->m_cloudX, c.clouds ? x : 0.0f);
        QRect box{};
        EXPECT_TRUE(shot->GetBox(&box, TSL_BOX_ATTACK, 0));
        EXPECT_EQ(edges(box), edges(c.attack));
        EXPECT_TRUE(shot->GetBox(&box, TSL_BOX_BODY, 0));
        EXPECT_EQ(edges(box), edges(c.body));
        // A null rectangle must still be answered with yes.
        EXPECT_TRUE(shot->GetBox(nullptr, TSL_BOX_ATTACK, 0));
        EXPECT_FALSE(shot->GetBox(&box, TSL_BOX_ATTACK, 1));
        EXPECT_FALSE(shot->GetBox(&box, TSL_BOX_DAMAGE, 0));
        EXPECT_FALSE(shot->GetBox(&box, TSL_BOX_SENSOR, 0));
        // The shot never joined a world, so this gives up the creator's reference.
        shot->release();
    }
}

// With the owner at (200, 300) and the muzzle at (-12, 4) the shot starts at (188, 304); without
// an owner it starts at the muzzle offset alone.
TEST_F(ShotTest, TheCreatorsFireFromTheOwnersPositionPlusTheMuzzle)
{
    World();
    tslCBasicPlayer* nao = new tslCBasicPlayer(0);
    nao->m_pos = {200.0f, 300.0f};
    nao->m_collGroup = 1;
    BareGun gun;
    gun.m_muzzleX = -12.0f;
    gun.m_muzzleY = 4.0f;
    gun.m_facing = -1;
    // The casts give both list elements one pointer type, which the loop needs to deduce the list.
    for (tslCPlayer* owner : {static_cast<tslCPlayer*>(nao), static_cast<tslCPlayer*>(nullptr)}) {
        SCOPED_TRACE(owner ? "owner" : "none");
        gun.m_owner = owner;
        CNormalShot* shot = CNormalShot_Create(&gun);
        EXPECT_EQ(shot->m_pos.x, owner ? 188.0f : -12.0f);
        EXPECT_EQ(shot->m_pos.y, owner ? 304.0f : 4.0f);
        EXPECT_EQ(shot->m_baseY, owner ? 300.0f : 0.0f);
        EXPECT_EQ(shot->m_ownerId, owner ? nao->m_id : 0);
        EXPECT_EQ(shot->m_collGroup, 1); // the owner's side, or the player side without one
        // Speed 10 with facing -1 and the gun's angle left untouched.
        EXPECT_EQ(shot->m_vel.x, -10.0f);
        shot->release();
    }
    // The gun still points at this player in neither case now, as the last round set its owner to
    // null.
    nao->release();
}

// Leaves out one key at a time and expects a single report for it, while the other values still
// read normally.
TEST_F(ShotTest, AMissingKeyIsReportedWithItsTypesCodeAndReadsZero)
{
    World();
    struct Case {
        const char* key;
        const char* report;
    };
    const Case cases[] = {
        {"StdShotSpeed", "qis13: [shot.lua] 'StdShotSpeed'\n"},
        {"MaxTime", "qis10: [shot.lua] 'MaxTime'\n"},
        {"StdShotAttack", "qis10: [shot.lua] 'StdShotAttack'\n"},
        {"MuzzleAttackRect", "qis14: [shot.lua] 'MuzzleAttackRect'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        LoadTable(table_text(c.key));
        // Created after the table is loaded, so it counts just the reports from making the shot
        // and reading the rectangle.
        ReportWatch reports;
        CNormalShot* shot = tslShot_CreateNormalAt(nullptr, 50.0f, 50.0f, 1, 0.0f);
        // Filled with other numbers first, to prove that a missing key writes zeros and does not
        // leave the rectangle alone.
        QRect rect{1, 2, 3, 4};
        tslShot_GetMuzzleAttackRect(&rect);
        EXPECT_EQ(reports.count(), 1);
        EXPECT_EQ(reports.last(), c.report);
        const std::string key = c.key;
        // A missing speed makes a shot that stands still; a missing life makes one that its first
        // step kills.
        EXPECT_EQ(shot->m_vel.x, key == "StdShotSpeed" ? 0.0f : 10.0f);
        EXPECT_EQ(shot->m_lifeLeft, key == "MaxTime" ? 0 : 30);
        EXPECT_EQ(shot->m_damage, key == "StdShotAttack" ? 0 : 6);
        EXPECT_EQ(edges(rect), edges(key == "MuzzleAttackRect" ? QRect{0, 0, 0, 0} : QRect{-8, -6, 24, 12}));
        shot->release();
    }
}

// A shot speed beyond 1000 pixels a frame, either way, is reported with the file and the key, and
// the shot flies at the limit of its sign.
TEST_F(ShotTest, ASpeedBeyondTheLimitIsReportedAndHeld)
{
    World();
    BareGun gun;
    // Facing right at angle 0 makes the x velocity equal to the speed, sign included.
    gun.m_facing = 1;
    const struct {
        const char* key;
        const char* value;
        float speed;
        const char* report; // none when the speed is within the limit
    } cases[] = {
        {"StdShotSpeed", "1000", 1000.0f, nullptr},
        {"StdShotSpeed", "-1000", -1000.0f, nullptr},
        {"StdShotSpeed", "3e38", 1000.0f, "[shot.lua] 'StdShotSpeed' 3e+38 is beyond the limit 1000; 1000 is used\n"},
        {"StdShotSpeed", "-1e7", -1000.0f,
         "[shot.lua] 'StdShotSpeed' -1e+07 is beyond the limit 1000; -1000 is used\n"},
        {"RapidShotSpeed", "2e9", 1000.0f,
         "[shot.lua] 'RapidShotSpeed' 2e+09 is beyond the limit 1000; 1000 is used\n"},
        {"WideChageShotSpeed", "1001", 1000.0f,
         "[shot.lua] 'WideChageShotSpeed' 1001 is beyond the limit 1000; 1000 is used\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // The normal entry is left out and the case's value put in its place.
        LoadTable(table_text(c.key) + c.key + " = " + c.value + "\n");
        ReportWatch reports;
        const std::string key = c.key;
        // The casts bring the three classes to their common base, as the conditional needs one
        // type.
        tslCShot* shot = key == "StdShotSpeed" ? static_cast<tslCShot*>(tslShot_CreateNormalAt(nullptr, 50, 50, 1, 0))
                         : key == "RapidShotSpeed" ? static_cast<tslCShot*>(CRapidShot_Create(&gun))
                                                   : static_cast<tslCShot*>(CWideChageShot_Create(&gun, 0.0f));
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->m_vel.x, c.speed);
        // Exactly 1000 in either direction is still within the limit and must stay silent.
        EXPECT_EQ(reports.count(), c.report ? 1 : 0);
        if (c.report) {
            EXPECT_EQ(reports.last(), c.report);
        }
        shot->release();
    }
}

// Steps a shot up to its last living frame, checks that it lives, and then checks that it dies
// soon after.
TEST_F(ShotTest, AShotDiesWhenItsLifeRunsOutOrItLeavesTheWidenedView)
{
    struct Case {
        const char* name;
        float x, degrees;
        int32_t facing;
        // At 10 pixels a frame, 600 becomes 670 after 7 frames and 680 after 8, past 672. On the
        // left, 40 becomes -30 and then -40, past -32.
        int32_t frames_alive; // frames after which it is still alive; the next one kills it
    };
    // Life 30; speed 10. From x 600 rightward the view's edge 640 + 32 is passed after 8 frames.
    const Case cases[] = {
        {"life", 300.0f, 90.0f, 1, 30},
        {"right edge", 600.0f, 0.0f, 1, 7},
        {"left edge", 40.0f, 0.0f, -1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld& world = World();
        // The life case stands still, so only its frame count can end it.
        LoadTable(table_text() + "StdShotSpeed = " + (std::string(c.name) == "life" ? "0.0" : "10.0") + "\n");
        CNormalShot* shot = Fire(tslShot_CreateNormalAt(nullptr, c.x, 100.0f, c.facing, c.degrees));
        for (int32_t i = 0; i < c.frames_alive; ++i)
            world.Step();
        EXPECT_FALSE(tslChara_IsKilled(shot));
        // Two more steps keep the check independent of whether a frame moves the shot before or
        // after testing its position.
        world.Step();
        world.Step();
        EXPECT_TRUE(tslChara_IsKilled(shot));
    }
}

// Fires at walls on either side and at a floor, and looks for the hit effect at the crossing point
// and not at the shot's last position.
TEST_F(ShotTest, AShotVanishesWhereItsLastMoveCrossedTheWall)
{
    struct Case {
        const char* name;
        QMapLine wall;
        float x, y, degrees;
        int32_t facing;
        QVec2 at;
    };
    // For the floor, the shot falls 47 pixels from 253 to 300; at 45 degrees it also moves 47
    // across, from 150 to 197.
    const Case cases[] = {
        {"wall ahead", {200, 400, 200, 0}, 150.0f, 240.0f, 0.0f, 1, {200.0f, 240.0f}},
        {"wall behind", {100, 0, 100, 400}, 150.0f, 240.0f, 0.0f, -1, {100.0f, 240.0f}},
        {"floor below", {0, 300, 640, 300}, 150.0f, 253.0f, 45.0f, 1, {197.0f, 300.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld& world = World({c.wall});
        CNormalShot* shot = Fire(tslShot_CreateNormalAt(nullptr, c.x, c.y, c.facing, c.degrees));
        // The limit of 10 frames is enough for the farthest case, 47 pixels down at about 7 a
        // frame, and ends the loop if the shot never dies.
        for (int32_t i = 0; i < 10 && !tslChara_IsKilled(shot); ++i)
            world.Step();
        ASSERT_TRUE(tslChara_IsKilled(shot));
        const std::vector<CHitEffect*> flashes = all_of<CHitEffect>(world.m_manager);
        // One flash means that the collision was handled once.
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_NEAR(flashes[0]->m_pos.x, c.at.x, 0.01f);
        EXPECT_NEAR(flashes[0]->m_pos.y, c.at.y, 0.01f);
        EXPECT_EQ(all_of<CSpark>(world.m_manager).size(), 2u); // DisapperNumSparks
    }
}

// Places the shot inside a large enemy box and counts the damage records over five frames: five
// for the piercing shot, one for the plain one.
TEST_F(ShotTest, AChargedShotHitsInEveryFrameItOverlapsAnEnemyAndAPlainShotOnlyOnce)
{
    struct Case {
        const char* name;
        bool charged;
        size_t hits;
        bool alive;
    };
    const Case cases[] = {{"charged", true, 5, true}, {"plain", false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld& world = World();
        // Speed 1 keeps the shot inside the box for all five frames; it moves from 290 to at most
        // 295.
        LoadTable(table_text() + "StdShotSpeed = 1.0\nChargeShotSpeed = 1.0\n");
        BoxChara* enemy = world.Join(new BoxChara(2, 1));
        enemy->m_pos = {300.0f, 240.0f};
        enemy->boxes[TSL_BOX_DAMAGE] = {{-100, -100, 100, 100}};
        enemy->m_flags |= TSL_CHARA_DAMAGEABLE;
        BareGun gun;
        gun.m_muzzleX = 290.0f;
        gun.m_muzzleY = 240.0f;
        // The gun has no owner, so both shots join group 1 and oppose the enemy's group 2.
        tslCShot* shot = c.charged ? static_cast<tslCShot*>(CNormalChargeShot_Create(&gun, 1.0f))
                                   : static_cast<tslCShot*>(CNormalShot_Create(&gun));
        Fire(shot);
        for (int32_t i = 0; i < 5; ++i)
            world.Step();
        EXPECT_EQ(enemy->damaged_by.size(), c.hits);
        // Ratio 1 gives the full charged damage of 31.
        for (const tslHitRecord& hit : enemy->damaged_by)
            EXPECT_EQ(hit.damage, c.charged ? 31 : 6);
        EXPECT_EQ(!tslChara_IsKilled(shot), c.alive);
    }
}

// Calls the hit handler directly on an empty record, so no enemy or collision is involved.
TEST_F(ShotTest, GameFlag24MultipliesOnlyTheCurrentPlayersShotsByTen)
{
    World();
    tslCBasicPlayer* nao = new tslCBasicPlayer(0);
    tslCChara& player = *nao;
    tslCChara other;
    struct Case {
        int32_t flag;
        tslCChara* owner;
        bool charged;
        int32_t damage, attributes;
    };
    // The charged row starts from 20, the damage at ratio 0.5, and becomes 200. Another
    // character's shot and an ownerless one keep their 6 with the flag set.
    const Case cases[] = {
        {0, &player, false, 6, 0x4}, {1, &player, false, 60, 0x4}, {1, &player, true, 200, 0x24},
        {1, &other, false, 6, 0x4},  {1, nullptr, false, 6, 0x4},
    };
    // The handler compares the shot's owner id with this global's id.
    g_player = nao;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + (c.owner == &player ? " player" : " other"));
        tslGameFlags[24] = c.flag;
        tslCShot* shot = c.charged ? static_cast<tslCShot*>(new CNormalChargeShot(c.owner, 0, 0, 1, 0, 0.5f))
                                   : static_cast<tslCShot*>(tslShot_CreateNormalAt(c.owner, 0, 0, 1, 0));
        tslHitRecord hit;
        shot->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, c.damage);
        EXPECT_EQ(hit.attributes, c.attributes);
        // A plain shot ends itself on the hit, while a charged one flies on.
        EXPECT_EQ(tslChara_IsKilled(shot), !c.charged);
        shot->release();
    }
    // Cleared before the release, so the global does not outlive the player.
    g_player = nullptr;
    nao->release();
}

// Checks the clouds' spacing in both directions and how far the firing level may lie from the
// ground.
TEST_F(ShotTest, AChargedShotLeavesACloudEvery128PixelsNearItsOwnersLevel)
{
    struct Case {
        const char* name;
        float owner_y;
        int32_t facing;
        std::vector<float> clouds;
    };
    // The ground lies at y 300 from x 0 to 640; the shot flies at 16 px a frame from x 320 for
    // 20 frames (320 px).
    const Case cases[] = {
        {"right", 290.0f, 1, {320.0f, 448.0f, 576.0f}},
        {"left", 320.0f, -1, {320.0f, 192.0f, 64.0f}},
        {"owner too high", 260.0f, 1, {}},
        {"owner just under 32 px above the ground", 268.5f, 1, {320.0f, 448.0f, 576.0f}},
        {"owner 32 px above the ground", 268.0f, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld& world = World({{0, 300, 640, 300}});
        // Overrides the table's 4 so that the flight covers three clouds within the frames
        // stepped.
        LoadTable(table_text() + "ChargeShotSpeed = 16.0\n");
        tslCChara owner;
        owner.m_pos = {320.0f, c.owner_y};
        Fire(new CNormalChargeShot(&owner, 320.0f, 280.0f, c.facing, 0.0f, 1.0f));
        // Clouds live shorter than the flight: each is noted on the frame it appears.
        std::set<int32_t> seen;
        std::vector<float> xs;
        for (int32_t i = 0; i < 20; ++i) {
            world.Step();
            for (tslCShotFrontCloudEffect* cloud : all_of<tslCShotFrontCloudEffect>(world.m_manager)) {
                // The insert fails for an id already noted, so each cloud is recorded once however
                // many frames it is seen in.
                if (!seen.insert(cloud->m_id).second)
                    continue;
                xs.push_back(cloud->m_pos.x);
                EXPECT_EQ(cloud->m_pos.y, 300.0f);
                EXPECT_EQ(cloud->m_facing, c.facing);
            }
        }
        // The positions are compared in order of appearance, from the muzzle outward.
        EXPECT_EQ(xs, c.clouds);
    }
}

// A reflector of the enemy side, reflecting with its own attack box, sends a player's shot back
// to the side of its centre the shot is on: the shot turns to face that way and is drawn at the
// angle it now flies at, a whole number of degrees from -60 to -30 drawn from the stage generator.
TEST_F(ShotTest, AReflectorTurnsAPlayersShotAndDrawsItAtItsNewAngle)
{
    // Puts the shot once to the right and once to the left of the reflector's centre.
    for (const float dx : {20.0f, -20.0f}) {
        SCOPED_TRACE(dx);
        World();
        auto* reflector = m_world->Join(new BoxChara(2));
        reflector->m_pos = {300.0f, 200.0f};
        reflector->boxes[TSL_BOX_ATTACK] = {{-30, -30, 30, 30}};
        tslCChara owner;
        owner.m_collGroup = 1;
        // The shot flies at the reflector, so the reflection has to turn it round.
        const int32_t towards = dx > 0.0f ? -1 : 1;
        auto* shot = Fire(tslShot_CreateNormalAt(&owner, 300.0f + dx, 200.0f, towards, 0.0f));
        ASSERT_NE(shot, nullptr);
        const float speed = std::hypot(shot->m_vel.x, shot->m_vel.y);
        // A copy of the generator predicts the draw without advancing the real one, so it must be
        // taken before the reflection.
        QRandom expected = *g_stageRand;
        tslCChara* first = nullptr;
        ASSERT_TRUE(tslShot_ReflectInAttackBox(reflector, nullptr, &first));
        EXPECT_EQ(first, shot);
        const uint64_t draw = qrand_next_u32(&expected);
        const int32_t degrees = static_cast<int32_t>((draw * 31u) >> 32) - 60;
        const float angle = static_cast<float>(degrees) * 3.14159f / 180.0f;
        // Turning away from the reflector is the opposite of the facing it was fired with.
        EXPECT_EQ(shot->m_facing, -towards);
        EXPECT_FLOAT_EQ(shot->m_angle, angle);
        EXPECT_NEAR(shot->m_vel.x, std::cos(angle) * speed * static_cast<float>(-towards), 1e-4f);
        EXPECT_NEAR(shot->m_vel.y, std::sin(angle) * speed, 1e-4f);
        // Without an attack box nothing is reflected.
        reflector->boxes[TSL_BOX_ATTACK].clear();
        EXPECT_FALSE(tslShot_ReflectInAttackBox(reflector, nullptr, nullptr));
    }
}

// Checks how the three sparks are set up, then follows their fade to the frame that kills them.
TEST_F(ShotTest, MuzzleSparksAreThreeAndFadeOverTwentyFrames)
{
    TestWorld& world = World();
    tslShot_SpawnMuzzleSparks(100.0f, 120.0f, -1, 0.5f, 10.0f, -4.0f);
    // Brings the queued sparks into the manager before the stepping starts.
    world.m_manager.FlushPending();
    std::vector<CShotEffect*> sparks = all_of<CShotEffect>(world.m_manager);
    ASSERT_EQ(sparks.size(), 3u);
    for (CShotEffect* spark : sparks) {
        spark->addref();
        // Held so that the sparks can still be read after the world drops them.
        m_held.emplace_back(spark, [](tslCChara* c) { c->release(); });
        EXPECT_EQ(spark->m_page, 1);
        EXPECT_EQ(spark->m_facing, -1);
        EXPECT_EQ(spark->m_angle, 0.5f);
        EXPECT_EQ(spark->m_type, 36);
        EXPECT_EQ(spark->m_collGroup, 7);
        EXPECT_EQ(spark->m_drawLayer, 21);
        // 10 to 50 percent of the shot's velocity, the same fraction on both axes.
        const float r = spark->m_vel.x / 10.0f;
        EXPECT_GE(r, 0.1f);
        EXPECT_LE(r, 0.5f);
        EXPECT_FLOAT_EQ(spark->m_vel.y, -4.0f * r);
    }
    EXPECT_NE(sparks[0]->m_vel.x, sparks[1]->m_vel.x); // drawn anew for each spark
    // Stopped, so that only the fade is followed.
    for (CShotEffect* spark : sparks)
        spark->m_vel = {0.0f, 0.0f};
    for (int32_t frame = 1; frame <= 20; ++frame) {
        world.Step();
        for (CShotEffect* spark : sparks) {
            // The division is in whole numbers: frame 1 gives 255 - 12 = 243, and frame 20 gives 0
            // with the spark still alive.
            EXPECT_EQ(spark->m_alpha.m_current, 255 - 255 * frame / 20) << frame;
            EXPECT_FALSE(tslChara_IsKilled(spark)) << frame;
        }
    }
    // Step 21 finds no life left.
    world.Step();
    for (CShotEffect* spark : sparks)
        EXPECT_TRUE(tslChara_IsKilled(spark));
}

// Constructs sparks alone, without queuing them, and reads what the constructor chose.
TEST_F(ShotTest, ASparkShowsPageOneOrPageFiveForItsLife)
{
    struct Case {
        bool page_one;
        int32_t life;
        int32_t page, frames, alpha;
    };
    // Page 5 needs both a positive life and no request for page one; a life of 0 or -3 falls back
    // to page 1 for 20 frames. Page one with life 0 keeps that 0 and has already faded out.
    const Case cases[] = {
        {true, 7, 1, 7, 255},    {false, 7, 5, 7, 255}, {false, 0, 1, 20, 255},
        {false, -3, 1, 20, 255}, {true, 0, 1, 0, 0},
        {false, 1, 5, 1, 255}, // the shortest life of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page_one) + " " + std::to_string(c.life));
        CShotEffect spark(1.0f, c.page_one, c.life);
        EXPECT_EQ(spark.m_page, c.page);
        EXPECT_EQ(spark.m_lifeLeft, c.frames);
        EXPECT_EQ(spark.m_alpha.m_current, c.alpha);
        EXPECT_EQ(spark.m_scaleX.m_current, 1.0f);
        EXPECT_EQ(spark.m_scaleY.m_current, 1.0f);
    }
}

} // namespace

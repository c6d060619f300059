// Nao: the muzzle lookup per stance, the weapon step per gun status, her stance handlers as a
// table of situations, and her frame control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/script/lua_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound_test_support.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_radar.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/effects_afterimage.h"
#include "game/player/action_codes.h"
#include "game/player/motion_table.h"
#include "game/player/nao.h"
#include "game/player/player_test_support.h"
#include "game/player/shot.h"
#include "game/player/vibration.h"
#include "game/stage/demo.h"
#include "game/stage/fade_screen.h"
#include "game/stage/world_test_support.h"

namespace {

// Every muzzle entry different, so a lookup shows which key it read.
constexpr const char* kMuzzles = R"(
st  = { 1, -2, 3 }
up  = { 4, -5, -90 }
sl  = { 7, -8, 9 }
cr0 = { 10, -11, 12 }
cr1 = { 13, -14, 15 }
rn0 = { 16, -17, -45 }
rn1 = { 19, -20, 0 }
rn2 = { 22, -23, 45 }
js0 = { 25, -26, -45 }
js1 = { 28, -29, 0 }
js2 = { 31, -32, 45 }
js3 = { 34.9, -35.9, 90 }
)";

constexpr const char* kSettings = R"(
PlayerDamageRect_Stand = {-20, -140, 20, 0}
PlayerDamageRect_Jump = {-20, -120, 20, -10}
PlayerDamageRect_Crouch = {-20, -80, 20, 0}
NaoNoShotTime = 3
NaoLightingPowderStandPos = { 24, -40 }
NaoLightingPowderLookingUpPos = { 8, -64 }
NaoLightingPowderCrouchPos = { 24, -20 }
)";

// Her shooting motions: the shots reach loop 0 on their second page. Thrown (and dying) she is
// airborne from the first page of the throw until the landing. Her run ends on a page after its
// loop, so that the end of a run plays on.
const std::string kKit = std::string(player_test::kDefaultKit) + R"(
motion RUN pages 5 delay 3 loops 1:3 velocity 6 0
motion SHOOT pages 3 delay 3 loops 1:2
motion SHOOT_LOOP pages 2 delay 3
motion SHOOT_ABOVE pages 3 delay 3 loops 1:2
motion CROUCH pages 3 delay 3 loops 1:2
motion CROUCH_SHOOT pages 3 delay 3 loops 1:2
motion CROUCH_SHOOT_BELOW pages 3 delay 3 loops 1:2
motion KNOCKBACK pages 3 delay 3 loops 1:1
motion CROUCH_KNOCKBACK pages 3 delay 3 loops 1:1
motion CROUCH_SLASH pages 3 delay 3
motion SLASH_H pages 3 delay 3
motion CROUCH_SLASH_H pages 3 delay 3
motion HIGHJUMP pages 3 delay 3 loops 1:1 floating
motion JUMP_DOWNSHOT pages 3 delay 3 loops 1:1 floating
motion DAMAGE_THREW pages 5 delay 4 loops 1:1 3:1 floating 0-1
)";

// A gun whose report, charge and spent state the test sets; it counts its trigger pulls.
class ScriptedGun : public tslCGun {
public:
    ScriptedGun(tslCPlayer* a_owner, int32_t a_weapon)
        : tslCGun(a_owner, a_weapon)
    {
    }
    void Reset() override
    {
        ++resets;
        m_state = 1;
    }
    int32_t Update(const QKeyState&) override
    {
        ++updates;
        return status;
    }
    void Release() override { m_state = 0; }
    float GetChargeRatio() override { return ratio; }
    bool IsSpent() override { return spent; }

    int32_t status = tslGunStatus_Idle;
    float ratio = 0.0f;
    bool spent = false;
    int32_t resets = 0;
    int32_t updates = 0;
};

// An enemy-side character whose damage box stands at its position.
class Enemy : public BoxChara {
public:
    Enemy()
        : BoxChara(2)
    {
        boxes[TSL_BOX_DAMAGE] = {{-5, -5, 5, 5}};
    }
};

// Nao on a floor at y 400 from x -500 to 3000, standing at (100, 400) as g_player, facing right,
// with a full store.
class NaoTest : public player_test::PlayerFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerFixture::SetUp();
        WriteKit(kKit);
        write({core_test::loose("muzpos.luabin", kMuzzles), core_test::loose("settings.luabin", kSettings),
               core_test::loose("shot.luabin", "StdShotMana = 10\n")});
        tslData_ClearLuabinCache();
        tslSettings_Release();
        tslSettings_Load();
        tslShot_LoadTable();
        UseWorld({{-500, 400, 3000, 400}});
    }
    void TearDown() override
    {
        if (m_nao)
            m_nao->release();
        m_nao = nullptr;
        m_world.reset();
        g_demo = nullptr;
        g_scriptBlackAlpha = 0;
        tslParams_Slash = tslParamsSlash{};
        tslShot_ReleaseTable();
        tslVib_Release(); // the landings read the kit's vibration table
        player_test::PlayerFixture::TearDown();
    }

    // A new world with the map's lines and a new Nao standing in it.
    void UseWorld(const std::vector<QMapLine>& a_lines)
    {
        if (m_nao)
            m_nao->release();
        m_world.reset();
        m_world = std::make_unique<TestWorld>(a_lines);
        m_nao = static_cast<tslCNao*>(tslNao_Create());
        g_player = m_nao;
        m_nao->m_pos = {100.0f, 400.0f};
        m_nao->ResetGroundContact();
        m_nao->SetAction(ACT_STAND);
        m_nao->m_mana->maximum = 100;
        m_nao->m_mana->amount = 100;
    }

    ScriptedGun* GiveScriptedGun(int32_t a_weapon = tslGun_Wide)
    {
        auto* gun = new ScriptedGun(m_nao, a_weapon);
        m_nao->m_gun.reset(gun);
        return gun;
    }

    // Puts her into an action without running its handler.
    void Stance(int32_t a_action, int32_t a_motion = -1)
    {
        m_nao->SetAction(a_action);
        if (a_motion >= 0)
            m_nao->SetMotion(a_motion, true);
    }

    std::unique_ptr<TestWorld> m_world;
    tslCNao* m_nao = nullptr;
};

TEST_F(NaoTest, MuzzlePerStanceAndMotion)
{
    struct Case {
        const char* name;
        int32_t action;
        int32_t motion;
        int32_t dir_y;
        int32_t arm_timer;
        bool found;
        tslNaoMuzzle muzzle;
    };
    const Case cases[] = {
        {"standing shot", ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT, 0, 0, true, {1, -2, 3}},
        {"shot again", ACT_NAO_STAND_SHOT_AGAIN, MOTION_SHOOT_LOOP, 0, 0, true, {1, -2, 3}},
        {"upward", ACT_NAO_ABOVE_SHOT_LOOP, MOTION_SHOOT_ABOVE, -1, 0, true, {4, -5, -90}},
        {"sliding", ACT_SLIDING, MOTION_SLIDING, 0, 0, true, {7, -8, 9}},
        {"crouching shot", ACT_NAO_CROUCH_SHOT_LOOP, MOTION_CROUCH_SHOOT, 0, 0, true, {10, -11, 12}},
        {"crouching below", ACT_NAO_CROUCHBELOW_SHOT_LOOP, MOTION_CROUCH_SHOOT_BELOW, 0, 0, true, {13, -14, 15}},
        {"running, arm down", ACT_RUN_LOOP, MOTION_RUN, 0, 0, false, {}},
        {"running up", ACT_RUN_LOOP, MOTION_RUN, -1, 5, true, {16, -17, -45}},
        {"running level", ACT_RUN_LOOP, MOTION_RUN, 0, 5, true, {19, -20, 0}},
        {"running down", ACT_RUN_LOOP, MOTION_RUN, 1, 5, true, {22, -23, 45}},
        {"air up", ACT_HIGHJUMP_UP, MOTION_HIGHJUMP, -1, 0, true, {25, -26, -45}},
        {"air level", ACT_HIGHJUMP_UP, MOTION_HIGHJUMP, 0, 0, true, {28, -29, 0}},
        {"air down", ACT_HIGHJUMP_UP, MOTION_HIGHJUMP, 1, 0, true, {31, -32, 45}},
        {"air straight down, truncated", ACT_VERTJUMP_FALL, MOTION_JUMP_DOWNSHOT, 1, 0, true, {34, -35, 90}},
        {"standing", ACT_STAND, MOTION_STAND, 0, 30, false, {}},
        {"looking up", ACT_STAND_LOOKUP_LOOP, MOTION_LOOKUP, -1, 30, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stance(c.action, c.motion);
        m_nao->m_facingY = c.dir_y;
        m_nao->m_armTimer = c.arm_timer;
        tslNaoMuzzle m{-1, -1, -1};
        ASSERT_EQ(m_nao->GetMuzzle(&m), c.found);
        if (c.found) {
            EXPECT_EQ(m.x, c.muzzle.x);
            EXPECT_EQ(m.y, c.muzzle.y);
            EXPECT_EQ(m.angle, c.muzzle.angle);
        }
    }
}

// What each of her shooting and recoil codes plays: the motion, the page it starts on (a shot's
// loop 0 spans pages 1 and 2, a recoil's page 1 alone), the direction, and whether the motion
// stops her. A loop entered backward starts on its last page; a loop left forward or backward
// goes on past its end or its start.
TEST_F(NaoTest, EachShotActionPlaysItsMotionFromItsPage)
{
    struct Row {
        int32_t code;
        int32_t motion;
        int32_t page;
        bool backward;
        bool stops;
    };
    const Row rows[] = {
        {ACT_NAO_STAND_SHOT, MOTION_SHOOT, 0, false, true},
        {ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT, 1, false, true},
        {ACT_NAO_STAND_HOLD, MOTION_SHOOT, 1, false, true},
        {ACT_NAO_STAND_HOLD_END, MOTION_SHOOT, 0, true, true},
        {ACT_NAO_STAND_SHOT_AGAIN, MOTION_SHOOT_LOOP, 0, false, true},
        {ACT_NAO_ABOVE_SHOT, MOTION_SHOOT_ABOVE, 0, false, true},
        {ACT_NAO_ABOVE_SHOT_LOOP, MOTION_SHOOT_ABOVE, 1, false, true},
        {ACT_NAO_ABOVE_HOLD, MOTION_SHOOT_ABOVE, 1, false, true},
        {ACT_NAO_ABOVE_HOLD_END, MOTION_SHOOT_ABOVE, 0, true, true},
        {ACT_NAO_CROUCH_SHOT, MOTION_CROUCH_SHOOT, 0, false, true},
        {ACT_NAO_CROUCH_SHOT_NOW, MOTION_CROUCH_SHOOT, 1, false, true},
        {ACT_NAO_CROUCH_SHOT_LOOP, MOTION_CROUCH_SHOOT, 1, false, true},
        {ACT_NAO_CROUCH_HOLD, MOTION_CROUCH_SHOOT, 1, false, true},
        {ACT_NAO_CROUCH_HOLD_END, MOTION_CROUCH_SHOOT, 0, false, true},
        {ACT_NAO_CROUCHBELOW_SHOT, MOTION_CROUCH_SHOOT_BELOW, 0, false, true},
        {ACT_NAO_CROUCHBELOW_SHOT_NOW, MOTION_CROUCH_SHOOT_BELOW, 1, false, true},
        {ACT_NAO_CROUCHBELOW_SHOT_LOOP, MOTION_CROUCH_SHOOT_BELOW, 1, false, true},
        {ACT_NAO_CROUCHBELOW_HOLD, MOTION_CROUCH_SHOOT_BELOW, 1, false, true},
        {ACT_NAO_CROUCHBELOW_HOLD_END, MOTION_CROUCH_SHOOT_BELOW, 0, false, true},
        {ACT_NAO_STAND_KNOCKBACK, MOTION_KNOCKBACK, 0, false, false},
        {ACT_NAO_STAND_KNOCKBACK_LOOP, MOTION_KNOCKBACK, 1, false, false},
        {ACT_NAO_STAND_KNOCKBACK_END, MOTION_KNOCKBACK, 2, false, true},
        {ACT_NAO_CROUCH_KNOCKBACK, MOTION_CROUCH_KNOCKBACK, 0, false, false},
        {ACT_NAO_CROUCH_KNOCKBACK_LOOP, MOTION_CROUCH_KNOCKBACK, 1, false, false},
        {ACT_NAO_CROUCH_KNOCKBACK_END, MOTION_CROUCH_KNOCKBACK, 2, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(tslActionCode_ToName(row.code));
        m_nao->SetAction(ACT_STAND);
        m_nao->m_vel = {2.0f, -3.0f};
        m_nao->m_acc = {0.5f, 0.25f};
        m_nao->SetAction(row.code);
        EXPECT_EQ(m_nao->m_action, row.code);
        EXPECT_EQ(m_nao->m_motion, row.motion);
        const QAniPlay* play = m_nao->m_aniPlay;
        EXPECT_EQ(play->m_page, row.page);
        EXPECT_EQ(play->m_backward, row.backward);
        EXPECT_TRUE(play->m_wrap);
        EXPECT_EQ(m_nao->m_vel.x, row.stops ? 0.0f : 2.0f);
        EXPECT_EQ(m_nao->m_acc.y, row.stops ? 0.0f : 0.25f);
    }
}

// Crouching in a motion without an entry of its own, the gun keeps the muzzle it has, on either
// facing, and the weapon step keeps updating the gun there.
TEST_F(NaoTest, CrouchingWithoutEntryKeepsTheGunsMuzzle)
{
    for (int32_t facing : {1, -1}) {
        SCOPED_TRACE(facing);
        ScriptedGun* gun = GiveScriptedGun();
        m_nao->m_facing = facing;
        gun->SetMuzzle(facing, facing * 40, -50, 20);
        Stance(ACT_CROUCH_LOOP, MOTION_CROUCH);
        tslNaoMuzzle m{-1, -1, -1};
        ASSERT_TRUE(m_nao->GetMuzzle(&m));
        EXPECT_EQ(m.x, 40);
        EXPECT_EQ(m.y, -50);
        EXPECT_EQ(m.angle, 20);
        m_nao->StepWeapon();
        EXPECT_EQ(gun->updates, 1);
        EXPECT_FLOAT_EQ(gun->m_targetX, static_cast<float>(facing * 40));
        EXPECT_FLOAT_EQ(gun->m_targetY, -50.0f);
    }
}

TEST_F(NaoTest, WeaponStepPerStatus)
{
    struct Case {
        const char* name;
        int32_t action;
        int32_t motion;
        int32_t status;
        float ratio;
        int32_t alpha;     // the script black alpha after the step
        int32_t arm_timer; // 30 is ARM_TIMER
        int32_t action_after;
        int32_t knock_frames; // 0: no knockback
        bool lock;
    };
    const Case cases[] = {
        {"idle, charging half", ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT, tslGunStatus_Idle, 0.5f, 64, 0,
         ACT_NAO_STAND_SHOT_LOOP, 0, false},
        {"busy", ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT, tslGunStatus_Busy, 0.25f, 32, 30, ACT_NAO_STAND_SHOT_LOOP, 0,
         false},
        {"shot", ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT, tslGunStatus_Shot, 0.0f, 0, 30, ACT_NAO_STAND_SHOT_LOOP, 0, false},
        {"charged shot standing", ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT, tslGunStatus_ChargedShot, 1.0f, 0, 30,
         ACT_NAO_STAND_KNOCKBACK, 30, true},
        {"half-charged shot crouching", ACT_NAO_CROUCH_SHOT_LOOP, MOTION_CROUCH_SHOOT, tslGunStatus_ChargedShot, 0.5f,
         0, 30, ACT_NAO_CROUCH_KNOCKBACK, 15, true},
        {"formatter charged, no charge left", ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT, tslGunStatus_FormatterCharged,
         0.0f, 0, 30, ACT_NAO_STAND_KNOCKBACK, 30, true},
        {"charged shot running", ACT_RUN_LOOP, MOTION_RUN, tslGunStatus_ChargedShot, 1.0f, 0, 30,
         ACT_NAO_STAND_KNOCKBACK, 30, true},
        {"charged shot sliding", ACT_SLIDING, MOTION_SLIDING, tslGunStatus_ChargedShot, 1.0f, 0, 30, ACT_CROUCH_LOOP,
         30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseWorld({{-500, 400, 3000, 400}});
        ScriptedGun* gun = GiveScriptedGun();
        Stance(c.action, c.motion);
        m_nao->m_armTimer = 5; // the run's muzzle needs the arm up
        if (c.action != ACT_RUN_LOOP)
            m_nao->m_armTimer = 0;
        gun->status = c.status;
        gun->ratio = c.ratio;
        g_scriptBlackAlpha = 99;
        m_nao->StepWeapon();
        EXPECT_EQ(g_scriptBlackAlpha, c.alpha);
        EXPECT_EQ(m_nao->m_armTimer, c.status == tslGunStatus_Idle ? 0 : c.arm_timer);
        EXPECT_EQ(m_nao->m_action, c.action_after);
        EXPECT_EQ(m_nao->IsKnockedBack(), c.knock_frames > 0);
        if (c.knock_frames > 0) {
            EXPECT_EQ(m_nao->m_knockX.m_total, c.knock_frames);
            // Pushed back at 8 pixels a frame against the muzzle's angle.
            tslNaoMuzzle muzzle;
            m_nao->SetMotion(c.motion, true);
            ASSERT_TRUE(m_nao->GetMuzzle(&muzzle));
            EXPECT_FLOAT_EQ(m_nao->m_knockX.m_start,
                            std::cos(static_cast<float>(muzzle.angle) * 3.14159f / 180.0f) * -8.0f);
        }
        EXPECT_EQ(m_nao->m_recoilLock, c.lock);
    }
}

// Without a muzzle a firing gun is stopped and the script's black alpha is left alone.
TEST_F(NaoTest, NoMuzzleStopsTheGunAndLeavesTheAlpha)
{
    ScriptedGun* gun = GiveScriptedGun();
    gun->Reset();
    Stance(ACT_STAND, MOTION_STAND);
    g_scriptBlackAlpha = 77;
    gun->ratio = 1.0f;
    m_nao->StepWeapon();
    EXPECT_FALSE(gun->IsFiring());
    EXPECT_EQ(gun->updates, 0);
    EXPECT_EQ(g_scriptBlackAlpha, 0); // StopShooting clears it
    g_scriptBlackAlpha = 77;
    m_nao->StepWeapon();
    EXPECT_EQ(g_scriptBlackAlpha, 77);
}

// The rapid gun and the laser do not charge: firing them leaves the screen undimmed, and landing
// with one in hand is a plain landing, not a shot.
TEST_F(NaoTest, GunsThatDoNotChargeNeitherDimTheScreenNorShootOnLanding)
{
    for (const int32_t weapon : {tslGun_Rapid, tslGun_Laser}) {
        SCOPED_TRACE(weapon);
        UseWorld({{-500, 400, 3000, 400}});
        m_nao->m_gun.reset(tslShot_CreatePlayerGun(m_nao, weapon));
        ASSERT_NE(m_nao->m_gun, nullptr);
        m_nao->m_gun->SetMeter(m_nao->m_mana.get());
        Stance(ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT);
        m_nao->StartShooting();
        g_scriptBlackAlpha = 99;
        m_keys = QKeyState{};
        SetKeys(0, 0, true);
        m_nao->StepWeapon();
        EXPECT_EQ(g_scriptBlackAlpha, 0);
        EXPECT_EQ(m_nao->GetParam(11), 0.0f);
        m_nao->StopShooting();
        Stance(ACT_JUMP_LANDING);
        SetKeys(0, 0);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_action, ACT_JUMP_LANDING) << tslActionCode_ToName(m_nao->m_action);
    }
}

TEST_F(NaoTest, SpentGunIsReplacedByTheStandardGun)
{
    ScriptedGun* gun = GiveScriptedGun(tslGun_Formatter);
    Stance(ACT_NAO_STAND_SHOT_LOOP, MOTION_SHOOT);
    gun->status = tslGunStatus_Shot;
    gun->spent = true;
    m_nao->StepWeapon();
    ASSERT_NE(m_nao->m_gun, nullptr);
    EXPECT_EQ(m_nao->m_gun->m_weapon, tslGun_Standard);
    EXPECT_EQ(dynamic_cast<ScriptedGun*>(m_nao->m_gun.get()), nullptr);
}

// After a charged shot in the air her pad reads neutral until she is in an action outside the
// airborne group.
TEST_F(NaoTest, ChargedAirShotLocksThePadUntilLanding)
{
    ScriptedGun* gun = GiveScriptedGun();
    m_nao->m_pos = {100.0f, 200.0f};
    Stance(ACT_HIGHJUMP_UP, MOTION_HIGHJUMP);
    m_nao->m_vel = {3.0f, -2.0f};
    gun->status = tslGunStatus_ChargedShot;
    gun->ratio = 1.0f;
    SetKeys(1, 0, true);
    m_nao->StepWeapon();
    EXPECT_FLOAT_EQ(m_nao->m_vel.x, -4.0f);
    EXPECT_FLOAT_EQ(m_nao->m_vel.y, -2.0f);
    EXPECT_TRUE(m_nao->m_recoilLock);
    EXPECT_EQ(m_nao->GetPad().x, 0);
    EXPECT_EQ(m_nao->GetPad().counter[0], 0);

    gun->status = tslGunStatus_Idle;
    SetKeys(1, 0, true);
    Frame(m_nao); // still in the air
    EXPECT_TRUE(m_nao->m_recoilLock);
    m_nao->m_pos = {100.0f, 400.0f};
    m_nao->ResetGroundContact();
    m_nao->SetAction(ACT_STAND);
    SetKeys(1, 0, true);
    Frame(m_nao);
    EXPECT_FALSE(m_nao->m_recoilLock);
    EXPECT_EQ(m_nao->GetPad().x, 3);
}

// The stance handlers, one call each: which action the situation leads to. The pad's keys are all
// pressed on the frame of the call, down held for one frame.
TEST_F(NaoTest, StanceHandlers)
{
    enum Store { kFull, kEmpty, kDownload, kOne }; // kOne: a single unit left
    struct Case {
        const char* name;
        int32_t action;
        int32_t weapon;
        bool option; // GameAutoSlash
        bool demo;
        Store store;
        bool enemy;   // in both sensing rectangles
        bool ceiling; // no room to stand
        int x, y;
        bool a;
        float charge;
        int32_t expected;
        bool b = false;      // jump pressed this frame
        bool firing = false; // the gun fires; the arm held up for 10 frames (as in the holds)
        int32_t facing = 0;  // afterwards; 0: not looked at
        int32_t startFacing = 0; // before; 0: as the stance leaves it
        bool armDown = false;    // a hold's arm timer has run out (afterwards still 0)
    };
    const Case cases[] = {
        {"auto slash", ACT_STAND, tslGun_Standard, true, false, kFull, true, false, 0, 0, true, 0, ACT_STAND_SLASH},
        {"option off shoots", ACT_STAND, tslGun_Standard, false, false, kFull, true, false, 0, 0, true, 0,
         ACT_NAO_STAND_SHOT},
        {"demo shoots", ACT_STAND, tslGun_Standard, true, true, kFull, true, false, 0, 0, true, 0, ACT_NAO_STAND_SHOT},
        {"other gun shoots", ACT_STAND, tslGun_Wide, true, false, kFull, true, false, 0, 0, true, 0,
         ACT_NAO_STAND_SHOT},
        {"no enemy shoots", ACT_STAND, tslGun_Standard, true, false, kFull, false, false, 0, 0, true, 0,
         ACT_NAO_STAND_SHOT},
        {"empty store slashes", ACT_STAND, tslGun_Wide, false, false, kEmpty, false, false, 0, 0, true, 0,
         ACT_STAND_SLASH},
        {"download slashes", ACT_STAND, tslGun_Wide, false, false, kDownload, false, false, 0, 0, true, 0,
         ACT_STAND_SLASH},
        {"a single unit left still shoots", ACT_STAND, tslGun_Wide, false, false, kOne, false, false, 0, 0, true, 0,
         ACT_NAO_STAND_SHOT},
        {"hold shoots again", ACT_NAO_STAND_HOLD, tslGun_Wide, false, false, kFull, false, false, 0, 0, true, 0,
         ACT_NAO_STAND_SHOT_AGAIN},
        {"up and A shoots up", ACT_STAND, tslGun_Standard, true, false, kFull, true, false, 0, -1, true, 0,
         ACT_NAO_ABOVE_SHOT},
        {"look-up, empty store", ACT_STAND_LOOKUP_LOOP, tslGun_Wide, false, false, kEmpty, false, false, 0, -1, true, 0,
         ACT_STAND_SLASH},
        {"look-up shoots", ACT_STAND_LOOKUP_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, -1, true, 0,
         ACT_NAO_ABOVE_SHOT},
        {"crouch, room to stand: shot", ACT_CROUCH_LOOP, tslGun_Standard, true, false, kFull, true, false, 0, 1, true,
         0, ACT_NAO_CROUCH_SHOT},
        {"crouch under a ceiling: slash", ACT_CROUCH_LOOP, tslGun_Standard, true, false, kFull, true, true, 0, 1, true,
         0, ACT_CROUCH_SLASH},
        {"crouch under a ceiling, option off", ACT_CROUCH_LOOP, tslGun_Standard, false, false, kFull, true, true, 0, 1,
         true, 0, ACT_NAO_CROUCH_SHOT},
        {"crouch, empty store", ACT_CROUCH_LOOP, tslGun_Wide, false, false, kEmpty, false, false, 0, 1, true, 0,
         ACT_CROUCH_SLASH},
        {"crouch aimed below", ACT_CROUCH_LOOP, tslGun_Wide, false, false, kFull, false, false, 1, 1, true, 0,
         ACT_NAO_CROUCHBELOW_SHOT},
        {"landing with a charge", ACT_JUMP_LANDING, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0.2f,
         ACT_NAO_STAND_SHOT},
        {"landing without a charge", ACT_JUMP_LANDING, tslGun_Wide, false, false, kFull, false, false, 0, 0, false,
         0.0f, ACT_JUMP_LANDING},
        // Every combination of the pad on one frame that chooses an action: down and jump together
        // slide from every stance that may.
        {"down and jump together slide", ACT_STAND, tslGun_Wide, false, false, kFull, false, false, 0, 1, false, 0,
         ACT_SLIDING, true, false},
        {"down, left and jump together slide left", ACT_STAND, tslGun_Wide, false, false, kFull, false, false, -1, 1,
         false, 0, ACT_SLIDING, true, false, -1},
        {"down and jump together slide from a crouch", ACT_CROUCH_LOOP, tslGun_Wide, false, false, kFull, false, false,
         0, 1, false, 0, ACT_SLIDING, true, false},
        {"down and jump together slide from a run", ACT_RUN_LOOP, tslGun_Wide, false, false, kFull, false, false, 1, 1,
         false, 0, ACT_SLIDING, true, false},
        {"down and jump together slide ahead from a run to the left", ACT_RUN_LOOP, tslGun_Wide, false, false, kFull,
         false, false, 0, 1, false, 0, ACT_SLIDING, true, false, -1, -1},
        {"down and jump together slide from a shot", ACT_NAO_STAND_SHOT_LOOP, tslGun_Wide, false, false, kFull, false,
         false, 0, 1, false, 0, ACT_SLIDING, true, true},
        {"up and jump together: no slide", ACT_STAND, tslGun_Wide, false, false, kFull, false, false, 0, -1, false, 0,
         ACT_STAND_LOOKUP, true, false},
        {"up looks up", ACT_STAND, tslGun_Wide, false, false, kFull, false, false, 0, -1, false, 0, ACT_STAND_LOOKUP,
         false, false},
        {"down crouches", ACT_STAND, tslGun_Wide, false, false, kFull, false, false, 0, 1, false, 0, ACT_CROUCH, false,
         false},
        {"right runs", ACT_STAND, tslGun_Wide, false, false, kFull, false, false, 1, 0, false, 0, ACT_RUN, false,
         false},
        {"left runs", ACT_STAND, tslGun_Wide, false, false, kFull, false, false, -1, 0, false, 0, ACT_RUN, false,
         false},
        {"a run let go before its loop stands", ACT_RUN, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0,
         ACT_STAND, false, false},
        {"shooting, up aims up", ACT_NAO_STAND_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, -1, false,
         0, ACT_NAO_ABOVE_SHOT_LOOP, false, true},
        {"shooting, down crouches", ACT_NAO_STAND_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 1,
         false, 0, ACT_NAO_CROUCH_SHOT_LOOP, false, true},
        {"shooting, jump", ACT_NAO_STAND_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0,
         ACT_VERTJUMP_UP, true, true},
        {"shooting, right and jump", ACT_NAO_STAND_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 1, 0,
         false, 0, ACT_FRONTJUMP_UP, true, true},
        {"shooting, right runs", ACT_NAO_STAND_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 1, 0, false,
         0, ACT_RUN_LOOP, false, true},
        {"shooting, the volley over: hold", ACT_NAO_STAND_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0,
         0, false, 0, ACT_NAO_STAND_HOLD, false, false},
        {"shooting up, down crouches", ACT_NAO_ABOVE_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 1,
         false, 0, ACT_NAO_CROUCH_SHOT_LOOP, false, true},
        {"shooting up, released", ACT_NAO_ABOVE_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 0, false,
         0, ACT_NAO_STAND_SHOT_LOOP, false, true},
        {"shooting up, still up", ACT_NAO_ABOVE_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, -1, false,
         0, ACT_NAO_ABOVE_SHOT_LOOP, false, true},
        {"shooting up, right runs", ACT_NAO_ABOVE_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 1, -1,
         false, 0, ACT_RUN_LOOP, false, true},
        {"crouch shooting, released stands", ACT_NAO_CROUCH_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false,
         0, 0, false, 0, ACT_NAO_STAND_SHOT_LOOP, false, true},
        {"crouch shooting, still down", ACT_NAO_CROUCH_SHOT_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 1,
         false, 0, ACT_NAO_CROUCH_SHOT_LOOP, false, true},
        {"looking up, back turns", ACT_STAND_LOOKUP_LOOP, tslGun_Wide, false, false, kFull, false, false, -1, -1, false,
         0, ACT_STAND_LOOKUP_TURN, false, false},
        {"looking up, forward runs", ACT_STAND_LOOKUP_LOOP, tslGun_Wide, false, false, kFull, false, false, 1, -1,
         false, 0, ACT_RUN, false, false},
        {"looking up, released", ACT_STAND_LOOKUP_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0,
         ACT_STAND_LOOKUP_END, false, false},
        {"looking up, still up", ACT_STAND_LOOKUP_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, -1, false, 0,
         ACT_STAND_LOOKUP_LOOP, false, false},
        {"crouching, released stands", ACT_CROUCH_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0,
         ACT_CROUCH_END, false, false},
        {"crouching, still down", ACT_CROUCH_LOOP, tslGun_Wide, false, false, kFull, false, false, 0, 1, false, 0,
         ACT_CROUCH_LOOP, false, false},
        {"crouching under a ceiling, released", ACT_CROUCH_LOOP, tslGun_Wide, false, false, kFull, false, true, 0, 0,
         false, 0, ACT_CROUCH_LOOP, false, false},
        // Turning back while crouching only turns her: A on the same frame fires nothing.
        {"crouching, back turns her", ACT_CROUCH_LOOP, tslGun_Wide, false, false, kFull, false, false, -1, 1, true, 0,
         ACT_CROUCH_LOOP, false, false, -1},
        {"crouch shooting, back and released stands facing back", ACT_NAO_CROUCH_SHOT_LOOP, tslGun_Wide, false, false,
         kFull, false, false, -1, 0, false, 0, ACT_NAO_STAND_SHOT_LOOP, false, true, -1},
        {"upward hold, still up", ACT_NAO_ABOVE_HOLD, tslGun_Wide, false, false, kFull, false, false, 0, -1, false, 0,
         ACT_NAO_ABOVE_HOLD},
        {"upward hold, released ends it", ACT_NAO_ABOVE_HOLD, tslGun_Wide, false, false, kFull, false, false, 0, 0,
         false, 0, ACT_NAO_ABOVE_HOLD_END},
        {"upward hold, back turns", ACT_NAO_ABOVE_HOLD, tslGun_Wide, false, false, kFull, false, false, -1, -1, false,
         0, ACT_STAND_LOOKUP_TURN},
        // A crouching hold follows the aim: forward held aims below, let go aims level again.
        {"crouching hold, forward aims below", ACT_NAO_CROUCH_HOLD, tslGun_Wide, false, false, kFull, false, false, 1,
         1, false, 0, ACT_NAO_CROUCHBELOW_SHOT_LOOP},
        {"hold below, forward let go aims level", ACT_NAO_CROUCHBELOW_HOLD, tslGun_Wide, false, false, kFull, false,
         false, 0, 1, false, 0, ACT_NAO_CROUCH_SHOT_LOOP},
        // The end of a run: back stops her (firing, she turns to the standing shot), A stands her,
        // B jumps (on the spot or ahead; firing, the jump keeps the gun).
        {"run end, back stands", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, -1, 0, false, 0,
         ACT_STAND, false, false, 1},
        {"run end, back while firing", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, -1, 0, false, 0,
         ACT_NAO_STAND_SHOT_LOOP, false, true},
        {"run end, A stands", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, 0, 0, true, 0, ACT_STAND},
        {"run end, A while firing runs on", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, 0, 0, true, 0,
         ACT_RUN_END, false, true},
        {"run end, jump", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0, ACT_VERTJUMP,
         true},
        {"run end, forward and jump", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, 1, 0, false, 0,
         ACT_FRONTJUMP, true, false, 1},
        {"run end, jump while firing", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0,
         ACT_VERTJUMP_UP, true, true},
        {"run end, forward and jump while firing", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, 1, 0,
         false, 0, ACT_FRONTJUMP_UP, true, true},
        {"run end, down and jump slide", ACT_RUN_END, tslGun_Wide, false, false, kFull, false, false, 0, 1, false, 0,
         ACT_SLIDING, true, false},
        // A front jump touching down: firing, she goes straight on shooting where she stands or,
        // forward held, running; else she lands.
        {"front jump down while firing shoots standing", ACT_FRONTJUMP_FALL, tslGun_Wide, false, false, kFull, false,
         false, 0, 0, false, 0, ACT_NAO_STAND_SHOT_LOOP, false, true},
        {"front jump down while firing, forward held, runs", ACT_FRONTJUMP_FALL, tslGun_Wide, false, false, kFull,
         false, false, 1, 0, false, 0, ACT_RUN_LOOP, false, true},
        {"front jump down lands", ACT_FRONTJUMP_FALL, tslGun_Wide, false, false, kFull, false, false, 0, 0, false, 0,
         ACT_JUMP_LANDING},
        {"upward hold, the arm timer out, released ends it", ACT_NAO_ABOVE_HOLD, tslGun_Wide, false, false, kFull,
         false, false, 0, 0, false, 0, ACT_NAO_ABOVE_HOLD_END, false, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ceiling at y 300 leaves 100 pixels: room to crouch but not to stand.
        std::vector<QMapLine> lines{{-500, 400, 3000, 400}};
        if (c.ceiling)
            lines.push_back({3000, 300, -500, 300});
        UseWorld(lines);
        // In front of her feet: inside both sensing rectangles.
        tslParams_Slash.s_sens_rect = {0, -56, 56, 0};
        tslParams_Slash.c_sens_rect = {0, -36, 56, 0};
        if (c.enemy) {
            Enemy* enemy = m_world->Join(new Enemy);
            enemy->m_pos = {130.0f, 390.0f};
        }
        ScriptedGun* gun = GiveScriptedGun(c.weapon);
        gun->ratio = c.charge;
        tslGameFlags[7] = c.option ? 1 : 0;
        tslDemoSettings demo{};
        g_demo = c.demo ? &demo : nullptr;
        if (c.store == kEmpty)
            m_nao->m_mana->amount = 0;
        if (c.store == kDownload)
            m_nao->m_powerUpState = 1;
        if (c.store == kOne)
            m_nao->m_mana->amount = 1;
        Stance(c.action);
        if (c.startFacing != 0)
            m_nao->m_facing = c.startFacing;
        if (c.firing)
            gun->Reset();
        const bool hold = c.action == ACT_NAO_STAND_HOLD || c.action == ACT_NAO_ABOVE_HOLD
                          || c.action == ACT_NAO_CROUCH_HOLD || c.action == ACT_NAO_CROUCHBELOW_HOLD;
        if (hold || c.firing)
            m_nao->m_armTimer = c.armDown ? 0 : 10;
        m_keys = QKeyState{};
        SetKeys(c.x, c.y, c.a, c.b);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_action, c.expected) << tslActionCode_ToName(m_nao->m_action);
        if (c.facing != 0) {
            EXPECT_EQ(m_nao->m_facing, c.facing);
        }
        if (c.armDown) {
            EXPECT_EQ(m_nao->m_armTimer, 0);
        }
        g_demo = nullptr;
    }
}

// How the shooting and recoil actions move on by themselves, the pad left alone and the gun idle:
// a shot starts the gun on reaching its loop (the standing shot on the first tick of page 1, the
// crouching shots through their _NOW actions), a loop whose gun has stopped holds, and each end
// action gives way to the plain stance once its animation has ended.
TEST_F(NaoTest, TheShotActionsMoveOnAtTheirFrames)
{
    struct Row {
        const char* name;
        int32_t action;
        int32_t page; // set before the call; -1: as the action starts it
        bool ended;
        int32_t expected;
        bool starts; // the gun
    };
    const Row rows[] = {
        {"standing shot, page 0", ACT_NAO_STAND_SHOT, -1, false, ACT_NAO_STAND_SHOT, false},
        {"standing shot, page 1", ACT_NAO_STAND_SHOT, 1, false, ACT_NAO_STAND_SHOT_LOOP, true},
        {"shot again, playing", ACT_NAO_STAND_SHOT_AGAIN, -1, false, ACT_NAO_STAND_HOLD, false},
        {"shot again, ended", ACT_NAO_STAND_SHOT_AGAIN, -1, true, ACT_NAO_STAND_SHOT_LOOP, false},
        {"hold end, playing", ACT_NAO_STAND_HOLD_END, -1, false, ACT_NAO_STAND_HOLD_END, false},
        {"hold end, ended", ACT_NAO_STAND_HOLD_END, -1, true, ACT_STAND, false},
        {"upward shot, page 0", ACT_NAO_ABOVE_SHOT, -1, false, ACT_NAO_ABOVE_SHOT, false},
        {"upward shot, in its loop", ACT_NAO_ABOVE_SHOT, 1, false, ACT_NAO_ABOVE_SHOT_LOOP, true},
        {"upward loop, the gun stopped", ACT_NAO_ABOVE_SHOT_LOOP, -1, false, ACT_NAO_ABOVE_HOLD, false},
        {"upward hold end, playing", ACT_NAO_ABOVE_HOLD_END, -1, false, ACT_NAO_ABOVE_HOLD_END, false},
        {"upward hold end, ended", ACT_NAO_ABOVE_HOLD_END, -1, true, ACT_STAND_LOOKUP_LOOP, false},
        {"crouching shot, page 0", ACT_NAO_CROUCH_SHOT, -1, false, ACT_NAO_CROUCH_SHOT, false},
        {"crouching shot, in its loop", ACT_NAO_CROUCH_SHOT, 1, false, ACT_NAO_CROUCH_SHOT_NOW, false},
        {"crouching shot now", ACT_NAO_CROUCH_SHOT_NOW, -1, false, ACT_NAO_CROUCH_SHOT_LOOP, true},
        {"crouching loop, the gun stopped", ACT_NAO_CROUCH_SHOT_LOOP, -1, false, ACT_NAO_CROUCH_HOLD, false},
        {"crouching hold end, ended", ACT_NAO_CROUCH_HOLD_END, -1, true, ACT_CROUCH_LOOP, false},
        {"crouching hold end, playing", ACT_NAO_CROUCH_HOLD_END, -1, false, ACT_NAO_CROUCH_HOLD_END, false},
        {"shot below, in its loop", ACT_NAO_CROUCHBELOW_SHOT, 1, false, ACT_NAO_CROUCHBELOW_SHOT_NOW, false},
        {"shot below now", ACT_NAO_CROUCHBELOW_SHOT_NOW, -1, false, ACT_NAO_CROUCHBELOW_SHOT_LOOP, true},
        {"below loop, the gun stopped", ACT_NAO_CROUCHBELOW_SHOT_LOOP, -1, false, ACT_NAO_CROUCHBELOW_HOLD, false},
        {"below hold end, ended", ACT_NAO_CROUCHBELOW_HOLD_END, -1, true, ACT_CROUCH_LOOP, false},
        {"recoil, page 0", ACT_NAO_STAND_KNOCKBACK, -1, false, ACT_NAO_STAND_KNOCKBACK, false},
        {"recoil, in its loop", ACT_NAO_STAND_KNOCKBACK, 1, false, ACT_NAO_STAND_KNOCKBACK_LOOP, false},
        {"recoil loop, over", ACT_NAO_STAND_KNOCKBACK_LOOP, -1, false, ACT_NAO_STAND_KNOCKBACK_END, false},
        {"recoil end, ended", ACT_NAO_STAND_KNOCKBACK_END, -1, true, ACT_STAND, false},
        {"crouching recoil, in its loop", ACT_NAO_CROUCH_KNOCKBACK, 1, false, ACT_NAO_CROUCH_KNOCKBACK_LOOP, false},
        {"crouching recoil loop, over", ACT_NAO_CROUCH_KNOCKBACK_LOOP, -1, false, ACT_NAO_CROUCH_KNOCKBACK_END, false},
        {"crouching recoil end, ended", ACT_NAO_CROUCH_KNOCKBACK_END, -1, true, ACT_CROUCH_LOOP, false},
        {"slash, playing", ACT_STAND_SLASH, -1, false, ACT_STAND_SLASH, false},
        {"slash, ended", ACT_STAND_SLASH, -1, true, ACT_STAND, false},
        {"crouching slash, ended", ACT_CROUCH_SLASH, -1, true, ACT_CROUCH_LOOP, false},
        {"run end, playing", ACT_RUN_END, -1, false, ACT_RUN_END, false},
        {"run end, ended", ACT_RUN_END, -1, true, ACT_STAND, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseWorld({{-500, 400, 3000, 400}});
        ScriptedGun* gun = GiveScriptedGun();
        Stance(row.action);
        if (row.page >= 0)
            m_nao->m_aniPlay->setpage(row.page);
        m_keys = QKeyState{};
        SetKeys(0, 0, false, false);
        m_nao->UpdateAction(row.ended);
        EXPECT_EQ(m_nao->m_action, row.expected) << tslActionCode_ToName(m_nao->m_action);
        EXPECT_EQ(gun->resets, row.starts ? 1 : 0);
    }
}

// A shot held after its volley keeps the arm up for the arm timer, a frame a count, then plays the
// hold's end and goes back to the stance: the crouch (the shot below ends the same way) or, held
// up, the look-up.
TEST_F(NaoTest, AHoldEndsWithTheArmTimerBackInItsStance)
{
    struct Row {
        const char* name;
        int32_t hold;
        int x; // held with down: the shot below is aimed forward
        int y;
        int32_t end;
        int32_t endMotion;
        int32_t stance;
    };
    const Row rows[] = {
        {"crouching hold", ACT_NAO_CROUCH_HOLD, 0, 1, ACT_NAO_CROUCH_HOLD_END, MOTION_CROUCH_SHOOT, ACT_CROUCH_LOOP},
        {"hold below", ACT_NAO_CROUCHBELOW_HOLD, 1, 1, ACT_NAO_CROUCH_HOLD_END, MOTION_CROUCH_SHOOT, ACT_CROUCH_LOOP},
        {"upward hold", ACT_NAO_ABOVE_HOLD, 0, -1, ACT_NAO_ABOVE_HOLD_END, MOTION_SHOOT_ABOVE, ACT_STAND_LOOKUP_LOOP},
    };
    constexpr int32_t kArm = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseWorld({{-500, 400, 3000, 400}});
        GiveScriptedGun();
        Stance(row.hold);
        m_nao->m_armTimer = kArm;
        m_keys = QKeyState{};
        for (int32_t frame = 1; frame <= kArm; ++frame) {
            SetKeys(row.x, row.y, false, false);
            m_nao->UpdateAction(false);
            ASSERT_EQ(m_nao->m_action, row.hold) << frame << " " << tslActionCode_ToName(m_nao->m_action);
            EXPECT_EQ(m_nao->m_armTimer, kArm - frame);
        }
        SetKeys(row.x, row.y, false, false);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_action, row.end) << tslActionCode_ToName(m_nao->m_action);
        EXPECT_EQ(m_nao->m_motion, row.endMotion);
        // The end plays on until its animation has ended, then she is back in the stance.
        SetKeys(row.x, row.y, false, false);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_action, row.end);
        SetKeys(row.x, row.y, false, false);
        m_nao->UpdateAction(true);
        EXPECT_EQ(m_nao->m_action, row.stance) << tslActionCode_ToName(m_nao->m_action);
    }
}

// A pressed during a hold shoots again from the hold's stance: standing and upward the gun starts
// at once, crouching through the _NOW action on the next frame; the crouching holds aim below
// while forward is held and level while it is not. By the second frame the gun runs, once, with
// the arm timer full.
TEST_F(NaoTest, APressInAHoldShootsAgainFromItsStance)
{
    struct Row {
        const char* name;
        int32_t hold;
        int x, y;
        int32_t first;  // the action after the frame of the press
        int32_t second; // and after the next frame, A still held
    };
    const Row rows[] = {
        {"standing hold", ACT_NAO_STAND_HOLD, 0, 0, ACT_NAO_STAND_SHOT_AGAIN, ACT_NAO_STAND_SHOT_AGAIN},
        {"upward hold", ACT_NAO_ABOVE_HOLD, 0, -1, ACT_NAO_ABOVE_SHOT_LOOP, ACT_NAO_ABOVE_SHOT_LOOP},
        {"crouching hold", ACT_NAO_CROUCH_HOLD, 0, 1, ACT_NAO_CROUCH_SHOT_NOW, ACT_NAO_CROUCH_SHOT_LOOP},
        {"crouching hold, forward aims below", ACT_NAO_CROUCH_HOLD, 1, 1, ACT_NAO_CROUCHBELOW_SHOT_NOW,
         ACT_NAO_CROUCHBELOW_SHOT_LOOP},
        {"hold below", ACT_NAO_CROUCHBELOW_HOLD, 1, 1, ACT_NAO_CROUCHBELOW_SHOT_NOW, ACT_NAO_CROUCHBELOW_SHOT_LOOP},
        {"hold below, forward let go aims level", ACT_NAO_CROUCHBELOW_HOLD, 0, 1, ACT_NAO_CROUCH_SHOT_NOW,
         ACT_NAO_CROUCH_SHOT_LOOP},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseWorld({{-500, 400, 3000, 400}});
        ScriptedGun* gun = GiveScriptedGun();
        Stance(row.hold);
        m_nao->m_armTimer = 10;
        m_keys = QKeyState{};
        SetKeys(row.x, row.y, true);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_action, row.first) << tslActionCode_ToName(m_nao->m_action);
        SetKeys(row.x, row.y, true);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_action, row.second) << tslActionCode_ToName(m_nao->m_action);
        EXPECT_EQ(gun->resets, 1);
        EXPECT_TRUE(gun->IsFiring());
        EXPECT_EQ(m_nao->m_armTimer, 30);
    }
}

// Crouching, down and forward held in the crouch's loop lower her; once lowered, letting go of
// forward (or turning back) plays the lowering's end, and letting go of down stands her up.
TEST_F(NaoTest, CrouchingForwardLowersHerAndLettingGoEndsIt)
{
    struct Row {
        const char* name;
        bool lowered; // in the lowered motion before the frame
        int x, y;
        int32_t action;
        int32_t motion;
        int32_t facing;
    };
    const Row rows[] = {
        {"down and forward lower her", false, 1, 1, ACT_CROUCH_LOOP, MOTION_CROUCH_LOWER, 1},
        {"lowered, forward held stays low", true, 1, 1, ACT_CROUCH_LOOP, MOTION_CROUCH_LOWER, 1},
        {"lowered, forward let go", true, 0, 1, ACT_CROUCH_LOWER_END, MOTION_CROUCH_LOWER, 1},
        {"lowered, back turns her", true, -1, 1, ACT_CROUCH_LOWER_END, MOTION_CROUCH_LOWER, -1},
        {"lowered, down let go stands", true, 0, 0, ACT_CROUCH_END, -1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseWorld({{-500, 400, 3000, 400}});
        GiveScriptedGun();
        Stance(ACT_CROUCH_LOOP);
        if (row.lowered)
            m_nao->SetMotion(MOTION_CROUCH_LOWER, true);
        m_keys = QKeyState{};
        SetKeys(row.x, row.y);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_action, row.action) << tslActionCode_ToName(m_nao->m_action);
        if (row.motion >= 0) {
            EXPECT_EQ(m_nao->m_motion, row.motion);
        }
        EXPECT_EQ(m_nao->m_facing, row.facing);
    }
}

// Turning back at the end of a run with the arm still raised from a shot (the gun no longer
// firing) stands her with the arm lowered and its timer cleared.
TEST_F(NaoTest, TurningBackAtTheEndOfARunLowersHerRaisedArm)
{
    GiveScriptedGun();
    Stance(ACT_RUN_END);
    m_nao->m_armTimer = 10;
    m_nao->SetArmPose(2);
    SetKeys(-1, 0);
    m_nao->UpdateAction(false);
    EXPECT_EQ(m_nao->m_action, ACT_STAND) << tslActionCode_ToName(m_nao->m_action);
    EXPECT_EQ(m_nao->m_armTimer, 0);
    EXPECT_EQ(m_nao->m_arm.target, 0);
    EXPECT_EQ(m_nao->m_arm.mode, tslNaoArm_None);
}

// A scripted run levels her aim and lowers her arm, whatever the pad holds.
TEST_F(NaoTest, AScriptedRunLevelsHerAimAndLowersHerArm)
{
    GiveScriptedGun();
    Stance(ACT_EVENT_RUN);
    m_nao->m_facingY = -1;
    m_nao->SetArmPose(2);
    ASSERT_EQ(m_nao->m_arm.target, 4);
    SetKeys(1, -1);
    m_nao->UpdateAction(false);
    EXPECT_EQ(m_nao->m_action, ACT_EVENT_RUN);
    EXPECT_EQ(m_nao->m_facingY, 0);
    EXPECT_EQ(m_nao->m_arm.target, 0);
}

// The frame commands of her motions: "CancelShot" (any letter case) stops the gun and clears the
// arm; "SlidingArmProc" keeps the arm up while the arm timer lasts (counting it down) and lowers it
// once it has run out, and A pressed on its frame starts the gun when she can shoot.
TEST_F(NaoTest, FrameCommandsCancelTheShotAndSetTheSlidingArm)
{
    struct Row {
        const char* name;
        const char* command;
        int32_t armTimer;
        bool a;
        bool firing;
        bool empty; // no mana
        int32_t armTimerAfter;
        int32_t mode;
        int32_t target;
        int32_t frame;
        bool firingAfter;
    };
    const Row rows[] = {
        {"cancel", "cancelSHOT", 10, false, true, false, 0, tslNaoArm_None, 0, 0, false},
        {"sliding, the arm timer out", "SlidingArmProc", 0, false, false, false, 0, tslNaoArm_None, 1, 1, false},
        {"sliding, the arm up", "SlidingArmProc", 1, false, false, false, 0, tslNaoArm_Slide, 0, 0, false},
        {"sliding, A fires", "SlidingArmProc", 0, true, false, false, 30, tslNaoArm_None, 1, 1, true},
        {"sliding, A with an empty store", "SlidingArmProc", 0, true, false, true, 0, tslNaoArm_None, 1, 1, false},
        {"sliding, A while firing", "slidingarmproc", 5, true, true, false, 4, tslNaoArm_Slide, 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UseWorld({{-500, 400, 3000, 400}});
        ScriptedGun* gun = GiveScriptedGun();
        Stance(ACT_SLIDING);
        if (row.firing)
            gun->Reset();
        if (row.empty)
            m_nao->m_mana->amount = 0;
        m_nao->m_armTimer = row.armTimer;
        m_nao->m_arm.mode = tslNaoArm_Ground;
        m_nao->m_arm.target = 6;
        m_nao->m_arm.frames[0] = 5;
        m_nao->m_arm.counter = 7;
        m_keys = QKeyState{};
        SetKeys(0, 0, row.a);
        m_nao->OnCommand(row.command);
        EXPECT_EQ(m_nao->m_armTimer, row.armTimerAfter);
        EXPECT_EQ(m_nao->m_arm.mode, row.mode);
        EXPECT_EQ(m_nao->m_arm.target, row.target);
        EXPECT_EQ(m_nao->m_arm.frames[0], row.frame);
        EXPECT_EQ(m_nao->m_arm.counter, 0);
        EXPECT_EQ(gun->IsFiring(), row.firingAfter);
        EXPECT_EQ(gun->resets, row.firing || row.firingAfter ? 1 : 0);
    }
}

// A slash asked for by a command is a standing one where she has room to stand, a crouching one
// under a low ceiling.
TEST_F(NaoTest, ACommandedSlashStandsOrCrouchesByTheRoomAboveHer)
{
    for (bool ceiling : {false, true}) {
        SCOPED_TRACE(ceiling ? "under a ceiling" : "in the open");
        std::vector<QMapLine> lines{{-500, 400, 3000, 400}};
        if (ceiling)
            lines.push_back({3000, 300, -500, 300});
        UseWorld(lines);
        Stance(ceiling ? ACT_CROUCH_LOOP : ACT_STAND);
        m_nao->StartSlash();
        EXPECT_EQ(m_nao->m_action, ceiling ? ACT_CROUCH_SLASH : ACT_STAND_SLASH);
    }
}

// A slash stops the gun and plays "@nao_slash"; the attack boost chooses the heavy slash, standing
// or crouching.
TEST_F(NaoTest, TheAttackBoostChoosesTheHeavySlash)
{
    struct Case {
        int32_t action;
        bool boost;
        int32_t motion;
    };
    const Case cases[] = {
        {ACT_STAND_SLASH, false, MOTION_SLASH},
        {ACT_STAND_SLASH, true, MOTION_SLASH_H},
        {ACT_CROUCH_SLASH, false, MOTION_CROUCH_SLASH},
        {ACT_CROUCH_SLASH, true, MOTION_CROUCH_SLASH_H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << tslActionCode_ToName(c.action) << (c.boost ? " boosted" : ""));
        UseWorld({{-500, 400, 3000, 400}});
        ScriptedGun* gun = GiveScriptedGun();
        gun->Reset();
        m_nao->m_attackBoost = c.boost;
        sound_test::SoundRecorder sounds;
        m_nao->SetAction(c.action);
        EXPECT_EQ(m_nao->m_motion, c.motion);
        EXPECT_EQ(gun->m_state, 0) << "the gun stops";
        EXPECT_EQ(sounds.take_names(), "@nao_slash");
    }
}

// While running, A pressed before the arm reached its pose fires once it arrives: ARM_DELAY (8)
// frames after the aim last changed.
TEST_F(NaoTest, RunShotWaitsForTheArm)
{
    ScriptedGun* gun = GiveScriptedGun();
    Stance(ACT_RUN_LOOP);
    int32_t fired_at = -1;
    for (int32_t frame = 0; frame < 20 && fired_at < 0; ++frame) {
        SetKeys(1, 0, frame == 0);
        m_nao->UpdateAction(false);
        if (gun->resets > 0)
            fired_at = frame;
    }
    EXPECT_EQ(fired_at, 8);
    EXPECT_EQ(m_nao->m_arm.Shown(), 4); // level
    EXPECT_FALSE(m_nao->m_shotRequest);

    // Changing the aim to up restarts the wait from the in-between frame.
    gun->Release();
    gun->resets = 0;
    fired_at = -1;
    for (int32_t frame = 0; frame < 20 && fired_at < 0; ++frame) {
        SetKeys(1, -1, frame == 0);
        m_nao->UpdateAction(false);
        if (gun->resets > 0)
            fired_at = frame;
    }
    EXPECT_EQ(fired_at, 8);
    EXPECT_EQ(m_nao->m_arm.Shown(), 2); // raised
}

// Running with the arm timer on, the arm passes an in-between frame on its way to the pose the
// pad asks for: 3 on the way up, and on the way to level from up; 5 otherwise.
TEST_F(NaoTest, RunningTheArmPassesItsInBetweenFrameOnTheWayToEachPose)
{
    GiveScriptedGun();
    const struct {
        int before; // the pad's y held first until the arm is there; 2: none
        int y;
        int32_t between, target;
    } cases[] = {{2, -1, 3, 2}, {2, 0, 5, 4}, {2, 1, 5, 6}, {-1, 0, 3, 4}, {-1, 1, 5, 6}, {1, 0, 5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " then " << c.y);
        Stance(ACT_RUN_LOOP);
        m_nao->m_arm.Clear();
        m_nao->m_armTimer = 100;
        for (int frame = 0; c.before != 2 && frame < 20; ++frame) {
            SetKeys(1, c.before);
            m_nao->UpdateAction(false);
        }
        SetKeys(1, c.y);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_arm.Shown(), c.between);
        EXPECT_EQ(m_nao->m_arm.target, c.target);
    }
}

// Running, the arm stays raised (up, level or down by the pad) while the arm timer lasts, and
// comes down on the frame it has run out.
TEST_F(NaoTest, RunningTheArmStaysRaisedWhileTheArmTimerLasts)
{
    GiveScriptedGun();
    const struct {
        int y;
        int32_t raised; // the arm's target
    } cases[] = {{-1, 2}, {0, 4}, {1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        Stance(ACT_RUN_LOOP);
        m_nao->m_arm.Clear();
        m_nao->m_armTimer = 3;
        std::vector<int32_t> targets;
        for (int frame = 0; frame < 5; ++frame) {
            SetKeys(1, c.y);
            m_nao->UpdateAction(false);
            ASSERT_EQ(m_nao->m_action, ACT_RUN_LOOP) << tslActionCode_ToName(m_nao->m_action);
            targets.push_back(m_nao->m_arm.target);
        }
        EXPECT_EQ(targets, (std::vector<int32_t>{c.raised, c.raised, c.raised, 0, 0}));
    }
}

// In the air, the arm stays raised where it aims (level here) while the arm timer lasts and is
// lowered on the frame after it has run out; each frame in the air counts the timer down.
TEST_F(NaoTest, InTheAirTheArmStaysRaisedWhileTheArmTimerLasts)
{
    GiveScriptedGun();
    m_nao->m_pos = {100.0f, 200.0f};
    Stance(ACT_VERTJUMP_UP);
    m_nao->m_arm.mode = tslNaoArm_Air;
    m_nao->m_arm.target = 2;
    m_nao->m_arm.frames[0] = 2;
    m_nao->m_armTimer = 3;
    std::vector<int32_t> targets, timers;
    for (int frame = 0; frame < 5; ++frame) {
        SetKeys(0, 0);
        m_nao->AimInAir();
        targets.push_back(m_nao->m_arm.target);
        timers.push_back(m_nao->m_armTimer);
    }
    EXPECT_EQ(targets, (std::vector<int32_t>{2, 2, 2, 0, 0}));
    EXPECT_EQ(timers, (std::vector<int32_t>{2, 1, 0, 0, 0}));
}

// Every jump action aims in the air each frame: up held turns her aim up, and the arm timer
// counts down.
TEST_F(NaoTest, EveryJumpActionAimsInTheAir)
{
    GiveScriptedGun();
    for (const int32_t action :
         {ACT_VERTJUMP_UP, ACT_FRONTJUMP_UP, ACT_FRONTJUMP_END, ACT_VERTJUMP_FALL, ACT_FRONTJUMP_FALL}) {
        SCOPED_TRACE(tslActionCode_ToName(action));
        m_nao->m_pos = {100.0f, 200.0f};
        Stance(action);
        m_nao->SetDirectionY(0);
        m_nao->m_armTimer = 3;
        SetKeys(0, -1);
        m_nao->UpdateAction(false);
        EXPECT_EQ(m_nao->m_facingY, -1);
        EXPECT_EQ(m_nao->m_armTimer, 2);
    }
}

// Down with A held in the air switches to the straight-down shot and its muzzle; releasing down
// switches back.
TEST_F(NaoTest, DownShotSwitch)
{
    GiveScriptedGun();
    m_nao->m_pos = {100.0f, 200.0f};
    Stance(ACT_VERTJUMP_UP);
    SetKeys(0, 1, true);
    m_nao->UpdateAction(false);
    EXPECT_EQ(m_nao->m_motion, MOTION_JUMP_DOWNSHOT);
    tslNaoMuzzle m;
    ASSERT_TRUE(m_nao->GetMuzzle(&m));
    EXPECT_EQ(m.angle, 90);
    EXPECT_EQ(m.x, 34);
    SetKeys(0, 0, true);
    m_nao->UpdateAction(false);
    EXPECT_EQ(m_nao->m_motion, MOTION_VERTJUMP);
    ASSERT_TRUE(m_nao->GetMuzzle(&m));
    EXPECT_EQ(m.x, 28); // level, "js1"
}

// Without a gun the shot action runs as a volley that fired nothing: the stance ends in its hold.
TEST_F(NaoTest, ShotWithoutGunFiresNothing)
{
    m_nao->m_gun.reset();
    m_nao->StartShooting();
    EXPECT_EQ(m_nao->m_armTimer, 0);
    m_nao->SetAction(ACT_NAO_STAND_SHOT);
    for (int32_t frame = 0; frame < 12; ++frame) {
        SetKeys(0, 0);
        Frame(m_nao);
    }
    EXPECT_EQ(m_nao->GetParam(500), 0.0f);
    EXPECT_TRUE(m_nao->m_action == ACT_NAO_STAND_HOLD || m_nao->m_action == ACT_NAO_STAND_HOLD_END
                || m_nao->m_action == ACT_STAND)
        << tslActionCode_ToName(m_nao->m_action);
}

// A handler that sets its own action again every time would rerun the frame events forever; the
// frame stops after the frame events' own bound, with their report.
TEST_F(NaoTest, ControlRerunsAreBounded)
{
    class Restarting : public tslCNao {
    public:
        void UpdateAction(bool) override
        {
            ++calls;
            SetAction(ACT_STAND);
        }
        int32_t calls = 0;
    };
    auto* nao = new Restarting;
    nao->m_pos = {100.0f, 400.0f};
    nao->ResetGroundContact();
    nao->SetAction(ACT_STAND);
    lua_test::ReportWatch reports;
    nao->Control();
    EXPECT_EQ(nao->calls, 1 + tslChara_MaxFrameEventRuns);
    EXPECT_EQ(reports.count(), 1);
    EXPECT_NE(reports.last().find("kept changing"), std::string::npos);
    nao->release();
}

// Made while the stage's gauge is up, she is the radar's first tracked character; the second
// slot, Rie's, is left alone.
TEST_F(NaoTest, TheRadarTracksHerFromHerCreation)
{
    write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false},
           {"window.edgex", datakit::edge2_file(hud_test::window_sheet()), false},
           {"gauge.luabin", datakit::text_bytes(hud_test::gauge_lua()), false}});
    tslData_ClearLuabinCache();
    g_gauge = new tslCGauge;
    ASSERT_NE(g_gauge->m_radar, nullptr);
    g_gauge->m_radar->tracked[1] = 77;
    UseWorld({{-500, 400, 3000, 400}});
    EXPECT_EQ(g_gauge->m_radar->tracked[0], m_nao->m_id);
    EXPECT_EQ(g_gauge->m_radar->tracked[1], 77);
    g_gauge->release();
    g_gauge = nullptr;
}

TEST_F(NaoTest, ParamsFiringAndFormatterInvincibility)
{
    ScriptedGun* gun = GiveScriptedGun(tslGun_Formatter);
    EXPECT_EQ(m_nao->GetParam(500), 0.0f);
    EXPECT_EQ(m_nao->GetParam(11), 0.0f);
    gun->Reset();
    EXPECT_EQ(m_nao->GetParam(500), 1.0f);
    gun->ratio = 0.1f;
    EXPECT_EQ(m_nao->GetParam(11), 1.0f);
    m_nao->StartShooting();
    EXPECT_EQ(m_nao->m_invincibleTimer, -1);
    EXPECT_EQ(m_nao->m_blink, 1);
    EXPECT_EQ(m_nao->m_armTimer, 30);
}

// Her after-image copies her current page at her position, with the arm layer she shows: the
// in-between frame while the arm is on its way, its pose once there.
TEST_F(NaoTest, HerAfterImageShowsTheArmSheShows)
{
    const struct {
        int32_t counter; // the arm's frames on its way; ARM_DELAY is 8
        int32_t layer;
    } cases[] = {{0, 5}, {7, 5}, {8, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        UseWorld({{-500, 400, 3000, 400}});
        Stance(ACT_RUN_LOOP);
        m_nao->m_aniPlay->setpage(2);
        m_nao->m_pos = {150.0f, 400.0f};
        m_nao->SetArmPose(2); // level, through frame 5
        m_nao->m_arm.counter = c.counter;
        m_nao->CreateAfterImage();
        std::vector<CAfterImage*> images;
        for (tslCChara* chara : m_world->m_manager.m_pending)
            if (auto* image = dynamic_cast<CAfterImage*>(chara))
                images.push_back(image);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->m_extraLayer, c.layer);
        EXPECT_EQ(images[0]->m_aniPage, 2);
        EXPECT_EQ(images[0]->m_ani, m_nao->m_aniPlay->m_ani);
        EXPECT_FLOAT_EQ(images[0]->m_pos.x, 150.0f);
        EXPECT_FLOAT_EQ(images[0]->m_pos.y, 400.0f);
    }
}

// A hit below her life hurts her with a damage voice; damage up to her life, or attribute 0x1,
// kills her with "@nao_dead": life 0, the gun released, thrown back against her facing. An
// invincible Nao, and a crouching one under a hit that passes over crouchers, take nothing.
TEST_F(NaoTest, HitsBelowHerLifeHurtAndALethalOneKillsHer)
{
    struct Case {
        const char* name;
        int32_t action;
        int32_t attributes;
        int32_t damage;
        int32_t invincible;
        bool taken;
        int32_t life; // after the hit, from 100
        bool voice;
    };
    const Case cases[] = {
        {"a hit below her life hurts", ACT_STAND, 0, 10, 0, true, 90, true},
        {"0x10000 hurts without a voice", ACT_STAND, 0x10000, 10, 0, true, 90, false},
        {"damage one below her life leaves her 1", ACT_STAND, 0, 99, 0, true, 1, true},
        {"damage equal to her life kills", ACT_STAND, 0, 100, 0, true, 0, false},
        {"attribute 0x1 kills whatever the damage", ACT_STAND, 0x1, 1, 0, true, 0, false},
        {"0x10001 kills too", ACT_STAND, 0x10001, 1, 0, true, 0, false},
        {"0x4000 kills her standing", ACT_STAND, 0x4000, 500, 0, true, 0, false},
        {"0x4000 passes over her crouching", ACT_CROUCH, 0x4000, 500, 0, false, 100, false},
        {"invincible she takes nothing", ACT_STAND, 0x1, 500, 5, false, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseWorld({{-500, 400, 3000, 400}});
        ScriptedGun* gun = GiveScriptedGun();
        gun->Reset();
        m_nao->SetDirection(-1);
        m_nao->SetAction(c.action);
        m_nao->m_life = 100;
        m_nao->m_comboStartTick = -1000; // the first hit of a combo takes its full damage
        m_nao->m_invincibleTimer = c.invincible;
        m_nao->m_vel = {0.0f, 0.0f};
        tslHitRecord hit;
        hit.damage = c.damage;
        hit.attributes = c.attributes;
        hit.hitPoint = {100.0f, 330.0f};
        sound_test::SoundRecorder sounds;
        EXPECT_EQ(m_nao->OnDamaged(&hit), c.taken);
        EXPECT_EQ(m_nao->m_life, c.life);
        const bool dead = c.taken && c.life == 0;
        EXPECT_EQ(m_nao->m_action == ACT_DEAD, dead) << std::hex << m_nao->m_action;
        EXPECT_EQ(sounds.count("@nao_dead"), dead ? 1 : 0);
        int32_t voices = 0;
        for (const char* name : {"@nao_damage0", "@nao_damage1", "@nao_damage2", "@nao_damage3"})
            voices += sounds.count(name);
        EXPECT_EQ(voices, c.voice ? 1 : 0);
        EXPECT_EQ(gun->m_state, c.taken ? 0 : 1) << "a hit taken stops the gun";
        if (dead) {
            EXPECT_FLOAT_EQ(m_nao->m_vel.x, 3.0f) << "DEAD_VX against her facing";
            EXPECT_FLOAT_EQ(m_nao->m_vel.y, -8.0f);
            EXPECT_EQ(m_nao->m_mana->amount, 0);
        }
    }
}

// Once dead she is thrown up, falls, lands and stays down, and the death sound is not heard again.
TEST_F(NaoTest, DeadSheIsThrownUpLandsAndStaysDown)
{
    tslHitRecord hit;
    hit.damage = 1000;
    sound_test::SoundRecorder sounds;
    ASSERT_TRUE(m_nao->OnDamaged(&hit));
    std::vector<int32_t> actions{m_nao->m_action};
    float highest = m_nao->m_pos.y;
    for (int frame = 0; frame < 120; ++frame) {
        Frame(m_nao);
        highest = std::min(highest, m_nao->m_pos.y);
        if (m_nao->m_action != actions.back())
            actions.push_back(m_nao->m_action);
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{ACT_DEAD, ACT_DEAD_END})) << "the landing passes within its frame";
    EXPECT_LT(highest, 400.0f - 10.0f) << "thrown up first";
    EXPECT_EQ(m_nao->m_pos.y, 400.0f) << "down on the floor";
    EXPECT_EQ(m_nao->m_life, 0);
    EXPECT_EQ(sounds.count("@nao_dead"), 1);
}

} // namespace

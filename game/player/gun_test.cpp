#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/input/keystate.h"
#include "engine/script/lua_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects_gun.h"
#include "game/player/formatter_cutin.h"
#include "game/player/gun.h"
#include "game/player/homing.h"
#include "game/player/player.h"
#include "game/player/player_test_support.h"
#include "game/player/shot.h"
#include "game/stage/attack_obj.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

// The shot table of the tests: every gun costs a different amount, so the mana left tells which
// key a gun read.
constexpr const char* kShotTable = R"(
MuzzleAttack = 7
MuzzleAttackRect = {-10, -20, 30, 40}
StdShotMana = 10
WideShotMana = 20
RapidShotInterval = 2
RapidShotMana = 5
HomingLaserMana = 15
LaserMana = 25
)";

// A wall at x 120 from y 0 to 400, solid from the left: between an owner at x 100 and a muzzle 40
// pixels to its right.
const std::vector<QMapLine> kWall{{120, 400, 120, 0}};

class GunTest : public core_test::DataTreeTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeTest::SetUp();
        write(player_test::shared_animation_files()); // what the muzzle flashes, shots and sparks draw
        WriteTables(3);
        m_sound.m_disabled = false;
        g_sound = &m_sound;
        qrand_init(&m_rand, 99);
        g_stageRand = &m_rand;
        UseMap({});
    }
    void TearDown() override
    {
        tslFormatterCutin_PrepareHook = nullptr;
        tslFormatterCutin_StartHook = nullptr;
        m_gun.reset();
        if (m_owner)
            m_owner->release();
        m_world.reset();
        g_stageRand = nullptr;
        g_sound = nullptr;
        tslShot_ReleaseTable();
        tslSettings_Release();
        tslStageHolds_Reset();
        tslEdgeRes_Clear();
        core_test::DataTreeTest::TearDown();
    }

    // The shot table and the settings with the pause between shots.
    void WriteTables(int32_t a_no_shot_time)
    {
        write({core_test::loose("shot.luabin", kShotTable),
               core_test::loose("settings.luabin", "NaoNoShotTime = " + std::to_string(a_no_shot_time) + "\n")});
        tslData_ClearLuabinCache();
        tslSettings_Release();
        tslSettings_Load();
        tslShot_LoadTable();
    }

    // A fresh world with the map's lines, and an owner at (100, 300) facing right with a full
    // store of 100.
    void UseMap(const std::vector<QMapLine>& a_lines)
    {
        m_gun.reset();
        if (m_owner)
            m_owner->release();
        m_world.reset();
        m_world = std::make_unique<TestWorld>(a_lines);
        m_owner = new tslCStillPlayer;
        m_owner->m_pos = {100.0f, 300.0f};
        m_owner->m_facing = 1;
        tslPlayerParams& p = m_owner->m_params;
        p.ARM_TIMER = 5;
        p.START_CHARGE_TIME = 3;
        p.PLAYER_MAX_CHARGE = 4;
        p.PLAYER_CHARGE_SPEED = 2;
        p.MUZZLE_EFF_MINSCALING = 0.5f;
        p.MUZZLE_EFF_MAXSCALING = 1.5f;
        m_owner->m_mana->maximum = 100;
        m_owner->m_mana->amount = 100;
    }

    // The owner's gun of the index with its muzzle 40 px right of and 50 px above the owner.
    tslCGun* MakeGun(int32_t a_index)
    {
        m_gun.reset(tslShot_CreatePlayerGun(m_owner, a_index));
        m_gun->SetMuzzle(1, 40, -50, 0);
        return m_gun.get();
    }

    // The characters of a type the guns queued so far.
    template <class T>
    int32_t Queued() const
    {
        int32_t n = 0;
        for (tslCChara* c : m_world->m_manager.m_pending)
            n += dynamic_cast<T*>(c) != nullptr;
        return n;
    }

    // Resets the gun and steps it once per character of a_pad ('#' button A down, '.' up); gives
    // the statuses as digits and, per frame, '*' when a muzzle flash was made.
    void Run(const std::string& a_pad, std::string* a_statuses, std::string* a_flashes)
    {
        m_gun->Reset();
        QKeyState pad{};
        for (char c : a_pad) {
            pad.counter[0] = c == '#' ? static_cast<int16_t>(pad.counter[0] + 1) : int16_t{0};
            const int32_t before = Queued<tslCMuzzleEffect>();
            *a_statuses += static_cast<char>('0' + m_gun->Update(pad));
            *a_flashes += Queued<tslCMuzzleEffect>() > before ? '*' : '.';
        }
    }

    tslSoundManager m_sound;
    QRandom m_rand{};
    std::unique_ptr<TestWorld> m_world;
    tslCPlayer* m_owner = nullptr;
    std::unique_ptr<tslCGun> m_gun;
};

// Each gun as presses per frame to statuses, muzzle flashes and the mana left of 100.
TEST_F(GunTest, VolleysTurnPressesIntoStatusesShotsAndMana)
{
    struct Case {
        const char* name;
        int32_t gun;
        std::string pad;
        std::string statuses;
        std::string flashes;
        const char* sounds; // in the order played
        int32_t mana_left;
        int32_t pause = 0;   // "NaoNoShotTime"
        int32_t pending = 0; // the no-shot timer at Reset
        int32_t start_mana = 100;
        bool charge_mode = false; // game flag 6
    };
    const Case cases[] = {
        // The first shot leaves with Reset's first Update; the repeat window of ARM_TIMER 5 frames
        // then closes.
        {"first shot", 0, "........", "31111110", "*.......", "@nao_gun_std", 90},
        {"wide first shot", 1, "..", "31", "*.", "@nao_gun_wide", 80},
        // One more press within the window fires once more and ends the volley; a third fires nothing.
        {"second press", 0, "#.#.#.", "311000", "*.*...", "@nao_gun_std @nao_gun_std", 80},
        // The pause after a shot (3 frames) holds a press back and fires it when the pause is over.
        {"press remembered", 0, "#.#...", "311100", "*..*..", "@nao_gun_std @nao_gun_std", 80, 3},
        {"pending pause", 0, "....", "3110", "..*.", "@nao_gun_std", 90, 0, 3},
        // The homing gun forgets a press during the pause; a later one fires.
        {"homing forgets", 3, "#.#..#", "311111", "*....*", "@nao_gun_hominglaser_c1 @nao_gun_hominglaser_c1", 70,
         3},
        // An empty store fires nothing and reports no shot; the window still runs.
        {"empty store", 0, "..#.....", "11111110", "........", "", 0, 0, 0, 0},
        // Its repeat window closes like the standard gun's: ARM_TIMER frames, then idle.
        {"homing window closes", 3, "........", "31111110", "*.......", "@nao_gun_hominglaser_c1", 85},
        {"empty homing", 3, "..", "11", "..", "", 0, 0, 0, 0},
        {"homing first shot", 3, "........", "31111110", "*.......", "@nao_gun_hominglaser_c1", 85},
        // Hold to charge: 3 frames of holding, then the glow; the charge costs 2 a frame (also
        // in the frame of release) and leaves as a charged shot.
        {"charged shot", 0, "#####.", "111114", ".....*", "@nao_gun_std_c1", 94, 0, 0, 100, true},
        {"charge tapped", 0, "#.", "13", ".*", "@nao_gun_std", 90, 0, 0, 100, true},
        // A pause still pending at Reset holds the charge back until it is over.
        {"charge held through a pending pause", 0, "#######.", "11111114", ".......*", "@nao_gun_std_c1", 94, 0, 3,
         100, true},
        {"wide charged shot", 1, "#####.", "111114", ".....*", "@nao_gun_wide_c1", 94, 0, 0, 100, true},
        // The rapid gun fires every RapidShotInterval + 1 frames while held and stops on release.
        {"rapid", 2, "#######.", "31131131", "*..*..*.", "@nao_gun_rapid @nao_gun_rapid @nao_gun_rapid", 85},
        {"rapid empty", 2, "##", "10", "..", "", 0, 0, 0, 0},
        // The laser with an empty store makes no beam: the press reports no shot and the gun is idle.
        {"laser empty", 4, "##", "10", "..", "", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTables(c.pause);
        UseMap({});
        tslGameFlags[6] = c.charge_mode ? 1 : 0;
        m_owner->m_mana->amount = c.start_mana;
        auto* gun = MakeGun(c.gun);
        if (auto* charging = dynamic_cast<tslCChargingGun*>(gun))
            charging->m_noShotTimer = c.pending;
        std::string statuses, flashes;
        sound_test::SoundRecorder sounds;
        Run(c.pad, &statuses, &flashes);
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(flashes, c.flashes);
        EXPECT_EQ(sounds.take_names(), c.sounds);
        EXPECT_EQ(m_owner->m_mana->amount, c.mana_left);
    }
}

// A muzzle inside a wall makes the vanishing effect instead of a shot, and the shot's mana is
// still taken.
TEST_F(GunTest, MuzzleInWallVanishesButCostsMana)
{
    struct Case {
        int32_t gun;
        int32_t mana_left;
    };
    for (const Case& c : {Case{0, 90}, Case{1, 80}, Case{2, 95}, Case{4, 75}}) {
        SCOPED_TRACE(c.gun);
        UseMap(kWall);
        m_sound.m_queue.clear();
        auto* gun = MakeGun(c.gun);
        EXPECT_TRUE(gun->IsMuzzleInWall());
        std::string statuses, flashes;
        Run("#", &statuses, &flashes);
        EXPECT_EQ(statuses, "3");
        EXPECT_EQ(m_owner->m_mana->amount, c.mana_left);
        EXPECT_EQ(Queued<tslCChargeMuzzleEffect>(), 0); // the laser makes no glow either
        EXPECT_EQ(m_sound.m_queue.count("@shot_hitmap"), 1u);
    }
    // The wall lies behind a muzzle that points the other way.
    UseMap(kWall);
    m_gun.reset(tslShot_CreatePlayerGun(m_owner, 0));
    m_gun->SetMuzzle(-1, -40, -50, 0);
    EXPECT_FALSE(m_gun->IsMuzzleInWall());
}

// A muzzle flash and a muzzle attack at the muzzle, turned by the world angle, with the table's
// damage and rectangle (read when the gun is made); the flash follows the muzzle.
TEST_F(GunTest, MuzzleFlashAndAttack)
{
    m_owner->m_facing = -1;
    m_gun.reset(tslShot_CreatePlayerGun(m_owner, 0));
    m_gun->SetMuzzle(-1, -40, -50, 30);
    std::string statuses, flashes;
    Run(".", &statuses, &flashes);
    tslCAttackObj* attack = nullptr;
    tslCMuzzleEffect* flash = nullptr;
    for (tslCChara* c : m_world->m_manager.m_pending) {
        attack = attack ? attack : dynamic_cast<tslCAttackObj*>(c);
        flash = flash ? flash : dynamic_cast<tslCMuzzleEffect*>(c);
    }
    ASSERT_NE(attack, nullptr);
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(attack->m_angle, -210.0f);
    EXPECT_FLOAT_EQ(attack->m_pos.x, 60.0f);
    EXPECT_FLOAT_EQ(attack->m_pos.y, 250.0f);
    EXPECT_EQ(attack->m_damage, 7);
    // The rectangle the gun read from the shot table as it was made.
    EXPECT_EQ(attack->m_box.left, -10);
    EXPECT_EQ(attack->m_box.top, -20);
    EXPECT_EQ(attack->m_box.right, 30);
    EXPECT_EQ(attack->m_box.bottom, 40);
    EXPECT_EQ(attack->m_collGroup, 1);
    EXPECT_EQ(attack->m_updateGroup, 1);
    EXPECT_EQ(attack->m_drawLayer, 21);
    EXPECT_EQ(flash->m_facing, -1);
    m_owner->m_pos = {130.0f, 310.0f};
    m_gun->Update(QKeyState{});
    EXPECT_FLOAT_EQ(flash->m_pos.x, 90.0f);
    EXPECT_FLOAT_EQ(flash->m_pos.y, 260.0f);
}

// The muzzle jumps at a volley's first shot and on a change of facing; mid-volley it glides 40% of
// the remaining way per frame, whichever gun it is, idle or not.
TEST_F(GunTest, MuzzleSmoothing)
{
    for (const int32_t index : {tslGun_Standard, tslGun_Wide, tslGun_Rapid, tslGun_Homing, tslGun_Laser,
                                tslGun_Formatter}) {
        SCOPED_TRACE(index);
        auto* gun = MakeGun(index);
        const QKeyState up{};
        gun->SetMuzzle(1, 90, -100, 50); // shot count 0: a jump
        EXPECT_FLOAT_EQ(gun->m_muzzleX, 90.0f);
        EXPECT_FLOAT_EQ(gun->m_angle, 50.0f);
        gun->m_shotCount = 1;
        gun->SetMuzzle(1, 40, -50, 0);
        EXPECT_FLOAT_EQ(gun->m_muzzleX, 90.0f);
        gun->Update(up);
        EXPECT_FLOAT_EQ(gun->m_muzzleX, 70.0f);
        EXPECT_FLOAT_EQ(gun->m_muzzleY, -80.0f);
        EXPECT_FLOAT_EQ(gun->m_angle, 30.0f);
        gun->Update(up);
        EXPECT_FLOAT_EQ(gun->m_muzzleX, 58.0f);
        gun->SetMuzzle(-1, -40, -50, 10); // the facing changed: a jump
        EXPECT_FLOAT_EQ(gun->m_muzzleX, -40.0f);
        EXPECT_FLOAT_EQ(gun->m_angle, 10.0f);
        EXPECT_EQ(gun->m_facing, -1);
        EXPECT_FLOAT_EQ(gun->WorldAngle(), -190.0f);
    }
}

// The homing volley draws one target per laser from the stage generator among the enemies on
// screen with a damage box (34 lasers at full charge, 2 uncharged, no target drawn without
// targets); each laser then draws its path's end angle from the same generator.
TEST_F(GunTest, HomingVolleyDrawsATargetPerLaser)
{
    struct Case {
        const char* name;
        bool charged;
        bool enemy_on_screen;
        bool enemy_has_box;
        int32_t draws;
    };
    const Case cases[] = {
        {"full charge", true, true, true, 34 + 34},
        {"uncharged", false, true, true, 2 + 2},
        {"off screen", true, false, true, 0 + 34},
        {"no damage box", false, true, false, 0 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseMap({});
        m_sound.m_queue.clear();
        auto* enemy = new BoxChara(2);
        enemy->m_pos = c.enemy_on_screen ? QVec2{300.0f, 200.0f} : QVec2{900.0f, 200.0f};
        if (c.enemy_has_box)
            enemy->boxes[0].push_back({-10, -10, 10, 10});
        m_world->Join(enemy);
        auto* gun = static_cast<tslCHomingGun*>(MakeGun(tslGun_Homing));
        gun->m_charge = gun->m_maxCharge;
        QRandom expected = m_rand;
        for (int32_t i = 0; i < c.draws; ++i)
            qrand_next_u32(&expected);
        gun->Fire(c.charged);
        EXPECT_EQ(qrand_next_u32(&m_rand), qrand_next_u32(&expected));
        EXPECT_EQ(m_sound.m_queue.count("@nao_gun_hominglaser_c1"), 1u);
    }
}

// A charge ends in its charged shot both when A is let go and when the owner stops the gun (a
// slash, a jump, a hit): the standard and wide guns' charged shot, the homing gun's full volley
// (34 lasers at full charge); a muzzle in a wall vanishes instead. Either way the glow fades, the
// charge is spent and the gun is idle. Stopped before the glow, nothing is fired.
TEST_F(GunTest, AChargeEndsInItsChargedShotWhetherLetGoOrStopped)
{
    struct Case {
        const char* name;
        int32_t gun;
        int32_t held; // frames of A before the end: the glow comes on the fourth
        bool stopped; // Release instead of letting go of A
        bool wall;
        int32_t shots; // charged shots (or homing lasers) queued
        const char* sounds;
    };
    const Case cases[] = {
        {"standard, let go", tslGun_Standard, 5, false, false, 1, "@nao_gun_std_c1"},
        {"standard, stopped", tslGun_Standard, 5, true, false, 1, "@nao_gun_std_c1"},
        {"wide, stopped", tslGun_Wide, 5, true, false, 1, "@nao_gun_wide_c1"},
        {"homing, let go", tslGun_Homing, 5, false, false, 34, "@nao_gun_hominglaser_c1"},
        {"homing, stopped", tslGun_Homing, 5, true, false, 34, "@nao_gun_hominglaser_c1"},
        {"standard in a wall, let go", tslGun_Standard, 5, false, true, 0, "@shot_hitmap"},
        {"standard in a wall, stopped", tslGun_Standard, 5, true, true, 0, "@shot_hitmap"},
        {"stopped before the glow", tslGun_Standard, 3, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseMap(c.wall ? kWall : std::vector<QMapLine>{});
        tslGameFlags[6] = 1; // hold to charge
        auto* gun = static_cast<tslCChargingGun*>(MakeGun(c.gun));
        gun->Reset();
        QKeyState pad{};
        for (int32_t frame = 0; frame < c.held; ++frame) {
            ++pad.counter[0];
            ASSERT_EQ(gun->Update(pad), tslGunStatus_Busy);
        }
        tslCChargeMuzzleEffect* glow = tslGun_FindChargeEffect(gun->m_chargeEffectId);
        ASSERT_EQ(glow != nullptr, c.held > 3);
        sound_test::SoundRecorder sounds;
        if (c.stopped)
            gun->Release();
        else
            EXPECT_EQ(gun->Update(QKeyState{}), tslGunStatus_ChargedShot);
        const int32_t shots = c.gun == tslGun_Homing ? Queued<CHomingLaser>()
                                                     : Queued<CNormalChargeShot>() + Queued<CWideChageShot>();
        EXPECT_EQ(shots, c.shots);
        EXPECT_EQ(sounds.take_names(), c.sounds);
        EXPECT_EQ(gun->GetChargeRatio(), 0.0f);
        EXPECT_FALSE(gun->IsCharging());
        EXPECT_FALSE(gun->IsFiring());
        if (glow) {
            EXPECT_EQ(glow->m_state, tslCChargeMuzzleEffect::kFadeRequested);
            EXPECT_EQ(glow->m_fadeLength, 15);
        }
    }
    tslGameFlags[6] = 0;
}

// The volley's size and the charge ratio never divide by a maximum charge of 0.
TEST_F(GunTest, ChargeAgainstTheMaximum)
{
    struct Case {
        bool charged;
        int32_t charge, max;
        int32_t size;
        float ratio;
    };
    const Case cases[] = {
        {true, 4, 4, 35, 1.0f}, {true, 2, 4, 19, 0.5f}, {false, 4, 4, 3, 1.0f},
        {true, 0, 0, 3, 0.0f},  {true, 5, 0, 3, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charge << "/" << c.max);
        EXPECT_EQ(tslHomingGun_VolleySize(c.charged, c.charge, c.max), c.size);
        EXPECT_FLOAT_EQ(tslGun_ChargeRatio(c.charge, c.max), c.ratio);
    }
    m_owner->m_params.PLAYER_MAX_CHARGE = 0;
    auto* gun = static_cast<tslCChargingGun*>(MakeGun(0));
    EXPECT_EQ(gun->GetChargeRatio(), 0.0f);
    EXPECT_TRUE(gun->IsFullyCharged());
}

// The laser's beam runs while A is held, at most 180 frames, reporting a shot every frame, its
// power falling from 100 to 0; it ends on release, and at once when the muzzle was in a wall.
TEST_F(GunTest, LaserBeam)
{
    auto* gun = MakeGun(tslGun_Laser);
    QKeyState held{};
    held.counter[0] = 1;
    gun->Reset();
    EXPECT_EQ(gun->GetPower(), 0.0f);
    std::string statuses;
    std::vector<float> power;
    for (int32_t frame = 0; frame < 182; ++frame) {
        statuses += static_cast<char>('0' + gun->Update(held));
        power.push_back(gun->GetPower());
    }
    EXPECT_EQ(statuses, std::string(180, '3') + "10");
    // Linear over the beam's 180 frames, and nothing once it is over.
    for (size_t frame = 0; frame < power.size(); ++frame) {
        SCOPED_TRACE(frame);
        const float expected = frame < 180 ? 100.0f - 100.0f * static_cast<float>(frame) / 180.0f : 0.0f;
        EXPECT_NEAR(power[frame], expected, 1e-3f);
    }
    EXPECT_EQ(m_owner->m_mana->amount, 75);
    EXPECT_EQ(m_sound.m_queue.count("@nao_gun_laser"), 1u);
    EXPECT_EQ(Queued<tslCMuzzleEffect>(), 0); // no flash, no muzzle attack
    EXPECT_EQ(Queued<tslCAttackObj>(), 0);

    // Released after 2 frames: the glow fades over 10 frames.
    gun->Reset();
    EXPECT_EQ(gun->Update(held), 3);
    EXPECT_EQ(gun->Update(held), 3);
    const int32_t glow_id = static_cast<tslCLaserGun*>(gun)->m_chargeEffectId;
    ASSERT_NE(tslGun_FindChargeEffect(glow_id), nullptr);
    EXPECT_FLOAT_EQ(tslGun_FindChargeEffect(glow_id)->m_scale, 1.5f);
    EXPECT_EQ(gun->Update(QKeyState{}), 1);
    EXPECT_FALSE(gun->IsFiring());
    EXPECT_EQ(tslGun_FindChargeEffect(glow_id)->m_fadeLength, 10);

    // In a wall: no beam and no glow, only the vanishing at the muzzle; the beam state ends in
    // the next frame, though the button is still held.
    UseMap(kWall);
    gun = MakeGun(tslGun_Laser);
    gun->Reset();
    EXPECT_EQ(gun->Update(held), 3);
    EXPECT_EQ(static_cast<tslCLaserGun*>(gun)->m_laserId, 0);
    EXPECT_EQ(Queued<CLaser>(), 0);
    EXPECT_EQ(Queued<tslCChargeMuzzleEffect>(), 0);
    EXPECT_EQ(gun->Update(held), 1);
    EXPECT_FALSE(gun->IsFiring());
    EXPECT_EQ(gun->GetPower(), 0.0f);
    EXPECT_EQ(m_owner->m_mana->amount, 75);
}

// The beam follows the muzzle every frame: its position the muzzle's (gliding 40% of the way
// mid-beam, jumping on a turn), its direction the facing, its angle the muzzle's in radians,
// unmirrored.
TEST_F(GunTest, LaserFollowsTheMuzzle)
{
    struct Frame {
        QVec2 owner;
        int32_t facing, x, y, angle; // SetMuzzle before the frame's Update
        QVec2 beam;
        int32_t beam_facing;
        float beam_degrees;
    };
    const Frame frames[] = {
        {{100, 300}, 1, 40, -50, 0, {140, 250}, 1, 0.0f},     // made at the muzzle
        {{110, 300}, 1, 40, -50, 20, {150, 250}, 1, 8.0f},    // the owner moves; the angle glides
        {{110, 290}, 1, 50, -40, 20, {154, 244}, 1, 12.8f},   // the muzzle glides too
        {{110, 290}, -1, -40, -50, 10, {70, 240}, -1, 10.0f}, // a turn: a jump
        {{120, 290}, -1, -40, -50, 10, {80, 240}, -1, 10.0f},
    };
    auto* gun = static_cast<tslCLaserGun*>(MakeGun(tslGun_Laser));
    QKeyState held{};
    held.counter[0] = 1;
    gun->Reset();
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        const Frame& f = frames[i];
        m_owner->m_pos = f.owner;
        gun->SetMuzzle(f.facing, f.x, f.y, f.angle);
        ASSERT_EQ(gun->Update(held), 3);
        auto* beam = dynamic_cast<CLaser*>(tslChara_FindById(gun->m_laserId));
        ASSERT_NE(beam, nullptr);
        EXPECT_NEAR(beam->m_pos.x, f.beam.x, 1e-3f);
        EXPECT_NEAR(beam->m_pos.y, f.beam.y, 1e-3f);
        EXPECT_EQ(beam->m_facing, f.beam_facing);
        EXPECT_NEAR(beam->m_angle, f.beam_degrees * 3.14159f / 180.0f, 1e-5f);
    }
    EXPECT_EQ(Queued<CLaser>(), 1);
}

// The formatter charges to the end by itself, returns 2 once and is spent; it costs no mana.
TEST_F(GunTest, FormatterChargesAlone)
{
    // The gun alone: the cut-in it prepares and starts is another test's.
    tslFormatterCutin_PrepareHook = [] {};
    tslFormatterCutin_StartHook = [] {};
    auto* gun = MakeGun(tslGun_Formatter);
    std::string statuses, flashes;
    Run("....", &statuses, &flashes);
    EXPECT_EQ(statuses, "1211");
    EXPECT_TRUE(gun->IsSpent());
    EXPECT_FALSE(gun->IsCharging());
    EXPECT_EQ(m_owner->m_mana->amount, 100);
    ASSERT_EQ(Queued<tslCChargeMuzzleEffect>(), 1);
    for (tslCChara* c : m_world->m_manager.m_pending) {
        if (dynamic_cast<tslCChargeMuzzleEffect*>(c)) {
            EXPECT_TRUE(tslChara_IsKilled(c));
        }
    }

    // Let go mid-charge: the glow fades and the cut-in's holds are lifted.
    UseMap({});
    gun = MakeGun(tslGun_Formatter);
    m_owner->m_params.PLAYER_MAX_CHARGE = 100;
    static_cast<tslCFormatterGun*>(gun)->m_maxCharge = 100;
    gun->Reset();
    gun->Update(QKeyState{});
    EXPECT_TRUE(gun->IsCharging());
    EXPECT_FLOAT_EQ(gun->GetChargeRatio(), 0.02f);
    g_holds.cutinHold = true;
    g_holds.cutinRunning = true;
    gun->Release();
    EXPECT_FALSE(gun->IsCharging());
    EXPECT_FALSE(g_holds.cutinHold);
    EXPECT_FALSE(g_holds.cutinRunning);
}

// While a shot charges, its glow stays on the muzzle as the owner moves and turns round: every
// frame it takes the muzzle's place and the gun's facing (its picture is mirrored by it), and its
// size grows from the smallest to the largest muzzle scaling with the charge.
TEST_F(GunTest, TheChargeGlowFollowsTheMuzzleAndTheFacing)
{
    tslFormatterCutin_PrepareHook = [] {};
    tslFormatterCutin_StartHook = [] {};
    for (const int32_t index : {tslGun_Standard, tslGun_Formatter}) {
        SCOPED_TRACE(index);
        UseMap({});
        tslGameFlags[6] = 1; // hold to charge: the standard gun charges from the first press
        m_owner->m_params.PLAYER_MAX_CHARGE = 100;
        tslCGun* gun = MakeGun(index);
        auto glow_id = [&] {
            return index == tslGun_Formatter ? static_cast<tslCFormatterGun*>(gun)->m_chargeEffectId
                                             : static_cast<tslCChargingGun*>(gun)->m_chargeEffectId;
        };
        if (index == tslGun_Formatter)
            static_cast<tslCFormatterGun*>(gun)->m_maxCharge = 100;
        gun->Reset();
        QKeyState held{};
        tslCChargeMuzzleEffect* glow = nullptr;
        for (int32_t frame = 0; frame < 10 && !glow; ++frame) {
            ++held.counter[0];
            gun->Update(held);
            glow = tslGun_FindChargeEffect(glow_id());
        }
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->m_facing, 1);
        EXPECT_FLOAT_EQ(glow->m_pos.x, 140.0f);
        EXPECT_FLOAT_EQ(glow->m_pos.y, 250.0f);
        EXPECT_FLOAT_EQ(glow->m_scale, 0.5f); // from MUZZLE_EFF_MINSCALING, at no charge yet
        // Turned round and moved on: the muzzle is now 40 px to the left.
        m_owner->m_facing = -1;
        m_owner->m_pos = {200.0f, 280.0f};
        gun->SetMuzzle(-1, -40, -50, 0);
        ++held.counter[0];
        const float ratio = gun->GetChargeRatio();
        ASSERT_GT(ratio, 0.0f);
        gun->Update(held);
        ASSERT_EQ(tslGun_FindChargeEffect(glow_id()), glow);
        EXPECT_EQ(glow->m_facing, -1);
        EXPECT_FLOAT_EQ(glow->m_pos.x, 160.0f);
        EXPECT_FLOAT_EQ(glow->m_pos.y, 230.0f);
        EXPECT_FLOAT_EQ(glow->m_scale, 0.5f + (1.5f - 0.5f) * ratio); // towards MUZZLE_EFF_MAXSCALING
    }
    tslGameFlags[6] = 0;
}

// The cut-in's calls the formatter makes, as "P<frame>" for Prepare and "S<frame>" for Start.
std::string g_cutinCalls;
int32_t g_cutinFrame = 0;

// The formatter readies the cut-in in its first frame after Reset and starts it in the frame its
// charge is full; a volley let go before that never starts it, and the next Reset readies it anew.
TEST_F(GunTest, FormatterPreparesAndStartsTheCutin)
{
    struct Case {
        const char* name;
        int32_t max_charge, charge_speed;
        std::string script; // per frame: '.' an Update, 'r' Release, 'R' Reset
        std::string calls;
        std::string statuses; // per Update
    };
    const Case cases[] = {
        {"full in the second frame", 4, 2, "R....", "P1 S2", "1211"},
        {"full in the third frame", 5, 2, "R....", "P1 S3", "1121"},
        {"full at once", 3, 4, "R...", "P1 S1", "211"},
        {"let go, then again", 10, 2, "R..r..R.", "P1 P7", "11001"},
        {"no charge needed: full once", 0, 2, "R...", "P1 S1", "211"},
    };
    tslFormatterCutin_PrepareHook = [] { g_cutinCalls += " P" + std::to_string(g_cutinFrame); };
    tslFormatterCutin_StartHook = [] { g_cutinCalls += " S" + std::to_string(g_cutinFrame); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseMap({});
        m_owner->m_params.PLAYER_MAX_CHARGE = c.max_charge;
        m_owner->m_params.PLAYER_CHARGE_SPEED = c.charge_speed;
        tslCGun* gun = MakeGun(tslGun_Formatter);
        g_cutinCalls.clear();
        std::string statuses;
        for (g_cutinFrame = 0; g_cutinFrame < static_cast<int32_t>(c.script.size()); ++g_cutinFrame) {
            switch (c.script[static_cast<size_t>(g_cutinFrame)]) {
            case 'R': gun->Reset(); break;
            case 'r': gun->Release(); break;
            default: statuses += static_cast<char>('0' + gun->Update(QKeyState{}));
            }
        }
        EXPECT_EQ(g_cutinCalls, " " + c.calls);
        EXPECT_EQ(statuses, c.statuses);
    }
}

// The factory makes the gun of each index with the owner's store and glow scale; any other index
// gives no gun, after the weapon-change sound.
TEST_F(GunTest, Factory)
{
    for (int32_t index = 0; index <= 5; ++index) {
        SCOPED_TRACE(index);
        std::unique_ptr<tslCGun> gun(tslShot_CreatePlayerGun(m_owner, index));
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->m_weapon, index);
        EXPECT_EQ(gun->m_state, 0);
    }
    std::unique_ptr<tslCGun> standard(tslShot_CreatePlayerGun(m_owner, 0));
    auto* charging = static_cast<tslCChargingGun*>(standard.get());
    EXPECT_EQ(charging->m_meter, m_owner->m_mana.get());
    EXPECT_FLOAT_EQ(charging->m_scaleMin, 0.5f);
    EXPECT_FLOAT_EQ(charging->m_scaleMax, 1.5f);

    m_sound.m_queue.clear();
    EXPECT_EQ(tslShot_CreateGun(6, m_owner), nullptr);
    EXPECT_EQ(m_sound.m_queue.count("@change_weapon"), 1u);
    for (int32_t index : {-1, 6})
        EXPECT_EQ(tslShot_CreatePlayerGun(m_owner, index), nullptr);

    m_sound.m_queue.clear();
    std::unique_ptr<CStandardGun> silent(CStandardGun_Create(m_owner));
    EXPECT_TRUE(m_sound.m_queue.empty());
    EXPECT_EQ(silent->m_meter, nullptr);
}

// A key missing from the shot table is reported and read as 0.
TEST_F(GunTest, MissingTableKeyReadsZero)
{
    write({core_test::loose("shot.luabin", "StdShotMana = 10\n")});
    tslData_ClearLuabinCache();
    tslShot_LoadTable();
    lua_test::ReportWatch reports;
    EXPECT_EQ(tslShot_GetTableInt("LaserMana"), 0);
    EXPECT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.last(), "qis10: [shot.lua] 'LaserMana'\n");
    EXPECT_EQ(tslShot_GetTableInt("StdShotMana"), 10);
}

} // namespace

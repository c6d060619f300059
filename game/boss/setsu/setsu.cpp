/*
 * Drives a boss through table-defined actions, together with a floating sword, three walls,
 * orbiting shots and a body that dissolves into static on exit. SetAction looks a code up in
 * kRows, sets the sword mode and starts the motion; UpdateAction later picks the follow-up code
 * from the loop section, the frame count and the motion's end. Step runs the timers, wall
 * pressure, burst and orbitals before StepFrame, and moves the sword last. Walls and orbitals are
 * remembered by id and looked up at each use, while the burst holder is owned directly. OnDamaged
 * and GetBox share the life and invulnerability state that decides whether a hit counts.
 */
#include "game/boss/setsu/setsu.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/anim/edge_player.h"
#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/app/ref.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/cell.h"
#include "game/boss/common/chara_by_id.h"
#include "game/boss/common/cube_fx_holder.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/setsu/mini_wall.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/hit_record.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/hud/noise.h"
#include "game/player/action_codes.h"
#include "game/player/action_phase.h"
#include "game/player/homing.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/stage_map.h"
#include "platform/gpu/device.h"

namespace {

// The guard jump, which Setsu answers as guarding.
constexpr int32_t kGuardJump = 0x81214;
// Shared animations of Setsu's motions.
constexpr int32_t kEdgeAttack1 = 147;
constexpr int32_t kEdgeAttack2 = 148;
constexpr int32_t kEdgeBackstep = 149;
constexpr int32_t kEdgeBase = 150;
constexpr int32_t kEdgeCrouch = 151;
constexpr int32_t kEdgeDamage1 = 152;
constexpr int32_t kEdgeDamage2 = 153;
constexpr int32_t kEdgeDamage3 = 154;
constexpr int32_t kEdgeJump = 155;
constexpr int32_t kEdgeRun = 156;
constexpr int32_t kEdgeStart = 157;
constexpr int32_t kEdgeSword = 158;
constexpr int32_t kEdgeTalk = 159;
constexpr int32_t kEdgeWake = 160;
// The mask target's side.
constexpr int32_t kMaskSize = 256;
constexpr float kDegToRad = 3.14159265f / 180.0f;

struct Row {
    int32_t code;
    int32_t sword; // the sword mode the action sets; 0 leaves it
    tslHumanMotion motion;
};

// The motion of every code without a row. Rows that start where the player stands restart
// their animation only by attaching it, that is when another animation was playing.
constexpr tslHumanMotion kFallback{"BASE", kEdgeBase, TSL_MOTION_UNCHANGED, 0, 1, false, false};

// clang-format off
constexpr Row kRows[] = {
    {ACT_STAND,                0x42, {"BASE",            kEdgeBase,     TSL_MOTION_UNCHANGED, 0, 1, false, true}},
    {ACT_START,                0x1,  {"START",           kEdgeStart,    TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {tslSetsu_ActStartPast,    0x1,  {"START",           kEdgeStart,    TSL_MOTION_LEAVE,     0, 0, false, true}},
    {ACT_TALK,                 0x1,  {"TALK",            kEdgeTalk,     TSL_MOTION_UNCHANGED, 0, 1, true,  true}},
    {ACT_RUN,                  0x42, {"RUN",             kEdgeRun,      TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_RUN_LOOP,             0x42, {"RUN",             kEdgeRun,      TSL_MOTION_LOOP,      0, 0, false, true}},
    {ACT_RUN_END,              0x42, {"RUN",             kEdgeRun,      TSL_MOTION_LEAVE,     0, 0, false, false}},
    {ACT_GETUP_BACK,           0x42, {"WAKE",            kEdgeWake,     TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_JUMP_LANDING,         0x42, {"JUMP",            kEdgeJump,     TSL_MOTION_LEAVE,     1, 0, false, false}},
    {ACT_FRONTJUMP,            0x42, {"JUMP",            kEdgeJump,     TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_FALL,                 0x42, {"JUMP",            kEdgeJump,     TSL_MOTION_LEAVE,     0, 0, false, false}},
    {tslSetsu_ActThrust,       0xC,  {"ATTACK1",         kEdgeAttack1,  TSL_MOTION_UNCHANGED, 0, 0, false, false}},
    {tslSetsu_ActCast,         0x24, {"ATTACK2",         kEdgeAttack2,  TSL_MOTION_UNCHANGED, 0, 0, false, false}},
    {tslSetsu_ActCastHold,     0x24, {"ATTACK2",         kEdgeAttack2,  TSL_MOTION_UNCHANGED, 0, 0, false, false}},
    {tslSetsu_ActBackstep,     0x42, {"BACKSTEP",        kEdgeBackstep, TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_STAND_DAMAGE,         0x42, {"DAMAGE1",         kEdgeDamage1,  TSL_MOTION_UNCHANGED, 0, 0, true,  true}},
    {ACT_STAND_DAMAGE_BEHIND,  0x42, {"DAMAGE3",         kEdgeDamage3,  TSL_MOTION_UNCHANGED, 0, 0, true,  true}},
    {ACT_DEAD,                 0x42, {"DAMAGE2",         kEdgeDamage2,  TSL_MOTION_UNCHANGED, 0, 0, true,  true}},
    {ACT_CROUCH,               0x42, {"CROUCH",          kEdgeCrouch,   TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_CROUCH_LOOP,          0x42, {"CROUCH",          kEdgeCrouch,   TSL_MOTION_UNCHANGED, 0, 0, false, true}},
    {ACT_CROUCH_END,           0x42, {"CROUCH",          kEdgeCrouch,   TSL_MOTION_LEAVE,     0, 0, false, true}},
    {tslSetsu_ActExit,         0x1,  {"JUMP_EXIT_EVENT", kEdgeJump,     TSL_MOTION_UNCHANGED, 0, 0, false, true}},
};
// clang-format on

const Row* row_of(int32_t a_code)
{
    for (const Row& row : kRows)
        if (row.code == a_code)
            return &row;
    return nullptr;
}

bool is_attack(int32_t a_code)
{
    return a_code == tslSetsu_ActThrust || a_code == tslSetsu_ActCast || a_code == tslSetsu_ActCastHold;
}

// Just the low 8 bits of the alpha survive, so callers keep it within 0 to 255: 128 gives
// 0x80FFFFFF, but 256 would wrap to fully transparent.
uint32_t white_at(int32_t a_alpha)
{
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
}

void set_color_writes(uint32_t a_mask)
{
    if (!g_qvideo || !g_qvideo->m_device)
        return;
    const plat::GpuResult hr = g_qvideo->m_device->set_render_state(plat::rs::color_write_enable, a_mask);
    if (plat::gpu_failed(hr))
        qerr_printf_win32(static_cast<int32_t>(hr), "setsu: colour writes could not be set\n");
}

} // namespace

tslCChara* tslSetsu_Create()
{
    return new (std::nothrow) tslCSetsu();
}

tslCSetsu::tslCSetsu()
{
    m_type = tslSetsu_Type;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= 0x84C00216u;
    SetParam(14, 50000.0f);
    SetParam(10, 1.0f);
    m_maxLife = 480;
    m_life = 480;
    m_actionDoc = tslData_LoadXmlbin("setsu.jml");
    if (m_watchers.find(1) == m_watchers.end())
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(2);
    tslSetsuAI_Init(&m_ai);
    SetAction(ACT_TALK);
}

tslCSetsu::~tslCSetsu()
{
    if (m_burst) {
        tslCubeFxHolder_Delete(m_burst);
        delete m_burst;
        m_burst = nullptr;
    }
    qref_release(m_maskTarget);
    qref_release(m_maskNoise);
    // The walls were handed to tslChara_Queue and are known here by id alone, so they are told to
    // die rather than deleted; the burst holder above is owned outright and is deleted.
    for (int32_t& id : m_walls) {
        tslChara_SetActionById(id, ACT_DEAD);
        id = 0;
    }
    m_orbitalIds.clear();
    tslSetsuAI_FreeVectors(&m_ai);
}

// ---- parameters ----

float tslCSetsu::GetParam(int32_t a_id)
{
    switch (a_id) {
    case 0:
    case 1:
    case 15:
    case 17: return tslCHumanBoss::GetParam(a_id);
    // A value other than 0 makes OnDamaged refuse hits and GetBox withdraw the damage box, so the
    // AI's flag covers both.
    case 11: return m_ai.m_invincible ? 1.0f : tslCChara::GetParam(11);
    case 16: return (m_actionCode == ACT_GUARD || m_actionCode == kGuardJump) ? 1.0f : 0.0f;
    case 18: return static_cast<float>(m_homingTarget);
    case 52: return GetFrameInt("interruptable", 1) != 0 ? 1.0f : 0.0f;
    case TSL_BLOCKSHOT_PARAM_CORE_X: return m_pos.x;
    case TSL_BLOCKSHOT_PARAM_CORE_Y: return m_pos.y - 80.0f;
    default: return tslCChara::GetParam(a_id);
    }
}

void tslCSetsu::SetParam(int32_t a_id, float a_value)
{
    if (a_id == 18) {
        m_homingTarget = static_cast<int32_t>(a_value);
        return;
    }
    tslCChara::SetParam(a_id, a_value);
}

// An attack can be ended only while it sits in loop section 0: it is then let out of the loop to
// play on. In any other section the call returns false and changes nothing, so the caller has to
// ask again.
bool tslCSetsu::EndAction()
{
    if (!is_attack(m_actionCode))
        return tslCChara::EndAction();
    if (LoopSection() != 0)
        return false;
    m_motion->leave_loop();
    return true;
}

// ---- frame commands ----

void tslCSetsu::OnCommand(const char* a_command)
{
    const auto is = [a_command](const char* a_name) { return std::strcmp(a_command, a_name) == 0; };
    if (is("CreateShot")) {
        tslCChara* target = tslChara_FindById(m_homingTarget);
        for (int32_t i = 0; i < 3; ++i)
            tslChara_Queue(CHomingShot_Create(this, m_pos.x, m_pos.y - 100.0f, target));
    } else if (is("CreatePowder")) {
        if (tslCChara* powder
            = tslMuzzlePowder_SpawnRandom(m_pos.x + static_cast<float>(m_facing) * 48.0f, m_pos.y - 120.0f))
            tslChara_Queue(powder);
    } else if (is("DeleteEnemyShot")) {
        ScanPlayerShots();
    } else if (is("LandingCheck")) {
        // y grows downward, so a positive speed means falling; without that test the landing could
        // trigger at take-off, while the floor is still underfoot.
        if (m_vel.y > 0.0f && CheckGround())
            SetAction(ACT_JUMP_LANDING);
    } else if (!is("BackstepEffect") && !is("DamageLandingEffects")) {
        tslCHumanBoss::OnCommand(a_command);
    }
}

void tslCSetsu::ScanPlayerShots()
{
    // One list for every call; it is emptied first.
    static std::vector<tslCChara*> s_found;
    s_found.clear();
    const int32_t x = static_cast<int32_t>(m_pos.x);
    const int32_t y = static_cast<int32_t>(m_pos.y);
    const QRect reach{x - 42, y - 150, x + 42, y};
    tslAction_ScanTargets(&s_found, m_collGroup != 2 ? 2 : 1, true, true, &reach);
    for (tslCChara* shot : s_found) {
        // The shot is ended through its own terrain handling and its position is read afterwards,
        // so that call must leave the object alive. It must not lead back into this function
        // either, which would clear the list being walked.
        shot->OnTerrainCollision(nullptr, 0);
        tslShot_CreateDisappearEffect(shot->m_pos.x, shot->m_pos.y);
    }
}

// ---- actions ----

void tslCSetsu::SetAction(int32_t a_action)
{
    switch (a_action) {
    case tslSetsu_ActRaiseWalls:
    case tslSetsu_ActRaiseWalls2: {
        const bool second = a_action == tslSetsu_ActRaiseWalls2;
        for (int32_t k = 1; k <= 3; ++k) {
            // Each slot keeps an id, so a wall that still exists is raised again and only a
            // vanished one is rebuilt. The choice between the two raise codes therefore affects
            // just the walls created by this call.
            int32_t& id = m_walls[k - 1];
            tslCChara* wall = tslChara_FindById(id);
            if (!wall) {
                wall = CMiniWall_Create(second ? 1 : -1, second ? 1 : 0);
                if (!wall)
                    continue;
                tslChara_Queue(wall);
                id = wall->m_id;
            }
            wall->SetAction(tslMiniWall_ActRaise);
            wall->SetDirection(m_facing);
            wall->SetPosition(QVec2{m_pos.x + static_cast<float>(m_facing * 40 * k), m_pos.y - 80.0f});
        }
        // Wall commands return before m_actionCode is touched, so the motion being played goes on
        // undisturbed.
        return;
    }
    case tslSetsu_ActLowerWalls:
        for (int32_t id : m_walls)
            tslChara_SetActionById(id, tslMiniWall_ActLower);
        return;
    case tslSetsu_ActSecondStart:
        // The flag must be set before the nested call, whose last test reads it to keep the second
        // start from switching m_orbitalOn on.
        m_secondStart = true;
        m_ai.m_phase2 = true;
        SetAction(ACT_START);
        return;
    default: break;
    }

    // The frame count restarts with every code that gets this far, even a repeat of the current
    // one; UpdateAction's waits, such as the 80 frames lying down, are measured from here.
    m_actionCode = a_action;
    m_actionFrames = 0;
    const Row* row = row_of(a_action);
    if (!row) {
        PlayMotion(kFallback);
        return;
    }
    if (row->sword != 0) {
        // A knock-down keeps the sword; the death lets it fade.
        SetSwordMode(a_action == ACT_DEAD && m_life <= 0 ? TSL_SETSU_SWORD_FADE : row->sword);
    }
    PlayMotion(row->motion);
    if ((a_action == ACT_START || a_action == tslSetsu_ActStartPast) && !m_secondStart)
        m_orbitalOn = true;
}

void tslCSetsu::UpdateAction(bool a_ended)
{
    // Read before the switch, so it turns true on the call after tslSetsu_ActExit has handed over,
    // and StepAI does nothing from then on.
    m_exitDone = m_actionCode == tslSetsu_ActExitDone;
    // Airborne motions get a fall while their frames float and none was set.
    const auto floating = [this] {
        // Besides answering, this supplies the downward pull, so it stands first in each condition
        // below: placed after a failed speed test it would not run, and the motion could hang in
        // the air.
        if (GetParam(17) == 0.0f)
            return false;
        if (m_acc.y <= 0.0f)
            m_acc.y = 0.5f;
        return true;
    };
    const int32_t section = LoopSection();
    switch (m_actionCode) {
    case tslSetsu_ActExit:
        m_flags &= ~0x800000u;
        m_noise.start(255, 30);
        m_bodyAlpha.start(0, 30);
        // Written directly because SetAction would find no row for this code and replace the exit
        // motion with BASE. Leaving tslSetsu_ActExit at once also makes the two fades start just
        // once.
        m_actionCode = tslSetsu_ActExitDone;
        break;
    case tslSetsu_ActExitDone: break;
    case ACT_CROUCH:
        if (section == 0 || a_ended)
            SetAction(ACT_CROUCH_LOOP);
        break;
    case ACT_CROUCH_LOOP:
        if (section == 0 && m_actionFrames > 30)
            SetAction(ACT_CROUCH_END);
        break;
    case ACT_DEAD:
        // ACT_DEAD doubles as the knock-down: with life left the boss gets up from loop section 1
        // after more than 80 frames, and with none it stays down.
        if (m_life > 0 && section == 1 && m_actionFrames > 80)
            SetAction(ACT_GETUP_BACK);
        break;
    case tslSetsu_ActJump:
        if (floating() && m_vel.y > 0.0f && CheckGround())
            SetAction(tslSetsu_ActJumpLanding);
        break;
    case ACT_FALL:
    case kGuardJump:
        if (floating() && CheckGround())
            SetAction(ACT_JUMP_LANDING);
        break;
    case ACT_FRONTJUMP:
        if (floating() && m_vel.y > 0.0f)
            SetAction(ACT_FALL);
        break;
    case ACT_STAND_DAMAGE:
    case ACT_STAND_DAMAGE_BEHIND:
        if (section == 0 && m_actionFrames > 10)
            SetAction(ACT_STAND);
        break;
    case ACT_START:
        // Caps the opening: after 600 frames the loop is released, so the motion can run to its
        // end and a_ended leads to ACT_STAND.
        if (section == 0 && m_actionFrames > 600)
            m_motion->m_leave_loop = true;
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    case ACT_GETUP_BACK:
        if (a_ended) {
            if (m_ai.m_wallsRaised)
                for (int32_t id : m_walls)
                    if (tslChara_GetParamById(id, tslMiniWall_ParamSinceBreak, -1) < 0)
                        tslChara_SetActionById(id, tslMiniWall_ActRaise);
            SetAction(ACT_CROUCH);
        }
        break;
    case tslSetsu_ActStartPast:
    case ACT_RUN_END:
    case ACT_JUMP_LANDING:
    case ACT_TALK_END:
    case tslSetsu_ActThrust:
    case tslSetsu_ActCast:
    case tslSetsu_ActJumpLanding:
    case ACT_CROUCH_END:
    case ACT_GUARD_END:
        if (a_ended)
            SetAction(ACT_STAND);
        break;
    default: break;
    }
}

void tslCSetsu::StepAI()
{
    if (m_exitDone)
        return;
    tslCHumanBoss::StepAI();
}

// ---- the floating sword ----

void tslCSetsu::SetSwordMode(int32_t a_mode)
{
    const int32_t previous = m_swordMode;
    // The mode is recorded even under the lock, while the fades and placements are skipped, so the
    // next call still compares against the latest mode.
    m_swordMode = a_mode;
    if (m_swordLocked)
        return;
    // Coming back into view, the sword is placed where the mode being left implies, and StepSword
    // then eases it home. After a thrust at x 300 facing left it starts at x 200 and 180 degrees;
    // one step later it is at 220 and 162.
    if ((previous & (TSL_SETSU_SWORD_FADE | TSL_SETSU_SWORD_HIDDEN)) && (a_mode & TSL_SETSU_SWORD_SHOWN)) {
        const float facing = static_cast<float>(m_facing);
        if (m_swordFirstShow) {
            m_swordAngle = 90.0f;
            m_swordFirstShow = false;
        } else if (previous & TSL_SETSU_SWORD_THRUST) {
            m_swordX = m_pos.x + facing * 100.0f;
            m_swordY = m_pos.y - 80.0f;
            m_swordAngle = m_facing >= 0 ? 0.0f : 180.0f;
        } else if (previous & TSL_SETSU_SWORD_RAISED) {
            m_swordX = m_pos.x;
            m_swordY = m_pos.y - 200.0f;
            m_swordAngle = 90.0f;
        } else if (previous & TSL_SETSU_SWORD_CASTING) {
            m_swordX = m_pos.x;
            m_swordY = m_pos.y - 100.0f;
            m_swordAngle = -20.0f;
        }
        m_swordAlpha.start(255, (previous & TSL_SETSU_SWORD_FADE) ? 10 : 0);
    }
    if ((previous & TSL_SETSU_SWORD_SHOWN) && (a_mode & TSL_SETSU_SWORD_FADE))
        m_swordAlpha.start(0, 10);
    if ((previous & TSL_SETSU_SWORD_SHOWN) && (a_mode & TSL_SETSU_SWORD_HIDDEN))
        m_swordAlpha.start(0, 0);
}

void tslCSetsu::StepSword()
{
    const float homeX = m_pos.x;
    const float homeY = m_pos.y - 80.0f;
    if (m_swordLocked) {
        // The lock lasts only until this step, which clears it, hides the sword at once and puts
        // it level at its home. A later SetSwordMode has to show it again.
        m_swordLocked = false;
        m_swordAlpha.start(0, 0);
        m_swordX = homeX;
        m_swordY = homeY;
        m_swordAngle = 0.0f;
        return;
    }
    m_swordX += (homeX - m_swordX) * 0.2f;
    m_swordY += (homeY - m_swordY) * 0.2f;
    m_swordAlpha.step();
    m_swordAngle *= 0.9f;
}

// ---- damage and boxes ----

bool tslCSetsu::WallPressing()
{
    // One shielding wall is enough: Step then pushes the player instead of timing the burst, and
    // GetBox offers no damage box.
    for (int32_t id : m_walls)
        if (tslChara_GetParamById(id, tslMiniWall_ParamShielding, 0) != 0)
            return true;
    return false;
}

bool tslCSetsu::OnDamaged(tslHitRecord* a_hit)
{
    if ((a_hit->attributes & 0x8000) || GetParam(11) != 0.0f || m_invulnerable > 0)
        return false;
    // Attribute 0x1 kills whatever the damage. Setting the life to 0 also closes the damage box in
    // GetBox, which keeps later contact from playing the death again.
    if ((a_hit->attributes & 0x1) || a_hit->damage >= m_life) {
        m_life = 0;
        SetAction(ACT_DEAD);
        tslSound_Play(1, "@boss_dead");
        LaunchFromHit(a_hit);
        ResetKnockback();
        tslGameFlags[25] = 0;
        return true;
    }
    if (!(a_hit->attributes & 0x10000)) {
        tslPlayer_PlayDamageVoice();
        tslHitSpark_Spawn(a_hit);
        tslEffect_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    }
    m_life = static_cast<int32_t>(static_cast<float>(m_life - a_hit->damage));
    // The hit that fills the window is still taken; the ones after it are refused for a while.
    if (tslHitWindow_Hit(&m_hitWindow, m_frameCounter))
        m_invulnerable = 60;
    if (GetParam(17) == 0.0f) {
        // Within 20 steps of a first flinch the two hurt motions alternate, because each restarts
        // its animation only when a different one was playing. The timer is not renewed here, so
        // the alternation ends 20 steps after that first hit.
        if (m_damageTimer > 0) {
            SetAction(m_damageSide == 0 ? ACT_STAND_DAMAGE : ACT_STAND_DAMAGE_BEHIND);
            m_damageSide ^= 1;
        } else {
            // A hit that pushes the way the boss faces came from behind: facing 1 with a vector x
            // of 5 gives 5. A push of 0 counts as behind too. m_damageSide is then set to pick the
            // opposite motion for a quick second hit.
            const bool behind = static_cast<float>(m_facing) * a_hit->vector.x >= 0.0f;
            SetAction(behind ? ACT_STAND_DAMAGE_BEHIND : ACT_STAND_DAMAGE);
            m_damageSide = behind ? 0 : 1;
            m_damageTimer = 20;
        }
        if (!IsKnockedBack()) {
            OnDamagedKnockback(a_hit, 3);
            if (a_hit->attacker)
                PushBackAttacker(a_hit->attacker);
        }
    } else {
        // Hit in the air, the boss is knocked down with life left; SetAction sees that life and
        // keeps the sword, and UpdateAction later brings the boss back up.
        OnDamagedKnockback(a_hit, 0);
        SetAction(ACT_DEAD);
        LaunchFromHit(a_hit);
        ResetKnockback();
    }
    m_flash = 4;
    return true;
}

int32_t tslCSetsu::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if ((m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect box;
    // The attack boxes replace this with 100, the value OnAttackHit looks for in attackerBoxValue
    // before it adds the direction bit and the effect.
    int32_t value = -1;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (m_life == 0 || GetParam(11) != 0.0f || m_invulnerable > 0 || WallPressing())
            return 0;
        box = (m_actionCode == ACT_CROUCH || m_actionCode == ACT_CROUCH_LOOP) ? QRect{-16, -80, 16, 0}
                                                                              : QRect{-16, -140, 16, 0};
        break;
    case TSL_BOX_ATTACK:
        if (m_actionCode == tslSetsu_ActThrust && FrameOrdinal() == 7)
            box = {-20, -120, 180, 0};
        else if (m_burst && m_burst->m_mode != 0)
            box = {-120, -160, 120, 0};
        else
            return 0;
        value = 100;
        break;
    case TSL_BOX_BODY: box = {-24, -150 + m_shadowOffsetY, 24, m_shadowOffsetY}; break;
    default: return 0;
    }
    if (a_rect)
        *a_rect = box;
    return value;
}

void tslCSetsu::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 10;
    if (a_hit->attackerBoxValue != 100)
        return;
    a_hit->attributes |= m_facing >= 0 ? 0x2000 : 0x1000;
    tslEffect_Queue(tslEff2_Create(30, 255, m_pos.x, m_pos.y - 80.0f, 0, 0.0f, 1.0f, 1.0f, 1.0f, 6, -1));
}

// ---- stepping ----

void tslCSetsu::StepPressure(bool a_pushing)
{
    tslCChara* player = g_player;
    if (a_pushing) {
        if (!player)
            return;
        const float px = player->m_pos.x;
        float target;
        bool inside;
        if (m_facing < 0) {
            target = m_pos.x - 180.0f;
            inside = px > target && px < target + 200.0f;
        } else {
            target = m_pos.x + 180.0f;
            inside = px > target - 200.0f && px < target;
        }
        if (!inside)
            return;
        // A fifth of the remaining distance per step: at x 300 facing right the target is 480, so
        // a player at 340 moves by 28 to 368 and slows on nearing 480. The zone also reaches 20 px
        // behind the boss.
        const float d = (target - px) * 0.2f;
        if (std::fabs(d) >= 16.0f) {
            QVec2 p{player->m_pos.x, player->m_pos.y};
            player->GetPoint(&p, 0, TSL_SPACE_WORLD);
            tslEffect_Queue(tslEff2_Create(30, 255, p.x, p.y, 0, 0.0f, 2.0f, 1.0f, 1.0f, 5, -1));
        }
        player->m_pos.x += d;
        return;
    }
    // Counts steps in a row with the boss not moving sideways and the player within 120 px. One
    // break resets it, and the 91st sets off the burst. While the walls push, the count is frozen,
    // as that branch has already returned.
    if (player && m_vel.x == 0.0f && std::fabs(player->m_pos.x - m_pos.x) < 120.0f)
        ++m_linger;
    else
        m_linger = 0;
    if (m_linger <= 90)
        return;
    if (m_burst) {
        tslCubeFxHolder_Delete(m_burst);
        delete m_burst;
    }
    m_burst = new tslCubeFxHolder();
    tslCubeFxHolder_Init(m_burst);
    // Any mode but 0 opens the burst's attack box in GetBox; Step drops the holder once its mode
    // is back at 0.
    m_burst->m_mode = 1;
    m_burst->m_counter = 60;
    m_burst->m_angle = 0.0f;
    m_linger = 0;
}

void tslCSetsu::StepOrbitals()
{
    // Empty slots are refilled on every step, so a shot that has gone is soon replaced. The slot
    // number is passed on in fifths: slot 2 gives 0.4. After a failed allocation the slot is tried
    // again on the next step.
    for (size_t i = 0; i < m_orbitalIds.size(); ++i) {
        int32_t& id = m_orbitalIds[i];
        if (tslChara_FindById(id))
            continue;
        auto* shot = new (std::nothrow) CIzuminusOrbitalBlockShot(this, static_cast<float>(i) / 5.0f);
        if (!shot)
            continue;
        tslChara_Queue(shot);
        id = shot->m_id;
    }
}

void tslCSetsu::Step()
{
    if (m_damageTimer > 0)
        --m_damageTimer;
    if (m_flash > 0)
        --m_flash;
    StepPressure(WallPressing());
    if (m_burst) {
        tslCubeFxHolder_Step(m_burst);
        if (m_burst->m_mode == 0) {
            tslCubeFxHolder_Delete(m_burst);
            delete m_burst;
            m_burst = nullptr;
        }
    }
    if (m_orbitalOn)
        StepOrbitals();
    m_noise.step();
    m_bodyAlpha.step();
    if (m_invulnerable > 0)
        --m_invulnerable;
    if (m_frameCounter % 60 == 0 && m_actionCode == ACT_STAND) {
        float distance = 0.0f;
        QMapLine line;
        float groundY = 0.0f;
        QVectorMap* world = tslStageMap_World();
        // The ray starts 1 px above the feet so that a floor exactly at foot level is still met:
        // feet and floor at 400 give a distance of 1, and 399 + 1 = 400.
        if (world
            && world->hit_segment(QVec2{m_pos.x, m_pos.y - 1.0f}, QVec2{0.0f, 1.0f}, 0.0f, 1000.0f, &distance, &line))
            groundY = m_pos.y - 1.0f + distance;
        tslChara_Queue(new (std::nothrow) CRingDustEffect(m_pos.x, groundY));
    }
    StepFrame();
    StepSword();
}

// ---- drawing ----

void tslCSetsu::Draw()
{
    if (!g_qvideo)
        return;
    // m_bodyAlpha is applied in the masked path alone, and DrawBody draws at full opacity. After
    // the exit the noise therefore has to stay at 1 or more, or the vanished body would reappear.
    if (m_noise.m_current >= 1)
        DrawNoiseMasked();
    else
        DrawBody();
    DrawSword();
    if (m_burst) {
        tslEffect_PushWorld();
        qvideo_translate(0.0f, -80.0f, 0.0f);
        tslCell_ColorMode = 1;
        tslCell_DrawCells(m_burst->m_cells, 0, 0.0f, -1);
        tslEffect_PopWorld();
    }
}

void tslCSetsu::DrawBody()
{
    tslEffect_PushWorld();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = white_at(255);
    // The artwork faces left.
    qvideo_scale(m_facing >= 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    tslEffect_SetBlend(1);
    if ((m_hitStop > 0 || m_flash > 0) && (m_actionCode == ACT_STAND_DAMAGE || m_actionCode == ACT_DEAD)) {
        // Shaken by a hit: one still picture, jittered sideways.
        const int32_t shift = qrand_int(&g_qrand, 5) - 2;
        if (QImg* img = tslEffect_FirstImage(kEdgeDamage1, 0))
            img->draw(shift, 0);
    } else {
        m_motion->draw(0, 0, 0);
    }
    tslEffect_PopWorld();
}

void tslCSetsu::DrawSword()
{
    if (m_swordLocked || m_swordAlpha.m_current <= 0 || m_life <= 0)
        return;
    const float f = static_cast<float>(m_frameCounter);
    tslEffect_PushWorld();
    // The offset is taken relative to m_pos, and applying it before the scales keeps it from being
    // doubled or mirrored. The cosine and sine add a bob of up to 2 px sideways and 4 px
    // vertically.
    qvideo_translate(m_swordX - m_pos.x + 2.0f * std::cos(0.05f * f), m_swordY - m_pos.y + 4.0f * std::sin(0.1f * f),
                     0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_scale(static_cast<float>(m_facing), 1.0f, 1.0f);
    qvideo_rotate_z(m_swordAngle * kDegToRad);
    const int32_t alpha = m_swordAlpha.m_current;
    if (QImg* blade = tslEffect_FirstImage(kEdgeSword, 0)) {
        tslEffect_SetBlend(1);
        g_color = white_at(alpha);
        blade->draw(0, 0);
    }
    if (QImg* glow = tslEffect_FirstImage(kEdgeSword, 1)) {
        tslEffect_SetBlend(3);
        // The glow pulses between 0 and the blade's own alpha, so it fades out with the blade: at
        // alpha 200 and a sine of 0 it is 100.
        g_color = white_at(static_cast<int32_t>(std::lround((0.5f + 0.5f * std::sin(0.04f * f)) * alpha)));
        glow->draw(0, 0);
    }
    tslEffect_PopWorld();
}

// The current frame goes into the mask target and the noise over it writes colour only, so the
// static keeps to the body's shape; the target is then drawn where the frame would be.
void tslCSetsu::DrawNoiseMasked()
{
    // Made on first use and kept for later frames; the destructor releases both. A frame larger
    // than 256 on a side is cut off at the target's edge.
    if (!m_maskTarget)
        m_maskTarget = new QTexRenderTarget(kMaskSize, kMaskSize);
    if (!m_maskNoise)
        m_maskNoise = new tslCNoise(QRect{0, 0, kMaskSize, kMaskSize});
    m_maskNoise->SetAlpha(m_noise.m_current);

    QImg* frame = nullptr;
    m_motion->get_current_textures(&frame);
    // The origin is remembered because the frame goes into the target by its corner; drawing the
    // target at minus this origin later puts the picture back in place. With no frame both are 0.
    const int32_t ox = frame ? frame->m_ox : 0;
    const int32_t oy = frame ? frame->m_oy : 0;

    // A target that cannot be selected is reported by the push; the pop of what it saved leaves
    // the stack as it was, and no body is drawn this frame (it would land in the current target).
    const size_t depth = g_rendertarget_stack.size();
    if (!qvideo_push_rendertarget(m_maskTarget)) {
        if (g_rendertarget_stack.size() > depth)
            qvideo_pop_rendertarget();
        return;
    }
    qvideo_push_transform();
    qvideo_set_screen(kMaskSize, kMaskSize);
    g_color = white_at(255);
    g_specular = 0;
    tslEffect_SetBlend(1);
    // The frame's top-left corner at the target's.
    m_motion->draw(0, 0, 1);
    set_color_writes(plat::color_write::red | plat::color_write::green | plat::color_write::blue);
    m_maskNoise->Draw();
    // Must be restored before leaving the target, or later drawing would go on without writing
    // alpha.
    set_color_writes(plat::color_write::all);
    qvideo_pop_transform();
    qvideo_pop_rendertarget();

    tslEffect_PushWorld();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_scale(m_facing >= 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    // The fade is applied to the finished composite, so body and static vanish together.
    g_color = white_at(m_bodyAlpha.m_current);
    g_specular = 0;
    tslEffect_SetBlend(1);
    m_maskTarget->draw(-ox, -oy);
    tslEffect_PopWorld();
}

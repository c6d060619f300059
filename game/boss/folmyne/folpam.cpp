/*
 * Drives a hovering enemy that waits for a trigger, plays one of its entries and then repeats a
 * timed attack pattern until it is killed. The constructor loads the animations and sets the first
 * pattern state, and Step then runs two nested state machines. The outer one, m_state, goes from
 * waiting through entry to active, and only while active does StepPattern advance the inner one.
 * The pattern acts through SetAction, which spawns the tokens, starts the eye's blink and fires
 * the shots. The eye is shared state: whether it is outside its loop decides both whether a shot
 * leaves and whether some kinds can be hurt.
 */
#include "game/boss/folmyne/folpam.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/boss_creators.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int32_t kTypeFolpam = 27;
constexpr int32_t kEdgeFolpam = 45;
constexpr uint32_t kFolpamFlags = 0x2C00002;
constexpr uint32_t kActivatedFlags = TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_RADAR_DOT;
constexpr uint32_t kAiOff = 0x4000000;
constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitSlash = 0x40;
constexpr int32_t kInitialTokens = 10;
constexpr float kTwoPi = 6.28318f;
constexpr float kHalfPi = 1.570795f;

// The two groups share m_patternState. The constructor picks a group with PatternB(), and
// StepPattern leads each group back to its own start, so it never crosses from one to the other.
enum : int32_t {
    kA_Start = 0x101,
    kA_First = 0x102,
    kA_Second = 0x103,
    kB_Start = 0x1001,
    kB_Token = 0x1002,
    kB_Blink = 0x1003,
    kB_Aim = 0x1004,
    kB_Second = 0x1005,
    kB_Rest = 0x1006,
};

int32_t stage_int(int32_t a_n)
{
    // Without a stage generator every draw is 0, so the chance tests below all succeed and a shot
    // gets the offset -40.
    return g_stageRand ? qrand_int(g_stageRand, a_n) : 0;
}

// Counts the timer down while it is above 0; true when it is found at 0.
bool run_down(int32_t* a_timer)
{
    if (*a_timer > 0) {
        --*a_timer;
        return false;
    }
    // A timer set to 10 gives false ten times and true on the eleventh call. It then stays at 0,
    // so the caller must reload it before the next wait.
    return true;
}

uint32_t grey(int32_t a_level)
{
    // Only the low 8 bits count: 128 gives 0xFF808080, while 256 would wrap round to black.
    const auto v = static_cast<uint32_t>(a_level) & 0xFFu;
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

} // namespace

CFolpam::CFolpam(int32_t a_kind, int32_t a_mode)
    : tslCEnemy2(a_kind),
      m_mode(a_mode)
{
    m_type = kTypeFolpam;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= kFolpamFlags;
    m_facing = -1;
    m_maxLife = 300;
    SetParam(2, 100.0f);
    m_score = PatternB() ? 2000 : 1000;
    m_shadow = 0;
    m_actionDoc = tslData_LoadXmlbin("folpam.jml");
    SetActionAnimation("MAIN");
    m_ani->set(tslEdgeRes_Get(kEdgeFolpam), -1);
    m_puffs.m_tilt = 75;
    m_puffs.m_scale = 1.0f;
    m_emitter.m_mode = 0;
    m_emitter.SetKind(0);
    m_emitter.m_count = 1;
    m_emitter.m_interval = 10;
    tslFolmyneEye_Init(&m_eye);
    m_patternState = PatternB() ? kB_Start : kA_Start;
    // With no trigger bits in the mode this fires at once, so the entry state is already set when
    // the constructor returns.
    if (TriggerFires())
        OnTrigger();
}

CFolpam::~CFolpam()
{
    // Pairs with the constructor's tslFolmyneEye_Init, which runs for both patterns although Draw
    // shows the eye only for pattern B.
    tslFolmyneEye_Release(&m_eye);
}

// A missing player or camera counts as not triggered, so the wait simply goes on. The near trigger
// measures x alone, with a distance of exactly 200 included. Trigger bits outside the listed cases
// never fire, which leaves SetAction as the way into an entry.
bool CFolpam::TriggerFires()
{
    switch (m_mode & CFOLPAM_TRIGGER_MASK) {
    case 0: return true;
    case CFOLPAM_TRIGGER_NEAR: return g_player && std::fabs(g_player->m_pos.x - m_pos.x) <= 200.0f;
    case CFOLPAM_TRIGGER_VIEW:
        return tslCamera_Current() && tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, -20.0f, -20.0f);
    default: return false;
    }
}

void CFolpam::OnTrigger()
{
    m_flags |= kActivatedFlags;
    m_shadow = m_shadowAtActivation;
    switch (m_mode & CFOLPAM_ENTRY_MASK) {
    case CFOLPAM_ENTRY_A: m_state = CFOLPAM_ENTER_A; break;
    case CFOLPAM_ENTRY_B: m_state = CFOLPAM_ENTER_B; break;
    case 0:
        // The ten starting tokens need both empty entry bits and token bits equal to 1. They pass
        // true as the last argument, where the tokens spawned by SetAction pass false.
        if ((m_mode & CFOLPAM_TOKENS_MASK) == 1)
            for (int32_t i = 0; i < kInitialTokens; ++i)
                tslFolpamTokens_Spawn(&m_tokens, this, m_pos.x, m_pos.y - 120.0f, true);
        m_state = CFOLPAM_ARRIVED;
        break;
    default: m_state = CFOLPAM_ARRIVED; break;
    }
}

void CFolpam::SetParam(int32_t a_id, float a_value)
{
    // The value is not used: parameter 10 becomes 10 at activation.
    if (a_id == 10)
        m_shadowAtActivation = 10;
    else
        tslCEnemy2::SetParam(a_id, a_value);
}

void CFolpam::SetAction(int32_t a_action)
{
    // The two entry actions set the state directly and do not go through OnTrigger, so they touch
    // neither the flags nor the shadow.
    switch (a_action) {
    case CFOLPAM_ACT_ENTER_A: m_state = CFOLPAM_ENTER_A; break;
    case CFOLPAM_ACT_ENTER_B: m_state = CFOLPAM_ENTER_B; break;
    case CFOLPAM_ACT_SHOOT:
        if (tslFolmyneEye_IsOutsideLoop(&m_eye)) {
            // A draw of 0 gives -40, 4 gives 0 and 8 gives 40. The draw is made only when a shot
            // really leaves, so a refused shot does not advance the stage generator.
            const auto offset = static_cast<float>((stage_int(9) - 4) * 10);
            tslChara_Queue(tslEnemy_ShootAtPlayer(m_pos.x - 20.0f, m_pos.y - 80.0f, offset, 4.0f));
        }
        break;
    case CFOLPAM_ACT_BLINK: tslFolmyneEye_LeaveLoop(&m_eye); break;
    case CFOLPAM_ACT_TOKEN: tslFolpamTokens_Spawn(&m_tokens, this, m_pos.x, m_pos.y - 120.0f, false); break;
    default: break;
    }
}

void CFolpam::Step()
{
    ++m_frameCounter;
    m_emitter.Update(0.0f, 0.0f);
    // Once life is gone only the frame counter and the emitter still run; movement, animation and
    // pattern all stop here.
    if (m_life <= 0) {
        m_emitter.m_count = 0;
        return;
    }
    switch (m_state) {
    case CFOLPAM_WAITING:
        if (TriggerFires())
            OnTrigger();
        break;
    case CFOLPAM_ENTER_A:
    case CFOLPAM_ENTER_B:
        // The ENTER states last a single step, which starts the 30-step ramp. Moving on to
        // ENTERING keeps the ramp from being restarted on every step.
        m_appear.m_current = 0.0f;
        m_appear.start(1.0f, 30);
        m_state = m_state == CFOLPAM_ENTER_A ? CFOLPAM_ENTERING_A : CFOLPAM_ENTERING_B;
        break;
    case CFOLPAM_ENTERING_A:
    case CFOLPAM_ENTERING_B:
        if (!m_appear.step())
            m_state = CFOLPAM_ARRIVED;
        break;
    case CFOLPAM_ARRIVED: m_state = CFOLPAM_ACTIVE; break;
    case CFOLPAM_ACTIVE:
        tslDamageBlink_Step(&m_blink, -1.0f);
        m_ani->step();
        tslFolmyneEye_Step(&m_eye);
        tslParticles_Step(&m_puffs);
        // The counter is tested first, so the generator is drawn from once in 20 frames, not on
        // each one.
        if (m_frameCounter % 20 == 0 && stage_int(100) < 40)
            tslParticles_AddFolpam(&m_puffs);
        tslFolmyneTokens_Prune(&m_tokens);
        ApplyFrameVelocity();
        ApplyFrameAcceleration();
        if (m_frameCounter % 120 == 0) {
            const float ground = tslGround_GetHeightBelow(m_pos.x - 20.0f, m_pos.y);
            // y grows downwards: with the ground at 400 and m_pos.y at 310 the gap is 90 and dust
            // appears; at 300 the gap is 100 and none does.
            if (ground - m_pos.y < 100.0f)
                tslChara_Queue(tslRingDust_Create(m_pos.x - 20.0f, ground));
        }
        StepPattern();
        ProcessFrameEvents();
        break;
    default: break;
    }
}

void CFolpam::StepPattern()
{
    // This flag holds the two patterns differently. Pattern A tests it before run_down, so its
    // timer freezes and resumes later. Pattern B keeps its timing and its blink, and skips only
    // the tokens and shots.
    const bool aiOff = (m_flags & kAiOff) != 0;
    switch (m_patternState) {
    // Pattern A: a token, another two seconds later, and again; held while the script controls it.
    case kA_Start:
        // Since a wait of n takes n + 1 steps, the tokens come on steps 32 and 153 of the cycle,
        // and step 154 starts the next one.
        m_patternTimer = 30;
        m_patternState = kA_First;
        break;
    case kA_First:
        if (aiOff || !run_down(&m_patternTimer))
            break;
        SetAction(CFOLPAM_ACT_TOKEN);
        m_patternTimer = 120;
        m_patternState = kA_Second;
        break;
    case kA_Second:
        if (aiOff || !run_down(&m_patternTimer))
            break;
        SetAction(CFOLPAM_ACT_TOKEN);
        m_patternState = kA_Start;
        break;
    // Pattern B: a token, a blink, and two shots while the eye is open, when well in view.
    case kB_Start:
        m_patternTimer = 10;
        m_patternState = kB_Token;
        break;
    case kB_Token:
        if (!run_down(&m_patternTimer))
            break;
        if (!aiOff)
            SetAction(CFOLPAM_ACT_TOKEN);
        m_patternTimer = 60;
        m_patternState = kB_Blink;
        break;
    case kB_Blink:
        if (!run_down(&m_patternTimer))
            break;
        // The blink takes the eye out of its loop, which SetAction requires before it shoots.
        // kB_Aim has no wait of its own, so the first shot is tried on the very next step.
        SetAction(CFOLPAM_ACT_BLINK);
        m_patternTimer = 60;
        m_patternState = kB_Aim;
        break;
    case kB_Aim:
        if (tslCamera_Current() && tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, -30.0f, -30.0f)) {
            if (!aiOff)
                SetAction(CFOLPAM_ACT_SHOOT);
            m_patternTimer = 10;
            m_patternState = kB_Second;
        } else {
            // Out of view the cycle restarts without shots or rest, so the next token comes
            // sooner.
            m_patternTimer = 0;
            m_patternState = kB_Start;
        }
        break;
    case kB_Second:
        if (!run_down(&m_patternTimer))
            break;
        if (!aiOff)
            SetAction(CFOLPAM_ACT_SHOOT);
        m_patternTimer = 60;
        m_patternState = kB_Rest;
        break;
    case kB_Rest:
        if (!run_down(&m_patternTimer))
            break;
        m_patternTimer = 0;
        m_patternState = kB_Start;
        break;
    default: break;
    }
}

void CFolpam::Draw()
{
    if (m_state == CFOLPAM_WAITING || !g_world_stack)
        return;
    g_world_stack->push();
    // The vertical sway takes 120 frames and the horizontal one 240. Only the picture sways; m_pos
    // and the boxes in GetBox do not follow it.
    const float t = static_cast<float>(m_frameCounter) * kTwoPi / 120.0f;
    qvideo_translate(3.0f * std::cos(t / 2.0f), 5.0f * std::sin(t), 0.0f);
    const float a = m_appear.m_current;
    switch (m_state) {
    case CFOLPAM_ENTER_A:
    case CFOLPAM_ENTERING_A:
        // Halfway, at 0.5, the scale is 1 and the alpha 127. At 1 the scale is 2 with no shift,
        // the same as the default case, so the entry ends without a jump.
        qvideo_scale(2.0f * a, 2.0f * a, 1.0f);
        qvideo_translate_y((1.0f - a) * -160.0f);
        g_specular = 0xFF000000u;
        g_color = (static_cast<uint32_t>(tslTrunc(a * 255.0f)) << 24) | 0xFFFFFFu;
        break;
    case CFOLPAM_ENTER_B:
    case CFOLPAM_ENTERING_B:
        // The picture starts with no width and a height scale of 6. At 0.5 it is 1 by 4 with a
        // grey of 127, and it settles at 2 by 2.
        qvideo_scale(2.0f * a, (1.0f - a) * 4.0f + 2.0f, 1.0f);
        g_specular = grey(tslTrunc((1.0f - a) * 255.0f));
        g_color = 0xFFFFFFFFu;
        break;
    default:
        g_specular = m_blink.alpha > 0 ? grey(m_blink.alpha) : 0u;
        g_color = 0xFFFFFFFFu;
        qvideo_scale(2.0f, 2.0f, 1.0f);
        break;
    }
    if (g_qvideo)
        g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
    if (PatternB() && m_eye.m_player)
        m_eye.m_player->draw(0, -50, 0);
    // Resets the body's tint and fade so that they do not carry over to the emitter and the puffs.
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    g_world_stack->push();
    qvideo_translate(0.0f, -60.0f, 0.0f);
    qvideo_rotate_z(-kHalfPi);
    m_emitter.Draw();
    qvideo_pop_world();
    g_world_stack->push();
    qvideo_translate(0.0f, -60.0f, 0.0f);
    tslParticles_Draw(&m_puffs);
    qvideo_pop_world();
    // Matches the first push; the early return comes before that push, so the world stack stays
    // balanced.
    qvideo_pop_world();
}

int32_t CFolpam::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect box;
    if (a_kind == TSL_BOX_DAMAGE && GetParam(11) == 0.0f) {
        const int32_t r = PatternB() ? 16 : 24;
        box = {-r, -r, r, r};
    } else if (a_kind == TSL_BOX_ATTACK) {
        box = {-12, -12, 12, 12};
    } else {
        return 0;
    }
    // For pattern B the damage box becomes -36, -96, -4, -64 as left, top, right, bottom. A
    // nonzero parameter 11 removes that box but leaves the attack box.
    box.left -= 20;
    box.right -= 20;
    box.top -= 80;
    box.bottom -= 80;
    if (a_rect)
        *a_rect = box;
    return 1;
}

bool CFolpam::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = a_id == 0 || a_id == 2 || a_id == 3 ? QVec2{0.0f, -80.0f} : QVec2{0.0f, 0.0f};
    return true;
}

void CFolpam::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

void CFolpam::OnTerrainCollision(const QMapLine*, int32_t)
{
}

// Returning false refuses the hit before any spark, blink or damage. Kinds 0 and 1 accept only
// slashes, so even the lethal bit alone does nothing to them. Kind 3 also accepts lethal hits, and
// any hit while its eye is outside the loop.
bool CFolpam::OnDamaged(tslHitRecord* a_hit)
{
    const int32_t attributes = a_hit->attributes;
    const bool slash = (attributes & kHitSlash) != 0;
    switch (Kind()) {
    case 0:
    case 1:
        if (!slash)
            return false;
        break;
    case 3:
        if (!slash && !(attributes & kHitLethal) && !tslFolmyneEye_IsOutsideLoop(&m_eye))
            return false;
        break;
    default: break;
    }
    m_blink.blink = 20;
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    // A slash or lethal hit skips the subtraction and kills at any life. Otherwise damage equal to
    // the remaining life kills too: from 300, hits of 100 leave 200, then 100, and the third is
    // the defeat.
    if (!(attributes & (kHitSlash | kHitLethal)) && m_life > a_hit->damage) {
        m_life -= a_hit->damage;
        return true;
    }
    // A hit on one already defeated still shows its effects, but must not count the defeat or drop
    // rewards again.
    if (m_life <= 0)
        return true;
    StopMotion();
    ++tslEnemyCounts.defeated;
    m_life = 0;
    QVec2 point = m_pos;
    GetPoint(&point, 0, TSL_SPACE_WORLD);
    if (stage_int(100) < 80)
        tslChara_Queue(tslGemItem_Create(point.x, point.y, false));
    // A defeat by slash passes 0 in place of parameter 13.
    tslEnemy_OnDefeated(point.x, point.y, tslTrunc(GetParam(14)), slash ? 0.0f : GetParam(13), nullptr);
    Kill();
    return true;
}

// The object is returned without being queued; adding it to the world is left to the caller.
tslCChara* CFolpam_Create(int32_t a_kind, float a_x, float a_y, int32_t a_mode)
{
    auto* folpam = new CFolpam(a_kind, a_mode);
    folpam->m_pos = {a_x, a_y};
    return folpam;
}

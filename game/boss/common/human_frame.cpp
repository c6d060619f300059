/*
 * Gives human-shaped bosses their common frame: animation, action, AI, frame events and drawing
 * around one edge player. StepFrame drives it, advancing the player first and then repeating
 * action, AI and events while the action code keeps changing. PlayMotion switches animations from
 * a table row, and OnCommand reacts to commands by name, either leaving a loop or queueing
 * effects.
 */
#include "game/boss/common/human_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"

// Counts hits that fall within length of the first. With length 60 and limit 3, hits at 100, 110
// and 120 return false, false, true, and the window is then reset. A hit at exactly 160 would
// still count; one at 161 opens a new window. The opening hit returns false whatever the limit.
bool tslHitWindow_Hit(tslHitWindow* a_window, int32_t a_now)
{
    if (a_now > a_window->start + a_window->length) {
        a_window->start = a_now;
        a_window->hits = 1;
        return false;
    }
    ++a_window->hits;
    if (a_window->hits < a_window->limit)
        return false;
    a_window->start = 0;
    a_window->hits = 0;
    return true;
}

tslCHumanBoss::tslCHumanBoss()
    : m_motion(std::make_unique<QEdgePlayer>())
{
    m_motion->m_step = 1;
    m_motion->m_wrap = true;
}

// Defined here, where QEdgePlayer is a complete type, as unique_ptr needs for deleting it.
tslCHumanBoss::~tslCHumanBoss() = default;

// ---- parameters ----

float tslCHumanBoss::GetParam(int32_t a_id)
{
    const int32_t act = m_actionCode;
    switch (a_id) {
    case 0: return m_motion->m_frame_changed ? 1.0f : 0.0f;
    case 1: return static_cast<float>(FrameOrdinal());
    case 15: return ((act & 0x100000) || act == ACT_TALK_LOOP) ? 1.0f : 0.0f;
    case 16: return (act == ACT_GUARD || act == ACT_GUARD_END) ? 1.0f : 0.0f;
    case 17: {
        // Only the presence of the string matters; its text is thrown away.
        char ignored[8];
        return GetFrameString("floating", ignored, sizeof(ignored), false) ? 1.0f : 0.0f;
    }
    case 19: return (act == ACT_CROUCH || act == ACT_CROUCH_LOOP) ? 1.0f : 0.0f;
    case 51: return static_cast<float>(m_guardCount);
    default: return tslCChara::GetParam(a_id);
    }
}

void tslCHumanBoss::SetParam(int32_t a_id, float a_value)
{
    // Kept as an integer in the member GetParam(51) reads, and still passed on to the base class.
    if (a_id == 51)
        m_guardCount = tslTrunc(a_value);
    tslCChara::SetParam(a_id, a_value);
}

int32_t tslCHumanBoss::FrameOrdinal()
{
    return m_motion->index_to_ordinal(m_motion->m_frame);
}

int32_t tslCHumanBoss::LoopSection()
{
    // Frames outside a loop answer -1, so a caller can tell them from section 0.
    if (m_motion->getframekind(m_motion->m_frame) != QFRAME_LOOP)
        return -1;
    return m_motion->get_loop_index(m_motion->m_frame, 0);
}

// ---- shared bodies ----

bool tslCHumanBoss::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = a_id == 0 ? QVec2{0.0f, -80.0f} : QVec2{0.0f, 0.0f};
    return true;
}

void tslCHumanBoss::OnTerrainCollision(const QMapLine*, int32_t)
{
    ResolveTerrainCollision(0.0f);
}

void tslCHumanBoss::OnLanding()
{
    m_vel.y = 0.0f;
}

void tslCHumanBoss::CheckFall()
{
    // A floating frame skips the ground check altogether.
    if (GetParam(17) == 0.0f && !CheckGround())
        SetAction(ACT_FALL);
}

void tslCHumanBoss::CheckFallHovering()
{
    if (GetParam(17) == 0.0f)
        CheckGround();
}

float tslCHumanBoss::LaunchFromHit(const tslHitRecord* a_hit)
{
    // Only the sideways share of the summed direction counts; the rise is fixed. A sum of (3, 4)
    // has length 5, so v.x is 0.6, the speed 4 * 0.6 = 2.4, and 0.6 is returned.
    QVec2 v{a_hit->vector.x + a_hit->direction.x, a_hit->vector.y + a_hit->direction.y};
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A hit whose vector and direction cancel out launches straight up.
    v = length > 0.0f ? QVec2{v.x / length, v.y / length} : QVec2{0.0f, 0.0f};
    m_vel = {4.0f * v.x, -8.0f};
    m_acc = {0.0f, 0.5f};
    return v.x;
}

// ---- edge commands ----

void tslCHumanBoss::OnCommand(const char* a_command)
{
    const auto is = [a_command](const char* a_name) { return std::strcmp(a_command, a_name) == 0; };
    if (is("ExitLoopIfTouchGround")) {
        // The ground is tested only while moving down, so a jump's loop does not end at take-off.
        if (m_vel.y > 0.0f && CheckGround())
            m_motion->leave_loop();
    } else if (is("ExitLoopIfFall")) {
        if (m_vel.y > 0.0f)
            m_motion->leave_loop();
    } else if (is("JumpEffect")) {
        tslEffect_Queue(tslEff2_CreateAtChara(this));
    } else if (is("DashEffect")) {
        tslEffect_Queue(tslShotBackCloud_CreateAtChara(this));
    } else if (is("BackstepEffect")) {
        tslEffect_Queue(tslShotBackCloud_CreateAtGround(m_pos.x, m_pos.y, 1, 1));
    } else if (is("TouchDownDust")) {
        for (int32_t i = 0; i < 2; ++i)
            tslTouchDownDust_QueueAround(m_pos.x, m_pos.y, 24);
    } else if (is("DamageLandingEffects")) {
        tslEffect_SpawnDamageLandingBurst(m_pos.x, m_pos.y);
    } else if (is("RunningDust")) {
        tslTouchDownDust_QueueAround(m_pos.x, m_pos.y, 12);
    } else if (is("AfterImage")) {
        // An interval below 1 makes every frame a multiple.
        const int32_t interval = std::max(tslParams_Effect.AFTERIMAGE_INTERVAL, 1);
        QImg* texture = nullptr;
        // An interval of 3 lets action frames 0, 3 and 6 through; the textures are asked for only
        // on those.
        if (m_actionFrames % interval == 0 && m_motion->get_current_textures(&texture) > 0 && texture)
            tslEffect_Queue(CAfterImage_CreateFromChara(this, texture, tslAfterImage_PresetParams()));
    }
}

// ---- motion switch ----

void tslCHumanBoss::PlayOutOfLoopBackwards()
{
    QEdgePlayer& player = *m_motion;
    player.m_step = -1;
    const int32_t frame = player.find_loop_start(-1, 0);
    if (frame >= 0) {
        player.setframe(frame);
        player.m_loop_start = frame;
    }
    // Also done when no loop start was found.
    player.leave_loop();
}

void tslCHumanBoss::PlayMotion(const tslHumanMotion& a_row)
{
    QEdgePlayer& player = *m_motion;
    if (a_row.stopMotion)
        StopMotion();
    if (a_row.resetKnockback)
        ResetKnockback();
    SetActionAnimation(a_row.name);
    if (a_row.edge >= 0) {
        QEdge* edge = tslEdgeRes_Get(a_row.edge);
        // Setting the same edge again is avoided, so a row with an unchanged start can carry on
        // from the current frame.
        if (player.m_edge != edge || player.m_page_index != -1)
            player.set(edge, -1);
    }
    switch (a_row.start) {
    case TSL_MOTION_REWIND: player.rewind(); break;
    case TSL_MOTION_LOOP:
    case TSL_MOTION_LEAVE: {
        // Searched after the edge is set, because the loop belongs to the new animation. Without a
        // match the frame stays as it is.
        const int32_t frame = player.find_loop_start(player.m_step, a_row.loop);
        if (frame >= 0) {
            player.setframe(frame);
            player.m_loop_start = frame;
        }
        if (a_row.start == TSL_MOTION_LEAVE)
            player.leave_loop();
        break;
    }
    case TSL_MOTION_UNCHANGED: break;
    }
    if (a_row.wrap >= 0)
        player.m_wrap = a_row.wrap != 0;
}

// ---- stepping ----

void tslCHumanBoss::StepAI()
{
    BeginAI();
    // Runs again while the AI changes state, so a new state acts in the same frame: going from 1
    // to 2 and staying there takes two runs. The bound stops states that keep swapping.
    for (int32_t run = 0; run < tslHumanBoss_MaxAiRuns; ++run) {
        const int32_t before = AIState();
        RunAI();
        if (AIState() == before)
            break;
    }
    EndAI();
}

void tslCHumanBoss::StepFrame()
{
    // Taken before anything can change the action, so a change made by the action, the AI or the
    // events is noticed below.
    int32_t remembered = m_actionCode;
    const int32_t code = m_motion->step();
    const bool ended = code == QSTEP_WRAPPED || code == QSTEP_END;
    UpdateAction(ended);
    if (!(m_flags & tslHumanBoss_AiOff))
        StepAI();
    ProcessFrameEvents();
    AfterFrameEvents();
    // Two actions that keep replacing each other stop at the same bound as the frame events.
    for (int32_t run = 0; m_actionCode != remembered; ++run) {
        if (run == tslChara_MaxFrameEventRuns) {
            ReportFrameEventLoop();
            break;
        }
        // Updated before the rerun, so that only a further change causes another one. The new
        // action is told false, since the end reported by the player belonged to the old one.
        remembered = m_actionCode;
        UpdateAction(false);
        if (!(m_flags & tslHumanBoss_AiOff))
            StepAI();
        ProcessFrameEvents();
    }
    if (m_flags & TSL_CHARA_TERRAIN)
        CheckFall();
    ApplyKnockback();
    // Counted once per frame, however many reruns there were.
    ++m_actionFrames;
    ++m_frameCounter;
}

// ---- drawing ----

void tslCHumanBoss::DrawFrame()
{
    tslEffect_PushWorld();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The artwork faces left.
    qvideo_scale(m_facing >= 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    tslEffect_SetBlend(1);
    m_motion->draw(0, 0, 0);
    tslEffect_PopWorld();
}

int32_t tslCHumanBoss::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // There is one box of each kind, so any index but 0 finds none.
    if ((m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (m_life == 0 || GetParam(11) != 0.0f)
            return 0;
        // Crouching lowers the top from 140 to 80 above the origin; the width stays.
        box = (m_actionCode == ACT_CROUCH || m_actionCode == ACT_CROUCH_LOOP) ? QRect{-16, -80, 16, 0}
                                                                              : QRect{-16, -140, 16, 0};
        break;
    case TSL_BOX_ATTACK:
        if (m_life == 0 || !AttackBox(&box))
            return 0;
        break;
    case TSL_BOX_BODY: box = {-24, -150 + m_shadowOffsetY, 24, m_shadowOffsetY}; break;
    default: return 0;
    }
    // A null rectangle only asks whether the box exists.
    if (a_rect)
        *a_rect = box;
    return 1;
}

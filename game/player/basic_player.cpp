/*
 * Runs one playable character's frame on top of tslCPlayer. Control steps the animation, calls
 * ProcessInput, then repeats frame events and input until the action settles. SetAction takes part
 * through the restarted flag, which tells that loop about a change to the action already running.
 */
#include "game/player/basic_player.h"

#include "engine/anim/ani.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/input_record.h"
#include "game/player/motion_ani_set.h"

tslCBasicPlayer::tslCBasicPlayer(int32_t a_kind)
    : tslCPlayer(a_kind),
      m_playerKind(a_kind)
{
    m_type = a_kind == 1 ? 2 : 1;
    m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 14;
}

void tslCBasicPlayer::SetAction(int32_t a_action)
{
    const int32_t before = m_action;
    m_action = a_action;
    ApplyAction(a_action);
    // Compared after ApplyAction has run, so the flag goes by the action the character ended up
    // in, not by the one requested.
    if (m_action == before)
        m_flags |= TSL_PLAYER_ACTION_RESTARTED;
}

void tslCBasicPlayer::CreateAfterImage()
{
    tslEffect_Queue(CAfterImage_CreatePreset(this, m_aniPlay, 0));
}

void tslCBasicPlayer::DrawBody()
{
    DrawAniPage(0);
}

void tslCBasicPlayer::UpdateAction(bool a_ended)
{
    if (TrySlide())
        return;
    if (m_action != ACT_STAND) {
        UpdateCommonAction(a_ended);
        return;
    }
    const QKeyState pad = GetPad();
    // There is no return here: up held together with a side sets the look-up first, then the run
    // below replaces it.
    if (pad.y < 0)
        SetAction(ACT_STAND_LOOKUP);
    if (pad.y > 0) {
        SetAction(ACT_CROUCH);
    } else if (pad.x != 0) {
        SetDirection(pad.x);
        SetAction(ACT_RUN);
    }
}

QAni* tslCBasicPlayer::GetMotionAni(int32_t a_motion)
{
    return (m_playerKind == 1 ? tslMotionAni_Rie : tslMotionAni_Nao).Get(a_motion);
}

void tslCBasicPlayer::Control()
{
    const bool ended = m_aniPlay && m_aniPlay->step();
    m_flags &= ~TSL_PLAYER_ACTION_RESTARTED;
    int32_t remembered = m_action;
    ProcessInput(ended);
    for (;;) {
        ProcessFrameEvents();
        if (m_action == remembered && !(m_flags & TSL_PLAYER_ACTION_RESTARTED))
            break;
        // Cleared before the next pass, or a single restart would keep the loop from ending.
        m_flags &= ~TSL_PLAYER_ACTION_RESTARTED;
        remembered = m_action;
        ProcessInput(false);
    }
}

tslInputRecord* tslCBasicPlayer::GetInputRecord()
{
    return tslInputRecord_Select(this, m_life);
}

QKeyState tslCBasicPlayer::GetPad()
{
    return GetInputRecord()->key;
}

// Rie's actions frame by frame: the input checks that start her attacks, throws, guard and moves,
// and the handler that picks the checks for her current action.
#include "game/core/params.h"
#include "game/player/action_codes.h"
#include "game/player/input_record.h"
#include "game/player/rie.h"

namespace {

bool is_one_of(int32_t a_value, std::initializer_list<int32_t> a_set)
{
    for (const int32_t v : a_set)
        if (v == a_value)
            return true;
    return false;
}

} // namespace

// True for one frame per press, so holding A does not repeat an attack; the held count goes on to
// serve CheckGuard.
bool tslCRie::APressed()
{
    return GetPad().counter[0] == 1;
}

// The signs must agree: x -1 with facing -1 gives 1, which is forward. A centred pad gives 0 and
// is neither forward nor backward.
bool tslCRie::Forward(int32_t a_x) const
{
    return a_x * m_facing > 0;
}

// Turns her before the action starts, so the action begins with the direction in which the command
// was entered. On a mismatch neither facing nor action is touched.
bool tslCRie::CommandAction(int32_t a_command, int32_t a_action)
{
    tslInputRecord* record = GetInputRecord();
    if (record->matchedCommand() != a_command)
        return false;
    SetDirection(record->matchedDirection());
    SetAction(a_action);
    return true;
}

bool tslCRie::CheckRun()
{
    const QKeyState pad = GetPad();
    if (pad.x == 0)
        return false;
    SetDirection(pad.x);
    SetAction(ACT_RUN);
    return true;
}

bool tslCRie::CheckGuard()
{
    // Needs A held for 20 frames: a count of 19 does nothing yet. The crouch bit of the current
    // action then picks which guard starts.
    if (GetPad().counter[0] < 20)
        return false;
    SetAction((m_action & ACTF_CROUCH) ? ACT_GUARD_CROUCH_KEEP : ACT_GUARD);
    return true;
}

bool tslCRie::CheckCrouch()
{
    if (GetPad().y <= 0)
        return false;
    SetAction(ACT_CROUCH);
    return true;
}

bool tslCRie::CheckJump()
{
    const QKeyState pad = GetPad();
    if (pad.counter[1] != 1)
        return false;
    if (pad.x == 0) {
        SetAction(ACT_VERTJUMP);
    } else {
        SetDirection(pad.x);
        SetAction(ACT_FRONTJUMP);
    }
    return true;
}

bool tslCRie::CheckRoll()
{
    return CommandAction(kCommandRollFront, ACT_ROLLING);
}

bool tslCRie::CheckBackStep()
{
    return CommandAction(kCommandRollBack, ACT_RIE_BACKSTEP);
}

bool tslCRie::CheckSlashCommand()
{
    return CommandAction(kCommandSlash, 0x041009);
}

bool tslCRie::CheckThrow()
{
    return CommandAction(kCommandThrow, ACT_RIE_ATTACK_THROW1);
}

// Positive y is down. x is not tested, so a diagonal counts too.
bool tslCRie::CheckCrouchSlash()
{
    if (GetPad().y <= 0 || !APressed())
        return false;
    SetAction(ACT_CROUCH_SLASH);
    return true;
}

bool tslCRie::CheckAttack2A()
{
    const QKeyState pad = GetPad();
    if (pad.x != 0 || pad.y != 0 || !APressed())
        return false;
    SetAction(ACT_RIE_ATTACK2_A);
    return true;
}

// Compares the pad with her present facing and never turns her, so A with backward starts neither
// this attack nor CheckAttack2A.
bool tslCRie::CheckAttack2B()
{
    const QKeyState pad = GetPad();
    if (!Forward(pad.x) || pad.y != 0 || !APressed())
        return false;
    SetAction(ACT_RIE_ATTACK2_B);
    return true;
}

bool tslCRie::CheckAttackUp()
{
    const QKeyState pad = GetPad();
    if (pad.x != 0 || pad.y >= 0 || !APressed())
        return false;
    SetAction(ACT_RIE_ATTACK_UP);
    return true;
}

// Accepts up with either horizontal direction and leaves her facing as it is.
bool tslCRie::CheckAttackUpFront()
{
    const QKeyState pad = GetPad();
    if (pad.x == 0 || pad.y >= 0 || !APressed())
        return false;
    SetAction(0x04100B);
    return true;
}

bool tslCRie::CheckUpperA()
{
    const QKeyState pad = GetPad();
    if (pad.x != 0 || pad.y != 0 || !APressed())
        return false;
    SetAction(0x041007);
    return true;
}

bool tslCRie::CheckUpperB()
{
    const QKeyState pad = GetPad();
    if (!Forward(pad.x) || pad.y != 0 || !APressed())
        return false;
    SetAction(0x041008);
    return true;
}

// While rising the height does not matter; while falling she needs room below. The pad must be
// level, but x is free.
bool tslCRie::CheckJumpingAttack()
{
    if (!IsAirborne())
        return false;
    if (m_vel.y > 0.0f) {
        // Falling: only from high enough above the ground, or with no ground below.
        const int32_t height = tslTrunc(ProbeGroundBelow());
        // The limit itself is refused: with a setting of 50, a probe of 50.9 truncates to 50 and
        // fails, while 51 passes. A negative height stands for no ground and passes.
        if (height >= 0 && height <= tslSettings_GetInt("PlayerJumpAttackMinHeight"))
            return false;
    }
    if (GetPad().y != 0 || !APressed())
        return false;
    SetAction(ACT_RIE_JUMP_SLASH);
    return true;
}

// Each case tries its checks in order of priority and stops at the first that starts an action, so
// that UpdateCommonAction does not act on a state already left. The shared handling runs only when
// no check took the frame.
void tslCRie::UpdateAction(bool a_ended)
{
    const QKeyState pad = GetPad();
    // The plain slash from a standing or running stance.
    auto attack1 = [&](bool a_moving) {
        if ((a_moving ? pad.x == 0 : pad.x != 0) || pad.y != 0 || !APressed())
            return false;
        SetAction(ACT_RIE_ATTACK1);
        return true;
    };
    const int32_t action = m_action;
    switch (action) {
    case ACT_RUN:
    case ACT_RUN_LOOP:
    case ACT_RUN_END:
        // CheckCrouch comes first and takes any downward pad, so the checks after it see the pad
        // level or up.
        if (CheckCrouch() || CheckJump() || CheckSlashCommand() || CheckAttackUp() || CheckAttackUpFront()
            || CheckThrow() || TrySlide() || attack1(true))
            return;
        UpdateCommonAction(a_ended);
        return;
    case ACT_STAND:
        // After these three the pad is centred in x and not down, and the look-up branch then
        // takes up. A jump from here is therefore vertical; with a direction held she starts
        // running first, and Control's rerun tries the running checks in the same frame.
        if (CheckGuard() || CheckRun() || CheckCrouch())
            return;
        if (pad.y < 0) {
            SetAction(ACT_STAND_LOOKUP);
            return;
        }
        if (CheckJump() || CheckThrow() || attack1(false))
            return;
        UpdateCommonAction(a_ended);
        SpawnMuzzlePowder(m_powderStandPos.x, m_powderStandPos.y);
        return;
    case ACT_STAND_LOOKUP_LOOP:
        if (CheckGuard() || CheckCrouch() || CheckJump() || CheckAttackUp() || CheckAttackUpFront() || CheckThrow()
            || attack1(false))
            return;
        SpawnMuzzlePowder(m_powderLookUpPos.x, m_powderLookUpPos.y);
        UpdateCommonAction(a_ended);
        return;
    case ACT_CROUCH_LOOP:
        // Runs before the checks, so powder is asked for even in a frame that leaves the crouch,
        // unlike the standing and look-up cases, where a check that succeeds skips it.
        SpawnMuzzlePowder(m_powderCrouchPos.x, m_powderCrouchPos.y);
        [[fallthrough]];
    case ACT_CROUCH:
        if (CheckGuard() || CheckCrouchSlash() || TrySlide())
            return;
        UpdateCommonAction(a_ended);
        return;
    case ACT_CROUCH_TURN:
    case ACT_CROUCH_END:
        // No CheckGuard here: a held A has to wait until she is in another crouching or standing
        // action.
        if (CheckCrouchSlash() || TrySlide())
            return;
        UpdateCommonAction(a_ended);
        return;
    case ACT_CROUCH_SLASH:
        if (a_ended)
            SetAction(ACT_CROUCH_LOOP);
        return;
    case ACT_RIE_ATTACK_UP:
        if (a_ended)
            SetAction(ACT_STAND_LOOKUP_LOOP);
        return;
    // The end of the animation is tested before the ground, so when both happen in one frame she
    // goes to ACT_FALL and not straight to the landing.
    case ACT_RIE_JUMP_SLASH:
        if (a_ended) {
            SetAction(ACT_FALL);
            // Lets the fall make its first decision at once. UseAirJump follows it, so what that
            // call changes can affect only later decisions.
            ProcessInput(false);
            UseAirJump();
        } else if (CheckGround()) {
            SetAction(ACT_JUMP_LANDING);
        }
        return;
    case ACT_VERTJUMP_UP:
    case ACT_VERTJUMP_FALL:
    case ACT_FRONTJUMP_UP:
    case ACT_FRONTJUMP_FALL:
        if (CheckJumpingAttack())
            return;
        UpdateCommonAction(a_ended);
        return;
    case ACT_EVENT_STANCE:
        UpdateCommonAction(a_ended);
        SpawnMuzzlePowder(m_powderStandPos.x, m_powderStandPos.y);
        return;
    default:
        break;
    }
    // These attacks read no input here; their follow-ups start from the frame commands in
    // OnCommand. The range covers the four upper attacks and the up-front one. The up attack and
    // the jump slash are handled above because they do not end in ACT_STAND.
    const bool own_attack = is_one_of(action, {ACT_RIE_ATTACK_THROW1, ACT_RIE_ATTACK_THROW2, ACT_RIE_ATTACK1,
                                               ACT_RIE_ATTACK2_A, ACT_RIE_ATTACK2_B, ACT_RIE_BACKSTEP})
                            || (action >= 0x041007 && action <= 0x04100B);
    if (own_attack) {
        if (a_ended)
            SetAction(ACT_STAND);
        return;
    }
    UpdateCommonAction(a_ended);
}

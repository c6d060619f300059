/*
 * Chooses what a computer-controlled Rie does each frame by offering the frame to phases in order
 * of priority. Step serves a locked phase before anything else, then brings her back on screen,
 * deals with the StellarClocks boss and the run to the right, and otherwise leaves the choice to
 * StepMode. TryPhase is the one way into a phase, and the lock that it passes on keeps the others
 * out while one is unfinished. The mode and its timer carry a random choice over several frames.
 */
#include "game/player/rie_npc_com.h"

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/player/action_codes.h"
#include "game/stage/camera.h"
#include "game/stage/stage_step.h"

// Refreshed by each Step, even one without an owner, and 0 when no such boss is found.
// CRieNPC::OnDamaged reads it to decide which hits reach her.
int32_t tslStellarClocksRef = 0;

namespace {

constexpr int32_t kStellarClocksType = 30;

} // namespace

// m_phases borrows raw pointers from the unique_ptrs, and members are initialized in the order of
// their declaration, so it must stay declared after all of them.
tslCRieNPCCom::tslCRieNPCCom()
    : m_followEnemy(std::make_unique<CRieActionFollowNearestEnemy>())
    , m_followPlayer(std::make_unique<CRieActionFollowPlayer>())
    , m_crouch(std::make_unique<CRieActionCrouch>())
    , m_guard(std::make_unique<CRieActionGuard>())
    , m_shortAttack(std::make_unique<CRieActoinShortAttack>())
    , m_longAttack(std::make_unique<CRieActoinLongAttack>())
    , m_waiting(std::make_unique<CRieActionWaiting>())
    , m_jumpAttack(std::make_unique<CRieActionJumpAttack>())
    , m_protect(std::make_unique<CRieActionProtectdPlayerFromStellarClocks>())
    , m_enterInCamera(std::make_unique<CRieActionEnterInCamera>())
    , m_phases{m_followEnemy.get(), m_followPlayer.get(), m_crouch.get(),     m_guard.get(),
               m_shortAttack.get(), m_longAttack.get(),   m_waiting.get(),    m_jumpAttack.get(),
               m_protect.get(),     m_enterInCamera.get()}
{
}

tslCRieNPCCom::~tslCRieNPCCom()
{
    // In field order, as the phases were made.
    m_locked = nullptr;
    m_lastTried = nullptr;
    m_followEnemy.reset();
    m_followPlayer.reset();
    m_crouch.reset();
    m_guard.reset();
    m_shortAttack.reset();
    m_longAttack.reset();
    m_waiting.reset();
    m_jumpAttack.reset();
    m_protect.reset();
    m_enterInCamera.reset();
}

// A phase other than the lock holder is refused before it is tried and leaves m_lastTried alone; a
// phase that is tried is recorded there even when it declines.
bool tslCRieNPCCom::TryPhase(tslCPhase* a_phase)
{
    if (!a_phase || (m_locked && m_locked != a_phase))
        return false;
    const bool taken = tslPhase_Try(a_phase, m_phases, kPhaseCount, &m_locked, m_owner);
    m_lastTried = a_phase;
    return taken;
}

void tslCRieNPCCom::Step(tslCChara* a_owner, bool a_runRight, bool a_chase)
{
    tslCChara* clocks = g_charaManager ? g_charaManager->FindByType(2, kStellarClocksType) : nullptr;
    tslStellarClocksRef = clocks ? clocks->m_id : 0;
    m_owner = a_owner;
    if (!a_owner)
        return;
    if (m_modeTimer > 0)
        --m_modeTimer;
    // The lock holder has the frame to itself, whether or not it takes it. The mode timer has
    // already counted down, so a mode can run out during a long phase.
    if (m_locked) {
        TryPhase(m_locked);
        return;
    }
    // Mode 5, the chase, is exempt and may go on off screen.
    if (m_mode != 5 && !tslCamera_IsOnScreen(tslCamera_Current(), a_owner->m_pos.x, a_owner->m_pos.y, 30.0f, 30.0f)) {
        TryPhase(m_enterInCamera.get());
        return;
    }
    // A mode holds until its timer is 0, so switching the chase on waits for the current mode to
    // run out. Mode 0 makes StepMode draw a new one.
    if (m_modeTimer == 0)
        m_mode = a_chase ? 5 : 0;
    if (clocks && TryPhase(m_protect.get()))
        return;
    if (a_runRight) {
        if (a_owner->GetParam(54) != 0.0f)
            return;
        const float right = tslCamera_ViewRight();
        const int32_t act = a_owner->GetAction();
        const bool running = act == ACT_RUN || act == ACT_RUN_LOOP;
        // Keeps her running to 140 pixels short of the view's right edge: with the edge at 640 she
        // stops at 500 and starts again below it. The test for running avoids setting the same
        // action every frame.
        if (a_owner->m_pos.x >= right - 140.0f && running) {
            a_owner->SetDirection(1);
            a_owner->SetAction(ACT_RUN_END);
        } else if (a_owner->m_pos.x < right - 140.0f && !running) {
            a_owner->SetDirection(1);
            a_owner->SetAction(ACT_RUN);
        }
        return;
    }
    StepMode();
}

void tslCRieNPCCom::StepMode()
{
    if (m_mode == 0) {
        // A draw below 20 gives mode 4 for 90 frames, any other gives mode 3 for 40. This frame
        // only chooses; the phases are tried from the next one.
        if (tslAction_Random(100) < 20) {
            m_modeTimer = 90;
            m_mode = 4;
        } else {
            m_modeTimer = 40;
            m_mode = 3;
        }
        return;
    }
    // Both lists open alike: guard, then each attack only on a draw.
    if (TryPhase(m_guard.get()))
        return;
    if (tslAction_Random(100) < 70 && TryPhase(m_shortAttack.get()))
        return;
    if (tslAction_Random(100) < 70 && TryPhase(m_jumpAttack.get()))
        return;
    // Mode 3 stays with the player; modes 4 and 5 go on to the list below, which follows the
    // nearest enemy instead.
    if (m_mode == 3) {
        if (TryPhase(m_followPlayer.get()) || TryPhase(m_longAttack.get()))
            return;
        TryPhase(m_waiting.get());
        return;
    }
    if (TryPhase(m_followEnemy.get()) || TryPhase(m_longAttack.get()))
        return;
    tslCChara* boss = tslStage_GetBoss();
    if (boss && !boss->IsDead() && m_owner->GetParam(15) != 0.0f) {
        // The two draws are separate, so a roll can replace a back step chosen just before.
        if (tslAction_Random(100) < 10)
            m_owner->SetAction(ACT_RIE_BACKSTEP);
        if (tslAction_Random(100) < 10)
            m_owner->SetAction(ACT_ROLLING);
    }
    TryPhase(m_waiting.get());
}

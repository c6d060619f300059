// Rie fought as a boss ("BOSS_RIE"): the knife fighter tslCRie on the enemy side, moved only by
// her fight AI through SetAction with Rie's own codes. Her pad is an input record nothing ever
// writes, so Rie's control sees no key and only runs the actions the AI sets. She has no damage
// box while running, sliding, crouching or jumping, a wider one otherwise, and after each hit
// that does damage a short invincibility without blinking. The creator is tslRieBoss_Create
// (boss_creators.h): a new boss in ACT_TALK, not yet queued, or null when the allocation fails.
#pragma once

#include <cstdint>

#include "game/boss/rieboss/rieboss_ai.h"
#include "game/player/input_record.h"
#include "game/player/rie.h"

// The stage script's hold and release codes: the AI parks in state 1 or restarts from state 0;
// the action is left as it is.
inline constexpr int32_t tslRieBoss_ActHold = 0x800030;
inline constexpr int32_t tslRieBoss_ActHold2 = 0x800031;
inline constexpr int32_t tslRieBoss_ActRelease = 0x800032;

// The codes the AI sets besides the named player and Rie actions.
inline constexpr int32_t tslRieBoss_ActUpperA = 0x41007;
inline constexpr int32_t tslRieBoss_ActUpperB = 0x41008;
inline constexpr int32_t tslRieBoss_ActUpperD = 0x4100a;
inline constexpr int32_t tslRieBoss_ActUpFront = 0x4100b;
inline constexpr int32_t tslRieBoss_ActJumpAttack = 0xc000d;

class tslCRieBoss : public tslCRie {
public:
    tslCRieBoss();
    ~tslCRieBoss() override;

    // Damage actions put the AI in its after-damage state; the hold and release codes only move
    // the AI; every other code is Rie's.
    void SetAction(int32_t a_action) override;
    // No damage box while running, sliding, crouching or jumping; otherwise Rie's, 16 wider on
    // each side.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // A hit while the player floats stops timed attacks for 90 frames; a hit taken leaves her
    // invincible for 10 frames without blinking.
    bool OnDamaged(tslHitRecord* a_hit) override;
    // She takes the knockback of every hit.
    bool IgnoresKnockback(tslCChara* a_attacker) override;
    // The AI (while the gauge runs and she lives), Rie's control, then the no-attack timer.
    void Control() override;
    // Her own never-fed record while alive, the neutral one after.
    tslInputRecord* GetInputRecord() override;

    // One run of the AI's state machine.
    void RunAI();
    // SetAction for the AI's timed attacks: skipped while the no-attack timer runs.
    void SetTimedAction(int32_t a_action);
    // The invincibility counter at a_frames with the blink cleared: she never blinks.
    void SetInvincibleNoBlink(int32_t a_frames);

    tslRieBossAI m_ai;
    tslInputRecord m_input;
};

// Rie, the knife fighter: the playable character without a gun. Her slashes, knife throws, upper
// chain, jumping attack, back step and the guard that blocks frontal hits are her own actions;
// the frame commands of her motions start follow-up attacks, throw the knives and reflect shots.
// tslCRie holds all of that; CRiePlayer is Rie steered by player 1, and the partner and a boss
// derive from tslCRie too.
#pragma once

#include <cstdint>

#include "game/player/player.h"

class tslCRie : public tslCPlayer {
public:
    tslCRie();

    void OnCommand(const char* a_command) override;
    // Rie's own codes play their motions; every other code goes to the shared action entry.
    // Setting the current code again marks the action restarted.
    void SetAction(int32_t a_action) override;
    // The frontal guard, the crouch that dodges low hits, then damage or death.
    bool OnDamaged(tslHitRecord* a_hit) override;
    void Die() override;
    void CreateAfterImage() override;
    void DrawBody() override;
    void UpdateAction(bool a_ended) override;
    void StartSlash() override;
    // Motions 0 to 43 from her shared motion set; 44 to 56, which that set does not load, by the
    // same file rule, kept in the same set.
    QAni* GetMotionAni(int32_t a_motion) override;
    // One frame: the animation steps, the guard cooldown counts down, the frame events run and
    // the input decides; each action change within the frame gets its frame events and a decision
    // again, at most as many times as the frame events allow.
    void Control() override;
    void CancelShot() override {}
    bool IsRie() override { return true; }
    QKeyState GetPad() override;

    // Faces the current player.
    void TurnToPlayer();

    // The input checks of UpdateAction and the frame commands: each starts an action and returns
    // true, or returns false.
    bool CheckRun();
    bool CheckGuard();
    bool CheckCrouch();
    bool CheckJump();
    bool CheckRoll();
    bool CheckBackStep();
    bool CheckSlashCommand();
    bool CheckThrow();
    bool CheckCrouchSlash();
    bool CheckAttack2A();
    bool CheckAttack2B();
    bool CheckAttackUp();
    bool CheckAttackUpFront();
    bool CheckUpperA();
    bool CheckUpperB();
    bool CheckJumpingAttack();

    // Throws the knife (three with game flag 18 outside a demo, one when m_singleKnife is set)
    // with its muzzle flash, from 80 pixels ahead of and 120 above her feet.
    void ThrowKnife();

    QVec2 m_powderStandPos;
    QVec2 m_powderLookUpPos;
    QVec2 m_powderCrouchPos;
    uint8_t m_singleKnife = 0;   // 1: one knife per throw whatever game flag 18 says
    int32_t m_guardCooldown = 0; // frames in which a frontal hit on the guard is blocked silently

private:
    // A pressed this frame with pad directions that the attack checks compare.
    bool APressed();
    bool Forward(int32_t a_x) const;
    // When the matched command is a_command: faces its direction and starts a_action.
    bool CommandAction(int32_t a_command, int32_t a_action);
};

// Rie steered by player 1 (or by player 2's record while she is the partner).
class CRiePlayer : public tslCRie {
public:
    tslInputRecord* GetInputRecord() override;
};

// A new playable Rie, not yet queued. A failed allocation ends the program.
tslCPlayer* CRiePlayer_Create();

// The Rie partner's commander: each frame it picks one action phase by its mode and lets it
// start actions on the partner as on any player character. Also the partner's own phases.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/player/action_phase.h"
#include "game/player/companion_move.h"

class tslCChara;

// The id of the StellarClocks boss the commander found this frame, 0 when none. An id, not a
// pointer: readers look the boss up with tslChara_FindById, so a deleted boss reads as gone.
extern int32_t tslStellarClocksRef;

// Runs after the nearest opponent (or the boss) until within 32.
class CRieActionFollowNearestEnemy : public tslCPhase {
public:
    CRieActionFollowNearestEnemy();
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    std::vector<tslCChara*> m_candidates;
    int32_t m_targetId = 0;
    tslRieFollowState m_follow;
};

// Runs after the player when 140 or more away.
class CRieActionFollowPlayer : public tslCPhase {
public:
    CRieActionFollowPlayer();
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    tslRieFollowState m_follow;
};

// Near an edge of the view (or outside it) runs back toward the view's centre.
class CRieActionEnterInCamera : public tslCPhase {
public:
    CRieActionEnterInCamera();
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    tslRieFollowState m_follow;
};

// Guards against the opponents' shots close by, turning to face them; jumps away after a long guard.
class CRieActionGuard : public tslCPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    int32_t m_holdTimer = 0;
    int32_t m_turnCooldown = 0;
    int32_t m_guardFrames = 0;
    std::vector<tslCChara*> m_shots;
};

// While the StellarClocks boss prepares an attack: runs to the player's side away from it and
// guards or crouches there.
class CRieActionProtectdPlayerFromStellarClocks : public tslCPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    int32_t m_holdTimer = 0;
    int32_t m_unused = 0;
    int32_t m_guardFrames = 0;
    float m_targetX = 0.0f;
};

// Jumps at an opponent above and slashes once it is in reach.
class CRieActionJumpAttack : public tslCPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    int32_t m_direction = 0;
    uint8_t m_frontJump = 0;
};

// A close attack on an opponent in front or just above.
class CRieActoinShortAttack : public tslCPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    uint8_t m_variant = 0; // 0 in front, 1 above
};

// Throws knives at an opponent further away.
class CRieActoinLongAttack : public tslCPhase {
public:
    void Reset() override;
    bool Scan(tslCChara* a_self) override;
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0;
    int32_t m_targetId = 0;
};

// The jump attack's look-out: the nearest box above (near or far, the facing side first) that
// holds an opponent gives the direction and whether a front jump is needed.
bool tslRieAction_ScanJumpAttack(tslCChara* a_self, int32_t* a_direction, uint8_t* a_frontJump);
// An opponent just above (variant 1) or in front (variant 0).
bool tslRieAction_ScanShortAttack(tslCChara* a_self, uint8_t* a_variant);
// The first opponent in the wide band at head height when more than 120 away, else the living
// boss when more than 120 away, else null.
tslCChara* tslRieAction_FindLongAttackTarget(tslCChara* a_self);
// Faces by the sign of d (0 for 0).
void tslRieAction_FaceSign(tslCChara* a_self, float a_d);

class tslCRieNPCCom {
public:
    tslCRieNPCCom();
    virtual ~tslCRieNPCCom();
    tslCRieNPCCom(const tslCRieNPCCom&) = delete;
    tslCRieNPCCom& operator=(const tslCRieNPCCom&) = delete;

    // One frame of decisions for a_owner. a_runRight is the partner's protect mode (run to the
    // right edge of the view), a_chase its enemy-chasing mode.
    void Step(tslCChara* a_owner, bool a_runRight, bool a_chase);
    bool TryPhase(tslCPhase* a_phase);

    static constexpr int32_t kPhaseCount = 10;

    tslCPhase* m_lastTried = nullptr;
    tslCPhase* m_locked = nullptr;
    // The phases, in reset order.
    std::unique_ptr<CRieActionFollowNearestEnemy> m_followEnemy;
    std::unique_ptr<CRieActionFollowPlayer> m_followPlayer;
    std::unique_ptr<CRieActionCrouch> m_crouch;
    std::unique_ptr<CRieActionGuard> m_guard;
    std::unique_ptr<CRieActoinShortAttack> m_shortAttack;
    std::unique_ptr<CRieActoinLongAttack> m_longAttack;
    std::unique_ptr<CRieActionWaiting> m_waiting;
    std::unique_ptr<CRieActionJumpAttack> m_jumpAttack;
    std::unique_ptr<CRieActionProtectdPlayerFromStellarClocks> m_protect;
    std::unique_ptr<CRieActionEnterInCamera> m_enterInCamera;
    int32_t m_modeTimer = 0;
    int32_t m_mode = 0; // 0, 3, 4 or 5
    tslCChara* m_owner = nullptr;

private:
    tslCPhase* m_phases[kPhaseCount]; // the phases above, for the resets
    void StepMode();
};

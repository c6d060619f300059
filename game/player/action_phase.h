// The action phases of the computer-controlled companions: small behaviours (follow, guard,
// crouch, attack, wait...) that each know when their situation holds (Scan) and how to play one
// frame (Execute). A commander owns a fixed set of them and each frame tries them in the order
// of its mode; the first that reports itself active wins the frame and may lock the selection
// until it ends. Also the scans and geometric tests the phases share.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/app/app.h"

class tslCChara;

// The two flags every phase leaves after its Execute.
struct tslPhaseFlags {
    void SetFlags(bool a_active, bool a_exclusive)
    {
        m_active = a_active ? 1 : 0;
        m_exclusive = a_exclusive ? 1 : 0;
    }

    uint8_t m_active = 0;    // the phase took this frame
    uint8_t m_exclusive = 0; // it keeps the selection until it ends
};

// The base of the companion's phases.
class tslCActionPhase : public tslPhaseFlags {
public:
    virtual ~tslCActionPhase() = default;
    // Back to the idle state.
    virtual void Reset() = 0;
    // Whether the phase's situation holds now.
    virtual bool Scan(tslCChara* a_self) = 0;
    // Plays one frame, leaving the two flags describing the outcome.
    virtual void Execute(tslCChara* a_self) = 0;
};

// The base of the Rie partner's phases: the same interface with one more, unused hook.
class tslCPhase : public tslPhaseFlags {
public:
    virtual ~tslCPhase() = default;
    virtual void Reset() = 0;
    virtual bool Scan(tslCChara* a_self) = 0;
    virtual void Execute(tslCChara* a_self) = 0;
    virtual void Hook(int32_t) {}
};

// The trial-and-lock rule of a commander over its phase set. Nothing runs while another phase is
// locked (unless a_force). Otherwise the phase executes; when it reports itself active every
// other phase of the set is reset in set order and the lock becomes this phase when it is
// exclusive, else none; when inactive the lock is cleared. Null entries of the set are skipped.
template <class Phase>
bool tslPhase_Try(Phase* a_phase, Phase* const* a_set, int32_t a_count, Phase** a_locked, tslCChara* a_self,
                  bool a_force = false)
{
    if (!a_phase)
        return false;
    if (!a_force && *a_locked && *a_locked != a_phase)
        return false;
    a_phase->Execute(a_self);
    if (!a_phase->m_active) {
        *a_locked = nullptr;
        return false;
    }
    for (int32_t i = 0; i < a_count; ++i)
        if (a_set[i] && a_set[i] != a_phase)
            a_set[i]->Reset();
    *a_locked = a_phase->m_exclusive ? a_phase : nullptr;
    return true;
}

// The crouch phase of both commanders: crouches while opponents stand in the band from a little
// above the character to the bottom of the view, and for 60 frames after they are gone.
template <class Base>
class tslCrouchPhase : public Base {
public:
    void Reset() override
    {
        this->SetFlags(false, false);
        m_state = 0;
        m_timer = 0;
    }
    void Execute(tslCChara* a_self) override;

    int32_t m_state = 0; // 0 idle, 10 crouching
    int32_t m_timer = 0;
};

// The companion's: opponents' attack boxes, no shots, skipping characters with GetParam(56) set.
class CActionCrouch : public tslCrouchPhase<tslCActionPhase> {
public:
    bool Scan(tslCChara* a_self) override;
};

// The partner's: opponents' damage boxes, no shots.
class CRieActionCrouch : public tslCrouchPhase<tslCPhase> {
public:
    bool Scan(tslCChara* a_self) override;
};

// The band the crouch phases watch: the view's width down to its bottom, from 60 above the
// character's feet (never above the view's top). False when the band is empty.
bool tslAction_CrouchBand(tslCChara* a_self, QRect* a_band);

// Selection bits of tslAction_ScanTargetsEx.
enum : int32_t {
    TSL_SCAN_PARAM56_CLEAR = 1,
    TSL_SCAN_NO_SHOTS = 2,
    TSL_SCAN_SHOTS = 4,
    TSL_SCAN_DAMAGE_BOX = 8,
    TSL_SCAN_ATTACK_BOX = 16,
};

// The distance along the facing to the first terrain line ahead of point 1 (raised by 8), from 1
// to 1024; 0 when none.
float tslAction_WallDistanceAhead(tslCChara* a_self);
// A wall within a_limit ahead (a distance of 0 is no wall).
bool tslAction_IsWallAhead(tslCChara* a_self, float a_limit);
// The characters of collision group a_group passing the selected tests whose chosen box (in world
// coordinates) meets the view and a_rect when given. Without a_out: true at the first one. With
// a_out: appends them all and returns whether a_out holds anything (callers clear it first).
bool tslAction_ScanTargetsEx(std::vector<tslCChara*>* a_out, int32_t a_group, int32_t a_flags, const QRect* a_rect);
// The same with booleans: shots only or no shots; the attack box or the damage box.
bool tslAction_ScanTargets(std::vector<tslCChara*>* a_out, int32_t a_group, bool a_shotsOnly, bool a_attackBox,
                           const QRect* a_rect);
// The opponents of a character of group a_side (group 1 for side 2, else 2): damage boxes, no shots.
bool tslAction_ScanOpponents(std::vector<tslCChara*>* a_out, int32_t a_side, const QRect* a_rect);
// The run actions and the companion's dash.
bool tslAction_IsRunningAction(int32_t a_code);
// The candidate nearest to the character along x (the first on ties); the list is not empty.
tslCChara* tslAction_NearestAlongX(tslCChara* a_self, const std::vector<tslCChara*>& a_candidates);
// Turns to face a shot: against its flight, or toward it when it hangs still.
void tslAction_FaceShot(tslCChara* a_self, const tslCChara* a_shot);
// Whether x lies strictly behind the character's facing.
bool tslAction_HasPassed(tslCChara* a_self, float a_x);
// Whether the character stands beyond the bound its facing heads to (the bound itself is not).
bool tslAction_IsBeyondBounds(tslCChara* a_self, int32_t a_left, int32_t a_right);
// The wandering phases' flags for a state: none in states 0 and 1, active and exclusive after.
template <class Phase>
void tslAction_UpdateRandomFlags(Phase* a_phase, int32_t a_state)
{
    const bool on = a_state >= 2 && a_state <= 9;
    a_phase->SetFlags(on, on);
}
// random(n) of the phases: a uniform integer below n from the stage's play generator (0 without one).
int32_t tslAction_Random(int32_t a_n);
// Whether an opponent stands where a jumping slash would reach it (never while falling close
// above the ground line's y of 20 or less).
bool tslRieAction_IsTargetInJumpReach(tslCChara* a_self);

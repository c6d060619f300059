// Setsu: the swordswoman boss, a human-shaped character with a floating sword that follows her,
// five orbital block shots that circle her while the fight lasts, a cube burst that punishes a
// player who lingers close, and three mini walls she raises and lowers. Her fight AI lives in
// setsu_ai.h; the stage script switches it on and starts her with ACT_START (or 0x1057 for the
// second phase).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "game/boss/common/human_frame.h"
#include "game/boss/setsu/setsu_ai.h"

class QTexRenderTarget;
class tslCNoise;
struct tslCubeFxHolder;

// Setsu's own action codes.
inline constexpr int32_t tslSetsu_ActThrust = 0x1046;
inline constexpr int32_t tslSetsu_ActCast = 0x1047;
inline constexpr int32_t tslSetsu_ActCastHold = 0x1048;
inline constexpr int32_t tslSetsu_ActJumpLanding = 0x104B;
inline constexpr int32_t tslSetsu_ActBackstep = 0x104C;
inline constexpr int32_t tslSetsu_ActSecondStart = 0x1057;
inline constexpr int32_t tslSetsu_ActStartPast = 0x1058;
inline constexpr int32_t tslSetsu_ActJump = 0x8104A;
inline constexpr int32_t tslSetsu_ActExit = 0x800037;
inline constexpr int32_t tslSetsu_ActExitDone = 0x800038;
// Commands for the mini walls; they leave Setsu's own action alone.
inline constexpr int32_t tslSetsu_ActRaiseWalls = 0x800001;
inline constexpr int32_t tslSetsu_ActLowerWalls = 0x800002;
inline constexpr int32_t tslSetsu_ActRaiseWalls2 = 0x800003;
// Setsu's type code.
inline constexpr int32_t tslSetsu_Type = 42;

// Sword mode bits (SetSwordMode).
enum : int32_t {
    TSL_SETSU_SWORD_FADE = 0x1,     // hidden, fading out
    TSL_SETSU_SWORD_SHOWN = 0x2,    // shown
    TSL_SETSU_SWORD_HIDDEN = 0x4,   // hidden at once
    TSL_SETSU_SWORD_THRUST = 0x8,   // last thrown in the thrust
    TSL_SETSU_SWORD_RAISED = 0x10,  // last thrown straight up
    TSL_SETSU_SWORD_CASTING = 0x20, // last thrown in the casting pose
};

class tslCSetsu : public tslCHumanBoss {
public:
    tslCSetsu();
    ~tslCSetsu() override;

    void OnCommand(const char* a_command) override;
    // 0 frame entered, 1 frame ordinal, 11 invincible (also while the AI says so), 15 at rest,
    // 16 guarding, 17 floating, 18 homing target, 52 interruptable, 800 / 801 the point the
    // orbital shots circle.
    float GetParam(int32_t a_id) override;
    // 18 stores the homing target; every other id goes to the base.
    void SetParam(int32_t a_id, float a_value) override;
    // The attack actions leave their loop section 0 (true); outside it false.
    bool EndAction() override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;
    // The action transitions at the end of a motion (the exit fade among them).
    void UpdateAction(bool a_ended) override;
    // Nothing at all once the exit has faded the body out.
    void StepAI() override;

    // Hides, shows or fades the floating sword (TSL_SETSU_SWORD_* bits).
    void SetSwordMode(int32_t a_mode);

    int32_t m_homingTarget = 0;
    QTweenI m_noise{0, 0, 0, 0, -1, 0, 0};
    QTweenI m_bodyAlpha{255, 255, 255, 255, -1, 0, 0};
    tslSetsuAI m_ai;
    QTexRenderTarget* m_maskTarget = nullptr; // 256 x 256, owned, made on first use
    tslCNoise* m_maskNoise = nullptr;         // over the mask target, owned, made on first use
    tslHitWindow m_hitWindow{0, 0, 60, 3};
    tslCubeFxHolder* m_burst = nullptr; // owned; null while no burst runs
    QTweenI m_swordAlpha{255, 255, 255, 255, -1, 0, 0};
    float m_swordX = 0.0f;
    float m_swordY = 0.0f;
    float m_swordAngle = 0.0f; // degrees
    bool m_swordLocked = true;
    bool m_swordFirstShow = true;
    int32_t m_walls[3] = {0, 0, 0};
    int32_t m_swordMode = TSL_SETSU_SWORD_FADE;
    int32_t m_invulnerable = 0;
    int32_t m_linger = 0;
    std::vector<int32_t> m_orbitalIds = std::vector<int32_t>(5, 0);
    int32_t m_flash = 0;
    bool m_orbitalOn = false;
    bool m_secondStart = false;
    int32_t m_damageTimer = 0;
    int32_t m_damageSide = 0;

protected:
    void BeginAI() override { m_ai.m_boss = this; }
    int32_t AIState() override { return m_ai.m_state; }
    void RunAI() override { m_ai.Run(); }
    void EndAI() override { m_ai.m_boss = nullptr; }

private:
    // Set by UpdateAction once the exit has run: the AI is left alone from then on.
    bool m_exitDone = false;

    // The push out of the strip in front of Setsu while a wall is hot; else the linger count
    // that starts the cube burst.
    void StepPressure(bool a_pushing);
    void StepSword();
    void StepOrbitals();
    void DrawBody();
    void DrawSword();
    void DrawNoiseMasked();
    // Some mini wall answers 803 with a non-zero value.
    bool WallPressing();
    // The player shots in reach of the sword vanish.
    void ScanPlayerShots();
};

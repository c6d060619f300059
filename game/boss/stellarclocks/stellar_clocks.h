// The Stellar clocks: a floating clockwork boss ("STELLARCLOCKS", collision group 2) of a layered
// clock face, three jointed arms and a cog on each arm. While a cog is left a shield of mana
// sparkles surrounds the cogs: only the cogs can be hit, and player shots reaching the body are
// thrown back. The damage a cog takes is also taken from the boss's life; when the last cog is
// gone the boss tumbles across the view and dies.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "game/boss/common/particles.h"
#include "game/core/chara.h"
#include "game/core/chara_query.h"
#include "game/hud/items/mana_emitter.h"

class QEdge;
struct tslClockArm;

// The type code of the boss.
inline constexpr int32_t tslStellarClocks_Type = 30;
// The shared animation of the face, the cogs and the arm joints.
inline constexpr int32_t tslStellarClocks_CoreAnim = 52;
// The shared animation of the tilted ring under the face.
inline constexpr int32_t tslStellarClocks_RingAnim = 35;
// Orbit radius of the cogs at full shield radius.
inline constexpr float tslStellarClocks_CogOrbit = 110.0f;
// Orbit radius of the held photospheres.
inline constexpr float tslStellarClocks_PhotosphereOrbit = 120.0f;

// One cog on the shield's orbit (a plain value record).
struct tslClockCog {
    int32_t m_state = 0;  // 0 whole, 1 breaking (fading), 2 broken (removed at the next Step)
    float m_angle = 0.0f; // radians on the orbit; follows its arm's angle
    float m_flash = 0.0f; // 1 on every hit, decaying
    int32_t m_hp = 600;
    int32_t m_maxHp = 600;
    int32_t m_alpha = 255; // fades while breaking
    int32_t m_arm = 0;     // index of the arm that carries the cog
    int32_t m_age = 0;     // Steps since construction; pulses the glow
};

// The hovering swing: a pendulum of length 100 swinging by +-0.3 rad over 180 frames.
struct tslClockSwing {
    float m_amount = 1.0f; // eases towards 1 while on, 0 while off
    float m_unused = 0.0f;
    uint8_t m_on = 1;
    int32_t m_counter = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

void tslClockSwing_Step(tslClockSwing* a_swing);

// Draws one cog with its glows in the cog's frame (the caller's matrix).
void tslClockCog_Draw(const tslClockCog* a_cog);

class CStellarClocks : public tslCChara {
public:
    // a_mode 1 plays the full fight, 0 the reduced one (no charge, no time stop).
    CStellarClocks(float a_x, float a_y, uint8_t a_mode);
    ~CStellarClocks() override;

    // 700..706 tell the partner what the fight does; the rest the base's.
    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override;
    bool GetPoint(QVec2* a_point, int32_t a_id, int32_t a_space) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    bool OnDamaged(tslHitRecord* a_hit) override;

    // Up: the sparkles gather on the cogs at once. Down: they scatter and the orbit closes.
    void SetShield(bool a_up);
    // The arm takes the pose with that frame count unless it is broken.
    void SetArmPose(int32_t a_arm, int32_t a_pose, int32_t a_frames);
    // The idle loop (sound group 4) quieted for an attack and restored after it.
    void QuietIdleSound();
    void RestoreIdleSound();
    // Debris of the arm (a_arm >= 0) and of the face; a_dropGems drops eight mana gems.
    void BreakArm(int32_t a_arm, bool a_dropGems);
    // A cog record on that arm has hit points left.
    bool HasLiveCog(int32_t a_arm) const;

    // The attack machine: one run (stellar_clocks_attack.cpp).
    void RunAttack();
    // One step of the relocation; true while it is busy.
    bool Reposition();
    void LaunchCog(float a_dy, float a_vx, float a_vy);

    // The drawing's parts (stellar_clocks_draw.cpp).
    void DrawArms();
    void DrawFace();
    void DrawGears();
    void DrawPendulum();
    void DrawCoreCap();
    void DrawHeldPhotospheres();
    void DrawRing();

    // The body point: the world point 0 (position plus attack offset, mirrored by the facing).
    QVec2 BodyPoint();

    int32_t m_state = 0;
    std::vector<int32_t> m_queue;
    int32_t m_cursor = 0;
    uint8_t m_shieldUp = 0;
    tslDamageBlink m_blink;
    int32_t m_frame = 0;
    int32_t m_timer = 0;
    int32_t m_repeat = 0;
    std::vector<tslClockArm*> m_arms; // 3, owned
    int32_t m_curArm = 0;
    tslParticleStream m_puffs;
    QEdge* m_ring = nullptr; // counted reference
    float m_ringAngle = 0.0f;
    QTweenF m_stopAngle{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    QTweenF m_handAngle{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    tslCManaEmitter m_emitter;
    float m_shieldMix = 0.0f;
    QTweenF m_shieldRadius{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    std::vector<tslClockCog> m_cogs;
    QVec2 m_offset;                   // attack offset, local units
    std::vector<tslCChara*> m_thrown; // held photospheres, owned until thrown
    tslClockSwing m_swing;
    float m_homeX = 0.0f;
    uint8_t m_invulnerable = 0;
    uint8_t m_cogsClosed = 0;
    int32_t m_guardedId = 0;
    float m_fallSpin = 0.0f;
    int32_t m_relocStep = 0;
    uint8_t m_mode = 1;
    int32_t m_relocToggle = 0;

private:
    void StartIdleSound();
    void StepCogs();
    void MakeRingDust();
    void HitEffects(const tslHitRecord* a_hit);
    void CloseShield();
    void OpenShield();
    void CloudPair(float a_x);
    void FrontCloud(float a_x, float a_y, int32_t a_dir);
    void BackCloud(float a_x, float a_y, int32_t a_dir, int32_t a_flag);
    void AllArmsPose(int32_t a_pose, int32_t a_frames);
    void SpreadArms();
    // With no cog left the fight turns to the defeat; true when it did.
    bool OutOfCogs();
    // The chop ends when its arm's cog is gone (or turns to the defeat with no cog left); true
    // when it did.
    bool ChopCogLost();
    // The arms-out attacks' opening once the boss stands where it should: the idle loop quiet,
    // the offset cleared, the swing stopped and the arms spread over 60 frames; false while the
    // relocation runs.
    bool StartArmsOut();
    // The swing back on and the arms spread again over 60 frames.
    void ResumeSwing();
    // The arms-out attacks' close: once the timer ran out the clockwork sounds and the offset is
    // cleared; false while it waits.
    bool EndArmsOut();
    bool Wait();
    void RebuildQueue();
    void RunChop();
    void RunSweep();
    void RunPhotospheres();
    void RunVolley();
    void RunCharge();
    void RunTimeStop();
    void RunSpiralAndRain();
    void RunDefeat();
    void HoldPlayers(bool a_hit);
    QVec2 SpawnPoint();
};

// The boss for a map object or an enemy name: a_full true plays the full fight (mode 1), false
// the reduced one (mode 0). Not queued.
tslCChara* CStellarClocks_Create(float a_x, float a_y, bool a_full);

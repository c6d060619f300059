// The Setsu fight's lightning ring: a small spinning ring of cube cells that gathers out of
// nothing, charges with a muzzle glow and mana particles and then, on the AI's command, strikes
// lightning to the ground below it (once, breaking afterwards, or briefly and ready again) or
// fires a straight beam along its axis; at the end it scatters and removes itself. Its only
// dangerous boxes are the lightning strikes and the beam.
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "game/boss/common/cell.h"
#include "game/boss/common/lightning.h"
#include "game/core/chara.h"
#include "game/hud/items/mana_emitter.h"

class tslCCellRingElement;
class tslCChargeMuzzleEffect;
class tslCEff2;

// The ring's commands (SetAction).
inline constexpr int32_t tslLightningRing_ActStrike = 10;      // strike 120 frames, then break
inline constexpr int32_t tslLightningRing_ActShortStrike = 11; // ready rings only: strike 10 frames, ready again
inline constexpr int32_t tslLightningRing_ActBreak = 12;       // break unless already breaking
inline constexpr int32_t tslLightningRing_ActBeam = 13;        // beam along the axis, then break
// GetParam id answering 1 while the ring is ready for a command.
inline constexpr int32_t tslLightningRing_ParamReady = 1100;

class CLightningRingChara : public tslCChara {
public:
    // a_angle in degrees: 90 points down, 0 along +x, 180 along -x. a_delay frames pass before
    // the ring gathers. With a_muzzle the gathering charge also lights the muzzle glow.
    CLightningRingChara(float a_x, float a_y, int32_t a_delay, int32_t a_angle, bool a_muzzle);
    ~CLightningRingChara() override;
    CLightningRingChara(const CLightningRingChara&) = delete;
    CLightningRingChara& operator=(const CLightningRingChara&) = delete;

    float GetParam(int32_t a_id) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    // A strike or the beam deals 5 with no attribute bits.
    void OnAttackHit(tslHitRecord* a_hit) override;

    float m_angle = 0.0f; // radians
    tslCellGlow m_glowBlock;
    tslCCellRingElement* m_cells = nullptr;     // owned: 12 cells, radius 45
    QTweenF m_glow;                             // scale of the muzzle glow, 0 at rest
    int32_t m_counter = 0;                      // the start delay, then the state's frame counter
    QTweenF m_recoil;                           // offset along the axis (down to -60 in the beam)
    tslCChargeMuzzleEffect* m_muzzle = nullptr; // owned, stepped and drawn here
    tslCEff2* m_flash = nullptr;                // owned, stepped and drawn here
    tslCManaEmitter m_emitter;                  // kind 0, in the ring's local coordinates
    tslLightning m_lightning;
    bool m_muzzleOn = false;
    int32_t m_state = 0; // 0..19

private:
    void StepState();
    // A new muzzle effect or flash, replacing the one there is.
    void NewMuzzle();
    void NewFlash(int32_t a_frames, float a_endScale);
    // The charge of a strike: muzzle, flash (scale 2.0 to a_endScale over 60 frames), glow,
    // particles and recoil; the counter from 0.
    void StartCharge(float a_endScale);
    // Two mana particles every frame.
    void StartEmitting();
    void ArmLightning(int32_t a_duration);
};

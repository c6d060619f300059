// Helpers that Izuminus's cell-ring attacks (the Konopi ring, the rotating ring and the beam set)
// share: counters, the ring's pulse, the ground clouds of a beam, the closing spark bursts, the
// muzzle glow and the three-sprite ring glow's frame.
#pragma once

#include <cstdint>

class tslCCellRingElement;
class tslCChargeMuzzleEffect;
struct tslCellGlow;

// Counts a counter down toward 0; true when it has run out.
bool tslIzuminusRingFx_RunDown(int32_t* a_counter);
// The ring widens to 1.2 times its radius-factor target over 20 frames (sine ease-out) and then
// settles as a_pulseState asks (1 a long wobble, 3 a short settle).
void tslIzuminusRingFx_Pulse(tslCCellRingElement* a_cells, int32_t a_pulseState);
// One frame of a beam's dust: 10 times in 100 a shot cloud on the ground 0..200 pixels behind
// (x, y) toward -x, facing a_facing; queued. Draws from the engine's global generator.
void tslIzuminusRingFx_BeamCloud(float a_x, float a_y, int32_t a_facing);
// Three spark bursts flying left from (x, y).
void tslIzuminusRingFx_Sparks(float a_x, float a_y);
// The glow of a muzzle at the current origin: page a_page of shared animation 8 scaled by
// a_scale in additive white, then the muzzle effect. Nothing without a muzzle or at scale 0.
void tslIzuminusRingFx_DrawMuzzleGlow(float a_scale, int32_t a_page, tslCChargeMuzzleEffect* a_muzzle);
// One frame of a ring glow: both tweens stepped, 60 degrees more, and while it shows (modes 1
// and 2) its sprites' offsets follow its horizontal scale.
void tslIzuminusRingFx_StepGlow(tslCellGlow* a_glow);

// The Izuminus rotating ring's run and drawing.
#include "game/boss/izuminus/izuminus_ring.h"

#include "engine/gfx/render_state.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/izuminus/ring_fx.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"

namespace {

// Runs one attack as a state machine that advances one state at a time. The step function first
// moves the muzzle, sparkles, cells, tweens and glow, then lets the current state react to the
// result, so a state sees this frame's values. Waiting states end either when the cell ring
// reports mode 5 or when the shared counter runs down. The rain flag is global: it is raised in
// the first state and cleared at the break. Init must come before anything else and be paired with
// one Release, while Reset restarts the run on the same cells.
constexpr int32_t kRainFlag = 25;
constexpr float kCellAngle = 1.22173f;

// Leaves the pointer null and accepts one that is already null, so the charge, the end of the run
// and the release can each call it.
void delete_muzzle(tslIzuminusRing* a_ring)
{
    qref_release(a_ring->m_muzzle);
}

void start_charge(tslIzuminusRing* a_ring)
{
    tslSound_Play(1, "@SeIzuminusRotateRing");
    a_ring->m_counter = 90;
    tslCellRing_SpinUp(a_ring->m_cells, 90);
    // A muzzle left by a run that a reset cut short is let go rather than lost.
    delete_muzzle(a_ring);
    a_ring->m_muzzle = new tslCChargeMuzzleEffect(-1, 0.0f, 0.0f, false);
    // The tween starts from its current value, so a second run would otherwise begin with the glow
    // left by the first.
    a_ring->m_muzzleGlow.m_current = 0.0f;
    a_ring->m_muzzleGlow.start(2.0f, 90);
    a_ring->m_emitter.m_count = 2;
    a_ring->m_emitter.m_interval = 1;
    a_ring->m_emitter.m_frame = 0;
}

void fire(tslIzuminusRing* a_ring)
{
    tslSound_Play(1, "@SeIzuminusBeam");
    a_ring->m_recoil.m_current = 0.0f;
    a_ring->m_recoil.start_decel(60.0f, 20);
    tslIzuminusRingFx_Pulse(a_ring->m_cells, 3);
    tslCell_InitRingDefaults(&a_ring->m_glow);
    a_ring->m_emitter.m_count = 0;
    tslChara_Queue(tslShotBackCloud_CreateAtGround(a_ring->m_x, a_ring->m_y, -1, 0));
    a_ring->m_counter = 20;
}

void start_break(tslIzuminusRing* a_ring)
{
    tslSound_Play(1, "@SeIzuminusBreak");
    tslCellRing_Scatter(a_ring->m_cells, 80);
    tslGameFlags[kRainFlag] = 0;
    // Slides the ring back from its recoil offset to its centre while the cells fly apart.
    a_ring->m_recoil.start(0.0f, 60);
    a_ring->m_muzzleGlow.start(0.0f, 30);
    tslCell_FadeRingGlow(&a_ring->m_glow, 20);
}

void step_state(tslIzuminusRing* a_ring)
{
    tslCCellRingElement* cells = a_ring->m_cells;
    switch (a_ring->m_state) {
    case TSL_IRING_SPREAD:
        tslGameFlags[kRainFlag] = 1;
        tslCellRing_Spread(cells, 80, true);
        a_ring->m_state = TSL_IRING_WAIT_SPREAD;
        break;
    case TSL_IRING_WAIT_SPREAD:
        // The cells were stepped earlier in the same frame, so this sees their newest mode.
        if (cells->m_mode == 5)
            a_ring->m_state = TSL_IRING_CHARGE;
        break;
    case TSL_IRING_CHARGE:
        start_charge(a_ring);
        a_ring->m_state = TSL_IRING_CHARGING;
        break;
    // The ring's step has already advanced the glow once this frame. Its 90 steps to 2.0 therefore
    // take 45 frames, and the counter's 90 frames follow, 135 in all.
    case TSL_IRING_CHARGING:
        // The glow grows at twice its pace; the counter waits for it.
        if (a_ring->m_muzzleGlow.step())
            break;
        if (tslIzuminusRingFx_RunDown(&a_ring->m_counter))
            a_ring->m_state = TSL_IRING_FIRE;
        break;
    case TSL_IRING_FIRE:
        fire(a_ring);
        a_ring->m_state = TSL_IRING_BEAM;
        break;
    // The firing frame already ends in this state and the twentieth countdown leaves it, so a
    // counter of 20 shows the beam state after exactly 20 steps.
    case TSL_IRING_BEAM:
        tslIzuminusRingFx_BeamCloud(a_ring->m_x, a_ring->m_y, -1);
        if (!tslIzuminusRingFx_RunDown(&a_ring->m_counter))
            break;
        a_ring->m_counter = 30;
        tslCellRing_Grow(cells, 30);
        a_ring->m_state = TSL_IRING_SPARKS;
        break;
    case TSL_IRING_SPARKS:
        if (!tslIzuminusRingFx_RunDown(&a_ring->m_counter))
            break;
        // The recoil is added because the ring is drawn shifted by it.
        tslIzuminusRingFx_Sparks(a_ring->m_x + a_ring->m_recoil.m_current, a_ring->m_y);
        a_ring->m_state = TSL_IRING_BREAK;
        break;
    case TSL_IRING_BREAK:
        start_break(a_ring);
        a_ring->m_state = TSL_IRING_BREAKING;
        break;
    case TSL_IRING_BREAKING:
        if (cells->m_mode == 5) {
            delete_muzzle(a_ring);
            a_ring->m_state = TSL_IRING_DONE;
        }
        break;
    default: break;
    }
}

} // namespace

void tslIzuminusRing_Init(tslIzuminusRing* a_ring)
{
    a_ring->m_muzzleGlow = QTweenF{};
    a_ring->m_recoil = QTweenF{};
    a_ring->m_emitter.SetKind(0);
    tslCell_AddUser();
    a_ring->m_cells = new tslCCellRingElement(20, 100);
    a_ring->m_muzzle = nullptr;
    tslIzuminusRing_Reset(a_ring);
}

void tslIzuminusRing_Release(tslIzuminusRing* a_ring)
{
    delete a_ring->m_cells;
    a_ring->m_cells = nullptr;
    delete_muzzle(a_ring);
    tslCell_DropUser();
    a_ring->m_emitter.m_particles.clear();
    a_ring->m_emitter.m_particles.shrink_to_fit();
}

// Keeps the cells, the muzzle and the rain flag as they are; a leftover muzzle is released by the
// next charge.
void tslIzuminusRing_Reset(tslIzuminusRing* a_ring)
{
    a_ring->m_muzzleGlow = QTweenF{};
    a_ring->m_recoil = QTweenF{};
    a_ring->m_glow = tslCellGlow{};
    a_ring->m_x = 0.0f;
    a_ring->m_y = 0.0f;
    a_ring->m_state = TSL_IRING_SPREAD;
    a_ring->m_counter = 80;
}

void tslIzuminusRing_Step(tslIzuminusRing* a_ring)
{
    if (!a_ring->m_cells)
        return;
    if (a_ring->m_muzzle)
        a_ring->m_muzzle->Step();
    a_ring->m_emitter.Update(0.0f, 0.0f);
    tslCellRing_Step(a_ring->m_cells);
    a_ring->m_muzzleGlow.step();
    a_ring->m_recoil.step();
    tslIzuminusRingFx_StepGlow(&a_ring->m_glow);
    step_state(a_ring);
}

void tslIzuminusRing_Draw(tslIzuminusRing* a_ring)
{
    if (!g_world_stack || !a_ring->m_cells)
        return;
    g_world_stack->push();
    qvideo_translate(a_ring->m_x, a_ring->m_y, 0.0f);
    qvideo_translate(a_ring->m_recoil.m_current, 0.0f, 0.0f);
    tslCell_ColorMode = 1;
    tslCell_DrawCells(a_ring->m_cells->m_cells, 1, kCellAngle, -1);
    g_world_stack->push();
    // Mirrors x for the ring glow only; the pop restores the unmirrored world for the muzzle glow.
    qvideo_scale(-1.0f, 1.0f, 1.0f);
    tslCell_DrawRingGlow(a_ring->m_glow);
    qvideo_pop_world();
    tslIzuminusRingFx_DrawMuzzleGlow(a_ring->m_muzzleGlow.m_current, 1, a_ring->m_muzzle);
    g_world_stack->push();
    qvideo_scale(-1.0f, 1.0f, 1.0f);
    a_ring->m_emitter.Draw();
    qvideo_pop_world();
    // The colour mode is a global, so it is set again after the draws in between.
    tslCell_ColorMode = 1;
    tslCell_DrawCells(a_ring->m_cells->m_cells, 2, kCellAngle, -1);
    qvideo_pop_world();
}

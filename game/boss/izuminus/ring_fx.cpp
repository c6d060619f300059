// The helpers that Izuminus's cell-ring attacks share.
#include "game/boss/izuminus/ring_fx.h"

#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "game/boss/common/cell_ring.h"
#include "game/core/chara_manager.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"

bool tslIzuminusRingFx_RunDown(int32_t* a_counter)
{
    // The test before the decrement stops the counter at 0: a counter of 1 drops to 0 and reports
    // true at once, and later calls keep reporting true.
    if (*a_counter > 0)
        --*a_counter;
    return *a_counter <= 0;
}

void tslIzuminusRingFx_Pulse(tslCCellRingElement* a_cells, int32_t a_pulseState)
{
    // Scales the tween's target, not its current value, so a pulse begun in mid-motion does not
    // depend on how far the last one had got.
    a_cells->m_radiusFactor.start_decel(a_cells->m_radiusFactor.m_target * 1.2f, 20);
    a_cells->m_pulseState = a_pulseState;
}

void tslIzuminusRingFx_BeamCloud(float a_x, float a_y, int32_t a_facing)
{
    if (qrand_int(&g_qrand, 100) >= 10)
        return;
    // This second number is drawn after the chance test passes, so a call advances the generator
    // once or twice.
    const int32_t r = qrand_int(&g_qrand, 201);
    tslChara_Queue(tslShotCloud_CreateAtGroundXY(a_x - static_cast<float>(r), a_y, a_facing));
}

void tslIzuminusRingFx_Sparks(float a_x, float a_y)
{
    for (int32_t i = 0; i < 3; ++i)
        tslCell_SpawnBurst(a_x, a_y, 5.0f, 3.14159f, 60);
}

void tslIzuminusRingFx_DrawMuzzleGlow(float a_scale, int32_t a_page, tslCChargeMuzzleEffect* a_muzzle)
{
    if (!a_muzzle || a_scale <= 0.0f)
        return;
    g_world_stack->push();
    qvideo_scale(a_scale, a_scale, 1.0f);
    tslEffect_SetWhite(255);
    tslEffect_SetBlend(3);
    if (QImg* img = tslEffect_FirstImage(8, a_page))
        img->draw(0, 0);
    // Drawn before the pop, so the muzzle effect runs under the same a_scale as the glow.
    a_muzzle->Draw();
    qvideo_pop_world();
}

void tslIzuminusRingFx_StepGlow(tslCellGlow* a_glow)
{
    a_glow->m_scaleX.step();
    a_glow->m_factor.step();
    a_glow->m_angle += 60;
    if (a_glow->m_mode == 1 || a_glow->m_mode == 2) {
        // Read after the step above, so the offsets match this frame's width: h = 1 gives 0 and
        // -32, h = 2 gives 64 and 0.
        const float h = a_glow->m_scaleX.m_current;
        a_glow->m_thirdOffset = 64.0f * h - 64.0f;
        a_glow->m_firstOffset = 32.0f * h - 64.0f;
    }
}

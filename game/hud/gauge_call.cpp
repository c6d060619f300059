/*
 * Runs the phone-call panel from one frame counter. The constructor reads the whole layout from
 * gauge.lua once; after that each step may start a ring with its sound, and the draw works out the
 * dots from the same counter. The ring is an effect of its own, handed to the character manager,
 * so the panel neither steps nor draws it.
 */
#include "game/hud/gauge_call.h"

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/ui_draw.h"

tslCallIndicator::tslCallIndicator(int32_t a_left, int32_t a_right)
    : left(a_left),
      right(a_right)
{
    QLua* lua = tslGauge_OpenLua();
    const QLuaPoint pos = tslGaugeLua_Pair(lua, "cl_pos");
    x = static_cast<float>(pos.x);
    y = static_cast<float>(pos.y);
    scale = tslGaugeLua_Float(lua, "cl_scl");
    panel = tslGaugeLua_Rect(lua, "cl_img");
    dot = tslGaugeLua_Rect(lua, "cl_iimg");
    dotX = tslGaugeLua_Int(lua, "cl_ix");
    dotFrames = tslGaugeLua_Int(lua, "cl_iint");
    dotCount = tslGaugeLua_Int(lua, "cl_icnt");
    dotStep = tslGaugeLua_Int(lua, "cl_ixstp");
    effectPos = tslGaugeLua_Pair(lua, "cl_epos");
    effectScale0 = tslGaugeLua_Float(lua, "cl_escl_s");
    effectScale1 = tslGaugeLua_Float(lua, "cl_escl_e");
    effectFrames = tslGaugeLua_Int(lua, "cl_etim");
    ringCycle = tslGaugeLua_Int(lua, "cl_ecyc");
    leftNameX = tslGaugeLua_Int(lua, "cl_nx_s");
    rightNameX = tslGaugeLua_Int(lua, "cl_nx_r");
    lua->release();
}

void tslCallIndicator::Step()
{
    // Starts at -1, so the first step reaches 0 and rings at once; with a cycle of 60 the next
    // rings come at 60 and 120. It also counts on after the ringing stops, which keeps the dots
    // moving.
    ++frameCounter;
    // A ring period of 0 switches the ring off.
    if (!ringing || ringCycle <= 0 || frameCounter % ringCycle != 0)
        return;
    tslSound_Play(1, "@call");
    tslCEff2* ring
        = tslEff2_Create(effectFrames, 255, x + static_cast<float>(effectPos.x), y + static_cast<float>(effectPos.y), 0,
                         effectScale0, effectScale1, 1.0f, 1.0f, 6, -1);
    ring->m_flags |= TSL_CHARA_SCREEN_SPACE;
    ring->m_collGroup = 7;
    ring->m_updateGroup = 5;
    ring->m_drawLayer = 30;
    // Without a manager to take the ring, its reference is given up here.
    if (g_charaManager)
        g_charaManager->Add(ring);
    else
        ring->release();
}

int32_t tslCallIndicator::DotsShown() const
{
    // A dot period or count of 0 switches the dots off.
    if (dotFrames <= 0 || dotCount <= 0 || frameCounter < 0)
        return 0;
    // With 10 frames per dot and a count of 4, frames 0 to 9 show none, 10 to 19 one and 30 to 39
    // three; frame 40 starts over. The full count itself is not reached.
    return (frameCounter / dotFrames) % dotCount;
}

void tslCallIndicator::Draw()
{
    QImg* sheet = tslGauge_GetCharSheet();
    // Applies to everything below, so the positions that follow are in unscaled sheet pixels.
    qvideo_scale(scale, scale, 1.0f);
    g_color = 0xFFFFFFFF;
    tslGauge_DrawRect(sheet, 0, 0, panel.right - panel.left, panel.bottom - panel.top, panel.left, panel.top,
                      panel.right, panel.bottom);
    // Name plates are 48 x 16 and stacked by speaker id from the third row on: id 0 is rows 32 to
    // 48, id 3 rows 80 to 96.
    tslGauge_DrawRect(sheet, leftNameX, 0, leftNameX + 48, 16, 0, 16 * (left + 2), 48, 16 * (left + 3));
    const int32_t n = DotsShown();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t dx = dotX + i * dotStep;
        tslGauge_DrawRect(sheet, dx, 0, dx + dot.right - dot.left, dot.bottom - dot.top, dot.left, dot.top, dot.right,
                          dot.bottom);
    }
    tslGauge_DrawRect(sheet, rightNameX, 0, rightNameX + 48, 16, 0, 16 * (right + 2), 48, 16 * (right + 3));
}

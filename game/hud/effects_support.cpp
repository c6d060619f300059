/*
 * Lets effects join the character manager, find their pictures and set the global drawing state.
 * Queuing, blending and the matrix stack check that their global object exists, so they can be
 * called without a world or a video device.
 */
#include "game/hud/effects_support.h"

#include "engine/anim/edge.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/hud/effects.h"
#include "platform/gpu/gpu_math.h"

lua_State* g_effectLuaState = nullptr;

QImg* tslEffect_FirstImage(int32_t a_anim, int32_t a_page)
{
    QEdge* edge = tslEdgeRes_Get(a_anim);
    return edge ? edge->first_texture(a_page) : nullptr;
}

bool tslEffect_Queue(tslCChara* a_chara)
{
    if (!a_chara)
        return false;
    if (!g_charaManager) {
        a_chara->release();
        return false;
    }
    g_charaManager->Add(a_chara);
    return true;
}

void tslEffect_SetBlend(int32_t a_mode)
{
    if (g_qvideo)
        g_qvideo->setblend(a_mode);
}

void tslEffect_SetWhite(int32_t a_alpha)
{
    g_color = (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
    g_specular = 0;
}

void tslEffect_PushWorld()
{
    if (g_world_stack)
        g_world_stack->push();
}

void tslEffect_PopWorld()
{
    if (g_world_stack)
        qvideo_pop_world();
}

int32_t tslEffect_AlphaByLife(int32_t a_left, int32_t a_life, int32_t a_max)
{
    if (a_life <= 0)
        return 0;
    // The product is formed in 64 bits so that it cannot overflow before the division. The
    // fraction is dropped: 255 with 3 of 6 ticks left gives 127.
    return static_cast<int32_t>(static_cast<int64_t>(a_max) * a_left / a_life);
}

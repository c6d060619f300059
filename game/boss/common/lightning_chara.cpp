/*
 * Ties a lightning emitter to a character's position and lifetime, and turns the ends of its bolts
 * into attack boxes. The constructor and destructor pair the emitter's Init and Release, which is
 * why the class cannot be copied.
 */
#include "game/boss/common/lightning_chara.h"

#include "engine/gfx/render_state.h"
#include "game/core/hit_record.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"

tslCLightningChara::tslCLightningChara()
{
    tslLightning_Init(&m_lightning);
}

tslCLightningChara::~tslCLightningChara()
{
    tslLightning_Release(&m_lightning);
}

void tslCLightningChara::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 10;
    a_hit->attributes = 0;
}

void tslCLightningChara::StepStrikes()
{
    QVec2 origin;
    GetPoint(&origin, 1, TSL_SPACE_WORLD);
    tslLightning_Step(&m_lightning, origin, 1);
    if (m_life > 0)
        --m_life;
    else
        Kill();
}

void tslCLightningChara::DrawStrikes(float a_glow, bool a_white)
{
    // The glow gets a matrix level of its own inside this one, so its scale does not reach the
    // bolts.
    g_world_stack->push();
    if (a_glow > 0.0f) {
        g_world_stack->push();
        qvideo_scale(a_glow, a_glow, 1.0f);
        if (a_white)
            tslEffect_SetWhite(255);
        tslEffect_SetBlend(3);
        tslEffect_DrawFirstImage(8, 3);
        qvideo_pop_world();
    }
    tslLightning_Draw(&m_lightning);
    qvideo_pop_world();
}

bool tslLightning_BoltBox(const tslLightning* a_block, const tslCChara* a_owner, int32_t a_index, int32_t a_height,
                          QRect* a_box)
{
    QVec2 end;
    if (!tslLightning_GetBoltEnd(a_block, a_index, &end))
        return false;
    // For an owner at x 100 facing left and a bolt ending at x 60, -40 becomes 40 and the box
    // spans 24 to 56.
    float dx = end.x - a_owner->m_pos.x;
    if (a_owner->m_facing < 0)
        dx = -dx;
    const auto ex = static_cast<int32_t>(dx);
    const auto ey = static_cast<int32_t>(end.y - a_owner->m_pos.y);
    *a_box = QRect{ex - 16, ey - a_height, ex + 16, ey};
    return true;
}

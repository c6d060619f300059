/*
 * Sets up a bolt source and a shrinking flash once, then leaves the striking to the inherited
 * StepStrikes and DrawStrikes; the attack boxes are worked out afresh from the bolts on each
 * query.
 */
#include "game/boss/setsu/lightning_bolt.h"

#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "game/hud/effects_support.h"

namespace {

constexpr int32_t kLife = 20;
constexpr int32_t kStrikeFrames = 10;
constexpr int32_t kBoltHeight = 80;

} // namespace

CLightning::CLightning(float a_x, float a_y)
{
    m_pos = {a_x, a_y};
    m_type = 0;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_glow.m_current = 2.0f;
    // The tween is linear, so the scale drops 0.1 a step: 1.0 after ten, 0 after twenty.
    m_glow.start(0.0f, kLife);
    m_life = kLife;
    // Strikes straight down, at most 8 degrees off, during the first ten frames.
    m_lightning.m_frame = 0;
    m_lightning.m_duration = kStrikeFrames;
    m_lightning.m_state = 1;
    m_lightning.m_effects = true;
    m_lightning.m_maxAngle = 8;
    m_lightning.m_minAngle = 0;
    m_lightning.m_randomSign = true;
}

void CLightning::Step()
{
    m_glow.step();
    StepStrikes();
}

void CLightning::Draw()
{
    g_world_stack->push();
    qvideo_rotate_z(m_angle);
    DrawStrikes(m_glow.m_current, true);
    qvideo_pop_world();
}

int32_t CLightning::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // Filled locally so that a_rect may be null; -1 reports a box, 0 none.
    QRect box;
    if (a_kind != TSL_BOX_ATTACK || !tslLightning_BoltBox(&m_lightning, this, a_index, kBoltHeight, &box))
        return 0;
    if (a_rect)
        *a_rect = box;
    return -1;
}

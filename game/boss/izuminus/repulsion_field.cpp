// The repulsion field: its descent, fade and ring.
#include "game/boss/izuminus/repulsion_field.h"

#include <cmath>

#include "engine/anim/edge.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int32_t kRingAnim = 5; // "effect03.edg"

// The picture of the first layer of the first page, when it is a texture.
QImg* ring_image(const QEdge* a_edge)
{
    return a_edge ? a_edge->first_texture(0) : nullptr;
}

} // namespace

CRepulsionField::CRepulsionField(float a_x, float a_y)
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = 0;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = 7;
    m_image = tslEdgeRes_Get(kRingAnim);
    if (m_image)
        m_image->addref();
    m_alpha = QTweenI{160, 160, 160, 160, -1, 0, 0};
    m_ground = tslGround_GetHeightBelow(a_x, a_y) + 30.0f;
}

CRepulsionField::~CRepulsionField()
{
    if (m_image)
        m_image->release();
}

void CRepulsionField::Step()
{
    const float d = m_ground - m_pos.y;
    m_vel = {0.0f, d * 0.008f};
    switch (m_state) {
    case TSL_REPULSION_SINKING:
        // Standing exactly on its ground the field keeps the scale it has rather than divide by 0.
        if (d != 0.0f)
            m_scale = 30.0f / d;
        if (std::fabs(d) <= 40.0f) {
            m_alpha.start(0, 240);
            m_alpha.m_curve = QTWEEN_ACCEL;
            m_state = TSL_REPULSION_FADING;
        }
        break;
    case TSL_REPULSION_FADING:
        m_scale += (8.0f - m_scale) * 0.003f;
        m_alpha.step();
        if (m_alpha.m_frames_left < 0)
            m_state = TSL_REPULSION_DONE;
        break;
    case TSL_REPULSION_DONE: Kill(); break;
    default: break;
    }
}

void CRepulsionField::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    g_world_stack->push();
    g_color = static_cast<uint32_t>(m_alpha.m_current & 0xFF) << 24 | 0xFFFFFFu;
    g_specular = 0;
    g_qvideo->setblend(3);
    qvideo_scale(m_scale, m_scale * 0.2f, 1.0f);
    if (QImg* img = ring_image(m_image))
        img->draw(0, 0);
    qvideo_pop_world();
}

/*
 * Fades a tiled animation in, scrolls it in two bands and removes the object once its fade-out has
 * run. SetAction only moves m_state; Step acts on it, runs the fade and advances the animation and
 * both offsets. Draw then turns the offsets and the current alpha into rows of tiles. Both offsets
 * stay between -kTile and 0, which DrawBand relies on to cover the left edge of the view.
 */
#include "game/enemy/types/dummy_konopi_group.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/enemy/map_enemies.h"
#include "game/stage/camera.h"

namespace {

constexpr int32_t kActDead = 0x80837;
constexpr int32_t kAnim = 64; // "konopi_c.edg"
constexpr int32_t kFadeFrames = 60;
constexpr float kTile = 512.0f; // a 256-pixel picture at scale 2

} // namespace

CDummyKonopiGroup::CDummyKonopiGroup()
    : m_ani(new QEdgePlayer(tslEdgeRes_Get(kAnim), -1))
{
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = 37;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = 7;
    m_facing = -1;
}

CDummyKonopiGroup::~CDummyKonopiGroup()
{
    qref_release(m_ani);
}

void CDummyKonopiGroup::SetAction(int32_t a_action)
{
    if (a_action == kActDead)
        m_state = 3;
}

void CDummyKonopiGroup::Step()
{
    switch (m_state) {
    case 0:
        m_alpha.start(255, kFadeFrames);
        m_state = 1;
        break;
    case 1:
        m_alpha.step();
        if (m_alpha.m_frames_left < 0)
            m_state = 2;
        break;
    case 3:
        m_alpha.start(0, kFadeFrames);
        m_state = 4;
        break;
    case 4:
        m_alpha.step();
        if (m_alpha.m_frames_left < 0)
            m_state = 5;
        break;
    case 5: Kill(); break;
    default: break;
    }
    m_ani->step();
    if (m_facing >= 1) {
        m_u += 6.0f * static_cast<float>(m_facing);
        m_v += 8.0f * static_cast<float>(m_facing);
        // Going right, an offset of -2 becomes 4 and wraps to -508, one whole tile back, so the
        // picture shows no jump.
        while (m_u > 0.0f)
            m_u -= kTile;
        while (m_v > 0.0f)
            m_v -= kTile;
    } else {
        m_u -= 6.0f;
        m_v -= 8.0f;
        while (m_u < -kTile)
            m_u += kTile;
        while (m_v < -kTile)
            m_v += kTile;
    }
}

void CDummyKonopiGroup::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    DrawBand(m_u, -600.0f);
    DrawBand(m_v, -660.0f);
}

void CDummyKonopiGroup::DrawBand(float a_offset, float a_y)
{
    // The band covers the view as it is drawn, shaken or not.
    const QVec2 centre = tslCamera_DrawnCentre(tslCamera_Current());
    const auto left = static_cast<float>(tslTrunc(centre.x - 320.0f));
    const auto right = static_cast<float>(tslTrunc(centre.x + 320.0f));
    // Rounding down matters left of zero: a left edge of -100 gives -512, where truncation would
    // give 0 and leave a gap. With left 700 and offset -6, tiles start at 506 and 1018 and reach
    // past the right edge at 1340.
    const float start = std::floor(left / kTile) * kTile;
    g_color = (static_cast<uint32_t>(m_alpha.m_current & 0xFF) << 24) | 0x00FFFFFFu;
    g_qvideo->setblend(1);
    for (float tx = start + a_offset; tx < right; tx += kTile) {
        g_world_stack->push();
        qvideo_translate(tx, a_y, 0.0f);
        qvideo_scale(2.0f, 2.0f, 1.0f);
        // Flipping about the picture's middle maps x to 256 - x, so a mirrored tile fills the same
        // span as a plain one.
        if (m_facing > 0) {
            qvideo_translate(128.0f, 0.0f, 0.0f);
            qvideo_scale(-1.0f, 1.0f, 1.0f);
            m_ani->draw(-128, 0, 0);
        } else {
            m_ani->draw(0, 0, 0);
        }
        qvideo_pop_world();
    }
}

tslCChara* CDummyKonopiGroup_Create()
{
    return new CDummyKonopiGroup;
}

// The illusional blocks: the rings' timeline and their cubes.
#include "game/boss/izuminus/illusional_blocks.h"

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/common/cell.h"

CIllusionalBlocks::CIllusionalBlocks()
{
    m_type = 36;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_scale = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    // Both tweens start from 0, so five steps in the scale is 0.5 and the alpha 127.
    m_scale.start(1.0f, 10);
    m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
    m_alpha.start(255, 10);
    tslCell_AddUser();
}

CIllusionalBlocks::~CIllusionalBlocks()
{
    // Pairs with the constructor's add; the shared cube mesh is released once the last user is
    // dropped.
    tslCell_DropUser();
}

void CIllusionalBlocks::Step()
{
    m_angle += 0.015f;
    m_alpha.step();
    m_scale.step();
    // The tweens have already stepped this frame, so the 30th step only starts the vanishing and
    // still shows scale 1 and alpha 255; ten steps later they are 2.5 and 128. The state test
    // keeps the tweens from being restarted.
    if (m_state == 0 && --m_counter <= 0) {
        m_alpha.start(0, 20);
        m_scale.start(4.0f, 20);
        m_state = 1;
    }
}

void CIllusionalBlocks::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    qvideo_push_transform();
    g_qvideo->setblend(1);
    qvideo_scale(m_scale.m_current, m_scale.m_current, 1.0f);
    qvideo_rotate_z(m_angle);
    const uint32_t colour = static_cast<uint32_t>(m_alpha.m_current & 0xFF) << 24 | 0xFFFFFFu;
    for (int32_t r = 0; r < 4; ++r) {
        const tslIllusionRing& ring = tslIllusionalBlocks_Rings[r];
        const float tilt = r % 2 == 0 ? 0.3f : -0.3f;
        for (int32_t i = 0; i < ring.m_count; ++i) {
            // Each cube starts again from the figure's transform; without the push and pop, turns
            // and offsets would pile up.
            g_world_stack->push();
            // Turning before moving out places the cube on its circle, 22.5 degrees apart for 16
            // cubes.
            qvideo_rotate_z(6.28318f * static_cast<float>(i) / static_cast<float>(ring.m_count));
            qvideo_translate(ring.m_radius, 0.0f, 0.0f);
            qvideo_scale(1.3f, 1.3f, 1.0f);
            qvideo_rotate_z(tilt);
            // "cube.png" for odd cubes, "cube2.png" for even ones.
            tslCell_DrawLitCube(colour, i % 2 == 1);
            qvideo_pop_world();
        }
    }
    qvideo_pop_transform();
}

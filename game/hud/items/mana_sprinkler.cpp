/*
 * Runs a fountain of sparkles as a character: each step lets the player's shots push the emitter's
 * sparkles and then advances the emitter, and the draw turns the whole fountain by its angle.
 */
#include "game/hud/items/mana_sprinkler.h"

#include "engine/gfx/render_state.h"
#include "game/core/chara_manager.h"

namespace {
constexpr int32_t kPlayerSide = 1;
constexpr int32_t kPlayerShot = 3;
} // namespace

CManaSprinkler::CManaSprinkler(float a_x, float a_y, float a_angle, int32_t a_count, int32_t a_interval)
{
    m_emitter.m_mode = 4;
    m_emitter.SetKind(4);
    m_emitter.m_frame = 0;
    m_emitter.m_count = a_count;
    m_emitter.m_interval = a_interval;

    m_type = 0;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_pos = {a_x, a_y};
    m_angle = a_angle;
}

void CManaSprinkler::Step()
{
    // The shot's offset is taken in world axes: the fountain's turn is not applied to it.
    if (g_charaManager) {
        tslCharaIter it;
        // The side alone is not enough, since it also holds characters that are not shots; the
        // type picks those out.
        for (tslCharaIter_Begin(g_charaManager, kPlayerSide, &it); it.current; tslCharaIter_Next(&it))
            if (it.current->m_type == kPlayerShot)
                m_emitter.PushAwayInvSquare(it.current->m_pos.x - m_pos.x, it.current->m_pos.y - m_pos.y);
    }
    m_emitter.Update(0.0f, 0.0f);
}

void CManaSprinkler::Draw()
{
    if (!g_world_stack)
        return;
    g_world_stack->push();
    // The turn sits between push and pop, so it does not carry over to what is drawn next.
    qvideo_rotate_z(m_angle);
    m_emitter.Draw();
    qvideo_pop_world();
}

CManaSprinkler* CManaSprinkler_Create(float a_x, float a_y, float a_angle, int32_t a_count, int32_t a_interval)
{
    return new CManaSprinkler(a_x, a_y, a_angle, a_count, a_interval);
}

float tslManaSprinkler_AngleFromDeg(int32_t a_deg)
{
    // For example, 180 gives 90 * 3.14159 / 180, about 1.5708.
    return static_cast<float>((static_cast<double>(a_deg) - 90.0) * 3.14159 / 180.0);
}

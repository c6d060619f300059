/*
 * Decides when an enemy generator starts releasing, where its enemy appears and which settings the
 * enemy takes over. Choosing the start point also turns the generator, and the hand-over copies
 * that facing, so the start point has to be taken first. Player and camera are read from their
 * globals at each call.
 */
#include "game/enemy/types/generator.h"

#include <cmath>

#include "game/core/chara.h"
#include "game/player/player.h"
#include "game/stage/camera.h"

bool tslGenerator_IsTriggered(const tslCChara* a_generator, int32_t a_trigger)
{
    switch (a_trigger) {
    case 0: return true;
    case 0x1000:
        // Without a player nothing comes near, so the generator keeps waiting.
        return g_player && std::fabs(g_player->m_pos.x - a_generator->m_pos.x) < 60.0f;
    case 0x2000:
        return tslCamera_IsOnScreen(tslCamera_Current(), a_generator->m_pos.x, a_generator->m_pos.y, -30.0f, 0.0f);
    default: return false;
    }
}

QVec2 tslGenerator_GetStartPoint(tslCChara* a_generator, int32_t a_flags)
{
    const float left = tslCamera_ViewLeft();
    switch (a_flags & 0xF00) {
    case 0x100: a_generator->SetDirection(1); return {left - 80.0f, a_generator->m_pos.y};
    // 720 is the 640-pixel view plus 80: with the view's left edge at 680 the start lies at x =
    // 1400.
    case 0x200: a_generator->SetDirection(-1); return {left + 720.0f, a_generator->m_pos.y};
    default: {
        const float dx = g_player ? g_player->m_pos.x - a_generator->m_pos.x : 0.0f;
        // A player exactly level, or no player, gives dx = 0 and so a facing to the right.
        a_generator->SetDirection(dx >= 0.0f ? 1 : -1);
        return a_generator->m_pos;
    }
    }
}

void tslGenerator_PassOn(const tslCChara* a_generator, tslCChara* a_released)
{
    a_released->SetDirection(a_generator->m_facing);
    a_released->m_kind = a_generator->m_kind;
    a_released->m_collGroup = a_generator->m_collGroup;
    a_released->m_drawLayer = a_generator->m_drawLayer;
    a_released->m_life = a_generator->m_life;
    a_released->m_maxLife = a_generator->m_maxLife;
}

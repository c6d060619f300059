/*
 * Steers a shared edge animation between its first loop section and the frames after it, and draws
 * the current frame. Both jumps set m_wrap even when no loop section exists; only the frame stays
 * put then.
 */
#include "game/enemy/types/edge_anim.h"

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"

QEdgePlayer* tslEnemyAnim_CreatePages(int32_t a_id)
{
    auto* player = new QEdgePlayer;
    player->set(tslEdgeRes_Get(a_id), -1);
    player->m_wrap = true;
    return player;
}

namespace {

// False when the animation has no loop section (the frame is left alone then).
bool to_first_loop(QEdgePlayer* a_player)
{
    const int32_t start = a_player->find_loop_start(1, 0);
    if (start < 0)
        return false;
    a_player->setframe(start);
    return true;
}

} // namespace

void tslEnemyAnim_EnterFirstLoop(QEdgePlayer* a_player)
{
    to_first_loop(a_player);
    a_player->m_wrap = true;
}

void tslEnemyAnim_PastFirstLoop(QEdgePlayer* a_player)
{
    // leave_loop takes no frame argument, so the jump comes first to put the player in the first
    // section.
    if (to_first_loop(a_player))
        a_player->leave_loop();
    a_player->m_wrap = false;
}

void tslEnemyAnim_Draw(QEdgePlayer* a_player, bool a_mirror, int32_t a_x)
{
    g_color = 0xFFFFFFFF;
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // Applied on top of the doubling, so a mirrored draw scales x by -2 and y by 2.
    qvideo_scale(a_mirror ? -1.0f : 1.0f, 1.0f, 1.0f);
    if (g_qvideo)
        g_qvideo->setblend(1);
    a_player->draw(a_x, 0, 0);
}

/*
 * Drives an eye animation and commands a group of spawned tokens for an owner character. The eye
 * calls wrap one player and do nothing once it is null, except for creating and releasing it.
 * Tokens are held by id, so each command looks its targets up again and skips those that are gone.
 * Dead ids stay listed until a prune, which callers must run themselves.
 */
#include "game/boss/folmyne/folmyne_eye.h"

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/enemy/map_enemies.h"

namespace {

// The token's commands.
constexpr int32_t kTokenRelease = 0x800021;
constexpr int32_t kTokenThrow = 0x800022;
constexpr int32_t kTokenRemove = 0x800023;

void spawn(tslFolmyneTokens* a_list, tslCChara* a_owner, float a_x, float a_y, int32_t a_flags)
{
    // Dead ids count too: 40 listed with 3 dead spawns nothing, while after a prune 37 remain and
    // the next spawn makes 38.
    if (static_cast<int32_t>(a_list->m_ids.size()) >= tslFolmyneTokens_Max)
        return;
    tslCChara* token = CToken_Create(a_owner->m_id, a_x, a_y, a_flags);
    if (!token)
        return;
    tslChara_Queue(token);
    a_list->m_ids.push_back(token->m_id);
}

} // namespace

void tslFolmyneEye_Init(tslFolmyneEye* a_eye)
{
    QEdge* edge = tslData_OpenEdgex("folmyne_eye.edg");
    if (edge) {
        edge->make_textures(0);
        edge->apply_mask_layers();
    }
    a_eye->m_player = new QEdgePlayer(edge, -1);
    // The player holds the only reference.
    qref_release(edge);
}

void tslFolmyneEye_Release(tslFolmyneEye* a_eye)
{
    qref_release(a_eye->m_player);
    a_eye->m_player = nullptr;
}

void tslFolmyneEye_Step(tslFolmyneEye* a_eye)
{
    if (a_eye->m_player)
        a_eye->m_player->step();
}

void tslFolmyneEye_LeaveLoop(tslFolmyneEye* a_eye)
{
    QEdgePlayer* player = a_eye->m_player;
    if (!player)
        return;
    const int32_t end = player->find_loop_end(player->m_step);
    if (end < 0)
        return;
    // Starts as the current frame, so a search that writes nothing leaves the eye where it is.
    // With a loop ending at page 1 and a step of 1, the search begins at page 2.
    int32_t next = player->m_frame;
    player->find_next_frame(end + player->m_step, player->m_step, true, &next);
    player->setframe(next);
}

bool tslFolmyneEye_IsOutsideLoop(const tslFolmyneEye* a_eye)
{
    QEdgePlayer* player = a_eye->m_player;
    return player && player->get_loop_index(player->m_frame, player->m_step) == -1;
}

void tslFolmyneTokens_Spawn(tslFolmyneTokens* a_list, tslCChara* a_owner, float a_x, float a_y, bool a_appear)
{
    spawn(a_list, a_owner, a_x, a_y, a_appear ? 0x31 : 0x30);
}

void tslFolpamTokens_Spawn(tslFolmyneTokens* a_list, tslCChara* a_owner, float a_x, float a_y, bool a_appear)
{
    spawn(a_list, a_owner, a_x, a_y, a_appear ? 0x1B : 0x1A);
}

void tslFolmyneTokens_Prune(tslFolmyneTokens* a_list)
{
    std::vector<int32_t>& ids = a_list->m_ids;
    // Going backwards, an erase shifts only entries already checked.
    for (size_t i = ids.size(); i-- > 0;)
        if (!tslChara_FindById(ids[i]))
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
}

void tslFolmyneTokens_ReleaseAll(tslFolmyneTokens* a_list)
{
    // The ids stay listed, so released tokens still fill the cap and can be thrown.
    for (const int32_t id : a_list->m_ids)
        if (tslCChara* token = tslChara_FindById(id))
            token->SetAction(kTokenRelease);
}

void tslFolmyneTokens_Throw(tslFolmyneTokens* a_list, int32_t a_index)
{
    // The index counts dead entries, and a prune shifts it.
    if (a_index < 0 || a_index >= static_cast<int32_t>(a_list->m_ids.size()))
        return;
    if (tslCChara* token = tslChara_FindById(a_list->m_ids[static_cast<size_t>(a_index)]))
        token->SetAction(kTokenThrow);
}

void tslFolmyneTokens_RemoveAll(tslFolmyneTokens* a_list)
{
    for (const int32_t id : a_list->m_ids)
        if (tslCChara* token = tslChara_FindById(id))
            token->SetAction(kTokenRemove);
    a_list->m_ids.clear();
}

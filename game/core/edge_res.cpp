#include "game/core/edge_res.h"

#include <array>
#include <mutex>
#include <vector>

#include "engine/anim/edge.h"
#include "game/core/data.h"

namespace {

// Ids 7 and 22 name the same file and hold separate copies.
constexpr std::array<const char*, tslEdgeRes_Count> kFiles = {
    "effect01.edg",
    "effect07.edg",
    "effect06.edg",
    "effect10.edg",
    "effect13.edg",
    "effect03.edg",
    "effect05.edg",
    "effect08.edg",
    "effect09.edg",
    "effect17.edg",
    "effect16.edg",
    "token.edg",
    "token2.edg",
    "token3.edg",
    "reflector.edg",
    "title_tex00.edg",
    "effect18.edg",
    "effect20.edg",
    "effect21.edg",
    "effect22.edg",
    "effect26.edg",
    "effect27.edg",
    "effect08.edg",
    "effect04.edg",
    "effect11.edg",
    "effect00.edg",
    "gauge.edg",
    "item.edg",
    "item_stand.edg",
    "cursor.edg",
    "gameover.edg",
    "logo2.edg",
    "effect29.edg",
    "title_tex01.edg",
    "izuminus_core.edg",
    "folmyne_ring.edg",
    "c_core_a.edg",
    "c_core_b.edg",
    "izuminus_panel00.edg",
    "izuminus_panel01.edg",
    "izuminus_panel02.edg",
    "slime_a.edg",
    "slime_b.edg",
    "trooper_a_base.edg",
    "trooper_b_base.edg",
    "folpam.edg",
    "spinner_a.edg",
    "spinner_b.edg",
    "hornet_a.edg",
    "hornet_b.edg",
    "windmill_a.edg",
    "windmill_b.edg",
    "stellarclocks_core.edg",
    "karikinos_a.edg",
    "karikinos_b.edg",
    "chalazi.edg",
    "history_face.edg",
    "miniper_a.edg",
    "miniper_b.edg",
    "minijyara.edg",
    "carry_a.edg",
    "carry_b.edg",
    "konopi_a.edg",
    "konopi_b.edg",
    "konopi_c.edg",
    "batalapos_a.edg",
    "batalapos_b.edg",
    "eboshi_a.edg",
    "eboshi_b.edg",
    "walker_a.edg",
    "walker_b.edg",
    "balloon.edg",
    "tank_a.edg",
    "tank_b.edg",
    "effect23.edg",
    "effect28.edg",
    "cd.edg",
    "stage.edg",
    "pause.edg",
    "tips.edg",
    "button.edg",
    "effect24.edg",
    "effect25.edg",
    "amavi_a_base.edg",
    "amavi_a_run.edg",
    "amavi_a_throw01.edg",
    "amavi_a_crouch.edg",
    "amavi_a_jump02.edg",
    "amavi_a_guard.edg",
    "amavi_a_dash.edg",
    "amavi_a_throw02.edg",
    "amavi_a_jump_guard.edg",
    "amavi_a_talk.edg",
    "amavi_a_tel.edg",
    "amavi_a_pause.edg",
    "amavi_b_base.edg",
    "amavi_b_run.edg",
    "amavi_b_throw01.edg",
    "amavi_b_crouch.edg",
    "amavi_b_jump02.edg",
    "amavi_b_guard.edg",
    "amavi_b_dash.edg",
    "amavi_b_throw02.edg",
    "amavi_b_jump_guard.edg",
    "amavi_b_talk.edg",
    "amavi_b_tel.edg",
    "tou_a_attack01.edg",
    "tou_a_attack02.edg",
    "tou_a_attack03.edg",
    "tou_a_attack04.edg",
    "tou_a_slash01.edg",
    "tou_a_slash02.edg",
    "tou_a_backstep.edg",
    "tou_a_base.edg",
    "tou_a_crouch.edg",
    "tou_a_damage01.edg",
    "tou_a_damage03.edg",
    "tou_a_dash.edg",
    "tou_a_guard.edg",
    "tou_a_jump02.edg",
    "tou_a_run.edg",
    "tou_a_start.edg",
    "tou_a_event03.edg",
    "tou_a_talk_npc.edg",
    "tou_a_turn01.edg",
    "tou_a_turn02.edg",
    "tou_a_wake01.edg",
    "tou_a_wake02.edg",
    "kou_a_attack01.edg",
    "kou_a_attack02.edg",
    "kou_a_backstep.edg",
    "kou_a_base.edg",
    "kou_a_crouch.edg",
    "kou_a_damage1.edg",
    "kou_a_damage2.edg",
    "kou_a_damage3.edg",
    "kou_a_damage4.edg",
    "kou_a_guard.edg",
    "kou_a_jump02.edg",
    "kou_a_jump03.edg",
    "kou_a_run.edg",
    "kou_a_event02.edg",
    "kou_a_turn01.edg",
    "kou_a_turn02.edg",
    "kou_a_wake01.edg",
    "kou_a_wake02.edg",
    "kou_b_walk.edg",
    "setsu_a_attack01.edg",
    "setsu_a_attack02.edg",
    "setsu_a_backstep.edg",
    "setsu_a_base.edg",
    "setsu_a_crouch.edg",
    "setsu_a_damage01.edg",
    "setsu_a_damage02.edg",
    "setsu_a_damage03.edg",
    "setsu_a_jump02.edg",
    "setsu_a_run.edg",
    "setsu_a_start.edg",
    "setsu_a_sword01.edg",
    "setsu_a_talk.edg",
    "setsu_a_wake01.edg",
    "matsuri_a_base.edg",
    "matsuri_a_crouch.edg",
    "matsuri_a_damage01.edg",
    "matsuri_a_damage02.edg",
    "matsuri_a_damage03.edg",
    "matsuri_a_event03.edg",
    "matsuri_a_fly02.edg",
    "matsuri_a_shot01.edg",
    "matsuri_a_wake01.edg",
};

struct EdgeTable {
    std::recursive_mutex lock;
    std::vector<QEdge*> slots;
};

EdgeTable& table()
{
    static EdgeTable t;
    return t;
}

bool valid_id(int32_t a_id)
{
    return static_cast<uint32_t>(a_id) < static_cast<uint32_t>(tslEdgeRes_Count);
}

} // namespace

const char* tslEdgeRes_FileName(int32_t a_id)
{
    return valid_id(a_id) ? kFiles[a_id] : nullptr;
}

QEdge* tslEdgeRes_Load(int32_t a_id)
{
    if (!valid_id(a_id))
        return nullptr;
    QEdge* edge = tslData_LoadEdge(kFiles[a_id]);
    if (edge && a_id == 21) {
        // This effect is drawn growing from the middle of its top edge.
        edge->apply_mask_layers();
        edge->set_layer_origin(0.5f, 0.0f);
    }
    return edge;
}

QEdge* tslEdgeRes_Get(int32_t a_id)
{
    if (!valid_id(a_id))
        return nullptr;
    EdgeTable& t = table();
    std::lock_guard hold(t.lock);
    if (t.slots.size() != tslEdgeRes_Count)
        t.slots.resize(tslEdgeRes_Count, nullptr);
    if (!t.slots[a_id])
        t.slots[a_id] = tslEdgeRes_Load(a_id);
    return t.slots[a_id];
}

void tslEdgeRes_Clear()
{
    EdgeTable& t = table();
    std::lock_guard hold(t.lock);
    for (QEdge*& edge : t.slots)
        qref_release(edge);
    t.slots.assign(tslEdgeRes_Count, nullptr);
}

#include "game/core/edge_res.h"

#include <mutex>
#include <vector>

#include "engine/anim/edge.h"
#include "game/core/data.h"

namespace {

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
    return valid_id(a_id) ? tslEdgeRes_Files[a_id] : nullptr;
}

QEdge* tslEdgeRes_Load(int32_t a_id)
{
    if (!valid_id(a_id))
        return nullptr;
    QEdge* edge = tslData_LoadEdge(tslEdgeRes_Files[a_id]);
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
    {
        std::lock_guard hold(t.lock);
        if (t.slots.size() != tslEdgeRes_Count)
            t.slots.resize(tslEdgeRes_Count, nullptr);
        if (t.slots[a_id])
            return t.slots[a_id];
    }
    // Loaded without the lock: a missing file ends the program from inside the load, and the
    // shut-down that follows empties the table. Another thread that loaded the id meanwhile wins.
    QEdge* edge = tslEdgeRes_Load(a_id);
    std::lock_guard hold(t.lock);
    if (t.slots.size() != tslEdgeRes_Count)
        t.slots.resize(tslEdgeRes_Count, nullptr);
    if (t.slots[a_id])
        qref_release(edge);
    else
        t.slots[a_id] = edge;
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

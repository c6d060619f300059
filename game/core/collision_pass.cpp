#include "game/core/collision_pass.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <lua.hpp>

#include "engine/script/lua_value.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/params.h"
#include "game/stage/camera.h"

std::vector<tslHitRecord> g_hitList;

namespace {

constexpr float kCellFloor = 64.0f;

// Empties a tree and sets it over the current view; items outside it still go in.
void reset_to_view(QColl* a_tree)
{
    const QRect view = tslCamera_GetViewRect();
    a_tree->reset({static_cast<float>(view.left), static_cast<float>(view.top), static_cast<float>(view.right),
                   static_cast<float>(view.bottom)},
                  kCellFloor);
}

// A tree over the current view; items outside it still go in.
QColl* new_view_tree()
{
    QColl* tree = new QColl;
    reset_to_view(tree);
    return tree;
}

// The tree of one pass, emptied and set over the view. Each kind of pass keeps one tree from
// pass to pass so that its nodes and item arrays are not made again every time; a pass started
// while the kept tree is in use (from a callback) gets a tree of its own.
class PassTree {
public:
    PassTree(QColl* a_kept, bool* a_busy)
    {
        if (*a_busy) {
            m_tree = new_view_tree();
            return;
        }
        m_tree = a_kept;
        m_busy = a_busy;
        *m_busy = true;
        reset_to_view(m_tree);
    }
    ~PassTree()
    {
        if (m_busy)
            *m_busy = false;
        else
            m_tree->release();
    }
    PassTree(const PassTree&) = delete;
    PassTree& operator=(const PassTree&) = delete;
    QColl* get() const { return m_tree; }

private:
    QColl* m_tree = nullptr;
    bool* m_busy = nullptr;
};

QColl g_victimTree;
bool g_victimTreeBusy = false;
QColl g_sensorTree;
bool g_sensorTreeBusy = false;

QCollItem item_at(const QRect& a_box, float a_x, float a_y, tslCChara* a_chara, int32_t a_index)
{
    QCollItem item;
    item.left = static_cast<float>(a_box.left) + a_x;
    item.top = static_cast<float>(a_box.top) + a_y;
    item.right = static_cast<float>(a_box.right) + a_x;
    item.bottom = static_cast<float>(a_box.bottom) + a_y;
    item.data = a_chara;
    item.index = static_cast<uint32_t>(a_index);
    return item;
}

QCollItem item_of(const QRect& a_box, tslCChara* a_chara, int32_t a_index)
{
    return item_at(a_box, 0.0f, 0.0f, a_chara, a_index);
}

// A box is used when it lies near the view at the character's previous or current position.
bool near_view(tslCChara* a_chara, const QRect& a_box)
{
    const tslCCamera* camera = tslCamera_Current();
    const QVec2 pos = a_chara->m_pos;
    const QVec2 vel = a_chara->m_vel;
    return tslCamera_IsRectNearView(camera, a_box, pos.x - vel.x, pos.y - vel.y)
           || tslCamera_IsRectNearView(camera, a_box, pos.x, pos.y);
}

tslCChara* chara_of(const QCollItem* a_item)
{
    return static_cast<tslCChara*>(a_item->data);
}

QRect truncated(const QCollItem& a_item)
{
    return {tslTrunc(a_item.left), tslTrunc(a_item.top), tslTrunc(a_item.right), tslTrunc(a_item.bottom)};
}

QRect floored(const QCollItem& a_item)
{
    return {tslFloor(a_item.left), tslFloor(a_item.top), tslFloor(a_item.right), tslFloor(a_item.bottom)};
}

QRectF rect_of(const QCollItem& a_item)
{
    return {a_item.left, a_item.top, a_item.right, a_item.bottom};
}

// Queries the tree with a box at (x, y) through the hook.
void query_at(QColl* a_tree, QCollHook* a_hook, const QRect& a_box, float a_x, float a_y, tslCChara* a_chara,
              int32_t a_index)
{
    QCollItem query = item_at(a_box, a_x, a_y, a_chara, a_index);
    a_tree->hook = a_hook;
    a_tree->query(&query);
    a_tree->hook = nullptr;
}

// The stretch of a path, as distances back from where it ends (s from 0 to a_length along
// -a_dir, a_dir having 1 as its larger part), where a box of a_box can reach the victims'
// union a_union. Empty (a_lo > a_hi) when it reaches them nowhere.
void reach_of_path(const QVec2& a_end, const QVec2& a_dir, float a_length, const QRect& a_box, const QRectF& a_union,
                   float* a_lo, float* a_hi)
{
    *a_lo = 0.0f;
    *a_hi = a_length;
    // Per axis: the box at end - dir * s overlaps the union while low < end - dir * s < high.
    const float ends[2] = {a_end.x, a_end.y};
    const float dirs[2] = {a_dir.x, a_dir.y};
    const float lows[2]
        = {a_union.left - static_cast<float>(a_box.right), a_union.top - static_cast<float>(a_box.bottom)};
    const float highs[2]
        = {a_union.right - static_cast<float>(a_box.left), a_union.bottom - static_cast<float>(a_box.top)};
    for (int axis = 0; axis < 2; ++axis) {
        if (!(lows[axis] < highs[axis])) {
            *a_hi = -1.0f; // no victims
            return;
        }
        if (dirs[axis] == 0.0f) {
            if (!(lows[axis] < ends[axis] && ends[axis] < highs[axis]))
                *a_hi = -1.0f;
            continue;
        }
        const float s1 = (ends[axis] - lows[axis]) / dirs[axis];
        const float s2 = (ends[axis] - highs[axis]) / dirs[axis];
        *a_lo = std::max(*a_lo, std::min(s1, s2));
        *a_hi = std::min(*a_hi, std::max(s1, s2));
    }
}

// A path longer than this many steps comes only from an absurd speed (valid shots take a few
// dozen): it is tested only where it can reach a victim, in at most this many steps.
constexpr int32_t kMaxSweepSteps = 4096;

// The sweep of a path of more than kMaxSweepSteps half-box steps: from its far end towards the
// attacker, over the stretch that can reach a victim, with the steps widened to fit the limit.
void sweep_long_path(QColl* a_tree, QCollHook* a_hook, tslCChara* a_attacker, const QRect& a_box, int32_t a_index,
                     float a_half, float a_distance)
{
    const QCollNode* root = a_tree->root();
    if (!root || !std::isfinite(a_distance))
        return;
    // The tree keeps its union as right, bottom, -left, -top.
    const QRectF victims{-root->m_tree_box[2], -root->m_tree_box[3], root->m_tree_box[0], root->m_tree_box[1]};
    const QVec2 pos = a_attacker->m_pos;
    const QVec2 dir{a_attacker->m_vel.x / a_distance, a_attacker->m_vel.y / a_distance};
    float lo = 0.0f;
    float hi = 0.0f;
    reach_of_path(pos, dir, a_distance, a_box, victims, &lo, &hi);
    if (!(lo <= hi))
        return;
    const float stride = std::max(a_half, (hi - lo) / static_cast<float>(kMaxSweepSteps));
    for (int32_t i = 0; i <= kMaxSweepSteps; ++i) {
        const float s = hi - stride * static_cast<float>(i);
        if (s < lo)
            break;
        query_at(a_tree, a_hook, a_box, pos.x - dir.x * s, pos.y - dir.y * s, a_attacker, a_index);
    }
}

// One attack box against the victims' tree: once where it is when it moves less than half its
// smaller side per frame, otherwise along its path from the previous position in steps of that
// half, so a fast shot cannot pass through a damage box between two frames.
void sweep_attack_box(QColl* a_tree, QCollHook* a_hook, tslCChara* a_attacker, const QRect& a_box, int32_t a_index)
{
    const QVec2 pos = a_attacker->m_pos;
    const QVec2 vel = a_attacker->m_vel;
    const int32_t half = std::max(1, std::min(a_box.right - a_box.left, a_box.bottom - a_box.top) / 2);
    if (static_cast<float>(half * half) > vel.x * vel.x + vel.y * vel.y) {
        query_at(a_tree, a_hook, a_box, pos.x, pos.y, a_attacker, a_index);
        return;
    }
    const float distance = std::max(std::fabs(vel.x), std::fabs(vel.y));
    if (distance / static_cast<float>(half) > static_cast<float>(kMaxSweepSteps)) {
        sweep_long_path(a_tree, a_hook, a_attacker, a_box, a_index, static_cast<float>(half), distance);
        return;
    }
    const QVec2 prev{pos.x - vel.x, pos.y - vel.y};
    for (int64_t k = 0; static_cast<float>(k) < distance; k += half) {
        const float f = static_cast<float>(k);
        query_at(a_tree, a_hook, a_box, prev.x + vel.x * f / distance, prev.y + vel.y * f / distance, a_attacker,
                 a_index);
    }
}

// The percentage of "AttackPercentTable" for the attacker's number of hits, read as the game
// reads it. Nothing applies it: the damage is whatever the attacker's OnAttackHit writes, and
// the game is balanced that way.
void read_attack_percent(int32_t a_hits)
{
    if (!tslSettings || !tslSettings->state())
        return;
    std::lock_guard<std::recursive_mutex> lock(tslSettings_Lock());
    lua_State* ls = tslSettings->state();
    lua_getglobal(ls, "AttackPercentTable");
    const int32_t length = lua_istable(ls, -1) ? static_cast<int32_t>(lua_objlen(ls, -1)) : 0;
    lua_pop(ls, 1);
    const float percent = qlua::getglobal_table_number(ls, "AttackPercentTable", std::min(a_hits, length) - 1);
    (void)percent;
}

void dispatch_hits()
{
    read_attack_percent(static_cast<int32_t>(g_hitList.size()));
    // Records are copied out: the handlers may write into their copy, not into the list.
    for (size_t i = 0; i < g_hitList.size(); ++i) {
        tslHitRecord hit = g_hitList[i];
        tslCChara* attacker = hit.attacker;
        tslCChara* victim = hit.victim;
        attacker->OnAttackHit(&hit);
        bool damaged = false;
        if (victim->m_flags & TSL_CHARA_DAMAGEABLE)
            damaged = victim->OnDamaged(&hit);
        attacker->OnAttackResult(&hit, victim, damaged);
    }
}

int32_t on_sensor_meets(QCollItem* a_sensor, QCollItem* a_other, int32_t a_other_code)
{
    tslContactRecord contact;
    contact.selfBox = floored(*a_sensor);
    contact.otherBox = floored(*a_other);
    contact.selfCode = TSL_BOX_SENSOR;
    contact.otherCode = a_other_code;
    contact.selfIndex = static_cast<int32_t>(a_sensor->index);
    contact.otherIndex = static_cast<int32_t>(a_other->index);
    bool retire = false;
    bool stop_other = false;
    chara_of(a_sensor)->OnContact(chara_of(a_other), &contact, &retire, &stop_other);
    a_sensor->dead = retire ? 1 : 0;
    a_other->dead = stop_other ? 1 : 0;
    return 0;
}

} // namespace

// ---- attack pass ----

void tslCollision_AttackPass(int32_t a_victim_group, int32_t a_attacker_group)
{
    tslCCharaList* list = g_charaManager->m_byCollGroup;
    PassTree pass_tree(&g_victimTree, &g_victimTreeBusy);
    QColl* tree = pass_tree.get();

    int32_t victim_count = 0;
    tslCChara** victims = list->GetGroupRange(a_victim_group, &victim_count);
    for (int32_t i = 0; i < victim_count; ++i) {
        tslCChara* victim = victims[i];
        QRect box;
        for (int32_t index = 0; victim->GetBox(&box, TSL_BOX_DAMAGE, index) != 0; ++index) {
            victim->TransformRect(&box, 1);
            if (near_view(victim, box))
                tree->insert(item_at(box, victim->m_pos.x, victim->m_pos.y, victim, index));
        }
    }

    QCollHookFunc hook(tslCollision_OnAttackBoxHit, nullptr);
    int32_t attacker_count = 0;
    tslCChara** attackers = list->GetGroupRange(a_attacker_group, &attacker_count);
    for (int32_t i = 0; i < attacker_count; ++i) {
        tslCChara* attacker = attackers[i];
        g_hitList.clear();
        QRect box;
        for (int32_t index = 0; attacker->GetBox(&box, TSL_BOX_ATTACK, index) != 0; ++index) {
            attacker->TransformRect(&box, 1);
            if (near_view(attacker, box))
                sweep_attack_box(tree, &hook, attacker, box, index);
        }
        if (!g_hitList.empty())
            dispatch_hits();
    }

    if (victims)
        list->Unlock();
    if (attackers)
        list->Unlock();
}

int32_t tslCollision_OnAttackBoxHit(QCollItem* a_damage, QCollItem* a_attack, void* a_user)
{
    tslCChara* victim = chara_of(a_damage);
    tslCChara* attacker = chara_of(a_attack);
    if (!(victim->m_flags & TSL_CHARA_REHITTABLE) && attacker->m_hitVictims.count(victim->m_id) != 0)
        return 0;
    if (attacker->m_maxVictims > 0 && static_cast<int32_t>(attacker->m_hitVictims.size()) >= attacker->m_maxVictims)
        return 0;

    tslHitRecord hit;
    hit.attacker = attacker;
    hit.attackerBox = truncated(*a_attack);
    hit.attackerBoxIndex = static_cast<int32_t>(a_attack->index);
    hit.attackerBoxValue = attacker->GetBox(nullptr, TSL_BOX_ATTACK, hit.attackerBoxIndex);
    hit.victim = victim;
    hit.victimBox = truncated(*a_damage);
    hit.victimBoxIndex = static_cast<int32_t>(a_damage->index);
    hit.victimBoxValue = victim->GetBox(nullptr, TSL_BOX_DAMAGE, hit.victimBoxIndex);
    if (!qcoll_rect_overlap(rect_of(*a_damage), rect_of(*a_attack), &hit.hitPoint.x, &hit.hitPoint.y)) {
        hit.hitPoint = {(attacker->m_pos.x + victim->m_pos.x) * 0.5f, (attacker->m_pos.y + victim->m_pos.y) * 0.5f};
    }
    QVec2 from;
    QVec2 to;
    attacker->GetPoint(&from, 2, TSL_SPACE_WORLD);
    victim->GetPoint(&to, 0, TSL_SPACE_WORLD);
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f)
        hit.direction = {dx / length, dy / length};
    hit.vector = attacker->m_vel;

    attacker->m_hitVictims.insert(victim->m_id);
    g_hitList.push_back(hit);
    return 0;
}

// ---- contact pass ----

namespace {

// Inserts the group's sensor boxes in screen coordinates into a tree set over the view.
void add_sensor_boxes(QColl* a_tree, int32_t a_group)
{
    tslCCharaList* list = g_charaManager->m_byCollGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(a_group, &count);
    for (int32_t i = 0; i < count; ++i) {
        tslCChara* chara = run[i];
        QRect box;
        for (int32_t index = 0; chara->GetBox(&box, TSL_BOX_SENSOR, index) != 0; ++index) {
            chara->TransformRect(&box, 3);
            a_tree->insert(item_of(box, chara, index));
        }
    }
    if (run)
        list->Unlock();
}

} // namespace

QColl* tslCollision_BuildSensorTree(int32_t a_group)
{
    QColl* tree = new_view_tree();
    add_sensor_boxes(tree, a_group);
    return tree;
}

void tslCollision_ContactPass(int32_t a_sensor_group, int32_t a_other_group)
{
    static const struct {
        int32_t kind;
        QCollHookFunc::Callback callback;
    } kQueries[] = {
        {TSL_BOX_BODY, tslCollision_OnSensorMeetsBody},
        {TSL_BOX_ATTACK, tslCollision_OnSensorMeetsAttack},
        {TSL_BOX_DAMAGE, tslCollision_OnSensorMeetsDamage},
    };
    tslCCharaList* list = g_charaManager->m_byCollGroup;
    PassTree pass_tree(&g_sensorTree, &g_sensorTreeBusy);
    QColl* tree = pass_tree.get();
    add_sensor_boxes(tree, a_sensor_group);
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(a_other_group, &count);
    for (int32_t i = 0; i < count; ++i) {
        tslCChara* other = run[i];
        for (const auto& q : kQueries) {
            QRect box;
            if (other->GetBox(&box, q.kind, 0) == 0)
                continue;
            other->TransformRect(&box, 3);
            QCollHookFunc hook(q.callback, nullptr);
            QCollItem query = item_of(box, other, 0);
            tree->hook = &hook;
            tree->query(&query);
            tree->hook = nullptr;
        }
    }
    if (run)
        list->Unlock();
}

int32_t tslCollision_OnSensorMeetsBody(QCollItem* a_sensor, QCollItem* a_other, void* a_user)
{
    return on_sensor_meets(a_sensor, a_other, 2);
}

int32_t tslCollision_OnSensorMeetsAttack(QCollItem* a_sensor, QCollItem* a_other, void* a_user)
{
    return on_sensor_meets(a_sensor, a_other, 0);
}

int32_t tslCollision_OnSensorMeetsDamage(QCollItem* a_sensor, QCollItem* a_other, void* a_user)
{
    return on_sensor_meets(a_sensor, a_other, 1);
}

// ---- hand-built hits and barrier rectangles ----

void tslHitRecord_Init(tslHitRecord* a_hit)
{
    a_hit->vector = {};
    a_hit->direction = {};
    a_hit->hitPoint = {};
    a_hit->damage = 0;
    a_hit->attributes = 0;
    a_hit->attacker = nullptr;
    a_hit->victim = nullptr;
    a_hit->attackerBox = {};
    a_hit->victimBox = {};
}

namespace {

void append_rect(tslBarrierRectList* a_list, const QRect& a_box, tslCChara* a_chara)
{
    a_list->push_back({0, static_cast<float>(a_box.left), static_cast<float>(a_box.top),
                       static_cast<float>(a_box.right), static_cast<float>(a_box.bottom), a_chara});
}

bool overlaps(const tslBarrierRect& a_a, const tslBarrierRect& a_b)
{
    return a_b.left < a_a.right && a_b.top < a_a.bottom && a_b.right > a_a.left && a_b.bottom > a_a.top;
}

} // namespace

void tslCollision_CollectDamageRects(tslBarrierRectList* a_list, tslCChara* const* a_charas, int32_t a_count)
{
    for (int32_t i = 0; i < a_count; ++i) {
        QRect box;
        if (a_charas[i]->GetBox(&box, TSL_BOX_DAMAGE, 0) == 0)
            continue;
        a_charas[i]->TransformRect(&box, 2);
        append_rect(a_list, box, a_charas[i]);
    }
}

void tslCollision_CollectAttackRects(tslBarrierRectList* a_list, tslCChara* const* a_charas, int32_t a_count)
{
    for (int32_t i = 0; i < a_count; ++i) {
        QRect box;
        for (int32_t index = 0; a_charas[i]->GetBox(&box, TSL_BOX_ATTACK, index) != 0; ++index) {
            a_charas[i]->TransformRect(&box, 2);
            append_rect(a_list, box, a_charas[i]);
        }
    }
}

bool qcoll_overlap_rectlists(const tslBarrierRectList* a_a, tslCharaIdList* a_out, const tslBarrierRectList* a_b)
{
    const bool same = a_a == a_b;
    for (size_t i = 0; i < a_a->size(); ++i) {
        const tslBarrierRect& a = (*a_a)[i];
        if (a.flag != 0)
            continue;
        for (size_t j = same ? i + 1 : 0; j < a_b->size(); ++j) {
            const tslBarrierRect& b = (*a_b)[j];
            if (b.flag != 0 || !overlaps(a, b))
                continue;
            if (a_out->count >= a_out->capacity)
                return true; // no room at all: never write past the caller's array
            a_out->ids[a_out->count++] = b.chara;
            if (a_out->count >= a_out->capacity)
                return true;
        }
    }
    return false;
}

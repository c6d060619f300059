/*
 * Runs the stand that heals the player while they touch it. The constructor holds the item script
 * and reads the stand's three settings from its raw state; the destructor lets the script go.
 * Contact and healing meet in m_touch: OnTouch refills it, and Step counts it down, heals through
 * Recover while it is above zero, and switches the recovery flag and gauge highlight off when it
 * runs out. Draw changes no healing state and turns the art by an angle kept outside the objects.
 */
#include "game/hud/items/item_stand.h"

#include <cmath>

#include <lua.hpp>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_value.h"
#include "game/hud/effects.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge.h"
#include "game/hud/items/item_table.h"
#include "game/player/player.h"

// In radians, moved on by each Draw rather than by Step, and not reset when a new stand is made.
float g_itemStandPhase = 0.0f;

namespace {

constexpr int32_t kStandAnim = 28; // "item_stand.edg"
constexpr int32_t kRingAnim = 8;   // "effect09.edg"

// The stand's sensor rectangle: a table of four numbers, each truncated.
void read_rect(lua_State* a_ls, const char* a_name, QRect* a_rect)
{
    lua_getfield(a_ls, LUA_GLOBALSINDEX, a_name);
    const bool table = lua_istable(a_ls, -1);
    lua_pop(a_ls, 1);
    if (!table)
        qlua_stop(a_ls, "tslCItemStand", "lua_istable(ls, -1)", __LINE__, "LuaValueIsNotTable: %s\n", a_name);
    int32_t values[4] = {};
    qlua::getglobal_rect(a_ls, a_name, values);
    *a_rect = {values[0], values[1], values[2], values[3]};
}

void set_recovery(bool a_on)
{
    if (g_player)
        g_player->m_standRecovery = a_on ? 1 : 0;
    tslGauge_SetStandHighlight(a_on);
}

} // namespace

tslCItemStand::tslCItemStand()
{
    m_type = TSL_TYPE_ITEM_STAND;
    m_collGroup = 3;
    m_updateGroup = 3;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND;

    tslItem_AcquireTable();
    lua_State* ls = tslItem_RawState();
    if (!ls)
        qassert_fail("tslCItemStand", "ls", __LINE__, "LuaValueIsNotNumber: %s\n", "itemstand_interval");
    m_interval = qlua::getglobal_int(ls, "itemstand_interval");
    if (m_interval < 1) {
        // The heal test divides by it: below 1 it counts as 1.
        static bool reported = false;
        if (!reported) {
            reported = true;
            qerr_printf("itemstand_interval %d is below 1; 1 is used\n", m_interval);
        }
        m_interval = 1;
    }
    read_rect(ls, "itemstand_custom_rect", &m_sensor);
    m_rotSpeed = qlua::getglobal_float(ls, "itemstand_rotspeed");

    // The arrival ring, at the stand's own origin.
    m_ring = tslEff2_Create(45, 255, 0.0f, 0.0f, 0, 2.0f, 10.0f, 1.0f, 1.0f, kRingAnim, 1);
    m_ring->m_scale.m_curve = QTWEEN_SMOOTH;
    m_fade.start(255, 30);
}

tslCItemStand::~tslCItemStand()
{
    tslItem_ReleaseTable();
    qref_release(m_ring);
}

void tslCItemStand::Step()
{
    ++m_age;
    m_fade.step();
    // The ring is not queued here, so the stand steps and draws it itself.
    if (m_ring)
        m_ring->Step();
    if (m_touch > 0) {
        --m_touch;
        if (m_touch > 0)
            Recover();
        else
            set_recovery(false);
    }
}

void tslCItemStand::Recover()
{
    // m_age runs on whether or not anyone touches the stand: with an interval of 30, a touch
    // beginning at age 50 heals first at age 60.
    if (m_age % m_interval == 0)
        tslItem_ChangePlayerHP(1, true, true, true);
    // Counts recovering steps only and is not reset between touches, so a short second touch may
    // give no sparkle.
    if (m_sparkles % 8 == 0) {
        const int32_t r = qrand_int(&g_qrand, 33);
        tslEffect_Queue(new tslCRecoveryParticleEffect(m_pos.x + static_cast<float>(r - 16), m_pos.y));
    }
    ++m_sparkles;
}

void tslCItemStand::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    g_itemStandPhase += m_rotSpeed;
    const float phase = g_itemStandPhase;
    tslEffect_SetWhite(m_fade.m_current);

    // The pedestal turns about its vertical axis.
    g_world_stack->push();
    qvideo_scale(std::cos(phase), 1.0f, 1.0f);
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(kStandAnim, 0);
    qvideo_pop_world();

    // Two glows turning in the plane, squashed at different rates.
    g_world_stack->push();
    qvideo_rotate_z(phase);
    // Cosine here and sine below: at phase 0 this glow has its full height of 0.8 while the other
    // is flat.
    qvideo_scale(0.8f, 0.8f * std::cos(0.2f * phase), 1.0f);
    tslEffect_DrawEffect05Additive();
    qvideo_pop_world();

    g_world_stack->push();
    qvideo_rotate_z(phase);
    qvideo_scale(0.7f, 0.7f * std::sin(0.2f * phase), 1.0f);
    tslEffect_DrawEffect05Additive();
    qvideo_pop_world();

    // Once its life is over the ring has faded to nothing: drawing it would add nothing.
    if (m_ring && !(m_ring->m_flags & TSL_CHARA_KILLED))
        m_ring->Draw();
}

int32_t tslCItemStand::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_SENSOR || a_index != 0)
        return 0;
    if (a_rect)
        *a_rect = m_sensor;
    return 1;
}

void tslCItemStand::OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire)
{
    if (a_other != g_player || a_contact->otherCode != 2)
        return;
    if (m_touch == 0)
        set_recovery(true);
    // 2 and not 1: the next Step lowers it to 1 and still recovers; without a new touch the Step
    // after that reaches 0 and ends the recovery.
    m_touch = 2;
    *a_retire = true;
}

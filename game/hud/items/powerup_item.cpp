/*
 * Runs two script-described items as state machines that differ in how they arrive and in what a
 * pickup grants. The constructor acquires the item table and copies values from the record; Step
 * then moves m_state on through tweens and sets m_pickable. GetBox reports the sensor while
 * m_pickable is set, and OnTouch, once player 1's living body makes the contact, applies the
 * record and jumps to the taken state. Step then raises, fades and kills the item. The table stays
 * acquired until the destructor, so a pickup can look its record up again.
 */
#include "game/hud/items/powerup_item.h"

#include <algorithm>
#include <cstring>

#include <lua.hpp>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/hud/flying_item_light.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/items/item_draw.h"
#include "game/hud/items/item_grant.h"
#include "game/hud/items/item_table.h"
#include "game/hud/items/item_tween.h"
#include "game/player/player.h"
#include "game/stage/stage_script.h"

namespace {

constexpr int32_t kItemAnim = 27;    // "item.edg": page 0 the icon sheet
constexpr int32_t kLightAnim = 8;    // "effect09.edg"
constexpr int32_t kEffect03Anim = 5; // "effect03.edg"
constexpr int32_t kFallFrames = 20;
constexpr int32_t kFadeFrames = 30;
constexpr int32_t kCollectFrames = 600;
constexpr int32_t kIconCell = 32;
constexpr QRect kSensor{-16, -24, 16, 8};

// The integer value of a record's key (a number or numeric text, to the nearest integer), 0 when
// it has none.
int32_t record_int(QLuaref* a_record, const char* a_key)
{
    QLuaref* value = a_record->getfield(a_key);
    if (!value)
        return 0;
    const int32_t result = value->toint();
    // getfield hands over a reference, so it is released once the number has been read.
    value->release();
    return result;
}

// What taking an item does with its record: its sound ("se", a string) is queued and its
// function ("func") called; the weapon index ("shot", a number; -1 otherwise) is returned. Keys
// of another type are skipped; without a record nothing happens and the weapon index is -1.
int32_t apply_record_pickup(int32_t a_id)
{
    QLuaref* record = tslItem_FindRecord(a_id);
    if (!record)
        return -1;
    lua_State* ls = record->state();
    const int top = lua_gettop(ls);
    lua_checkstack(ls, 3);
    record->getref(ls);
    lua_getfield(ls, -1, "se");
    // The exact type is tested because lua_isstring would also accept a number: a record with se =
    // 12 plays nothing.
    if (lua_type(ls, -1) == LUA_TSTRING) {
        char name[260] = {};
        size_t length = 0;
        const char* text = lua_tolstring(ls, -1, &length);
        // At most 259 bytes are copied into the zeroed buffer, so a longer name is cut and still
        // ends in a zero byte.
        std::memcpy(name, text, std::min(length, sizeof name - 1));
        tslSound_Play(1, name);
    }
    lua_pop(ls, 1);
    lua_getfield(ls, -1, "shot");
    // lua_isnumber also accepts numeric text, so shot = '3' gives 3 while shot = 'three' gives -1.
    const int32_t weapon = lua_isnumber(ls, -1) ? record_int(record, "shot") : -1;
    lua_pop(ls, 1);
    // The record comes off the stack before its function is called, so the call starts from the
    // height found on entry.
    lua_settop(ls, top);
    QLuaref* func = record->getfield("func");
    if (func) {
        if (func->type() == LUA_TFUNCTION)
            func->callf("");
        func->release();
    }
    record->release();
    return weapon;
}

// The stack height of the raw item script state, to be restored after a pickup.
int raw_stack_height()
{
    lua_State* ls = tslItem_RawState();
    return ls ? lua_gettop(ls) : 0;
}

void restore_raw_stack(int a_height)
{
    if (lua_State* ls = tslItem_RawState())
        lua_settop(ls, a_height);
}

// Both items answer only for their sensor box (kind 3, index 0), and only while it can be taken.
int32_t sensor_box(QRect* a_rect, int32_t a_kind, int32_t a_index, bool a_pickable, const QRect& a_box)
{
    if (a_kind != TSL_BOX_SENSOR || a_index != 0 || !a_pickable)
        return 0;
    if (a_rect)
        *a_rect = a_box;
    return 1;
}

bool takes_item(tslCChara* a_other, const tslContactRecord* a_contact)
{
    return !a_other->IsDead() && a_other == g_player && a_contact->otherCode == TSL_BOX_BODY;
}

// The caller keeps the returned ring: it is not queued with the other effects, so the item steps,
// draws and releases it itself.
tslCEff2* arrival_ring(int32_t a_anim, int32_t a_page)
{
    tslCEff2* ring = tslEff2_Create(80, 255, 0.0f, 0.0f, 0, 1.0f, 10.0f, 1.0f, 1.0f, a_anim, a_page);
    ring->m_scale.m_curve = QTWEEN_SMOOTH;
    return ring;
}

} // namespace

// ---- the power-up item ------------------------------------------------------------------------

tslCStaticItem::tslCStaticItem(int32_t a_x, int32_t a_y, int32_t a_id, bool a_on_stand, const char* a_message)
{
    m_type = TSL_TYPE_POWERUP_ITEM;
    m_collGroup = 3;
    m_updateGroup = 3;
    m_drawLayer = 21;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_pos = {static_cast<float>(a_x), static_cast<float>(a_y)};
    // Without a stand the arrival is skipped: the item starts in state 3, can be taken at once and
    // gets no rings.
    m_state = a_on_stand ? 0 : 3;
    m_pickable = a_on_stand ? 0 : 1;
    m_itemId = a_id;
    m_message = a_message ? a_message : "";

    tslItem_AcquireTable();
    // Without a record the header defaults stay (icon -1, which draws nothing); a record lacking
    // "icon_index" gives icon 0, the first cell.
    if (QLuaref* record = tslItem_FindRecord(a_id)) {
        m_icon = record_int(record, "icon_index");
        m_download = record_int(record, "download");
        m_duration = record_int(record, "time");
        record->release();
    }
}

// An item taken soon after its arrival can die while its rings still play, so they are released
// here too.
tslCStaticItem::~tslCStaticItem()
{
    tslItem_ReleaseTable();
    for (tslCEff2*& ring : m_rings) {
        qref_release(ring);
        ring = nullptr;
    }
}

void tslCStaticItem::Step()
{
    // The rings step before the state switch, so those made in state 2 take their first step a
    // frame later. They go on playing after the item is taken.
    for (tslCEff2*& ring : m_rings) {
        if (!ring)
            continue;
        ring->Step();
        if (ring->m_flags & TSL_CHARA_KILLED) {
            ring->release();
            ring = nullptr;
        }
    }
    switch (m_state) {
    case 0:
        m_fall.start(1.0f, kFallFrames);
        m_state = 1;
        break;
    case 1:
        m_fall.step();
        if (tslItem_TweenFinished(m_fall)) {
            // The finished tween is replaced by one resting at 1.0, because Draw goes on using its
            // value as the rings' alpha: 1.0 * 255 = 255.
            m_fall = {1.0f, 1.0f, 1.0f, 1.0f, -1, 0, 0};
            m_state = 2;
        }
        break;
    case 2:
        m_fall.step();
        m_rings[0] = arrival_ring(kLightAnim, 1);
        m_rings[1] = arrival_ring(kEffect03Anim, 0);
        m_pickable = 1;
        m_state = 3;
        break;
    // At 3 degrees a frame a full turn takes 120 frames.
    case 3: m_spin += 3.0f; break;
    case 4:
        m_fade.start(0, kFadeFrames);
        m_state = 5;
        break;
    case 5:
        m_spin += 6.0f;
        m_acc.y = -0.2f;
        m_fade.step();
        if (tslItem_TweenFinished(m_fade))
            Kill();
        break;
    default: break;
    }
}

void tslCStaticItem::DrawIcon()
{
    // An item without a record has no icon to show.
    if (m_icon < 0)
        return;
    QImg* sheet = tslEdgeRes_Image(kItemAnim, 0, 0);
    if (!sheet)
        return;
    tslItem_SetWashedColors(GetAlpha());
    tslEffect_PushWorld();
    qvideo_rotate_axis(0.0f, 1.0f, 0.0f, m_spin * 3.14159f / 180.0f);
    // The sheet has eight cells to a row: icon 9 gives column 1, row 1, so its cell starts at (32,
    // 32).
    const int32_t sx = (m_icon % 8) * kIconCell;
    const int32_t sy = (m_icon / 8) * kIconCell;
    // The cell is drawn at twice its size and centred on the origin, so the turn goes about the
    // icon's middle.
    tslGauge_DrawRect(sheet, -32, -32, 32, 32, sx, sy, sx + kIconCell, sy + kIconCell);
    tslEffect_PopWorld();
}

void tslCStaticItem::Draw()
{
    if (!g_qvideo || m_state == 0)
        return;
    if (m_state == 1) {
        // A light falls from 480 pixels above onto the item.
        g_qvideo->setblend(3);
        tslEffect_SetWhite(255);
        tslEffect_PushWorld();
        // With m_fall at 0.25 the light is 0.75 * 480 = 360 pixels up; at 1 it has reached the
        // item.
        qvideo_translate(0.0f, (1.0f - m_fall.m_current) * -480.0f, 0.0f);
        tslEffect_DrawFirstImage(kLightAnim, 1);
        tslEffect_PopWorld();
        return;
    }
    DrawIcon();
    if (m_state < 3)
        return;
    g_qvideo->setblend(3);
    tslEffect_SetWhite(tslTrunc(m_fall.m_current * 255.0f));
    for (tslCEff2* ring : m_rings)
        if (ring)
            ring->Draw();
}

int32_t tslCStaticItem::GetAlpha()
{
    return m_fade.m_current;
}

int32_t tslCStaticItem::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return sensor_box(a_rect, a_kind, a_index, m_pickable != 0, kSensor);
}

void tslCStaticItem::OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire)
{
    if (!takes_item(a_other, a_contact))
        return;
    // The height is taken before the effect and the record's function run and put back after the
    // message has started, so nothing they leave on the raw state piles up.
    const int height = raw_stack_height();
    tslEffect_Queue(tslItemGetEffect_Create(this));
    const int32_t weapon = apply_record_pickup(m_itemId);
    // A record with download = 120 and shot = 3 sends both with the light; with download = 0 the
    // weapon index is dropped and the power-up runs for the record's "time".
    if (m_download > 0) {
        tslItemGrantInfo grant;
        grant.owner = g_player;
        grant.weapon = weapon;
        grant.icon = m_icon;
        grant.download = m_download;
        grant.duration = m_duration;
        grant.flag = 1;
        grant.itemId = m_itemId;
        tslEffect_Queue(tslFlyingItemLight_Create(m_pos.x, m_pos.y, &grant));
        if (g_gauge)
            tslGauge_ShowWeaponPanel();
    } else {
        tslPlayer_ResetPowerUpTimed(m_duration);
    }
    if (!m_message.empty() && g_stageScript) {
        // The message goes in as an escaped literal, so any text arrives as it was written.
        g_stageScript->StartCall("msg_async", {m_message});
    }
    restore_raw_stack(height);
    m_state = 4;
    // Cleared here and not left to Step, so GetBox stops answering at once and the item cannot be
    // taken twice.
    m_pickable = 0;
    *a_retire = true;
}

// ---- the general item -------------------------------------------------------------------------

tslCItem::tslCItem(int32_t a_x, int32_t a_y, int32_t a_id)
{
    m_type = TSL_TYPE_GENERAL_ITEM;
    m_collGroup = 3;
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_pos = {static_cast<float>(a_x), static_cast<float>(a_y)};
    m_itemId = a_id;

    tslItem_AcquireTable();
    // Page -1 remains when there is no record; a record without "page" gives page 0.
    int32_t page = -1;
    if (QLuaref* record = tslItem_FindRecord(a_id)) {
        page = record_int(record, "page");
        record->release();
    }
    m_anim = new QEdgePlayer(tslEdgeRes_Get(kItemAnim), page);
}

tslCItem::~tslCItem()
{
    qref_release(m_anim);
    tslItem_ReleaseTable();
}

void tslCItem::Step()
{
    m_anim->step();
    switch (m_state) {
    case 0:
        // The three tweens share one length, so the end of m_fade stands for the end of all of
        // them.
        m_fade.start(255, kFadeFrames);
        m_glow.start(255, kFadeFrames);
        m_glowScale.start(0.2f, kFadeFrames);
        m_state = 1;
        break;
    case 1:
        m_glow.step();
        m_glowScale.step();
        m_fade.step();
        if (tslItem_TweenFinished(m_fade)) {
            m_pickable = 1;
            m_timer = kCollectFrames;
            m_state = 2;
        }
        break;
    case 2:
        // The timer is set in frame 31 and reaches 0 in frame 631. Frame 632 moves to state 3, and
        // m_pickable is cleared in frame 633, so 632 is the last frame in which the item can be
        // taken.
        if (m_timer > 0)
            --m_timer;
        else
            m_state = 3;
        break;
    case 3:
        m_pickable = 0;
        m_fade.start(0, kFadeFrames);
        m_glow.start(0, kFadeFrames);
        m_glowScale.start(0.0f, kFadeFrames);
        m_state = 4;
        break;
    case 4:
        m_glow.step();
        m_glowScale.step();
        m_fade.step();
        if (tslItem_TweenFinished(m_fade))
            Kill();
        break;
    case 5:
        // OnTouch has already cleared this, but state 5 can also be set directly, as the golden
        // image test does.
        m_pickable = 0;
        // The glow goes out at once when the item is taken, while the sprite still fades over 30
        // frames.
        m_glow = {0, 0, 0, 0, -1, 0, 0};
        m_fade.start(0, kFadeFrames);
        m_state = 6;
        break;
    case 6:
        m_acc.y = -0.2f;
        m_fade.step();
        if (tslItem_TweenFinished(m_fade))
            Kill();
        break;
    default: break;
    }
}

void tslCItem::Draw()
{
    if (!g_qvideo)
        return;
    // The glow behind the sprite.
    tslEffect_PushWorld();
    // The glow is drawn first so that the sprite lies over it, and its offset and scale end with
    // the pop, leaving the sprite unaffected.
    g_qvideo->setblend(3);
    tslEffect_SetWhite(m_glow.m_current);
    qvideo_translate(-10.0f, 0.0f, 0.0f);
    qvideo_scale(m_glowScale.m_current, m_glowScale.m_current, 1.0f);
    tslEffect_DrawFirstImage(kEffect03Anim, 0);
    tslEffect_PopWorld();

    tslItem_DrawWashedSprite(m_anim, GetAlpha());
}

int32_t tslCItem::GetAlpha()
{
    return m_fade.m_current;
}

int32_t tslCItem::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return sensor_box(a_rect, a_kind, a_index, m_pickable != 0, m_sensor);
}

void tslCItem::OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire)
{
    if (!takes_item(a_other, a_contact))
        return;
    const int height = raw_stack_height();
    tslEffect_Queue(tslItemGetEffect_Create(this));
    // The returned weapon index is ignored: a general item grants nothing beyond what its record's
    // function does.
    apply_record_pickup(m_itemId);
    restore_raw_stack(height);
    // State 5 bypasses the timed fade-out of states 3 and 4, so a taken item rises as it fades.
    m_state = 5;
    m_pickable = 0;
    *a_retire = true;
}

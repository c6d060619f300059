/*
 * Runs the coin and gem pickups as characters driven by a small state machine. The shared base
 * pops the item up, fades it in, opens its sensor box for the collecting time and fades it out
 * again; landing and wall callbacks make it bounce meanwhile. Contacts arrive in each class's
 * OnTouch, which pays out and hands over to OnPickedUp, and that moves the state machine to its
 * rising fade. The sensor flag is the gate between the two halves: Step raises it, and both expiry
 * and pickup lower it.
 */
#include "game/hud/items/coin_gem.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_counter.h"
#include "game/hud/items/item_draw.h"
#include "game/hud/items/item_table.h"
#include "game/hud/items/item_tween.h"
#include "game/player/player.h"
#include "game/stage/stage.h"

namespace {

constexpr int32_t kItemAnim = 27; // "item.edg"
constexpr int32_t kCollectFrames = 600;
constexpr int32_t kFadeFrames = 30;
constexpr int32_t kCoinTotalFlag = 36;

} // namespace

// ---- the shared body ----

tslCAbsorbableItem::tslCAbsorbableItem(int32_t a_type, float a_x, float a_y, int32_t a_page)
{
    m_type = a_type;
    m_collGroup = 3;
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_TERRAIN;
    m_pos = {a_x, a_y};
    // x in -2.0..2.0, y in -8.0..-4.0 (upward); drawn in this order for the replays.
    const int32_t rx = tslStageRand_Int(41);
    const int32_t ry = tslStageRand_Int(21);
    // For example, draws of 33 and 2 give (33 - 20) * 0.1 = 1.3 and (2 - 40) * 0.2 = -7.6.
    m_vel.x = static_cast<float>((rx - 20) * 0.1);
    m_vel.y = static_cast<float>((ry - 40) * 0.2);
    m_acc = {0.0f, 0.2f};
    m_anim = new QEdgePlayer(tslEdgeRes_Get(kItemAnim), a_page);
}

tslCAbsorbableItem::~tslCAbsorbableItem()
{
    qref_release(m_anim);
}

float tslCAbsorbableItem::GetParam(int32_t a_id)
{
    if (a_id == 900)
        return m_resting ? 1.0f : 0.0f;
    return tslCChara::GetParam(a_id);
}

void tslCAbsorbableItem::Step()
{
    m_anim->step();
    switch (m_state) {
    case 0:
        // Starting the fade takes a frame of its own, so 30 steps follow in frames 2 to 31 and the
        // sensor comes on in frame 31.
        m_fade.start(255, kFadeFrames);
        m_state = 1;
        break;
    case 1:
        m_fade.step();
        if (tslItem_TweenFinished(m_fade)) {
            m_sensorOn = 1;
            m_timer = kCollectFrames;
            m_state = 2;
        }
        break;
    case 2:
        // The frame that finds the timer at 0 closes the sensor, so the item stays open for the
        // 600 countdown frames plus the one that set the timer.
        if (m_timer > 0) {
            --m_timer;
        } else {
            m_sensorOn = 0;
            m_fade.start(0, kFadeFrames);
            m_state = 3;
        }
        break;
    case 6:
        // Picked up: it floats away while it fades.
        m_acc.y = -0.2f;
        // The upward pull is set again on each frame of the rise; the fade and the removal are
        // shared with an item that ran out of time.
        [[fallthrough]];
    case 3:
        m_fade.step();
        if (tslItem_TweenFinished(m_fade))
            m_state = 4;
        break;
    case 4: Kill(); break;
    case 5:
        m_fade.start(0, kFadeFrames);
        m_state = 6;
        break;
    default: break;
    }
}

void tslCAbsorbableItem::Draw()
{
    if (!g_qvideo)
        return;
    tslItem_DrawWashedSprite(m_anim, GetAlpha());
}

int32_t tslCAbsorbableItem::GetAlpha()
{
    return m_fade.m_current;
}

int32_t tslCAbsorbableItem::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_index != 0)
        return 0;
    const QRect* box = nullptr;
    if (a_kind == TSL_BOX_BODY && m_bodyOn)
        box = &m_body;
    else if (a_kind == TSL_BOX_SENSOR && m_sensorOn)
        box = &m_sensor;
    if (!box)
        return 0;
    // A null a_rect is allowed and merely asks whether the box is active. The box is relative to
    // the item's position.
    if (a_rect)
        *a_rect = *box;
    return 1;
}

void tslCAbsorbableItem::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
    m_vel.x = -m_vel.x;
}

void tslCAbsorbableItem::OnLanding()
{
    m_vel.x = 0.0f;
    m_acc.x = 0.0f;
    // A landing at 5.0 leaves at -3.0; one at 1.5 would leave at -0.9, under the 1.0 limit, and so
    // comes to rest.
    m_vel.y = -m_vel.y * 0.6f;
    // Stays set through later bounces, so a gem can be struck in mid-air once it has touched the
    // ground.
    m_landed = 1;
    if (std::fabs(m_vel.y) < 1.0f) {
        m_vel.y = 0.0f;
        m_resting = 1;
    }
}

bool tslCAbsorbableItem::IsCollectable()
{
    return m_landed && GetBox(nullptr, TSL_BOX_SENSOR, 0) != 0;
}

void tslCAbsorbableItem::OnPickedUp(bool* a_retire)
{
    tslSound_Play(1, "@item_se_4");
    tslEffect_Queue(tslItemGetEffect_Create(this));
    // The item is not killed here: it has to live on through states 5 and 6 to be seen fading.
    // With both boxes off it cannot be collected a second time.
    m_state = 5;
    m_sensorOn = 0;
    m_bodyOn = 0;
    // The sensor box leaves the rest of this contact pass.
    *a_retire = true;
}

// ---- coins ----

int32_t tslCoinItem_ValueOf(int32_t a_id)
{
    static const int32_t kValues[] = {32, 16, 8, 4, 2, 1};
    // The range check also guards the table index.
    return (a_id >= 200 && a_id <= 205) ? kValues[a_id - 200] : 0;
}

tslCCoinItem::tslCCoinItem(int32_t a_x, int32_t a_y, int32_t a_id)
    : tslCAbsorbableItem(TSL_TYPE_COIN, static_cast<float>(a_x), static_cast<float>(a_y),
                         (a_id >= 200 && a_id <= 205) ? a_id - 199 : -1)
{
    m_value = tslCoinItem_ValueOf(a_id);
    tslItem_AcquireTable();
}

tslCCoinItem::~tslCCoinItem()
{
    tslItem_ReleaseTable();
}

void tslCCoinItem::OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire)
{
    // Contact code 2 is the player's body; a partner fails the g_player test.
    if (a_other->IsDead() || a_other != g_player || a_contact->otherCode != 2)
        return;
    int32_t& total = tslGameFlags[kCoinTotalFlag];
    total += m_value;
    // The total is kept even when no HUD exists to show it.
    if (g_gauge)
        tslGaugeCounter_RollTo(tslGauge_CoinCounter(), total);
    OnPickedUp(a_retire);
}

// ---- gems ----

tslCGemItem::tslCGemItem(float a_x, float a_y, bool a_big)
    : tslCAbsorbableItem(TSL_TYPE_GEM, a_x, a_y, a_big ? 16 : 15)
{
    m_big = a_big ? 1 : 0;
    if (a_big) {
        m_sensor = {-24, -40, 24, 8};
        m_body = {-16, -32, 16, 0};
    } else {
        m_sensor = {-16, -24, 16, 8};
        m_body = {-12, -20, 12, 4};
    }
}

void tslCGemItem::OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire)
{
    if (a_other->IsDead())
        return;
    // Attacks are handled before the pickup test. An attack on a gem that has not landed drops
    // through to that test and is turned away by its code.
    if (m_landed && a_contact->otherCode == 0) {
        // Struck by an attack: only the player side bursts a gem.
        if (a_other->m_collGroup != 1)
            return;
        Kill();
        m_vel = {};
        m_acc = {};
        if (m_big) {
            // Each small gem draws its own pop velocity, so a burst takes eight numbers from the
            // stage generator.
            for (int32_t i = 0; i < 4; ++i)
                tslEffect_Queue(new tslCGemItem(m_pos.x, m_pos.y, false));
        } else {
            // The effect drifts with a tenth of the attacker's speed.
            tslEffect_Queue(tslDeadEffect_Create(m_pos.x, m_pos.y, a_other->m_vel.x * 0.1f, a_other->m_vel.y * 0.1f));
        }
        // The attacker meets the gem as a wall (a shot vanishes on it).
        a_other->OnTerrainCollision(nullptr, 0);
        *a_retire = true;
        return;
    }
    if (a_other != g_player || a_contact->otherCode != 2)
        return;
    tslItem_ChangePlayerMana(m_big ? 30 : 5, true, true, true);
    // Stops the bounce, so the rise in state 6 starts from a standstill.
    m_vel = {};
    m_acc = {};
    OnPickedUp(a_retire);
}

tslCGemItem* tslGemItem_Create(float a_x, float a_y, bool a_big)
{
    return new tslCGemItem(a_x, a_y, a_big);
}

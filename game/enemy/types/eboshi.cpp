/*
 * Runs a ground enemy whose body and hat have separate positions, hit boxes and life. Each Step
 * first handles backing away from the player, then the main state machine, then the turning of
 * shots, and last the recoil, so later stages can override the velocity set by earlier ones. The
 * walk and the back-off share m_moveTargetX, and m_walking decides which of them owns it. Hits
 * arrive through OnDamaged, which uses the box value from GetBox to tell hat from body. Losing the
 * hat, alone or with the body, queues a separate object that fades out by itself.
 */
#include "game/enemy/types/eboshi.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr int32_t kHitLethal = 0x1;
constexpr int32_t kHitNoManaGain = 0x40;
constexpr int32_t kGroundWatcher = 3;
constexpr float kPi = 3.14159f;

// Layer a_layer of page a_page with its page point (a_x, a_y) on the origin; a missing page or
// layer is skipped.
void draw_layer(QEdge* a_edge, size_t a_page, size_t a_layer, int32_t a_x, int32_t a_y)
{
    if (!a_edge || a_page >= a_edge->m_pages.size() || !a_edge->m_pages[a_page])
        return;
    const QEdgePage* page = a_edge->m_pages[a_page];
    if (a_layer >= page->m_layers.size() || !page->m_layers[a_layer])
        return;
    QImg* img = page->m_layers[a_layer]->m_img;
    if (img && (img->m_kind & QIMG_KIND_TEXTURE_BIT))
        img->draw(-a_x, -a_y);
}

// Sets global drawing state that outlasts the call, so Draw puts full alpha and blend 1 back after
// the flash.
void set_colour(int32_t a_alpha, int32_t a_blend)
{
    g_color = (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
    g_specular = 0;
    if (g_qvideo)
        g_qvideo->setblend(a_blend);
}

void push_world()
{
    if (g_world_stack)
        g_world_stack->push();
}

void pop_world()
{
    if (g_world_stack)
        qvideo_pop_world();
}

// A resource of the shared table with a reference of its own.
QEdge* hold_edge(int32_t a_id)
{
    QEdge* edge = tslEdgeRes_Get(a_id);
    if (edge)
        edge->addref();
    return edge;
}

} // namespace

CEboshi::CEboshi(int32_t a_kind)
    : m_eboKind(a_kind)
{
    // The two low hex digits are read apart: 0x11 gives resource 68 and no hat, 0x00 gives
    // resource 67 and a hat.
    m_resourceId = (a_kind & 0xF) == 1 ? 68 : 67;
    m_edge = hold_edge(m_resourceId);
    m_hatLife = ((a_kind >> 4) & 0xF) == 1 ? 0 : 1;
    m_type = 40;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_TERRAIN | TSL_CHARA_RADAR_DOT
               | TSL_CHARA_DAMAGEABLE;
    SetParam(10, 1.0f);
    SetParam(14, 500.0f);
    SetParam(4, 1.0f);
    SetParam(3, 1.0f);
    // State 2 reads this watcher for the ground height. It looks again only after a move of 4
    // pixels across, so a settle 3 pixels on still gets the earlier height.
    if (!m_watchers.count(kGroundWatcher))
        m_watchers[kGroundWatcher] = std::make_unique<CGroundHeightWatcher>(4);
}

CEboshi::~CEboshi()
{
    qref_release(m_edge);
}

int32_t CEboshi::GetAction()
{
    return m_action;
}

void CEboshi::SetAction(int32_t a_action)
{
    m_action = a_action;
}

// Boxes are relative to the feet and written for facing right; TransformRect mirrors them. The
// result is 0 for no box, 1 for the body, 2 for the hat and -1 for the other kinds. Once dead it
// has no boxes at all, which also stops DeflectShots.
int32_t CEboshi::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life <= 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    QRect box;
    int32_t value = -1;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (GetParam(11) != 0.0f)
            return 0;
        if (a_index == 0) {
            box = {-24, -68, 24, -32};
            value = 1;
        } else if (a_index == 1 && m_hatLife > 0) {
            // The hat's offset is negated when facing left because the box is mirrored later. With
            // the body at 300 and the hat at 320, h becomes -20, the box runs from -44 to 4, and
            // in the world it covers 296 to 344.
            int32_t h = tslTrunc(m_hatX - m_pos.x);
            if (m_facing < 0)
                h = -h;
            box = {h - 24, -130, h + 24, -68};
            value = 2;
        } else {
            return 0;
        }
        break;
    case TSL_BOX_ATTACK: box = {-8, -58, 8, -42}; break;
    case TSL_BOX_BODY: box = {-16, -66, 16, -34}; break;
    case TSL_BOX_SENSOR: box = {20, -100, 64, -20}; break;
    default: return 0;
    }
    if (a_kind != TSL_BOX_DAMAGE && a_index != 0)
        return 0;
    if (a_rect)
        *a_rect = box;
    return value;
}

bool CEboshi::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = a_id == 0 ? QVec2{0.0f, -80.0f} : QVec2{0.0f, 0.0f};
    return true;
}

void CEboshi::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

void CEboshi::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
    (void)a_lines;
    (void)a_count;
    ResolveTerrainCollision(0.0f);
    // m_walking must be cleared here: while it is set, StepBackOff keeps the walk's target and
    // drops the back-off. A back-off already under way is left alone so its target does not move.
    if (m_backOff == 0) {
        m_walking = 0;
        m_backOff = 1;
    }
}

bool CEboshi::Deflects(const tslCChara* a_attacker) const
{
    if (!a_attacker || a_attacker->m_id == m_lastDeflected)
        return false;
    // With y pointing down, straight down is a quarter turn. A velocity of (6, 0) is 90 degrees
    // off and is turned away; (3, 5.2) is 30 degrees off and gets through. A motionless attacker
    // has angle 0 and is turned away too.
    const float a = std::atan2(a_attacker->m_vel.y, a_attacker->m_vel.x);
    return std::fabs(1.570795f - a) >= 0.7853975f;
}

void CEboshi::Step()
{
    ++m_frame;
    if (GetParam(4) <= 0.0f)
        return;
    // Deflect sets the count to 4, so the same shot passes for three steps and can be turned again
    // on the fourth.
    if (m_deflectMemory > 0 && --m_deflectMemory == 0)
        m_lastDeflected = 0;
    if (m_throwCooldown > 0)
        --m_throwCooldown;
    m_flash.step();
    StepBackOff();
    StepState();
    DeflectShots();
    ApplyKnockback();
    // The hat may trail the body or sit on it but not lead it. When a back-off carries the body
    // past the hat, the hat is brought along.
    if ((m_facing < 0 && m_pos.x > m_hatX) || (m_facing >= 0 && m_pos.x < m_hatX)) {
        m_hatX = m_pos.x;
        m_hatTargetX = m_pos.x;
    }
    // The hat is the rearmost part, so testing it lets the whole figure leave the view first.
    if ((m_facing < 0 && m_hatX < tslCamera_ViewLeft() - 80.0f)
        || (m_facing >= 0 && m_hatX > tslCamera_ViewRight() + 80.0f))
        Kill();
}

void CEboshi::StepBackOff()
{
    switch (m_backOff) {
    case 0:
        if (g_player) {
            const float px = g_player->m_pos.x;
            const float x = m_pos.x;
            // Both comparisons are strict: facing left at 300, a player at 181 starts the back-off
            // and one at 180 does not.
            if ((m_facing < 0 && px < x && x < px + 120.0f) || (m_facing >= 0 && px - 120.0f < x && x < px))
                m_backOff = 1;
        }
        break;
    case 1:
        if (!m_walking)
            m_moveTargetX = m_pos.x - 120.0f * static_cast<float>(m_facing);
        m_backOff = 2;
        break;
    case 2:
        if (m_walking) {
            m_backOff = 0;
        } else if (const float d = m_moveTargetX - m_pos.x; std::fabs(d) >= 1.0f) {
            // Covers a tenth of the way left, at most 8 a frame: 120 to go gives 8, 50 gives 5.
            // The move ends once less than 1 is left.
            m_vel.x = std::clamp(0.1f * d, -8.0f, 8.0f);
        } else {
            m_vel = {0.0f, 0.0f};
            m_backOff = 0;
        }
        break;
    default: break;
    }
}

void CEboshi::TurnAround()
{
    SetDirection(-m_facing);
    // Mirrors the hat about the body so that it still trails after the turn: body 300 and hat 310
    // give 290. Otherwise Step would snap it onto the body.
    m_hatX = m_pos.x - static_cast<float>(tslTrunc(m_hatX - m_pos.x));
    m_hatTargetX = 0.0f;
}

// State 0 waits for the view, 1 faces the player, 2 and 3 settle on the ground, and 4 decides.
// From there 5 and 6 pause, 7 to 12 walk and bring up the hat, and 13 and 14 throw; each branch
// returns to 1. Without a player its own position stands in, which counts as near and not behind.
void CEboshi::StepState()
{
    const float px = g_player ? g_player->m_pos.x : m_pos.x;
    const auto behind = [&] { return (px - m_pos.x) * static_cast<float>(m_facing) < 0.0f; };
    switch (m_state) {
    case 0:
        m_walking = 0;
        m_moveTargetX = m_hatX = m_pos.x;
        if (tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 80.0f, 80.0f))
            m_state = 1;
        break;
    case 1:
        if (behind())
            TurnAround();
        m_walking = 0;
        m_state = 2;
        break;
    case 2: {
        m_walking = 0;
        // It stands 10 above the ground. With ground at 400 the goal is 390: from 380 the gap of
        // 10 is left as it is, from 375 the gap of 15 becomes a drop of 7 frames.
        const int32_t g = GetWatcherResult(kGroundWatcher) - 10;
        const int32_t gap = std::abs(g - tslTrunc(m_pos.y));
        if (gap <= 10) {
            m_state = 4;
        } else {
            m_drop.m_current = m_pos.y;
            m_drop.start_smooth(static_cast<float>(g), gap / 2);
            m_state = 3;
        }
        break;
    }
    case 3:
        if (m_drop.step()) {
            // The velocity is the distance to the tween's height, so this frame's movement lands
            // exactly on it.
            m_vel.y = m_drop.m_current - m_pos.y;
        } else {
            tslChara_Queue(tslRingDust_CreateAtGround(m_pos.x, m_pos.y));
            m_state = 4;
        }
        break;
    case 4: {
        m_walking = 0;
        if (behind())
            TurnAround();
        const bool near = m_facing < 0 ? m_pos.x <= px + 200.0f : m_pos.x >= px - 200.0f;
        // The number is drawn whether or not the player is near, so each decision uses one draw of
        // the stage generator. Below 30 it throws at either distance; otherwise 200 pixels still
        // counts as near and 201 makes it walk.
        const int32_t r = tslStageRand_Int(100);
        m_state = r < 30 ? 13 : near ? 5 : 7;
        break;
    }
    case 5:
        m_walking = 0;
        m_timer = 30;
        m_state = 6;
        break;
    case 6:
    case 10:
        if (m_timer > 0)
            --m_timer;
        if (m_timer <= 0)
            m_state = m_state == 6 ? 1 : 11;
        break;
    case 7:
        // The hat stays here while the body goes ahead. m_walking remains set until state 1, which
        // keeps the body from backing off before the hat has caught up.
        m_hatX = m_pos.x;
        m_walking = 1;
        m_moveTargetX = m_pos.x + 100.0f * static_cast<float>(m_facing);
        m_state = 8;
        break;
    case 8:
        WalkingDust();
        if (const float d = m_moveTargetX - m_pos.x; std::fabs(d) < 1.0f)
            m_state = 9;
        else
            m_vel.x = std::clamp(0.1f * d, -3.0f, 3.0f);
        break;
    case 9:
        m_walking = 1;
        m_timer = 30;
        m_vel.x = 0.0f;
        m_state = 10;
        break;
    case 11:
        m_walking = 1;
        m_hatTargetX = m_pos.x;
        m_state = 12;
        break;
    case 12:
        if (const float e = m_hatTargetX - m_hatX; std::fabs(e) < 1.0f) {
            m_hatX = m_hatTargetX;
            m_state = 1;
        } else {
            m_hatX += std::clamp(0.1f * e, -2.0f, 2.0f);
        }
        break;
    case 13:
        m_walking = 0;
        // A throw chosen too early is dropped, and the enemy goes back to facing and deciding.
        if (m_throwCooldown > 0) {
            m_state = 1;
        } else {
            m_timer = 0;
            m_state = 14;
        }
        break;
    case 14:
        if (m_timer < 240) {
            // One shot leaves at count 0 from 100 above the feet, the other at 120 from 60 above.
            // The headings, -30 and -150 degrees, mirror each other for the two facings.
            if (m_timer == 0 || m_timer == 120) {
                const float heading = m_facing < 0 ? -0.5235984f : -2.6179917f;
                const float y = m_pos.y - (m_timer == 0 ? 100.0f : 60.0f);
                tslChara_Queue(CChalazi_Create(m_pos.x - 10.0f * static_cast<float>(m_facing), y, 0x40, heading));
            }
            ++m_timer;
        }
        if (m_timer >= 240) {
            m_throwCooldown = 180;
            m_state = 1;
        }
        break;
    default: break;
    }
}

void CEboshi::WalkingDust()
{
    // Visual only: the engine's generator, never the play generator.
    if (m_frame % 2 != 0 || qrand_int(&g_qrand, 100) >= 80)
        return;
    const float facing = static_cast<float>(m_facing);
    for (int i = 0; i < 2; ++i) {
        // Keep the order of these draws: life, scale, layer, then the two speeds. Reordering them
        // changes what a given seed produces.
        const int32_t n = 5 + qrand_int(&g_qrand, 16);
        const float s1 = qrand_range_f(1.0f, 2.0f);
        const int32_t page = qrand_int(&g_qrand, 2) == 0 ? 1 : 0;
        const float vx = qrand_range_f(4.0f, 8.0f) * -facing;
        const float vy = qrand_range_f(-3.0f, 0.0f);
        tslCEff2* puff
            = tslEff2_Create(n, 255, m_pos.x - 20.0f * facing, m_pos.y - 50.0f, 0, 1.0f, s1, 1.0f, 1.0f, 2, page);
        if (!puff)
            continue;
        puff->m_vel = {vx, vy};
        // Brings the puff to rest as its n frames end: a speed of -6 over 12 frames changes by 0.5
        // a frame.
        puff->m_acc = {-vx / static_cast<float>(n), -vy / static_cast<float>(n)};
        tslChara_Queue(puff);
    }
}

void CEboshi::DeflectShots()
{
    QRect zone;
    if (!GetBox(&zone, TSL_BOX_SENSOR, 0))
        return;
    TransformRect(&zone, TSL_SPACE_WORLD);
    std::vector<tslCChara*> shots;
    tslChara_CollectHostileAttacksInRect(2, zone, &shots);
    QVec2 point;
    for (tslCChara* shot : shots) {
        if (!Deflects(shot))
            continue;
        // Taken before the reflection changes it, because the flash is aimed by the incoming
        // direction.
        const QVec2 before = shot->m_vel;
        GetPoint(&point, 0, TSL_SPACE_WORLD);
        tslShot_Reflect(shot, point);
        StartKnockbackX(-2.0f * static_cast<float>(m_facing), 30);
        Deflect(before, shot->m_id);
    }
}

void CEboshi::Deflect(const QVec2& a_velocity, int32_t a_attackerId)
{
    m_flash.m_current = 255;
    m_flash.start(0, 20);
    // Half a turn added points the flash back to where the shot came from: (6, 0) gives 3.14159.
    m_flashAngle = std::atan2(a_velocity.y, a_velocity.x) + kPi;
    m_lastDeflected = a_attackerId;
    m_deflectMemory = 4;
}

bool CEboshi::OnDamaged(tslHitRecord* a_hit)
{
    // Forgetting the last shot makes Deflects judge by direction alone. Otherwise a shot just
    // turned in the front zone would be let through to the body from the side.
    m_lastDeflected = 0;
    // The hat is handled before the direction test, so it can be hit from any side.
    if (a_hit->victimBoxValue == 2) {
        if (m_hatLife > a_hit->damage) {
            m_hatLife -= a_hit->damage;
        } else {
            m_hatLife = 0;
            BreakHat(a_hit);
        }
        return true;
    }
    if (Deflects(a_hit->attacker)) {
        OnDamagedKnockback(a_hit, 1);
        Deflect(a_hit->vector, a_hit->attacker->m_id);
        return false;
    }
    tslHitSpark_Spawn(a_hit);
    tslChara_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    // Life 3 with damage 1 leaves 2, while life 2 with damage 2 is a defeat. Either attribute bit
    // defeats at once, whatever life is left.
    if (!(a_hit->attributes & (kHitLethal | kHitNoManaGain)) && a_hit->damage < m_life) {
        m_life -= a_hit->damage;
        return true;
    }
    if (m_life <= 0)
        return true;
    tslEnemyBody_Defeat(this, a_hit);
    if (m_hatLife > 0)
        BreakHat(a_hit);
    return true;
}

void CEboshi::BreakHat(const tslHitRecord* a_hit)
{
    auto* hat = new CEboshiDestroyedHat(m_hatX, m_pos.y, m_resourceId);
    // The falling hat's Draw mirrors for the opposite facing to this class, so negating it keeps
    // the picture the same way round.
    hat->m_facing = -m_facing;
    hat->m_vel = {2.0f * static_cast<float>(tslMath_SignF(a_hit->vector.x)), 0.0f};
    hat->m_acc = {0.0f, 0.1f};
    tslChara_Queue(hat);
    tslEnemy_OnDefeated(m_hatX, m_pos.y - 100.0f, 0, 0.0f, nullptr);
    tslSound_Play(1, "@enemy_dead_S");
    tslChara_Queue(tslDeadEffect_Create(m_hatX, m_pos.y - 100.0f, 0.5f * a_hit->vector.x, 0.5f * a_hit->vector.y));
    tslEnemy_OnDefeated(m_hatX, m_pos.y, 0, 0.0f, &a_hit->vector);
}

void CEboshi::Draw()
{
    // The art faces left.
    const float mirror = m_facing > 0 ? -1.0f : 1.0f;
    push_world();
    qvideo_scale(2.0f * mirror, 2.0f, 1.0f);
    set_colour(255, 1);
    draw_layer(m_edge, 1, 1, 0, 0);
    draw_layer(m_edge, 1, 0, 0, 0);
    pop_world();
    if (m_hatLife > 0) {
        push_world();
        // Shifting before scaling keeps the hat's offset in world pixels, neither doubled nor
        // mirrored.
        qvideo_translate(static_cast<float>(tslTrunc(m_hatX - m_pos.x)), 0.0f, 0.0f);
        qvideo_scale(2.0f * mirror, 2.0f, 1.0f);
        draw_layer(m_edge, 0, 0, 0, 0);
        pop_world();
    }
    if (m_flash.m_current > 0) {
        push_world();
        qvideo_scale(2.0f, 2.0f, 1.0f);
        // This comes after the doubling, so the flash turns about a point 60 pixels above the
        // feet.
        qvideo_translate(0.0f, -30.0f, 0.0f);
        qvideo_rotate_z(m_flashAngle);
        qvideo_scale(mirror, 1.0f, 1.0f);
        set_colour(m_flash.m_current, 3);
        draw_layer(m_edge, 2, 0, 127, 185);
        pop_world();
        set_colour(255, 1);
    }
}

CEboshiDestroyedHat::CEboshiDestroyedHat(float a_x, float a_y, int32_t a_resourceId)
    : m_resourceId(a_resourceId)
{
    m_pos = {a_x, a_y};
    m_fade.m_current = 255;
    m_fade.start(0, 20);
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = 36;
    m_collGroup = 7;
    m_updateGroup = 1;
    m_drawLayer = 21;
}

void CEboshiDestroyedHat::Step()
{
    m_fade.step();
    // The counter only times the bursts, at 20 and 10; the fade ends the object before it is
    // tested at 0.
    if (m_lifeCounter % 10 == 0)
        tslChara_Queue(tslDeadEffect_Create(m_pos.x, m_pos.y - 60.0f, 0.5f * m_vel.x, 0.5f * m_vel.y));
    if (m_lifeCounter > 0)
        --m_lifeCounter;
    if (m_fade.m_frames_left <= 0)
        Kill();
}

void CEboshiDestroyedHat::Draw()
{
    set_colour(m_fade.m_current, 1);
    qvideo_scale(m_facing < 0 ? -1.0f : 1.0f, 1.0f, 1.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    draw_layer(tslEdgeRes_Get(m_resourceId), 0, 0, 0, 0);
}

tslCChara* CEboshi_Create(float a_x, float a_y, int32_t a_packed)
{
    auto* eboshi = new CEboshi(a_packed);
    eboshi->m_pos = {a_x, a_y};
    // The constructor leaves the hat at 0, so it must be placed here for boxes and drawing to be
    // right before the first Step.
    eboshi->m_hatX = a_x;
    return eboshi;
}

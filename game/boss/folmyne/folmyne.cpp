/*
 * Runs a large floating boss: its construction, its frame, its boxes, the damage it deals and
 * takes, and its drawing. m_state ties these together: Step may change it and then hands over to
 * RunAttack, GetBox and OnAttackHit read it to tell which attack is live, and Draw switches to the
 * debris when it is 43. Position, turning and fading are held in tweens that Step advances, and
 * m_pos is copied from them. Two bob phases, also advanced in Step, shift the body, ring, core,
 * lightning and flipper box together, so their offsets have to agree across the methods.
 */
#include "game/boss/folmyne/folmyne.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "engine/anim/ani.h"
#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/boss_creators.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/hit_record.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/orbit.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_support.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

constexpr float kPi = 3.14159265f;
// The shared effect animation of the ring.
constexpr int32_t kRingAnim = 35;
// Character flag bits added at construction: map-bound, damageable, ignores hit-stop and more.
constexpr uint32_t kFolmyneFlags = 0x88400002u;
// The core's draw origin in its pictures. Kept here rather than written into the animation,
// which the cache shares with every orb and satellite.
constexpr int32_t kCoreOriginX = 127;
constexpr int32_t kCoreOriginY = 207;
// The parameter of the invincible state.
constexpr int32_t kParamInvincible = 11;

// Opens an animation file, makes its textures and applies its mask layers.
QEdge* open_edge(const char* a_name)
{
    // The caller owns the reference that comes back, or gets null. The constructor releases it
    // once a QEdgePlayer has been made from it, but keeps the debris animation until the
    // destructor.
    QEdge* edge = tslData_OpenEdgex(a_name);
    if (edge) {
        edge->make_textures(0);
        edge->apply_mask_layers();
    }
    return edge;
}

// The picture of the first layer of page a_page, when it is a texture.
QImg* first_image(const QEdge* a_edge, size_t a_page)
{
    return a_edge ? a_edge->first_texture(static_cast<int32_t>(a_page)) : nullptr;
}

// A tween standing still at a_value.
QTweenF idle_f(float a_value)
{
    return QTweenF{a_value, a_value, a_value, a_value, -1, 0, 0};
}

QTweenI idle_i(int32_t a_value)
{
    return QTweenI{a_value, a_value, a_value, a_value, -1, 0, 0};
}

} // namespace

// ---- the inner core ----

CInnerToken::CInnerToken(float a_x, float a_y)
{
    QLua* params = tslEnemy_RunScript("enemy_folmyne_token.lua");
    LoadParams(params, -1, a_x, a_y, true);
    qref_release(params);
    m_anim = tslEdgeCache_Get("enemy01.edg");
    if (m_anim) {
        m_ani = QAniPlay::create(m_anim);
        // Page 5 exists only in an animation of at least six pages; a shorter one stays on the
        // page it was created with. The wait is set along with the page so that page 5 is held for
        // its own delay.
        if (m_ani && m_anim->page_count() > 5) {
            m_ani->m_page = 5;
            m_ani->m_wait = m_anim->page_delay(5);
        }
    }
    m_orbits.reset(new tslOrbitSet(7, 10, false));
}

CInnerToken::~CInnerToken()
{
    qref_release(m_anim);
    m_motion.reset();
}

void CInnerToken::Draw()
{
    // Satellites with a positive depth are drawn before the core picture and the rest after it, so
    // they pass behind and in front of it. The two tests are opposites, so a satellite is not
    // drawn twice.
    g_specular = 0;
    if (m_orbits)
        for (tslCOrbit* orbit : m_orbits->m_satellites)
            if (orbit && orbit->m_depth > 0.0f)
                orbit->DrawAt(this, 0, 0);
    if (g_world_stack && m_ani && m_anim) {
        g_world_stack->push();
        qvideo_scale(2.0f, 2.0f, 1.0f);
        // The top byte 0x78 is 120 of 255, so the core is drawn a little under half opaque.
        g_color = 0x78FFFFFFu;
        const int32_t page = m_ani->m_page;
        if (page >= 0 && page < m_anim->page_count())
            if (QAniPage* p = m_anim->m_pages[static_cast<size_t>(page)])
                p->draw(kCoreOriginX, kCoreOriginY, m_facing != 0 && m_facing != m_anim->m_facing, 0);
        qvideo_pop_world();
    }
    if (m_orbits)
        for (tslCOrbit* orbit : m_orbits->m_satellites)
            if (orbit && orbit->m_depth <= 0.0f)
                orbit->DrawAt(this, 0, 0);
}

// ---- construction ----

tslCChara* CFolmyne_Create(int32_t a_x, int32_t a_y)
{
    // Gives null instead of throwing when there is no memory for the object.
    return new (std::nothrow) CFolmyne(a_x, a_y);
}

CFolmyne::CFolmyne(int32_t a_x, int32_t a_y)
{
    m_type = 0;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 13;
    m_flags |= kFolmyneFlags;
    m_facing = -1;
    // A missing value is reported and reads 0: a boss with no life.
    const int32_t hp = tslSettings_GetInt("FolmyneHP");
    m_life = hp;
    m_maxLife = hp;
    tslCChara::SetParam(14, 10000.0f);

    const auto fx = static_cast<float>(a_x);
    const auto fy = static_cast<float>(a_y);
    m_pos = {fx, fy};
    // The tweens start at the given place because SyncPosition overwrites m_pos from them in every
    // Step; left at 0 they would pull the boss to the origin.
    m_x = idle_f(fx);
    m_y = idle_f(fy);
    m_baseY = fy;
    // These bounds hold until Step finds others, which it does not while the camera area is open
    // on both sides and the view is not used. Created at x 600, the boss gets 200 to 600.
    m_right = a_x;
    m_left = a_x - 400;

    m_deathFlash = idle_i(0);
    m_debrisAlpha = idle_i(0);
    m_glowAlpha = idle_i(0);
    m_bodyAlpha = idle_i(255);
    // Half a turn is the ring's angle for facing -1, the facing set above, as in SetDirection.
    m_flipAngle = idle_f(kPi);
    m_armAngle = idle_f(0.314159f);
    m_ringScale = idle_f(0.8f);

    QEdge* base = open_edge("folmyne_base.edg");
    m_body = new QEdgePlayer(base, -1);
    qref_release(base);
    tslFolmyneEye_Init(&m_eye);
    // The ring animation is shared, so a reference is added here for the destructor to release.
    m_ring = tslEdgeRes_Get(kRingAnim);
    if (m_ring)
        m_ring->addref();
    m_debrisAnim = open_edge("folmyne_dead.edg");
    QEdge* flipper = open_edge("folmyne_flipper.edg");
    m_flippers = new QEdgePlayer(flipper, 0);
    qref_release(flipper);

    m_emitter.m_mode = 1;
    m_emitter.SetKind(1);
    m_emitter.m_count = 0;
    m_emitter.m_interval = 1;
    m_puffs.m_tilt = 75;
    m_puffs.m_scale = 1.0f;
    tslLightning_Init(&m_lightning);
    m_core = std::make_unique<CInnerToken>(fx, fy);

    // Facing the player from the start; otherwise the first turn is already on its way.
    m_turn.m_counter = 0;
    m_turn.m_phase = 0;
    // Without a player, or with one at the same x, this gives 1. That differs from the starting
    // facing of -1, so a turn begins and the token time of -1 keeps the spawner in Step off.
    m_turn.m_newFacing = g_player && g_player->m_pos.x < m_pos.x ? -1 : 1;
    if (m_turn.m_newFacing != m_facing) {
        m_turn.m_phase = 1;
        m_tokenTime = -1;
    }
}

CFolmyne::~CFolmyne()
{
    m_core.reset();
    qref_release(m_body);
    tslFolmyneEye_Release(&m_eye);
    qref_release(m_flippers);
    qref_release(m_debrisAnim);
    qref_release(m_ring);
    // A tslWater has no destructor that frees its animation player, so each one is released by
    // hand before clear() deletes the structs.
    for (std::unique_ptr<tslWater>& water : m_waters)
        tslWater_Release(water.get());
    m_waters.clear();
    tslLightning_Release(&m_lightning);
}

// ---- operations ----

void CFolmyne::SetDirection(int32_t a_dir)
{
    m_facing = a_dir < 0 ? -1 : a_dir > 0 ? 1 : 0;
    const float angle = a_dir == -1 ? kPi : 0.0f;
    // Replacing the tween drops a turn under way, so the ring stands at its new angle at once.
    m_flipAngle = idle_f(angle);
}

void CFolmyne::SetParam(int32_t a_id, float a_value)
{
    switch (a_id) {
    // A new idle tween ends a move in progress. m_pos itself follows at the next SyncPosition.
    case tslFolmyne_ParamX: m_x = idle_f(a_value); break;
    case tslFolmyne_ParamY: m_y = idle_f(a_value); break;
    case tslFolmyne_ParamBoundsFromView: m_boundsFromView = tslTrunc(a_value) != 0; break;
    default: tslCChara::SetParam(a_id, a_value);
    }
}

void CFolmyne::SetAction(int32_t a_action)
{
    switch (a_action) {
    case tslFolmyne_ActOpening: m_state = 0; break;
    case tslFolmyne_ActFight: m_state = 2; break;
    case tslFolmyne_ActTurn: m_state = 38; break;
    default: break;
    }
}

int32_t CFolmyne::LifePercent() const
{
    // A maximum of 0, as when the setting is missing, reads 0 percent instead of dividing by zero.
    return m_maxLife > 0 ? qmath_muldiv_i(m_life, 100, m_maxLife) : 0; // any hit points the script gives
}

QVec2 CFolmyne::LightningOrigin() const
{
    // The point lies 170 ahead of the centre and 200 above it, plus the body's bob. At (500, 400),
    // facing 1 and with both phases 0, it is (670, 200). The bob's 16 and 8 are twice the 8 and 4
    // in DrawLayerGroup, which draws under a doubled scale; change them together.
    const auto f = static_cast<float>(m_facing);
    return {m_pos.x + 170.0f * f - 16.0f * f * std::sin(m_phase1), m_pos.y + 8.0f * std::sin(m_phase2) - 200.0f};
}

void CFolmyne::SyncPosition()
{
    // The tweens are the master copy, so a value written straight to m_pos is lost at the next
    // Step. Move the boss through m_x and m_y.
    m_pos.x = m_x.m_current;
    m_pos.y = m_y.m_current;
}

void CFolmyne::AddWater()
{
    // The new water goes to the end of the list, and its place there decides which attack box
    // numbers it has in GetBox.
    auto water = std::make_unique<tslWater>();
    tslWater_Init(water.get());
    tslWater_Start(water.get(), 80);
    m_waters.push_back(std::move(water));
}

// ---- the frame ----

void CFolmyne::Step()
{
    // RunAttack is called once in each Step, after everything else has moved: either where the
    // attack timer runs out or at the very end.
    ++m_frameCounter;

    // Bounds: the view, 120 pixels in from each edge, or the fight's area, 200 in.
    if (m_boundsFromView) {
        m_left = tslTrunc(tslCamera_ViewLeft()) + 120;
        m_right = tslTrunc(tslCamera_ViewRight()) - 120;
    } else {
        const tslCameraAreaLimits& area = tslCameraArea();
        // One limited side is enough to take the area. The open side then becomes INT32_MIN + 200
        // or INT32_MAX - 200, which still fits.
        if (area.left != INT32_MIN || area.right != INT32_MAX) {
            m_left = area.left + 200;
            m_right = area.right - 200;
        }
    }

    m_core->Step();
    tslDamageBlink_Step(&m_blink, static_cast<float>(LifePercent()) / 100.0f);

    if (m_body)
        m_body->step();
    tslFolmyneEye_Step(&m_eye);
    m_debrisAlpha.step();

    // This comes before the position and the phases move, so the bolts start from where the boss
    // stood before this frame's move.
    tslLightning_Step(&m_lightning, LightningOrigin(), m_facing);

    // The index stays put after an erase because the next water slides into that slot. The water
    // is released first, as erasing it frees only the struct.
    for (size_t i = 0; i < m_waters.size();) {
        tslWater_Step(m_waters[i].get());
        if (m_waters[i]->m_framesLeft == 0) {
            tslWater_Release(m_waters[i].get());
            m_waters.erase(m_waters.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }

    m_x.step();
    m_y.step();
    m_flipAngle.step();
    m_tilt.step();
    SyncPosition();
    m_glowAlpha.step();
    m_spinAngle += m_spinSpeed;
    // The old phase is kept for the crossing test below. At life 0 the phases stop, both values
    // are then equal, and the test cannot pass.
    m_prevPhase2 = m_phase2;
    if (m_life != 0) {
        m_phase1 += 0.015f;
        m_phase2 += 0.04f;
    }

    m_emitter.Update(0.0f, 0.0f);

    // The low point of the bob: a hum and a ring of dust on the ground under the front.
    if (qmath_normalize_rad_f(m_prevPhase2) < kPi / 2.0f && !(qmath_normalize_rad_f(m_phase2) < kPi / 2.0f)) {
        tslSound_Play(1, "@SeFolmyneFloating");
        tslEffect_Queue(tslRingDust_CreateAtGround(m_pos.x + 130.0f * static_cast<float>(m_facing), m_pos.y));
    }

    if (m_tokenTime != -1 && m_life != 0)
        RunTokenSpawner();

    // Water offsets are measured from the boss, so they are worked out again each frame to keep
    // the rings under its front and on the ground while it moves.
    const float ground = tslGround_GetHeightBelow(m_pos.x, m_pos.y);
    for (std::unique_ptr<tslWater>& water : m_waters) {
        water->m_offsetX = 130 * m_facing;
        water->m_offsetY = tslTrunc(ground - m_pos.y);
    }

    tslParticles_Step(&m_puffs);
    m_armAngle.step();
    m_ringScale.step();

    m_ringPage = !m_lightning.m_bolts.empty();

    // The raised flipper's tip reflects the shots that meet it.
    QRect sensor;
    if (GetBox(&sensor, TSL_BOX_SENSOR, 0)) {
        TransformRect(&sensor, 2);
        tslShot_ReflectAllInRect(m_collGroup, sensor, m_pos);
    }

    if (m_flippers)
        m_flippers->step();

    // From 40 the countdown takes 40 steps to reach 0 and the attack starts on the one after, so
    // attacks come 41 steps apart. The return skips the player check below, which could replace
    // state 4 at once.
    if (m_attackTimerOn) {
        if (m_attackCountdown > 0) {
            --m_attackCountdown;
        } else {
            m_attackCountdown = 40;
            m_tokenTime = 40;
            m_state = 4;
            RunAttack();
            return;
        }
    }

    if (m_watchPlayer && g_player) {
        // The front is 130 ahead of the centre, and a player past it counts as behind. Facing -1
        // at x 500 the front is 370: a player at 600 starts a turn and a move to 370 - 220 = 150,
        // while one at 400 sets state 38 but keeps the facing, being still left of the centre.
        const float front = m_pos.x + 130.0f * static_cast<float>(m_facing);
        const float px = g_player->m_pos.x;
        const bool behind = m_facing < 0 ? px > front : px < front;
        if (behind) {
            m_turn.m_counter = 20;
            m_turn.m_newFacing = px < m_pos.x ? -1 : 1;
            if (m_turn.m_newFacing != m_facing) {
                m_turn.m_phase = 1;
                m_tokenTime = -1;
                m_x.start_smooth(front + 220.0f * static_cast<float>(m_facing), 30);
            }
            m_state = 38;
        } else if (std::fabs(px - front) < 160.0f) {
            m_state = 29;
        }
    }

    RunAttack();
}

// ---- boxes and damage ----

int32_t CFolmyne::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // The boxes below are relative to the boss with positive x towards its front, whichever way it
    // faces, so a caller has to transform them before comparing them with world positions.
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    // Callers that only ask whether a box exists pass no rectangle.
    QRect scratch;
    if (!a_rect)
        a_rect = &scratch;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        if (a_index != 0 || GetParam(kParamInvincible) != 0.0f)
            return 0;
        *a_rect = QRect{88, -102, 152, -38};
        return 1;
    case TSL_BOX_ATTACK:
        // States 26 and 31 are tested before the waters, so rings still spreading give no box
        // during them. OnAttackHit tests in the same order; keep the two alike or a hit gets
        // another attack's damage.
        if (m_state == 26) {
            if (a_index != 0)
                return 0;
            *a_rect = QRect{240, -100, 280, -20};
            return 1;
        }
        if (m_state == 31) {
            QVec2 end;
            if (a_index < 0 || !tslLightning_GetBoltEnd(&m_lightning, a_index, &end))
                return 0;
            // Bolt ends are world points and have to be turned into the boss's own frame before a
            // box is built on them.
            WorldToLocal(&end);
            const int32_t ex = tslTrunc(end.x);
            const int32_t ey = tslTrunc(end.y);
            *a_rect = QRect{ex - 20, ey - 80, ex + 20, ey};
            return 1;
        }
        // Each water has two boxes, an even index for its rear side and an odd one for its front.
        // The negative test is needed because -1 / 2 is 0 and would pass as the first water.
        if (a_index < 0 || static_cast<size_t>(a_index / 2) >= m_waters.size())
            return 0;
        {
            const tslWater& water = *m_waters[static_cast<size_t>(a_index / 2)];
            // The offset already carries the facing; multiplying by it again gives 130 either way.
            // With a reach of 286 the boxes are centred at -156 and 416.
            const int32_t ox = water.m_offsetX * m_facing;
            const int32_t oy = water.m_offsetY;
            const int32_t r = tslWater_GetReach(&water);
            const int32_t cx = a_index % 2 == 0 ? ox - r : ox + r;
            *a_rect = QRect{cx - 12, oy - 64, cx + 12, oy};
        }
        return 1;
    case TSL_BOX_SENSOR: {
        if (a_index != 0 || m_state < 22 || m_state > 26)
            return 0;
        const float wx = 8.0f * std::sin(m_phase1);
        const float wy = 4.0f * std::sin(m_phase2);
        // The box follows the tip of an arm 130 long that turns about (130, -80). At the starting
        // angle of 0.314159, with both phases 0, the tip is at (170, -203) and the box spans 150
        // to 190 by -263 to -143.
        const float arm = m_armAngle.m_current - kPi / 2.0f;
        const int32_t px = tslTrunc(130.0f - 2.0f * wx + 130.0f * std::cos(arm));
        const int32_t py = tslTrunc(2.0f * wy - 80.0f + 130.0f * std::sin(arm));
        *a_rect = QRect{px - 20, py - 60, px + 20, py + 60};
        return 1;
    }
    default: return 0;
    }
}

void CFolmyne::OnAttackHit(tslHitRecord* a_hit)
{
    // The attributes are cleared first because the lightning sets none. If no attack matches, the
    // damage stays as the caller gave it.
    a_hit->attributes = 0;
    if (m_state == 26) {
        a_hit->damage = 20;
        a_hit->attributes = m_facing >= 0 ? 0x1000 : 0x2000;
    } else if (m_state == 31) {
        a_hit->damage = 8;
    } else if (!m_waters.empty()) {
        a_hit->damage = 20;
        a_hit->attributes = 0x200;
    }
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
}

bool CFolmyne::OnDamaged(tslHitRecord* a_hit)
{
    const bool critical = tslFolmyneEye_IsOutsideLoop(&m_eye);
    // A hit counts double while the eye is outside its loop and half otherwise. Half of 3 is cut
    // to 1, half of 1 would be 0 and is raised to 1 below, and a hit of 0 stays 0.
    int32_t damage = tslTrunc(static_cast<float>(a_hit->damage) * (critical ? 2.0f : 0.5f));
    if (a_hit->damage > 0 && damage < 1)
        damage = 1;
    tslHitSpark_Spawn(a_hit);
    if (critical)
        tslHitSpark_Spawn(a_hit);
    m_blink.blink = critical ? 20 : 4;
    tslEffect_Queue(tslDamageEffect_Create(static_cast<float>(tslTrunc(a_hit->hitPoint.x)),
                                           static_cast<float>(tslTrunc(a_hit->hitPoint.y))));
    // A hit equal to the remaining life also kills. Life is set to exactly 0 and not below, since
    // Step and GetBox test for 0 to tell that the boss is dead.
    if (m_life <= damage) {
        if (tslSound_IsOn())
            for (int32_t group = 1; group <= 4; ++group)
                tslSound_Groups[group].fadeout(10);
        m_life = 0;
        m_state = 41;
    } else {
        tslSound_Play(1, "@shot_attack");
        m_life -= damage;
    }
    return true;
}

// ---- drawing ----

void CFolmyne::DrawLayerGroup(int32_t a_group, uint32_t a_specular)
{
    g_world_stack->push();
    // The pictures face left, so facing 1 mirrors them. The mirroring comes before the bob, which
    // flips its sideways part too.
    if (m_facing == 1)
        qvideo_scale(-1.0f, 1.0f, 1.0f);
    qvideo_translate(8.0f * std::sin(m_phase1) - 127.0f, 4.0f * std::sin(m_phase2) - 217.0f, 0.0f);
    qvideo_rotate_z(m_tilt.m_current);
    switch (a_group) {
    case 1:
        g_qvideo->setblend(1);
        g_specular = a_specular;
        tslEffect_SetWhite(255);
        g_specular = a_specular;
        if (m_body)
            m_body->draw(0, 0, 0);
        break;
    case 2:
        g_qvideo->setblend(1);
        tslEffect_SetWhite(255);
        g_specular = a_specular;
        if (m_eyeShown && m_eye.m_player)
            m_eye.m_player->draw(54, 170, 0);
        break;
    case 4:
        g_qvideo->setblend(1);
        tslEffect_SetWhite(m_glowAlpha.m_current);
        g_specular = a_specular;
        if (m_flippers)
            m_flippers->draw(0, 0, 0);
        break;
    case 8:
        tslEffect_SetWhite(m_debrisAlpha.m_current);
        g_specular = 0;
        g_qvideo->setblend(1);
        // Piece i is drawn with page i of the debris animation, and a piece without a picture is
        // passed over.
        for (size_t i = 0; i < m_debris.size(); ++i)
            if (QImg* img = first_image(m_debrisAnim, i))
                img->draw(tslTrunc(m_debris[i].m_x), tslTrunc(m_debris[i].m_y));
        break;
    // An unknown group still has to reach the pop below, so a case may break but not return.
    default: break;
    }
    qvideo_pop_world();
}

void CFolmyne::DrawRing()
{
    const auto f = static_cast<float>(m_facing);
    g_world_stack->push();
    // This bob is applied outside the mirroring, so the facing gives it the sign that
    // DrawLayerGroup gets from its flipped scale.
    qvideo_translate(-8.0f * f * std::sin(m_phase1), 4.0f * std::sin(m_phase2), 0.0f);
    qvideo_translate(0.0f, 0.0f, 256.0f);
    qvideo_translate(0.0f, -40.0f, 0.0f);
    // The angle swings the 65 offset to the side the boss faces: half a turn puts it at -65, no
    // turn at 65. Doubled by Draw, that is the 130 to the front, and the 40 upwards is the 80,
    // that GetBox uses for the arm's pivot.
    qvideo_rotate_y(m_flipAngle.m_current);
    qvideo_translate(65.0f, 0.0f, 0.0f);
    qvideo_rotate_z(m_armAngle.m_current);
    tslEffect_SetWhite(m_bodyAlpha.m_current);
    if (m_facing == 1)
        qvideo_scale(-1.0f, 1.0f, 1.0f);
    // The tilt, spin and scale are kept to the ring by this push and its pop; the emitter and the
    // puffs share only the arm's frame.
    g_world_stack->push();
    qvideo_rotate_x(1.3089958f);
    qvideo_translate(0.0f, 0.0f, 65.0f);
    qvideo_rotate_z(m_spinAngle);
    qvideo_scale(m_ringScale.m_current, m_ringScale.m_current, 1.0f);
    g_qvideo->setblend(3);
    // The second page shows while there are bolts, and an animation with one page falls back to
    // its first.
    const bool second = m_ringPage && m_ring && m_ring->m_pages.size() >= 2;
    if (QImg* img = first_image(m_ring, second ? 1 : 0))
        img->draw(0, 0);
    qvideo_pop_world();
    g_world_stack->push();
    qvideo_rotate_z(-kPi / 2.0f);
    m_emitter.Draw();
    qvideo_pop_world();
    tslParticles_Draw(&m_puffs);
    qvideo_pop_world();
}

void CFolmyne::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    const auto f = static_cast<float>(m_facing);
    // The far halves are drawn before the body and the near halves after everything else, so the
    // boss appears to stand inside its rings.
    for (std::unique_ptr<tslWater>& water : m_waters) {
        g_world_stack->push();
        qvideo_translate(static_cast<float>(water->m_offsetX), static_cast<float>(water->m_offsetY), 0.0f);
        tslWater_DrawWall(water.get(), 1);
        tslWater_DrawGlow(water.get(), 1);
        qvideo_pop_world();
    }
    if (m_state != 43) {
        tslEffect_SetWhite(255);
        g_world_stack->push();
        // The core trails the body by 30 steps on both axes: 0.45 at 0.015 a step and 1.2 at 0.04
        // a step.
        qvideo_translate(-16.0f * f * std::sin(m_phase1 - 0.45f), 8.0f * std::sin(m_phase2 - 1.2f), 0.0f);
        qvideo_translate(0.0f, -80.0f, 0.0f);
        m_core->Draw();
        qvideo_pop_world();
    }

    // The body's colour: red rises as life falls below half, white at the death flash.
    const int32_t percent = LifePercent();
    int32_t red = qmath_map_range_i(percent, 0, 50, 255, 0);
    if (percent == 0)
        red = std::max(red, m_deathFlash.m_current);
    else
        red = std::max(red, m_blink.alpha);
    const auto flash = static_cast<uint32_t>(m_deathFlash.m_current & 0xFF);
    // Red has its own byte and the flash fills green and blue. At life 0 red is 255, so the tint
    // is pure red without a flash and white with a flash of 255.
    const uint32_t specular = 0xFF000000u | (static_cast<uint32_t>(red & 0xFF) << 16) | (flash << 8) | flash;

    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    if (m_state == 43) {
        DrawLayerGroup(8, specular);
    } else {
        DrawLayerGroup(1, specular);
        DrawRing();
        DrawLayerGroup(2, specular);
        DrawLayerGroup(4, specular);
    }
    qvideo_pop_world();

    if (m_state != 43) {
        const QVec2 origin = LightningOrigin();
        g_world_stack->push();
        // The origin is a world point while this drawing is relative to the boss, so m_pos is
        // taken off again.
        qvideo_translate(origin.x - m_pos.x, origin.y - m_pos.y, 0.0f);
        tslLightning_Draw(&m_lightning);
        qvideo_pop_world();
    }

    for (std::unique_ptr<tslWater>& water : m_waters) {
        g_world_stack->push();
        qvideo_translate(static_cast<float>(water->m_offsetX), static_cast<float>(water->m_offsetY), 0.0f);
        tslWater_DrawWall(water.get(), -1);
        tslWater_DrawGlow(water.get(), -1);
        qvideo_pop_world();
    }
}

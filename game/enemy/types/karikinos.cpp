// The Karikinos and its generator.
#include "game/enemy/types/karikinos.h"
#include "game/core/chara_manager.h"

#include <cmath>
#include <memory>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/enemy/types/generator.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr float kPi = 3.14159f;
constexpr uint32_t kAiOff = 0x4000000;
constexpr int32_t kPictureA = 53; // "karikinos_a.edg"
constexpr int32_t kPictureB = 54; // "karikinos_b.edg"
// The constructor files the stuck watcher under this key, and StepGlide and StepHidden read its
// result with the same key.
constexpr int32_t kNotMovedKey = 1;
constexpr int32_t kChalaziFlags = 0x10;

// Stored as a plain integer in m_state, so the order of the names fixes the values. The usual
// round is Choose, Turning, Gliding and back to Choose, with a detour from Gliding through
// Ejecting, Hidden and Reappearing. Terrain contact sets Choose whatever the state was.
enum State : int32_t { Waiting, Entering, Choose, Turning, Gliding, Ejecting, Hidden, Reappearing };

float radians(float a_degrees)
{
    return a_degrees * kPi / 180.0f;
}

// The point d pixels ahead along a (degrees) from p, for the facing.
QVec2 ahead(const QVec2& a_p, float a_angle, int32_t a_facing, float a_d)
{
    // The facing multiplies both components, so a facing of -1 turns the whole ray by 180 degrees:
    // an angle of 45 then points left and up, not left and down. Callers that want a given
    // vertical direction must flip the angle's sign.
    const float f = static_cast<float>(a_facing);
    return {a_p.x + std::cos(radians(a_angle)) * f * a_d, a_p.y + std::sin(radians(a_angle)) * f * a_d};
}

// The image of a layer of the page, when it is a texture.
QImg* layer_image(QEdge* a_edge, int32_t a_page, size_t a_layer)
{
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    if (!a_edge || a_page < 0 || static_cast<size_t>(a_page) >= a_edge->m_pages.size())
        return nullptr;
    QEdgePage* page = a_edge->m_pages[static_cast<size_t>(a_page)];
    if (!page || a_layer >= page->m_layers.size() || !page->m_layers[a_layer])
        return nullptr;
    QImg* img = page->m_layers[a_layer]->m_img;
    return img && (img->m_kind & QIMG_KIND_TEXTURE_BIT) ? img : nullptr;
}

} // namespace

// ---- Karikinos ----------------------------------------------------------------------------------

CKarikinos::CKarikinos(float a_x, float a_y, int32_t a_flags)
    : m_speedFactor((a_flags & 0xF0) == 0x30 ? 0.02f : 0.04f),
      m_createFlags(a_flags),
      m_waypoint{a_x, a_y},
      m_margin(30.0f + static_cast<float>(tslStageRand_Int(71)))
{
    m_pos = {a_x, a_y};
    const bool colour0 = (a_flags & 0xF) == 0;
    m_picture = tslEdgeRes_Get(colour0 ? kPictureA : kPictureB);
    // The reference counted here is the one the destructor releases.
    if (m_picture)
        m_picture->addref();
    m_flags |= TSL_CHARA_APPEAR_GUIDE | TSL_CHARA_MAP_BOUND | TSL_CHARA_TERRAIN | TSL_CHARA_DAMAGEABLE;
    m_shadow = 0;
    m_type = 31;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_maxLife = 1;
    m_life = 1;
    m_score = colour0 ? 500 : 250;
    if (!m_watchers.count(kNotMovedKey))
        m_watchers[kNotMovedKey] = std::make_unique<CNotMovedWatcher>(10);
}

CKarikinos::~CKarikinos()
{
    qref_release(m_picture);
}

void CKarikinos::Step()
{
    // Runs on the first Step only. When it does not vanish, control goes on into the switch, so
    // entering starts in the same frame. Without a player dx is 0 and it faces right.
    if (m_state == Waiting) {
        const float dx = g_player ? g_player->m_pos.x - m_pos.x : 0.0f;
        SetDirection(dx >= 0.0f ? 1 : -1);
        m_heading.start(m_facing == 1 ? 0.0f : 180.0f, 0);
        m_flags |= TSL_CHARA_RADAR_DOT;
        m_shadow = 1;
        m_state = Entering;
        // Released onto the player: it vanishes at once, without reward.
        QVec2 point;
        if (tslEnemy_PlayerPoint(&point) && std::fabs(point.x - m_pos.x) < 50.0f
            && std::fabs(point.y - m_pos.y) < 80.0f) {
            Kill();
            return;
        }
    }
    // A Karikinos at life 0 makes no more decisions, even if it has not been removed yet.
    if (m_life <= 0)
        return;
    switch (m_state) {
    case Entering: StepEntering(); break;
    case Choose: StepChoose(); break;
    case Turning:
        // The state is tested again after the switch, so the check for leaving the view already
        // applies on the frame the turn ends, while the first glide velocity is set on the next
        // one.
        if (!m_heading.step())
            m_state = Gliding;
        break;
    case Gliding: StepGlide(); break;
    case Ejecting: StepEject(); break;
    case Hidden: StepHidden(); break;
    case Reappearing:
        if (!m_alpha.step())
            m_state = Choose;
        break;
    default: break;
    }
    // Gliding out of the view removes it without reward.
    if (m_state == Gliding && tslEnemy_LeftTheView(this))
        Kill();
}

void CKarikinos::StepEntering()
{
    const QRect view = tslCamera_GetViewRect();
    const auto inner_left = static_cast<float>(tslTrunc(static_cast<float>(view.left) + m_margin));
    const auto inner_right = static_cast<float>(tslTrunc(static_cast<float>(view.right) - m_margin));
    const float player_vx = g_player ? g_player->m_vel.x : 0.0f;
    // The goal lies 20 pixels beyond the inner edge because a tenth of the remaining way shrinks
    // as it nears: aimed at the edge itself it would only creep up to it. At 1 pixel short it
    // still moves 2.1 a frame. The player's speed is added only when it points inward, so it never
    // slows the entry.
    if (m_pos.x < inner_left)
        m_vel.x = (inner_left + 20.0f - m_pos.x) * 0.1f + (player_vx >= 0.0f ? player_vx : 0.0f);
    else if (m_pos.x > inner_right)
        m_vel.x = (inner_right - 20.0f - m_pos.x) * 0.1f + (player_vx < 0.0f ? player_vx : 0.0f);
    else
        m_state = Choose;
}

void CKarikinos::StepChoose()
{
    // m_bounced is tested first so that a bounce takes no draw here; swapping the two tests would
    // shift the later draws of the stage generator.
    if (m_bounced == 0 && tslStageRand_Int(100) >= 20) {
        // Towards the player: level with it straight ahead, else 45 degrees up or down to its
        // height.
        QVec2 target = m_pos;
        // Without a player the target stays at its own position, which gives dy = 0 and a waypoint
        // 80 pixels straight ahead.
        if (g_player)
            g_player->GetPoint(&target, 4, TSL_SPACE_WORLD);
        const float dy = target.y - m_pos.y;
        float d = 80.0f;
        float a = 0.0f;
        if (dy < -16.0f) {
            // The distance is measured along the diagonal, not vertically: with dy = -40 and
            // facing right, the waypoint lies about 28 pixels right and 28 up.
            d = std::fabs(dy);
            a = m_facing >= 0 ? -45.0f : 45.0f;
        } else if (dy > 16.0f) {
            d = std::fabs(dy);
            a = m_facing >= 0 ? 45.0f : -45.0f;
        }
        m_waypoint = ahead(m_pos, a, m_facing, d);
    } else {
        // Cleared here, so one bounce forces one random choice. The lower fifth of the aiming draw
        // also leads here.
        m_bounced = 0;
        static constexpr float kAngles[3] = {0.0f, 45.0f, -45.0f};
        // The limit ends the search when it faces a nearby edge and no try can fit. The last
        // waypoint then stands, and gliding to it can carry it out of the view, where Step removes
        // it.
        for (int32_t i = 0; i < 20; ++i) {
            const auto d = static_cast<float>(80 + tslStageRand_Int(121));
            const float a = kAngles[tslStageRand_Int(3)];
            m_waypoint = ahead(m_pos, a, m_facing, d);
            if (tslCamera_IsOnScreen(tslCamera_Current(), m_waypoint.x, m_waypoint.y, 0.0f, -30.0f))
                break;
        }
    }
    // Turning does not write the velocity, so the old one would keep carrying it along during the
    // turn.
    m_vel = {0.0f, 0.0f};
    m_timer = tslStageRand_Int(30);
    // The goal is the current heading plus the shortest difference. From 170 to a direction of
    // -170 the raw difference of -340 becomes 20, so it turns 20 degrees to 190. Headings can
    // therefore leave the range 0 to 360, which PoseFor allows for.
    const float g = m_heading.m_current;
    const float to = std::atan2(m_waypoint.y - m_pos.y, m_waypoint.x - m_pos.x) * 180.0f / kPi;
    // Without turning frames the heading is at the goal at once.
    m_heading.start_decel(g + qmath_normalize_deg_f(to - g), m_timer);
    m_state = Turning;
}

void CKarikinos::StepGlide()
{
    // Stuck against something, it turns about. m_bounced stays as it is, so the next choice may
    // still aim at the player, now with the new facing.
    if (GetWatcherResult(kNotMovedKey)) {
        SetDirection(-m_facing);
        m_state = Choose;
        return;
    }
    const float dx = m_waypoint.x - m_pos.x;
    const float dy = m_waypoint.y - m_pos.y;
    // The speed falls with the distance, so it would never arrive exactly; being close has to
    // count as reaching it. The velocity is left alone here and is zeroed only by the next
    // StepChoose.
    if (std::fabs(dx) + std::fabs(dy) < 20.0f) {
        m_state = tslStageRand_Int(100) >= 50 ? Choose : Ejecting;
        return;
    }
    // With 100 pixels left this gives 4 pixels a frame at a factor of 0.04 and 2 at 0.02, slowing
    // as it nears.
    m_vel = {dx * m_speedFactor, dy * m_speedFactor};
    ProcessFrameEvents();
}

void CKarikinos::StepEject()
{
    // The state stays Ejecting, so the launch is tried again on each Step until the bit is
    // cleared.
    if (m_flags & kAiOff)
        return;
    // The heading is kept in degrees, but the Chalazi takes radians.
    tslChara_Queue(CChalazi_Create(m_pos.x, m_pos.y, kChalaziFlags, radians(m_heading.m_current + 180.0f)));
    // Replacing the whole tween drops the opacity to 0 at once, with no fade out.
    m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
    m_timer = 60;
    m_state = Hidden;
}

void CKarikinos::StepHidden()
{
    // This way out skips the fade, so the opacity stays 0 until a later Reappearing raises it.
    if (GetWatcherResult(kNotMovedKey)) {
        SetDirection(-m_facing);
        m_bounced = 1;
        m_state = Choose;
        return;
    }
    if (m_timer > 0) {
        --m_timer;
        return;
    }
    m_alpha.start(255, 30);
    m_state = Reappearing;
}

CKarikinos::Pose CKarikinos::PoseFor(float a_heading)
{
    // fmod keeps the sign of its input, so -45 stays -45 and needs the added turn to become 315.
    float a = std::fmod(a_heading, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    // Adding 360 to a tiny negative value can round to exactly 360 in a float, which belongs to
    // the first sector.
    if (a >= 360.0f)
        a = 0.0f;
    // Page 2 serves the downward diagonals and page 1 the upward ones; near level and near
    // vertical both show page 0. For example 405 becomes 45 and gives page 2 mirrored.
    if (a < 30.0f)
        return {0, true};
    if (a < 60.0f)
        return {2, true};
    if (a < 120.0f)
        return {0, false};
    if (a < 150.0f)
        return {2, false};
    if (a < 210.0f)
        return {0, false};
    if (a < 240.0f)
        return {1, false};
    if (a < 300.0f)
        return {0, false};
    if (a < 330.0f)
        return {1, true};
    return {0, true};
}

void CKarikinos::Draw()
{
    if (m_state == Waiting || !g_qvideo)
        return;
    const Pose pose = PoseFor(m_heading.m_current);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    if (pose.mirrored)
        qvideo_scale_x(-1.0f);
    g_qvideo->setblend(1);
    // The body fades while hidden; the second layer stays opaque.
    if (QImg* body = layer_image(m_picture, pose.page, 0)) {
        // The opacity goes into the top byte over white, so 0 gives 0x00FFFFFF and 255 gives
        // 0xFFFFFFFF.
        g_color = (static_cast<uint32_t>(m_alpha.m_current & 0xFF) << 24) | 0xFFFFFFu;
        body->draw(0, 0);
    }
    if (QImg* top = layer_image(m_picture, pose.page, 1)) {
        // Set again because the body's opacity would otherwise carry over to this layer.
        g_color = 0xFFFFFFFFu;
        top->draw(0, 0);
    }
}

int32_t CKarikinos::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // Hidden is not among these cases, so it can be hit and can hurt while its body is invisible.
    if (a_index != 0 || m_state == Waiting || m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    int32_t r = 0;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // A non-zero value takes away the damage box alone; the attack and body boxes remain.
        if (GetParam(11) != 0.0f)
            return 0;
        r = 24;
        break;
    case TSL_BOX_ATTACK: r = 12; break;
    case TSL_BOX_BODY: r = 16; break;
    default: return 0;
    }
    // The rectangle is relative to its position. A null pointer just asks whether the box exists.
    if (a_rect)
        *a_rect = QRect{-r, -r, r, r};
    return 1;
}

void CKarikinos::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

void CKarikinos::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
    // A count of 0 takes the other branch, so the array is not read when it is empty.
    if (a_count == 1) {
        // Along a floor or ceiling it slides on; against a slope or wall it stays.
        if (a_lines[0].y1 == a_lines[0].y2 && m_vel.y != 0.0f)
            m_pos.x += m_vel.x;
    } else {
        // Subtracting the velocity takes back one frame of movement.
        m_pos.x -= m_vel.x;
        m_pos.y -= m_vel.y;
    }
    m_bounced = 1;
    m_state = Choose;
}

bool CKarikinos::OnDamaged(tslHitRecord* a_hit)
{
    // Position and life are noted before the shared handler changes the object. The burst then
    // starts where it was hit, and only on the hit that brings life to 0, not on later ones.
    const QVec2 at = m_pos;
    const bool alive = m_life > 0;
    tslEnemyBody_OnDamaged(this, a_hit);
    if (alive && m_life == 0)
        Burst(at, m_heading.m_current);
    return true;
}

// The defeat burst of enemy shots (speed 4) by the action type; the slow kind adds four Chalazis.
void CKarikinos::Burst(const QVec2& a_at, float a_heading)
{
    const auto shoot = [&](float a_angle) { tslChara_Queue(tslEnemy_ShootAtAngle(a_at.x, a_at.y, a_angle)); };
    // The fans are centred on the heading, so 30 with type 0x10 gives 25, 30 and 35. The ring of
    // 0x30 ignores the heading, and unlisted types fire nothing.
    switch (m_createFlags & 0xF0) {
    case 0x00: shoot(a_heading); break;
    case 0x10:
        for (float offset : {-5.0f, 0.0f, 5.0f})
            shoot(a_heading + offset);
        break;
    case 0x20:
        for (float offset : {-20.0f, -10.0f, 0.0f, 10.0f, 20.0f})
            shoot(a_heading + offset);
        break;
    case 0x30:
        for (int32_t i = 0; i < 36; ++i)
            shoot(static_cast<float>(i * 10));
        for (float heading : {45.0f, 135.0f, 225.0f, 315.0f})
            tslChara_Queue(CChalazi_Create(a_at.x, a_at.y, kChalaziFlags, radians(heading)));
        break;
    default: break;
    }
}

// ---- generator ----------------------------------------------------------------------------------

CKarikinosGenerator::CKarikinosGenerator(float a_x, float a_y, int32_t a_flags, int32_t a_count, int32_t a_interval)
    : m_createFlags(a_flags),
      m_count(a_count),
      m_interval(a_interval)
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_HIDDEN;
    m_shadow = 0;
    m_type = 26;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
}

void CKarikinosGenerator::Step()
{
    if (m_flags & TSL_CHARA_KILLED)
        return;
    switch (m_state) {
    case 0:
        if (tslGenerator_IsTriggered(this, m_createFlags & 0xF000))
            m_state = 1;
        break;
    case 1: {
        const QVec2 p = tslGenerator_GetStartPoint(this, m_createFlags);
        // The mask clears the enter type and trigger, which concern only the generator: 0x3121
        // becomes 0x0021.
        auto* karikinos = new CKarikinos(p.x, p.y, m_createFlags & ~0xFF00);
        // Done after construction so that the generator's values, such as life, replace those the
        // constructor set.
        tslGenerator_PassOn(this, karikinos);
        tslChara_Queue(karikinos);
        // The count is lowered after the release, which is why a count of 0 or less still yields
        // one.
        if (--m_count < 1) {
            m_state = 3;
        } else {
            m_countdown = m_interval + tslStageRand_Int(10);
            m_state = 2;
        }
        break;
    }
    // A countdown of 5 takes five Steps to reach 0, a sixth to change state and a seventh to
    // release.
    case 2:
        if (m_countdown > 0)
            --m_countdown;
        else
            m_state = 1;
        break;
    case 3: Kill(); break;
    default: break;
    }
}

tslCChara* CKarikinosGenerator_Create(float a_x, float a_y, int32_t a_packed, int32_t a_count, int32_t a_interval)
{
    return new CKarikinosGenerator(a_x, a_y, a_packed, a_count, a_interval);
}

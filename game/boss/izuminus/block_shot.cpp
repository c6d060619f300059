// The block shots: the shared cube, life and boxes, the falling shot's rise, hover, aim and
// bounce, and the orbital shot's ellipse and fade-in.
#include "game/boss/izuminus/block_shot.h"

#include <algorithm>
#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/boss/common/cell.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/stage.h"
#include "platform/gpu/device.h"

namespace {

// Tested in OnDamaged: a hit with this bit skips the life comparison, so even damage 1 ends a shot
// that still has 5 life.
constexpr int32_t kHitInstantKill = 0x1;

// Yields 0 to a_n - 1. Without a stage generator the result is 0, which each caller must be able
// to live with.
int32_t stage_int(int32_t a_n)
{
    return g_stageRand ? qrand_int(g_stageRand, a_n) : 0;
}

// The part of the cell target the last shot's cube was drawn into (target pixels).
plat::Rect s_cubeDrawn{};

// Lays the cell target over the scene with its top-left at (-320, -240). The target was cleared
// to transparent black, which leaves the scene as it is under this blending, so only the part the
// cube may have been drawn into (one texel wider for the filtering) is laid over; all of it when
// the target could not be drawn into.
void composite(QTexRenderTarget* a_target, const plat::Rect& a_drawn)
{
    if (!a_target->m_d3dtex) {
        a_target->draw(-320, -240);
        return;
    }
    const plat::Rect whole{0, 0, a_target->getwidth(), a_target->getheight()};
    const plat::Rect wide{a_drawn.left - 1, a_drawn.top - 1, a_drawn.right + 1, a_drawn.bottom + 1};
    // Widening by a texel can step outside the target, so the result is cut back: a reach of 0 to
    // 100 becomes -1 to 101, then 0 to 101.
    const plat::Rect r = plat::intersect(wide, whole);
    // a_drawn is tested itself because widening hides emptiness: an empty {0, 0, 0, 0} grows to
    // {-1, -1, 1, 1} and is cut to a one-texel rectangle that is not empty.
    if (plat::is_empty(a_drawn) || plat::is_empty(r))
        return;
    // Both rectangles have the same size, and the shift puts texel (320, 240), where Draw centres
    // the cube, on the shot's origin.
    a_target->drawrect(QRect{r.left - 320, r.top - 240, r.right - 320, r.bottom - 240},
                       QRect{r.left, r.top, r.right, r.bottom});
}

} // namespace

// ---- the shared cube -----------------------------------------------------------------------------

CIzuminusBlockShot_::CIzuminusBlockShot_(float a_x, float a_y)
{
    m_angleX = qrand_float() * 3.14159f;
    m_angleY = qrand_float() * 3.14159f;
    m_angleZ = qrand_float() * 3.14159f;
    m_pos = {a_x, a_y};
    m_maxLife = 5;
    m_life = 5;
    // The shot counts itself as a user of the cell renderer before it reads the shared target, and
    // then takes a reference of its own; the destructor undoes the two in reverse order.
    tslCell_AddUser();
    m_target = g_cellShared.m_target;
    if (m_target)
        m_target->addref();
    m_hitStop = 0;
}

CIzuminusBlockShot_::~CIzuminusBlockShot_()
{
    qref_release(m_target);
    tslCell_DropUser();
}

// The angles are never wrapped, which the rotations don't mind. At 0.08 radians a call, the x
// angle needs about 79 calls for a full turn.
void CIzuminusBlockShot_::Spin()
{
    m_angleX += 0.08f;
    m_angleY += 0.06f;
    m_angleZ += 0.04f;
}

void CIzuminusBlockShot_::Draw()
{
    if (!g_qvideo || !g_world_stack || !m_target)
        return;
    // A target whose surface cannot be got is reported by the push, which still keeps the stack
    // balanced: the cube then lands in the current target and the pop below stays right.
    qvideo_push_rendertarget(m_target);
    qvideo_push_transform();
    qvideo_set_screen(qvideo_get_target_width(), qvideo_get_target_height());
    // Moves the origin to (320, 240) in the target; composite's offset of (-320, -240) must stay
    // its exact opposite, or the cube shifts away from the shot's position.
    qvideo_translate(320.0f, 240.0f, 0.0f);
    // The rectangle is one variable for all block shots and DrawCube only ever enlarges it, so it
    // is emptied first; otherwise the area of an earlier shot would be laid over too.
    s_cubeDrawn = plat::Rect{};
    DrawCube();
    qvideo_pop_transform();
    qvideo_pop_rendertarget();

    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The fade is applied here, while the target is laid over, and not to the cube, which is lit
    // in full white. An m_alpha of 128 gives 0x80FFFFFF.
    g_color = (static_cast<uint32_t>(m_alpha & 0xFF) << 24) | 0xFFFFFFu;
    g_specular = 0;
    g_qvideo->setblend(1);
    composite(m_target, s_cubeDrawn);
    qvideo_pop_world();
}

void CIzuminusBlockShot_::DrawCube()
{
    qvideo_push_transform();
    qvideo_translate(0.0f, 0.0f, 1000.0f);
    qvideo_scale(0.8f, 0.8f, 1.0f);
    qvideo_rotate_x(m_angleX);
    qvideo_rotate_y(m_angleY);
    qvideo_rotate_z(m_angleZ);
    tslCell_BeginRender();
    if (g_qvideo)
        g_qvideo->settexture(g_cellShared.m_glow[2]);
    if (g_cellShared.m_mesh) {
        tslCell_SetLightColor(0xFFFFFFFFu);
        tslCell_DrawMesh();
        // The statistics belong to the latest draw, so they are read right after the mesh and only
        // if there was a mesh to draw; otherwise they would describe some earlier drawing.
        if (g_qvideo && g_cellShared.m_mesh->m_mesh) {
            const plat::RasterStats& stats = g_qvideo->m_device->last_draw_stats();
            s_cubeDrawn = plat::unite(s_cubeDrawn, plat::unite(stats.reach, stats.quad));
        }
    }
    tslCell_EndRender();
    qvideo_pop_transform();
}

int32_t CIzuminusBlockShot_::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // A non-zero parameter 11 removes only this box: an invincible shot cannot be damaged but
        // can still hit.
        if (!m_damageBox || GetParam(11) != 0.0f)
            return 0;
        box = {-16, -16, 16, 16};
        break;
    case TSL_BOX_ATTACK:
        if (!m_attackBox)
            return 0;
        box = {-8, -8, 8, 8};
        break;
    case TSL_BOX_BODY:
        if (!m_bodyBox)
            return 0;
        box = {-8, -8, 8, 8};
        break;
    default: return 0;
    }
    // a_rect may be null when the caller only wants to know whether the box is there.
    if (a_rect)
        *a_rect = box;
    return 1;
}

void CIzuminusBlockShot_::OnAttackHit(tslHitRecord* a_hit)
{
    // The caller's record is overwritten, so whatever damage and attributes it came with are lost,
    // and this happens before the spark is spawned from it.
    a_hit->damage = 2;
    a_hit->attributes = 0;
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    Kill();
}

void CIzuminusBlockShot_::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
    QVec2 point = m_pos;
    if (a_count > 0 && a_lines) {
        const QMapLine& line = a_lines[0];
        QVec2 crossing;
        float param = 0.0f;
        // Tests the path of this frame, from m_pos to m_pos + m_vel, against the first line only.
        // If they don't cross, point keeps the shot's own position.
        if (qmath_segment_intersect(m_pos, QVec2{m_pos.x + m_vel.x, m_pos.y + m_vel.y},
                                    QVec2{static_cast<float>(line.x1), static_cast<float>(line.y1)},
                                    QVec2{static_cast<float>(line.x2), static_cast<float>(line.y2)}, &crossing, &param))
            point = crossing;
    }
    tslShot_CreateDisappearEffect(point.x, point.y);
    Kill();
}

bool CIzuminusBlockShot_::OnDamaged(tslHitRecord* a_hit)
{
    // A shot already spent refuses the hit before any spark, sound or gem, so two hits in one
    // frame cannot leave two gems.
    if (m_life < 1)
        return false;
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
    // The comparison is strict: with 5 life, damage 4 leaves 1, while damage 5 falls through to
    // the ending below.
    if (!(a_hit->attributes & kHitInstantKill) && a_hit->damage < m_life) {
        m_life -= a_hit->damage;
        return true;
    }
    // An 80 in 100 chance, rolled only by the hit that ends the shot; a hit it survives takes no
    // number from the stage generator. Moving the roll would change every later draw.
    if (stage_int(100) < 80) {
        if (tslCGemItem* gem = tslGemItem_Create(m_pos.x, m_pos.y, false)) {
            gem->m_vel.x = tslRand_Range(-1.0f, 1.0f);
            tslChara_Queue(gem);
        }
    }
    m_life = 0;
    Kill();
    return true;
}

// ---- the falling shot ----------------------------------------------------------------------------

CIzuminusFallingBlockShot::CIzuminusFallingBlockShot(float a_x, float a_y, float a_rise, float a_wobble,
                                                     int32_t a_delay)
    : CIzuminusBlockShot_(a_x, a_y),
      m_wobble(a_wobble),
      m_counter(a_delay)
{
    m_type = 17;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_BLOCKSHOT_SHOT_FLAG | TSL_CHARA_DAMAGEABLE;
    m_bodyBox = 1;
    // The tweens run from m_current, so it is set before each start. The goal is an absolute
    // height: from y 300 with a rise of -160 the shot ends at 140. The fade is 20 steps shorter,
    // so the shot is opaque before it stops rising.
    m_rise.m_current = a_y;
    m_rise.start_decel(a_y + a_rise, 60);
    m_fade.m_current = 0;
    m_fade.start(255, 40);
}

void CIzuminusFallingBlockShot::Step()
{
    int32_t before = 0;
    // Repeats while the state changes, so a transition costs no frame: with no delay, the first
    // call passes through 0 and 1 and already rises in 2. Spin runs once per pass, three times in
    // that call.
    do {
        before = m_state;
        Spin();
        RunState();
    } while (m_state != before);
}

void CIzuminusFallingBlockShot::RunState()
{
    switch (m_state) {
    case 0:
        // The frame that finds the counter at 0 moves on, so a delay of 3 waits three frames and
        // starts the rise in the fourth.
        if (m_counter > 0)
            --m_counter;
        else
            m_state = 1;
        break;
    case 1: m_state = 2; break;
    case 2:
        m_fade.step();
        m_alpha = m_fade.m_current;
        if (m_rise.step())
            m_pos.y = m_rise.m_current;
        else
            m_state = 3;
        break;
    case 3:
        m_damageBox = 1;
        m_attackBox = 1;
        // The delay's counter is reused for the hover. State 4 runs in the same call and already
        // takes it to 59.
        m_counter = 60;
        m_state = 4;
        break;
    case 4:
        if (m_wobble != 0.0f) {
            // t falls from 6.0 to 0 in steps of 0.1, just short of a full turn. The factor 0.1
            // below matches that step, so the moves add up to an ellipse with half-axes 40 and 10.
            const float t = static_cast<float>(m_counter) * 0.1f;
            m_pos.x += std::cos(t) * 40.0f * 0.1f;
            m_pos.y += std::sin(t) * 10.0f * 0.1f;
        }
        if (m_counter > 0)
            --m_counter;
        else
            m_state = 5;
        break;
    case 5: {
        // Set only now, as the flight begins; the constructor leaves it out, unlike the orbital
        // shot's.
        m_flags |= TSL_CHARA_TERRAIN;
        // Without a player the shot aims from its own position, which makes side -1 and dy 0: it
        // flies straight left.
        const QVec2 player = g_player ? g_player->m_pos : m_pos;
        const float side = m_pos.x <= player.x ? -1.0f : 1.0f;
        const int32_t r = stage_int(131);
        // Aims 120 to 250 pixels from the player, on the shot's side. For a shot at (400, 100), a
        // player at (100, 400) and r 30, the point is (250, 400) and the velocity about (-3.58,
        // 7.16).
        const float dx = player.x + side * static_cast<float>(120 + r) - m_pos.x;
        const float dy = player.y - m_pos.y;
        // The floor of 1 prevents a division by zero for a shot already on its aim point, which
        // then gets velocity 0.
        const float distance = std::max(std::sqrt(dx * dx + dy * dy), 1.0f);
        m_vel = {dx / distance * 8.0f, dy / distance * 8.0f};
        m_state = 6;
        break;
    }
    // State 6 lands here and keeps its velocity; leaving the state unchanged also ends the loop in
    // Step.
    default: break;
    }
}

void CIzuminusFallingBlockShot::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
    if (!m_bouncePending) {
        CIzuminusBlockShot_::OnTerrainCollision(a_lines, a_count);
        return;
    }
    // A shot falling straight down has sign 0 and leaves with the jitter alone. The upward speed
    // is 8 or 7, which the 0.1 acceleration uses up in 80 or 70 frames.
    const float sign = m_vel.x > 0.0f ? 1.0f : (m_vel.x < 0.0f ? -1.0f : 0.0f);
    m_vel.x = sign * 3.0f + tslRand_Range(-0.2f, 0.2f);
    m_vel.y = -8.0f + static_cast<float>(stage_int(2));
    m_acc.y = 0.1f;
    m_bouncePending = 0;
}

CIzuminusFallingBlockShot* CIzuminusFallingBlockShot_Create(float a_x, float a_y)
{
    return new CIzuminusFallingBlockShot(a_x, a_y, -160.0f, 1.0f, 0);
}

// ---- the orbital shot ----------------------------------------------------------------------------

CIzuminusOrbitalBlockShot::CIzuminusOrbitalBlockShot(tslCChara* a_parent, float a_start)
    : CIzuminusBlockShot_(a_parent ? a_parent->m_pos.x : 0.0f, a_parent ? a_parent->m_pos.y : 0.0f),
      m_parentId(a_parent ? a_parent->m_id : 0),
      m_phase(a_start * 6.28318f)
{
    m_type = 17;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_TERRAIN | TSL_BLOCKSHOT_SHOT_FLAG | TSL_CHARA_DAMAGEABLE;
}

void CIzuminusOrbitalBlockShot::Step()
{
    // The parent is looked up by id: one the manager has deleted ends the shot as a killed one does.
    tslCChara* parent = m_parentId != 0 ? tslChara_FindById(m_parentId) : nullptr;
    // A shot made without a parent has id 0 and so ends in its first step.
    if (!parent || (parent->m_flags & TSL_CHARA_KILLED)) {
        Kill();
        return;
    }
    Spin();
    // m_phase grows without limit, so a copy is brought into the range -pi to pi for the test
    // below: 4.712 becomes -1.571.
    float wrapped = std::fmod(m_phase, 6.28318f);
    if (wrapped > 3.14159f)
        wrapped -= 6.28318f;
    else if (wrapped <= -3.14159f)
        wrapped += 6.28318f;
    // The fast arc runs from -0.6 pi to 0.8 pi and takes about 73 steps; the slow rest, on the
    // left, takes about 94.
    m_phase += (wrapped >= -1.8849541f && wrapped <= 2.513272f) ? 0.06f : 0.02f;
    const float tx = parent->GetParam(TSL_BLOCKSHOT_PARAM_CORE_X) + std::cos(m_phase) * 60.0f;
    const float ty = parent->GetParam(TSL_BLOCKSHOT_PARAM_CORE_Y) + std::sin(m_phase) * 30.0f;
    // The counter serves twice: 120 steps unseen, then 30 of fading. The boxes come on one step
    // after the alpha reaches 255.
    if (m_fadeMode == 0) {
        --m_counter;
        if (m_counter < 1) {
            m_counter = 30;
            m_fadeMode = 1;
        }
    } else if (m_counter > 0) {
        --m_counter;
        m_alpha = 255 - m_counter * 255 / 30;
    } else {
        m_alpha = 255;
        m_damageBox = 1;
        m_attackBox = 1;
    }
    // The whole way to the ellipse point goes into the velocity and m_pos is left alone, so the
    // terrain handler can trace this frame's path.
    m_vel = {tx - m_pos.x, ty - m_pos.y};
}

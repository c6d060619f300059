// The enemy's frame: its state machine, the steering of the visible position towards the base
// position, the trigger and auto-delete tests, and the default body drawing.
#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/anim/ani.h"
#include "engine/app/random.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_value.h"
#include "game/enemy/enemy.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"

namespace {

// The view rectangle of the current camera in world coordinates; false without a camera.
bool view_rect(QRect* a_out)
{
    const tslCCamera* camera = tslCamera_Current();
    // Without a camera the rectangle is left unset, so callers test the result before reading it.
    if (!camera)
        return false;
    *a_out = tslCamera_GetViewRectOf(camera);
    return true;
}

bool inside(const QRect& a_rect, int32_t a_margin, float a_x, float a_y)
{
    // The left and top edges count as inside, the right and bottom ones do not. A negative margin
    // shrinks the rectangle: -32 on a view 640 wide accepts 32 up to but not including 608.
    return a_x >= static_cast<float>(a_rect.left - a_margin) && a_x < static_cast<float>(a_rect.right + a_margin)
           && a_y >= static_cast<float>(a_rect.top - a_margin) && a_y < static_cast<float>(a_rect.bottom + a_margin);
}

// The upper bound first, then the lower, so a reversed pair gives the lower bound.
float clamp_low_wins(float a_value, float a_low, float a_high)
{
    // With a value of 150, a low of 200 and a high of 100, the first step gives 100 and the second
    // 200.
    return std::max(std::min(a_value, a_high), a_low);
}

// A random integer in -a..a on the engine's global generator.
int32_t jitter(int32_t a_amplitude)
{
    if (a_amplitude <= 0)
        return 0;
    // The draw covers 0 to 2a, hence the + 1; taking a off centres it on 0.
    return qrand_int(&g_qrand, 2 * a_amplitude + 1) - a_amplitude;
}

} // namespace

// The order matters: the state step and the knockback move the base, the limits then hold it, and
// only the limited base is steered to. A script hold ends the frame straight after PreStep, so
// timers, states and knockback stand still.
void tslCEnemy::UpdateState()
{
    PreStep();
    if (m_flags & TSL_ENEMY_SCRIPT_HOLD)
        return;
    if (m_knockbackCooldown > 0)
        --m_knockbackCooldown;
    QRect view;
    // m_seen latches the first time the position lies in the view narrowed by 16 on the left and
    // right; until then an enemy coming from outside is not clamped into view.
    if (!m_seen && view_rect(&view)) {
        view.left += 16;
        view.right -= 16;
        const int32_t x = tslTrunc(m_pos.x);
        const int32_t y = tslTrunc(m_pos.y);
        if (x >= view.left && x < view.right && y >= view.top && y < view.bottom)
            m_seen = 1;
    }
    if (m_seen && !m_npc)
        tslEnemy_ClampIntoView(this);
    if (m_state == TSL_ENEMY_WAITING || m_state == TSL_ENEMY_ACTIVE)
        StepAutoDelete();
    if (m_state != TSL_ENEMY_PARALYSED && m_orbits)
        tslOrbitSet_Step(m_orbits.get(), this);
    StepState();
    if (ShouldAnimate())
        m_ani->step();

    // The push shrinks by a fifth each frame, so it adds up to about five times its start: 4 moves
    // the base by 4, 3.2, 2.56 and so on, about 20 in all. The cut-off below ends it at an exact
    // zero.
    m_base.x += m_knockback.x;
    m_base.y += m_knockback.y;
    m_knockback.x *= 0.8f;
    m_knockback.y *= 0.8f;
    if (std::fabs(m_knockback.x) <= 0.00001f)
        m_knockback.x = 0.0f;
    if (std::fabs(m_knockback.y) <= 0.00001f)
        m_knockback.y = 0.0f;

    if (m_flags & TSL_ENEMY_AREA_LIMITED)
        ClampBase();
    // Steering overwrites the velocity, so it is skipped where a bounce, a paralysis or the
    // cooldown must keep the one already set.
    const bool unsteered
        = m_state == TSL_ENEMY_RECOIL_BOUNCE || m_state == TSL_ENEMY_HIT_BOUNCE || m_state == TSL_ENEMY_PARALYSED;
    if (!unsteered && m_knockbackCooldown <= 0)
        SteerToBase();
}

// Each limit works on the result of the one before, so where they conflict the map's bounds win
// over the player's range, and that over the area.
void tslCEnemy::ClampBase()
{
    m_base.x = clamp_low_wins(m_base.x, static_cast<float>(m_areaRect.left), static_cast<float>(m_areaRect.right));
    m_base.y = clamp_low_wins(m_base.y, static_cast<float>(m_areaRect.top), static_cast<float>(m_areaRect.bottom));
    if (g_playerRange.left != INT32_MIN || g_playerRange.right != INT32_MAX)
        m_base.x = clamp_low_wins(m_base.x, static_cast<float>(g_playerRange.left),
                                  static_cast<float>(g_playerRange.right));
    if (const QVectorMap* world = tslStageMap_World()) {
        const QRectF& bounds = world->bounds();
        m_base.x = clamp_low_wins(m_base.x, static_cast<float>(tslFloor(bounds.left)),
                                  static_cast<float>(tslFloor(bounds.right)));
        m_base.y = clamp_low_wins(m_base.y, static_cast<float>(tslFloor(bounds.top)),
                                  static_cast<float>(tslFloor(bounds.bottom)));
    }
}

// The velocity is m_follow times the remaining distance, so it falls as the enemy nears. Floating
// shifts only the target, not the base: up to 20 across and 10 up or down at twice the rate, a
// figure of eight lasting about 314 steered frames.
void tslCEnemy::SteerToBase()
{
    QVec2 target = m_base;
    if (m_flags & TSL_ENEMY_FLOATING) {
        const float phase = static_cast<float>(m_floatPhase);
        target.x += std::cos(0.02f * phase) * 20.0f;
        target.y += std::sin(0.04f * phase) * 10.0f;
        ++m_floatPhase;
    }
    m_vel.x = (target.x - m_pos.x) * m_follow;
    m_vel.y = (target.y - m_pos.y) * m_follow;
}

// A distance of 0 or less switches its axis off; with both off the trigger fires even without a
// player.
bool tslCEnemy::IsPlayerInTrigger()
{
    const bool testX = m_triggerX > 0;
    const bool testY = m_triggerY > 0;
    if (!testX && !testY)
        return true;
    if (!g_player)
        return false;
    // The horizontal distance drops its fraction first, so 100.9 still counts as within 100; the
    // vertical one keeps it, so 50.5 is beyond 50.
    if (testX && tslTrunc(std::fabs(g_player->m_pos.x - m_pos.x)) > m_triggerX)
        return false;
    if (testY && std::fabs(g_player->m_pos.y - m_pos.y) > static_cast<float>(m_triggerY))
        return false;
    return true;
}

// Tests the base, one stage a call: 1 waits until it is 32 pixels inside the view, 2 until it is
// over 100 outside, 3 removes the enemy. Coming back once 3 is set does not cancel the removal.
void tslCEnemy::StepAutoDelete()
{
    QRect view;
    switch (m_autoDelete) {
    case 1:
        if (view_rect(&view) && inside(view, -32, m_base.x, m_base.y))
            m_autoDelete = 2;
        break;
    case 2:
        if (view_rect(&view) && !inside(view, 100, m_base.x, m_base.y))
            m_autoDelete = 3;
        break;
    case 3:
        Kill();
        break;
    default:
        break;
    }
}

void tslCEnemy::StepState()
{
    switch (m_state) {
    case TSL_ENEMY_START:
        // Entering starts in the same frame, so an enemy without an enter motion is already
        // waiting when this frame ends.
        m_state = TSL_ENEMY_ENTERING;
        StepEntering();
        break;
    case TSL_ENEMY_ENTERING:
        StepEntering();
        break;
    case TSL_ENEMY_WAITING:
        if (IsPlayerInTrigger())
            m_state = TSL_ENEMY_ACTIVE;
        break;
    case TSL_ENEMY_RECOIL:
    case TSL_ENEMY_RECOIL_BOUNCE:
        StepRecoil();
        break;
    case TSL_ENEMY_HIT:
    case TSL_ENEMY_HIT_BOUNCE:
        StepHit();
        break;
    case TSL_ENEMY_PARALYSED:
        StepParalysed();
        break;
    case TSL_ENEMY_RETURNING:
        StepReturning();
        break;
    case TSL_ENEMY_ACTIVE:
        StepActive();
        break;
    case TSL_ENEMY_DYING:
        Kill();
        break;
    default:
        break;
    }
}

void tslCEnemy::StepEntering()
{
    if (m_enterMotion) {
        // Move returns true while the motion still runs. The map clamp is set only when a motion
        // ends, not for an enemy that had none.
        if (m_enterMotion->Move(this))
            return;
        m_enterMotion.reset();
        if (m_mapClip)
            m_flags |= TSL_ENEMY_MAP_CLAMPED;
    }
    m_attackBoxOn = 1;
    m_damageBoxOn = 1;
    m_alpha = 255;
    m_state = TSL_ENEMY_WAITING;
}

// States 4 and 5: the enemy is pushed back from the restore position along the reaction.
void tslCEnemy::StepRecoil()
{
    if (BounceAtScreenEdge())
        m_state = TSL_ENEMY_RECOIL_BOUNCE;
    // The offset is added to the fixed restore position, not to the base, so it does not pile up
    // from frame to frame.
    if (m_damageBlink && tslDamageBlink_Step(m_damageBlink.get(), -1.0f)) {
        m_base.x = m_restorePos.x + static_cast<float>(m_damageBlink->offsetX.m_current);
        m_base.y = m_restorePos.y + static_cast<float>(m_damageBlink->offsetY.m_current);
        return;
    }
    m_damageBlink.reset();
    if (m_state == TSL_ENEMY_RECOIL && m_restoreLeft >= 0)
        m_state = TSL_ENEMY_RETURNING;
    else
        m_state = TSL_ENEMY_ACTIVE;
}

// States 6 and 7: the hit reaction runs; after a bounce the enemy does not return.
void tslCEnemy::StepHit()
{
    if (BounceAtScreenEdge())
        m_state = TSL_ENEMY_HIT_BOUNCE;
    if (m_damageBlink && tslDamageBlink_Step(m_damageBlink.get(), -1.0f))
        return;
    m_damageBlink.reset();
    // Paralysis is entered even with m_paralysis at 0; it then takes one frame and leads on to the
    // return.
    if (m_state == TSL_ENEMY_HIT) {
        m_vel = {0.0f, 0.0f};
        m_state = TSL_ENEMY_PARALYSED;
    } else {
        m_vel = {0.0f, 0.0f};
        m_restoreLeft = -1;
        m_state = TSL_ENEMY_ACTIVE;
    }
}

void tslCEnemy::StepParalysed()
{
    // With m_paralysis at 3 this shakes for three calls; the fourth clears the offsets, which
    // drawing would otherwise go on applying.
    if (m_paralysis > 0) {
        const QLuaPoint amplitude = qlua::getglobal_point(m_shared->state(), "paralyze_vibration");
        m_vibrationX = jitter(amplitude.x);
        m_vibrationY = jitter(amplitude.y);
        --m_paralysis;
        return;
    }
    m_vibrationX = 0;
    m_vibrationY = 0;
    m_state = m_restoreLeft < 0 ? TSL_ENEMY_ACTIVE : TSL_ENEMY_RETURNING;
}

void tslCEnemy::StepReturning()
{
    // Dividing what is left by the frames left gives equal steps: 30 over 5 moves 6, then 24 over
    // 4 moves 6 again. At 0 the base is set exactly, which drops any rounding.
    if (m_restoreLeft > 0) {
        const float frames = static_cast<float>(m_restoreLeft);
        m_base.x += (m_restorePos.x - m_base.x) / frames;
        m_base.y += (m_restorePos.y - m_base.y) / frames;
        --m_restoreLeft;
        return;
    }
    m_base = m_restorePos;
    m_state = TSL_ENEMY_ACTIVE;
}

void tslCEnemy::Draw()
{
    BeginDraw();
    DrawPage(m_ani ? m_ani->m_ani : nullptr);
    EndDraw();
}

void tslCEnemy::BeginDraw()
{
    g_specular = (m_damageBlink && m_damageBlink->alpha > 0) ? 0xFFFFFFFFu : m_flashColor;
    if (m_orbits)
        tslOrbitSet_DrawBehind(m_orbits.get(), m_vibrationX, m_vibrationY, m_alpha);
}

void tslCEnemy::EndDraw()
{
    if (m_orbits)
        tslOrbitSet_DrawInFront(m_orbits.get(), m_vibrationX, m_vibrationY, m_alpha);
}

// The page number comes from the enemy's own m_ani but the pages from a_ani, so another animation
// can be drawn in step; the range test covers one with fewer pages.
void tslCEnemy::DrawPage(QAni* a_ani)
{
    QRect view;
    if (!a_ani || !m_ani || !g_world_stack || !view_rect(&view) || !inside(view, 320, m_pos.x, m_pos.y)
        || m_ani->m_page < 0 || m_ani->m_page >= a_ani->page_count())
        return;
    QAniPage* page = a_ani->m_pages[static_cast<size_t>(m_ani->m_page)];
    if (!page)
        return;
    g_world_stack->push();
    qvideo_translate(static_cast<float>(m_vibrationX), static_cast<float>(m_vibrationY), 0.0f);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = (static_cast<uint32_t>(m_alpha & 0xFF) << 24) | 0xFFFFFFu;
    // Mirrored only if the enemy has a facing and it differs from the animation's own.
    page->draw(a_ani->m_ox, a_ani->m_oy, m_facing != 0 && m_facing != a_ani->m_facing, 0);
    qvideo_pop_world();
}

/*
 * Runs one floating enemy from its entry to its defeat. The constructor loads the script's values
 * and then overrides some of them, so its order matters. Once per frame Step advances the fade and
 * growth, runs the handler for the current state, and then steers the enemy unless a hop is under
 * way. While the state is active, a second machine in m_phase cycles through waiting, floating and
 * hopping, and terrain collisions feed it by counting bounces. Draw reads the tweens and animation
 * that Step advanced.
 */
#include "game/enemy/types/windmill.h"

#include <cmath>

#include "engine/anim/ani.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_stats.h"
#include "game/enemy/orbit.h"
#include "game/hud/effects.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr uint32_t kWindmillFlags = uint32_t{TSL_CHARA_DAMAGEABLE} | uint32_t{TSL_ENEMY_DROPS_ITEMS}
                                    | uint32_t{TSL_CHARA_TERRAIN} | uint32_t{TSL_CHARA_APPEAR_GUIDE};
constexpr int32_t kHopAction = 1;
constexpr int32_t kEnterFrames = 30;

} // namespace

CWindmill::CWindmill(float a_x, float a_y, int32_t a_packed)
    : m_packed(a_packed)
{
    QLua* params = tslEnemy_RunScript("enemy_windmill.lua");
    LoadParams(params, -1, a_x, a_y, true);
    params->release();
    m_flags |= kWindmillFlags;
    m_attackBoxOn = 0;
    m_damageBoxOn = 0;
    m_phase = kChooseWait;
    m_fade = QTweenI{};
    m_growth = QTweenF{};
    // Its life does not come from the file.
    SetParam(3, 10.0f);
    SetParam(4, 10.0f);
    // The low four bits pick the colour and the next four the action, so 0x10 is colour 0 with
    // hopping. A colour above 1 leaves m_edge null, and Draw then shows no picture.
    const int32_t color = a_packed & 0xF;
    SetParam(14, color == 0 ? 200.0f : 100.0f);
    if (color == 0 || color == 1) {
        m_edge = tslEdgeCache_Get(color == 0 ? "windmill_a.edg" : "windmill_b.edg");
        if (m_edge) {
            m_edge->m_ox = 127;
            m_edge->m_oy = 205;
        }
    }
    m_ani = QAniPlay::create(m_edge);
    m_alwaysAnimate = 1;
    m_enterMotion.reset();
    m_motion = std::make_unique<tslCFloatingEnemyMotion>();
    m_flags |= TSL_ENEMY_FLOATING;
    m_autoDelete = 0;
    m_mapClip = 1;
    m_attackRect = {-16, -16, 16, 16};
    m_damageRect = {-32, -32, 32, 32};
    m_bodyRect = {-24, -24, 24, 24};
    // A watcher already in slot 0 is kept. The 8 is the sideways distance before the ground is
    // looked up again: after 7 pixels the old ground still counts.
    if (!m_watchers.count(0))
        m_watchers[0] = std::make_unique<CAltitudeWatcher>(8);
}

CWindmill::~CWindmill()
{
    // Gives back the counted reference taken from the edge cache in the constructor.
    qref_release(m_edge);
    m_motion.reset();
}

void CWindmill::Step()
{
    // Stepped ahead of the script hold check, so fading and growing go on while a script holds the
    // enemy.
    m_fade.step();
    m_growth.step();
    ApplyKnockback();
    if (m_flags & TSL_ENEMY_SCRIPT_HOLD)
        return;
    // The knockback cooldown is never counted down, so only the first hit knocks it back.
    const tslCCamera* camera = tslCamera_Current();
    if (!m_seen && camera) {
        QRect view = tslCamera_GetViewRectOf(camera);
        view.left += 16;
        view.right -= 16;
        const int32_t x = tslTrunc(m_pos.x);
        const int32_t y = tslTrunc(m_pos.y);
        // The right bound is exclusive: in a view from 0 to 640, x from 16 to 623 counts as seen,
        // 15 and 624 do not.
        if (x >= view.left && x < view.right && y >= view.top && y < view.bottom)
            m_seen = 1;
    }
    if (m_seen)
        tslEnemy_ClampIntoView(this);
    if (m_state == TSL_ENEMY_WAITING || m_state == TSL_ENEMY_ACTIVE)
        StepAutoDelete();
    if (m_state != TSL_ENEMY_PARALYSED && m_orbits)
        tslOrbitSet_Step(m_orbits.get(), this);
    // Runs before the phase test below, so steering stops in the very frame that floating gives
    // way to a hop, and resumes in the frame the hop ends.
    StepWindmillState();
    if (ShouldAnimate())
        m_ani->step();
    // While it hops its velocity and gravity move it, not the steering.
    if (m_phase == kStartHop || m_phase == kHopping)
        return;
    m_base.x += m_knockback.x;
    m_base.y += m_knockback.y;
    // The push fades geometrically: left to these lines, a push of 10 shifts the base by 10, 8,
    // 6.4 and so on, nearing 50 in total.
    m_knockback.x *= 0.8f;
    m_knockback.y *= 0.8f;
    if (m_flags & TSL_ENEMY_AREA_LIMITED)
        ClampBase();
    if (m_state != TSL_ENEMY_PARALYSED) {
        SteerToBase();
        ApplyKnockback();
    }
}

void CWindmill::StepWindmillState()
{
    switch (m_state) {
    case TSL_ENEMY_START:
    case TSL_ENEMY_ENTERING: StepEnter(); break;
    case TSL_ENEMY_WAITING:
        if (IsPlayerInTrigger())
            m_state = TSL_ENEMY_ACTIVE;
        break;
    case TSL_ENEMY_RECOIL:
    case TSL_ENEMY_RECOIL_BOUNCE: StepRecoilBoth(); break;
    case TSL_ENEMY_HIT:
    case TSL_ENEMY_HIT_BOUNCE: StepHitBoth(); break;
    case TSL_ENEMY_PARALYSED: StepParalysed(); break;
    case TSL_ENEMY_RETURNING: StepReturning(); break;
    case TSL_ENEMY_ACTIVE: StepActive(); break;
    case TSL_ENEMY_DYING: Kill(); break;
    default: break;
    }
}

// It enters where it stands, unless that is on top of the player: then it goes at once, neither
// scored nor counted as defeated.
void CWindmill::StepEnter()
{
    m_state = TSL_ENEMY_ENTERING;
    QVec2 player;
    // Both distances must be under their limits: 49 across and 79 up removes it, while 50 across
    // or 80 up lets it enter. With no player point it enters normally.
    if (tslEnemy_PlayerPoint(&player) && std::fabs(player.x - m_pos.x) < 50.0f
        && std::fabs(player.y - m_pos.y) < 80.0f) {
        m_state = TSL_ENEMY_DYING;
        Kill();
        return;
    }
    m_fade.start(255, kEnterFrames);
    m_growth.start(1.0f, kEnterFrames);
    // Both boxes work from this first frame, while the picture still needs 30 frames to reach full
    // size and opacity.
    m_attackBoxOn = 1;
    m_damageBoxOn = 1;
    m_state = TSL_ENEMY_WAITING;
}

// States 4 and 5 alike: after the reaction it returns unless it is not to.
void CWindmill::StepRecoilBoth()
{
    if (BounceAtScreenEdge())
        m_state = TSL_ENEMY_RECOIL_BOUNCE;
    if (m_damageBlink && tslDamageBlink_Step(m_damageBlink.get(), -1.0f)) {
        // The base is worked out afresh from the restore position, so the offsets do not pile up
        // from frame to frame.
        m_base.x = m_restorePos.x + static_cast<float>(m_damageBlink->offsetX.m_current);
        m_base.y = m_restorePos.y + static_cast<float>(m_damageBlink->offsetY.m_current);
        return;
    }
    m_damageBlink.reset();
    // Zero still means returning; a negative value skips the return.
    m_state = m_restoreLeft < 0 ? TSL_ENEMY_ACTIVE : TSL_ENEMY_RETURNING;
}

// States 6 and 7 alike: after the reaction it stops and is paralysed.
void CWindmill::StepHitBoth()
{
    if (BounceAtScreenEdge())
        m_state = TSL_ENEMY_HIT_BOUNCE;
    if (m_damageBlink && tslDamageBlink_Step(m_damageBlink.get(), -1.0f))
        return;
    m_damageBlink.reset();
    m_vel = {0.0f, 0.0f};
    m_state = TSL_ENEMY_PARALYSED;
}

void CWindmill::StepActive()
{
    switch (m_phase) {
    case kChooseWait:
        // The draw gives 0, 1 or 2, hence 180, 240 or 300 frames. It comes from the stage
        // generator, so the same stage seed repeats the same waits.
        m_timer = (3 + tslStageRand_Int(3)) * 60;
        m_phase = kFloat;
        break;
    case kFloat:
        StepMotionNearPlayer();
        if (--m_timer <= 0)
            m_phase = ((m_packed >> 4) & 0xF) == kHopAction ? kStartHop : kChooseWait;
        break;
    case kStartHop:
        // Level with the player, or with no player, it sets off to the right.
        m_vel.x = (g_player && m_pos.x > g_player->m_pos.x) ? -1.0f : 1.0f;
        m_bouncesLeft = 2;
        m_vel.y = 0.0f;
        m_acc.y = 0.2f;
        m_phase = kHopping;
        break;
    case kHopping:
        m_acc.y = 0.2f;
        // The hop ends at the top of the rise after the second landing, not on the ground: from
        // -10, gravity of 0.2 needs about 50 frames to bring the speed to zero.
        if (m_vel.y >= 0.0f && m_bouncesLeft <= 0) {
            m_vel = {0.0f, 0.0f};
            m_acc = {0.0f, 0.0f};
            m_phase = kChooseWait;
        }
        break;
    default: break;
    }
}

void CWindmill::OnTerrainCollision(const QMapLine*, int32_t)
{
    // Counts a landing only while falling. The upward speed set here keeps further contacts during
    // the rise from using up another bounce.
    if (m_vel.y > 0.0f && (m_phase == kStartHop || m_phase == kHopping)) {
        --m_bouncesLeft;
        m_vel.y = -10.0f;
    }
}

void CWindmill::SpawnDefeatEffects(const QVec2* a_velocity)
{
    if (m_orbits && !m_orbits->m_satellites.empty())
        m_orbits->Release(this, m_pos, a_velocity);
    if (m_deadEffect == 2)
        CBossDeadEffect_Create(m_pos.x, m_pos.y);
}

void CWindmill::Draw()
{
    g_specular = (m_damageBlink && m_damageBlink->alpha > 0) ? 0xFFFFFFFFu : m_flashColor;
    g_world_stack->push();
    qvideo_translate(static_cast<float>(m_vibrationX), static_cast<float>(m_vibrationY), 0.0f);
    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_scale(m_growth.m_current, m_growth.m_current, 1.0f);
    // The fade fills the top byte over plain white: a fade of 128 gives 0x80FFFFFF.
    g_color = (static_cast<uint32_t>(m_fade.m_current & 0xFF) << 24) | 0xFFFFFFu;
    if (m_edge && m_ani->m_page >= 0 && m_ani->m_page < m_edge->page_count()) {
        if (QAniPage* page = m_edge->m_pages[static_cast<size_t>(m_ani->m_page)])
            page->draw(m_edge->m_ox, m_edge->m_oy, m_edge->m_facing != 1, 0);
    }
    // Two pops match the two pushes above; they must stay paired, or later drawing would inherit
    // this enemy's offset and scale.
    qvideo_pop_world();
    qvideo_pop_world();
}

tslCChara* CWindmill_Create(float a_x, float a_y, int32_t a_packed)
{
    return new CWindmill(a_x, a_y, a_packed);
}

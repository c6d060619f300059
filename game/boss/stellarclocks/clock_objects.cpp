// The cogs, photospheres and debris of the Stellar clocks fight.
#include "game/boss/stellarclocks/clock_objects.h"

#include <cmath>
#include <new>

#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/stellarclocks/clock_sprites.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/sound.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/stage/camera.h"

namespace {

// Gives the fight's loose objects their movement, hit boxes, reactions to hits and drawing. Cogs
// fly with a fading trail until their timer ends, they leave the view or a player shot breaks
// them. A photosphere has two stages: Prepare starts its growth and spin, then Launch turns the
// orbit angle reached so far into a velocity and a lifetime. Arm pieces are thrown up at random,
// shed puffs and fade. The drawings share the global colour, specular and blend mode, so each sets
// all three before drawing a sprite.
constexpr int32_t kPlayerShotType = 3;
constexpr int32_t kCogLayer = 13;
constexpr int32_t kDeathEffectAnim = 2; // its page 5 the photosphere's dark ring
constexpr int32_t kGlowAnim = 8;        // its page 1 the glows

bool on_screen(const tslCChara* a_chara, float a_margin)
{
    return tslCamera_IsOnScreen(tslCamera_Current(), a_chara->m_pos.x, a_chara->m_pos.y, a_margin, a_margin);
}

void set_blend(int32_t a_mode)
{
    if (g_qvideo)
        g_qvideo->setblend(a_mode);
}

uint32_t white(int32_t a_alpha)
{
    // Only the low eight bits of the alpha are kept, so 0x50 gives 0x50FFFFFF, but 256 would wrap
    // round to fully transparent.
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
}

void push_world()
{
    g_world_stack->push();
}

// Writes the box when the caller gave a rectangle; the collision passes ask without one.
void set_box(QRect* a_rect, int32_t a_half_w, int32_t a_half_h)
{
    // The box is centred on the object and takes half sizes: 36 and 36 make a box 72 wide and 72
    // high.
    if (a_rect)
        *a_rect = QRect{-a_half_w, -a_half_h, a_half_w, a_half_h};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CCog

CCog::CCog()
{
    m_flags |= 0x80400002u;
    m_type = 17;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_maxLife = 1;
    m_life = 1;
    m_acc = QVec2{0.0f, 0.1f};
}

void CCog::Step()
{
    if (m_trailReset != 0) {
        // Filling the whole trail with the present position keeps the first drawings from
        // stretching back to stale points.
        for (int32_t i = 0; i < TrailLength; ++i) {
            m_trailX[i] = m_pos.x;
            m_trailY[i] = m_pos.y;
        }
        m_trailReset = 0;
    } else {
        // Runs from the oldest entry down, so each one is copied before it is overwritten. Going
        // upwards would spread entry 0 over the whole trail.
        for (int32_t i = TrailLength - 1; i > 0; --i) {
            m_trailX[i] = m_trailX[i - 1];
            m_trailY[i] = m_trailY[i - 1];
        }
        m_trailX[0] = m_pos.x;
        m_trailY[0] = m_pos.y;
    }
    m_spin += 0.1f;
    if (!on_screen(this, 80.0f)) {
        Kill();
        // Leaves at once so that the timer below cannot call Kill a second time in the same Step.
        return;
    }
    if (m_lifeTimer > 0)
        --m_lifeTimer;
    // Tested after the countdown: a timer of 1 ends the cog in this Step, and so does one that was
    // never set above 0.
    if (m_lifeTimer <= 0)
        Kill();
}

void CCog::Draw()
{
    if (!g_world_stack)
        return;
    // The specular colour is global and CArmEffect::Draw leaves it grey, so it has to be cleared
    // here.
    g_specular = 0;
    // Draws every second trail entry from the oldest to the newest, so the opaque cog at entry 0
    // lies over its four faint copies. Index 8 is read, so TrailLength must be at least 9.
    for (int32_t i = 8; i >= 0; i -= 2) {
        push_world();
        qvideo_translate(m_trailX[i] - m_pos.x, m_trailY[i] - m_pos.y, 0.0f);
        qvideo_scale(2.2f, 2.2f, 1.0f);
        qvideo_rotate_axis(0.0f, 0.0f, 1.0f, m_spin);
        g_color = white(i == 0 ? 255 : 0x50);
        set_blend(1);
        tslClockSprite_Draw(tslClockSprite_FacePage, kCogLayer);
        qvideo_pop_world();
    }
}

int32_t CCog::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_life < 1 || a_index != 0)
        return 0;
    // The box that takes damage is wider than the one that deals it, 36 against 16 to each side,
    // so a shot connects well before the cog hurts by touch.
    if (a_kind == TSL_BOX_DAMAGE) {
        set_box(a_rect, 36, 36);
        return 1;
    }
    if (a_kind == TSL_BOX_ATTACK) {
        set_box(a_rect, 16, 16);
        return 1;
    }
    return 0;
}

void CCog::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

bool CCog::OnDamaged(tslHitRecord* a_hit)
{
    // Only player shots break a cog; any other hit meets its box and does nothing.
    if (!a_hit->attacker || a_hit->attacker->m_type != kPlayerShotType)
        return true;
    if (m_life > 1) {
        --m_life;
        return true;
    }
    tslSound_Play(1, "@SeStellarClocksDestroyCog");
    // The burst drifts on at a fifth of the hit's vector: a hit of (10, -5) sends it off at (2,
    // -1).
    tslChara_Queue(tslDeadEffect_Create(m_pos.x, m_pos.y, a_hit->vector.x * 0.2f, a_hit->vector.y * 0.2f));
    Kill();
    return true;
}

// ---------------------------------------------------------------------------------------------
// CPhotosphere

CPhotosphere::CPhotosphere()
{
    m_flags |= 0x4002u;
    m_type = 5;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 22;
    m_maxLife = 3;
    m_life = 3;
}

void CPhotosphere::Prepare()
{
    // Growth and spin reach their full values together after 90 Steps. Step advances the growth
    // only until the launch, so an early Launch freezes the size reached so far.
    m_growth.start(1.0f, 90);
    m_spin.start(-0.06f, 90);
}

void CPhotosphere::Launch(int32_t a_direction, int32_t a_parity)
{
    // A quarter turn behind the orbit angle, which is the direction along the circle rather than
    // out from it. An orbit angle of 1.570795 gives d = 0, and with direction 1 a velocity of (10,
    // 0).
    const float d = m_orbitAngle - 1.5707950f;
    m_vel.x = std::cos(d) * 10.0f * static_cast<float>(a_direction);
    // Even parity gives a flat throw and odd parity a steep one; a_direction mirrors the
    // horizontal part alone.
    m_vel.y = std::sin(d) * ((a_parity % 2 == 0) ? 4.0f : 14.0f);
    m_lifeTimer = 360;
    m_thrown = 1;
    m_acc = QVec2{0.0f, 0.1f};
}

void CPhotosphere::Step()
{
    // Uses the spin before stepping it, so the first Step after Prepare still turns at the old
    // rate. The angle goes on changing after the launch, but the velocity was fixed by then.
    m_orbitAngle += m_spin.m_current;
    m_spin.step();
    if (m_thrown == 0) {
        m_growth.step();
        return;
    }
    // The timer is tested before it is lowered, so the 360 set by Launch lasts 360 Steps and the
    // next one kills.
    if (on_screen(this, 80.0f) && m_lifeTimer > 0)
        --m_lifeTimer;
    else
        Kill();
}

void CPhotosphere::Draw()
{
    if (!g_world_stack)
        return;
    // Used as a percentage on both sprites: 100 draws the sizes worked out below as they are, 50
    // halves them.
    const float p = GetParam(2);
    const float g = m_growth.m_current;
    g_specular = 0;

    push_world();
    g_color = white(static_cast<int32_t>(std::lround(qmath_map_range_f(g, 0.0f, 1.0f, 0.0f, 120.0f))));
    // The dark ring closes in and grows denser while the glow swells. With p at 100 and g at 0.5
    // the ring is at scale 1.8 with alpha 60 and the glow at 1.2; at g = 1 the ring has shrunk to
    // nothing and the glow stands at 2.4.
    const float ring = qmath_map_range_f(g, 0.0f, 1.0f, 3.0f, 0.0f) * 1.2f * p / 100.0f;
    qvideo_scale(ring, ring, 1.0f);
    set_blend(4);
    tslClockSprite_DrawShared(kDeathEffectAnim, 5, 0);
    qvideo_pop_world();

    push_world();
    const float core = qmath_map_range_f(g, 0.0f, 1.0f, 0.0f, 2.0f) * 1.2f * p / 100.0f;
    qvideo_scale(core, core, 1.0f);
    g_color = 0x78FFFFFFu;
    set_blend(4);
    tslClockSprite_DrawShared(kGlowAnim, 1, 0);
    qvideo_pop_world();
}

int32_t CPhotosphere::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // Offers an attack box alone, and withholds it during hit stop, so a photosphere that was just
    // struck does no harm for those frames.
    if (m_hitStop >= 1 || m_life <= 0 || a_kind != TSL_BOX_ATTACK || a_index != 0)
        return 0;
    set_box(a_rect, 24, 36);
    return 1;
}

void CPhotosphere::OnAttackHit(tslHitRecord* a_hit)
{
    tslEnemyBody_OnAttackHit(a_hit);
}

void CPhotosphere::OnTerrainCollision(const QMapLine*, int32_t)
{
    // Both parts are reversed whatever the slope of the line, so it goes back the way it came:
    // (10, -4) becomes (-10, 4).
    m_vel.x = -m_vel.x;
    m_vel.y = -m_vel.y;
}

bool CPhotosphere::OnDamaged(tslHitRecord*)
{
    // With 3 life, the first two hits cost one each and the third kills.
    if (m_life > 1) {
        --m_life;
        m_hitStop = 8;
    } else {
        m_hitStop = 4;
        Kill();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// CArmEffect

CArmEffect::CArmEffect(float a_x, float a_y, int32_t a_kind, int32_t a_piece)
{
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = 36;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 21;
    m_pos = QVec2{a_x, a_y};
    // The kind is also the sprite page drawn later and sets the range of the piece, so it must be
    // known first. Kind 1 with piece 7 becomes piece 2, as that page's pieces run from 0 to 4.
    m_kindIndex = a_kind % 2;
    m_piece = a_piece % (m_kindIndex == 0 ? 14 : 5);
    // Both draws from the play generator, the direction first.
    const float u = tslRand_Float();
    const float v = tslRand_Float();
    m_vel = QVec2{u * 8.0f - 4.0f, -8.0f};
    m_spin = v * 0.4f - 0.2f;
    m_acc = QVec2{0.0f, 0.2f};
    // Sets the value that the fade starts from; start then takes it down to 0 over 120 frames.
    m_alpha.m_current = 255;
    m_alpha.start(0, 120);
}

void CArmEffect::Step()
{
    // Killed off the view, the piece still finishes this Step.
    if (!on_screen(this, 200.0f))
        Kill();
    m_alpha.step();
    m_angle += m_spin;
    // Puffs come on the first Step and every fourth after it, moving against the piece at 0.3 of
    // its speed, and stop once it has almost faded. The fade itself does not end the piece;
    // leaving the view does.
    if (m_alpha.m_current > 10 && m_counter % 4 == 0)
        tslChara_Queue(tslDeadEffect_Create(m_pos.x, m_pos.y, -m_vel.x * 0.3f, -m_vel.y * 0.3f));
    ++m_counter;
}

void CArmEffect::Draw()
{
    if (!g_world_stack)
        return;
    push_world();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = white(m_alpha.m_current);
    g_specular = 0xFF787878u;
    set_blend(1);
    qvideo_rotate_z(m_angle);
    tslClockSprite_Draw(m_kindIndex, m_piece);
    qvideo_pop_world();
}

CArmEffect* CArmEffect_Create(float a_x, float a_y, int32_t a_kind, int32_t a_piece)
{
    // Without a manager the queue releases the piece at once: nothing is left to hand back.
    if (!g_charaManager)
        return nullptr;
    // The queue takes the piece over, so the caller may use the returned pointer but must not
    // delete it.
    CArmEffect* piece = new (std::nothrow) CArmEffect(a_x, a_y, a_kind, a_piece);
    tslChara_Queue(piece);
    return piece;
}

// The enemies' motions. Each Move is one frame; the cycles run their phases off one timer that
// counts down while above 0, the phase changing in the frame after it has run out. Their random
// choices decide play (waits, noises, shot spreads, targets), so they draw from the stage's play
// generator, which a replayed demo seeds alike.
#include "game/enemy/enemy_motion.h"

#include <cmath>

#include "engine/anim/ani.h"
#include "engine/coll/vectormap.h"
#include "game/enemy/enemy_shot.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr float kDegToRad = 3.14159f / 180.0f;

int32_t random(int32_t a_n)
{
    return tslStageRand_Int(a_n);
}

// Counts the timer down; false once it has run out (it then stays at 0).
bool timer_runs(int32_t* a_timer)
{
    if (*a_timer <= 0)
        return false;
    --*a_timer;
    return true;
}

// The player's position minus the enemy's base position.
QVec2 to_player(const tslCEnemy* a_enemy)
{
    return {g_player->m_pos.x - a_enemy->m_base.x, g_player->m_pos.y - a_enemy->m_base.y};
}

QVec2 player_point0()
{
    QVec2 p;
    tslEnemy_PlayerPoint(&p);
    return p;
}

float length(const QVec2& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y);
}

// Moves the base by a_scale along the direction of d; no move when d is zero, which has none.
void move_along(tslCEnemy* a_enemy, const QVec2& a_d, float a_scale)
{
    const float len = length(a_d);
    if (len == 0.0f)
        return;
    a_enemy->m_base.x += a_scale * a_d.x / len;
    a_enemy->m_base.y += a_scale * a_d.y / len;
}

void move_by(tslCEnemy* a_enemy, const QVec2& a_d, float a_scale)
{
    a_enemy->m_base.x += a_scale * a_d.x;
    a_enemy->m_base.y += a_scale * a_d.y;
}

// The three floating cycles differ in how they approach and back off, and in the rotating one's
// extra step and short second rest.
struct FloatingStyle {
    float approach;
    bool approachUnit; // along the direction (else a share of d)
    float retreat;
    bool retreatUnit;
    bool rotating;
};

void step_floating(tslCEnemy* a_enemy, int32_t* a_phase, int32_t* a_timer, int32_t a_angle,
                   const FloatingStyle& a_style)
{
    const QVec2 d = to_player(a_enemy);
    switch (*a_phase) {
    case 0:
        *a_timer = 30 + random(31);
        *a_phase = 1;
        break;
    case 1: // rest
        if (timer_runs(a_timer))
            break;
        *a_timer = 30 + random(91);
        *a_phase = 2;
        if (a_style.rotating) {
            const float angle = static_cast<float>(a_angle) * kDegToRad;
            a_enemy->m_base.x += 10.0f * std::cos(angle);
            a_enemy->m_base.y += 2.0f * std::sin(angle);
        }
        break;
    case 2: // approach
        if (timer_runs(a_timer)) {
            if (length(d) > 160.0f) {
                if (a_style.approachUnit)
                    move_along(a_enemy, d, a_style.approach);
                else
                    move_by(a_enemy, d, a_style.approach);
            }
            break;
        }
        *a_timer = 60 + random(121);
        *a_phase = 3;
        break;
    case 3: // rest; a single frame when rotating
        if (!a_style.rotating && timer_runs(a_timer))
            break;
        *a_timer = 60 + random(61);
        *a_phase = 4;
        break;
    case 4: // retreat
        if (timer_runs(a_timer)) {
            if (a_style.retreatUnit)
                move_along(a_enemy, d, -a_style.retreat);
            else
                move_by(a_enemy, d, -a_style.retreat);
            break;
        }
        *a_timer = 60 + random(61);
        *a_phase = 1;
        break;
    default: break;
    }
    tslEnemyMotion_KeepAboveGround(a_enemy);
}

// The loop section of the enemy's animation at its current page, -1 for none.
int32_t loop_index(const tslCEnemy* a_enemy)
{
    return a_enemy->m_ani ? a_enemy->m_ani->get_loop_index() : -1;
}

// Puts the animation on the first (or last) page of a loop section, playing in the direction,
// and leaves the section.
void leave_section(tslCEnemy* a_enemy, int32_t a_section, bool a_backward)
{
    QAniPlay* play = a_enemy->m_ani;
    if (!play || !play->m_ani || a_section >= play->m_ani->m_loop_count)
        return;
    const auto& loop = play->m_ani->m_loops[static_cast<size_t>(a_section)];
    play->m_backward = a_backward;
    play->setpage(a_backward ? loop[0] + loop[1] - 1 : loop[0]);
    play->leave_loop();
}

} // namespace

tslCStayEnterMotion::tslCStayEnterMotion(int32_t a_frames)
{
    m_alpha.start(255, a_frames);
}

bool tslCStayEnterMotion::Move(tslCEnemy* a_enemy)
{
    if (m_alpha.step()) {
        a_enemy->m_alpha = m_alpha.m_current;
        return true;
    }
    a_enemy->m_alpha = 255;
    return false;
}

tslCMoveEnterMotion::tslCMoveEnterMotion()
{
    m_alpha.start(255, 30);
}

bool tslCMoveEnterMotion::Move(tslCEnemy* a_enemy)
{
    const bool fading = m_alpha.step();
    a_enemy->m_alpha = m_alpha.m_current;
    if (tslCamera_IsOnScreen(tslCamera_Current(), a_enemy->m_pos.x, a_enemy->m_pos.y, -64.0f, -64.0f))
        return fading;
    move_by(a_enemy, to_player(a_enemy), 0.05f);
    return true;
}

tslCLinearEnemyMotion::tslCLinearEnemyMotion(float a_vx, float a_vy)
    : m_vx(a_vx),
      m_vy(a_vy)
{
}

bool tslCLinearEnemyMotion::Move(tslCEnemy* a_enemy)
{
    a_enemy->m_base.x += m_vx;
    a_enemy->m_base.y += m_vy;
    return true;
}

bool tslCFloatingEnemyMotion::Move(tslCEnemy* a_enemy)
{
    step_floating(a_enemy, &m_phase, &m_timer, 0, {0.8f, true, 0.2f, true, false});
    return true;
}

bool tslCFloatingEnemyMotion2::Move(tslCEnemy* a_enemy)
{
    step_floating(a_enemy, &m_phase, &m_timer, 0, {0.2f, false, 4.0f, true, false});
    return true;
}

bool tslCFloatingRotateEnemyMotion::Move(tslCEnemy* a_enemy)
{
    step_floating(a_enemy, &m_phase, &m_timer, m_angle, {0.2f, false, 0.2f, false, true});
    return true;
}

bool tslCDynamicEnemyMotion::Move(tslCEnemy* a_enemy)
{
    switch (m_phase) {
    case 0:
        m_timer = 30 + random(31);
        m_phase = 1;
        break;
    case 1: // circle above the player
        if (timer_runs(&m_timer)) {
            const QVec2 p = player_point0();
            const float a = static_cast<float>(2 * m_frame) * kDegToRad;
            a_enemy->m_base.x += (p.x + 180.0f * std::cos(a) - a_enemy->m_pos.x) * 0.1f;
            a_enemy->m_base.y += (-std::fabs(p.y + 180.0f * std::sin(a)) - a_enemy->m_pos.y) * 0.2f;
            break;
        }
        m_timer = 60 + random(181);
        m_phase = 2;
        break;
    case 2: // hold, then maybe fire
        if (timer_runs(&m_timer))
            break;
        if (std::fabs(g_player->m_pos.x - a_enemy->m_pos.x) < 384.0f) {
            if (random(4) == 0)
                tslEnemy_NoiseAtChara(a_enemy);
            tslEnemy_ShootFromChara(0, a_enemy);
        }
        m_timer = 120 + random(121);
        m_phase = 1;
        break;
    default: break;
    }
    tslEnemyMotion_KeepAboveGround(a_enemy);
    ++m_frame;
    return true;
}

bool tslCFloatingCannonEnemyMotion::Move(tslCEnemy* a_enemy)
{
    const QVec2 d = to_player(a_enemy);
    switch (m_phase) {
    case 0:
    case 13: m_phase = 1; break;
    case 1:
        m_timer = 30 + random(31);
        m_phase = 2;
        break;
    case 2:
        if (!timer_runs(&m_timer))
            m_phase = 3;
        break;
    case 3:
        m_timer = 30 + random(31);
        m_phase = 4;
        break;
    case 4: // approach
        if (!timer_runs(&m_timer)) {
            m_phase = 5;
            break;
        }
        if (length(d) > 200.0f) {
            a_enemy->m_base.x += 0.01f * d.x;
            a_enemy->m_base.y += 0.015f * d.y;
        }
        break;
    case 5: // open: play on from the closed section
        leave_section(a_enemy, 0, false);
        m_phase = 6;
        break;
    case 6:
        if (loop_index(a_enemy) == 1) {
            tslEnemy_NoiseAtChara(a_enemy);
            m_counter = 0;
            m_phase = 7;
        }
        break;
    case 7: // fire: a sweeping burst or a quick scatter, chosen afresh every frame
        ++m_counter;
        if (random(2) == 0) {
            if (m_counter >= 60 && m_counter < 120)
                tslEnemy_ShootFromChara((10 - m_counter % 20) * 20, a_enemy);
            if (m_counter >= 180)
                m_phase = 8;
        } else if (m_counter < 30 && m_counter % 4 == 0) {
            tslEnemy_ShootFromChara(random(17) - 8, a_enemy);
        }
        break;
    case 8: m_phase = 9; break;
    case 9: // close: play back from the open section
        leave_section(a_enemy, 1, true);
        m_phase = 10;
        break;
    case 10:
        if (loop_index(a_enemy) == 0) {
            a_enemy->m_ani->m_backward = false;
            m_phase = 11;
        }
        break;
    case 11:
        m_timer = 30 + random(61);
        m_phase = 12;
        break;
    case 12: // retreat
        if (timer_runs(&m_timer))
            move_along(a_enemy, d, -3.0f);
        else
            m_phase = 13;
        break;
    default: break;
    }
    tslEnemyMotion_KeepAboveGround(a_enemy);
    return true;
}

void tslCFloatingCannonEnemyMotion::OnTerrainCollision()
{
    if (m_phase == 11 || m_phase == 12)
        m_phase = 13;
}

bool tslCGroundEnemyMotion::Move(tslCEnemy* a_enemy)
{
    switch (m_phase) {
    case 0:
        m_timer = 60;
        m_phase = 1;
        break;
    case 1:
        a_enemy->m_vel.x = 0.0f;
        a_enemy->m_acc.x = 0.0f;
        m_phase = 2;
        break;
    case 2:
        if (!timer_runs(&m_timer))
            m_phase = 3;
        break;
    case 3: // jump
        a_enemy->m_vel.x = 0.0f;
        a_enemy->m_vel.y = -12.0f;
        a_enemy->m_acc.y = 0.4f;
        m_phase = 4;
        break;
    case 4:
        if (a_enemy->m_vel.y >= 0.0f)
            m_phase = 5;
        break;
    case 5:
        a_enemy->m_acc.y = 0.4f;
        m_phase = 6;
        break;
    case 6: // bounce once on landing
        if (a_enemy->CheckGround()) {
            a_enemy->m_vel.y = -6.0f;
            m_phase = 7;
        }
        break;
    case 7:
        if (a_enemy->CheckGround()) {
            a_enemy->m_vel.y = 0.0f;
            a_enemy->m_acc.y = 0.0f;
            m_timer = 30;
            m_phase = 8;
        }
        break;
    case 8: // turn about
        if (timer_runs(&m_timer))
            break;
        a_enemy->SetDirection(-a_enemy->m_facing);
        m_timer = 30 + random(91);
        m_phase = 9;
        break;
    case 9: // walk
        a_enemy->m_vel.x = static_cast<float>(a_enemy->m_facing) * 1.2f;
        m_phase = 10;
        break;
    case 10:
        if (timer_runs(&m_timer))
            break;
        m_timer = 30 + random(91);
        m_phase = 1;
        break;
    default: break;
    }
    if (!a_enemy->CheckGround()) {
        tslEnemyMotion_KeepAboveGround(a_enemy);
        if (m_phase < 3 || m_phase > 7)
            m_phase = 5;
    }
    return true;
}

bool tslCFallDownEnemyMotion::Move(tslCEnemy* a_enemy)
{
    const float hover = g_player->m_pos.y - 200.0f;
    switch (m_phase) {
    case 0:
    case 1: ++m_phase; break;
    case 2: // wait for the player below
        if (std::fabs(g_player->m_pos.x - a_enemy->m_pos.x) <= 180.0f)
            m_phase = 3;
        break;
    case 3: { // descend
        const float f = hover - a_enemy->m_base.y;
        if (std::fabs(f) <= 10.0f) {
            m_counter = 0;
            m_phase = 4;
        } else {
            a_enemy->m_base.y += 0.05f * f;
        }
        break;
    }
    case 4: // hover
        a_enemy->m_base.y
            += (hover + 40.0f * std::sin(static_cast<float>(m_counter) * kDegToRad) - a_enemy->m_base.y) * 0.04f;
        ++m_counter;
        break;
    default: break;
    }
    return true;
}

bool tslCHitAndAwayEnemyMotion::Move(tslCEnemy* a_enemy)
{
    switch (m_phase) {
    case 0: m_phase = 1; return true;
    case 1:
        m_targetX = g_player->m_pos.x + static_cast<float>(random(513) - 256);
        m_targetY = a_enemy->m_base.y;
        m_timer = 180;
        m_phase = 2;
        return true;
    case 3:
        m_targetX = a_enemy->m_base.x;
        m_targetY = g_player->m_pos.y + static_cast<float>(random(137) - 256);
        m_timer = 60;
        m_phase = 4;
        return true;
    case 2:
    case 4: {
        // Darts at the target, but holds while close to the player.
        const QVec2 p = player_point0();
        if (std::fabs(p.x - a_enemy->m_base.x) > 100.0f || std::fabs(p.y - a_enemy->m_base.y) > 50.0f) {
            a_enemy->m_base.x += (m_targetX - a_enemy->m_base.x) * 0.05f;
            a_enemy->m_base.y += (m_targetY - a_enemy->m_base.y) * 0.05f;
        }
        if (!timer_runs(&m_timer))
            m_phase = m_phase == 2 ? 3 : 1;
        return true;
    }
    default: return true;
    }
}

CBossPartEnter::CBossPartEnter()
    : m_timer(tslStageRand_Int(121))
{
}

bool CBossPartEnter::Move(tslCEnemy* a_enemy)
{
    if (m_phase == 0) {
        if (timer_runs(&m_timer)) {
            a_enemy->m_alpha = 0;
            return true;
        }
        a_enemy->m_alpha = 255;
        m_phase = 1;
        return true;
    }
    QAniPlay* play = a_enemy->m_ani;
    if (!play)
        return false;
    play->step();
    if (play->get_loop_index() != 0)
        return true;
    if (play->m_ani)
        play->setpage(play->m_ani->m_loops[0][0]);
    return false;
}

tslIEnemyMotion* tslLinearEnemyMotion_Create(float a_angle, float a_speed)
{
    const float angle = a_angle * kDegToRad;
    return new tslCLinearEnemyMotion(std::cos(angle) * a_speed, std::sin(angle) * a_speed);
}

void tslEnemyMotion_KeepAboveGround(tslCEnemy* a_enemy)
{
    QVectorMap* world = tslStageMap_World();
    // Cast down from 32 above the base, so a line above the base gives a negative height and the
    // base still ends 80 above it.
    const QVec2 top{a_enemy->m_base.x, a_enemy->m_base.y - 32.0f};
    float reach = 0.0f;
    if (world && world->hit_segment(top, {0.0f, 1.0f}, 0.0f, 112.0f, &reach, nullptr))
        a_enemy->m_base.y -= 80.0f - (reach - 32.0f);
}

// The Chalazi: its trigger and entry, its eight movement programs, its drawing and its hits.
#include "game/enemy/types/chalazi.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/enemy/enemy.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/enemy_bodies.h"
#include "game/hud/effects.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"

namespace {

// Runs a small flying enemy from its trigger to its removal. Step waits until Triggered lets Start
// place and aim it, or skips that when it is created active. From then on each frame calls Move,
// which picks a program by action type; the programs only change m_speed and m_heading, and Step
// turns those two into the velocity. m_frame counts the frames moved and drives the programs'
// one-time setup and time limits, so it has to advance after Move. Draw and GetBox both ignore the
// enemy while it is waiting.
constexpr float kPi = 3.14159f;
constexpr int32_t kEdgeChalazi = 55;
constexpr int32_t kEdgeSparkShot = 168; // the picture of action type 7
constexpr int32_t kEdgeEffect06 = 2;    // the appear flash (page 5) and the particles (pages 0, 1)
// Shared by the dart and the homing programs; past this frame they no longer turn. Action type 7
// may also leave through the sides and top from then on.
constexpr int32_t kHomingFrames = 360;
constexpr int32_t kDartAttribute = 0x400;

float radians(float a_degrees)
{
    return a_degrees * kPi / 180.0f;
}

uint32_t white(int32_t a_alpha)
{
    // The alpha must lie in 0 to 255; 256 would shift out of the word and come back as 0, fully
    // transparent.
    return (static_cast<uint32_t>(a_alpha) << 24) | 0xFFFFFFu;
}

// Starts a turn-rate run from 0.5 down to the end value over 60 frames.
void start_turn_rate(QTweenF* a_tween, float a_end)
{
    // start() takes only the end value and the length, so the starting value is written first.
    a_tween->m_current = 0.5f;
    a_tween->start(a_end, 60);
}

} // namespace

CChalazi::CChalazi(float a_x, float a_y, int32_t a_flags, float a_angle)
    : tslCEnemy2(0),
      m_heading(a_angle),
      m_createFlags(a_flags)
{
    m_pos = {a_x, a_y};
    // Created active, it skips Triggered and Start, so it keeps a_angle as its heading and is not
    // tested for being too close to the player.
    if ((a_flags & CHALAZI_ENTER_MASK) == CHALAZI_ENTER_ACTIVE) {
        // Draw takes its alpha from m_appear, and Step does not advance that tween in ACTIVE, so
        // it is finished here with a zero-frame run.
        m_appear.start(1.0f, 0);
        m_flags |= TSL_CHARA_RADAR_DOT;
        m_state = ACTIVE;
    }
    m_flags |= TSL_CHARA_DAMAGEABLE | TSL_CHARA_TERRAIN | TSL_CHARA_MAP_BOUND;
    m_type = 32;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_maxLife = 1;
    m_life = 1;
    m_score = 10;
    // Held as the action document; no action is selected, so its frame keys never apply.
    m_actionDoc = tslData_LoadXmlbin("chalazi.jml");
    m_ani->set(tslEdgeRes_Get(ActionType() == 7 ? kEdgeSparkShot : kEdgeChalazi), -1);
    if (!m_watchers.count(1))
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(10);
}

float CChalazi::GetParam(int32_t a_id)
{
    if (a_id == 53)
        return static_cast<float>(m_createFlags);
    return tslCChara::GetParam(a_id);
}

void CChalazi::SetParam(int32_t a_id, float a_value)
{
    // The value is truncated before the test, so 0.5 clears the flag and 1.0 sets it.
    if (a_id == 55)
        m_repelled = tslTrunc(a_value) != 0 ? 1 : 0;
    else
        tslCChara::SetParam(a_id, a_value);
}

bool CChalazi::Triggered()
{
    const int32_t trigger = m_createFlags & CHALAZI_TRIGGER_MASK;
    const int32_t enter = m_createFlags & CHALAZI_ENTER_MASK;
    // In place, the player's trigger waits as the screen's does: 20 px inside the view.
    if (trigger == CHALAZI_TRIGGER_SCREEN || (trigger == CHALAZI_TRIGGER_PLAYER && enter == 0))
        return tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, -20.0f, -20.0f);
    // Any other trigger value fires at once.
    if (trigger != CHALAZI_TRIGGER_PLAYER)
        return true;
    // Without a player it goes on waiting.
    if (!g_player)
        return false;
    const float px = g_player->m_pos.x;
    switch (enter) {
    // The entry side decides what the player must do: come within 100 pixels sideways for an entry
    // from above, pass to the right of it for one from the left, or to the left of it for one from
    // the right.
    case 1: return std::fabs(px - m_pos.x) < 100.0f;
    case 2: return px > m_pos.x;
    case 3: return px < m_pos.x;
    default: return true;
    }
}

void CChalazi::Start()
{
    const QRect view = tslCamera_GetViewRect();
    // Types 1 to 3 move it 80 pixels outside the view and replace the heading given at creation
    // with a random one within 10 degrees of straight inward. y grows downward, so 90 degrees
    // points down. Other types keep both place and heading.
    switch (m_createFlags & CHALAZI_ENTER_MASK) {
    case 1:
        m_pos.y = static_cast<float>(view.top) - 80.0f;
        tslStage_ClampBeforeWall(this);
        m_heading = radians(tslRand_Range(80.0f, 100.0f));
        break;
    case 2:
        m_pos.x = static_cast<float>(view.left) - 80.0f;
        tslStage_ClampBeforeWall(this);
        m_heading = radians(tslRand_Range(-10.0f, 10.0f));
        break;
    case 3:
        m_pos.x = static_cast<float>(view.right) + 80.0f;
        m_heading = radians(tslRand_Range(170.0f, 190.0f));
        break;
    default: break;
    }
    // Too close to the player: it goes without ever being seen.
    QVec2 point;
    // Tested after the entry position is set, since that is where it would appear. The state is
    // still WAITING when it is killed, which keeps Draw and GetBox from showing it.
    if (tslEnemy_PlayerPoint(&point) && std::fabs(m_pos.x - point.x) < 50.0f && std::fabs(m_pos.y - point.y) < 80.0f) {
        Kill();
        return;
    }
    m_flags |= TSL_CHARA_RADAR_DOT;
    // Only action type 3 fades in, over 30 frames; the rest are fully visible at once.
    if (ActionType() == 3) {
        m_appear.m_current = 0.0f;
        m_appear.start(1.0f, 30);
        m_state = APPEAR_STARTED;
    } else {
        m_appear.start(1.0f, 0);
        m_state = ACTIVE;
    }
}

void CChalazi::Step()
{
    m_ani->step();
    switch (m_state) {
    case WAITING:
        if (Triggered())
            Start();
        // Returning even after Start means the first Move comes one frame later.
        return;
    case APPEAR_STARTED: m_state = APPEARING; [[fallthrough]];
    case APPEARING:
        m_appear.step();
        // Once the fade has run out it aims at the player a single time; without a player the old
        // heading stands. Move then runs in this same frame with the state already ACTIVE.
        if (m_appear.m_frames_left < 0) {
            if (g_player)
                m_heading = std::atan2(g_player->m_pos.y - m_pos.y, g_player->m_pos.x - m_pos.x);
            m_state = ACTIVE;
        }
        break;
    default: break;
    }
    if (m_life <= 0)
        return;
    // Move comes first because LeftTheView judges by the direction of the new velocity.
    Move();
    m_vel = {m_speed * std::cos(m_heading), m_speed * std::sin(m_heading)};
    if (LeftTheView()) {
        Kill();
        return;
    }
    // Advanced last, so the first Move sees frame 0, where the programs draw their speeds and set
    // their targets.
    ++m_frame;
}

void CChalazi::Move()
{
    const int32_t type = ActionType();
    switch (type) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7: MoveHoming(type); break;
    case 2: MoveDart(); break;
    case 3: MoveFadeInDash(); break;
    default: MoveStraight(); break;
    }
}

void CChalazi::MoveStraight()
{
    // The speed is drawn once and kept for the whole flight.
    if (m_frame == 0)
        m_speed = 6.0f + 4.0f * tslRand_Float();
}

void CChalazi::MoveDart()
{
    if (m_frame == 0)
        m_speed = 6.0f + 4.0f * tslRand_Float();
    QVec2 target;
    if (m_frame < kHomingFrames && tslEnemy_PlayerPoint(&target)) {
        const float dx = target.x - m_pos.x;
        const float dy = target.y - m_pos.y;
        if (dx != 0.0f || dy != 0.0f) {
            // Normalizing picks the shorter way round: heading 3.0 and target angle -3.0 differ by
            // -6.0 raw but only about 0.28 after it, which is inside the 0.4 dead zone.
            const float diff = qmath_normalize_rad_f(std::atan2(dy, dx) - m_heading);
            float turn = diff > 0.4f ? 0.01f : (diff < -0.4f ? -0.01f : 0.0f);
            // When repelled it turns away from the player, at 80% of the rate: 0.01 becomes
            // -0.008.
            if (m_repelled)
                turn *= -0.8f;
            m_heading += turn;
        }
    }
    // Speeds up even after the turning stops; from 7 it reaches the limit of 16 in 30 frames.
    m_speed = std::min(m_speed + 0.3f, 16.0f);
}

void CChalazi::MoveFadeInDash()
{
    // It stands still while fading in, then gains 0.2 per frame, reaching 12 after 60 active
    // frames.
    if (m_frame == 0)
        m_speed = 0.0f;
    // No limit: only the view's edge or a hit ends it.
    if (m_state == ACTIVE)
        m_speed += 0.2f;
}

void CChalazi::MoveHoming(int32_t a_type)
{
    // The heading at frame 0 fixes the approach point, which lies straight ahead except for type
    // 6, whose reach is 100 sideways but 60 up or down.
    const float c = std::cos(m_heading);
    const float s = std::sin(m_heading);
    if (m_frame == 0) {
        switch (a_type) {
        case 1:
            m_speed = 1.0f;
            start_turn_rate(&m_turnRate, 0.01f);
            m_maxSpeed = 12.0f;
            break;
        case 4:
            m_approach = {m_pos.x + 50.0f * c, m_pos.y + 50.0f * s};
            start_turn_rate(&m_turnRate, 0.04f);
            m_maxSpeed = 4.0f;
            break;
        case 5:
            m_approach = {m_pos.x + 220.0f * c, m_pos.y + 220.0f * s};
            start_turn_rate(&m_turnRate, 0.1f);
            m_maxSpeed = 3.0f + 2.0f * tslRand_Float();
            break;
        case 6:
            m_approach = {m_pos.x + 100.0f * c, m_pos.y + 60.0f * s};
            start_turn_rate(&m_turnRate, 0.04f);
            m_maxSpeed = 3.0f + 3.0f * tslRand_Float();
            break;
        default:
            // Keeps type 7 alive beyond the sides and top while it homes, so it can come back; the
            // bottom still removes it.
            m_screenExit = 0;
            m_approach = {m_pos.x + 50.0f * c, m_pos.y + 50.0f * s};
            start_turn_rate(&m_turnRate, 0.02f);
            m_maxSpeed = 3.0f + tslRand_Float();
            break;
        }
    }
    if (a_type == 7) {
        if (m_frame % 2 == 0)
            EmitParticle();
        if (m_frame >= kHomingFrames)
            m_screenExit = 1;
    }
    const int32_t approachFrames = a_type == 1 ? 0 : (a_type == 5 ? 20 : (a_type == 7 ? 10 : 30));
    // The approach covers a tenth of the remaining distance each frame, so it eases out: 50 pixels
    // away gives speed 5, then 45 gives 4.5. Returning here holds back both homing and
    // acceleration until the approach is over.
    if (m_frame < approachFrames) {
        const float dx = 0.1f * (m_approach.x - m_pos.x);
        const float dy = 0.1f * (m_approach.y - m_pos.y);
        m_speed = std::sqrt(dx * dx + dy * dy);
        return;
    }
    if (m_frame < kHomingFrames) {
        if (a_type == 5) {
            // Homes on the first player character; turns only on 80 frames in 100.
            tslCChara* player = g_charaManager ? g_charaManager->FindByType(-1, 2) : nullptr;
            // The roll is made before the player is looked at, so it uses up a stage random number
            // on each homing frame, player or not.
            const bool turns = g_stageRand && qrand_int(g_stageRand, 100) < 80;
            QVec2 target;
            // Type 5 ignores the repelled flag, and its turn rate falls every homing frame, even
            // on those where it does not turn.
            if (player && turns && player->GetPoint(&target, 0, TSL_SPACE_WORLD))
                Turn(target, false);
            m_turnRate.step();
        } else {
            QVec2 target;
            // Here the rate falls only when there was a direction to turn in.
            if (tslEnemy_PlayerPoint(&target) && Turn(target, true))
                m_turnRate.step();
        }
    }
    // After the homing frames it flies straight on, still gaining speed up to its maximum.
    m_speed = std::min(m_speed + 0.05f, m_maxSpeed);
}

bool CChalazi::Turn(const QVec2& a_target, bool a_repelledApplies)
{
    const float dx = a_target.x - m_pos.x;
    const float dy = a_target.y - m_pos.y;
    // Exactly on the target there is no angle to aim for, so the heading is left alone and the
    // caller is told.
    if (dx == 0.0f && dy == 0.0f)
        return false;
    const float diff = qmath_normalize_rad_f(std::atan2(dy, dx) - m_heading);
    // The rate sets both the step and the dead zone. At 0.5 it ignores errors up to 1.0 radian; at
    // 0.04 it corrects anything beyond 0.08. Since the error is more than twice the step, a normal
    // turn cannot overshoot the target.
    const float rate = m_turnRate.m_current;
    // No turn within the dead zone of twice the rate either way.
    float turn = diff < -2.0f * rate ? -rate : (diff > 2.0f * rate ? rate : 0.0f);
    if (a_repelledApplies && m_repelled)
        turn *= -0.8f;
    m_heading += turn;
    return true;
}

void CChalazi::EmitParticle()
{
    // Particles draw from g_qrand, not the stage's generator, so they do not shift the stage's
    // random sequence.
    if (qrand_int(&g_qrand, 100) >= 80)
        return;
    const int32_t page = qrand_int(&g_qrand, 2) == 0 ? 1 : 0;
    const int32_t life = 5 + qrand_int(&g_qrand, 16);
    const float scale = qrand_range_f(1.0f, 2.0f);
    tslCEff2* particle = tslEff2_Create(life, 255, m_pos.x, m_pos.y, 0, 1.0f, scale, 1.0f, 1.0f, kEdgeEffect06, page);
    const float vx = static_cast<float>(-m_facing) * qrand_range_f(4.0f, 8.0f);
    const float vy = qrand_range_f(-3.0f, 0.0f);
    // It comes to rest as its life ends.
    particle->m_vel = {vx, vy};
    // With vx -6 and a life of 10, the acceleration is 0.6 per frame and brings vx to 0 after 10
    // frames.
    particle->m_acc = {-vx / static_cast<float>(life), -vy / static_cast<float>(life)};
    tslChara_Queue(particle);
}

bool CChalazi::LeftTheView()
{
    const QRect view = tslCamera_GetViewRect();
    const float left = static_cast<float>(view.left);
    const float top = static_cast<float>(view.top);
    // Each edge counts only when it is moving outward, so one that has just been placed outside
    // the view by Start can fly in.
    if (m_screenExit
        && ((m_vel.x < 0.0f && m_pos.x < left - 80.0f) || (m_vel.y < 0.0f && m_pos.y < top - 80.0f)
            || (m_vel.x > 0.0f && m_pos.x > left + 720.0f)))
        return true;
    // Falling out of the bottom always removes it.
    return m_vel.y > 0.0f && m_pos.y > top + 560.0f;
}

void CChalazi::Draw()
{
    if (m_state == WAITING || !g_world_stack || !g_qvideo)
        return;
    const float t = m_appear.m_current;
    if (m_state == APPEAR_STARTED || m_state == APPEARING) {
        // The flash it appears from shrinks from 3x to 1x as it fades out.
        g_world_stack->push();
        // Flash and body cross-fade: at t 0.5 the flash has alpha 128 and the body 127.
        g_color = white(255 - tslTrunc(255.0f * t));
        g_qvideo->setblend(3);
        const float s = 3.0f - 2.0f * t;
        qvideo_scale(s, s, 1.0f);
        tslEffect_DrawFirstImage(kEdgeEffect06, 5);
        qvideo_pop_world();
    }
    g_world_stack->push();
    g_color = white(tslTrunc(255.0f * t));
    // The half turn is needed because the picture faces left, while heading 0 points right.
    qvideo_rotate_z(m_heading + kPi);
    qvideo_scale(2.0f, 2.0f, 1.0f);
    if (ActionType() == 7) {
        qvideo_rotate_z(-1.570795f);
        g_qvideo->setblend(3);
        const int32_t layer = m_ani->find_visible_layer(0);
        // With no visible layer the index is negative and nothing is drawn.
        if (layer >= 0)
            m_ani->draw_layer(layer);
    } else {
        g_qvideo->setblend(1);
        m_ani->draw(0, 0, 0);
    }
    qvideo_pop_world();
}

int32_t CChalazi::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (m_state == WAITING || m_life == 0 || (m_flags & TSL_CHARA_KILLED) || a_index != 0)
        return 0;
    QRect rect;
    switch (a_kind) {
    case TSL_BOX_DAMAGE:
        // A nonzero parameter 11 removes only the box in which it can be damaged; it can still hit
        // the player.
        if (GetParam(11) != 0.0f)
            return 0;
        rect = {-24, -24, 24, 24};
        break;
    case TSL_BOX_ATTACK: rect = {-12, -12, 12, 12}; break;
    case TSL_BOX_BODY: rect = {-16, -16, 16, 16}; break;
    default: return 0;
    }
    if (a_rect)
        *a_rect = rect;
    return 1;
}

void CChalazi::OnAttackHit(tslHitRecord* a_hit)
{
    const int32_t type = ActionType();
    a_hit->damage = 2;
    a_hit->attributes = type == 2 ? kDartAttribute : 0;
    // The homing kinds fly on through the players they hit.
    if (type >= 1 && type <= 7 && a_hit->victim && a_hit->victim->m_type == 2)
        return;
    m_life = 0;
    Kill();
}

void CChalazi::OnTerrainCollision(const QMapLine*, int32_t)
{
    // Flying into terrain removes it with an effect but does not go through OnDamaged.
    tslShot_CreateDisappearEffect(m_pos.x, m_pos.y);
    Kill();
}

bool CChalazi::OnDamaged(tslHitRecord* a_hit)
{
    return tslEnemyBody_OnDamaged(this, a_hit);
}

tslCChara* CChalazi_Create(float a_x, float a_y, int32_t a_packed, float a_angle)
{
    // a_packed carries action type, entry and trigger together; a_angle is in radians and lasts
    // only if the entry type does not choose its own heading.
    return new CChalazi(a_x, a_y, a_packed, a_angle);
}

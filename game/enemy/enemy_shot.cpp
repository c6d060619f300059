// The enemies' small and large shots and the four functions that aim and create them.
#include "game/enemy/enemy_shot.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/hud/effects.h"
#include "game/player/player.h"
#include "game/stage/camera.h"

namespace {

constexpr uint32_t kShotFlags = 0x4000 | TSL_CHARA_TERRAIN | TSL_CHARA_MAP_BOUND; // 0x4000: shot
constexpr int32_t kSmallAnim = 0; // the shared animation the small shot plays
constexpr int32_t kLargeAnim = 8; // the shared animation whose third page the large shot shows
constexpr int32_t kLargePage = 2;
constexpr float kPi = 3.14159f;

// What both shots are: an enemy-side character flying straight on the given velocity.
void init_shot(tslCChara* a_shot, float a_x, float a_y, float a_vx, float a_vy)
{
    a_shot->m_type = 5;
    a_shot->m_collGroup = 2;
    a_shot->m_updateGroup = 1;
    a_shot->m_drawLayer = 22;
    a_shot->m_facing = -1;
    a_shot->m_flags |= kShotFlags;
    a_shot->m_pos = {a_x, a_y};
    a_shot->m_vel = {a_vx, a_vy};
}

// A shot that hits a character writes its damage into the record, bursts into two sparks where it
// is and goes.
void hit_target(tslCChara* a_shot, tslHitRecord* a_hit, int32_t a_damage, int32_t a_attr)
{
    a_hit->damage = a_damage;
    a_hit->attributes = a_attr;
    tslSpark_SpawnRandom(2, a_shot->m_pos.x, a_shot->m_pos.y);
    a_shot->Kill();
}

// A shot that meets the terrain bursts into the same two sparks with a sound and goes.
void hit_wall(tslCChara* a_shot)
{
    tslSpark_SpawnRandom(2, a_shot->m_pos.x, a_shot->m_pos.y);
    tslSound_Play(1, "@enemy_shot_hitmap");
    a_shot->Kill();
}

int32_t square_box(QRect* a_rect, int32_t a_kind, int32_t a_index, int32_t a_attack, int32_t a_body)
{
    if (a_index != 0 || (a_kind != TSL_BOX_ATTACK && a_kind != TSL_BOX_BODY))
        return 0;
    const int32_t r = a_kind == TSL_BOX_ATTACK ? a_attack : a_body;
    if (a_rect)
        *a_rect = QRect{-r, -r, r, r};
    return 1;
}

// The velocity from (x, y) towards the target, turned by the offset in degrees, at the speed.
QVec2 aim(float a_x, float a_y, const QVec2& a_target, float a_offset, float a_speed)
{
    const float angle = std::atan2(a_target.y - a_y, a_target.x - a_x) + a_offset * kPi / 180.0f;
    return {std::cos(angle) * a_speed, std::sin(angle) * a_speed};
}

bool in_view(float a_x, float a_y)
{
    return tslCamera_IsOnScreen(tslCamera_Current(), a_x, a_y, 0.0f, 0.0f);
}

} // namespace

// ---- small shot ---------------------------------------------------------------------------------

tslCEnemyShot::tslCEnemyShot(float a_x, float a_y, float a_vx, float a_vy)
{
    init_shot(this, a_x, a_y, a_vx, a_vy);
    m_ani = new QEdgePlayer(tslEdgeRes_Get(kSmallAnim), -1);
}

tslCEnemyShot::~tslCEnemyShot()
{
    qref_release(m_ani);
}

void tslCEnemyShot::Step()
{
    if (m_shotLife > 0) {
        --m_shotLife;
        m_ani->step();
    } else {
        Kill();
    }
}

void tslCEnemyShot::Draw()
{
    if (!g_qvideo)
        return;
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(1);
    m_ani->draw(0, 0, 0);
}

int32_t tslCEnemyShot::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return square_box(a_rect, a_kind, a_index, 4, 4);
}

void tslCEnemyShot::OnAttackHit(tslHitRecord* a_hit)
{
    hit_target(this, a_hit, 2, m_attackAttr);
}

void tslCEnemyShot::OnTerrainCollision(const QMapLine*, int32_t)
{
    hit_wall(this);
}

// ---- large shot ---------------------------------------------------------------------------------

tslCEnemyShotL::tslCEnemyShotL(float a_x, float a_y, float a_vx, float a_vy)
{
    init_shot(this, a_x, a_y, a_vx, a_vy);
}

void tslCEnemyShotL::Step()
{
    if (m_shotLife > 0)
        --m_shotLife;
    else
        Kill();
}

void tslCEnemyShotL::Draw()
{
    if (!g_qvideo)
        return;
    g_color = 0xFFFFFFFF;
    g_specular = 0;
    g_qvideo->setblend(3);
    tslEffect_DrawFirstImage(kLargeAnim, kLargePage);
}

int32_t tslCEnemyShotL::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return square_box(a_rect, a_kind, a_index, 8, 12);
}

void tslCEnemyShotL::OnAttackHit(tslHitRecord* a_hit)
{
    hit_target(this, a_hit, 4, 2);
}

void tslCEnemyShotL::OnTerrainCollision(const QMapLine*, int32_t)
{
    hit_wall(this);
}

// ---- creators -----------------------------------------------------------------------------------

tslCEnemyShot* tslEnemy_ShootAtPlayer(float a_x, float a_y, float a_offset, float a_speed)
{
    QVec2 target;
    if (!in_view(a_x, a_y) || !tslEnemy_PlayerPoint(&target))
        return nullptr;
    const QVec2 v = aim(a_x, a_y, target, a_offset, a_speed);
    return new tslCEnemyShot(a_x, a_y, v.x, v.y);
}

tslCEnemyShot* tslEnemy_ShootAtAngle(float a_x, float a_y, float a_angle)
{
    if (!in_view(a_x, a_y))
        return nullptr;
    const float angle = a_angle * kPi / 180.0f;
    return new tslCEnemyShot(a_x, a_y, std::cos(angle) * 4.0f, std::sin(angle) * 4.0f);
}

void tslEnemy_ShootFromChara(int32_t a_offset, tslCChara* a_chara)
{
    if (!a_chara || !g_player || !g_charaManager)
        return;
    const QVec2 from = a_chara->m_pos;
    const QVec2 target{g_player->m_pos.x, g_player->m_pos.y - 120.0f};
    const QVec2 v = aim(from.x, from.y, target, static_cast<float>(a_offset), 4.0f);
    g_charaManager->Add(new tslCEnemyShot(from.x, from.y, v.x, v.y));
}

tslCEnemyShotL* tslEnemy_ShootLargeAtPlayer(float a_x, float a_y, float a_offset, float a_speed)
{
    QVec2 target;
    if (!tslEnemy_PlayerPoint(&target))
        return nullptr;
    const QVec2 v = aim(a_x, a_y, target, a_offset, a_speed);
    return new tslCEnemyShotL(a_x, a_y, v.x, v.y);
}

// The two bullets enemies and bosses fire at the player: the small animated shot drawn with
// ordinary alpha blending and the large still shot drawn additively. Both fly straight on the
// enemy side, hurt the player on contact, burst into two sparks when they hit something (a wall
// also plays a sound) and expire after 360 frames. They carry the shot flag, so the stage
// script's shot clearing removes them.
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class QEdgePlayer;

// The frames a shot of either kind flies before it goes.
inline constexpr int32_t tslEnemyShot_Life = 360;

// The small shot: shared edge animation 0, looping, at 2x.
class tslCEnemyShot : public tslCChara {
public:
    tslCEnemyShot(float a_x, float a_y, float a_vx, float a_vy);
    ~tslCEnemyShot() override;
    tslCEnemyShot(const tslCEnemyShot&) = delete;
    tslCEnemyShot& operator=(const tslCEnemyShot&) = delete;

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;

    int32_t m_shotLife = tslEnemyShot_Life;
    int32_t m_attackAttr = 2;
    QEdgePlayer* m_ani = nullptr; // counted reference
};

// The large shot: the first layer of the third page of shared edge animation 8, additive.
class tslCEnemyShotL : public tslCChara {
public:
    tslCEnemyShotL(float a_x, float a_y, float a_vx, float a_vy);

    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;

    int32_t m_shotLife = tslEnemyShot_Life;
};

// A small shot from (x, y) at the player's point 0, turned by the offset (degrees), at the speed;
// null when (x, y) lies outside the view. The caller queues it.
tslCEnemyShot* tslEnemy_ShootAtPlayer(float a_x, float a_y, float a_offset, float a_speed);
// A small shot from (x, y) at the angle (degrees), speed 4; null outside the view. The caller
// queues it.
tslCEnemyShot* tslEnemy_ShootAtAngle(float a_x, float a_y, float a_angle);
// A small shot from the character at a point 120 pixels above the player, turned by the offset
// (degrees), speed 4; queued at once.
void tslEnemy_ShootFromChara(int32_t a_offset, tslCChara* a_chara);
// A large shot from (x, y) at the player's point 0, turned by the offset, at the speed; no view
// test. The caller queues it.
tslCEnemyShotL* tslEnemy_ShootLargeAtPlayer(float a_x, float a_y, float a_offset, float a_speed);

// The attacks that do not fly straight: the homing shot that follows a cubic Bezier path onto its
// target, the homing laser (a fading ribbon whose head follows such a path) and the laser (a
// straight beam from the muzzle to the first terrain, steered by the laser gun).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/mathutil.h"
#include "game/core/chara.h"
#include "game/player/shot.h"

class tslCGun;

// A cubic Bezier path of 60 steps from p0 to p3; the attack following it takes steps 1 to 59 and
// never the end point itself.
struct tslBezierPath {
    QVec2 p0;            // start point
    QVec2 p1;            // start control point
    QVec2 p2;            // end control point
    QVec2 p3;            // end point (moved to the target while it lives)
    float endLength = 0.0f;
    int32_t step = 0;    // the last step taken
    int32_t steps = 60;
    QVec2 startDir;      // unit direction at the start
    QVec2 endDir;        // (cos, sin) of the end angle
    int32_t targetId = 0; // the character followed, 0 for none
};

// Starts a path of 60 steps at a_start leaving along a_startDir (normalised; (1, 0) when it is
// exactly zero) and arriving at a_end from the end angle's side.
void tslBezier_Setup(tslBezierPath* a_path, const QVec2& a_startDir, const QVec2& a_end, const QVec2& a_start,
                     float a_startLength, float a_endLength, float a_endAngle);
// The point of step a_i (0 .. steps - 1); false outside that range. The path is not changed.
bool tslBezier_Evaluate(const tslBezierPath* a_path, int32_t a_i, QVec2* a_point);

// Where an attack aims: the centre of the target's first damage box in world coordinates (its
// point 0 when it has none); without a target, 400 pixels ahead along the attack's velocity.
QVec2 tslHoming_GetAimPoint(tslCChara* a_attack, tslCChara* a_target);
// Sets the path from the attack's position and velocity to the aim point (lengths 400) and takes
// its first step: the attack's velocity becomes the way to step 1.
void tslHoming_StartPath(tslCChara* a_attack, tslCChara* a_target, tslBezierPath* a_path, float a_endAngle);
// Takes the path's next step when there is one: the attack's velocity becomes the way to it.
bool tslHoming_TakeStep(tslCChara* a_attack, tslBezierPath* a_path);
// Moves the path's end point to where its target now is; false when the target is gone.
bool tslHoming_FollowTarget(tslCChara* a_attack, tslBezierPath* a_path);

// The damage of a hit by an attack of the owner: ten times over under game flag 24 when the
// owner is the current player.
int32_t tslHoming_HitDamage(int32_t a_ownerId, int32_t a_damage);

// A colour of the shot table: a boolean, or a number or numeric text read as an unsigned 32-bit
// value; a missing key is reported as "qis11" and reads 0.
uint32_t tslHoming_TableColor(const char* a_key);

// A shot that follows a path onto its target. The wall-ignoring kind (the finisher) comes down
// onto a living target, throws it up dead with the boss death effect and vanishes.
class CHomingShot : public tslCShot {
public:
    CHomingShot(tslCChara* a_owner, float a_x, float a_y, tslCChara* a_target, bool a_ignoreWalls);
    void Step() override;
    void Draw() override;
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override;

    int32_t m_targetId = 0;
    uint8_t m_finisher = 0;
    tslBezierPath m_path;

private:
    void FlyFree();
};

// A homing shot at (x, y) toward the target (may be null); the caller adds it to the manager.
CHomingShot* CHomingShot_Create(tslCChara* a_owner, float a_x, float a_y, tslCChara* a_target);
CHomingShot* CHomingShot_CreateIgnoringWalls(tslCChara* a_owner, float a_x, float a_y, tslCChara* a_target);

// A ribbon whose head flies a path to its target: it hurts once, then fades while flying on.
class CHomingLaser : public tslCChara {
public:
    // a_angle in degrees in the right-facing frame (mirrored when a_facing < 0).
    CHomingLaser(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_angle, tslCChara* a_target,
                 float a_factor);
    ~CHomingLaser() override;
    void Step() override;
    void Draw() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;
    void OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged) override;

    int32_t m_lineWidth = 0;
    int32_t m_maxVertices = 0;
    int32_t m_ownerId = 0;
    tslBezierPath m_path;
    int32_t m_timeout = 0;
    int32_t m_damage = 0;
    int32_t m_attr = 0x10;
    std::vector<QVec2> m_vertices; // newest pair first
    QTweenF m_alpha{1.0f, 1.0f, 1.0f, 1.0f, -1, 0, 0};
    int32_t m_state = 0; // 0 flying, 1 start fading, 2 fading

private:
    void AddRibbonPair();
};

// A homing laser from the gun's muzzle at the gun's angle + a_angleOffset degrees, toward the
// target (may be null), its damage scaled by a_factor; the caller adds it to the manager.
CHomingLaser* CHomingLaser_Create(const tslCGun* a_gun, int32_t a_angleOffset, tslCChara* a_target, float a_factor);
// The same from an explicit owner, muzzle position, facing and angle (degrees).
CHomingLaser* CHomingLaser_CreateAt(tslCChara* a_owner, float a_x, float a_y, int32_t a_facing, float a_angle,
                                    tslCChara* a_target, float a_factor);

// A straight beam from its position to the first terrain (at most 640 pixels). It shines for 180
// frames, fading over the last 90, and ends when told ACT_DEAD (or when its time has run out).
class CLaser : public tslCChara {
public:
    CLaser(tslCChara* a_owner, int32_t a_facing, float a_x, float a_y, float a_angle);
    void SetParam(int32_t a_id, float a_value) override;
    void Step() override;
    void Draw() override;
    void SetAction(int32_t a_action) override;
    int32_t GetAlpha() override;
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnAttackHit(tslHitRecord* a_hit) override;

    float m_angle = 0.0f;  // radians, in the right-facing frame
    float m_length = 0.0f; // pixels
    QTweenF m_alpha{1.0f, 1.0f, 1.0f, 1.0f, -1, 0, 0};
    int32_t m_damage = 0;
    int32_t m_attr = 0x10;
    int32_t m_ownerId = 0;
    int32_t m_timer = 180;
    int32_t m_state = 0; // 0 shining, 2 end requested, 3 ending, 4 dead
    QVec2 m_drawStart;   // the drawn beam, trailing the true one (the beam lies in z = 0)
    QVec2 m_drawEnd;
    QVec2 m_beamStart;   // the true beam
    QVec2 m_beamEnd;
    uint32_t m_colorMain = 0;       // ARGB; the RGB part colours the leading edge
    uint32_t m_colorAfterimage = 0; // the trailing edge

private:
    void UpdateBeam(bool a_snap);
    void DrawSwing(uint32_t a_trail, uint32_t a_lead);
};

// The laser id SetParam sets the beam's angle (radians) with.
inline constexpr int32_t tslLaser_ParamAngle = 12;

// A laser from the gun's muzzle with the gun's facing, owner and angle; the caller adds it.
CLaser* CLaser_Create(const tslCGun* a_gun);
CLaser* CLaser_CreateAt(tslCChara* a_owner, int32_t a_facing, float a_x, float a_y, float a_angle);

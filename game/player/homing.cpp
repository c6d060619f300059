// The Bezier paths the homing attacks follow, and where they aim.
#include "game/player/homing.h"

#include <cmath>

#include "engine/app/log.h"
#include "engine/script/lua_binding.h"
#include "game/core/game_flags.h"
#include "game/player/player.h"

namespace {

// The path code uses this to place control points: with a unit direction, a_k is the distance in
// pixels.
QVec2 add_scaled(const QVec2& a_p, const QVec2& a_d, float a_k)
{
    return {a_p.x + a_d.x * a_k, a_p.y + a_d.y * a_k};
}

// The unit vector of v; the zero vector stays zero.
QVec2 unit(const QVec2& a_v)
{
    const float len = std::sqrt(a_v.x * a_v.x + a_v.y * a_v.y);
    // The exact compare is enough to avoid dividing by zero; a zero result makes the no-target aim
    // point below fall on the attack itself.
    if (len == 0.0f)
        return {};
    return {a_v.x / len, a_v.y / len};
}

} // namespace

void tslBezier_Setup(tslBezierPath* a_path, const QVec2& a_startDir, const QVec2& a_end, const QVec2& a_start,
                     float a_startLength, float a_endLength, float a_endAngle)
{
    a_path->steps = 60;
    a_path->step = 0;
    a_path->startDir = (a_startDir.x == 0.0f && a_startDir.y == 0.0f) ? QVec2{1.0f, 0.0f} : unit(a_startDir);
    a_path->endDir = {std::cos(a_endAngle), std::sin(a_endAngle)};
    a_path->p0 = a_start;
    a_path->p1 = add_scaled(a_start, a_path->startDir, a_startLength);
    a_path->endLength = a_endLength;
    // The curve arrives travelling against endDir. With an end angle of -pi/2, p2 lies 400 pixels
    // above the target (y grows downward), so the attack comes down on it.
    a_path->p2 = add_scaled(a_end, a_path->endDir, a_endLength);
    a_path->p3 = a_end;
}

bool tslBezier_Evaluate(const tslBezierPath* a_path, int32_t a_i, QVec2* a_point)
{
    // The last valid index is 59, so t ends at 59/60 and p3 itself is never returned.
    if (a_i < 0 || a_i >= a_path->steps)
        return false;
    const float t = static_cast<float>(a_i) / static_cast<float>(a_path->steps);
    const float u = 1.0f - t;
    // The four weights sum to 1 for every t; at step 30 they are 1/8, 3/8, 3/8 and 1/8.
    const float k0 = u * u * u;
    const float k1 = 3.0f * u * u * t;
    const float k2 = 3.0f * u * t * t;
    const float k3 = t * t * t;
    a_point->x = k0 * a_path->p0.x + k1 * a_path->p1.x + k2 * a_path->p2.x + k3 * a_path->p3.x;
    a_point->y = k0 * a_path->p0.y + k1 * a_path->p1.y + k2 * a_path->p2.y + k3 * a_path->p3.y;
    return true;
}

QVec2 tslHoming_GetAimPoint(tslCChara* a_attack, tslCChara* a_target)
{
    if (!a_target)
        return add_scaled(a_attack->m_pos, unit(a_attack->m_vel), 400.0f);
    QRect box{};
    if (a_target->GetBox(&box, 0, 0)) {
        a_target->TransformRect(&box, TSL_SPACE_WORLD);
        return {static_cast<float>(box.left + box.right) * 0.5f, static_cast<float>(box.top + box.bottom) * 0.5f};
    }
    QVec2 point{};
    a_target->GetPoint(&point, 0, TSL_SPACE_WORLD);
    return point;
}

void tslHoming_StartPath(tslCChara* a_attack, tslCChara* a_target, tslBezierPath* a_path, float a_endAngle)
{
    a_path->targetId = a_target ? a_target->m_id : 0;
    // The velocity serves as the start direction here, so this must run before the first step
    // overwrites it.
    tslBezier_Setup(a_path, a_attack->m_vel, tslHoming_GetAimPoint(a_attack, a_target), a_attack->m_pos, 400.0f,
                    400.0f, a_endAngle);
    tslHoming_TakeStep(a_attack, a_path);
}

bool tslHoming_TakeStep(tslCChara* a_attack, tslBezierPath* a_path)
{
    QVec2 point{};
    // The counter moves only on success, so a finished path stays at step 59 and the attack keeps
    // its last velocity.
    if (!tslBezier_Evaluate(a_path, a_path->step + 1, &point))
        return false;
    a_path->step += 1;
    // Measured from the real position rather than the previous path point, so any drift is
    // corrected by the next step.
    a_attack->m_vel = {point.x - a_attack->m_pos.x, point.y - a_attack->m_pos.y};
    return true;
}

bool tslHoming_FollowTarget(tslCChara* a_attack, tslBezierPath* a_path)
{
    tslCChara* target = tslChara_FindById(a_path->targetId);
    if (!target)
        return false;
    // Only p3 moves; p2 stays where the setup put it. The bend therefore grows along the path: p3
    // weighs 1/8 at step 30 but about 0.95 at step 59.
    a_path->p3 = tslHoming_GetAimPoint(a_attack, target);
    return true;
}

int32_t tslHoming_HitDamage(int32_t a_ownerId, int32_t a_damage)
{
    const bool boosted = tslGameFlags[24] != 0 && g_player && a_ownerId == g_player->m_id;
    return boosted ? a_damage * 10 : a_damage;
}

uint32_t tslHoming_TableColor(const char* a_key)
{
    if (!g_shotTable)
        return 0;
    int32_t value = 0;
    // The cast keeps the bits, so a stored -1 reads as 0xFFFFFFFF.
    if (g_shotTable->getglobal_flag(a_key, &value))
        return static_cast<uint32_t>(value);
    qerr_printf("qis11: [%s] '%s'\n", g_shotTable->name().c_str(), a_key);
    return 0;
}

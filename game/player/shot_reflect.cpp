/*
 * Finds hostile shots inside a rectangle and sends each one up and away from the reflecting
 * character. The reflecting call gathers the shots first, then handles them one by one against a
 * single centre, changing their velocity in place. The angle comes from the stage's random
 * generator when there is one, so the number of shots reflected decides how far that generator
 * advances.
 */
#include "game/player/shot_reflect.h"

#include <cmath>

#include "engine/app/random.h"
#include "game/core/chara.h"
#include "game/core/chara_query.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/player/shot.h"
#include "game/stage/stage.h"

namespace {

constexpr int32_t kTypePlayerShot = 3;

int32_t sign_of(float a_value)
{
    return a_value < 0.0f ? -1 : a_value > 0.0f ? 1 : 0;
}

// A whole number of degrees uniform in [-60, -30] from one 32-bit draw, in radians.
float reflect_angle()
{
    const uint64_t d = g_stageRand ? qrand_next_u32(g_stageRand) : 0u;
    // The 64-bit product leaves 0 to 30 above bit 32: a draw of 0x80000000 gives 15, so -45
    // degrees. Without a generator the draw is 0 and the angle -60.
    const int32_t degrees = static_cast<int32_t>((d * 31u) >> 32) - 60;
    return static_cast<float>(degrees) * 3.14159f / 180.0f;
}

void reflect_one(tslCChara* a_reflector, tslCChara* a_shot, const QVec2& a_centre)
{
    QVec2 s;
    a_shot->GetPoint(&s, 0, TSL_SPACE_WORLD);
    const int32_t side = sign_of(s.x - a_centre.x);
    const float speed = std::hypot(a_shot->m_vel.x, a_shot->m_vel.y);
    const float angle = reflect_angle();
    // Y grows downward, so the negative sine sends the shot up; speed 10 at -30 degrees to the
    // right gives about (8.66, -5).
    a_shot->m_vel = {std::cos(angle) * speed * static_cast<float>(side), std::sin(angle) * speed};
    if (a_shot->m_type == kTypePlayerShot) {
        a_shot->SetDirection(side > 0 ? 1 : -1);
        if (tslCShot* shot = dynamic_cast<tslCShot*>(a_shot))
            shot->m_angle = angle;
    }
    if (tslCEff2* flash = tslEff2_Create(20, 255, s.x, s.y, 0, 0.4f, 1.0f, 1.0f, 1.0f, 6, -1)) {
        flash->SetStartFrame(-1); // the animation's last page
        flash->m_type = 36;
        flash->m_collGroup = 7;
        flash->m_updateGroup = 5;
        flash->m_drawLayer = 21;
        tslEffect_Queue(flash);
    }
    a_reflector->StartKnockbackX(static_cast<float>(side) * -4.0f, 3);
}

} // namespace

bool tslShot_CollectInAttackBox(std::vector<tslCChara*>* a_out, tslCChara* a_chara, const QRect* a_rect)
{
    QRect box;
    if (a_rect) {
        box = *a_rect;
    } else {
        if (a_chara->GetBox(&box, TSL_BOX_ATTACK, 0) == 0)
            return false;
        a_chara->TransformRect(&box, TSL_SPACE_WORLD);
    }
    return tslChara_CollectHostileAttacksInRect(a_chara->m_collGroup, box, a_out);
}

bool tslShot_ReflectInAttackBox(tslCChara* a_reflector, const QRect* a_rect, tslCChara** a_first)
{
    // One list for every call, emptied each time.
    static std::vector<tslCChara*> list;
    // Needed because the collector appends and reports any non-empty list as a find.
    list.clear();
    if (!tslShot_CollectInAttackBox(&list, a_reflector, a_rect))
        return false;
    QVec2 centre;
    a_reflector->GetPoint(&centre, 0, TSL_SPACE_WORLD);
    for (tslCChara* shot : list) {
        reflect_one(a_reflector, shot, centre);
        if (a_first && !*a_first)
            *a_first = shot;
    }
    return true;
}

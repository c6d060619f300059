/*
 * Answers questions about attacks and about the player for guards, reflectors and AI, and steps
 * the blink record of a hit character. Attack searches walk one collision group of the global
 * manager and filter by type code and attack box; the threat tests add the view, a rectangle and
 * the direction of flight. Repelling and reflecting first collect into one shared list and act on
 * it after the group has been unlocked. The player predicates compare signs of offset, facing and
 * velocity on the global player. Random values advance the stage's generator, so a call here
 * shifts what later users of that generator draw.
 */
#include "game/core/chara_query.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/app/random.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"

namespace {

constexpr int32_t kTypePlayerShot = 3;
constexpr int32_t kTypeAttackObject = 5;

// Rectangles with exclusive right and bottom edges that share some area.
bool overlaps(const QRect& a_a, const QRect& a_b)
{
    // Touching edges fail because the comparison is strict: a right edge of 104 against a left
    // edge of 104 gives 104 < 104. An empty rectangle overlaps nothing.
    return std::max(a_a.left, a_b.left) < std::min(a_a.right, a_b.right)
           && std::max(a_a.top, a_b.top) < std::min(a_a.bottom, a_b.bottom);
}

// The character's attack box 0 in world coordinates, when it has one.
bool world_attack_box(tslCChara* a_chara, QRect* a_box)
{
    // On false the box holds no world rectangle, so callers test the result before they read it.
    if (a_chara->GetBox(a_box, TSL_BOX_ATTACK, 0) == 0)
        return false;
    a_chara->TransformRect(a_box, 2);
    return true;
}

// Calls a_visit for each character of the collision group in list order until it returns true;
// true when one did.
template <class Visit>
bool any_in_group(int32_t a_group, Visit a_visit)
{
    if (!g_charaManager)
        return false;
    tslCCharaList* list = g_charaManager->m_byCollGroup;
    int32_t count = 0;
    tslCChara** run = list->GetGroupRange(a_group, &count);
    if (!run)
        return false;
    bool found = false;
    // The flag ends the loop instead of a return, so a hit still passes the Unlock below.
    for (int32_t i = 0; i < count && !found; ++i)
        found = a_visit(run[i]);
    list->Unlock();
    return found;
}

// The list the repel and reflect operations collect into, reused by every call.
std::vector<tslCChara*>& collected()
{
    // One list for both operations: each clears it before collecting, because collecting appends.
    static std::vector<tslCChara*> list;
    return list;
}

// The next 31-bit value of the stage's generator as a float in [0, 1); 0 while no stage runs.
float next_unit()
{
    // No number is drawn here, so tslRand_Range then returns its first bound.
    if (!g_stageRand)
        return 0.0f;
    // The product is formed in double, which holds all 31 bits, and then rounded to float: a draw
    // of 1073741824 gives 0.5.
    return static_cast<float>(qrand_next(g_stageRand) * (1.0 / 2147483648.0));
}

// The rectangle (l, t, r, b) moved to the character's truncated position.
QRect around(const tslCChara* a_chara, int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom)
{
    const int32_t x = tslTrunc(a_chara->m_pos.x);
    const int32_t y = tslTrunc(a_chara->m_pos.y);
    // A character at (1000, 500) with (0, -100, 600, 0) gives the rectangle 1000, 400, 1600, 500.
    return {a_left + x, a_top + y, a_right + x, a_bottom + y};
}

// The threat box 600 pixels to one side of the character and 100 pixels up; a_ahead picks the
// side it faces.
bool threat_on_side(tslCChara* a_chara, bool a_ahead)
{
    // Comparing the two conditions covers both facings: for a character facing left, a_ahead false
    // gives false == false, so its back is the right side. A facing of 0 counts as left.
    const bool right = (a_chara->m_facing > 0) == a_ahead;
    const QRect box = right ? around(a_chara, 0, -100, 600, 0) : around(a_chara, -600, -100, 0, 0);
    return tslChara_AnyOpponentInRectOnScreen(a_chara, &box);
}

// P.x - K.x, with the current player P; false from the caller when there is no player.
float player_offset(const tslCChara* a_chara)
{
    // Positive when the player is to the right. The player is read unchecked, so callers test
    // g_player first.
    return g_player->m_pos.x - a_chara->m_pos.x;
}

// Needs a current player; its callers test for one before they come here.
bool player_action_in(std::initializer_list<int32_t> a_actions)
{
    const int32_t action = g_player->GetAction();
    for (int32_t code : a_actions)
        if (action == code)
            return true;
    return false;
}

// Multiplying the offset by a facing gives a positive number when that facing points the way the
// offset does. With the player at 200 and the character at 100 the offset is 100: a player facing
// 1 gives 100, back turned to the character, and a character facing -1 gives -100, also turned
// away. Equal x positions make both products 0 and the answer false.
bool player_crouch_shooting(tslCChara* a_chara, bool a_chara_faces_player)
{
    if (!g_player || !a_chara)
        return false;
    const float d = player_offset(a_chara);
    const float chara_side = d * static_cast<float>(a_chara->m_facing);
    return d * static_cast<float>(g_player->m_facing) > 0.0f
           && (a_chara_faces_player ? chara_side > 0.0f : chara_side < 0.0f)
           && g_player->GetAction() == ACT_NAO_CROUCH_SHOT;
}

// Offset and velocity must have opposite signs: 100 to the right with a speed of -2 gives -200,
// which is closing in. A player without horizontal speed, or at the same x, does not count.
bool player_moves_toward(tslCChara* a_chara, std::initializer_list<int32_t> a_actions)
{
    if (!g_player || !a_chara || !player_action_in(a_actions))
        return false;
    return player_offset(a_chara) * g_player->m_vel.x < 0.0f;
}

} // namespace

int32_t tslChara_OpposingGroup(int32_t a_group)
{
    return a_group == 2 ? 1 : 2;
}

bool tslChara_CollectHostileAttacksInRect(int32_t a_group, const QRect& a_rect, std::vector<tslCChara*>* a_out)
{
    const bool first = any_in_group(tslChara_OpposingGroup(a_group), [&](tslCChara* a_chara) {
        if (a_chara->m_type != kTypePlayerShot && a_chara->m_type != kTypeAttackObject)
            return false;
        QRect box;
        if (!world_attack_box(a_chara, &box) || !overlaps(box, a_rect))
            return false;
        // Returning true stops the walk at the first match. With a list the visitor returns false
        // throughout, so the group is walked to its end and the answer comes from the list.
        if (!a_out)
            return true;
        a_out->push_back(a_chara);
        return false;
    });
    return a_out ? !a_out->empty() : first;
}

void tslChara_RepelAttacksInRect(tslCChara* a_repeller, int32_t a_group, const QRect& a_rect)
{
    std::vector<tslCChara*>& list = collected();
    list.clear();
    tslChara_CollectHostileAttacksInRect(a_group, a_rect, &list);
    // By index: a character's callback may repel again and refill the list.
    for (size_t i = 0; i < list.size(); ++i) {
        // The pointer is copied out because the callback below may refill the shared list under
        // this loop.
        tslCChara* attack = list[i];
        float knockback = 0.0f;
        // The value is truncated before the comparison, so 1.9 still counts as weak.
        if (tslTrunc(attack->GetParam(3)) < 2) {
            // A weak attack such as a shot ends as if it had met a wall.
            attack->OnTerrainCollision(nullptr, 0);
            knockback = -6.0f;
        } else {
            tslHitRecord hit;
            hit.damage = 1;
            attack->OnDamaged(&hit);
            knockback = -12.0f;
        }
        tslSpark_SpawnRandom(3, attack->m_pos.x, attack->m_pos.y);
        // The repeller may be null, in which case the attacks are still answered but nobody
        // recoils. The negative speed times the facing pushes backwards: -6 with a facing of -1
        // gives 6. The recoil is started once per attack.
        if (a_repeller && a_repeller->GetAction() != ACT_JUMP_GUARD)
            a_repeller->StartKnockbackX(knockback * static_cast<float>(a_repeller->m_facing), 4);
        tslSound_Play(1, "@shot_hitmap");
    }
}

void tslShot_Reflect(tslCChara* a_shot, const QVec2& a_point)
{
    QVec2 p;
    a_shot->GetPoint(&p, 0, TSL_SPACE_WORLD);
    // Taken before the velocity is overwritten below, since the new velocity is built from it.
    const float speed = std::hypot(a_shot->m_vel.x, a_shot->m_vel.y);
    const int32_t k = tslStageRand_Int(61);
    // Negative angles point up because y grows downwards. A k of 0 gives -20 degrees and a k of 60
    // gives -80.
    const float angle = static_cast<float>(-(k + 20) * 3.14159 / 180.0);
    const float dx = p.x - a_point.x;
    // The side comes from the shot's point 0, not its position. At a speed of 5 and -30 degrees, a
    // point to the right gives about (4.33, -2.5); with dx 0 the factor is 0 and just the vertical
    // part remains.
    const float s = static_cast<float>(tslMath_SignF(dx));
    a_shot->m_vel = {std::cos(angle) * speed * s, std::sin(angle) * speed};
    // Other attack types keep their facing and get the new velocity alone. The angle is stored
    // without the side, which the direction carries; a dx of 0 turns the shot left.
    if (a_shot->m_type == kTypePlayerShot) {
        a_shot->SetDirection(dx > 0.0f ? 1 : -1);
        if (tslCShot* shot = dynamic_cast<tslCShot*>(a_shot))
            shot->m_angle = angle;
    }

    tslCEff2* effect = tslEff2_Create(20, 255, p.x, p.y, 0, 0.4f, 1.0f, 1.0f, 1.0f, 6, -1);
    if (effect) {
        effect->m_type = 36;
        effect->m_collGroup = 7;
        effect->m_updateGroup = 5;
        effect->m_drawLayer = 21;
        tslChara_Queue(effect);
    }
    tslShot_CreateDisappearEffect(a_shot->m_pos.x, a_shot->m_pos.y);
}

bool tslShot_ReflectAllInRect(int32_t a_group, const QRect& a_rect, const QVec2& a_point)
{
    std::vector<tslCChara*>& list = collected();
    list.clear();
    tslChara_CollectHostileAttacksInRect(a_group, a_rect, &list);
    // Noted before the loop, so the answer does not depend on what happens to the shared list
    // while shots are reflected.
    const bool any = !list.empty();
    for (size_t i = 0; i < list.size(); ++i)
        tslShot_Reflect(list[i], a_point);
    return any;
}

bool tslChara_AnyOpponentInRectOnScreen(tslCChara* a_chara, const QRect* a_rect)
{
    const QRect view = tslCamera_GetViewRect();
    // The group is fixed at 1 and does not follow the group of a_chara.
    return any_in_group(1, [&](tslCChara* a_shot) {
        if (a_shot->m_type != kTypePlayerShot)
            return false;
        QRect box;
        if (!world_attack_box(a_shot, &box) || !overlaps(box, view))
            return false;
        if (a_rect && !overlaps(box, *a_rect))
            return false;
        // Opposite signs mean the shot is closing in: 100 to the right with a speed of -4 gives
        // -400. A shot without horizontal speed gives 0 and is no threat, and a negative vertical
        // speed is a rising shot.
        return (a_shot->m_pos.x - a_chara->m_pos.x) * a_shot->m_vel.x < 0.0f && a_shot->m_vel.y >= 0.0f;
    });
}

bool tslAI_IsPlayerCrouchShootingAway(tslCChara* a_chara)
{
    return player_crouch_shooting(a_chara, false);
}

bool tslAI_IsPlayerCrouchShootingFacing(tslCChara* a_chara)
{
    return player_crouch_shooting(a_chara, true);
}

bool tslAI_IsPlayerDownOrHurt()
{
    if (!g_player)
        return false;
    return player_action_in({ACT_DOWN_FRONT_LANDING, ACT_DEAD_LANDING, ACT_DEAD_END, ACT_STAND_DAMAGE,
                             ACT_STAND_DAMAGE_END, ACT_STAND_DAMAGE_BEHIND, ACT_STAND_DAMAGE_BEHIND_END, ACT_DOWN_FRONT,
                             ACT_JUMP_DAMAGE_LANDING, ACT_DAMAGE_THREW, ACT_DEAD});
}

bool tslAI_IsThreatAhead(tslCChara* a_chara)
{
    return threat_on_side(a_chara, true);
}

bool tslAI_IsThreatBehind(tslCChara* a_chara)
{
    return threat_on_side(a_chara, false);
}

// The crouch tests accept a null character but the box tests read it, so callers must pass a real
// one. The band of tslAI_IsThreatAbove is not part of this answer.
bool tslAI_IsThreatened(tslCChara* a_chara)
{
    return tslAI_IsPlayerCrouchShootingAway(a_chara) || tslAI_IsPlayerCrouchShootingFacing(a_chara)
           || tslAI_IsThreatAhead(a_chara) || tslAI_IsThreatBehind(a_chara);
}

bool tslAI_IsThreatAbove(tslCChara* a_chara)
{
    // A negative product means the player faces the character. No distance limit applies to this
    // part.
    if (g_player && player_offset(a_chara) * static_cast<float>(g_player->m_facing) < 0.0f
        && g_player->GetAction() == ACT_NAO_STAND_SHOT)
        return true;
    // The band ends where the boxes of the side tests begin, 100 pixels up: for a character at y
    // 500 it spans 340 to 400.
    const QRect band = around(a_chara, -600, -160, 600, -100);
    return tslChara_AnyOpponentInRectOnScreen(a_chara, &band);
}

bool tslAI_IsPlayerJumpingToward(tslCChara* a_chara)
{
    return player_moves_toward(a_chara, {ACT_FRONTJUMP, ACT_FRONTJUMP_UP, ACT_FRONTJUMP_FALL});
}

bool tslAI_IsPlayerSlidingToward(tslCChara* a_chara)
{
    return player_moves_toward(a_chara, {ACT_SLIDING, ACT_SLIDING_LOOP});
}

bool tslAI_IsPlayerRollingToward(tslCChara* a_chara)
{
    return player_moves_toward(a_chara, {ACT_ROLLING});
}

bool tslAI_IsPlayerHighInJump()
{
    if (!g_player || !(g_player->GetAction() & 0x300))
        return false;
    // Looked up with find because operator[] would insert an empty entry for a missing watcher.
    const auto it = g_player->m_watchers.find(2);
    return it != g_player->m_watchers.end() && it->second->m_result > 16;
}

// After the reset a null direction leaves both channels idle at 0, whereas tslDamageBlink_Restart
// alone keeps a running push, the alpha and the frame count.
void tslDamageBlink_Start(tslDamageBlink* a_blink, float a_x, float a_y, int32_t a_frames, const QVec2* a_dir,
                          float a_distance, int32_t a_blink_frames)
{
    *a_blink = tslDamageBlink{};
    tslDamageBlink_Restart(a_blink, a_x, a_y, a_frames, a_dir, a_distance, a_blink_frames);
}

void tslDamageBlink_Restart(tslDamageBlink* a_blink, float a_x, float a_y, int32_t a_frames, const QVec2* a_dir,
                            float a_distance, int32_t a_blink_frames)
{
    if (a_dir) {
        QVec2 u = *a_dir;
        // A near-zero vector is left as it is, which avoids dividing by a zero length; its tiny
        // components then truncate to a target of 0.
        if (std::fabs(u.x) > 0.00001f || std::fabs(u.y) > 0.00001f) {
            const float length = std::sqrt(u.x * u.x + u.y * u.y);
            u = {u.x / length, u.y / length};
        }
        // Fresh channels make a new push start from 0 instead of from the offset reached so far.
        a_blink->offsetX = QTweenI{0, 0, 0, 0, -1, 0, 0};
        a_blink->offsetY = QTweenI{0, 0, 0, 0, -1, 0, 0};
        // A direction of (3, -4) has length 5, so a distance of 10.5 gives 6.3 and -8.4, truncated
        // to 6 and -8.
        a_blink->offsetX.start_decel(tslTrunc(a_distance * u.x), a_frames);
        a_blink->offsetY.start_decel(tslTrunc(a_distance * u.y), a_frames);
    }
    a_blink->blink = a_blink_frames;
    tslChara_Queue(tslDamageEffect_Create(a_x, a_y));
}

bool tslDamageBlink_Step(tslDamageBlink* a_blink, float a_lifeRatio)
{
    // Counted before the early return, so frames spent blinking also shift the phase of the
    // low-life flash.
    ++a_blink->frame;
    // While the blink timer runs the offsets wait: the flash comes first.
    if (a_blink->blink > 0) {
        // Halving the timer makes pairs of frames: 3 and 2 are lit, 5 and 4 are dark. The step
        // reports true here even when both channels are idle.
        a_blink->alpha = ((a_blink->blink / 2) % 2 != 0) ? 255 : 0;
        --a_blink->blink;
        return true;
    }
    a_blink->alpha = 0;
    // Below half life the flash comes faster the less is left: every 10 frames near 0, every 60
    // at half.
    if (a_lifeRatio >= 0.0f && a_lifeRatio < 0.5f) {
        // A ratio of 0.25 gives 10 + 0.5 * 50 = 35 frames. The alpha was cleared just above, so
        // each flash lasts one frame.
        const int32_t interval = tslTrunc(10.0f + (a_lifeRatio / 0.5f) * 50.0f);
        if (interval > 0 && a_blink->frame % interval == 0)
            a_blink->alpha = 255;
    }
    // Both channels are stepped into variables first; calling them inside the || would skip the y
    // channel while x still runs.
    const bool x = a_blink->offsetX.step();
    const bool y = a_blink->offsetY.step();
    return x || y;
}

int32_t tslMath_Sign(int32_t a_value)
{
    return a_value < 0 ? -1 : (a_value > 0 ? 1 : 0);
}

int32_t tslMath_SignF(float a_value)
{
    if (a_value < 0.0f)
        return -1;
    if (a_value > 0.0f)
        return 1;
    return 0;
}

float tslRand_Float()
{
    return next_unit();
}

float tslRand_Range(float a_a, float a_b)
{
    // The bounds may be in either order: 2 and -4 with a unit value of 0.5 give 2 - 3 = -1.
    return a_a + (a_b - a_a) * next_unit();
}

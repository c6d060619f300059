// Small operations the game's subsystems share on top of the character manager: finding the
// opposing side's attacks in a rectangle and repelling or reflecting them (guards, shields,
// reflectors), the threat tests of the enemy and partner AI, the hit-reaction record of a hit
// character, sign functions and random floats on the stage's play generator.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/app.h"
#include "engine/app/mathutil.h"

class tslCChara;

// The collision group whose attacks a character of group a_group meets: 1 for group 2, else 2.
int32_t tslChara_OpposingGroup(int32_t a_group);

// The characters of the side opposing a_group with type code 3 (player shot) or 5 (another
// attack object) whose attack box 0 in world coordinates overlaps the rectangle, in list order.
// Without a list: true at the first one. With one: appends them all and returns whether the
// list holds anything afterwards (also entries it held before).
bool tslChara_CollectHostileAttacksInRect(int32_t a_group, const QRect& a_rect, std::vector<tslCChara*>* a_out);
// Repels the opposing attacks in the rectangle: weak ones (max life below 2) end as on a wall,
// stronger ones take a damage of 1; sparks at each; the repelling character recoils unless it
// is in the guard jump.
void tslChara_RepelAttacksInRect(tslCChara* a_repeller, int32_t a_group, const QRect& a_rect);
// Sends the shot upward 20 to 80 degrees away from the point, keeping its speed.
void tslShot_Reflect(tslCChara* a_shot, const QVec2& a_point);
// Reflects every opposing attack in the rectangle away from the point; true when any was.
bool tslShot_ReflectAllInRect(int32_t a_group, const QRect& a_rect, const QVec2& a_point);
// Whether a player shot inside the view (and inside the rectangle, when given) flies towards the
// character without rising.
bool tslChara_AnyOpponentInRectOnScreen(tslCChara* a_chara, const QRect* a_rect);

// Tests about the current player P and a character K of the AI.
bool tslAI_IsPlayerCrouchShootingAway(tslCChara* a_chara);
bool tslAI_IsPlayerCrouchShootingFacing(tslCChara* a_chara);
bool tslAI_IsPlayerDownOrHurt();
bool tslAI_IsThreatAhead(tslCChara* a_chara);
bool tslAI_IsThreatBehind(tslCChara* a_chara);
bool tslAI_IsThreatened(tslCChara* a_chara);
bool tslAI_IsThreatAbove(tslCChara* a_chara);
bool tslAI_IsPlayerJumpingToward(tslCChara* a_chara);
bool tslAI_IsPlayerSlidingToward(tslCChara* a_chara);
bool tslAI_IsPlayerRollingToward(tslCChara* a_chara);
bool tslAI_IsPlayerHighInJump();

// The hit reaction a hit character keeps: its drawing offset pushed away along two channels,
// a blink timer, and the alpha and frame counter its owner's step uses.
struct tslDamageBlink {
    QTweenI offsetX{0, 0, 0, 0, -1, 0, 0};
    QTweenI offsetY{0, 0, 0, 0, -1, 0, 0};
    int32_t blink = 0;
    int32_t alpha = 0;
    int32_t frame = 0;
};

// Clears the record, then restarts it.
void tslDamageBlink_Start(tslDamageBlink* a_blink, float a_x, float a_y, int32_t a_frames, const QVec2* a_dir,
                          float a_distance, int32_t a_blink_frames);
// With a direction, pushes the offset a_distance along it (eased over a_frames, at once below 1
// frame); sets the blink timer; queues a damage effect at (x, y).
void tslDamageBlink_Restart(tslDamageBlink* a_blink, float a_x, float a_y, int32_t a_frames, const QVec2* a_dir,
                            float a_distance, int32_t a_blink_frames);

// One frame of the record: the blink timer's flashing (or, for 0 <= life ratio < 0.5 once the
// timer has run out, a flash whose interval shrinks with the ratio) and both offset channels;
// true while either channel still runs. Enemies pass -1, so they never get the low-life flash.
bool tslDamageBlink_Step(tslDamageBlink* a_blink, float a_lifeRatio);

// -1, 0 or 1; a float that compares with nothing gives 0.
int32_t tslMath_Sign(int32_t a_value);
int32_t tslMath_SignF(float a_value);

// A float in [0, 1) from the stage's play generator, and a + (b - a) times one.
float tslRand_Float();
float tslRand_Range(float a_a, float a_b);

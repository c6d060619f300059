// Bodies that several ordinary enemies share for their hit handling, and the queueing they all use.
#pragma once

#include <cstdint>

#include "engine/app/app.h"

class tslCChara;
struct tslHitRecord;

// Hands a new character (an enemy, a shot, an effect, a gem) to the character manager; outside a
// stage, with no manager, it is released at once. Null does nothing.
void tslEnemy_Queue(tslCChara* a_chara);

// The damage handling of the small enemies (Minijara, Miniper, Balloon, Walker, Slime): sparks and
// a damage effect on every hit; a hit that is not lethal (attribute 0x1 clear, damage below the
// life) takes its damage off the life; a lethal one at life above 0 drops a small gem with chance
// 80 in 100 (stage generator), stops the motion, counts the defeat, credits score parameter 14
// and gain parameter 13 (0 for a 0x40 hit) with the hit's vector, and kills the enemy. True.
bool tslEnemyBody_OnDamaged(tslCChara* a_self, tslHitRecord* a_hit);
// The same handling for the Konopi and the Carry, whose defeat drops a small gem only when the
// flag word holds 0x8000 (drops items), without a roll.
bool tslEnemyBody_OnDamagedFlaggedGem(tslCChara* a_self, tslHitRecord* a_hit);

// What the body of an enemy does to the character it touches: damage 2, attribute bits 0.
void tslEnemyBody_OnAttackHit(tslHitRecord* a_hit);

// The body of an enemy spent on touching a player (Walker, Balloon, Slime): damage 2, attribute
// bits 0, then a defeat at its position without score, gain or drift, and it dies.
void tslEnemyBody_OnAttackHitSpent(tslCChara* a_self, tslHitRecord* a_hit);

// The boxes of the small enemies (Minijara, Miniper), index 0 only, none while not yet active,
// at life 0 or once killed: damage (-24, -24, 24, 24) while not invincible (parameter 11 is 0),
// attack (-12, -12, 12, 12); no body or sensor box. Non-zero when the box exists.
int32_t tslEnemyBody_GetBox(tslCChara* a_self, bool a_active, QRect* a_rect, int32_t a_kind, int32_t a_index);

// Whether the character has left the view 80 pixels beyond the edge it moves towards (left, top,
// right or bottom, in that order of tests), the view's corner truncated to whole pixels.
bool tslEnemy_LeftTheView(const tslCChara* a_chara);

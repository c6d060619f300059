// Bodies that several ordinary enemies share for their hit handling.
#pragma once

#include <cstdint>

#include "engine/app/app.h"

class tslCChara;
struct tslHitRecord;

// The damage handling of the small enemies (Minijara, Miniper, Balloon, Walker, Slime): sparks and
// a damage effect on every hit; a hit that is not lethal (attribute 0x1 clear, damage below the
// life) takes its damage off the life; a lethal one at life above 0 drops a small gem with chance
// 80 in 100 (stage generator), stops the motion, counts the defeat, credits score parameter 14
// and gain parameter 13 (0 for a 0x40 hit) with the hit's vector, and kills the enemy. True.
bool tslEnemyBody_OnDamaged(tslCChara* a_self, tslHitRecord* a_hit);
// The lethal end of that handling, for enemies with a damage handling of their own: a small gem
// with chance 80 in 100 (stage generator) at point 0, the motion stopped, the defeat counted and
// credited with score parameter 14 and gain parameter 13 (0 for a 0x40 hit) and the hit's vector,
// life 0, killed.
void tslEnemyBody_Defeat(tslCChara* a_self, const tslHitRecord* a_hit);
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

// The player-position trigger of an enemy that enters by a_enter (0x00 in place, 0x10 from the
// left of the view, 0x20 from its right; anything else starts at once). In place it waits for
// the player to come within 160 pixels and turns to face them; from a side it waits for the
// player to be level with it or past it in the map's direction, and faces into the view. False
// without a player.
bool tslEnemy_PlayerTriggerByEntry(tslCChara* a_self, int32_t a_enter);
// The start of such an enemy: from a side, 80 pixels outside the view's edge facing in and held
// before the leftmost wall; in place it stays where it is.
void tslEnemy_EnterBySide(tslCChara* a_self, int32_t a_enter);

// What the ordinary enemies do with the shared edge animation they play: the jumps their actions
// make within its first loop section, and their common way of drawing it.
#pragma once

#include <cstdint>

class QEdgePlayer;
class QEdge;

// A new player of the shared animation of the id, playing its pages as frames with looping on.
QEdgePlayer* tslEnemyAnim_CreatePages(int32_t a_id);

// Jumps to the first frame of the first loop section and turns looping on: the standing loop.
void tslEnemyAnim_EnterFirstLoop(QEdgePlayer* a_player);
// Jumps to the first frame of the first loop section, then to the first playable frame after
// that section, and turns looping off: the frames that play once after the standing loop.
void tslEnemyAnim_PastFirstLoop(QEdgePlayer* a_player);

// Draws the current frame at (a_x, 0) in opaque white with alpha blending, at twice its size,
// mirrored when asked. The world matrix is the character's.
void tslEnemyAnim_Draw(QEdgePlayer* a_player, bool a_mirror, int32_t a_x = 0);

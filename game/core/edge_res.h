// The shared animation table: 170 layered animations used all over the game (effects, gauges,
// items, enemies' parts, the players' motions), addressed by a fixed numeric id and loaded the
// first time they are asked for. The table keeps one reference to each; tslEdgeRes_Get hands
// out the table's pointer without adding one.
//
// The table has its own lock, so the loading worker and the main thread may both use it.
#pragma once

#include <cstdint>

#include "game/core/edge_res_files.h"

class QEdge;

// The file of an id ("effect01.edg"), null outside 0..169.
const char* tslEdgeRes_FileName(int32_t a_id);

// A new animation for the id, owned by the caller and not put in the table (tslData_LoadEdge of
// the id's file); null for an id outside 0..169, without touching the data.
QEdge* tslEdgeRes_Load(int32_t a_id);

// The shared animation of the id, loaded into the table on first use; null outside 0..169 or when
// the file does not parse. The table keeps the reference: do not release it.
QEdge* tslEdgeRes_Get(int32_t a_id);

// Releases every shared animation and leaves 170 empty slots; animations still referenced by
// their users stay valid.
void tslEdgeRes_Clear();

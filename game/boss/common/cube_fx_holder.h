// The cube burst holder: cube cells exploding from a centre into a slowly turning shell while
// they fade. The holder only steps its cells; its owner draws m_cells with the cube-cell renderer
// at the burst's centre. A burst starts when the owner sets angle 0, counter 40 and mode 1.
#pragma once

#include <cstdint>
#include <vector>

#include "game/boss/common/cell.h"

// What a burst cell carries beside its cell (same index in m_burst as in m_cells).
struct tslCubeFxCell {
    float m_theta = 0.0f;  // azimuth
    float m_phi = 0.0f;    // elevation
    float m_radius = 0.0f; // shell radius
    int32_t m_life = 0;
    int32_t m_lifeTotal = 0;
};

struct tslCubeFxHolder {
    int32_t m_mode = 0; // 0 idle, 1 bursting, 2 tail
    std::vector<tslCell> m_cells;
    std::vector<tslCubeFxCell> m_burst;
    int32_t m_counter = 0; // frames left in the mode
    float m_angle = 0.0f;  // turn of the whole shell, radians
};

// An idle holder with no cells; takes a renderer user.
void tslCubeFxHolder_Init(tslCubeFxHolder* a_holder);
// Drops the holder's renderer user and its cells. The holder's storage stays its owner's.
void tslCubeFxHolder_Delete(tslCubeFxHolder* a_holder);
// One frame.
void tslCubeFxHolder_Step(tslCubeFxHolder* a_holder);
// Adds one burst cell at the centre.
void tslCubeFxHolder_SpawnCell(tslCubeFxHolder* a_holder);

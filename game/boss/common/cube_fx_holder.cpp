// The cube burst holder's cells: spawned in a pulsing stream, eased out to a turning shell, faded.
#include "game/boss/common/cube_fx_holder.h"

#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/app/random.h"

void tslCubeFxHolder_Init(tslCubeFxHolder* a_holder)
{
    a_holder->m_cells.clear();
    a_holder->m_burst.clear();
    a_holder->m_mode = 0;
    a_holder->m_counter = 0;
    a_holder->m_angle = 0.0f;
    // Counts as one user of the shared renderer, which only tslCubeFxHolder_Delete gives back, so
    // the two must be paired.
    tslCell_AddUser();
}

void tslCubeFxHolder_Delete(tslCubeFxHolder* a_holder)
{
    tslCell_DropUser();
    a_holder->m_cells.clear();
    a_holder->m_burst.clear();
}

// Takes four draws from the global generator, in separate statements so that their order is fixed.
// The cell itself stays at the position tslCell_Init gave it; stepping works from the burst values
// and does not read the home point.
void tslCubeFxHolder_SpawnCell(tslCubeFxHolder* a_holder)
{
    tslCell cell;
    tslCell_Init(&cell);
    tslCubeFxCell burst;
    const float r1 = qrand_float();
    const float r2 = qrand_float();
    const float r3 = qrand_float();
    burst.m_phi = r1 * 3.14159f;
    burst.m_radius = qrand_range_f(240.0f, 300.0f);
    burst.m_theta = r2 * 2.0f * 3.14159f;
    cell.m_homeX = std::cos(burst.m_theta) * burst.m_radius;
    cell.m_homeY = std::sin(burst.m_theta) * burst.m_radius;
    cell.m_homeZ = r3 * 100.0f;
    burst.m_life = burst.m_lifeTotal = 30;
    cell.m_alpha = 255;
    a_holder->m_cells.push_back(cell);
    a_holder->m_burst.push_back(burst);
}

namespace {

// Closes gaps in place: kept never passes i, so an entry is read before it can be overwritten.
// Both arrays are moved and cut together, which keeps their indices matched.
void step_cells(tslCubeFxHolder* a_holder)
{
    size_t kept = 0;
    for (size_t i = 0; i < a_holder->m_cells.size(); ++i) {
        tslCell cell = a_holder->m_cells[i];
        tslCubeFxCell burst = a_holder->m_burst[i];
        if (burst.m_life > 0)
            --burst.m_life;
        const float turn = burst.m_theta + a_holder->m_angle;
        const float tx = std::cos(turn) * burst.m_radius * std::sin(burst.m_phi);
        const float ty = std::sin(turn) * burst.m_radius * std::sin(burst.m_phi);
        // The shell is twice as deep as it is wide: with radius 300, z reaches 600 either way, x
        // and y only 300.
        const float tz = 2.0f * burst.m_radius * std::cos(burst.m_phi);
        cell.m_posX += (tx - cell.m_posX) * 0.1f;
        cell.m_posY += (ty - cell.m_posY) * 0.1f;
        cell.m_posZ += (tz - cell.m_posZ) * 0.1f;
        // With a total of 30, life 29 gives 246 and life 1 gives 8; life 0 gives 0 and drops the
        // cell.
        cell.m_alpha = burst.m_life * 255 / burst.m_lifeTotal;
        if (cell.m_alpha <= 0)
            continue;
        a_holder->m_cells[kept] = cell;
        a_holder->m_burst[kept] = burst;
        ++kept;
    }
    a_holder->m_cells.resize(kept);
    a_holder->m_burst.resize(kept);
}

} // namespace

void tslCubeFxHolder_Step(tslCubeFxHolder* a_holder)
{
    a_holder->m_angle += 0.05f;
    // Before spawning, so that new cells are not aged in the frame that makes them.
    step_cells(a_holder);
    if (a_holder->m_mode == 1) {
        if (a_holder->m_counter > 0) {
            // A full turn every 20 frames; 2 pi is taken exactly so that the zero crossings give 11.
            const float s = std::sin(2.0f * 3.14159265f * static_cast<float>(a_holder->m_counter) / 20.0f);
            // Between 2 and 20 cells: counter 5 is the sine's top and gives 20, counter 15 its
            // bottom and gives 2.
            const int32_t n = static_cast<int32_t>(qmath_map_range_f(s, -1.0f, 1.0f, 2.0f, 20.0f));
            for (int32_t i = 0; i < n; ++i)
                tslCubeFxHolder_SpawnCell(a_holder);
            --a_holder->m_counter;
        }
        // Checked in the same frame as the last spawn, so the tail starts without an idle frame
        // between.
        if (a_holder->m_counter <= 0) {
            a_holder->m_counter = 30;
            a_holder->m_mode = 2;
        }
    } else if (a_holder->m_mode == 2) {
        if (a_holder->m_counter > 0)
            --a_holder->m_counter;
        if (a_holder->m_counter <= 0)
            a_holder->m_mode = 0;
    }
}

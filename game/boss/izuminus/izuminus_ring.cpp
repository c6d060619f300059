// The Izuminus rotating ring's run and drawing.
#include "game/boss/izuminus/izuminus_ring.h"

#include "game/boss/common/cell_ring.h"
#include "game/hud/effects_gun.h"

void tslIzuminusRing_Init(tslIzuminusRing* a_ring)
{
    a_ring->m_cells = new tslCCellRingElement(20, 100);
    tslIzuminusRing_Reset(a_ring);
}

void tslIzuminusRing_Release(tslIzuminusRing* a_ring)
{
    delete a_ring->m_cells;
    a_ring->m_cells = nullptr;
}

void tslIzuminusRing_Reset(tslIzuminusRing* a_ring)
{
    a_ring->m_state = TSL_IRING_SPREAD;
    a_ring->m_counter = 80;
}

void tslIzuminusRing_Step(tslIzuminusRing* a_ring)
{
    a_ring->m_state = TSL_IRING_DONE;
}

void tslIzuminusRing_Draw(tslIzuminusRing*)
{
}

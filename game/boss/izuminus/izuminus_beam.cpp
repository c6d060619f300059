// The Izuminus beam set's parts, their boxes and drawing.
#include "game/boss/izuminus/izuminus_beam.h"

#include "game/boss/common/cell_ring.h"
#include "game/hud/effects_gun.h"

void tslIzuminusBeam_Init(tslIzuminusBeam* a_beam, float a_x, float a_y)
{
    for (int32_t i = 0; i < 3; ++i) {
        auto* part = new tslIzuminusBeamPart;
        part->m_index = i;
        part->m_originX = a_x - 200.0f;
        part->m_originY = a_y + 100.0f;
        part->m_bossX = a_x;
        part->m_bossY = a_y;
        a_beam->m_parts[i] = part;
    }
    tslIzuminusBeam_Reset(a_beam);
}

void tslIzuminusBeam_Release(tslIzuminusBeam* a_beam)
{
    for (tslIzuminusBeamPart*& part : a_beam->m_parts) {
        delete part;
        part = nullptr;
    }
    a_beam->m_boxes.clear();
    a_beam->m_boxes.shrink_to_fit();
}

void tslIzuminusBeam_Reset(tslIzuminusBeam* a_beam)
{
    for (tslIzuminusBeamPart* part : a_beam->m_parts)
        if (part)
            part->m_state = TSL_IBEAM_START;
}

void tslIzuminusBeam_Step(tslIzuminusBeam* a_beam)
{
    for (tslIzuminusBeamPart* part : a_beam->m_parts)
        if (part)
            tslIzuminusBeam_StepPart(part);
    a_beam->m_boxes.clear();
}

void tslIzuminusBeam_StepPart(tslIzuminusBeamPart* a_part)
{
    a_part->m_state = TSL_IBEAM_DONE;
}

void tslIzuminusBeam_Draw(tslIzuminusBeam*)
{
}

bool tslIzuminusBeam_AllLinedUp(const tslIzuminusBeam* a_beam)
{
    for (const tslIzuminusBeamPart* part : a_beam->m_parts)
        if (!part || !part->m_linedUp)
            return false;
    return true;
}

bool tslIzuminusBeam_AllDone(const tslIzuminusBeam* a_beam)
{
    for (const tslIzuminusBeamPart* part : a_beam->m_parts)
        if (!part || part->m_state != TSL_IBEAM_DONE)
            return false;
    return true;
}

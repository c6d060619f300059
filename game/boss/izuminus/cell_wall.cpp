/*
 * Runs a wall of 14 by 18 cells that assembles, closes, opens into a swirl, flies back and at last
 * breaks apart, with a ring drawn between its two passes of cells. Step is a state machine: modes
 * such as kOpen set up a flight once and hand over to a stepping mode, and a mode chosen in one
 * step acts in the next. AddHeat feeds a hit into the thermo field that bends the full wall, the
 * wall's own heat that can break it, and the impacts whose rings warm single cells.
 */
#include "game/boss/izuminus/cell_wall.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/thermo.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/core/chara_manager.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/stage/stage.h"

namespace {

constexpr const char* kThermoKeys[6] = {"Stage2Boss_ThermoA", "Stage2Boss_ThermoB", "Stage2Boss_ThermoC",
                                        "Stage2Boss_ThermoD", "Stage2Boss_ThermoE", "Stage2Boss_ThermoF"};
// Indexes into m_thermo: kC is the heat a cell loses per step, kD the age an impact gains per
// step, kE the wall's own loss per step, kF the wall heat per unit of a hit.
constexpr int32_t kC = 2, kD = 3, kE = 4, kF = 5;
constexpr float kCellAngle = 1.22173f;
constexpr float kImpactLife = 300.0f;
constexpr int32_t kFieldFade = 240;
// The swirl keeps every cell at least 36 degrees away from -x.
constexpr float kSwirlLimit = 2.513272f;

// Draws come from the shared stage generator, so changing their number or order shifts the later
// draws of everything that uses it.
int32_t stage_int(int32_t a_n)
{
    return qrand_int(g_stageRand, a_n);
}

} // namespace

tslCCellWall::tslCCellWall(float a_x, float a_y)
    : m_x(a_x),
      m_y(a_y)
{
    for (int32_t i = 0; i < 6; ++i)
        m_thermo[i] = tslSettings_GetFloat(kThermoKeys[i]);
    tslCell_AddUser();
    m_field = qthermo_create(kColumns, kRows);
    if (m_field) {
        m_field->value_coupling = 0.15f;
        m_field->value_pull = 0.12f;
        m_field->velocity_coupling = 0.12f;
        m_field->velocity_damping = 0.1f;
    }
    // The cells and the ring must exist before Reset, which writes to both.
    m_cells.resize(static_cast<size_t>(kColumns * kRows));
    m_ring = new tslKonopiRing;
    tslKonopiRing_Init(m_ring, true, false);
    Reset(false, false);
}

tslCCellWall::~tslCCellWall()
{
    tslKonopiRing_Free(m_ring);
    delete m_ring;
    qthermo_free(m_field);
    tslCell_DropUser();
}

void tslCCellWall::PlaceHome(tslCell* a_cell, int32_t a_index) const
{
    // Cells stand 14 pixels apart around the wall's centre: index 0 lies at (-91, -119), index 251
    // (column 13, row 17) at (91, 119).
    a_cell->m_homeX = static_cast<float>((a_index % kColumns) * 14 - 91);
    a_cell->m_homeY = static_cast<float>((a_index / kColumns) * 14 - 119);
    a_cell->m_homeZ = 0.0f;
}

void tslCCellWall::Reset(bool a_cluster, bool a_idle)
{
    tslKonopiRing_Reset(m_ring);
    m_cluster = a_cluster;
    m_counter = 0;
    m_cycle = 0;
    m_mode = a_idle ? kIdle : kAssembleClose;
    for (tslCell& cell : m_cells)
        tslCell_Init(&cell);
    m_impacts.clear();
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        const int32_t c = i % kColumns;
        const int32_t r = i / kColumns;
        if (!a_cluster) {
            if (r == 0 || r >= kRows - 2)
                cell.m_jitterState = 3;
            continue;
        }
        const int32_t dc = std::abs(7 - c);
        const int32_t dr = std::abs(9 - r);
        bool present = false;
        if (dc < 2 && dr < 2) {
            stage_int(100); // drawn and not used: the replays count on it
            present = true;
        } else {
            // A cell two away that fails at 70 gets a second try at 40, so it is present in 82 of
            // 100 cases; a cell three away has only the second try. The number of draws thus
            // depends on the results.
            if (dc < 3 && dr < 3)
                present = stage_int(100) < 70;
            if (!present && dc < 4 && dr < 4)
                present = stage_int(100) < 40;
        }
        cell.m_present = present;
        if (!present)
            cell.m_jitterState = 3;
    }
}

void tslCCellWall::ClearField()
{
    if (!m_field)
        return;
    for (std::vector<QThermoCell>& buffer : m_field->buffers)
        std::fill(buffer.begin(), buffer.end(), QThermoCell{});
    m_field->remaining = 0;
}

// Takes a point relative to the wall's centre; (0, 0) becomes u = v = 0.5. a_amount scales only
// the wall's heat, while the poke and the impact are the same for every hit.
void tslCCellWall::AddHeat(float a_x, float a_y, float a_amount)
{
    const float u = qmath_map_range_f(a_x, -91.0f, 91.0f, 0.0f, 1.0f);
    const float v = qmath_map_range_f(a_y, -119.0f, 119.0f, 0.0f, 1.0f);
    if (m_field) {
        m_field->restart = kFieldFade;
        m_field->total = kFieldFade;
        // The field leaves a point on its right or bottom edge (u or v of 1) alone.
        qthermo_poke(m_field, u, v, 1.0f);
    }
    m_heat += m_thermo[kF] * a_amount;
    m_impacts.push_back({u, v, 0.0f});
}

bool tslCCellWall::IsClosed() const
{
    return m_mode == kClosed || (m_mode == kAssemblingClose && m_counter > 30);
}

// The wall's heat is the floor for each cell. With a floor of 10 and a decay of 2, a cell at 15
// drops to 13, and one at 11 lands on 10.
void tslCCellWall::DecayHeat()
{
    const float decay = m_thermo[kC];
    for (tslCell& cell : m_cells) {
        if (cell.m_heat < m_heat + decay)
            cell.m_heat = m_heat;
        else
            cell.m_heat -= decay;
    }
}

void tslCCellWall::AddImpactHeat()
{
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        const float c = static_cast<float>(i % kColumns);
        const float r = static_cast<float>(i / kColumns);
        for (const tslCellWallImpact& impact : m_impacts) {
            // Turns the difference in u and v back into pixels: from u = 0.5 to column 13 it is
            // (0.5 - 1) * 182 = -91.
            const float d = std::hypot((impact.m_u - c / 13.0f) * 182.0f, (impact.m_v - r / 17.0f) * 238.0f);
            cell.m_heat = std::min(cell.m_heat + tslCell_RingHeat(d, impact.m_age), 255.0f);
        }
    }
}

void tslCCellWall::MoveCluster()
{
    for (tslCell& cell : m_cells)
        cell.m_present = false;
    // The centre falls in columns 4 to 10 and rows 5 to 13, so a cluster reaching three cells each
    // way stays inside the grid.
    const int32_t cc = 4 + stage_int(7);
    const int32_t cr = 5 + stage_int(9);
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        const int32_t dc = std::abs(cc - i % kColumns);
        const int32_t dr = std::abs(cr - i / kColumns);
        bool present = false;
        if (dc < 2 && dr < 2)
            present = stage_int(100) < 60;
        if (!present && dc < 3 && dr < 3)
            present = stage_int(100) < 30;
        if (!present && dc < 4 && dr < 4)
            present = stage_int(100) < 10;
        m_cells[static_cast<size_t>(i)].m_present = present;
    }
}

void tslCCellWall::StartAssemble()
{
    m_broken = false;
    // Flattens the field, or the first closed step would bring back the dents of the phase before.
    ClearField();
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        PlaceHome(&cell, i);
        cell.m_posX = cell.m_homeX;
        cell.m_posY = cell.m_homeY;
        cell.m_posZ = 0.0f;
        if (!cell.m_present)
            continue;
        const int32_t r = i / kColumns;
        tslCell_SetUpFlyIn(&cell, (18 - r) * 4); // the bottom rows come first
    }
}

bool tslCCellWall::StepAssemble()
{
    bool moving = false;
    // The call stands before the || so that every cell is stepped; the other way round, the first
    // moving cell would stop the rest.
    for (tslCell& cell : m_cells)
        moving = tslCell_StepAppear(&cell) || moving;
    return moving;
}

// Leaves the positions alone, so the cells fly home from where the swirl left them, each after its
// own random delay.
void tslCCellWall::StartReturn()
{
    m_broken = false;
    ClearField();
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        PlaceHome(&cell, i);
        if (!cell.m_present)
            continue;
        cell.m_framesLeft = 80;
        cell.m_flightLength = 80;
        cell.m_delay = stage_int(60);
    }
}

namespace {

struct GridOffset {
    float cx, cy, d;
};

GridOffset grid_offset(int32_t a_index)
{
    const float cx = static_cast<float>(a_index % tslCCellWall::kColumns) - 6.5f;
    const float cy = static_cast<float>(a_index / tslCCellWall::kColumns) - 8.5f;
    // The centre lies between four cells 0.71 away; for these the distance is raised to 1, which
    // shortens their direction in StartBlowOut.
    return {cx, cy, std::max(std::hypot(cx, cy), 1.0f)};
}

void start_flight(tslCell* a_cell, float a_x, float a_y, float a_z)
{
    a_cell->m_homeX = a_x;
    a_cell->m_homeY = a_y;
    a_cell->m_homeZ = a_z;
    a_cell->m_framesLeft = 40;
    a_cell->m_flightLength = 40;
    a_cell->m_delay = 0;
    a_cell->m_heatByDepth = false;
}

} // namespace

// Inner cells land farther out, and the clamp leaves a gap on the left. Index 112 has the offset
// (-6.5, -0.5), about -176 degrees; it is held at -144 and goes to about (-76, -55) at depth 20.
void tslCCellWall::StartSwirl()
{
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        const GridOffset g = grid_offset(i);
        const float angle = std::clamp(std::atan2(g.cy, g.cx), -kSwirlLimit, kSwirlLimit);
        start_flight(&m_cells[static_cast<size_t>(i)], std::cos(angle) * (100.0f - g.d),
                     std::sin(angle) * (100.0f - g.d), static_cast<float>(20 * (i % 3)));
    }
}

void tslCCellWall::StartBlowOut()
{
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        const GridOffset g = grid_offset(i);
        start_flight(&m_cells[static_cast<size_t>(i)], g.cx / g.d * (260.0f - g.d), g.cy / g.d * (260.0f - g.d),
                     10.0f * std::max(10.0f - g.d, 0.0f));
    }
}

void tslCCellWall::StepClosed()
{
    m_cooling = true;
    // Checked before anything else, so the step that finds the wall too hot drops no block and
    // leaves the counter alone.
    if (m_heat >= kBreakHeat) {
        m_mode = kBreak;
        return;
    }
    if (!m_cluster) {
        // The first closed phase drops blocks at counts 0, 10 and 80; a 480 phase repeats them
        // from 240 and drops one more at 480, its last step.
        const int32_t k = m_counter % 240;
        const float rise = k == 0 ? 100.0f : k == 10 ? 80.0f : k == 80 ? 120.0f : 0.0f;
        if (rise != 0.0f)
            tslChara_Queue(CIzuminusFallingBlockShot_Create(m_x, m_y - rise));
    }
    if (m_field)
        qthermo_step(m_field, 0.1f);
    if (!m_cluster) {
        for (int32_t i = 0; i < kColumns * kRows; ++i) {
            tslCell& cell = m_cells[static_cast<size_t>(i)];
            const float value = m_field ? m_field->cell(i % kColumns, i / kColumns).value : 0.0f;
            cell.m_homeZ = 64.0f * value;
            cell.m_posZ = cell.m_homeZ;
            cell.m_heatByDepth = true;
        }
    } else {
        for (tslCell& cell : m_cells)
            tslCell_StepJitter(&cell);
        // Count 0 qualifies too, so a cluster is drawn anew in the first closed step.
        if (m_counter % 30 == 0)
            MoveCluster();
    }
    ++m_counter;
    const int32_t end = m_cycle == 0 ? 180 : 480;
    if (m_counter == end - 40)
        m_ring->m_state = TSL_KRING_SPREAD;
    // The phase lasts end + 1 steps, 181 or 481. Cycles 0 to 2 open afterwards; the fourth closed
    // phase ends in the break.
    if (m_counter > end)
        m_mode = m_cycle >= 3 ? kBreak : kOpen;
}

void tslCCellWall::Step()
{
    // A remainder no larger than one step's loss goes to zero, cooling or not, so the heat can't
    // turn negative. Larger heat is held while the wall is open.
    if (m_heat <= m_thermo[kE])
        m_heat = 0.0f;
    else if (m_cooling)
        m_heat -= m_thermo[kE];
    for (tslCellWallImpact& impact : m_impacts)
        impact.m_age += m_thermo[kD];
    std::erase_if(m_impacts, [](const tslCellWallImpact& a_impact) { return a_impact.m_age > kImpactLife; });
    tslKonopiRing_Step(m_ring);
    m_ring->m_x = m_x + 60.0f;
    m_ring->m_y = m_y;
    // The floor has to go in before the impact rings; in the other order, a small gain would be
    // wiped in the same step.
    DecayHeat();
    AddImpactHeat();

    switch (m_mode) {
    case kAssembleOnce:
        m_broken = false;
        StartAssemble();
        m_mode = kAssemblingOnce;
        break;
    case kAssemblingOnce:
        if (!StepAssemble())
            m_mode = kIdle;
        break;
    case kAssembleClose:
        m_heat = 0.0f;
        m_broken = false;
        m_cooling = false;
        StartAssemble();
        m_counter = 0;
        tslKonopiRing_Reset(m_ring);
        m_mode = kAssemblingClose;
        break;
    case kAssemblingClose:
        ++m_counter;
        if (!StepAssemble()) {
            m_counter = 0;
            m_mode = kClosed;
        }
        break;
    case kClosed: StepClosed(); break;
    case kWait:
        if (m_counter > 0)
            --m_counter;
        else
            m_mode = kEnd1;
        break;
    case kOpen:
        m_cooling = false;
        StartSwirl();
        // The flight takes 40 frames, so the cells have time to spare before the return begins.
        m_counter = 120;
        m_mode = kOpening;
        break;
    case kOpening:
        for (tslCell& cell : m_cells)
            tslCell_StepMove(&cell);
        if (m_counter > 0)
            --m_counter;
        else
            m_mode = kReturn;
        break;
    case kReturn:
        m_cooling = false;
        StartReturn();
        m_mode = kReturning;
        break;
    case kReturning: {
        bool moving = false;
        for (tslCell& cell : m_cells)
            moving = tslCell_StepMove(&cell) || moving;
        if (moving)
            break;
        for (tslCell& cell : m_cells) {
            // Cells that aren't present got no return flight, so this puts them in place too,
            // ready for MoveCluster to show them.
            cell.m_posX = cell.m_homeX;
            cell.m_posY = cell.m_homeY;
        }
        tslKonopiRing_Reset(m_ring);
        ++m_cycle;
        m_counter = 0;
        m_mode = kClosed;
        break;
    }
    case kBreak:
        m_broken = true;
        tslSound_Play(1, "@SeIzuminusBreak");
        StartBlowOut();
        // The ring has to break as well: kBreaking doesn't end until it is broken or inactive.
        if (m_ring->m_state >= TSL_KRING_SPREAD && m_ring->m_state <= 12)
            m_ring->m_state = TSL_KRING_BREAK;
        m_mode = kBreaking;
        break;
    case kBreaking: {
        bool vanishing = false;
        for (tslCell& cell : m_cells)
            vanishing = tslCell_StepVanish(&cell) || vanishing;
        if (!vanishing && (m_ring->m_state == TSL_KRING_BROKEN || m_ring->m_state == TSL_KRING_INACTIVE)) {
            m_counter = 60;
            m_mode = kWait;
        }
        break;
    }
    case kEnd1: m_mode = kEnd2; break;
    case kEnd2: m_mode = kGone; break;
    // Idle and gone walls do nothing here, but the heat, impacts and ring above still step.
    default: break;
    }
}

void tslCCellWall::Draw()
{
    g_world_stack->push();
    qvideo_translate(m_x, m_y, 0.0f);
    tslCell_ColorMode = 0;
    tslCell_DrawCells(m_cells, 1, kCellAngle, -1);
    qvideo_pop_world();

    // The ring goes over the first pass of cells and under the second, each inside its own push
    // and pop of the world matrix.
    g_world_stack->push();
    qvideo_translate(m_ring->m_x, m_ring->m_y, 0.0f);
    tslKonopiRing_Draw(m_ring);
    qvideo_pop_world();

    g_world_stack->push();
    qvideo_translate(m_x, m_y, 0.0f);
    tslCell_ColorMode = 0;
    tslCell_DrawCells(m_cells, 2, kCellAngle, -1);
    qvideo_pop_world();
}

/*
 * Drives the wall as a state machine over a grid of cells. SetAction only records the wanted
 * state, and the next Step carries it out by repeating RunState until the state holds. Each
 * RunState pass first updates the heat of wall, rings and cells, then does the work of the current
 * state. OnDamaged adds heat between steps, and the standing state compares it with the break
 * limit. The pattern methods choose which cells are present, SetUpAppear and SendOutward give them
 * targets, and Draw shows the result.
 */
#include "game/boss/setsu/mini_wall.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"

namespace {

constexpr float kCellAngle = 1.2217295f;
// A radius, not a frame count. No cell is farther than 140 from a ring's start (the diagonal of 84
// by 112), and at radius 300 the band begins at 200, so a ring has left the wall before it is
// dropped.
constexpr float kRingLife = 300.0f;
constexpr int32_t kFlashFrames = 20;
constexpr int32_t kPatternInterval = 30;
// Hits carrying this attribute pass the wall by.
constexpr int32_t kIgnoredAttribute = 0x8000;

// The distance bands of a pattern around a centre, tried from the innermost out: a band that
// holds the cell costs one draw and makes it present when the draw is below its threshold.
struct Band {
    int32_t columnReach; // the band holds the cells with |dc| < columnReach and |dr| < rowReach
    int32_t rowReach;
    int32_t threshold; // out of 100
};

bool try_bands(const Band* a_bands, int32_t a_count, int32_t a_dc, int32_t a_dr)
{
    for (int32_t i = 0; i < a_count; ++i) {
        const Band& b = a_bands[i];
        if (a_dc < b.columnReach && a_dr < b.rowReach && tslStageRand_Int(100) < b.threshold)
            return true;
    }
    return false;
}

} // namespace

CMiniWall::CMiniWall(int32_t a_raises, int32_t a_kind)
    : m_thermoA(tslSettings_GetFloat("Stage2Boss_ThermoA")),
      m_thermoC(tslSettings_GetFloat("Stage2Boss_ThermoC")),
      m_thermoD(tslSettings_GetFloat("Stage2Boss_ThermoD")),
      m_thermoE(tslSettings_GetFloat("Stage2Boss_ThermoE")),
      m_thermoF(tslSettings_GetFloat("Stage2Boss_ThermoF")),
      m_raisesLeft(a_raises),
      m_breakHeat((a_kind & 1) ? 200 : 50),
      m_wallKind(a_kind),
      m_cells(static_cast<size_t>(kColumns * kRows))
{
    m_type = 0;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_DAMAGEABLE;
    m_flags2 |= 0x2u;
    tslCell_AddUser();
}

CMiniWall::~CMiniWall()
{
    tslCell_DropUser();
}

float CMiniWall::GetParam(int32_t a_id)
{
    if (a_id == tslMiniWall_ParamSinceBreak)
        return static_cast<float>(m_sinceBreak);
    if (a_id == tslMiniWall_ParamShielding)
        return (m_state == kRising || m_state == kUp) ? 1.0f : 0.0f;
    return tslCChara::GetParam(a_id);
}

void CMiniWall::SetAction(int32_t a_action)
{
    if (a_action == ACT_DEAD) {
        m_state = kKill;
    } else if (a_action == tslMiniWall_ActRaise) {
        // A negative count passes the test and is not lowered, so it never runs out. A raise may
        // interrupt a break, but kKill and kDying are accepted neither here nor for lowering, so a
        // kill cannot be called back.
        if (m_raisesLeft != 0 && (m_state == kDown || m_state == kBreak || m_state == kBreaking)) {
            m_state = kRaise;
            if (m_raisesLeft > 0)
                --m_raisesLeft;
        }
    } else if (a_action == tslMiniWall_ActLower) {
        if (m_state == kRaise || m_state == kRising || m_state == kUp)
            m_state = kBreak;
    }
}

int32_t CMiniWall::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_DAMAGE || a_index != 0 || m_state != kUp)
        return 0;
    if (a_rect)
        *a_rect = QRect{-32, -64, 32, 64};
    return -1;
}

bool CMiniWall::OnDamaged(tslHitRecord* a_hit)
{
    if (a_hit->attributes & kIgnoredAttribute)
        return false;
    // Maps the hit onto the 84 x 112 area spanned by the cell centres: 21 left of the middle gives
    // u = 21 / 84 = 0.25. Hits outside land on the nearest edge.
    const float u = qmath_map_range_f(a_hit->hitPoint.x - m_pos.x, -42.0f, 42.0f, 0.0f, 1.0f);
    const float v = qmath_map_range_f(a_hit->hitPoint.y - m_pos.y, -56.0f, 56.0f, 0.0f, 1.0f);
    tslHitSpark_Spawn(a_hit);
    tslEffect_Queue(tslDamageEffect_Create(a_hit->hitPoint.x, a_hit->hitPoint.y));
    m_flashFrames = kFlashFrames;
    m_heat += static_cast<float>(a_hit->damage) * m_thermoF;
    m_heatRings.push_back({u, v, 0.0f});
    return true;
}

void CMiniWall::Step()
{
    int32_t before = 0;
    // A state that only prepares the next one costs no frame: kRaise passes into kRising, and
    // kBreak into kBreaking, within one step. The heat update at the top of RunState runs again on
    // each such pass.
    do {
        before = m_state;
        RunState();
    } while (m_state != before);

    if (m_flashFrames > 0)
        --m_flashFrames;
    // Runs after the states, so the step in which heat breaks the wall already reports 1.
    if (m_sinceBreak >= 0)
        ++m_sinceBreak;

    // The player is pushed out to the point 80 in front of the wall from up to 120 behind it.
    if (GetParam(tslMiniWall_ParamShielding) != 1.0f || !g_player)
        return;
    // With the wall at 300 facing left, front is 220, and a player at 250 moves a fifth of the
    // way, to 244. Facing 0 puts front at the wall itself and takes the right-facing range.
    const float front = static_cast<float>(tslTrunc(m_pos.x + 80.0f * static_cast<float>(m_facing)));
    float& p = g_player->m_pos.x;
    const bool inside = m_facing < 0 ? (front < p && p < front + 120.0f) : (front - 120.0f < p && p < front);
    if (inside)
        p += (front - p) * 0.2f;
}

void CMiniWall::RunState()
{
    // The snap to zero applies even when cooling is off, and it keeps the subtraction from going
    // below zero. Cooling comes before the break test: with F 2 and E 0.5, 25 damage leaves 49.5
    // and a limit of 50 holds.
    if (m_heat <= m_thermoE)
        m_heat = 0.0f;
    else if (m_cooling)
        m_heat -= m_thermoE;

    for (tslMiniWallHeatRing& ring : m_heatRings)
        ring.m_radius += m_thermoD;
    std::erase_if(m_heatRings, [](const tslMiniWallHeatRing& a_ring) { return a_ring.m_radius > kRingLife; });

    // Cells jump up to the wall's heat at once but fall back by C a pass. Ring heat is added to
    // the stored value below, so it fades at that rate too.
    for (tslCell& cell : m_cells) {
        if (cell.m_heat > m_heat + m_thermoC)
            cell.m_heat -= m_thermoC;
        else
            cell.m_heat = m_heat;
    }

    // Each ring is a band of heat r/3 wide, 40 at its crest at 5r/6.
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        const float column = static_cast<float>(i % kColumns);
        const float row = static_cast<float>(i / kColumns);
        for (const tslMiniWallHeatRing& ring : m_heatRings) {
            // Neighbouring cells are 14 apart here. For a ring from the right edge's middle (u 1,
            // v 0.5), column 3 of row 4 is 42 away; at radius 60 the band spans 40 to 60 and adds
            // 8.
            const float d = std::hypot((ring.m_u - column / 6.0f) * 84.0f, (ring.m_v - row / 8.0f) * 112.0f);
            cell.m_heat = std::min(cell.m_heat + tslCell_RingHeat(d, ring.m_radius), 255.0f);
        }
    }

    switch (m_state) {
    case kRaise:
        // The order matters: ResetPattern reinitialises the cells, LayBlobPattern then rewrites
        // m_present for each of them, and SetUpAppear reads it to decide which cells fly in.
        ResetPattern();
        LayBlobPattern();
        m_heat = 0.0f;
        m_sinceBreak = -1;
        m_cooling = false;
        SetUpAppear();
        m_stateFrames = 0;
        m_state = kRising;
        break;
    case kRising: {
        ++m_stateFrames;
        bool moving = false;
        // The step call stands left of the || so that every cell advances; the other way round,
        // the first moving cell would stop the rest from being stepped.
        for (tslCell& cell : m_cells)
            moving = tslCell_StepAppear(&cell) || moving;
        if (moving)
            break;
        for (tslCell& cell : m_cells)
            if (cell.m_present)
                cell.m_jitterState = 1;
        m_stateFrames = 0;
        m_state = kUp;
        break;
    }
    case kUp:
        m_cooling = true;
        if (m_heat >= static_cast<float>(m_breakHeat)) {
            // Only a break by heat starts this count. Lowering enters kBreak without it, which
            // lets the owner tell the two apart.
            m_sinceBreak = 0;
            m_state = kBreak;
            break;
        }
        for (tslCell& cell : m_cells)
            tslCell_StepJitter(&cell);
        // m_stateFrames is 0 on the first standing pass, so the pattern changes at once and then
        // every 30 frames.
        if (m_stateFrames % kPatternInterval == 0)
            LayBlobPattern();
        ++m_stateFrames;
        break;
    case kBreak:
    case kKill:
        tslSound_Play(1, "@SeIzuminusBreak");
        SendOutward();
        m_state = m_state == kBreak ? kBreaking : kDying;
        break;
    case kBreaking:
    case kDying: {
        bool moving = false;
        for (tslCell& cell : m_cells)
            moving = tslCell_StepVanish(&cell) || moving;
        if (moving)
            break;
        if (m_state == kBreaking)
            m_state = kDown;
        else
            Kill();
        break;
    }
    default: break;
    }
}

void CMiniWall::ResetPattern()
{
    // The inner 5 x 7 cells always pass. The border cells miss the first band but get both others,
    // a chance of 1 - 0.3 * 0.6 = 82 percent with even draws.
    static constexpr Band kBands[3] = {{3, 4, 100}, {4, 5, 70}, {5, 6, 40}};
    m_heatRings.clear();
    for (tslCell& cell : m_cells)
        tslCell_Init(&cell);
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        cell.m_present = try_bands(kBands, 3, std::abs(i % kColumns - 3), std::abs(i / kColumns - 4));
        if (!cell.m_present)
            cell.m_jitterState = 3;
    }
}

void CMiniWall::LayBlobPattern()
{
    static constexpr Band kMain[3] = {{2, 2, 60}, {3, 3, 30}, {4, 4, 10}};
    static constexpr Band kSmall[3] = {{1, 1, 80}, {2, 2, 40}, {3, 3, 20}};
    for (tslCell& cell : m_cells)
        cell.m_present = false;
    const int32_t column = tslStageRand_Int(kColumns);
    const int32_t row = tslStageRand_Int(kRows);
    for (int32_t i = 0; i < kColumns * kRows; ++i)
        m_cells[static_cast<size_t>(i)].m_present
            = try_bands(kMain, 3, std::abs(i % kColumns - column), std::abs(i / kColumns - row));
    int32_t columns[2] = {};
    int32_t rows[2] = {};
    for (int32_t& c : columns)
        c = 2 + tslStageRand_Int(4);
    for (int32_t& r : rows)
        r = 2 + tslStageRand_Int(6);
    // The small blobs only switch cells on, so they add to the main blob where they overlap it.
    for (int32_t blob = 0; blob < 2; ++blob)
        for (int32_t i = 0; i < kColumns * kRows; ++i)
            if (try_bands(kSmall, 3, std::abs(i % kColumns - columns[blob]), std::abs(i / kColumns - rows[blob])))
                m_cells[static_cast<size_t>(i)].m_present = true;
}

void CMiniWall::SetUpAppear()
{
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        const int32_t row = i / kColumns;
        cell.m_homeX = static_cast<float>((i % kColumns - 3) * 14);
        cell.m_homeY = static_cast<float>((row - 4) * 14);
        cell.m_homeZ = 0.0f;
        cell.m_alpha = 0;
        if (!cell.m_present)
            continue;
        // The base delay runs from 4 for row 8 to 36 for row 0.
        tslCell_SetUpFlyIn(&cell, (9 - row) * 4); // the bottom rows rise first
    }
}

void CMiniWall::SendOutward()
{
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        tslCell& cell = m_cells[static_cast<size_t>(i)];
        const float cx = static_cast<float>(i % kColumns - 3);
        const float cy = static_cast<float>(i / kColumns - 4);
        // The floor of 1 avoids dividing by zero for the middle cell, which stays at 0, 0 and only
        // comes forward. Others end 260 - d from the middle along their own direction: column 0,
        // row 0 has d = 5 and goes to -153, -204.
        const float d = std::max(std::hypot(cx, cy), 1.0f);
        cell.m_homeX = cx * (260.0f - d) / d;
        cell.m_homeY = cy * (260.0f - d) / d;
        cell.m_homeZ = std::max(0.0f, 10.0f - d) * 10.0f;
        cell.m_delay = 0;
        cell.m_heatByDepth = false;
        cell.m_flightLength = 40;
        cell.m_framesLeft = 40;
    }
}

void CMiniWall::Draw()
{
    g_world_stack->push();
    qvideo_scale(m_facing < 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
    // A struck wall blinks red every other frame.
    const bool flash = m_flashFrames > 0 && m_flashFrames % 2 == 0;
    // The colour mode outlives this call, so it is written in both cases; otherwise a blink would
    // carry over into later draws.
    tslCell_ColorMode = flash ? 2 : 0;
    tslCell_DrawCells(m_cells, 0, kCellAngle, flash ? 0 : -1);
    qvideo_pop_world();
}

CMiniWall* CMiniWall_Create(int32_t a_raises, int32_t a_kind)
{
    return new (std::nothrow) CMiniWall(a_raises, a_kind);
}

// The Konopi ring block's fire cycle and drawing, and the two ring characters.
#include "game/boss/izuminus/konopi_ring.h"

#include "engine/gfx/render_state.h"
#include "game/boss/boss_creators.h"
#include "game/boss/izuminus/ring_fx.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/enemy/types/konopi.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/stage/camera.h"

namespace {

constexpr int32_t kRainFlag = 25;
constexpr float kCellAngle = 1.22173f;

// Leaves m_muzzle null, which the step and draw code test for. It must accept a ring without a
// muzzle, since step_calming calls it again on every frame after the fade.
void delete_muzzle(tslKonopiRing* a_ring)
{
    qref_release(a_ring->m_muzzle);
}

// The glow and the recoil ease back to rest and the sparkles stop.
void start_calm(tslKonopiRing* a_ring)
{
    a_ring->m_emitter.m_count = 0;
    // Both tweens end before the calming counter does, 60 and 30 frames against 90 for a calm or
    // 180 for a break, so the ring is home and dark before the state changes.
    a_ring->m_recoil.start(0.0f, 60);
    a_ring->m_glow.start(0.0f, 30);
}

// The muzzle goes once the glow has faded; true when the counter has run out.
bool step_calming(tslKonopiRing* a_ring)
{
    if (a_ring->m_glow.m_frames_left <= 0)
        delete_muzzle(a_ring);
    if (a_ring->m_counter > 0)
        --a_ring->m_counter;
    if (a_ring->m_counter > 0)
        return false;
    // Repeated here so that no muzzle outlives the state, even if the counter was set shorter than
    // the fade.
    delete_muzzle(a_ring);
    return true;
}

// Only sets things going. The counter of 20 is not touched until TSL_KRING_CHARGING finds the glow
// fully grown.
void start_charge(tslKonopiRing* a_ring)
{
    tslSound_Play(1, "@SeIzuminusRotateRing");
    a_ring->m_counter = 20;
    tslCellRing_SpinUp(a_ring->m_cells, 20);
    // A glow left over from a cycle cut short by a reset would otherwise be lost.
    delete_muzzle(a_ring);
    a_ring->m_muzzle = new tslCChargeMuzzleEffect(a_ring->m_facing >= 0 ? 1 : -1, 0.0f, 0.0f, false);
    a_ring->m_glow.m_current = 0.0f;
    a_ring->m_glow.start(4.0f, 20);
    a_ring->m_emitter.m_count = 4;
    a_ring->m_emitter.m_interval = 1;
    a_ring->m_emitter.m_frame = 0;
}

void start_beam(tslKonopiRing* a_ring)
{
    tslSound_Play(1, "@SeIzuminusBeam");
    a_ring->m_recoil.m_current = 0.0f;
    // The ring stays pushed back by 60 through the burst, the regrowth and the sparks; only
    // start_calm sends it home.
    a_ring->m_recoil.start_decel(60.0f, 20);
    tslIzuminusRingFx_Pulse(a_ring->m_cells, 3);
    tslChara_Queue(tslShotBackCloud_CreateAtGround(a_ring->m_x, a_ring->m_y, a_ring->m_facing, 0));
    a_ring->m_counter = 90;
}

// One frame of the burst: now and then a cloud on the ground behind, a Konopi every other frame.
// True when the burst is over.
bool step_burst(tslKonopiRing* a_ring)
{
    tslIzuminusRingFx_BeamCloud(a_ring->m_x, a_ring->m_y, a_ring->m_facing);
    // The counter is tested before it is lowered, so 90 and 0 both fire: 90, 88, ... 2, 0 makes 46
    // Konopi over 91 frames.
    if (a_ring->m_counter % 2 == 0) {
        CKonopi* konopi = CKonopi_Create(a_ring->m_x, a_ring->m_y, tslRand_Float(), 6.0f, 24.0f);
        // Creation may give nothing; that shot is then skipped and the burst keeps its length.
        if (konopi) {
            konopi->SetDirection(a_ring->m_facing);
            konopi->m_flags &= ~TSL_CHARA_APPEAR_GUIDE;
            tslChara_Queue(konopi);
        }
    }
    if (a_ring->m_counter == 0)
        return true;
    --a_ring->m_counter;
    return false;
}

// Runs one case per frame, so a state set here first acts on the next frame. INACTIVE, REST and
// BROKEN have no case: the ring stays in them until its owner sets another state.
void step_state(tslKonopiRing* a_ring)
{
    tslCCellRingElement* cells = a_ring->m_cells;
    switch (a_ring->m_state) {
    case TSL_KRING_SLOW_SPIN:
        // REST follows at once; the change of speed plays out there, because the cells are stepped
        // in every state but INACTIVE.
        cells->m_spinSpeed.start(0.02f, 30);
        a_ring->m_state = TSL_KRING_REST;
        break;
    case TSL_KRING_SPREAD:
        // A cycle started at TSL_KRING_FIRE skips this state and leaves the flag as it was.
        if (a_ring->m_rain)
            tslGameFlags[kRainFlag] = 1;
        tslCellRing_Spread(cells, 30, true);
        a_ring->m_state = TSL_KRING_WAIT_SPREAD;
        break;
    case TSL_KRING_WAIT_SPREAD:
        if (cells->m_mode == 5)
            a_ring->m_state = TSL_KRING_FIRE;
        break;
    case TSL_KRING_FIRE:
        start_charge(a_ring);
        a_ring->m_state = TSL_KRING_CHARGING;
        break;
    case TSL_KRING_CHARGING:
        // The second step of the glow in this frame, after the one in tslKonopiRing_Step. Its 20
        // frames therefore pass in 10, and the counter's 20 follow, 30 frames of charging in all.
        // Dropping either step would lengthen the charge.
        if (a_ring->m_glow.step())
            break;
        if (tslIzuminusRingFx_RunDown(&a_ring->m_counter))
            a_ring->m_state = TSL_KRING_BEAM;
        break;
    case TSL_KRING_BEAM:
        start_beam(a_ring);
        a_ring->m_state = TSL_KRING_BURST;
        break;
    case TSL_KRING_BURST:
        if (step_burst(a_ring))
            a_ring->m_state = TSL_KRING_REGROW;
        break;
    case TSL_KRING_REGROW:
        // The same 30 frames as the growth, so the sparks come as the cells finish growing.
        a_ring->m_counter = 30;
        tslCellRing_Grow(cells, 30);
        a_ring->m_emitter.m_count = 0;
        a_ring->m_state = TSL_KRING_SPARKS;
        break;
    case TSL_KRING_SPARKS:
        if (!tslIzuminusRingFx_RunDown(&a_ring->m_counter))
            break;
        tslIzuminusRingFx_Sparks(a_ring->m_x + a_ring->m_recoil.m_current, a_ring->m_y);
        a_ring->m_state = a_ring->m_repeating ? TSL_KRING_CALM : TSL_KRING_BREAK;
        break;
    case TSL_KRING_CALM:
        start_calm(a_ring);
        a_ring->m_counter = 90;
        a_ring->m_state = TSL_KRING_CALMING;
        break;
    case TSL_KRING_CALMING:
        if (step_calming(a_ring))
            a_ring->m_state = TSL_KRING_SLOW_SPIN;
        break;
    // Also works when set from outside in mid-charge, with the sparkles still running and the glow
    // lit.
    case TSL_KRING_BREAK:
        a_ring->m_emitter.m_count = 0;
        tslSound_Play(1, "@SeIzuminusBreak");
        // The scatter's 80 frames fit well inside the 180 of the breaking state, after which the
        // one-shot character removes itself.
        tslCellRing_Scatter(cells, 80);
        if (a_ring->m_rain)
            tslGameFlags[kRainFlag] = 0;
        start_calm(a_ring);
        a_ring->m_counter = 180;
        a_ring->m_state = TSL_KRING_BREAKING;
        break;
    case TSL_KRING_BREAKING:
        if (step_calming(a_ring))
            a_ring->m_state = TSL_KRING_BROKEN;
        break;
    default: break;
    }
}

} // namespace

// Needs m_cells and m_muzzle to be null or owned, as the record's defaults make them, because both
// are let go first. The position is left alone.
void tslKonopiRing_Init(tslKonopiRing* a_ring, bool a_rain, bool a_repeating)
{
    a_ring->m_glow = QTweenF{};
    a_ring->m_recoil = QTweenF{};
    a_ring->m_emitter.SetKind(0);
    // A block set up again lets go of what it held.
    delete a_ring->m_cells;
    delete_muzzle(a_ring);
    a_ring->m_cells = new tslCCellRingElement(20, 100);
    a_ring->m_counter = 80;
    a_ring->m_facing = -1;
    a_ring->m_state = TSL_KRING_INACTIVE;
    a_ring->m_rain = a_rain ? 1 : 0;
    a_ring->m_repeating = a_repeating ? 1 : 0;
    if (a_repeating) {
        tslCellRing_Spread(a_ring->m_cells, 15, true);
        a_ring->m_state = TSL_KRING_SLOW_SPIN;
    }
}

// The cells, the muzzle and the rain, repeat and facing settings stay. A muzzle still held is
// released by the next start_charge or by tslKonopiRing_Free.
void tslKonopiRing_Reset(tslKonopiRing* a_ring)
{
    a_ring->m_glow.m_current = 0.0f;
    a_ring->m_recoil.m_current = 0.0f;
    a_ring->m_x = 0.0f;
    a_ring->m_y = 0.0f;
    a_ring->m_counter = 80;
    a_ring->m_state = TSL_KRING_INACTIVE;
}

void tslKonopiRing_Step(tslKonopiRing* a_ring)
{
    if (a_ring->m_state == TSL_KRING_INACTIVE)
        return;
    if (a_ring->m_muzzle)
        a_ring->m_muzzle->Step();
    a_ring->m_emitter.Update(0.0f, 0.0f);
    tslCellRing_Step(a_ring->m_cells);
    a_ring->m_glow.step();
    a_ring->m_recoil.step();
    // Comes last so that the state sees this frame's tweens and cells: the muzzle goes on the very
    // frame its glow reaches 0.
    step_state(a_ring);
}

void tslKonopiRing_Draw(tslKonopiRing* a_ring)
{
    if (!g_world_stack || !a_ring->m_cells)
        return;
    g_world_stack->push();
    // The ring is drawn as firing toward -x and mirrored for the other side. The recoil is applied
    // inside the mirror, so a positive offset is always away from the shots.
    qvideo_scale(a_ring->m_facing < 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
    qvideo_translate(a_ring->m_recoil.m_current, 0.0f, 0.0f);
    tslCell_ColorMode = 1;
    tslCell_DrawCells(a_ring->m_cells->m_cells, 1, kCellAngle, 0);
    tslIzuminusRingFx_DrawMuzzleGlow(a_ring->m_glow.m_current, 1, a_ring->m_muzzle);
    a_ring->m_emitter.Draw();
    // Set again so that the second pass of cells does not depend on what drawing the glow and
    // sparkles left behind.
    tslCell_ColorMode = 1;
    tslCell_DrawCells(a_ring->m_cells->m_cells, 2, kCellAngle, 0);
    qvideo_pop_world();
}

// Leaves both pointers null, so a second call does no harm and the block can be set up again.
void tslKonopiRing_Free(tslKonopiRing* a_ring)
{
    delete a_ring->m_cells;
    a_ring->m_cells = nullptr;
    delete_muzzle(a_ring);
    a_ring->m_emitter.m_particles.clear();
    a_ring->m_emitter.m_particles.shrink_to_fit();
}

// ---- the ring characters ------------------------------------------------------------------------

CIzuminusKonopiRingChara::CIzuminusKonopiRingChara(float a_x, float a_y, int32_t a_facing)
    : CIzuminusKonopiRingChara(a_x, a_y, a_facing, false)
{
}

CIzuminusKonopiRingChara::CIzuminusKonopiRingChara(float a_x, float a_y, int32_t a_facing, bool a_repeating)
{
    tslKonopiRing_Init(&m_ring, false, a_repeating);
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = 0;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_facing = a_facing > 0 ? 1 : (a_facing < 0 ? -1 : 0);
    m_ring.m_facing = a_facing;
    m_ring.m_x = a_x;
    m_ring.m_y = a_y;
    // Replaces the state Init chose, so a repeating ring also opens with a full cycle instead of
    // going to rest.
    m_ring.m_state = TSL_KRING_SPREAD;
}

CIzuminusKonopiRingChara::~CIzuminusKonopiRingChara()
{
    tslKonopiRing_Free(&m_ring);
}

void CIzuminusKonopiRingChara::Step()
{
    tslKonopiRing_Step(&m_ring);
    // Copied after the step, so the block works with the position of the frame before.
    m_ring.m_x = m_pos.x;
    m_ring.m_y = m_pos.y;
    if (m_ring.m_state == TSL_KRING_BROKEN || m_ring.m_state == TSL_KRING_INACTIVE)
        Kill();
}

void CIzuminusKonopiRingChara::Draw()
{
    tslKonopiRing_Draw(&m_ring);
}

CIzuminusKonopiRingChara* CIzuminusKonopiRingChara_Create(float a_x, float a_y, int32_t a_facing)
{
    return new CIzuminusKonopiRingChara(a_x, a_y, a_facing);
}

CIzuminusKonopiRingCharaFreq::CIzuminusKonopiRingCharaFreq(float a_x, float a_y, int32_t a_facing, int32_t a_interval)
    : CIzuminusKonopiRingChara(a_x, a_y, a_facing, true),
      m_interval(a_interval),
      m_intervalCounter(a_interval)
{
}

// Does not call the base Step, so this ring never kills itself. The first wait runs alongside the
// opening cycle of 278 frames; later waits begin only once the ring is at rest.
void CIzuminusKonopiRingCharaFreq::Step()
{
    // The margin of 30 counts a ring just past the edge as seen: with a view 640 wide, x 669 still
    // passes.
    const bool seen = tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 30.0f, 30.0f);
    switch (m_attackState) {
    case 0:
        if (seen) {
            m_intervalCounter = m_interval;
            m_attackState = 10;
        }
        break;
    case 10:
        // Counts on while the ring is out of view; sight matters only when the interval ends.
        if (tslIzuminusRingFx_RunDown(&m_intervalCounter))
            m_attackState = 20;
        break;
    case 20:
        if (seen) {
            // Set before the block is stepped below, so the charge starts in this same frame and
            // state 30 cannot mistake the old REST for the end of the cycle.
            m_ring.m_state = TSL_KRING_FIRE;
            m_attackState = 30;
        } else {
            m_attackState = 0;
        }
        break;
    case 30:
        if (m_ring.m_state == TSL_KRING_REST)
            m_attackState = 0;
        break;
    default: break;
    }
    tslKonopiRing_Step(&m_ring);
    m_ring.m_x = m_pos.x;
    m_ring.m_y = m_pos.y;
    m_ring.m_facing = m_facing;
}

tslCChara* CIzuminusKonopiRingCharaFreq_Create(float a_x, float a_y, int32_t a_attackInterval)
{
    // The map object factory turns it to the map's xdir afterwards.
    return new CIzuminusKonopiRingCharaFreq(a_x, a_y, -1, a_attackInterval);
}

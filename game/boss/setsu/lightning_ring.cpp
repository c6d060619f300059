// The Setsu fight's lightning ring: its run from gathering to breaking, its boxes and drawing.
#include "game/boss/setsu/lightning_ring.h"

#include <cmath>

#include "engine/gfx/render_state.h"
#include "game/boss/common/cell_ring.h"
#include "game/boss/common/lightning_chara.h"
#include "game/boss/izuminus/ring_fx.h"
#include "game/core/chara_manager.h"
#include "game/core/hit_record.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/stage/stage.h"

namespace {

// States of the run (15 and 16 are never entered).
enum : int32_t {
    kWaitDelay = 0,
    kGathering = 1,
    kReady = 2,
    kCharge = 3,
    kCharging = 4,
    kStrike = 5,
    kStriking = 6,
    kStrikeCalm = 7,
    kShortStrike = 8,
    kShortStriking = 9,
    kBeamCharge = 10,
    kBeamCharging = 11,
    kBeam = 12,
    kBeamEnd = 13,
    kBeamCalm = 14,
    kBreak = 17,
    kBreaking = 18,
    kDone = 19,
};

constexpr float kCellAngle = 1.2217295f;
constexpr int32_t kFlashAnim = 6;
constexpr int32_t kStrikeHeight = 160;
constexpr int32_t kBeamBoxes = 24;

bool running(const QTweenF& a_tween)
{
    // Zero frames left still counts as running; the tween is over only once the count goes
    // negative.
    return a_tween.m_frames_left >= 0;
}

// Counts a counter up toward a_end; true once it is there.
bool run_up(int32_t* a_counter, int32_t a_end)
{
    // The call that reaches a_end still returns false and the next one returns true, so counting
    // from 0 to 120 takes 121 calls.
    if (*a_counter < a_end) {
        ++*a_counter;
        return false;
    }
    return true;
}

// Counts a counter down toward 0; true once it is there.
bool run_down(int32_t* a_counter)
{
    // Likewise one call longer than the count: 30 gives 30 false calls, then true. A counter
    // already at 0 is true at once, so a zero delay costs a single step.
    if (*a_counter > 0) {
        --*a_counter;
        return false;
    }
    return true;
}

} // namespace

CLightningRingChara::CLightningRingChara(float a_x, float a_y, int32_t a_delay, int32_t a_angle, bool a_muzzle)
{
    m_pos = {a_x, a_y};
    m_type = 0;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_life = 1;
    m_maxLife = 1;
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_angle = static_cast<float>(a_angle) * 3.14159f / 180.0f;
    // Paired with tslCell_DropUser in the destructor; keep the two balanced.
    tslCell_AddUser();
    m_cells = new tslCCellRingElement(12, 45);
    m_counter = a_delay;
    m_emitter.SetKind(0);
    tslLightning_Init(&m_lightning);
    m_muzzleOn = a_muzzle;
}

CLightningRingChara::~CLightningRingChara()
{
    // The cells are deleted outright, while the muzzle and flash are reference counted and may
    // both be null here.
    delete m_cells;
    qref_release(m_muzzle);
    // A flash still showing when the ring goes (the stage ended mid-strike) goes with it.
    qref_release(m_flash);
    tslCell_DropUser();
    tslLightning_Release(&m_lightning);
    m_emitter.m_particles.clear();
    m_emitter.m_particles.shrink_to_fit();
}

float CLightningRingChara::GetParam(int32_t a_id)
{
    if (a_id == tslLightningRing_ParamReady)
        return m_state == kReady ? 1.0f : 0.0f;
    return tslCChara::GetParam(a_id);
}

void CLightningRingChara::SetAction(int32_t a_action)
{
    // A command only sets the state; its work begins on the next Step. Strike and beam are
    // accepted in any state, even out of a running break, while a break is ignored from kBreak on
    // so that it cannot restart.
    switch (a_action) {
    case tslLightningRing_ActStrike: m_state = kStrike; break;
    case tslLightningRing_ActShortStrike:
        if (m_state == kReady)
            m_state = kShortStrike;
        break;
    case tslLightningRing_ActBreak:
        if (m_state < kBreak)
            m_state = kBreak;
        break;
    case tslLightningRing_ActBeam: m_state = kBeamCharge; break;
    default: break;
    }
}

int32_t CLightningRingChara::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_ATTACK || a_index < 0)
        return 0;
    QRect box;
    // Boxes depend on the state as well as on the bolts, so bolts still showing after a break was
    // ordered no longer hurt.
    if (m_state == kStriking || m_state == kShortStriking) {
        if (!tslLightning_BoltBox(&m_lightning, this, a_index, kStrikeHeight, &box))
            return 0;
    } else if (m_state == kBeam && a_index < kBeamBoxes) {
        // Box centres lie 32 apart along the axis, starting at the ring's position without the
        // recoil. Index 23 reaches 736, so at angle 0 that box spans x 728 to 744.
        const float reach = 32.0f * static_cast<float>(a_index);
        const auto cx = static_cast<int32_t>(std::cos(m_angle) * reach);
        const auto cy = static_cast<int32_t>(std::sin(m_angle) * reach);
        box = QRect{cx - 8, cy - 8, cx + 8, cy + 8};
    } else {
        return 0;
    }
    if (a_rect)
        *a_rect = box;
    return -1;
}

void CLightningRingChara::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 5;
    a_hit->attributes = 0;
}

void CLightningRingChara::NewMuzzle()
{
    qref_release(m_muzzle);
    m_muzzle = new tslCChargeMuzzleEffect(-1, 0.0f, 0.0f, false);
}

void CLightningRingChara::NewFlash(int32_t a_frames, float a_endScale)
{
    // Drops any flash still showing first, since a strike can be ordered while another is charging
    // and the old reference would leak.
    qref_release(m_flash);
    m_flash = tslEff2_Create(a_frames, 0, 0.0f, 0.0f, 255, 2.0f, a_endScale, 1.0f, 1.0f, kFlashAnim, -1);
}

void CLightningRingChara::StartCharge(float a_endScale)
{
    NewMuzzle();
    NewFlash(60, a_endScale);
    // The glow restarts from 0 whatever it was, and its 60 frames match the flash and the count of
    // 60 at which both strikes arm the lightning.
    m_glow.m_current = 0.0f;
    m_glow.start(1.0f, 60);
    StartEmitting();
    m_recoil.m_current = 0.0f;
    m_recoil.start_decel(-20.0f, 20);
    m_counter = 0;
}

void CLightningRingChara::StartEmitting()
{
    m_emitter.m_count = 2;
    m_emitter.m_interval = 1;
    m_emitter.m_frame = 0;
}

void CLightningRingChara::ArmLightning(int32_t a_duration)
{
    // The state machine runs after tslLightning_Step, so lightning armed there is first stepped on
    // the following frame.
    m_lightning.m_frame = 0;
    m_lightning.m_duration = a_duration;
    m_lightning.m_state = 1;
    m_lightning.m_effects = true;
}

void CLightningRingChara::Step()
{
    if (m_muzzle)
        m_muzzle->Step();
    if (m_flash) {
        m_flash->Step();
        // Releasing also clears the pointer, which Draw tests before using the flash.
        if (m_flash->m_flags & TSL_CHARA_KILLED)
            qref_release(m_flash);
    }
    m_emitter.Update(0.0f, 0.0f);
    tslCellRing_Step(m_cells);
    m_glow.step();
    m_recoil.step();
    tslIzuminusRingFx_StepGlow(&m_glowBlock);
    tslLightning_Step(&m_lightning, m_pos, m_facing);
    // Last, so effects and tweens started by a state get their first step on the next frame.
    StepState();
}

void CLightningRingChara::StepState()
{
    // Each call handles one state; a state set in here is acted on in the next step.
    switch (m_state) {
    case kWaitDelay:
        if (!run_down(&m_counter))
            break;
        tslCellRing_Spread(m_cells, 50, false);
        m_state = kGathering;
        break;
    case kGathering:
        // The spread takes the mode off 5, and it comes back to 5 when the cells have finished.
        // kBreaking waits on the scatter in the same way.
        if (m_cells->m_mode == 5)
            m_state = kCharge;
        break;
    case kCharge:
        m_counter = 30;
        if (m_muzzleOn) {
            NewMuzzle();
            m_glow.m_current = 0.0f;
            m_glow.start(1.0f, 30);
            StartEmitting();
        }
        tslSound_Play(1, "@SeIzuminusRotateRing");
        tslCellRing_SpinUp(m_cells, 30);
        m_state = kCharging;
        break;
    case kCharging:
        // While the glow runs, the short circuit keeps run_down from being called, so with the
        // muzzle lit the 30 counts follow the 30-frame glow instead of overlapping it.
        if (!running(m_glow) && run_down(&m_counter))
            m_state = kReady;
        break;
    case kReady: break;
    case kStrike:
        StartCharge(0.2f);
        m_state = kStriking;
        break;
    case kStriking:
        // Tested before run_up moves the counter on, so it holds for one step only. Counts 0 to 59
        // are the charge, and the 60 frames of lightning then fill the rest up to 120.
        if (m_counter == 60)
            ArmLightning(60);
        if (!run_up(&m_counter, 120))
            break;
        qref_release(m_flash);
        tslCellRing_Grow(m_cells, 120);
        m_emitter.m_count = 0;
        // Starts from the current scale, so a lit glow fades smoothly and is out halfway through
        // the 30-count calm.
        m_glow.start(0.0f, 15);
        m_counter = 30;
        m_state = kStrikeCalm;
        break;
    case kStrikeCalm:
        if (run_down(&m_counter))
            m_state = kBreak;
        break;
    case kShortStrike:
        StartCharge(0.0f);
        m_state = kShortStriking;
        break;
    case kShortStriking:
        // Same 60-count charge as the long strike, but only 10 frames of lightning, and the
        // particles stop as it begins.
        if (m_counter == 60) {
            ArmLightning(10);
            m_emitter.m_count = 0;
        }
        // Leaves the 20 counts up to 100 for the fade.
        if (m_counter == 80)
            m_glow.start(0.0f, 20);
        if (!run_up(&m_counter, 100))
            break;
        m_glow.start(0.0f, 15);
        // This course goes back to ready instead of through the break, so the muzzle is let go
        // here; the next strike makes a new one.
        qref_release(m_muzzle);
        m_state = kReady;
        break;
    case kBeamCharge:
        NewFlash(40, 0.2f);
        // Matches the 40 frames of the flash. No new muzzle is made: the beam uses the one from
        // gathering, if there is one.
        m_counter = 40;
        m_state = kBeamCharging;
        break;
    case kBeamCharging:
        if (!run_down(&m_counter))
            break;
        qref_release(m_flash);
        tslSound_Play(1, "@SeIzuminusBeam");
        m_recoil.m_current = 0.0f;
        // The kick back to -60 takes 20 frames, about as long as the beam itself.
        m_recoil.start_decel(-60.0f, 20);
        tslIzuminusRingFx_Pulse(m_cells, 3);
        tslCell_InitRingDefaults(&m_glowBlock);
        m_emitter.m_count = 0;
        tslChara_Queue(tslShotBackCloud_CreateAtGround(m_pos.x, m_pos.y, -1, 0));
        m_counter = 20;
        m_state = kBeam;
        break;
    case kBeam:
        // A 30 in 100 chance per step. The distance, 0 to 200, is drawn only when the first roll
        // passes, so the number of draws varies; adding or reordering draws shifts the stage
        // generator's later results. With the ring at x 300, a roll of 150 puts the cloud at x
        // 150.
        if (tslStageRand_Int(100) < 30) {
            const int32_t r = tslStageRand_Int(201);
            tslChara_Queue(tslShotCloud_CreateAtGroundXY(m_pos.x - static_cast<float>(r), m_pos.y, -1));
        }
        if (run_down(&m_counter))
            m_state = kBeamEnd;
        break;
    case kBeamEnd:
        // Leaving kBeam has already ended the beam's boxes; this step only sets up the 30-count
        // calm.
        m_counter = 30;
        tslCellRing_Grow(m_cells, 30);
        m_emitter.m_count = 0;
        m_glow.start(0.0f, 15);
        m_state = kBeamCalm;
        break;
    case kBeamCalm:
        if (!run_down(&m_counter))
            break;
        for (int32_t i = 0; i < 3; ++i)
            tslCell_SpawnBurst(m_pos.x + m_recoil.m_current, m_pos.y, 5.0f, m_angle, 60);
        m_state = kBreak;
        break;
    case kBreak:
        tslSound_Play(1, "@SeIzuminusBreak");
        tslCellRing_Scatter(m_cells, 50);
        // Not zeroed first, unlike in the charges, so the ring slides back from wherever its
        // recoil left it while the cells scatter.
        m_recoil.start(0.0f, 60);
        m_glow.start(0.0f, 30);
        tslCell_FadeRingGlow(&m_glowBlock, 20);
        m_state = kBreaking;
        break;
    case kBreaking:
        // The muzzle is kept until the scatter is over, because Draw hands it to the muzzle glow,
        // which is still fading during the break.
        if (m_cells->m_mode == 5) {
            qref_release(m_muzzle);
            m_state = kDone;
        }
        break;
    case kDone: Kill(); break;
    default: break;
    }
}

void CLightningRingChara::Draw()
{
    if (!g_world_stack)
        return;
    g_world_stack->push();
    // Rotating before translating makes the recoil run along the ring's axis: at 90 degrees,
    // pointing down, -20 lifts the ring by 20.
    qvideo_rotate_z(m_angle);
    qvideo_translate(m_recoil.m_current, 0.0f, 0.0f);
    tslCell_ColorMode = 1;
    tslCell_DrawCells(m_cells->m_cells, 1, kCellAngle, -1);
    g_world_stack->push();
    tslCell_DrawRingGlow(m_glowBlock);
    qvideo_pop_world();
    tslIzuminusRingFx_DrawMuzzleGlow(m_glow.m_current, 1, m_muzzle);
    g_world_stack->push();
    m_emitter.Draw();
    qvideo_pop_world();
    // The colour mode is a global, so it is set again rather than trusted to survive the draws
    // between the two cell passes. Those passes enclose the glows and particles, so their order
    // decides what covers what.
    tslCell_ColorMode = 1;
    tslCell_DrawCells(m_cells->m_cells, 2, kCellAngle, -1);
    qvideo_pop_world();
    // Drawn after the pop, so the bolts take neither the ring's rotation nor its recoil.
    tslLightning_Draw(&m_lightning);
    if (m_flash) {
        // The flash comes last, over everything else, and needs the ring's rotation and recoil
        // applied again.
        g_world_stack->push();
        qvideo_rotate_z(m_angle);
        qvideo_translate(m_recoil.m_current, 0.0f, 0.0f);
        m_flash->Draw();
        qvideo_pop_world();
    }
}

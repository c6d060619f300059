/*
 * Runs the boss as a phase machine on top of its attack records. Each Step advances the core,
 * burst holder and illusion, refills the orbiting shots, throws back shots and applies the
 * repulsion, and RunPhase then steps the wall, ring or beam set when the current phase uses it.
 * Phases hand over by writing m_phase and the core's state number, so a change made in one frame
 * is acted on in the next. GetBox, OnDamaged and Draw read the same records, and the core's offset
 * from the boss position places its boxes, effects and drawing.
 */
#include "game/boss/izuminus/izuminus.h"

#include <new>

#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "game/boss/boss_creators.h"
#include "game/boss/common/cell.h"
#include "game/boss/common/cube_fx_holder.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/cell_wall.h"
#include "game/boss/izuminus/illusional_blocks.h"
#include "game/boss/izuminus/izuminus_beam.h"
#include "game/boss/izuminus/izuminus_ring.h"
#include "game/boss/izuminus/repulsion_field.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/collision_pass.h"
#include "game/core/game_flags.h"
#include "game/core/hit_record.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"

namespace {

// Character flag bits added at construction: map-bound, damageable and bit 0x8000000.
constexpr uint32_t kIzuminusFlags = 0x8400002u;
// The value every box of the boss reports.
constexpr int32_t kBoxValue = -1;
// The collision group of items.
constexpr int32_t kItemGroup = 3;
// The arena locked in phase 5.
constexpr int32_t kArenaWidth = 640;
// The block rain's game flag.
constexpr size_t kRainFlag = 25;
// The hit attribute a boss ignores, and the one that kills at once.
constexpr int32_t kIgnoredAttribute = 0x8000;
constexpr int32_t kInstantKill = 0x1;

} // namespace

tslCChara* CIzuminus_Create(float a_x, float a_y)
{
    return new (std::nothrow) CIzuminus(a_x, a_y);
}

CIzuminus::CIzuminus(float a_x, float a_y)
{
    // The core record is a member by value, so it is set up here and released last in the
    // destructor, with no delete of its own.
    tslIzuminusBlockAttack_Init(&m_core);
    tslCChara::SetParam(14, 20000.0f);
    // A missing value is reported and reads 0: a boss without life.
    const int32_t hp = tslSettings_GetInt("IzuminusHP");
    m_maxLife = hp;
    m_life = hp;
    // Paired with tslCell_DropUser in the destructor; the two calls must stay balanced.
    tslCell_AddUser();
    m_flags |= kIzuminusFlags;
    m_flags2 |= 0x2u;
    m_type = 0;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_hitStop = 0;
    m_pos = {a_x, a_y};

    // Plain new throws instead of giving null, which is why later code uses these four records
    // without testing them.
    m_wall = new tslCCellWall(a_x, a_y);
    m_ring = new tslIzuminusRing();
    tslIzuminusRing_Init(m_ring);
    m_beams = new tslIzuminusBeam();
    tslIzuminusBeam_Init(m_beams, a_x, a_y);
    m_burst = new tslCubeFxHolder();
    tslCubeFxHolder_Init(m_burst);

    m_phase = kIdle;
    m_counter = 0;
    m_gemsDropped = false;
    // Sized here because KeepOrbits indexes the seven slots without a range check.
    m_orbitIds.assign(kOrbitCount, 0);
}

CIzuminus::~CIzuminus()
{
    delete m_wall;
    // The ring, beam set and burst holder give up their contents through their own functions
    // first; delete then frees the bare record.
    tslIzuminusRing_Release(m_ring);
    delete m_ring;
    tslIzuminusBeam_Release(m_beams);
    delete m_beams;
    tslCubeFxHolder_Delete(m_burst);
    delete m_burst;
    tslCell_DropUser();
    ReleaseIllusion();
    m_orbitIds.clear();
    tslIzuminusBlockAttack_Release(&m_core);
}

// Drops the single reference and clears the pointer, so calling it twice does no harm and Step and
// Draw stop using the illusion.
void CIzuminus::ReleaseIllusion()
{
    if (m_illusion) {
        qref_release(m_illusion);
        m_illusion = nullptr;
    }
}

// ---- points and parameters ----

float CIzuminus::CoreX() const
{
    // Uses the offset's current value, so the point follows the core as it shifts, whereas m_pos
    // stays the anchor of the wall.
    return m_pos.x + m_core.m_xOffset.m_current;
}

float CIzuminus::CoreY() const
{
    return m_pos.y + m_core.m_yOffset.m_current;
}

float CIzuminus::Limit() const
{
    // With the boss at x 1000 the limit is 870.
    return m_pos.x - kLimitOffset;
}

int32_t CIzuminus::LifePercent()
{
    // Truncation means that life left below one percent already reads 0 here, although the boss is
    // still alive.
    return tslTrunc(GetParam(2));
}

// Being virtual, this lets code that holds a plain character pointer follow the moving core.
float CIzuminus::GetParam(int32_t a_id)
{
    switch (a_id) {
    case TSL_BLOCKSHOT_PARAM_CORE_X: return CoreX();
    case TSL_BLOCKSHOT_PARAM_CORE_Y: return CoreY();
    default: return tslCChara::GetParam(a_id);
    }
}

void CIzuminus::SetAction(int32_t a_action)
{
    // Writes just the phase; the work starts at the next RunPhase. The opening stops in
    // kWallStands, which has no exit of its own, so the fight action is what moves the boss on to
    // kLock. Unknown codes change nothing.
    switch (a_action) {
    case tslIzuminus_ActStart: m_phase = kOpening; break;
    case tslIzuminus_ActIdle: m_phase = kIdle; break;
    case tslIzuminus_ActFight: m_phase = kLock; break;
    default: break;
    }
}

// ---- boxes and damage ----

int32_t CIzuminus::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // 0 means no box. A found box reports -1, so callers have to test for nonzero, not for a
    // positive value.
    if (m_life == 0 || (m_flags & TSL_CHARA_KILLED))
        return 0;
    // Callers that only ask whether a box exists pass no rectangle.
    QRect scratch;
    if (!a_rect)
        a_rect = &scratch;
    // Boxes are relative to the boss position, so the core's offset is used without adding m_pos.
    const int32_t cx = tslTrunc(m_core.m_xOffset.m_current);
    const int32_t cy = tslTrunc(m_core.m_yOffset.m_current);
    switch (a_kind) {
    // One target at a time: a strip 16 wide and 256 tall while the wall is closed, otherwise a 48
    // by 48 square around the core.
    case TSL_BOX_DAMAGE:
        if (a_index != 0)
            return 0;
        *a_rect = m_wall->IsClosed() ? QRect{0, -128, 16, 128} : QRect{cx - 24, cy - 24, cx + 24, cy + 24};
        return kBoxValue;
    case TSL_BOX_ATTACK:
        // In ring state 5 a single beam box reaches 1024 to the left, and the beam set's list is
        // not consulted.
        if (m_ring->m_state == 5) {
            if (a_index != 0)
                return 0;
            *a_rect = QRect{-1024, -16, 0, 16};
            return kBoxValue;
        }
        // The list is rebuilt by tslIzuminusBeam_Step. In the normal cycle kBeam ends on a step
        // where every part is done, which leaves the list empty. The test for negative values must
        // come before the cast to size_t.
        if (a_index < 0 || static_cast<size_t>(a_index) >= m_beams->m_boxes.size())
            return 0;
        *a_rect = m_beams->m_boxes[static_cast<size_t>(a_index)];
        return kBoxValue;
    // Exists while the core is not open; Step uses it to throw shots back.
    case TSL_BOX_SENSOR:
        if (a_index != 0 || tslIzuminusBlockAttack_IsCoreOpen(&m_core))
            return 0;
        *a_rect = QRect{cx - 24, cy - 24, cx + 24, cy + 24};
        return kBoxValue;
    default: return 0;
    }
}

void CIzuminus::OnAttackHit(tslHitRecord* a_hit)
{
    // Ring beam and beam set hit alike: the record is overwritten whichever box made contact.
    a_hit->damage = 10;
    a_hit->attributes = 0;
    tslHitSpark_Spawn(a_hit);
    tslSound_Play(1, "@shot_attack");
}

bool CIzuminus::OnDamaged(tslHitRecord* a_hit)
{
    if (a_hit->attributes & kIgnoredAttribute)
        return false;
    // The closed wall soaks the hit up as heat.
    if (m_wall->m_mode != tslCCellWall::kGone && m_wall->IsClosed()) {
        // Heat is placed relative to the boss and its amount is the hit's damage. Returning here
        // keeps life untouched, even for a hit with the instant-kill bit.
        m_wall->AddHeat(a_hit->hitPoint.x - m_pos.x, a_hit->hitPoint.y - m_pos.y, static_cast<float>(a_hit->damage));
        return true;
    }
    // Visible feedback for the open core. The damage below is applied whether or not this branch
    // runs.
    if (tslIzuminusBlockAttack_InOpenLoop(&m_core)) {
        m_core.m_flash.m_current = 1.0f;
        m_core.m_flash.start(0.0f, 30);
        tslHitSpark_Spawn(a_hit);
        tslEffect_Queue(new (std::nothrow) tslCDamageEffect(static_cast<float>(tslTrunc(a_hit->hitPoint.x)),
                                                            static_cast<float>(tslTrunc(a_hit->hitPoint.y))));
        m_core.m_blink.blink = 20;
    }
    // Damage equal to the remaining life falls through to the death below: with 50 life, 49 leaves
    // 1 and 50 kills.
    if (!(a_hit->attributes & kInstantKill) && a_hit->damage < m_life) {
        m_life -= a_hit->damage;
        return true;
    }
    if (tslSound_IsOn())
        for (int32_t group = 1; group <= 4; ++group)
            tslSound_Groups[group].fadeout(10);
    CBossDeadEffect_Create(CoreX(), CoreY());
    // Zero life makes GetBox refuse every box at once; the character itself is removed by the
    // kDead phase on a later RunPhase.
    m_life = 0;
    tslSound_Play(1, "@boss_dead");
    m_phase = kDead;
    return true;
}

// ---- the frame ----

void CIzuminus::Step()
{
    // Counted first, so the modulo tests in Repulse and kPullBack see the same number within one
    // frame.
    ++m_frame;
    // The core steps before RunPhase, so a state that a phase writes into it is worked on in the
    // next frame.
    tslIzuminusBlockAttack_Step(&m_core, LifePercent());
    tslCubeFxHolder_Step(m_burst);
    if (m_illusion)
        m_illusion->Step();

    KeepOrbits();

    // Shots reaching the closed core are thrown back from the core point.
    QRect sensor;
    // The box comes back relative to the boss and has to be turned into world space before shots
    // are tested against it.
    if (GetBox(&sensor, TSL_BOX_SENSOR, 0)) {
        TransformRect(&sensor, TSL_SPACE_WORLD);
        tslShot_ReflectAllInRect(m_collGroup, sensor, QVec2{CoreX(), CoreY()});
    }

    // Follows the core's own flag, not the phase.
    if (m_core.m_repulsion)
        Repulse();

    RunPhase();
}

void CIzuminus::KeepOrbits()
{
    // Slots hold ids, not pointers, so a shot destroyed elsewhere simply fails the lookup and is
    // replaced. A new shot gets its slot's share of the circle: slot 2 starts at 2/7.
    for (int32_t i = 0; i < kOrbitCount; ++i) {
        int32_t& id = m_orbitIds[static_cast<size_t>(i)];
        if (tslChara_FindById(id))
            continue;
        auto* shot = new (std::nothrow)
            CIzuminusOrbitalBlockShot(this, static_cast<float>(i) / static_cast<float>(kOrbitCount));
        // The old id stays in the slot, so the next frame tries again.
        if (!shot)
            continue;
        id = shot->m_id;
        tslChara_Queue(shot);
    }
}

void CIzuminus::Repulse()
{
    const float limit = Limit();
    if (m_frame % 30 == 0)
        tslChara_Queue(new (std::nothrow) CRepulsionField(CoreX(), CoreY() + 16.0f));

    if (g_player) {
        const float px = g_player->m_pos.x;
        // The push grows as the player nears the limit: 0 at 240 away, 2.5 at 120 and 5 at the
        // limit.
        const float push = qmath_map_range_f(limit - px, 240.0f, 0.0f, 0.0f, 5.0f);
        // A player whose parameter 17 is not zero is left alone, both by the push and by the
        // limit.
        if (g_player->GetParam(17) == 0.0f) {
            if (push > 0.2f || push < -0.2f)
                g_player->m_pos.x -= push;
            // Tests the position read before the push, so a player who was past the limit lands
            // exactly on it whatever the push did.
            if (px > limit)
                g_player->m_pos.x = limit;
        }
    }

    // The draw is made every frame, items or not.
    if (tslStageRand_Int(100) < 40 && g_charaManager) {
        tslCharaIter it;
        for (tslCharaIter_Begin(g_charaManager, kItemGroup, &it); it.current; tslCharaIter_Next(&it)) {
            tslCChara* item = it.current;
            // One draw moves all items together, by 0.5 at 240 from the limit and by 1 at the
            // limit.
            item->m_pos.x -= qmath_map_range_f(limit - item->m_pos.x, 240.0f, 0.0f, 0.5f, 1.0f);
        }
    }
}

void CIzuminus::ResetAttacks(bool a_cluster)
{
    // Resets all three attacks, whichever ran last, so the next phase starts from known states;
    // the flag is passed on to the wall.
    tslIzuminusRing_Reset(m_ring);
    m_wall->Reset(a_cluster, false);
    tslIzuminusBeam_Reset(m_beams);
}

void CIzuminus::RunPhase()
{
    // One case runs per frame and none falls through. After kLock the cycle is kWallFight, ring,
    // beam set, pause, knock-back, pull-back, kWallAgain and back to kWallFight.
    switch (m_phase) {
    case kIdle: break;
    case kOpening:
        m_core.m_shake = 0;
        m_core.m_haloFlash = 0;
        m_core.m_state = 1;
        m_phase = kOpeningWait;
        break;
    case kOpeningWait:
        // Core states 1 and 2 make up the opening; leaving both ends the wait.
        if (m_core.m_state != 1 && m_core.m_state != 2)
            m_phase = kWallAssemble;
        break;
    case kWallAssemble:
        m_wall->Reset(false, true);
        m_wall->m_mode = tslCCellWall::kAssembleOnce;
        m_wall->m_broken = false;
        m_phase = kWallStands;
        break;
    case kWallStands:
        m_wall->Step();
        m_wall->m_x = m_pos.x;
        m_wall->m_y = m_pos.y;
        break;
    case kLock: {
        // The right edge lies 64 past the core and the left edge 640 before that: a core at 1000
        // gives 424 to 1064.
        const int32_t right = tslTrunc(CoreX() + 64.0f);
        const int32_t left = right - kArenaWidth;
        g_playerRange.left = left;
        g_playerRange.right = right;
        tslCamera_ClampToMap(tslCamera_Current(), left, right);
        m_wall->m_broken = false;
        m_wall->m_mode = tslCCellWall::kClosed;
        m_core.m_shake = 0;
        m_core.m_haloFlash = 0;
        m_core.m_auto = 1;
        m_phase = kWallFight;
        break;
    }
    case kWallAgain:
        tslGameFlags[kRainFlag] = 0;
        m_wall->Reset(false, false);
        tslIzuminusRing_Reset(m_ring);
        tslIzuminusBeam_Reset(m_beams);
        // Re-arms the gem drop for the new wall.
        m_gemsDropped = false;
        m_phase = kWallFight;
        break;
    case kWallFight:
        m_wall->Step();
        m_wall->m_x = m_pos.x;
        m_wall->m_y = m_pos.y;
        // The wall may stay broken for many steps before it is gone, so the flag limits the drop
        // to one batch of up to ten gems.
        if (m_wall->m_broken && !m_gemsDropped) {
            for (int32_t i = 0; i < 10; ++i) {
                const float vx = tslRand_Range(-1.0f, 1.0f);
                tslCGemItem* gem = tslGemItem_Create(m_pos.x, m_pos.y - 100.0f, false);
                if (gem) {
                    gem->m_vel.x = vx;
                    tslChara_Queue(gem);
                }
            }
            m_gemsDropped = true;
        }
        if (m_wall->m_mode == tslCCellWall::kGone) {
            tslGameFlags[kRainFlag] = 1;
            m_phase = kRingStart;
        }
        break;
    case kRingStart:
        tslIzuminusRing_Reset(m_ring);
        m_wall->Reset(true, false);
        tslIzuminusBeam_Reset(m_beams);
        m_phase = kRing;
        break;
    case kRing:
        tslIzuminusRing_Step(m_ring);
        m_ring->m_x = m_pos.x;
        m_ring->m_y = m_pos.y;
        if (m_ring->m_state == 11)
            m_phase = kBeamStart;
        break;
    case kBeamStart:
        m_core.m_state = 11;
        ResetAttacks(true);
        m_phase = kBeam;
        break;
    case kBeam:
        tslIzuminusBeam_Step(m_beams);
        // Both sides must be ready: the core raised and all three parts in their line-up.
        if (m_core.m_raised && tslIzuminusBeam_AllLinedUp(m_beams))
            m_core.m_state = 5;
        if (tslIzuminusBeam_AllDone(m_beams))
            m_phase = kPauseStart;
        break;
    case kPauseStart:
        m_core.m_state = 15;
        ResetAttacks(true);
        m_counter = 120;
        m_phase = kPause;
        break;
    case kPause:
        // Tested before the count goes down, so the shake begins on the 61st pause frame and its
        // 60 covers the remaining 60 of 120.
        if (m_counter == 60)
            m_core.m_shake = 60;
        if (--m_counter <= 0)
            m_phase = kKnockBack;
        break;
    case kKnockBack:
        // A player who got behind the core receives a hit of zero damage, sent for its attribute
        // alone.
        if (g_player && g_player->m_pos.x > CoreX()) {
            tslHitRecord hit;
            tslHitRecord_Init(&hit);
            hit.damage = 0;
            hit.attributes = 0x1000;
            hit.attackerBoxValue = -1;
            hit.victimBoxValue = -1;
            g_player->OnDamaged(&hit);
        }
        tslEnemy_Noise(CoreX(), CoreY(), 180, 40);
        // The old reference has to go before the pointer is overwritten.
        ReleaseIllusion();
        m_illusion = new (std::nothrow) CIllusionalBlocks();
        m_counter = 90;
        m_burst->m_angle = 0.0f;
        m_burst->m_counter = 40;
        m_burst->m_mode = 1;
        m_phase = kPullBack;
        break;
    case kPullBack: {
        if (m_frame % 10 == 0)
            tslEffect_Queue(tslEff2_Create(30, 255, CoreX(), CoreY(), 0, 0.1f, 5.0f, 1.0f, 1.0f, 6, 0));
        // The last frame (counter 0) leaves a player beyond the limit where it stands.
        if (m_counter == 0) {
            // Leaving at 0 also keeps the division below from ever dividing by zero.
            ReleaseIllusion();
            m_core.m_state = 17;
            m_phase = kWallAgain;
            break;
        }
        const float limit = Limit();
        if (g_player && g_player->m_pos.x > limit)
            g_player->m_pos.x += 2.0f * (limit - g_player->m_pos.x) / static_cast<float>(m_counter);
        --m_counter;
        break;
    }
    case kDead: Kill(); break;
    default: break;
    }
}

// ---- drawing ----

void CIzuminus::Draw()
{
    if (!g_world_stack)
        return;
    const float ox = m_core.m_xOffset.m_current;
    const float oy = m_core.m_yOffset.m_current;

    g_world_stack->push();
    qvideo_translate(ox, oy, 200.0f);
    tslIzuminusBlockAttack_Draw(&m_core, LifePercent());
    qvideo_pop_world();

    g_world_stack->push();
    qvideo_translate(ox, oy, 200.0f);
    tslCell_ColorMode = 1;
    tslCell_DrawCells(m_burst->m_cells, 0, 0.0f, -1);
    qvideo_pop_world();

    // The start phases between attacks draw none of the three, since they merely reset the
    // records.
    if (m_phase == kWallStands || m_phase == kLock || m_phase == kWallFight || m_phase == kRing || m_phase == kBeam) {
        g_world_stack->push();
        // Wall, ring and beam set keep world coordinates, so the boss position already in the
        // transform is taken out again.
        qvideo_translate(-m_pos.x, -m_pos.y, 0.0f);
        if (m_phase == kRing)
            tslIzuminusRing_Draw(m_ring);
        else if (m_phase == kBeam)
            tslIzuminusBeam_Draw(m_beams);
        else
            m_wall->Draw();
        qvideo_pop_world();
    }

    if (m_illusion) {
        g_world_stack->push();
        // The illusion is centred on the core, like the burst, but without the depth of 200.
        qvideo_translate(ox, oy, 0.0f);
        m_illusion->Draw();
        qvideo_pop_world();
    }
}

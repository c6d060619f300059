/*
 * Drives a computer-controlled companion: each frame advances her animation, moves her between
 * actions, lets an AI pick a phase, and turns named frame commands into shots, effects and loop
 * exits. Step is the entry point; it runs UpdateAction, which ends in SelectPhase or the
 * follow-only phase, and then ProcessFrameEvents, repeating both while the action code changes.
 * SetAction is the one place where a code becomes a page, a motion slot and a playback, so the
 * phases steer her through it. The phases share m_locked, a plain pointer to the phase that holds
 * the AI, and it must never outlive the phase it points at. A throw passes its target by id
 * through param 18, which has to be set before the throw's CreateShot command comes.
 */
#include "game/player/amavi.h"

#include <strings.h>

#include <cstdlib>
#include <iterator>
#include <new>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/effects.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/effects_support.h"
#include "game/hud/gauge.h"
#include "game/player/action_codes.h"
#include "game/player/homing.h"
#include "game/player/map_npcs.h"
#include "game/player/player.h"
#include "game/player/shot.h"
#include "game/stage/camera.h"
#include "game/stage/stage_step.h"

// Read on each call of tslAmavi_GetMotionEdge, so a change made while she is alive shows at her
// next SetAction and not in the motion already playing.
int32_t tslAmaviCostume = 0;

namespace {

// The flag that takes the companion out of her AI's control (a standing figure, a script hold).
constexpr uint32_t kAiOff = 0x4000000;
// Type codes of the two characters the event throw aims at.
constexpr int32_t kTouyaType = 41;
constexpr int32_t kKouseiType = 38;

// Where a motion starts and which way it runs. One motion holds a lead-in, a held loop and a tail,
// so a single slot can serve the start, hold and end of an action: ACT_RUN, ACT_RUN_LOOP and
// ACT_RUN_END differ in playback but all use slot 1.
enum Playback : uint8_t {
    kFromStart,
    kAtLoop0,
    kAfterLoop0,
    kAfterLoop1,
    kBackwardsFromLoop0,
};

// One row per action code. The two flags are applied by SetAction after the motion has been
// started.
struct ActionEntry {
    int32_t code;
    const char* page;
    int32_t slot;
    Playback playback;
    bool resetKnockback;
    bool stopMotion;
};

// Slots must stay within 0 to tslAmavi_MotionSlots - 1, otherwise tslAmavi_GetMotionEdge gives
// null for the row. The search stops at the first match, so a second row for the same code would
// have no effect.
constexpr ActionEntry kActions[] = {
    {ACT_RUN, "RUN", 1, kFromStart, true, false},
    {ACT_RUN_LOOP, "RUN", 1, kAtLoop0, false, false},
    {ACT_RUN_END, "RUN", 1, kAfterLoop0, false, false},
    {ACT_JUMP_LANDING, "JUMP", 4, kAfterLoop1, false, false},
    {ACT_TALK, "", 9, kFromStart, true, true},
    {ACT_TALK_END, "", 9, kAfterLoop0, true, true},
    {ACT_TALK_LOOP, "", 9, kAtLoop0, true, true},
    {ACT_AMAVI_THROW, "THROW", 2, kFromStart, false, false},
    {ACT_AMAVI_ATTACK, "ATTACK", 7, kAfterLoop0, true, false},
    {ACT_AMAVI_DASH_END, "DASH", 6, kAfterLoop0, false, false},
    {ACT_FALL, "JUMP", 4, kAfterLoop0, false, false},
    {ACT_JUMP_GUARD, "JUMP_GUARD", 8, kFromStart, true, false},
    {ACT_AMAVI_DASH, "DASH", 6, kFromStart, true, false},
    {ACT_FRONTJUMP, "JUMP", 4, kFromStart, true, false},
    {ACT_STAND, "STAND", 0, kFromStart, false, false},
    {ACT_GUARD, "GUARD", 5, kFromStart, false, false},
    {ACT_GUARD_END, "GUARD", 5, kAfterLoop0, true, false},
    {ACT_CROUCH_END, "CROUCH", 3, kBackwardsFromLoop0, false, false},
    {ACT_CROUCH, "CROUCH", 3, kFromStart, true, false},
    {ACT_CROUCH_LOOP, "CROUCH", 3, kAtLoop0, false, false},
    {ACT_AMAVI_EVENT_A, "", 10, kFromStart, true, true},
    {ACT_AMAVI_EVENT_A_END, "", 10, kAfterLoop0, true, true},
    {ACT_AMAVI_JUMP_ON_TABLE, "JUMP_ON_TABLE", 4, kFromStart, true, false},
    {ACT_AMAVI_EVENT_THROW, "THROW", 2, kFromStart, false, false},
};

// Null is an ordinary answer here: SetAction takes it to mean that the code has no motion of its
// own.
const ActionEntry* find_action(int32_t a_code)
{
    for (const ActionEntry& entry : kActions)
        if (entry.code == a_code)
            return &entry;
    return nullptr;
}

// Wider than GetParam(16), which reports only ACT_GUARD and ACT_JUMP_GUARD: the ending and
// crouching guards count here too, because this set decides how long the guard sparks go on.
bool is_guarding(int32_t a_action)
{
    switch (a_action) {
    case ACT_GUARD:
    case ACT_GUARD_END:
    case ACT_JUMP_GUARD:
    case ACT_GUARD_CROUCH_KEEP:
    case ACT_GUARD_CROUCH_END:
    case ACT_GUARD_TOCROUCH:
    case ACT_GUARD_TOSTAND: return true;
    default: return false;
    }
}

// The actions that end into standing when their animation ends.
bool ends_into_stand(int32_t a_action)
{
    switch (a_action) {
    case ACT_RUN_END:
    case ACT_JUMP_LANDING:
    case ACT_TALK_END:
    case ACT_AMAVI_THROW:
    case ACT_AMAVI_ATTACK:
    case ACT_AMAVI_DASH_END:
    case ACT_GUARD_END:
    case ACT_CROUCH_END:
    case ACT_AMAVI_EVENT_A:
    case ACT_AMAVI_EVENT_THROW: return true;
    default: return false;
    }
}

// Shifts top and bottom by the same drop, so the height is kept: (-16, -120, 16, 0) with a drop of
// 5 becomes (-16, -115, 16, 5).
QRect box_at(int32_t a_left, int32_t a_top, int32_t a_right, int32_t a_bottom, int32_t a_drop)
{
    return {a_left, a_top + a_drop, a_right, a_bottom + a_drop};
}

} // namespace

QEdge* tslAmavi_GetMotionEdge(int32_t a_slot)
{
    if (a_slot < 0 || a_slot >= tslAmavi_MotionSlots)
        return nullptr;
    // The costumes occupy two separate runs of resource numbers, 83 to 93 and 95 to 105. Slot 4 is
    // 87 in costume 0 and 99 in costume 1; a costume value other than 1 uses the first run.
    return tslEdgeRes_Get((tslAmaviCostume == 1 ? 95 : 83) + a_slot);
}

tslCChara* tslAmavi_Create()
{
    // Gives null when there is no memory for the object itself, so the caller has to test the
    // result. Allocations made inside the constructor can still throw.
    return new (std::nothrow) tslCAmavi();
}

tslCAmavi::tslCAmavi()
    : m_edgePlayer(std::make_unique<QEdgePlayer>())
{
    // TSL_CHARA_TERRAIN is also what makes Step call CheckFall; without it she would not start
    // falling when the ground ends.
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_LANDS | TSL_CHARA_TERRAIN | 0x800000u;
    m_type = 19;
    m_collGroup = 1;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_actionDoc = tslData_LoadXmlbin("amavi.jml");
    SetParam(10, 1.0f);
    // CActionFollowPlayer takes g_player as its target in its own constructor, so the value
    // g_player has at this point is the one it gets. The guide phase is not built here;
    // SetParam(300) makes it on request.
    m_followPlayer = std::make_unique<CActionFollowPlayer>();
    m_followEnemy = std::make_unique<CActionFollowNearestEnemy>();
    m_guard = std::make_unique<CActionGuard>();
    m_crouch = std::make_unique<CActionCrouch>();
    m_shortAttack = std::make_unique<CActionShortAttack>();
    m_longAttack = std::make_unique<CActoinLongAttack>();
    m_waiting = std::make_unique<CActionWaiting>();
    // Key 1 is the id CActionGuide passes to GetWatcherResult to learn that she is stuck while
    // running.
    if (m_watchers.find(1) == m_watchers.end())
        m_watchers[1] = std::make_unique<CNotMovedWatcher>(2);
    // Needs m_edgePlayer, which PlayMotion dereferences; the initializer list has already made it.
    SetAction(ACT_STAND);
    tslGauge_RegisterRadarChara(this);
}

tslCAmavi::~tslCAmavi()
{
    m_shortAttack.reset();
    m_longAttack.reset();
    m_guard.reset();
    m_crouch.reset();
    m_followPlayer.reset();
    m_followEnemy.reset();
    m_waiting.reset();
    m_guide.reset();
    // Points at one of the phases destroyed above and owns nothing, so it is cleared and not
    // deleted.
    m_locked = nullptr;
    m_edgePlayer.reset();
}

// ---- actions ----

void tslCAmavi::PlayMotion(int32_t a_slot, int32_t a_playback)
{
    QEdge* edge = tslAmavi_GetMotionEdge(a_slot);
    QEdgePlayer& player = *m_edgePlayer;
    // Skipped when the same motion is already loaded with page index -1, as when ACT_RUN_END
    // follows ACT_RUN. The frame is placed anew below either way.
    if (player.m_edge != edge || player.m_page_index != -1)
        player.set(edge, -1);
    switch (a_playback) {
    case kFromStart:
        // ACT_CROUCH_END leaves the step at -1, so forward play has to be restored here.
        player.m_step = 1;
        player.setframe_ordinal(0);
        break;
    case kAtLoop0: player.setframe(player.find_loop_start(1, 0)); break;
    case kAfterLoop0:
    case kAfterLoop1:
        // The frame is put on the loop's start first and then released from the loop, so an ending
        // such as ACT_RUN_END begins at the held section and not at the lead-in. Index 1, the
        // second loop, serves ACT_JUMP_LANDING, while ACT_FALL uses the first loop of the same
        // slot.
        player.setframe(player.find_loop_start(1, a_playback == kAfterLoop0 ? 0 : 1));
        player.leave_loop();
        break;
    case kBackwardsFromLoop0:
        // Played back from the crouch's held section to its first frame: marked as leaving, the
        // reversed play goes on out of the section to the start instead of cycling in it.
        player.m_step = -1;
        player.setframe(player.find_loop_start(1, 0));
        player.m_leave_loop = true;
        break;
    default: break;
    }
}

void tslCAmavi::SetAction(int32_t a_action)
{
    // Set before the table is searched: a code without a row still becomes the current action with
    // its frame count at 0, while the previous motion keeps playing. Setting the code she already
    // has restarts its motion.
    m_actionCode = a_action;
    m_actionFrames = 0;
    const ActionEntry* entry = find_action(a_action);
    if (!entry)
        return;
    SetActionAnimation(entry->page);
    PlayMotion(entry->slot, entry->playback);
    if (entry->resetKnockback)
        ResetKnockback();
    if (entry->stopMotion)
        StopMotion();
}

float tslCAmavi::GetParam(int32_t a_id)
{
    switch (a_id) {
    case 0: return m_edgePlayer->m_frame_changed ? 1.0f : 0.0f;
    // An ordinal within the motion and not the raw frame index; GetBox measures the attack's
    // active frames with it.
    case 1: return static_cast<float>(m_edgePlayer->index_to_ordinal(m_edgePlayer->m_frame));
    case 15:
        return ((m_actionCode & 0x100000) || m_actionCode == ACT_TALK_LOOP || m_actionCode == ACT_AMAVI_EVENT_A) ? 1.0f : 0.0f;
    case 16: return (m_actionCode == ACT_GUARD || m_actionCode == ACT_JUMP_GUARD) ? 1.0f : 0.0f;
    // Comes from the "floating" key of the current frame, 0 when absent. Both the gravity in
    // UpdateAction and the test in CheckFall depend on it, so the page data decides which frames
    // count as airborne.
    case 17: return GetFrameInt("floating", 0) != 0 ? 1.0f : 0.0f;
    // The id travels as a float in both directions, which is exact for whole numbers up to
    // 16777216.
    case 18: return static_cast<float>(m_throwTargetId);
    default: return tslCChara::GetParam(a_id);
    }
}

void tslCAmavi::SetParam(int32_t a_id, float a_value)
{
    switch (a_id) {
    case 18: m_throwTargetId = tslTrunc(a_value); break;
    case 300:
        // Switching on twice keeps the existing guide and its progress; to start it afresh it must
        // be switched off first.
        if (a_value != 0.0f) {
            if (!m_guide)
                m_guide = std::make_unique<CActionGuide>();
        } else if (m_guide) {
            // Has to come before the reset below, or SelectPhase would go on to run a phase that
            // has been destroyed.
            if (m_locked == m_guide.get())
                m_locked = nullptr;
            m_guide.reset();
        }
        break;
    case 301: m_followOnly = a_value != 0.0f ? 1 : 0; break;
    // Truncated before the test, unlike id 301: 0.5 leaves battle mode off but would switch
    // follow-only on.
    case 302: m_battleMode = tslTrunc(a_value) != 0 ? 1 : 0; break;
    default: tslCChara::SetParam(a_id, a_value); break;
    }
}

int32_t tslCAmavi::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    // She has one box of each kind, so callers that count up through the indices stop at 1.
    if (a_index != 0)
        return 0;
    const int32_t drop = m_shadowOffsetY;
    QRect box;
    switch (a_kind) {
    case TSL_BOX_DAMAGE: {
        tslCChara* boss = tslStage_GetBoss();
        // Without a living boss she has no damage box at all. With one she can be touched by
        // attacks, though OnDamaged still refuses the damage.
        if (!boss || boss->IsDead())
            return 0;
        box = box_at(-16, -120, 16, 0, drop);
        break;
    }
    case TSL_BOX_ATTACK: {
        // The attack box exists only on frame ordinals 3, 4 and 5 of ACT_AMAVI_ATTACK. It reaches
        // 120 to both sides, so facing does not matter, and it has the same numbers as the area
        // CActionShortAttack::Scan searches; change the two together.
        const int32_t frame = tslTrunc(GetParam(1));
        if (m_actionCode != ACT_AMAVI_ATTACK || frame < 3 || frame > 5)
            return 0;
        box = {-120, -150, 120, -80};
        break;
    }
    case TSL_BOX_BODY: box = box_at(-24, -150, 24, 0, drop); break;
    default: return 0;
    }
    // The collision passes ask for a box's value without a rectangle.
    if (a_rect)
        *a_rect = box;
    return 1;
}

void tslCAmavi::OnAttackHit(tslHitRecord* a_hit)
{
    a_hit->damage = 10;
}

void tslCAmavi::OnTerrainCollision(const QMapLine*, int32_t)
{
    ResolveTerrainCollision(0.0f);
}

void tslCAmavi::OnLanding()
{
    m_vel.y = 0.0f;
}

void tslCAmavi::CheckFall()
{
    // Frames of airborne motions need the floating key: without it and without ground this sets
    // ACT_FALL again each frame, and the fall never gets past its start.
    if (GetParam(17) == 0.0f && !CheckGround())
        SetAction(ACT_FALL);
}

// ---- stepping ----

void tslCAmavi::Step()
{
    // The motion advances once per frame, before the AI looks at it. Wrapping round and stopping
    // both count as the end, so a looping motion can finish an action as well.
    const int32_t code = m_edgePlayer->step();
    const bool ended = code == QSTEP_WRAPPED || code == QSTEP_END;
    // A new action's first frame takes effect in the frame that chose it; a chain that keeps
    // changing the action stops after as many reruns as the frame events themselves allow.
    int32_t remembered = m_actionCode;
    UpdateAction(ended);
    ProcessFrameEvents();
    for (int32_t run = 0; m_actionCode != remembered; ++run) {
        if (run == tslChara_MaxFrameEventRuns) {
            ReportFrameEventLoop();
            break;
        }
        remembered = m_actionCode;
        // Passes false because the end belonged to the previous action: after ACT_RUN_END gives
        // way to ACT_STAND, the new stand must not be taken as ended too. The AI runs again with
        // each rerun, so m_modeTimer can drop by more than one in a frame.
        UpdateAction(false);
        ProcessFrameEvents();
    }
    // Comes after the reruns, so the frame events of a fall started here wait for the next Step.
    if (m_flags & TSL_CHARA_TERRAIN)
        CheckFall();
    // Counted last, so an action's first frame events see 0.
    ++m_actionFrames;
    if (!is_guarding(m_actionCode)) {
        m_guardEffectCount = -1;
        return;
    }
    ++m_guardEffectCount;
    // The count rises from -1, so the first guarding frame is 0 and sparks at once; after that
    // come 3, 10, 13, 20, 23 and so on.
    if (m_guardEffectCount % 10 == 0 || m_guardEffectCount % 10 == 3)
        SpawnGuardSpark();
}

void tslCAmavi::SpawnGuardSpark()
{
    tslEffect_Queue(tslEff2_Create(20, 255, m_pos.x + 40.0f * static_cast<float>(m_facing), m_pos.y - 120.0f, 0, 0.1f,
                                   0.5f, 0.6f, 1.4f, 5, -1));
}

void tslCAmavi::UpdateAction(bool a_ended)
{
    // Airborne actions fall with gravity once their floating frames play.
    auto floating_with_gravity = [this] {
        if (GetParam(17) == 0.0f)
            return false;
        // Adds gravity only when nothing pulls her down yet, so a stronger downward acceleration
        // is kept.
        if (m_acc.y <= 0.0f)
            m_acc.y = 0.5f;
        return true;
    };
    // The chain below tests the code as it was on entry, so one call makes at most one of these
    // transitions; a further one comes from Step's rerun.
    const int32_t act = m_actionCode;
    if (ends_into_stand(act)) {
        if (a_ended)
            SetAction(ACT_STAND);
    } else if (act == ACT_CROUCH) {
        if (a_ended)
            SetAction(ACT_CROUCH_LOOP);
    } else if (act == ACT_AMAVI_EVENT_A_END) {
        if (a_ended)
            SetAction(ACT_TALK_LOOP);
    } else if (act == ACT_FALL || act == ACT_JUMP_GUARD) {
        if (floating_with_gravity() && CheckGround())
            SetAction(ACT_JUMP_LANDING);
    } else if (act == ACT_AMAVI_DASH) {
        // Down is positive. Requiring downward speed keeps the ground she has just left from
        // counting as a landing.
        if (floating_with_gravity() && m_vel.y > 0.0f && CheckGround())
            SetAction(ACT_AMAVI_DASH_END);
    } else if (act == ACT_FRONTJUMP || act == ACT_AMAVI_JUMP_ON_TABLE) {
        if (floating_with_gravity() && m_vel.y > 0.0f)
            SetAction(ACT_FALL);
    }
    // Goes ahead of the AI-off flag, the guide and a locked phase: none of them is consulted in
    // this mode. EndAction is asked for while the follow phase is idle, so a run does not carry
    // on.
    if (m_followOnly) {
        m_followPlayer->Execute(this);
        if (!m_followPlayer->m_active)
            EndAction();
    } else if (!(m_flags & kAiOff)) {
        SelectPhase();
    }
}

bool tslCAmavi::TryPhase(tslCActionPhase* a_phase, bool a_force)
{
    // The guide's entry is null until SetParam(300) creates it. A new phase has to be added here
    // as well as to the mode orders in SelectPhase.
    tslCActionPhase* const set[] = {m_followEnemy.get(), m_followPlayer.get(), m_crouch.get(),   m_guard.get(),
                                    m_shortAttack.get(), m_longAttack.get(),   m_waiting.get(), m_guide.get()};
    return tslPhase_Try(a_phase, set, static_cast<int32_t>(std::size(set)), &m_locked, this, a_force);
}

void tslCAmavi::SelectPhase()
{
    // With no player the distance is 0, which counts as near when a mode is drawn.
    const int32_t dx = g_player ? tslTrunc(g_player->m_pos.x - m_pos.x) : 0;
    // Runs down before the early returns, so a mode also expires while the guide or a locked phase
    // has control.
    if (m_modeTimer > 0)
        --m_modeTimer;
    if (m_guide && TryPhase(m_guide.get(), true))
        return;
    if (m_locked) {
        TryPhase(m_locked);
        return;
    }
    // More than 30 outside the view she does nothing but catch up with the player. Battle mode
    // lifts this, so she may fight off screen.
    if (!m_battleMode && !tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 30.0f, 30.0f)) {
        TryPhase(m_followPlayer.get());
        return;
    }
    // The draw follows in the same call. A timer of 60 therefore gives 59 calls that run phases,
    // and the sixtieth draws again.
    if (m_modeTimer == 0)
        m_mode = 0;
    // The random number is drawn before the phase is tried, so it is used up even when no enemy is
    // in reach. Moving this in an order changes the sequence for later draws.
    auto maybe_short_attack = [this] { return tslAction_Random(100) < 70 && TryPhase(m_shortAttack.get()); };
    switch (m_mode) {
    // Outside battle mode, with even draws from 0 to 99 and the player within 200, mode 4 comes up
    // 20% of the time, mode 2 24% (30% of the remaining 80) and mode 1 56%. Battle mode takes mode
    // 4 without drawing.
    case 0:
        // Draws the next mode; no phase runs in this frame.
        if (m_battleMode || tslAction_Random(100) < 20) {
            m_modeTimer = 120;
            m_mode = 4;
        } else {
            m_modeTimer = 60;
            if (std::abs(dx) < 200)
                m_mode = tslAction_Random(100) < 30 ? 2 : 1;
            else
                m_mode = 3;
        }
        break;
    // In each order the first phase TryPhase accepts ends the frame, so position is priority.
    // Guarding leads in all four.
    case 1:
        (void)(TryPhase(m_guard.get()) || maybe_short_attack() || TryPhase(m_longAttack.get())
               || TryPhase(m_followPlayer.get()) || TryPhase(m_waiting.get()));
        break;
    case 2:
        (void)(TryPhase(m_guard.get()) || TryPhase(m_shortAttack.get()) || TryPhase(m_crouch.get())
               || TryPhase(m_longAttack.get()) || TryPhase(m_followPlayer.get()) || TryPhase(m_waiting.get()));
        break;
    // Used when the player is 200 or more away: following comes before the throw, the reverse of
    // mode 1.
    case 3:
        (void)(TryPhase(m_guard.get()) || maybe_short_attack() || TryPhase(m_followPlayer.get())
               || TryPhase(m_longAttack.get()) || TryPhase(m_waiting.get()));
        break;
    // The only order that runs toward enemies; it leaves out following the player.
    case 4:
        (void)(TryPhase(m_guard.get()) || maybe_short_attack() || TryPhase(m_followEnemy.get())
               || TryPhase(m_longAttack.get()) || TryPhase(m_waiting.get()));
        break;
    default: break;
    }
}

// ---- frame commands ----

void tslCAmavi_CollectShotsToDelete(tslCChara* a_self, std::vector<tslCChara*>* a_out)
{
    a_out->clear();
    const int32_t x = tslTrunc(a_self->m_pos.x);
    const int32_t y = tslTrunc(a_self->m_pos.y);
    // The same area CActionGuard::Scan watches. At (300, 400) it spans 258 to 342 across and 250
    // to 400 down.
    const QRect box{x - 42, y - 150, x + 42, y};
    tslAction_ScanTargets(a_out, tslChara_OpposingGroup(a_self->m_collGroup), true, true, &box);
}

void tslCAmavi::DeleteEnemyShots()
{
    // Kept between calls to reuse its storage and shared by all instances, so nothing called in
    // the loop may lead back into this method.
    static std::vector<tslCChara*> shots;
    tslCAmavi_CollectShotsToDelete(this, &shots);
    for (tslCChara* shot : shots) {
        // Passes no lines, so a shot's handler has to accept null and 0. The shot must also still
        // exist afterwards, since its position is read for the effect.
        shot->OnTerrainCollision(nullptr, 0);
        tslShot_CreateDisappearEffect(shot->m_pos.x, shot->m_pos.y);
    }
}

void tslCAmavi::CreateShots()
{
    const float x = m_pos.x;
    const float y = m_pos.y - 100.0f;
    // The event throw ignores m_throwTargetId and sends one shot at each of the two types. A
    // missing character gives a null target, but the shot is still made.
    if (m_actionCode == ACT_AMAVI_EVENT_THROW) {
        tslCharaManager* manager = g_charaManager;
        for (int32_t type : {kTouyaType, kKouseiType}) {
            tslCChara* target = manager ? manager->FindByType(-1, type) : nullptr;
            tslEffect_Queue(CHomingShot_CreateIgnoringWalls(this, x, y, target));
        }
        return;
    }
    // A target gone since the throw began still gets its three shots, flying untargeted.
    tslCChara* target = tslChara_FindById(m_throwTargetId);
    for (int32_t i = 0; i < 3; ++i)
        tslEffect_Queue(CHomingShot_Create(this, x, y, target));
}

void tslCAmavi::OnCommand(const char* a_command)
{
    const auto is = [a_command](const char* a_name) { return strcasecmp(a_command, a_name) == 0; };
    const bool falling = m_vel.y > 0.0f;
    // This command and the loop and landing ones come before the screen test because they affect
    // play and not just looks. CreateShot lies behind it, so a throw more than 80 off screen
    // releases nothing.
    if (is("DeleteEnemyShot")) {
        DeleteEnemyShots();
        return;
    }
    if (is("LandingCheck")) {
        if (falling && CheckGround())
            SetAction(ACT_JUMP_LANDING);
        return;
    }
    if (is("ExitLoopIfTouchGround") || is("ExitLoopIfFall")) {
        // ExitLoopIfFall is content with downward speed; ExitLoopIfTouchGround also needs ground
        // underfoot.
        if (falling && (is("ExitLoopIfFall") || CheckGround()))
            m_edgePlayer->leave_loop();
        return;
    }
    // What the remaining commands create appears only while she is on screen.
    if (!tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 80.0f, 80.0f))
        return;
    if (is("CreateShot")) {
        CreateShots();
    } else if (is("CreatePowder")) {
        tslEffect_Queue(tslMuzzlePowder_SpawnRandom(m_pos.x + 48.0f * static_cast<float>(m_facing), m_pos.y - 120.0f));
    } else if (is("JumpEffect")) {
        tslEffect_Queue(tslEff2_CreateAtChara(this));
    } else if (is("DashEffect")) {
        tslEffect_Queue(tslShotBackCloud_CreateAtChara(this));
    } else if (is("TouchDownDust")) {
        // Her dust's spread is one of her own random(n) draws, on the stage's play generator.
        tslEffect_Queue(tslTouchDownDust_Create(m_pos.x + static_cast<float>(tslAction_Random(49) - 24), m_pos.y));
    } else if (is("AfterImage")) {
        // An interval of 0 turns the trail off and must be tested before the modulo. With 4,
        // images appear on action frames 0, 4, 8 and so on.
        const int32_t interval = tslParams_Effect.AFTERIMAGE_INTERVAL;
        QImg* texture = nullptr;
        if (interval != 0 && m_actionFrames % interval == 0 && m_edgePlayer->get_current_textures(&texture) > 0
            && texture)
            tslEffect_Queue(CAfterImage_CreateFromChara(this, texture, tslAfterImage_PresetParams()));
    }
}

// ---- drawing ----

void tslCAmavi::Draw()
{
    if (g_world_stack)
        g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // The artwork faces left.
    qvideo_scale(m_facing < 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
    // Set on each draw because the one before may have left another mode; the golden test checks
    // this after modes 0 and 3.
    if (g_qvideo)
        g_qvideo->setblend(1);
    m_edgePlayer->draw(0, 0, 0);
    qvideo_pop_world();
}

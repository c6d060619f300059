/*
 * Runs a character that stands, walks or patrols around its spawn x and can turn through its
 * animation. Once the start delay has run out, each step does the removal check, advances the
 * animation and hands the result to a state machine. That machine handles the turning states
 * itself and leaves the choice between standing, walking and turning at a bound to the movement
 * mode. A newly chosen state takes effect on the next step.
 */
#include "game/player/npc.h"

#include <cmath>
#include <new>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/data.h"
#include "game/player/action_phase.h"
#include "game/player/map_npcs.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

constexpr int32_t kTypeCode = 20;
constexpr int32_t kDrawLayer = 14;
constexpr float kDefaultRadius = 300.0f;
// The player has to be this far across before the NPC reacts.
constexpr float kReactDistance = 16.0f;
// How far beyond the view's edges the NPC still counts as on screen.
constexpr float kViewMargin = 80.0f;
constexpr QRect kBodyBox{-16, -32, 16, 0};

int32_t sign_of(float a_value)
{
    return a_value > 0.0f ? 1 : a_value < 0.0f ? -1 : 0;
}

} // namespace

// Returns null if the object cannot be allocated, so the result needs a check.
tslCChara* CNPC_Create(float a_x, float a_y, int32_t a_xdir, const std::string& a_edge, int32_t a_page,
                       int32_t a_srcmuki)
{
    return new (std::nothrow) CNPC(a_x, a_y, a_xdir, a_edge, a_page, a_srcmuki);
}

CNPC::CNPC(float a_x, float a_y, int32_t a_xdir, const std::string& a_edge, int32_t a_page, int32_t a_srcmuki)
{
    m_pos = {a_x, a_y};
    m_flags |= TSL_CHARA_MAP_BOUND;
    m_type = kTypeCode;
    m_collGroup = 0;
    m_updateGroup = 1;
    m_drawLayer = kDrawLayer;
    m_edge = tslData_OpenEdgex(a_edge.c_str());
    if (m_edge) {
        m_edge->make_textures(0);
        m_edge->apply_mask_layers();
    }
    // Must be set before parameter 601 is applied below, because the bounds are measured from it.
    // A spawn at x 1000 with the default radius gives bounds 700 and 1300.
    m_homeX = tslTrunc(a_x);
    // Direction 0 means face the player, now and later while standing; with no player, or one at
    // the same x, it faces right.
    if (a_xdir == 0) {
        m_facesPlayer = 1;
        m_facing = !g_player || a_x <= g_player->m_pos.x ? 1 : -1;
    } else {
        SetDirection(a_xdir);
    }
    SetParam(601, kDefaultRadius);
    m_edgePlayer = new QEdgePlayer();
    if (m_edge || a_page != -1)
        m_edgePlayer->set(m_edge, a_page);
    // A second loop section holds the turned pose.
    const int32_t turned = m_edgePlayer->find_loop_start(1, 1);
    m_hasTurnLoop = turned >= 0 && m_edgePlayer->get_loop_index(turned, 1) == 1;
    m_edgePlayer->rewind();
    m_artFacing = a_srcmuki;
}

CNPC::~CNPC()
{
    qref_release(m_edgePlayer);
    qref_release(m_edge);
}

void CNPC::SetParam(int32_t a_id, float a_value)
{
    switch (a_id) {
    // Speed is a magnitude, since the sign comes from m_facing; negative values become 0.
    case 600: m_walkSpeed = a_value > 0.0f ? a_value : 0.0f; break;
    case 601: {
        int32_t r = tslTrunc(a_value);
        if (r < 0)
            r = 0;
        m_leftBound = m_homeX - r;
        m_rightBound = m_homeX + r;
        break;
    }
    case 602: {
        // A negative value asks for a random delay: -60 takes the result of tslAction_Random(60).
        int32_t n = tslTrunc(a_value);
        if (n < 0)
            n = tslAction_Random(-n);
        m_delay = n;
        break;
    }
    case 603: m_moveMode = tslTrunc(a_value); break;
    case 604: m_removalMode = tslTrunc(a_value); break;
    // The value is ignored; setting this parameter forces a turn.
    case 605: m_state = kTurnStart; break;
    default: tslCChara::SetParam(a_id, a_value); break;
    }
}

int32_t CNPC::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_BODY || a_index != 0)
        return 0;
    if (a_rect)
        *a_rect = kBodyBox;
    return 1;
}

// Removal needs a transition: the previous check saw the NPC inside and this one does not. One
// that starts out of view therefore stays until it has been seen. Once fired, the result is
// latched.
bool tslNpcRemoval_Check(CNPC* a_npc, float a_x, float a_y)
{
    if (a_npc->m_removalFired)
        return true;
    const bool on = tslCamera_IsOnScreen(tslCamera_Current(), a_x, a_y, kViewMargin, kViewMargin);
    const bool in = tslMap_IsPointInBounds(a_x, a_y);
    if ((a_npc->m_removalMode == CNPC::kRemoveOffView && a_npc->m_wasOnScreen && !on)
        || (a_npc->m_removalMode == CNPC::kRemoveOffMap && a_npc->m_wasInBounds && !in))
        a_npc->m_removalFired = 1;
    // Stored after the comparison above, which needs the previous values.
    a_npc->m_wasOnScreen = on ? 1 : 0;
    a_npc->m_wasInBounds = in ? 1 : 0;
    return a_npc->m_removalFired != 0;
}

void CNPC::Step()
{
    // A delay of 3 skips three steps entirely, including removal and animation; the fourth one
    // acts.
    if (m_delay > 0) {
        --m_delay;
        return;
    }
    if (tslNpcRemoval_Check(this, m_pos.x, m_pos.y)) {
        Kill();
        return;
    }
    StepState(m_edgePlayer->step());
}

// True when the player is behind and more than 16 away. Facing right at x 100, a player at 80
// counts, but one at 90 is too close.
bool CNPC::ReactsToPlayer(float a_playerX) const
{
    return std::fabs(a_playerX - m_pos.x) > kReactDistance
           && static_cast<float>(m_facing) * (a_playerX - m_pos.x) < 0.0f;
}

void CNPC::StepState(int32_t a_stepResult)
{
    if (m_state != kWalk)
        m_vel.x = 0.0f;
    QBasePlayer& play = *m_edgePlayer;
    switch (m_state) {
    case kStand:
        if (m_facesPlayer && g_player && ReactsToPlayer(g_player->m_pos.x)) {
            m_state = kTurnStart;
            // Returning here keeps ApplyMovement from overwriting the turn.
            return;
        }
        ApplyMovement();
        return;
    case kWalk:
        m_vel.x = static_cast<float>(m_facing) * m_walkSpeed;
        ApplyMovement();
        return;
    case kTurnStart:
        // Turning back leaves the step at -1, so forward play has to be restored.
        play.m_step = 1;
        m_state = play.leave_loop() != 1 ? kTurnPlay : kTurnEnd;
        return;
    case kTurnPlay:
        // The turn plays until the animation ends or reaches the turned pose; an animation
        // without one ends it at once.
        if (a_stepResult != QSTEP_END && play.get_loop_index(play.m_frame, 0) < 1 && m_hasTurnLoop)
            return;
        m_state = kTurnEnd;
        return;
    case kTurnEnd:
        // In the turned pose m_facing stays unchanged; otherwise the turn finishes by flipping it.
        if (play.get_loop_index(play.m_frame, 1) > 0) {
            m_state = kTurned;
            return;
        }
        SetDirection(-m_facing);
        m_state = kStand;
        return;
    case kTurnBackStart:
        play.m_step = -1;
        play.setframe(play.find_loop_start(-1, 1));
        play.leave_loop();
        m_state = kTurnBack;
        return;
    case kTurnBack:
        if (play.get_loop_index(play.m_frame, 1) == 0)
            m_state = kStand;
        return;
    case kTurned:
        if (m_facesPlayer && g_player && g_player->m_pos.x + kReactDistance < m_pos.x) {
            m_state = kTurnBackStart;
            return;
        }
        ApplyMovement();
        return;
    default: return;
    }
}

void CNPC::ApplyMovement()
{
    switch (m_moveMode) {
    case kModeStand:
        // With a turn loop the state is kept, so kTurned can hold its pose.
        if (!m_hasTurnLoop)
            m_state = kStand;
        return;
    case kModeWalk: m_state = kWalk; return;
    case kModePatrol: {
        // Tests just the bound ahead, so an NPC that has turned at 1300 can walk back instead of
        // turning again.
        const bool beyond = m_facing < 0 ? m_pos.x < static_cast<float>(m_leftBound)
                                         : m_pos.x >= static_cast<float>(m_rightBound);
        m_state = beyond ? kTurnStart : kWalk;
        return;
    }
    default: return;
    }
}

void CNPC::Draw()
{
    if (!g_qvideo || !m_edgePlayer)
        return;
    g_qvideo->setblend(1);
    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    // Art and facing with equal signs give 1 and draw unmirrored; opposite signs give -1 and flip.
    // An art facing of 0 gives 0, which also flips.
    const bool mirrored = sign_of(static_cast<float>(m_artFacing)) * m_facing < 1;
    qvideo_scale(mirrored ? -1.0f : 1.0f, 1.0f, 1.0f);
    m_edgePlayer->draw(0, 0, 0);
    qvideo_pop_world();
}

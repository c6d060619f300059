/*
 * Gives the character base its default behaviour: a global id lookup, numbered parameters, access
 * to the attributes of the current animation frame, the appear guide and the watchers. Update
 * drives one step: the guide, the hit-victim set, the watchers and last the virtual Step, so Step
 * finds fresh watcher results. Frame data goes from m_actionDoc through SetActionAnimation into
 * m_action, and CurrentFrame picks a child of it by GetParam(1). ProcessFrameEvents turns that
 * frame's attributes into velocity, acceleration, sounds and commands; Update does not call it, so
 * it needs a call of its own.
 */
#include "game/core/chara.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/app/log.h"
#include "engine/app/strutil.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"

namespace {

constexpr float kEpsilon = 0.00001f;

// A wider result held to the 32-bit range.
int32_t saturate(int64_t a_value)
{
    // Negating INT32_MIN gives 2147483648 in 64 bits, which is held to 2147483647 here.
    return static_cast<int32_t>(std::clamp<int64_t>(a_value, INT32_MIN, INT32_MAX));
}

// Characters are created on the loading worker while the main thread may look them up, so the
// id counter and the id map share one lock.
std::mutex& id_lock()
{
    static std::mutex lock;
    return lock;
}
// Ids start at 1: 0 stands for "no character" wherever an id is kept (owners, targets).
int32_t g_next_id = 1;
// The map does not own the characters; the constructor adds the entry and the destructor removes
// it.
std::map<int32_t, tslCChara*>& id_map()
{
    static std::map<int32_t, tslCChara*> map;
    return map;
}

int32_t sign_of(int32_t a_value)
{
    return a_value > 0 ? 1 : (a_value < 0 ? -1 : 0);
}

} // namespace

tslCChara::tslCChara()
{
    std::lock_guard guard(id_lock());
    // The destructor never steps the counter back, so the kept id of a destroyed character finds
    // null and not a newcomer.
    m_id = g_next_id++;
    id_map()[m_id] = this;
}

tslCChara::~tslCChara()
{
    m_actionDoc.reset();
    m_action.reset();
    {
        // The lock covers just the erase. The mutex is not recursive, so a watcher whose
        // destructor looked up an id would block if it were still held below.
        std::lock_guard guard(id_lock());
        id_map().erase(m_id);
    }
    m_watchers.clear();
}

// Null counts as killed, so a result of tslChara_FindById can be passed straight in.
bool tslChara_IsKilled(tslCChara* a_chara)
{
    return !a_chara || (a_chara->m_flags & TSL_CHARA_KILLED);
}

// The lock ends with the lookup, so the returned pointer does not keep the character alive. A
// killed character is still found until it is destroyed.
tslCChara* tslChara_FindById(int32_t a_id)
{
    std::lock_guard guard(id_lock());
    const auto it = id_map().find(a_id);
    return it == id_map().end() ? nullptr : it->second;
}

// ---- virtual operations: defaults ----

void tslCChara::OnCommand(const char* a_command)
{
}

// Only the sign is kept because ReadFrameVector multiplies by m_facing: -7 becomes -1. A direction
// of 0 stays 0, which zeroes the x of frame vectors, while TransformRect then does not mirror.
void tslCChara::SetDirection(int32_t a_dir)
{
    m_facing = sign_of(a_dir);
}

void tslCChara::SetDirectionY(int32_t a_dir)
{
    m_facingY = sign_of(a_dir);
}

void tslCChara::StepFrozen()
{
}

// Ids 0 and 1 fall to the default here, yet ProcessFrameEvents reads 0 as the gate for its
// one-time effects and CurrentFrame reads 1 as the frame index. A character with animation has to
// override both.
float tslCChara::GetParam(int32_t a_id)
{
    switch (a_id) {
    case 2:
        // A character without maximum life has no percentage to give.
        if (m_maxLife == 0)
            return 0.0f;
        // The division is done in integers, so the fraction is lost: 1 of 3 gives 33, and 1 of 200
        // gives 0 although life is left.
        return static_cast<float>(m_life * 100 / m_maxLife);
    case 3: return static_cast<float>(m_maxLife);
    case 4: return static_cast<float>(m_life);
    case 10: return static_cast<float>(m_shadow);
    case 11:
        // One of the three sources is enough. The frame attribute is read through GetParam(1), so
        // an animation can switch the answer on for single frames.
        if (tslGameFlags[17] != 0 || (m_flags & TSL_CHARA_INVINCIBLE) || GetFrameInt("muteki", 0) != 0)
            return 1.0f;
        return 0.0f;
    case 13: return m_manaGain;
    case 14: return static_cast<float>(m_score);
    default: return 0.0f;
    }
}

void tslCChara::SetParam(int32_t a_id, float a_value)
{
    switch (a_id) {
    // Uses the maximum as it is now, so id 3 has to be set before id 2: with a maximum of 300, a
    // value of 50 gives 150. Changing the maximum later does not rescale life, and life is not
    // held to the maximum.
    case 2: m_life = tslTrunc(static_cast<float>(m_maxLife) * a_value / 100.0f); break;
    case 3: m_maxLife = tslTrunc(a_value); break;
    case 4: m_life = tslTrunc(a_value); break;
    case 8: m_vel.x = a_value; break;
    case 9: m_vel.y = a_value; break;
    case 10: m_shadow = tslTrunc(a_value); break;
    case 13: m_manaGain = a_value; break;
    case 14: m_score = tslTrunc(a_value); break;
    case 57: m_pos.x = a_value; break;
    case 58: m_pos.y = a_value; break;
    case 59:
        // The value is truncated first, so 0.5 clears the bit just as 0 does.
        if (tslTrunc(a_value) != 0)
            m_flags2 |= 1u;
        else
            m_flags2 &= ~1u;
        break;
    default: break;
    }
}

int32_t tslCChara::GetRadarPoints(QVec2* a_points, int32_t a_max)
{
    return 0;
}

// Start and loop actions both lead to their closing action. False comes back just for ACT_STAND;
// an action without a case here also returns true but is left running, so true does not prove that
// a change took place.
bool tslCChara::EndAction()
{
    const int32_t action = GetAction();
    switch (action) {
    case ACT_STAND: return false;
    case ACT_INIT: SetAction(ACT_STAND); return true;
    case ACT_RUN:
    case ACT_RUN_LOOP: SetAction(ACT_RUN_END); return true;
    case ACT_TALK:
    case ACT_TALK_LOOP: SetAction(ACT_TALK_END); return true;
    case 0x1054:
    case 0x1055: SetAction(0x1056); return true;
    case ACT_GUARD: SetAction(ACT_GUARD_END); return true;
    case ACT_CROUCH:
    case ACT_CROUCH_LOOP: SetAction(ACT_CROUCH_END); return true;
    case ACT_GUARD_CROUCH_KEEP: SetAction(ACT_GUARD_CROUCH_END); return true;
    case ACT_EVENT_RUN:
    case ACT_EVENT_RUN_LOOP: SetAction(ACT_EVENT_RUN_END); return true;
    default: return true;
    }
}

void tslCChara::Step()
{
}
void tslCChara::Draw()
{
}
void (*tslChara_DrawHook)(const tslCChara* a_chara, bool a_drawn) = nullptr;

void tslChara_DrawInPass(tslCChara* a_chara)
{
    if (tslChara_DrawHook)
        tslChara_DrawHook(a_chara, false);
    a_chara->Draw();
    if (tslChara_DrawHook)
        tslChara_DrawHook(a_chara, true);
}

void tslCChara::DrawDebug()
{
}
void tslCChara::OnHitHead()
{
}

// With this constant and GetParam's 0 for id 1, ProcessFrameEvents sees no change and ends after
// one run.
int32_t tslCChara::GetAction()
{
    return 0;
}

// True empties m_hitVictims at the next Update; an override returning false keeps the victims over
// several steps.
bool tslCChara::ShouldClearHitSet()
{
    return true;
}

void tslCChara::SetAction(int32_t a_action)
{
}

int32_t tslCChara::GetAlpha()
{
    return 255;
}

// Sets the flag alone: life stays as it was, so IsDead can still be false, and the id stays
// registered until destruction.
void tslCChara::Kill()
{
    m_flags |= TSL_CHARA_KILLED;
}

bool tslCChara::IsDead()
{
    return m_life < 1;
}

int32_t tslCChara::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return 0;
}

bool tslCChara::GetLocalPoint(QVec2* a_point, int32_t a_id)
{
    *a_point = {0.0f, 0.0f};
    return true;
}

// Adds the character's position to the local point without mirroring by m_facing, so GetLocalPoint
// has to deliver the offset already mirrored. At (100, 200) a local (10, -50) becomes (110, 150)
// in world space. A space other than world or screen leaves the point local.
bool tslCChara::GetPoint(QVec2* a_point, int32_t a_id, int32_t a_space)
{
    const bool ok = GetLocalPoint(a_point, a_id);
    if (!ok)
        return false;
    if (a_space == TSL_SPACE_WORLD) {
        a_point->x += m_pos.x;
        a_point->y += m_pos.y;
    } else if (a_space == TSL_SPACE_SCREEN) {
        const QVec2 screen = tslCamera_WorldToScreen(this, tslCamera_Current());
        a_point->x += screen.x;
        a_point->y += screen.y;
    }
    return ok;
}

void tslCChara::SetPosition(const QVec2& a_pos)
{
    m_pos = a_pos;
}

// Call it after the position is set, since it copies m_pos as it stands; SetPosition leaves
// m_prevPos alone.
void tslCChara::ResetGroundContact()
{
    m_prevValid = 0;
    m_prevPos = m_pos;
    m_lastDiagVel = {0.0f, 0.0f};
}

void tslCChara::OnTouch(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire)
{
}

// The default drops a_stop_other without writing to it, so a character that wants to use it must
// override this and not just OnTouch.
void tslCChara::OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other)
{
    OnTouch(a_other, a_contact, a_retire);
}

void tslCChara::OnAttackHit(tslHitRecord* a_hit)
{
}
void tslCChara::OnTerrainCollision(const QMapLine* a_lines, int32_t a_count)
{
}

bool tslCChara::OnDamaged(tslHitRecord* a_hit)
{
    return true;
}

void tslCChara::Die()
{
}
void tslCChara::OnLanding()
{
}
void tslCChara::OnAttackResult(tslHitRecord* a_hit, tslCChara* a_victim, bool a_damaged)
{
}
void tslCChara::Activate()
{
}

void tslCChara::StopMotion()
{
    m_vel = {0.0f, 0.0f};
    m_acc = {0.0f, 0.0f};
}

// ---- stepping ----

void tslCChara::Update()
{
    StepAppearGuide();
    if (!m_hitVictims.empty() && ShouldClearHitSet())
        m_hitVictims.clear();
    UpdateWatchers();
    Step();
}

void tslCChara::UpdateWatchers()
{
    // Each entry must hold a watcher, as the pointer is not tested, and a watcher must not remove
    // its own entry during Update because the loop still stands on it.
    for (auto& entry : m_watchers)
        entry.second->Update(this);
}

// An unknown key gives 0, which cannot be told from a watcher whose result is 0.
int32_t tslCChara::GetWatcherResult(int32_t a_key)
{
    const auto it = m_watchers.find(a_key);
    return it == m_watchers.end() ? 0 : it->second->m_result;
}

// Mode 1 only mirrors, 2 also moves to world and 3 to screen coordinates; others leave the box
// alone. Left 10 and right 30 facing left become -30 and -10, and at x 100.7 in mode 2 they end as
// 70 and 90. The edges swap while being negated so that left stays below right.
void tslCChara::TransformRect(QRect* a_rect, int32_t a_mode)
{
    if (a_mode < 1 || a_mode > 3)
        return;
    if (m_facing < 0) {
        const int32_t left = a_rect->left;
        a_rect->left = saturate(-static_cast<int64_t>(a_rect->right));
        a_rect->right = saturate(-static_cast<int64_t>(left));
    }
    int32_t dx = 0;
    int32_t dy = 0;
    if (a_mode == 2) {
        // Floor rather than truncation keeps rounding in one direction across zero: -0.5 goes to
        // -1, not 0.
        dx = tslFloor(m_pos.x);
        dy = tslFloor(m_pos.y);
    } else if (a_mode == 3) {
        const QVec2 screen = tslCamera_WorldToScreen(this, tslCamera_Current());
        dx = tslFloor(screen.x);
        dy = tslFloor(screen.y);
    }
    // A position too far out (or NaN) floors to the lowest integer; the box then ends at the
    // integer limits instead of wrapping round to the other side of the world.
    a_rect->left = saturate(static_cast<int64_t>(a_rect->left) + dx);
    a_rect->right = saturate(static_cast<int64_t>(a_rect->right) + dx);
    a_rect->top = saturate(static_cast<int64_t>(a_rect->top) + dy);
    a_rect->bottom = saturate(static_cast<int64_t>(a_rect->bottom) + dy);
}

// The position must come off before the mirroring. At x 100 facing left, a world x of 70 gives -30
// and then 30.
void tslCChara::WorldToLocal(QVec2* a_point)
{
    a_point->x -= m_pos.x;
    a_point->y -= m_pos.y;
    if (m_facing < 0)
        a_point->x = -a_point->x;
}

// ---- frames ----

void tslCChara::SetActionAnimation(const char* a_name)
{
    // Dropped before the search, so a missing document or unknown name leaves no action and the
    // frame readers fall back to their defaults.
    m_action.reset();
    if (!m_actionDoc)
        return;
    QXmlNode* found = m_actionDoc->find_child("action", "name", a_name);
    if (found)
        m_action = std::make_unique<QXmlNode>(*found);
}

QXmlNode* tslCChara::CurrentFrame()
{
    if (!m_action || m_action->m_children.empty())
        return nullptr;
    const int32_t index = tslTrunc(GetParam(1));
    // NaN and out-of-range values also end here, since tslTrunc turns them into INT32_MIN.
    if (index < 0)
        return nullptr;
    const size_t last = m_action->m_children.size() - 1;
    // An index past the end stays on the last frame: with 4 children, 9 picks child 3.
    return m_action->m_children[std::min(static_cast<size_t>(index), last)].get();
}

int32_t tslCChara::GetFrameIntRequired(const char* a_key)
{
    QXmlNode* frame = CurrentFrame();
    return frame ? frame->getattr_int(a_key) : 0;
}

int32_t tslCChara::GetFrameInt(const char* a_key, int32_t a_default)
{
    QXmlNode* frame = CurrentFrame();
    return frame ? frame->getattr_intdef(a_key, a_default) : a_default;
}

// On false a_out is untouched. With a_once the mark is written into the frame node itself, before
// the value is looked at, so coming back to the same node does not deliver the value again.
bool tslCChara::GetFrameString(const char* a_key, char* a_out, int32_t a_size, bool a_once)
{
    QXmlNode* frame = CurrentFrame();
    if (!frame)
        return false;
    if (a_once) {
        char ignore[32];
        // The prefix takes 8 of the 32 bytes, so keys must differ within their first 23 characters
        // to have separate marks.
        std::snprintf(ignore, sizeof(ignore), "_ignore_%s", a_key);
        if (frame->getattr_intdef(ignore, 0) != 0)
            return false;
        frame->setattr(ignore, "1");
    }
    const char* value = frame->getattr(a_key);
    if (!value || !*value)
        return false;
    qstr_copy(a_out, a_size, value);
    return true;
}

// The text is consumed once per frame node. Facing left, "3,-5" gives x -3 and y -5, as only x
// follows the facing. A half that does not convert leaves its target as it was.
bool tslCChara::ReadFrameVector(const char* a_key, float* a_x, float* a_y)
{
    char text[32];
    if (!GetFrameString(a_key, text, sizeof(text), true))
        return false;
    char head[16] = {};
    char tail[16] = {};
    const char* comma = std::strchr(text, ',');
    if (comma) {
        // The size includes the terminator: in "12,5" the comma is at offset 2, so size 3 copies
        // "12".
        qstr_copy(head, std::min<int32_t>(static_cast<int32_t>(comma - text) + 1, sizeof(head)), text);
        qstr_copy(tail, sizeof(tail), comma + 1);
    } else {
        qstr_copy(head, sizeof(head), text);
    }
    bool stored = false;
    float value = 0.0f;
    if (qstr_to_float(head, &value)) {
        *a_x = value * static_cast<float>(m_facing);
        stored = true;
    }
    if (qstr_to_float(tail, &value)) {
        *a_y = value;
        stored = true;
    }
    return stored;
}

void tslCChara::ApplyFrameVelocity()
{
    // The vector is read once per node, so later calls return false and do not double again: a 3
    // becomes 6 and stays 6.
    if (ReadFrameVector("vec", &m_vel.x, &m_vel.y) && this == static_cast<tslCChara*>(g_player)
        && tslGameFlags[24] != 0)
        m_vel.x *= 2.0f;
}

void tslCChara::ApplyFrameAcceleration()
{
    ReadFrameVector("acc", &m_acc.x, &m_acc.y);
}

void tslCChara::ReportFrameEventLoop()
{
    qerr_printf("frame events of character %d: action 0x%X frame %d kept changing; stopped after %d runs\n", m_id,
                GetAction(), tslTrunc(GetParam(1)), tslChara_MaxFrameEventRuns);
}

// Commands may switch the action or frame. When they do, another run handles the new frame in the
// same call instead of leaving its events for the next one.
void tslCChara::ProcessFrameEvents()
{
    char key[256];
    char value[256];
    for (int32_t run = 0;; ++run) {
        if (run == tslChara_MaxFrameEventRuns) {
            ReportFrameEventLoop();
            return;
        }
        ApplyFrameVelocity();
        ApplyFrameAcceleration();
        const int32_t action = GetAction();
        const int32_t frame = tslTrunc(GetParam(1));
        // The gate covers the sounds and the callonce commands; "se2" carries no mark and repeats
        // whenever the gate is open. The call0 to call7 commands below run regardless of it.
        if (GetParam(0) != 0.0f) {
            if (GetFrameString("se", value, sizeof(value), true))
                tslSound_Play(1, value);
            if (GetFrameString("se2", value, sizeof(value), false))
                tslSound_Play(1, value);
            for (int i = 0; i < 8; ++i) {
                std::snprintf(key, sizeof(key), "callonce%d", i);
                if (GetFrameString(key, value, sizeof(value), true))
                    OnCommand(value);
            }
        }
        for (int i = 0; i < 8; ++i) {
            std::snprintf(key, sizeof(key), "call%d", i);
            if (GetFrameString(key, value, sizeof(value), false))
                OnCommand(value);
        }
        // Compared with the values taken before the commands ran, so a switch away and back within
        // one run goes unnoticed.
        if (GetAction() == action && tslTrunc(GetParam(1)) == frame)
            return;
    }
}

// ---- appear guide ----

void tslCChara::ResetAppearGuide()
{
    m_guideAlpha.start(255, 30);
    m_guideHold = 120;
    m_guideState = 1;
}

// Runs from waiting (0) through the first alpha tween (1), waiting for point 0 to be on screen (2)
// and the hold (3) to the closing tween (4). State 5 has no case, so the guide does not return
// unless ResetAppearGuide is called.
void tslCChara::StepAppearGuide()
{
    switch (m_guideState) {
    case 0:
        if (tslGameFlags[29] != 0 && (m_flags & TSL_CHARA_APPEAR_GUIDE) && m_guideBlocked == 0 && g_cameraHolder
            && g_cameraHolder->currentId == 0
            && tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 0.0f, 300.0f))
            ResetAppearGuide();
        break;
    case 1:
        m_guideAlpha.step();
        if (m_guideAlpha.m_frames_left < 0)
            m_guideState = 2;
        break;
    case 2: {
        QVec2 point;
        GetPoint(&point, 0, TSL_SPACE_WORLD);
        if (tslCamera_Current() && tslCamera_IsOnScreen(tslCamera_Current(), point.x, point.y, 0.0f, 0.0f))
            m_guideState = 3;
        break;
    }
    case 3:
        // From 120, the 120th step in this state reaches 0 and starts the closing tween at once.
        // Leaving the screen does not pause the count.
        if (m_guideHold > 0)
            --m_guideHold;
        if (m_guideHold <= 0) {
            m_guideAlpha.start(0, 30);
            m_guideState = 4;
        }
        break;
    case 4:
        m_guideAlpha.step();
        if (m_guideAlpha.m_frames_left < 0)
            m_guideState = 5;
        break;
    default: break;
    }
}

// ---- watchers ----

void CNotMovedWatcher::Reset()
{
    m_lastX = 0.0f;
    m_lastVx = 0.0f;
    m_counter = 0;
    m_result = 0;
}

// The counter counts steps pushed in one direction, moving or not, while x is compared just with
// the previous update. With threshold 3 and x stuck from the start, the counter goes 0, 1, 2, 3
// and the fourth update gives 1. A turn or a speed near zero starts it over.
int32_t CNotMovedWatcher::Update(tslCChara* a_chara)
{
    const float x = a_chara->m_pos.x;
    const float vx = a_chara->m_vel.x;
    if (std::fabs(vx) <= kEpsilon) {
        m_counter = 0;
        m_result = 0;
        return m_result;
    }
    if (m_lastVx * vx <= 0.0f)
        m_counter = 0;
    else
        ++m_counter;
    m_result = (m_counter >= m_threshold && std::fabs(m_lastX - x) <= kEpsilon) ? 1 : 0;
    m_lastX = x;
    m_lastVx = vx;
    return m_result;
}

void CAltitudeWatcher::Reset()
{
    // A place far from the stage makes the first Requery ask for the ground, so the 0 below is not
    // taken for a real height.
    m_cachedX = -100000;
    m_cachedGround = 0;
    m_result = 0;
}

void CAltitudeWatcher::Requery(tslCChara* a_chara)
{
    const float x = a_chara->m_pos.x;
    // Only horizontal distance counts; rising or falling keeps the cached ground. With m_requery
    // 16 and a cached x of 100, 115.9 truncates to 15 and keeps it, while 116 asks again.
    if (tslTrunc(std::fabs(x - static_cast<float>(m_cachedX))) >= m_requery) {
        m_cachedGround = tslTrunc(tslGround_GetHeightBelow(x, a_chara->m_pos.y));
        m_cachedX = tslTrunc(x);
    }
}

int32_t CAltitudeWatcher::Update(tslCChara* a_chara)
{
    Requery(a_chara);
    // Here y grows downwards, so the result is positive above the ground: ground 500 and y 420.5
    // give 79.
    m_result = tslTrunc(static_cast<float>(m_cachedGround) - a_chara->m_pos.y);
    return m_result;
}

int32_t CGroundHeightWatcher::Update(tslCChara* a_chara)
{
    Requery(a_chara);
    m_result = m_cachedGround;
    return m_result;
}

// With period 3 the calls return false, false, true and then start over; a period of 1 or less
// fires on each call.
bool tslFrameCounter_Tick(tslFrameCounter* a_counter)
{
    ++a_counter->count;
    if (a_counter->count >= a_counter->period) {
        a_counter->value = 0;
        a_counter->count = 0;
        return true;
    }
    return false;
}

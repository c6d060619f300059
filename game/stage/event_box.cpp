/*
 * Runs the map's event rectangles: a box acts when player 1 meets it, when an enemy group is gone,
 * or when another box names it. A meeting goes from GetBox, which offers the sensor, through
 * OnContact and TriggerHolds to Start; Step polls the group triggers and counts down lags and
 * rests. Start fires at once or arms a countdown that ends in Fire. Fire runs Perform and, after a
 * success, spends a repeat and starts the linked boxes, which may fire inside the same call.
 */
#include "game/stage/event_box.h"

#include <strings.h>

#include <algorithm>

#include "engine/app/log.h"
#include "engine/app/strutil.h"
#include "game/core/chara_manager.h"
#include "game/core/collision_pass.h"
#include "game/hud/message/signs.h"
#include "game/player/player.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"

namespace {

// tslEventBox_ParseIntList is given no array size, so an array passed to it needs room for this
// many values.
constexpr int32_t kMaxIntList = 8;
constexpr int32_t kEnemySide = 2;

// The boxes whose Fire is running, innermost last: a link that names one of them again would
// fire it without end, so it is skipped instead.
std::vector<const tslCEventBox*> g_firing;
bool g_reportedLoop = false;

// The tokens of a list separated by commas and blanks.
std::vector<std::string> split_list(const std::string& a_list)
{
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : a_list) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!token.empty())
                tokens.push_back(std::move(token));
            // A moved-from string has an unspecified value, so it is emptied before the next token
            // is built in it.
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

// An integer with base detection; 0 when the text is not wholly a number.
bool read_int(const std::string& a_text, int32_t* a_out)
{
    if (!qstr_to_int(a_text.c_str(), a_out)) {
        *a_out = 0;
        return false;
    }
    return true;
}

int32_t int_of(const std::string& a_text)
{
    int32_t value = 0;
    read_int(a_text, &value);
    return value;
}

bool inside(const QRect& a_inner, const QRect& a_outer)
{
    return a_inner.left >= a_outer.left && a_inner.top >= a_outer.top && a_inner.right <= a_outer.right
        && a_inner.bottom <= a_outer.bottom;
}

// The box kind of the meeting that each contact trigger looks at (the contact record's code:
// 2 body, 0 attack, 1 damage box) and whether that box must lie wholly inside the sensor.
bool contact_trigger_holds(int32_t a_trigger, const tslContactRecord& a_contact)
{
    static const struct {
        int32_t code;
        bool whole;
    } kTriggers[] = {{2, false}, {2, true}, {0, false}, {0, true}, {1, false}, {1, true}};
    // Trigger 0 or 9 ends here, which also keeps the table index in range; such a box starts
    // through links or a direct Fire.
    if (a_trigger < 1 || a_trigger > 6)
        return false;
    const auto& t = kTriggers[a_trigger - 1];
    if (a_contact.otherCode != t.code)
        return false;
    return !t.whole || inside(a_contact.otherBox, a_contact.selfBox);
}

// Whether no enemy-side character of the kind in arg1 lives (and, with a_pending, none waits in
// the map's pending objects). Any text that is not a number counts as cleared.
bool group_cleared(const std::string& a_arg, bool a_pending)
{
    int32_t id = 0;
    if (!read_int(a_arg, &id))
        return true;
    if (a_pending && g_stageMap && tslMap_CountUserGroup(g_stageMap, id, kEnemySide, 0) > 0)
        return false;
    return tslStage_CountCharas(id, kEnemySide, 0) == 0;
}

int32_t start_call(std::string_view a_function, std::initializer_list<std::string_view> a_args)
{
    // Without a stage script the result is -1, the same as a failed start, so Perform reports
    // failure and no repeat is spent.
    return g_stageScript ? g_stageScript->StartCall(a_function, a_args) : -1;
}

// The live characters whose kind id is in the list, copied so that what is done to them cannot
// disturb the walk over the manager's list.
std::vector<tslCChara*> charas_of_kinds(const std::string& a_list)
{
    int32_t ids[kMaxIntList] = {};
    const int32_t count = tslEventBox_ParseIntList(a_list, ids);
    std::vector<tslCChara*> found;
    if (!g_charaManager)
        return found;
    for (tslCChara* chara : g_charaManager->m_active) {
        if (chara->m_flags & TSL_CHARA_KILLED)
            continue;
        // The search ends at count, not at the array's end, so the unused zero slots cannot match
        // kind 0.
        if (std::find(ids, ids + count, chara->m_kind) != ids + count)
            found.push_back(chara);
    }
    return found;
}

} // namespace

tslCEventBox::tslCEventBox(const QRect& a_world, int32_t a_action, const std::vector<std::string>& a_args,
                           int32_t a_repeat, int32_t a_delay, int32_t a_trigger, int32_t a_lag, bool a_impassable,
                           const std::string& a_name, const std::string& a_link, int32_t a_muki)
    : m_name(a_name)
    , m_link(a_link)
    , m_muki(a_muki)
    , m_action(a_action)
    , m_repeat(a_repeat)
    , m_delay(a_delay)
    , m_lag(a_lag)
    , m_trigger(a_trigger)
{
    m_type = 7;
    // tslEventBox_FindByName looks at this group alone; a box moved to another could no longer be
    // linked to.
    m_collGroup = 6;
    m_updateGroup = 2;
    m_drawLayer = 21;
    m_flags |= TSL_CHARA_MAP_BOUND;
    if (a_impassable)
        m_flags |= TSL_CHARA_AREA_BLOCKER;
    // The rectangle is split into a centre and edges relative to it. For x 101 to 300 the centre
    // is 401 / 2 = 200 and the edges are -99 and 100, so the halving loses no width.
    const int32_t x = (a_world.left + a_world.right) / 2;
    const int32_t y = (a_world.top + a_world.bottom) / 2;
    m_pos = {static_cast<float>(x), static_cast<float>(y)};
    m_box = {a_world.left - x, a_world.top - y, a_world.right - x, a_world.bottom - y};
    const size_t count = std::min<size_t>(a_args.size(), 5);
    for (size_t i = 0; i < count; ++i)
        m_args[i] = a_args[i];
}

tslCEventBox::~tslCEventBox() = default;

bool tslCEventBox::TriggerHolds(tslCChara* a_other, const tslContactRecord* a_contact)
{
    if (a_other && (!tslStage_IsMainPlayer(a_other) || a_other->IsDead()))
        return false;
    if (m_flags & TSL_CHARA_KILLED)
        return false;
    // The product is negative when box and map face opposite ways, as 1 and -1 do. A direction of
    // 0 on either side fits.
    if (tslStageMap_Muki() * m_muki < 0)
        return false;
    switch (m_trigger) {
    case 7:
        return group_cleared(m_args[0], true);
    case 8:
        return group_cleared(m_args[0], false);
    default:
        return a_other && a_contact && contact_trigger_holds(m_trigger, *a_contact);
    }
}

// Looks at neither direction, rest nor m_enabled; OnContact and Step make their checks first,
// while a link comes here directly.
void tslCEventBox::Start()
{
    if (m_lag >= 1)
        m_lagCounter = m_lag;
    else
        Fire();
}

void tslCEventBox::OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other)
{
    // Step polls these two triggers. Without this return, touching the box could start it as well.
    if (m_trigger == 7 || m_trigger == 8)
        return;
    if (!TriggerHolds(a_other, a_contact))
        return;
    m_idle = 0;
    if (!CanStart())
        return;
    Start();
    *a_retire = true;
    *a_stop_other = true;
}

int32_t tslCEventBox::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_SENSOR || a_index != 0 || !m_enabled || !CanStart())
        return 0;
    if (a_rect)
        *a_rect = m_box;
    return 1;
}

void tslCEventBox::Step()
{
    if (m_wait < 1 && m_lagCounter < 1)
        ++m_idle;
    // Equality, not "at least", hides the sign once in a stretch without meetings; OnContact sets
    // the count back to 0.
    if (m_action == TSL_EVENT_JUMP_SIGN && m_idle == 10 && g_jumpSign)
        g_jumpSign->Hide();
    // A lag of 30 armed by a meeting in frame 0 reaches 0 in the step of frame 30 and fires in the
    // step of frame 31.
    if (m_lagCounter == 0) {
        Fire();
        m_lagCounter = -1;
    } else if (m_lagCounter > 0) {
        --m_lagCounter;
        return;
    } else if (m_wait > 0) {
        --m_wait;
        return;
    }
    // The rest's last countdown returns above, so with a delay of 60 a group box fires again 61
    // frames later. A met box needs 60, as contacts come after the step.
    if ((m_trigger == 7 || m_trigger == 8) && TriggerHolds(nullptr, nullptr)) {
        m_idle = 0;
        // A rest can still be running here when the lag branch above has just fired the box.
        if (CanStart())
            Start();
    }
}

// False means that nothing was started: the script call failed or the spawn limit was reached. A
// named box or sign that does not exist still counts as success.
bool tslCEventBox::Perform()
{
    const std::string* a = m_args;
    switch (m_action) {
    case TSL_EVENT_MSG_SYNC:
        return start_call("msg_sync", {a[0], a[1]}) >= 0;
    case TSL_EVENT_MSG_ASYNC:
        return start_call("msg_async", {a[0], a[1]}) >= 0;
    case TSL_EVENT_CALL:
        return start_call(a[1], {a[2], a[3], a[4]}) >= 0;
    case TSL_EVENT_MAP_CHANGE:
        tslStage_RequestMapChange(a[0].c_str(), a[1].c_str(), false, false);
        return true;
    case TSL_EVENT_MSG_ASYNC2:
        return start_call("msg_async2", {a[0], a[1]}) >= 0;
    case TSL_EVENT_SPAWN: {
        int32_t ids[kMaxIntList] = {};
        const int32_t count = tslEventBox_ParseIntList(a[0], ids);
        const int32_t limit = int_of(a[1]);
        // A limit below 1, or one that is not a number, means no limit. Only the first listed kind
        // is counted: with limit 2, one alive spawns and two refuse.
        if (limit >= 1 && tslStage_CountCharas(ids[0], -1, limit) >= limit)
            return false;
        // A box that fires once takes what is pending; one that fires again remakes the whole group.
        const bool from_document = m_repeat != 1;
        // m_repeat is read before Fire spends one, so it is also 1 at the last firing of a box
        // that began with more.
        for (int32_t i = 0; i < count; ++i)
            tslMap_CreateUserGroup(g_stageMap, ids[i], from_document, false);
        return true;
    }
    case TSL_EVENT_KILL_KINDS:
        for (tslCChara* chara : charas_of_kinds(a[0]))
            chara->Kill();
        return true;
    case TSL_EVENT_STRIKE_KINDS:
        for (tslCChara* chara : charas_of_kinds(a[0])) {
            // A fresh record for each character, because OnDamaged takes it by a pointer it may
            // write through.
            tslHitRecord hit;
            tslHitRecord_Init(&hit);
            hit.attributes = 1;
            hit.attackerBoxValue = -1;
            hit.victimBoxValue = -1;
            chara->OnDamaged(&hit);
        }
        return true;
    case TSL_EVENT_KILL_BOX:
        if (tslCEventBox* box = tslEventBox_FindByName(a[1]))
            box->Kill();
        return true;
    case TSL_EVENT_JUMP_SIGN:
        if (auto* sign = dynamic_cast<tslCJumpSign*>(g_jumpSign))
            sign->Start();
        return true;
    case TSL_EVENT_GO_SIGN:
        tslStage_ShowGoSign(int_of(a[0]));
        return true;
    case TSL_EVENT_ENABLE_BOX:
        // m_enabled governs the sensor alone; links and the group triggers work without it.
        if (tslCEventBox* box = tslEventBox_FindByName(a[1]))
            box->m_enabled = 1;
        return true;
    default:
        return true;
    }
}

void tslCEventBox::Fire()
{
    // Stays on the stack until the links have run, so that tslEventBox_TriggerList can recognise
    // this box further down the chain.
    g_firing.push_back(this);
    const bool success = Perform();
    // Cleared on failure too, so that the box can start again at the next meeting.
    m_lagCounter = -1;
    if (success) {
        // A negative count is never spent and repeats without end; a box made with 0 ends after
        // its first success, just like one made with 1.
        if (m_repeat > 0)
            --m_repeat;
        if (m_repeat == 0) {
            Kill();
            if (m_flags & TSL_CHARA_AREA_BLOCKER) {
                // The player's range is worked out again at the end of this frame's step.
                m_flags &= ~TSL_CHARA_AREA_BLOCKER;
                if (g_charaManager)
                    g_charaManager->m_blockerChanged = 1;
            }
        } else {
            m_wait = m_delay;
        }
        tslEventBox_TriggerList(m_link);
    }
    g_firing.pop_back();
}

tslCEventBox* tslEventBox_FindByName(const std::string& a_name)
{
    if (!g_charaManager)
        return nullptr;
    for (tslCChara* chara : g_charaManager->m_active) {
        if (chara->m_collGroup != 6)
            continue;
        // The cast makes sure that a character sharing the group but of another class is passed
        // over.
        auto* box = dynamic_cast<tslCEventBox*>(chara);
        if (box && strcasecmp(box->m_name.c_str(), a_name.c_str()) == 0)
            return box;
    }
    return nullptr;
}

void tslEventBox_TriggerList(const std::string& a_list)
{
    // The names are copied out of the list before the first box starts, and each is looked up only
    // when its turn comes.
    for (const std::string& name : split_list(a_list)) {
        tslCEventBox* box = tslEventBox_FindByName(name);
        if (!box)
            continue;
        if (std::find(g_firing.begin(), g_firing.end(), box) != g_firing.end()) {
            if (!g_reportedLoop) {
                g_reportedLoop = true;
                qerr_printf("tslEventBox_TriggerList: '%s' is already firing\n", name.c_str());
            }
            continue;
        }
        box->Start();
    }
}

void tslEventBox_ResetReportSwitch()
{
    g_reportedLoop = false;
}

int32_t tslEventBox_ParseIntList(const std::string& a_text, int32_t* a_out)
{
    int32_t count = 0;
    for (const std::string& token : split_list(a_text)) {
        if (count == kMaxIntList)
            break;
        // The count advances even when the token is no number, so "x, 5" gives 0 and 5 and later
        // values keep their places.
        read_int(token, &a_out[count++]);
    }
    return count;
}

void tslStage_ShowGoSign(int32_t a_n)
{
    if (!g_goSign)
        return;
    // A map direction of 0 points right, as 1 does.
    g_goSign->Show(g_player ? g_player->m_id : 0, tslStageMap_Muki() >= 0 ? 1 : -1, -1, a_n);
}

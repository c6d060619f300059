/*
 * Runs a stage wall that blocks the way until the enemy groups tied to it are empty or a delay
 * runs out, then flashes, fades and removes itself. Step advances the glow, the opening state and
 * the counter in that order; CheckConditions decides when the closed state may end, and
 * FinishOpening starts the follow-up events and lifts the solid rectangle. Draw shows the alpha,
 * animation and counter values that stepping left behind. The free functions at the end create
 * walls and search for them through the character manager.
 */
#include "game/stage/septum.h"

#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/mathutil.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/message/message.h"
#include "game/hud/ui_draw.h"
#include "game/player/action_codes.h"
#include "game/stage/camera.h"
#include "game/stage/event_box.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_step.h"
#include "platform/gpu/gpu_types.h"

// One flag shared by all walls: constructing a wall or emptying its groups clears it, and running
// out of time sets it.
bool g_septumTimedOut = false;

namespace {

constexpr int32_t kWallGroup = 4;
constexpr int32_t kEnemyGroup = 2;
constexpr int32_t kGlowAnim = 74;
constexpr int32_t kHudSheet = 26;
constexpr uint32_t kWhite = 0xFFFFFFu;

// Frames of the counter's phase that SetParam 400 leaves.
constexpr int32_t kCounterCutFrames = 90;

// The mask keeps the low eight bits, so callers must stay within 0 to 255: 128 gives 0x80FFFFFF,
// but 256 would wrap to fully clear.
uint32_t white_at(int32_t a_alpha)
{
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | kWhite;
}

tslSeptumTimings read_timings()
{
    tslSeptumTimings t;
    t.animInterval = tslSettings_GetInt("SeptumAnimationInterval");
    t.animFadeOut = tslSettings_GetInt("SeptumAnimationFadeOutTime");
    t.counterRollTime = tslSettings_GetInt("SeptumEnemyCounterAnimationTime");
    t.counterBlinkTime = tslSettings_GetInt("SeptumEnemyCounterBlinkTime");
    t.flashInTime = tslSettings_GetInt("SeptumFlashInTime");
    t.flashOutTime = tslSettings_GetInt("SeptumFlashOutTime");
    t.blinkCycle = tslSettings_GetInt("SeptumBlinkCycle");
    t.blinkAlphaMin = tslSettings_GetInt("SeptumBlinkAlphaMin");
    t.blinkAlphaMax = tslSettings_GetInt("SeptumBlinkAlphaMax");
    return t;
}

// Whether a conversation window is open on the stage's message host.
bool conversation_open()
{
    const tslMessageHost* host = tslMessage_StageHost();
    return host && host->window;
}

// Calls a_visit with every character of the walls' group until it answers true; the character
// it stopped at, or null.
template <class Visit>
tslCChara* find_wall(Visit a_visit)
{
    if (!g_charaManager)
        return nullptr;
    tslCharaIter it;
    for (tslCharaIter_Begin(g_charaManager, kWallGroup, &it); it.current; tslCharaIter_Next(&it))
        if (a_visit(it.current))
            return it.current;
    return nullptr;
}

} // namespace

CSeptum::CSeptum(int32_t a_x, int32_t a_y, const std::string& a_name, const std::array<int32_t, 8>& a_conditions,
                 const std::string& a_callText, const std::string& a_link, bool a_gosign, int32_t a_openDelay)
    : m_link(a_link)
    , m_callText(a_callText)
    , m_name(a_name)
    , m_gosign(a_gosign)
    , m_openDelay(a_openDelay)
{
    m_type = 14;
    m_collGroup = kWallGroup;
    m_updateGroup = 3;
    m_drawLayer = 23;
    m_flags |= TSL_CHARA_MAP_BOUND | TSL_CHARA_AREA_BLOCKER;
    m_pos = {static_cast<float>(a_x), static_cast<float>(a_y)};
    g_septumTimedOut = false;

    m_anim = new QEdgePlayer(tslEdgeRes_Get(kGlowAnim), -1);
    // Wrap is off because each glow is a single run, which StepClosedAnimation follows until
    // step() reports QSTEP_END.
    m_anim->m_wrap = false;
    m_anim->setframe_ordinal(0);

    // The rectangle reaches 2000 up and 1024 to the right of the given point, so (3000, 800)
    // blocks from (3000, -1200) to (4024, 800). It is kept in a member because FinishOpening must
    // remove the same one.
    m_solidRect = {a_x, a_y - 2000, a_x + 1024, a_y};
    tslStageMap_AddSolidRect(m_solidRect);
    // Slots of zero or below are unused, and a group listed twice collapses into one entry, so its
    // enemies are counted once.
    for (const int32_t group : a_conditions)
        if (group > 0)
            m_conditions[group] = false;
    m_timings = read_timings();
}

CSeptum::~CSeptum()
{
    qref_release(m_anim);
}

void CSeptum::OnCommand(const char*) {}
void CSeptum::OnAttackHit(tslHitRecord*) {}
void CSeptum::OnTerrainCollision(const QMapLine*, int32_t) {}
bool CSeptum::OnDamaged(tslHitRecord*)
{
    return true;
}

const std::string& CSeptum::GetName() const
{
    return m_name;
}

float CSeptum::GetParam(int32_t a_id)
{
    if (a_id == 401)
        return m_opened ? 1.0f : 0.0f;
    // Ids 403 to 410 cover the eight possible condition slots, but they index the stored groups in
    // the map's own order, not the order of the constructor's array. With two groups stored, 403
    // and 404 return them and 405 onwards return -1.
    if (a_id >= 403 && a_id <= 410) {
        int32_t n = a_id - 403;
        for (const auto& [group, done] : m_conditions)
            if (n-- == 0)
                return static_cast<float>(group);
        return -1.0f;
    }
    return tslCChara::GetParam(a_id);
}

void CSeptum::SetParam(int32_t a_id, float a_value)
{
    if (a_id == 400) {
        // The new value counts down in phases 2 and 4; phases 1 and 3 load their own duration on
        // the next StepCounter.
        if (a_value == 0.0f && m_counterState >= 1 && m_counterState <= 4)
            m_counterTimer = kCounterCutFrames;
        return;
    }
    if (a_id == 402) {
        m_autoOpen = a_value != 0.0f;
        return;
    }
    tslCChara::SetParam(a_id, a_value);
}

// Only ACT_DEAD has an effect. StepOpening uses it for automatic opening, and it is also the way
// in for a caller when m_autoOpen is off.
void CSeptum::SetAction(int32_t a_action)
{
    if (a_action == ACT_DEAD)
        m_openState = OPEN_FLASH_START;
}

// While the wall is closed this is the blink wave written straight into the tween; during opening
// it is the flash tween itself.
int32_t CSeptum::GetAlpha()
{
    return m_flashTween.m_current;
}

bool CSeptum::CheckConditions()
{
    // A wall without groups never opens by itself, not even by delay, and its counter is never
    // started from here.
    if (m_conditions.empty())
        return false;
    // An open conversation holds the timeout back: the timer rests at 0, the groups are still
    // counted below, and the timeout follows once the window closes.
    if (m_autoOpenTimer == 0 && !conversation_open()) {
        m_openedByTimeout = true;
        g_septumTimedOut = true;
        return true;
    }
    // A negative timer means not yet armed. It is armed when the wall's x first lies inside the
    // camera view, so the delay does not run before the player gets there. A delay of 30 becomes
    // 1800 steps; with a delay of 0 or less the timer is left alone.
    if (m_openDelay > 0) {
        if (m_autoOpenTimer > 0) {
            --m_autoOpenTimer;
        } else if (m_autoOpenTimer < 0 && m_pos.x > tslCamera_ViewLeft() && m_pos.x < tslCamera_ViewRight()) {
            m_autoOpenTimer = qmath_trunc_sat(60.0 * m_openDelay); // any delay the map gives
        }
    }

    int32_t count = 0;
    for (auto& [group, done] : m_conditions) {
        if (done)
            continue;
        const int32_t n =
            tslMap_CountUserGroup(g_stageMap, group, kEnemyGroup, 0) + tslStage_CountCharas(group, kEnemyGroup, 0);
        // A group that has once been empty stays done and is skipped from then on, so enemies
        // added to it later do not hold the wall shut.
        if (n == 0)
            done = true;
        count += n;
    }
    if (m_lastCount != count) {
        // The first count shows the counter; every change rolls it again.
        m_lastCount = count;
        m_counterState = 1;
    }
    if (count == 0) {
        g_septumTimedOut = false;
        return true;
    }
    return false;
}

// Runs only in the closed state. If opening begins in the middle of a glow, the animation stays on
// its frame while Step goes on fading the glow tween.
void CSeptum::StepClosedAnimation()
{
    ++m_animCount;
    // An interval of 0 (a missing setting) never starts the glow.
    if (m_timings.animInterval > 0 && m_animCount % m_timings.animInterval == 0) {
        m_glowTween.m_current = 255;
        // Clears what is left of an earlier fade before the new one is set up; without a fade time
        // the glow drops to 0 at once.
        m_glowTween.m_frames_left = -1;
        if (m_timings.animFadeOut > 0)
            m_glowTween.start(0, m_timings.animFadeOut);
        else
            m_glowTween.m_current = 0;
        m_anim->setframe_ordinal(0);
        m_animPlaying = true;
    }
    if (m_animPlaying && m_anim->step() == QSTEP_END)
        m_animPlaying = false;

    ++m_blinkCount;
    // The wave holds its low end for a cycle of 0 (a missing setting).
    m_flashTween.m_current =
        qmath_wave_i(m_blinkCount, m_timings.blinkCycle, m_timings.blinkAlphaMin, m_timings.blinkAlphaMax);
}

// Leaves the stage as it should be once the wall is down. A timeout shows the hurry message in
// place of the wall's own script thread, so that script runs only when the groups were emptied or
// the opening was ordered from outside.
void CSeptum::FinishOpening()
{
    if (m_openedByTimeout) {
        tslMessage_OpenFile("septum_open.txt", tslMessage_StageHost(), TSL_MSG_HURRY | TSL_MSG_COMPACT);
    } else if (!m_callText.empty() && g_stageScript) {
        g_stageScript->StartThread(m_callText.c_str());
    }
    tslEventBox_TriggerList(m_link);
    // Kill must not destroy the object on the spot, since m_solidRect and m_gosign are read below
    // and StepOpening then writes m_openState.
    Kill();
    tslStageMap_RemoveSolidRect(m_solidRect);
    if (g_gauge)
        tslGauge_BuildLineList();
    tslStage_SetPlayerArea(false);
    if (m_gosign)
        tslStage_ShowGoSign(30);
}

// The flash tween advances only here, so it must be called once per step in each flash state; Step
// itself advances just the glow tween.
bool CSeptum::FlashFinished()
{
    m_flashTween.step();
    return m_flashTween.m_frames_left < 0;
}

void CSeptum::StepOpening()
{
    switch (m_openState) {
    case OPEN_CLOSED:
        StepClosedAnimation();
        // With m_autoOpen off the wall stays closed and goes on checking, while m_opened reports
        // through parameter 401 that it may open.
        if (CheckConditions()) {
            m_opened = true;
            if (m_autoOpen)
                SetAction(ACT_DEAD);
        }
        break;
    case OPEN_FLASH_START:
        m_flashTween.start(255, m_timings.flashInTime);
        m_openState = OPEN_FLASH_IN;
        break;
    case OPEN_FLASH_IN:
        if (FlashFinished()) {
            m_flashTween.start(0, m_timings.flashOutTime);
            m_openState = OPEN_FLASH_OUT;
        }
        break;
    case OPEN_FLASH_OUT:
        if (FlashFinished()) {
            FinishOpening();
            m_openState = OPEN_OPENED;
        }
        break;
    case OPEN_OPENED:
        m_openState = OPEN_GONE;
        break;
    default:
        Kill();
        break;
    }
}

// Odd phases load a duration and even phases count it down: 1 and 2 roll, 3 and 4 blink, then the
// counter is steady. A roll time of 30 stays in phase 2 for 30 steps, and a time of 0 still takes
// one.
void CSeptum::StepCounter()
{
    switch (m_counterState) {
    case 1:
        m_counterTimer = m_timings.counterRollTime;
        m_counterState = 2;
        break;
    case 2:
        if (--m_counterTimer < 1)
            m_counterState = 3;
        break;
    case 3:
        m_counterTimer = m_timings.counterBlinkTime;
        m_counterState = 4;
        break;
    case 4:
        if (--m_counterTimer < 1)
            m_counterState = COUNTER_STEADY;
        break;
    default:
        break;
    }
}

void CSeptum::Step()
{
    ++m_frameCount;
    m_glowTween.step();
    // Goes before StepCounter so that a changed count, which sets phase 1, starts its roll in the
    // same frame.
    StepOpening();
    StepCounter();
}

void CSeptum::Draw()
{
    if (!g_qvideo)
        return;
    const int32_t alpha = GetAlpha();

    // The curtain: white at the wall's alpha on its left edge, clear on its right.
    QVertex curtain[4];
    qvideo_init_vertices(curtain, 4, white_at(alpha), 0);
    curtain[0].x = 0.0f;
    curtain[0].y = -1024.0f;
    curtain[1].x = 256.0f;
    curtain[1].y = -1024.0f;
    curtain[1].diffuse = white_at(0);
    curtain[2].x = 0.0f;
    curtain[2].y = 0.0f;
    curtain[3].x = 256.0f;
    curtain[3].y = 0.0f;
    curtain[3].diffuse = white_at(0);
    g_qvideo->setblend(1);
    qvideo_draw_untextured(plat::prim::triangle_strip, 2, curtain);

    if (m_animPlaying) {
        g_qvideo->setblend(3);
        // The glow is scaled by the wall's alpha so that both fade together: a glow of 128 on a
        // wall at 100 is drawn at 50.
        g_color = white_at(m_glowTween.m_current * alpha / 255);
        g_specular = 0;
        const int32_t h = m_anim->getheight();
        qvideo_push_transform();
        qvideo_scale(2.0f, 2.0f, 1.0f);
        // Three copies are stacked upwards, one image height apart; the scale above doubles both
        // their size and their spacing.
        for (int32_t i = 0; i < 3; ++i)
            m_anim->draw(-20, -h * i, 0);
        qvideo_pop_transform();
    }

    if (m_counterState != COUNTER_HIDDEN)
        DrawCounter();
}

void CSeptum::DrawCounter()
{
    // The counter stands 160 above the ground below the wall's top part, in screen units.
    const float ground = tslGround_GetHeightBelow(m_pos.x, m_pos.y - 640.0f);
    qvideo_push_transform();
    // Drawing is relative to the wall's position, hence the subtraction of m_pos.y: with the wall
    // at 800 and the ground at 700 the shift is -260.
    qvideo_translate(0.0f, ground - 160.0f - m_pos.y, 0.0f);

    // The underline and digits are mirrored to the side the stage runs towards; a direction of 0
    // counts as rightward.
    const bool rightward = tslStageMap_Muki() >= 0;
    g_color = white_at(255);
    g_specular = 0;
    g_qvideo->setblend(2);
    if (rightward) {
        qvideo_moveto(0.0f, 24.0f);
        qvideo_lineto(30.0f, 0.0f);
        qvideo_lineto(150.0f, 0.0f);
    } else {
        qvideo_moveto(-150.0f, 0.0f);
        qvideo_lineto(-30.0f, 0.0f);
        qvideo_lineto(0.0f, 24.0f);
    }

    g_qvideo->setblend(1);
    QImg* strips = tslEdgeRes_Image(kHudSheet, 4, 2);
    tslGauge_DrawRect(strips, 30, -16, 286, 0, 0, 128, 256, 144);
    tslGauge_DrawRect(strips, 30, 3, 286, 19, 0, 112, 256, 128);

    g_qvideo->setblend(3);
    const int32_t x = rightward ? 124 : -58;
    const int32_t y = rightward ? 4 : 3;
    // During the roll each draw takes a fresh number from g_qrand, hiding the real count until the
    // blink begins.
    if (m_counterState <= 2) {
        tslUI_DrawDigitsF(x, y, "%03d", qrand_int(&g_qrand, 1000));
    } else {
        // Brightness switches every two frames: frames 4 and 5 are bright, 6 and 7 dim.
        const bool dim = m_counterState <= 4 && (m_frameCount / 2) % 2 != 0;
        g_color = white_at(dim ? 40 : 255);
        tslUI_DrawDigitsF(x, y, "%03d", m_lastCount);
    }
    qvideo_pop_transform();
}

tslCChara* tslSeptum_Create(int32_t a_x, int32_t a_y, const std::string& a_name,
                            const std::array<int32_t, 8>& a_conditions, const std::string& a_callText,
                            const std::string& a_link, bool a_gosign, int32_t a_openDelay)
{
    return new CSeptum(a_x, a_y, a_name, a_conditions, a_callText, a_link, a_gosign, a_openDelay);
}

tslCChara* tslSeptum_GetLeftmost()
{
    if (!g_charaManager)
        return nullptr;
    tslCChara* leftmost = nullptr;
    tslCharaIter it;
    // On equal x the first wall found is kept; with no walls the result is null.
    for (tslCharaIter_Begin(g_charaManager, kWallGroup, &it); it.current; tslCharaIter_Next(&it))
        if (!leftmost || it.current->m_pos.x < leftmost->m_pos.x)
            leftmost = it.current;
    return leftmost;
}

tslCChara* tslSeptum_FindByName(const std::string& a_name)
{
    return find_wall([&](tslCChara* a_chara) {
        // The group is walked as plain characters, so the cast passes over members that are not
        // CSeptum and have no GetName to compare.
        const auto* wall = dynamic_cast<const CSeptum*>(a_chara);
        return wall && wall->GetName() == a_name;
    });
}

bool tslSeptum_ExistsBeyond(float a_x, int32_t a_dir)
{
    // The comparison is strict, so a wall exactly at a_x does not count on either side; a
    // direction of 0 looks to the right.
    return find_wall([&](tslCChara* a_chara) { return a_dir >= 0 ? a_chara->m_pos.x > a_x : a_chara->m_pos.x < a_x; }) !=
           nullptr;
}

/*
 * Runs and draws two stage signs, one pointing left or right and one for jumping. Each reads its
 * settings once, in its constructor; after that Step advances the fade and the counter and decides
 * when the sign goes, and Draw works out the icons' alphas and the arrow's frame from those two.
 * The go sign starts its fades inside Show and Hide, while the jump sign only notes a state there,
 * which its next Step acts on. Caption and arrow pass through a render target owned by the sign,
 * so they cast one common shadow; pad and ring icons go straight to the screen.
 */
#include "game/hud/message/signs.h"

#include <cmath>
#include <string>

#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/core/chara.h"
#include "game/core/game_flags.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/ui_draw.h"
#include "game/stage/holds.h"

tslISign* g_goSign = nullptr;
tslISign* g_jumpSign = nullptr;

namespace {

constexpr int32_t kPadOption = 19;        // game flag: the pad picture chosen in the options
constexpr int32_t kConversationMode = 34; // game flag: non-zero while a conversation is open

// An index outside the table reads as 0, a negative one too, since the cast makes it a huge
// number.
int32_t flag(int32_t a_index)
{
    return static_cast<size_t>(a_index) < tslGameFlags.size() ? tslGameFlags[static_cast<size_t>(a_index)] : 0;
}

// A pair whose key names the pad option ("...Pad%d"); (0, 0) without an option.
tslParamPair pad_pair(const char* a_format, int32_t a_option)
{
    if (a_option < 0)
        return {};
    char key[64];
    // Option 1 turns "GoSignLeftRingPos_Pad%d" into "GoSignLeftRingPos_Pad1"; the longest format
    // with a ten-digit option still fits the 64 bytes.
    std::snprintf(key, sizeof key, a_format, a_option);
    return tslSettings_GetPair(key);
}

// Alpha goes in the top byte, so 128 gives 0x80FFFFFF. Only its low eight bits count: 256 would
// come out as 0.
uint32_t white(int32_t a_alpha)
{
    return (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
}

// A pad icon at a place, in white of the given alpha, mirrored by a_scale_x.
void icon_at(const tslParamPair& a_place, int32_t a_alpha, int32_t a_icon, float a_scale_x = 1.0f)
{
    g_color = white(a_alpha);
    qvideo_push_transform();
    // Moved first and scaled second, so a scale of -1 mirrors the icon about its own place and
    // leaves the place where it is.
    qvideo_translate(static_cast<float>(a_place.x), static_cast<float>(a_place.y), 0.0f);
    qvideo_scale(a_scale_x, 1.0f, 1.0f);
    tslUI_DrawPadIcon(0, 0, a_icon);
    qvideo_pop_transform();
}

// Draws a_content into the sign's 640 x 480 target, then the target to the screen: once in the
// shadow alpha with subtractive blending at the shadow offset, once additively in place.
template <class F>
void draw_through_target(QTexRenderTarget*& a_target, bool* a_reported, int32_t a_shadow_alpha,
                         const tslParamPair& a_shadow_offset, F a_content)
{
    // Made at the first draw that needs it and kept through the reference for later frames; the
    // sign's destructor releases it.
    if (!a_target)
        a_target = new QTexRenderTarget(640, 480);
    if (!tslHud_BeginTarget(a_target, a_reported))
        return;
    // Wipes the previous frame's icons, which would otherwise show through the new ones.
    g_qvideo->clear(0);
    a_content();
    tslHud_EndTarget();
    g_qvideo->setblend(4);
    g_color = white(a_shadow_alpha);
    tslGauge_DrawImage(a_target, a_shadow_offset.x, a_shadow_offset.y);
    // This mode is still set on return, and the pad and ring icons drawn afterwards change only
    // the colour.
    g_qvideo->setblend(3);
    g_color = 0xFFFFFFFF;
    tslGauge_DrawImage(a_target, 0, 0);
}

bool input_held()
{
    return g_holds.keyLock || g_holds.eventHold || g_holds.cutinHold;
}

} // namespace

// With a cycle of 60, counts 0 to 29 give the minimum and 30 to 59 the maximum. A cycle below 2
// would make the half cycle 0 and divide by it, so it yields a steady maximum.
int32_t tslSign_BlinkAlpha(int32_t a_counter, int32_t a_cycle, int32_t a_min, int32_t a_max)
{
    if (a_cycle < 2)
        return a_max;
    return (a_counter / (a_cycle / 2)) % 2 == 0 ? a_min : a_max;
}

// The wave is entered half a cycle in: at count 0 a cycle of 60 asks for position 30.
int32_t tslSign_RingAlpha(int32_t a_counter, int32_t a_cycle, int32_t a_min, int32_t a_max)
{
    if (a_cycle < 2)
        return a_max;
    return qmath_wave_i(a_counter + a_cycle / 2, a_cycle, a_min, a_max);
}

// With an interval of 10, counts 0 to 9 give frame 0 and 30 to 39 frame 3, then it starts over.
// Both Draw methods show no arrow for frame 3, which makes a pause in the run. An interval below 1
// counts as 1, to avoid dividing by zero.
int32_t tslSign_ArrowFrame(int32_t a_counter, int32_t a_interval)
{
    return (a_counter / (a_interval < 1 ? 1 : a_interval)) % 4;
}

// ---------------------------------------------------------------------------------------------
// The go sign

tslCGoSign::tslCGoSign()
{
    blinkMin = tslSettings_GetInt("GoSignBlinkAlphaMin");
    blinkMax = tslSettings_GetInt("GoSignBlinkAlphaMax");
    blinkCycle = tslSettings_GetInt("GoSignBlinkAlphaCycle");
    limitDistance = tslSettings_GetInt("GoSignLimitDistance");
    indicatorInterval = tslSettings_GetInt("GoSignIndicatorInterval");
    rightArrow = tslSettings_GetPair("GoSignRightArrowPos");
    rightPad = tslSettings_GetPair("GoSignRightPadPos");
    rightCaption = tslSettings_GetPair("GoSignRightGoPos");
    leftArrow = tslSettings_GetPair("GoSignLeftArrowPos");
    leftPad = tslSettings_GetPair("GoSignLeftPadPos");
    leftCaption = tslSettings_GetPair("GoSignLeftGoPos");
    ringMin = tslSettings_GetInt("GoSignRingBlinkAlphaMin");
    ringMax = tslSettings_GetInt("GoSignRingBlinkAlphaMax");
    // Read once, together with the ring places that depend on it, so a later change of the flag
    // doesn't reach a sign already built.
    padOption = flag(kPadOption);
    rightRing = pad_pair("GoSignRightRingPos_Pad%d", padOption);
    leftRing = pad_pair("GoSignLeftRingPos_Pad%d", padOption);
    shadowAlpha = tslSettings_GetInt("GaugeShadowAlpha");
    shadowOffset = tslSettings_GetPair("GaugeShadowOffset");
    alpha.start(0, 0);
}

// The direction is meant to be 1 or -1, as it multiplies the distance here and the arrow's
// horizontal scale in Draw. From x = 100 with a distance of 200, -1 puts the limit at -100. If the
// character isn't found, the sign stays unbound and no distance ends it.
void tslCGoSign::Show(int32_t a_chara_id, int32_t a_direction, int32_t a_auto_hide, int32_t a_delay)
{
    autoHide = a_auto_hide;
    delay = a_delay;
    // The fade is set up here but doesn't move until Step is past the delay and any conversation.
    alpha.start(255, 20);
    startX = 0.0f;
    limitX = 0.0f;
    counter = 0;
    boundId = 0;
    direction = a_direction;
    if (const tslCChara* chara = tslChara_FindById(a_chara_id)) {
        startX = chara->m_pos.x;
        boundId = a_chara_id;
        limitX = chara->m_pos.x + static_cast<float>(limitDistance * direction);
    }
}

void tslCGoSign::Hide()
{
    alpha.start(0, 20);
    // Unbinding also stops the limit check in Step, which would otherwise call Hide again at each
    // step and restart the fade.
    boundId = 0;
}

void tslCGoSign::Reset()
{
    alpha.start(0, 0);
    boundId = 0;
}

void tslCGoSign::Step()
{
    // A delay of 2 is used up by two steps, and the third goes on to the fade. While input is held
    // the delay stands still.
    if (delay > 0) {
        if (!input_held())
            --delay;
        return;
    }
    // The conversation flag is looked at once, in the step after the delay has run out; a
    // conversation opened later doesn't hold the sign back. A negative delay skips this check.
    if (delay == 0) {
        delay = -1;
        held = flag(kConversationMode) != 0;
    }
    if (held) {
        if (flag(kConversationMode) != 0)
            return;
        held = false;
    }
    alpha.step();
    framesInvisible = alpha.m_current == 0 ? framesInvisible + 1 : 0;
    ++counter;
    // Looked up by id at each step instead of keeping a pointer, so a character that is gone
    // merely skips the check.
    if (const tslCChara* chara = boundId ? tslChara_FindById(boundId) : nullptr) {
        const auto p = static_cast<float>(static_cast<int32_t>(std::floor(chara->m_pos.x)));
        // To the right the limit itself is still inside: with a limit of 300, x = 300.9 floors to
        // 300 and stays, 301 hides. To the left, reaching the limit is enough.
        if ((limitX >= startX && p > limitX) || (p <= limitX && startX > limitX))
            Hide();
    }
    // The counter starts at 0 in Show and rests during the delay, so 120 hides the sign in the
    // 121st counted step. The -1 keeps the fade from being restarted at every step after that.
    if (autoHide > 0 && counter > autoHide) {
        Hide();
        autoHide = -1;
    }
}

tslCGoSign::~tslCGoSign()
{
    qref_release(target);
}

void tslCGoSign::Draw()
{
    const int32_t a = alpha.m_current;
    if (a <= 0 || held || !g_qvideo)
        return;
    // The blink is scaled by the fade: a fade of 128 and a blink of 200 give 25600 / 255 = 100.
    const int32_t caption_alpha = a * tslSign_BlinkAlpha(counter, blinkCycle, blinkMin, blinkMax) / 255;
    const int32_t ring_alpha = a * tslSign_RingAlpha(counter, blinkCycle, ringMin, ringMax) / 255;
    const bool right = direction > 0;
    draw_through_target(target, &targetReported, shadowAlpha, shadowOffset, [&] {
        icon_at(right ? rightCaption : leftCaption, caption_alpha, 0);
        const int32_t frame = tslSign_ArrowFrame(counter, indicatorInterval);
        if (frame < 3)
            icon_at(right ? rightArrow : leftArrow, a, 1 + frame, static_cast<float>(direction));
    });
    // A negative option draws neither icon, and one above 2 only the ring.
    if (padOption >= 0) {
        if (padOption <= 2)
            icon_at(right ? rightPad : leftPad, caption_alpha, 4 + padOption);
        icon_at(right ? rightRing : leftRing, ring_alpha, 7);
    }
}

int32_t tslCGoSign::Query(int32_t a_what)
{
    if (a_what == 0)
        return alpha.m_current > 0 ? 1 : 0;
    if (a_what == 1)
        return framesInvisible;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The jump sign

tslCJumpSign::tslCJumpSign()
{
    blinkMin = tslSettings_GetInt("JumpSignBlinkAlphaMin");
    blinkMax = tslSettings_GetInt("JumpSignBlinkAlphaMax");
    blinkCycle = tslSettings_GetInt("JumpSignBlinkAlphaCycle");
    caption = tslSettings_GetPair("JumpSignJumpPos");
    arrow = tslSettings_GetPair("JumpSignArrowPos");
    pad = tslSettings_GetPair("JumpSignPadPos");
    padOption = flag(kPadOption);
    ring1 = pad_pair("JumpSignRingPos1_Pad%d", padOption);
    ring2 = pad_pair("JumpSignRingPos2_Pad%d", padOption);
    indicatorInterval = tslSettings_GetInt("JumpSignIndicatorInterval");
    ringMin = tslSettings_GetInt("JumpSignRingBlinkAlphaMin");
    ringMax = tslSettings_GetInt("JumpSignRingBlinkAlphaMax");
    shadowAlpha = tslSettings_GetInt("GaugeShadowAlpha");
    shadowOffset = tslSettings_GetPair("GaugeShadowOffset");
    alpha.start(0, 0);
}

void tslCJumpSign::Start()
{
    state = 1;
    boundId = 0;
    height = 0;
}

// Start clears any earlier binding first, so with an unknown character the sign falls back on the
// time-out.
void tslCJumpSign::Show(int32_t a_chara_id, int32_t a_height, int32_t, int32_t)
{
    Start();
    if (tslChara_FindById(a_chara_id)) {
        boundId = a_chara_id;
        height = a_height;
    }
}

void tslCJumpSign::Hide()
{
    state = 3;
}

void tslCJumpSign::Reset()
{
    alpha.start(0, 0);
    boundId = 0;
    state = 0;
}

void tslCJumpSign::Step()
{
    // Start doesn't reset this counter, so blink and arrow carry on from wherever they were. The
    // fade is stepped before the states, so one begun below first moves at the next step.
    ++counter;
    alpha.step();
    // One state a step: a sign that starts or ends does so at the next step.
    if (state == 1) {
        alpha.start(255, 20);
        // Without a character, 240 steps count this down to 0, the next one sets state 3 and the
        // one after that begins the fade-out.
        timeout = 240;
        state = 2;
    } else if (state == 2) {
        if (const tslCChara* chara = boundId ? tslChara_FindById(boundId) : nullptr) {
            // Height 200 ends the sign at y = 200.9 already, which floors to 200. While the
            // character is found the time-out doesn't run; if it vanishes, the countdown takes
            // over.
            if (static_cast<int32_t>(std::floor(chara->m_pos.y)) <= height)
                state = 3;
        } else if (timeout <= 0) {
            state = 3;
        } else {
            --timeout;
        }
    } else if (state == 3) {
        // Leaving state 3 in the same step makes the fade-out start just once.
        alpha.start(0, 20);
        state = 0;
        boundId = 0;
    }
}

tslCJumpSign::~tslCJumpSign()
{
    qref_release(target);
}

void tslCJumpSign::Draw()
{
    const int32_t a = alpha.m_current;
    if (a <= 0 || !g_qvideo)
        return;
    const int32_t caption_alpha = a * tslSign_BlinkAlpha(counter, blinkCycle, blinkMin, blinkMax) / 255;
    const int32_t ring_alpha = a * tslSign_RingAlpha(counter, blinkCycle, ringMin, ringMax) / 255;
    draw_through_target(target, &targetReported, shadowAlpha, shadowOffset, [&] {
        icon_at(caption, caption_alpha, 8);
        const int32_t frame = tslSign_ArrowFrame(counter, indicatorInterval);
        if (frame < 3)
            icon_at(arrow, a, 9 + frame);
    });
    // Unlike the go sign's, this pad icon follows the fade without blinking; the two rings share
    // one alpha.
    if (padOption >= 0) {
        if (padOption <= 2)
            icon_at(pad, a, 4 + padOption);
        icon_at(ring1, ring_alpha, 7);
        icon_at(ring2, ring_alpha, 7);
    }
}

int32_t tslCJumpSign::Query(int32_t)
{
    return 0;
}

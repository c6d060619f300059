// The Setsu fight's flying blades: the parent's sweep, the copies' hover and throw, and the
// sword picture they share.
#include "game/boss/setsu/scissors.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "game/core/chara_manager.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/effects_support.h"
#include "game/player/player.h"
#include "game/stage/camera.h"

namespace {

constexpr float kDegToRad = 3.14159f / 180.0f;
constexpr int32_t kSwordAnim = 158; // "setsu_a_sword01.edg": p0 blade, p1 glow, p2 thrown
constexpr int32_t kTrailAnim = 6;

// Parent states.
enum : int32_t { kParentFadeIn = 0, kParentWait = 1, kSweep = 2, kParentFadeOut = 3 };
// Copy states.
enum : int32_t { kAppear = 0, kSettle = 1, kGlowUp = 2, kHover = 3, kWind = 4, kFlying = 5 };

// A tween is over only once its count drops below zero, so a start over 30 frames holds its state
// for 31 steps. Tweens built with -1 are over from the outset.
bool ended(const QTweenI& a_tween)
{
    return a_tween.m_frames_left < 0;
}

int32_t sign_of(int32_t a_value)
{
    return a_value > 0 ? 1 : (a_value < 0 ? -1 : 0);
}

void draw_page(int32_t a_page, int32_t a_blend, int32_t a_alpha)
{
    tslEffect_SetWhite(a_alpha);
    tslEffect_SetBlend(a_blend);
    if (QImg* img = tslEffect_FirstImage(kSwordAnim, a_page))
        img->draw(0, 0);
}

} // namespace

// ---- the common base -------------------------------------------------------------------------

CScissors_::CScissors_()
{
    m_type = 0;
    m_collGroup = 2;
    m_updateGroup = 1;
    m_drawLayer = 14;
    m_flags |= TSL_CHARA_MAP_BOUND;
    SetParam(10, 1.0f);
    // All three tweens begin idle at 0, so a blade is invisible until its first Step starts the
    // fade. ended() also holds for a tween that a mode never starts, such as m_spin in mode 1.
    m_spin = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
    m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
    m_glow = QTweenI{0, 0, 0, 0, -1, 0, 0};
}

void CScissors_::Step()
{
}

void CScissors_::Draw()
{
}

void CScissors_::StepTweens()
{
    m_spin.step();
    m_alpha.step();
    m_glow.step();
}

void CScissors_::DrawBlade()
{
    if (!g_world_stack)
        return;
    g_world_stack->push();
    if (m_mode == 0) {
        qvideo_scale(m_facing < 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
        qvideo_scale(2.0f, 2.0f, 1.0f);
        qvideo_rotate_z(m_angle * kDegToRad);
        draw_page(1, 3, m_glow.m_current);
        draw_page(0, 1, m_alpha.m_current);
    } else {
        qvideo_scale(2.0f, 2.0f, 1.0f);
        // Here m_angle is a heading in degrees, so the facing is not mirrored; a heading of 90,
        // straight down, draws the page unturned.
        qvideo_rotate_z((m_angle - 90.0f) * kDegToRad);
        draw_page(2, 1, m_alpha.m_current);
    }
    qvideo_pop_world();
}

int32_t CScissors_::BladeBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    if (a_kind != TSL_BOX_ATTACK || a_index != 0)
        return 0;
    if (a_rect)
        *a_rect = QRect{-24, -24, 24, 24};
    return -1;
}

// ---- the parent --------------------------------------------------------------------------------

CParentScissors::CParentScissors(float a_x, float a_y, int32_t a_mode)
{
    m_mode = a_mode;
    m_centreX = a_x;
    m_centreY = a_y;
    if (a_mode == 0) {
        // Mode 0 starts at the lowest point of the ellipse to agree with the initial m_sweepAngle
        // of 90: a centre of (320, 120) gives (320, 150). Mode 1 waits at the centre and jumps to
        // the ellipse on its first sweep step.
        m_pos = {a_x + 200.0f * std::cos(1.570795f), a_y + 30.0f * std::sin(1.570795f)};
        m_angle = 40.0f;
    } else {
        m_pos = {a_x, a_y};
        m_angle = -90.0f;
    }
}

void CParentScissors::Step()
{
    StepTweens();
    switch (m_state) {
    case kParentFadeIn:
        m_alpha.start(255, 30);
        m_copies = 0;
        m_state = m_mode == 0 ? kSweep : kParentWait;
        break;
    case kParentWait:
        if (!ended(m_alpha))
            break;
        m_frames = 0;
        // Measuring from here holds back mode 1's first copy until the third sweep step, when the
        // angle has moved 31.4 degrees. Mode 0 skips this state and keeps 0, so its first step, at
        // 100.8 degrees, already leaves a copy.
        m_lastSpawnAngle = m_sweepAngle;
        m_state = kSweep;
        break;
    case kSweep: {
        const float rest = m_endAngle - m_sweepAngle;
        // Closing 3% of the remainder makes the sweep fast at first and slow at the end. The angle
        // nears 450 without reaching it, which is why the end test below allows 2 degrees.
        m_sweepAngle += rest * 0.03f;
        const float a = m_sweepAngle * kDegToRad;
        m_pos = {m_centreX + 200.0f * std::cos(a), m_centreY + 30.0f * std::sin(a)};
        const float gap = std::fabs(m_sweepAngle - m_lastSpawnAngle);
        const bool lob = m_mode == 0;
        if (gap >= (lob ? 60.0f : 25.0f)) {
            // Later copies wait longer but aim closer to the player. In mode 0 the second copy is
            // left at frame 7 with a delay of 20 and an offset of (50 - 7) * 6 = 258; from frame
            // 50 on the offset is 0.
            const int32_t delay = m_copies * (lob ? 20 : 10);
            const float offset = static_cast<float>(std::max(0, (50 - m_frames) * (lob ? 6 : 4)));
            tslChara_Queue(new CCopyScissors(m_pos.x, m_pos.y, delay, offset, m_mode, m_facing));
            ++m_copies;
            m_lastSpawnAngle = m_sweepAngle;
        }
        ++m_frames;
        if (ended(m_alpha) && std::fabs(rest) <= 2.0f) {
            m_alpha.start(0, 20);
            m_state = kParentFadeOut;
        }
        break;
    }
    case kParentFadeOut:
        if (ended(m_alpha))
            Kill();
        break;
    default: break;
    }
}

void CParentScissors::Draw()
{
    DrawBlade();
}

int32_t CParentScissors::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return BladeBox(a_rect, a_kind, a_index);
}

// ---- the copies --------------------------------------------------------------------------------

CCopyScissors::CCopyScissors(float a_x, float a_y, int32_t a_delay, float a_sideOffset, int32_t a_mode,
                             int32_t a_facing)
{
    m_pos = {a_x, a_y};
    m_delay = a_delay;
    m_sideOffset = a_sideOffset;
    m_mode = a_mode;
    m_facing = sign_of(a_facing);
    m_angle = a_mode == 0 ? 40.0f : -90.0f;
}

QVec2 CCopyScissors::TargetPoint() const
{
    if (!g_player)
        return m_pos;
    const QVec2 player = g_player->m_pos;
    const tslCCamera* camera = tslCamera_Current();
    const float cameraX = camera ? camera->position.x : 0.0f;
    const float left = player.x - m_sideOffset;
    const float right = player.x + m_sideOffset;
    // The left edge is tested first, so when both points lie off the view the right one is taken:
    // player and camera at 320 with an offset of 400 give -80 and 720, and x becomes 720.
    float x = 0.0f;
    if (left < static_cast<float>(tslTrunc(cameraX - 320.0f)))
        x = right;
    else if (right > static_cast<float>(tslTrunc(cameraX + 320.0f)))
        x = left;
    else
        x = m_pos.x >= player.x ? right : left;
    return {x, player.y};
}

float CCopyScissors::Aim() const
{
    const QVec2 target = TargetPoint();
    return std::atan2(target.y - m_pos.y, target.x - m_pos.x) * 180.0f / 3.14159f;
}

void CCopyScissors::Launch()
{
    if (m_mode == 0) {
        m_vel = {(TargetPoint().x - m_pos.x) * 0.03f, -12.0f};
        m_acc = {0.0f, 0.8f};
    } else {
        // kWind lets go within 15 degrees, so the angle is set to the exact aim here. Speed starts
        // at 0 and grows along that heading, which keeps the path a straight line through the
        // point.
        m_angle = Aim();
        const float a = m_angle * kDegToRad;
        m_vel = {0.0f, 0.0f};
        m_acc = {0.5f * std::cos(a), 0.5f * std::sin(a)};
    }
    m_trail = false;
    tslSound_Play(1, "@SeFolmyneTossin");
    m_state = kFlying;
}

void CCopyScissors::Step()
{
    StepTweens();
    if (m_trail && m_frames % 10 == 0)
        tslChara_Queue(tslEff2_Create(20, 255, m_pos.x, m_pos.y, 0, 0.0f, 1.0f, 1.0f, 1.0f, kTrailAnim, -1));
    switch (m_state) {
    case kAppear:
        m_alpha.start(255, 30);
        m_state = kSettle;
        break;
    case kSettle:
        if (m_mode == 0)
            m_angle *= 0.9f;
        if (ended(m_alpha)) {
            m_glow.start(255, 15);
            m_state = kGlowUp;
        }
        break;
    case kGlowUp:
        if (!ended(m_glow))
            break;
        if (m_mode == 0)
            m_angle = 0.0f;
        m_trail = true;
        m_counter = 60;
        m_state = kHover;
        break;
    case kHover:
        if (m_mode == 1)
            m_angle += (Aim() - m_angle) * 0.3f;
        if (m_counter > 0) {
            --m_counter;
            break;
        }
        m_glow = QTweenI{255, 255, 255, 255, -1, 0, 0};
        if (m_mode == 0)
            m_spin.start(10.0f, 30);
        m_counter = m_delay;
        m_state = kWind;
        break;
    case kWind:
        if (m_mode == 0) {
            m_angle += m_spin.m_current;
        } else {
            const float turn = Aim() - m_angle;
            m_angle += turn * 0.3f;
            // While the turn exceeds 15 degrees the step stops here, so the delay below does not
            // run down either; it counts only while the copy is roughly on aim.
            if (std::fabs(turn) > 15.0f)
                break;
        }
        // Mode 0 must finish its spin-up before the delay counts, so a delay of 30 puts the launch
        // exactly 30 steps later. Mode 1 never starts m_spin and passes at once.
        if (m_spin.m_frames_left >= 0)
            break;
        if (m_counter > 0) {
            --m_counter;
            break;
        }
        Launch();
        break;
    case kFlying:
        m_angle += m_spin.m_current;
        if (!tslCamera_IsOnScreen(tslCamera_Current(), m_pos.x, m_pos.y, 120.0f, 120.0f))
            Kill();
        break;
    default: break;
    }
    ++m_frames;
}

void CCopyScissors::Draw()
{
    DrawBlade();
}

void CCopyScissors::SetAction(int32_t a_action)
{
    // m_counter is left alone. Until kGlowUp has ended it is still 0, so the next Step goes
    // straight through kHover into kWind.
    if (a_action == 1)
        m_state = kHover;
}

int32_t CCopyScissors::GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index)
{
    return BladeBox(a_rect, a_kind, a_index);
}

CParentScissors* CParentScissors_Create(float a_x, float a_y)
{
    return new CParentScissors(a_x, a_y, 0);
}

CParentScissors* CParentScissors_CreateMode1(float a_x, float a_y)
{
    return new CParentScissors(a_x, a_y, 1);
}

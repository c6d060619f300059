/*
 * Scrolls a picture vertically in repeated rows and, for kinds 0 and 1, fades it in, holds it and
 * fades it out before killing itself. Step moves the offset, the frame counter and the alpha
 * tween, then lets the state machine start the next phase; Draw reads the offset and the tween's
 * current value. The two factories differ in kind, which selects the page, and in the speed
 * parameter.
 */
#include "game/hud/cutin_program_code.h"

#include <new>

#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/hud/cutin_decor.h"

namespace {

constexpr int32_t kSharedProgramCode = 10;
constexpr int32_t kFadeFrames = 20;
constexpr int32_t kStayFrames = 80;

} // namespace

tslCCutinProgramCode::tslCCutinProgramCode(int32_t a_kind, float a_speed)
{
    tslCutin_InitChara(this);
    Init(a_speed, a_kind);
}

void tslCCutinProgramCode::Init(float a_speed, int32_t a_kind)
{
    m_pos = QVec2{0.0f, 0.0f};
    m_kind = a_kind;
    m_page = (a_kind == 1 || a_kind == 3) ? 1 : 0;
    m_speed = a_speed;
    m_span = 555;
    m_offset = -555.0f;
    m_state = 0;
    m_alpha = QTweenI{0, 0, 0, 0, -1, 0, 0};
}

void tslCCutinProgramCode::Step()
{
    m_offset += m_speed;
    const auto span = static_cast<float>(m_span);
    // Moving by one whole span leaves the row pattern unchanged: an offset of 5 becomes -550.
    if (m_offset < -span)
        m_offset += span;
    else if (m_offset > 0.0f)
        m_offset -= span;
    // A speed of more than a span a frame leaves the offset outside after one span: it is wrapped
    // back, so that the rows drawn from it stay a screen's worth.
    if (m_offset < -span || m_offset > 0.0f)
        m_offset = qmath_wrap_f(m_offset, -span, 0.0f, span);
    // Counted down before the switch, so a phase loaded with 20 frames ends on the 20th Step after
    // the one that loaded it.
    if (m_framesLeft > 0)
        --m_framesLeft;
    m_alpha.step();
    // Other kinds only scroll; Step neither starts a fade for them nor kills them.
    if (m_kind != 0 && m_kind != 1)
        return;
    switch (m_state) {
    case 0:
        m_alpha.start(255, kFadeFrames);
        m_framesLeft = kFadeFrames;
        m_state = 1;
        break;
    case 1:
        if (m_framesLeft < 1) {
            m_alpha.start(255, 0);
            m_framesLeft = kStayFrames;
            m_state = 2;
        }
        break;
    case 2:
        if (m_framesLeft < 1) {
            m_alpha.start(0, kFadeFrames);
            m_framesLeft = kFadeFrames;
            m_state = 3;
        }
        break;
    case 3:
        if (m_framesLeft < 1) {
            m_alpha.start(0, 0);
            Kill();
        }
        break;
    default: break;
    }
}

void tslCCutinProgramCode::Draw()
{
    // A span of 0 or less would keep the row loop below from ever reaching 480.
    if (!g_qvideo || m_span <= 0)
        return;
    g_qvideo->setblend(3);
    tslCutin_SetColour(m_alpha.m_current);
    QImg* code = tslCutin_SharedImage(kSharedProgramCode, m_page);
    if (!code)
        return;
    // Starts at or above the top edge so that no gap opens there: an offset of -100 draws rows at
    // -100 and 455.
    for (int32_t y = tslTrunc(m_offset); y < 480; y += m_span)
        qvideo_drawimage(code, 0, y);
}

int32_t tslCCutinProgramCode::GetAlpha()
{
    return m_alpha.m_current;
}

tslCCutinProgramCode* tslCutinProgramCode_CreateFront()
{
    // Returns null when the allocation fails, so the caller has to check.
    return new (std::nothrow) tslCCutinProgramCode(0, tslParams_Cutin.CUTIN_EFFECT_FRONT_SPEED);
}

tslCCutinProgramCode* tslCutinProgramCode_CreateBack()
{
    return new (std::nothrow) tslCCutinProgramCode(1, tslParams_Cutin.CUTIN_EFFECT_BACK_SPEED);
}

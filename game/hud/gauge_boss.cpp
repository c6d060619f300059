/*
 * Steps and draws the boss life bar and the mana density meter. Each step advances the tweens
 * first and then derives what the draw needs: a life ratio from the bound character, or the pulse
 * angle from the density. Both draw at fixed local coordinates without reading their own position
 * or the hide offset, so the caller has to set up the placement before calling Draw.
 */
#include "game/hud/gauge_boss.h"

#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/video.h"
#include "game/hud/gauge_layout.h"

namespace {

void init_piece(tslCChara* a_chara, int32_t a_x, int32_t a_y)
{
    a_chara->m_type = 36;
    a_chara->m_collGroup = 0;
    a_chara->m_updateGroup = 5;
    a_chara->m_drawLayer = 30;
    a_chara->m_flags |= TSL_CHARA_SCREEN_SPACE;
    a_chara->m_pos = QVec2{static_cast<float>(a_x), static_cast<float>(a_y)};
}

} // namespace

void tslGauge_MoveOffset(QTweenI* a_offset, int32_t a_target, int32_t a_frames)
{
    if (a_frames < 1) {
        // Every value is set along with the idle count of -1, so a move still under way ends here
        // instead of pulling the offset on.
        a_offset->m_previous = a_offset->m_start = a_offset->m_target = a_offset->m_current = a_target;
        a_offset->m_frames_left = -1;
        return;
    }
    a_offset->start_decel(a_target, a_frames);
}

tslCBossLifeBar::tslCBossLifeBar(int32_t a_x, int32_t a_y, int32_t a_width, int32_t a_height, int32_t a_bound)
    : m_bound(a_bound),
      m_width(a_width),
      m_height(a_height)
{
    init_piece(this, a_x, a_y);
}

void tslCBossLifeBar::Glow(int32_t a_frames)
{
    if (a_frames < 1) {
        m_glow.m_previous = m_glow.m_start = m_glow.m_target = m_glow.m_current = 1.0f;
        m_glow.m_frames_left = -1;
        return;
    }
    m_glow.start(1.0f, a_frames);
}

void tslCBossLifeBar::Step()
{
    m_hide.step();
    m_glow.step();
    // Unbound, the bar keeps its last ratio.
    if (m_bound == 0)
        return;
    // Looked up by id in every step instead of through a kept pointer, which could outlive the
    // character. Once it is gone or killed the binding is dropped, and the bar stays empty until
    // it is bound again.
    tslCChara* chara = tslChara_FindById(m_bound);
    if (!chara || (chara->m_flags & TSL_CHARA_KILLED)) {
        m_bound = 0;
        m_lifeRatio = 0.0f;
        return;
    }
    // A character without maximum life shows an empty bar.
    const float max_life = chara->GetParam(3);
    m_lifeRatio = max_life != 0.0f ? chara->GetParam(4) / max_life : 0.0f;
}

void tslCBossLifeBar::Draw()
{
    g_color = 0xFFFFFFFF;
    if (g_qvideo)
        g_qvideo->setblend(1);
    // The label is the third 16-pixel row of the image whose first two rows label the score and
    // coin counters.
    tslGauge_DrawRect(tslGauge_SheetImage(4, 2), 0, 0, 256, 16, 0, 32, 256, 48);
    g_color = 0x50000000;
    // The growth factor scales the dark backing and the life alike. With width 100, growth 0.5 and
    // life 0.5 the backing spans x 64 to 114 and the life 64 to 89.
    const float glow = m_glow.m_current;
    // The widths saturate: a life ratio from a character's parameters may be anything.
    qvideo_fill_rect(QRect{64, 5, 64 + qmath_trunc_sat(static_cast<float>(m_width) * glow), 5 + m_height});
    g_color = 0xFFFFFFFF;
    qvideo_fill_rect(
        QRect{64, 5, 64 + qmath_trunc_sat(m_lifeRatio * static_cast<float>(m_width) * glow), 5 + m_height});
}

tslCManaDensityMeter::tslCManaDensityMeter(int32_t a_x, int32_t a_y)
{
    init_piece(this, a_x, a_y);
}

void tslCManaDensityMeter::Step()
{
    m_value.step();
    if (m_value.m_current < m_pulse.high)
        tslLowPulse_Advance(&m_pulse, m_value.m_current);
}

void tslCManaDensityMeter::Draw()
{
    const float value = m_value.m_current;
    if (value < m_pulse.high) {
        const uint32_t v = static_cast<uint32_t>(tslLowPulse_Brightness(&m_pulse)) & 0xFF;
        g_color = 0xFF000000u | (v << 16) | (v << 8) | v;
    } else {
        g_color = 0xFFFFFFFF;
    }
    if (g_qvideo)
        g_qvideo->setblend(3);
    tslGauge_DrawImage(tslGauge_SheetImage(6, 0), -127, -127);
    // A density that is not a number fills nothing.
    const int32_t fill = qmath_trunc_sat(std::floor(value * 165.0f));
    // Starting 45 columns in, in both source and destination, keeps the fill aligned with the
    // frame drawn at -127. A value of 0.5 gives 82 columns, x -82 to 0.
    if (fill > 0)
        tslGauge_DrawRect(tslGauge_SheetImage(6, 1), -82, -127, fill - 82, 128, 45, 0, 45 + fill, 255);
}

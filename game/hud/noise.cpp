/*
 * Builds the random black-and-white texture and covers a rectangle with tinted windows of it.
 * Three tweens hold the state: Step advances them, GetAlpha sums pulse and base, and Draw puts
 * that sum and the brightness into the draw colour. Texture pixels and windows take their numbers
 * from the same global generator, so a visible draw moves it on.
 */
#include "game/hud/noise.h"

#include <algorithm>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"

QTex* tslNoise_Texture = nullptr;

namespace {

constexpr int32_t kTextureSize = 128;

} // namespace

QTex* tslNoise_CreateTexture()
{
    QTex* tex = QTex::create(QFMT_ARGB32, kTextureSize, kTextureSize);
    if (!tex)
        return nullptr;
    int32_t pitch = 0;
    auto* bits = static_cast<uint8_t*>(tex->lock(0, &pitch));
    if (!bits)
        return tex;
    for (int32_t y = 0; y < kTextureSize; ++y) {
        // The pitch counts bytes, so the row is found on the byte pointer before the cast to
        // pixels.
        auto* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * static_cast<size_t>(pitch));
        for (int32_t x = 0; x < kTextureSize; ++x)
            row[x] = (qrand_next_u32(&g_qrand) & 0x2) ? 0xFFFFFFFFu : 0xFF000000u;
    }
    tex->unlock();
    return tex;
}

tslCNoise::tslCNoise()
{
    InitChara();
}

tslCNoise::tslCNoise(const QRect& a_rect)
    : m_rect(a_rect)
{
    InitChara();
}

void tslCNoise::InitChara()
{
    m_type = 36;
    m_collGroup = 7;
    m_updateGroup = 0;
    m_drawLayer = 25;
    m_flags |= TSL_CHARA_SCREEN_SPACE;
}

void tslCNoise::Reset()
{
    m_pulse.start(0, 0);
    m_base.start(0, 0);
    m_brightness.start(255, 0);
}

void tslCNoise::SetAlpha(int32_t a_alpha)
{
    m_base.start(std::clamp(a_alpha, 0, 255), 0);
}

void tslCNoise::Pulse(int32_t a_value, int32_t a_frames)
{
    // The start value must be set first, because start moves from the current value to the target.
    m_pulse.m_current = a_value;
    m_pulse.start(0, a_frames);
}

void tslCNoise::FadeAlpha(int32_t a_target, int32_t a_frames)
{
    // Without this check a call repeated every frame would restart the fade each time and stretch
    // it out.
    if (a_target != m_base.m_target)
        m_base.start(a_target, a_frames);
}

void tslCNoise::FadeBrightness(int32_t a_target, int32_t a_frames)
{
    m_brightness.start(a_target, a_frames);
}

int32_t tslCNoise::GetAlpha()
{
    return std::clamp(m_pulse.m_current + m_base.m_current, 0, 255);
}

void tslCNoise::Step()
{
    m_brightness.step();
    m_base.step();
    m_pulse.step();
}

void tslCNoise::Draw()
{
    const int32_t alpha = GetAlpha();
    QTex* tex = tslNoise_Texture;
    if (alpha <= 3 || !tex || !g_qvideo || !g_world_stack)
        return;
    const int32_t width = tex->getwidth();
    const int32_t tile = width / 4;
    // A texture narrower than 4 pixels gives a tile of 0, with which the loops below would never
    // advance.
    if (tile <= 0)
        return;
    const auto grey = static_cast<uint32_t>(m_brightness.m_current) & 0xFF;
    g_color = static_cast<uint32_t>(alpha) << 24 | grey << 16 | grey << 8 | grey;
    g_specular = 0;
    g_qvideo->setblend(1);
    for (int32_t y = m_rect.top; y < m_rect.bottom; y += tile) {
        for (int32_t x = m_rect.left; x < m_rect.right; x += tile) {
            // With a width of 128 and a tile of 32 the window starts below 96, so it stays inside
            // the texture.
            const int32_t u = qrand_int(&g_qrand, width - tile);
            const int32_t v = qrand_int(&g_qrand, width - tile);
            const int32_t cw = std::min(tile, m_rect.right - x);
            const int32_t ch = std::min(tile, m_rect.bottom - y);
            g_world_stack->push();
            qvideo_drawimage_ex(g_qvideo, tex, x, y, x + cw, y + ch, u, v, u + cw, v + ch);
            qvideo_pop_world();
        }
    }
}

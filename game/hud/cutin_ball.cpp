/*
 * Steps a timed state machine that works out a radius and an opacity, and draws a disc from them.
 * Step writes m_radius and m_alpha; Draw only reads them, so it shows the values left by the
 * latest Step. Each timed phase loads m_phaseFrames and m_framesLeft with the same length, and the
 * difference between them is the progress through the phase. The disc is built at unit size on
 * every draw and sized by the world matrix.
 */
#include "game/hud/cutin_ball.h"

#include <cmath>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/gfx/video.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/hud/cutin_decor.h"
#include "platform/gpu/gpu_types.h"

namespace {

constexpr int32_t kSharedBall = 9;
// Wedges of 10 degrees from 0 to 360 inclusive; the first is degenerate.
constexpr int32_t kWedges = 37;

// The unit disc as a triangle list: the centre and the rim points at the previous and the
// current angle, the picture's left edge at the centre and its right edge along the rim.
struct Disc {
    QVertex v[kWedges * 3];
};

void build_disc(Disc* a_disc, uint32_t a_colour)
{
    qvideo_init_vertices(a_disc->v, kWedges * 3, a_colour, 0);
    // The previous rim point starts at angle 0, so wedge 0 has two equal rim points and no area,
    // while wedge 36 ends at 360 degrees and closes the disc.
    float px = 1.0f;
    float py = 0.0f;
    for (int32_t i = 0; i < kWedges; ++i) {
        const float rad = static_cast<float>(i * 10) * 3.14159f / 180.0f;
        const float cx = std::cos(rad);
        const float cy = std::sin(rad);
        QVertex* t = &a_disc->v[i * 3];
        t[0].u = 0.0f;
        t[0].v = 0.0f;
        t[1].x = px;
        t[1].y = py;
        t[1].u = 1.0f;
        t[1].v = 0.0f;
        t[2].x = cx;
        t[2].y = cy;
        t[2].u = 1.0f;
        t[2].v = 1.0f;
        px = cx;
        py = cy;
    }
}

} // namespace

tslCCutinBallEffect::tslCCutinBallEffect(float a_x, float a_y)
{
    tslCutin_InitChara(this);
    // Must follow tslCutin_InitChara, which resets the position to (0, 0).
    m_pos = QVec2{a_x, a_y};
}

void tslCCutinBallEffect::Step()
{
    const tslParamsCutin& p = tslParams_Cutin;
    // Falls through into the switch below, so the first call already counts down one frame of the
    // delay.
    if (m_state == 0) {
        m_state = 1;
        m_phaseFrames = m_framesLeft = p.CUTIN_BALL_DELAY_TIME;
    }
    switch (m_state) {
    case 1:
        if (m_framesLeft >= 1) {
            --m_framesLeft;
        } else {
            tslSound_Play(1, "@nao_cutin_2");
            m_phaseFrames = m_framesLeft = p.CUTIN_BALL_FADEIN_TIME;
            m_state = 2;
        }
        break;
    case 2:
        if (m_framesLeft >= 1) {
            --m_framesLeft;
            const int32_t t = m_phaseFrames - m_framesLeft;
            // The frame is counted down first, so t runs from 1 to m_phaseFrames, which is at
            // least 1 here and cannot divide by zero. Multiplying before dividing keeps the
            // integer steps: from 20 to 100 over 40 frames, t = 10 gives 80 * 10 / 40 + 20 = 40.
            m_radius = static_cast<float>((p.CUTIN_BALL_RADIUS_MAX - p.CUTIN_BALL_RADIUS_MIN) * t / m_phaseFrames
                                          + p.CUTIN_BALL_RADIUS_MIN);
            m_alpha = (p.CUTIN_BALL_ALPHA_MAX - p.CUTIN_BALL_ALPHA_MIN) * t / m_phaseFrames + p.CUTIN_BALL_ALPHA_MIN;
        } else {
            // Sets the end values outright, so a growth time of 0 still reaches them.
            m_radius = static_cast<float>(p.CUTIN_BALL_RADIUS_MAX);
            m_alpha = p.CUTIN_BALL_ALPHA_MAX;
            m_phaseFrames = m_framesLeft = p.CUTIN_BALL_STAY_TIME;
            m_state = 3;
        }
        break;
    case 3:
        if (m_framesLeft >= 1) {
            --m_framesLeft;
        } else {
            m_phaseFrames = m_framesLeft = p.CUTIN_BALL_FADEOUT_TIME;
            m_state = 4;
        }
        break;
    case 4:
        if (m_framesLeft >= 1) {
            --m_framesLeft;
            const int32_t t = m_phaseFrames - m_framesLeft;
            m_alpha = (p.CUTIN_BALL_ALPHA_MIN - p.CUTIN_BALL_ALPHA_MAX) * t / m_phaseFrames + p.CUTIN_BALL_ALPHA_MAX;
        } else {
            m_alpha = p.CUTIN_BALL_ALPHA_MIN;
            m_state = 5;
        }
        break;
    case 5:
        Kill();
        // No case handles -1, so later calls do nothing and Kill runs once.
        m_state = -1;
        break;
    default: break;
    }
}

void tslCCutinBallEffect::Draw()
{
    if (!g_qvideo || !g_world_stack)
        return;
    tslCutin_SetColour(m_alpha);
    // tslCutin_SetColour leaves its result in g_color, which is read here for the vertices.
    const uint32_t colour = g_color;
    g_world_stack->push();
    qvideo_scale(m_radius, m_radius, 1.0f);
    g_qvideo->setblend(3);
    QImg* picture = tslCutin_SharedImage(kSharedBall, 0);
    g_qvideo->settexture(dynamic_cast<QTex*>(picture));
    Disc disc;
    build_disc(&disc, colour);
    qvideo_draw_up(plat::prim::triangle_list, kWedges, disc.v);
    qvideo_pop_world();
}

int32_t tslCCutinBallEffect::GetAlpha()
{
    return m_alpha;
}

/*
 * Keeps and draws a list of puffs, each made of three tweens for travel, size and alpha. The
 * presets append puffs that differ only in their numbers, Step advances the tweens and drops
 * finished puffs, and Draw turns the present values into a matrix and a colour. FadeOutAll
 * replaces the alpha tween alone, so a puff can be invisible and still be in the list.
 */
#include "game/boss/common/particles.h"

#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/hud/effects_support.h"

namespace {

constexpr int32_t kPuffAnim = 6;

// A float run from a to b over n frames on the curve, not yet stepped.
QTweenF run_f(float a_from, float a_to, int32_t a_frames, int32_t a_curve)
{
    // The present value starts at a_from, so a puff drawn before its first step shows its starting
    // state.
    return QTweenF{a_from, a_from, a_to, a_from, a_frames, a_frames, a_curve};
}

QTweenI run_i(int32_t a_from, int32_t a_to, int32_t a_frames)
{
    return QTweenI{a_from, a_from, a_to, a_from, a_frames, a_frames, QTWEEN_LINEAR};
}

// The four outward puffs: eased out along the axis over 180 frames, growing and fading linearly.
void add_outward(tslParticleStream* a_stream, float a_reach, float a_size0, float a_size1)
{
    a_stream->m_particles.push_back(tslParticle{run_f(0.0f, a_reach, 180, QTWEEN_DECEL),
                                                run_f(a_size0, a_size1, 180, QTWEEN_LINEAR), run_i(255, 0, 180)});
}

} // namespace

void tslParticles_AddIzuminus(tslParticleStream* a_stream)
{
    add_outward(a_stream, 40.0f, 0.05f, 0.5f);
}

void tslParticles_AddFolmyne(tslParticleStream* a_stream)
{
    add_outward(a_stream, 65.0f, 0.05f, 0.5f);
}

void tslParticles_AddFolpam(tslParticleStream* a_stream)
{
    add_outward(a_stream, 30.0f, 0.05f, 0.5f);
}

void tslParticles_AddStellarClocks(tslParticleStream* a_stream)
{
    add_outward(a_stream, 60.0f, 0.1f, 1.0f);
}

void tslParticles_AddFolmyneBurst(tslParticleStream* a_stream)
{
    // Starts at distance 65 and scale 0.5, where the puffs of tslParticles_AddFolmyne end, but at
    // full alpha again.
    a_stream->m_particles.push_back(
        tslParticle{run_f(65.0f, -200.0f, 30, QTWEEN_ACCEL), run_f(0.5f, 3.0f, 30, QTWEEN_LINEAR), run_i(255, 0, 30)});
}

void tslParticles_Step(tslParticleStream* a_stream)
{
    std::vector<tslParticle>& puffs = a_stream->m_particles;
    // Walking from the back lets a puff be erased without skipping another.
    for (size_t i = puffs.size(); i-- > 0;) {
        tslParticle& puff = puffs[i];
        // Both results are stored first, so that each tween is stepped even when the other is
        // still running. A 180-frame puff leaves on step 182.
        const bool fading = puff.m_alpha.step();
        const bool moving = puff.m_travel.step();
        puff.m_size.step();
        if (!fading && !moving)
            puffs.erase(puffs.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void tslParticles_FadeOutAll(tslParticleStream* a_stream)
{
    for (tslParticle& puff : a_stream->m_particles) {
        const int32_t now = puff.m_alpha.m_current;
        // Each call starts a new 20-frame run, so calling this every frame would keep putting off
        // the end of the fade.
        puff.m_alpha = run_i(now, 0, 20);
    }
}

void tslParticles_Draw(const tslParticleStream* a_stream)
{
    if (!g_qvideo || !g_world_stack)
        return;
    const float tilt = static_cast<float>(a_stream->m_tilt) * 3.14159f / 180.0f;
    for (const tslParticle& puff : a_stream->m_particles) {
        tslEffect_SetWhite(puff.m_alpha.m_current);
        g_world_stack->push();
        qvideo_translate(0.0f, 0.0f, 256.0f);
        // The tilt comes before the travel, so the puff moves along the tilted axis. The scale
        // comes last and changes the picture's size but not its distance.
        qvideo_rotate_x(tilt);
        qvideo_translate(0.0f, 0.0f, puff.m_travel.m_current);
        const float size = puff.m_size.m_current * a_stream->m_scale;
        qvideo_scale(size, size, 1.0f);
        g_qvideo->setblend(3);
        if (QImg* img = tslEffect_FirstImage(kPuffAnim, 0))
            img->draw(0, 0);
        qvideo_pop_world();
    }
}

// The Stellar clocks' drawing: a stack of sprites of the clocks' animation placed with the world
// matrix stack, in the body frame of the boss (mirrored when it faces left, moved by the swing
// and the attack offset).
#include "game/boss/stellarclocks/stellar_clocks.h"

#include <algorithm>
#include <cmath>

#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/stellarclocks/clock_arm.h"
#include "game/boss/stellarclocks/clock_objects.h"
#include "game/boss/stellarclocks/clock_sprites.h"

namespace {

// Draws the boss by nesting world matrices: Draw sets up the body frame, and the helpers it calls
// push a local frame, place one sprite layer and pop back. Transforms act in the local frame, so a
// rotation followed by a translation sets a part on an orbit, while the reverse order spins it in
// place. Colour, specular and blend mode are shared render state that outlives a pop, so a part
// takes what the part before it left unless it sets its own. Most of the motion comes straight
// from m_frame, so the clockwork keeps no angles of its own.
constexpr float kTwoPi = 6.28318f;
constexpr float kPi = 3.14159f;
constexpr int32_t kGlowAnim = 8; // its page 1 layer 0 the cogs' glows

// Face layers of page 0.
enum : int32_t {
    kLayerCoreCap = 0,
    kLayerHourHand = 1,
    kLayerMinuteDial = 2,
    kLayerSmallDial = 5,
    kLayerHourDisc = 6,
    kLayerSwingA = 7,
    kLayerCog = 8,
    kLayerGearBase = 9,
    kLayerSwingB = 10,
    kLayerFace = 11,
    kLayerGearB = 12,
    kLayerGearA = 13,
};

void push()
{
    // The stack is not checked here; Draw returns early without one, and each push needs its pop
    // or all later parts shift.
    g_world_stack->push();
}

void pop()
{
    qvideo_pop_world();
}

void set_blend(int32_t a_mode)
{
    if (g_qvideo)
        g_qvideo->setblend(a_mode);
}

void face(int32_t a_layer)
{
    tslClockSprite_Draw(tslClockSprite_FacePage, a_layer);
}

void set_filter(uint32_t a_filter)
{
    if (!g_qvideo || !g_qvideo->m_device)
        return;
    g_qvideo->m_device->set_sampler_state(0, plat::samp::mag_filter, a_filter);
    g_qvideo->m_device->set_sampler_state(0, plat::samp::min_filter, a_filter);
}

// Turn of t frames at one turn per a_period frames.
float turn(int32_t a_t, float a_period)
{
    // Not wrapped to one turn: frame 120 of a 480-frame period gives 1.57, a quarter turn, and
    // frame 600 gives that plus a whole turn.
    return static_cast<float>(a_t) * kTwoPi / a_period;
}

// The swinging parts of the face: +-60 degrees over a_period frames.
float swing(int32_t a_t, float a_period)
{
    return std::sin(turn(a_t, a_period)) * 60.0f * kPi / 180.0f;
}

// The steps of the second hand: one a second.
int32_t second_step(int32_t a_t)
{
    // Integer division holds the value for 60 frames, so frame 470 gives 7. Users turn by this
    // step over 12, 20, 30 or 60; these divide 60, so the wrap from 59 to 0 ends on whole turns
    // and shows no jump.
    return (a_t / 60) % 60;
}

uint32_t channel(int32_t a_value)
{
    // Clamped before the cast: a negative or too large value would spill into the neighbouring
    // channels once shifted.
    return static_cast<uint32_t>(std::clamp(a_value, 0, 255));
}

} // namespace

// Expects the matrix to stand at the cog's centre already. It leaves its own specular, colour and
// blend mode behind, which is why Draw sets all three again before the body.
void tslClockCog_Draw(const tslClockCog* a_cog)
{
    g_specular = 0xFF000000u;
    push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFFu;
    set_blend(1);
    qvideo_rotate_z(1.5707950f);
    qvideo_translate(-1.0f, -1.0f, 0.0f);
    face(kLayerCog);
    pop();

    push();
    qvideo_scale(0.4f, 0.4f, 1.0f);
    g_color = 0xFFFFFFFFu;
    set_blend(2);
    tslClockSprite_DrawShared(kGlowAnim, 1, 0);
    pop();

    // Two glows that pulse and wobble, flare with a hit, redden as the cog wears and fade while
    // it breaks.
    const float u = static_cast<float>(a_cog->m_age) * 0.05f;
    // Green and blue follow the remaining life, 300 of 600 giving 127, while red is the fade
    // alpha. At no life only red is left, and it darkens as that alpha falls. A zero maximum skips
    // the division.
    const uint32_t g = a_cog->m_maxHp != 0 ? channel(a_cog->m_hp * 255 / a_cog->m_maxHp) : 0u;
    for (const float w : {u, u - 0.7853975f}) {
        push();
        // Without a flash the width runs from 0.4 to 2.4 and the height from 0 to 2, over about
        // 126 frames. The second glow lags by an eighth of a turn, so the two are never the same
        // shape for long.
        qvideo_scale(std::cos(w) + 3.0f * a_cog->m_flash + 1.4f, std::sin(w) + 3.0f * a_cog->m_flash + 1.0f, 1.0f);
        g_color = (100u << 24) | (channel(a_cog->m_alpha) << 16) | (g << 8) | g;
        set_blend(3);
        tslClockSprite_DrawShared(kGlowAnim, 1, 0);
        pop();
    }
}

// Works in the matrix the caller has set, so the caller places the boss first.
void CStellarClocks::Draw()
{
    if (!g_world_stack)
        return;
    // The multiplication copies the blink level into all three channels, 0x40 giving 0xFF404040.
    // It has to stay within 0 to 255, or it carries into the next channel.
    const uint32_t flash = 0xFF000000u + static_cast<uint32_t>(m_blink.alpha) * 0x010101u;
    const float radius = m_shieldRadius.m_current;

    push();
    // The mirror comes before the move, so the swing and offset are mirrored too: an offset of 10
    // shifts a left-facing boss by -10.
    qvideo_scale(m_facing >= 0 ? 1.0f : -1.0f, 1.0f, 1.0f);
    qvideo_translate(m_swing.m_x + m_offset.x, m_swing.m_y + m_offset.y, 0.0f);

    push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_rotate_z(m_fallSpin);
    g_color = 0xFFFFFFFFu;
    g_specular = flash;
    set_blend(1);
    DrawArms();
    pop();

    set_blend(3);
    // Broken cogs are drawn as well, so that they can fade out; the arms and sparkles skip them.
    // The cogs sit outside the doubled scale and the fall spin, so their orbit is in plain units,
    // drawn in or out by the shield radius.
    for (const tslClockCog& cog : m_cogs) {
        push();
        qvideo_rotate_axis(0.0f, 0.0f, 1.0f, cog.m_angle);
        qvideo_translate(tslStellarClocks_CogOrbit * radius, 0.0f, 0.0f);
        tslClockCog_Draw(&cog);
        pop();
    }

    set_blend(1);
    push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_rotate_axis(0.0f, 0.0f, 1.0f, m_fallSpin);
    g_color = 0xFFFFFFFFu;
    g_specular = flash;
    set_blend(1);
    push();
    qvideo_translate(0.0f, 0.0f, 200.0f);
    // The face rocks and turns slightly in depth over 240 frames.
    const float s = qmath_map_range_f(std::sin(turn(m_frame, 240.0f)), -1.0f, 1.0f, -0.1f, 0.1f);
    // At frame 60 the sine peaks and s is 0.1: about 6 degrees in the plane and, six times that,
    // 34 in depth.
    qvideo_rotate_axis(0.0f, 0.0f, 1.0f, s);
    qvideo_rotate_axis(0.0f, 1.0f, 0.0f, 6.0f * s);
    push();
    DrawFace();
    pop();
    pop();
    // Drawn after the rocking frame is popped, so the pendulum shares the face's scale and fall
    // spin but not its rocking.
    DrawPendulum();
    pop();

    push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    qvideo_rotate_axis(0.0f, 0.0f, 1.0f, m_fallSpin);
    DrawCoreCap();
    pop();

    DrawHeldPhotospheres();

    push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    DrawRing();
    pop();

    push();
    qvideo_translate(0.0f, -100.0f, 200.0f);
    tslParticles_Draw(&m_puffs);
    pop();

    // One emitter drawn once per live cog, turned to it: white fading to red as the cog wears,
    // turning green while the cogs are closed.
    const float m = m_shieldMix;
    for (const tslClockCog& cog : m_cogs) {
        if (cog.m_hp <= 0)
            continue;
        push();
        qvideo_rotate_axis(0.0f, 0.0f, 1.0f, cog.m_angle);
        const float r = cog.m_maxHp != 0 ? static_cast<float>(cog.m_hp) / static_cast<float>(cog.m_maxHp) : 0.0f;
        const int32_t wear = static_cast<int32_t>(255.0f * r);
        const int32_t red = static_cast<int32_t>(255.0f * (1.0f - m));
        // The mix runs from (255, wear, wear) at 0 to pure green at 1. Half life with a mix of 0.5
        // gives wear 127 and the colour (127, 191, 63).
        const int32_t green = static_cast<int32_t>(255.0f * m + (1.0f - m) * static_cast<float>(wear));
        const int32_t blue = static_cast<int32_t>((1.0f - m) * static_cast<float>(wear));
        // This overwrites the colour of the one shared emitter, so it has to be set before each
        // draw; the last live cog's colour stays in it afterwards.
        m_emitter.m_color = 0xFF000000u | (channel(red) << 16) | (channel(green) << 8) | channel(blue);
        m_emitter.Draw();
        pop();
    }

    pop();
}

// An arm shows only while a cog with life left points to it. An index outside the list or an empty
// slot is skipped.
void CStellarClocks::DrawArms()
{
    push();
    for (const tslClockCog& cog : m_cogs) {
        if (cog.m_hp <= 0 || cog.m_arm < 0 || static_cast<size_t>(cog.m_arm) >= m_arms.size())
            continue;
        if (m_arms[static_cast<size_t>(cog.m_arm)])
            tslClockArm_Draw(m_arms[static_cast<size_t>(cog.m_arm)]);
    }
    pop();
}

void CStellarClocks::DrawFace()
{
    const int32_t t = m_frame;
    const int32_t k = second_step(t);
    push();
    qvideo_translate(1.0f, 0.0f, 0.0f);
    // Everything up to the last pop inherits this swing and the stop angle, so the parts' own
    // turns below add to it.
    qvideo_rotate_z(swing(t, 120.0f) - m_stopAngle.m_current);

    push();
    qvideo_rotate_z(turn(t, 480.0f));
    DrawGears();
    pop();

    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_translate(-16.0f, 16.0f, 0.0f);
    qvideo_rotate_z(-turn(t, 240.0f));
    face(kLayerSmallDial);
    pop();

    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_translate(-16.0f, -16.0f, 0.0f);
    qvideo_rotate_z(static_cast<float>(k) * kTwoPi / 30.0f);
    // A second step of 10 puts this dial at depth 20, while the other parts placed directly in
    // this method stand at 10.
    qvideo_translate(0.0f, 0.0f, 10.0f);
    face(kLayerMinuteDial);
    pop();

    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_rotate_z(swing(t, 60.0f));
    face(kLayerSwingA);
    pop();

    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_rotate_z(swing(t, 60.0f));
    face(kLayerSwingB);
    pop();

    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_rotate_z(static_cast<float>(k) * kTwoPi / 60.0f);
    face(kLayerCog);
    pop();

    push();
    // The gear train is drawn a second time in a frame turning the other way, so the two copies
    // sweep past each other.
    qvideo_rotate_z(-turn(t, 480.0f));
    DrawGears();
    pop();

    push();
    // The disc and the hand share this slow turn, at 12 and 22 from the centre; the hand also
    // steps back 30 degrees a second about its own pivot.
    qvideo_rotate_z(turn(t, 720.0f));
    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_translate(12.0f, 0.0f, 0.0f);
    face(kLayerHourDisc);
    pop();
    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_translate(22.0f, 0.0f, 0.0f);
    qvideo_rotate_z(-static_cast<float>(k) * kTwoPi / 12.0f);
    face(kLayerHourHand);
    pop();
    pop();

    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_translate(0.0f, 0.0f, 0.0f);
    face(kLayerFace);
    pop();

    pop();
}

// Called inside a turning frame, which adds to the gears' own turns. In the first copy, at frame
// 120, gear A has turned -180 degrees in a frame turned by 90, so it shows -90.
void CStellarClocks::DrawGears()
{
    const int32_t t = m_frame;
    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_translate(16.0f, 0.0f, 0.0f);
    qvideo_rotate_z(-turn(t, 240.0f));
    face(kLayerGearA);
    pop();
    push();
    qvideo_translate(0.0f, 0.0f, 10.0f);
    qvideo_translate(10.0f, -8.0f, 0.0f);
    qvideo_rotate_z(turn(t, 240.0f));
    face(kLayerGearB);
    pop();
    push();
    face(kLayerGearBase);
    pop();
}

void CStellarClocks::DrawPendulum()
{
    const int32_t t = m_frame;
    push();
    // Swings 30 degrees either way about the body's centre. The arm length of 48 comes after this
    // turn, and is 96 under Draw's doubled scale; the step below then spins the cog about its own
    // middle.
    qvideo_rotate_z(std::sin(turn(t, 120.0f)) * 0.5235984f);
    qvideo_translate(0.0f, 48.0f, 0.0f);
    qvideo_rotate_z(static_cast<float>(second_step(t)) * kTwoPi / 20.0f);
    face(kLayerCog);
    pop();
}

// Sets no colour or blend mode, so it relies on those Draw chose for the body.
void CStellarClocks::DrawCoreCap()
{
    push();
    qvideo_translate(0.0f, 0.0f, 200.0f);
    face(kLayerCoreCap);
    pop();
}

void CStellarClocks::DrawHeldPhotospheres()
{
    for (tslCChara* held : m_thrown) {
        // The list holds general characters, so entries that are not photospheres, null ones
        // included, are passed over.
        CPhotosphere* sphere = dynamic_cast<CPhotosphere*>(held);
        if (!sphere)
            continue;
        push();
        qvideo_rotate_axis(0.0f, 0.0f, 1.0f, sphere->m_orbitAngle);
        qvideo_translate(tslStellarClocks_PhotosphereOrbit, 0.0f, 0.0f);
        sphere->Draw();
        pop();
    }
}

void CStellarClocks::DrawRing()
{
    push();
    g_color = 0xFFFFFFFFu;
    g_specular = 0;
    set_blend(3);
    qvideo_translate(0.0f, -80.0f, 0.0f);
    qvideo_translate(0.0f, 0.0f, 256.0f);
    // Tilts the ring by 80 degrees, nearly edge-on. The turn comes after it, so the ring spins
    // within its tilted plane instead of the tilt itself going round.
    qvideo_rotate_x(1.3962623f);
    qvideo_rotate_z(m_ringAngle);
    qvideo_scale(1.0f, 1.0f, 1.0f);
    set_filter(plat::tex_filter::linear);
    tslClockSprite_DrawEdge(m_ring, 2, 0);
    // The filter is device state that no pop restores, so without this line later sprites would be
    // drawn smoothed.
    set_filter(plat::tex_filter::point);
    pop();
}

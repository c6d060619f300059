/*
 * Drives emitters through Update and checks the public particle list between frames. Spawn values
 * are random, so most checks test ranges, or put known positions into the list and compare exact
 * results. The motion tests cover emission timing, arrival, fading, impulses and scattering. The
 * drawing tests open a scene on the fixture's device, count draw calls and compare a picture of
 * the modes with a stored one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "game/hud/items/mana_emitter.h"
#include "game/hud/items/mana_test_support.h"

namespace {

using ManaEmitter = mana_test::ManaFixture;

// Mode and kind are set separately because the mode does not choose the rectangle. An interval of
// 1000 gives a single emission, at frame 0, in tests that stay below 1000 frames.
tslCManaEmitter emitter_of(int32_t a_mode, int32_t a_kind, int32_t a_count, int32_t a_interval)
{
    tslCManaEmitter e;
    e.m_mode = a_mode;
    e.SetKind(a_kind);
    e.m_count = a_count;
    e.m_interval = a_interval;
    return e;
}

TEST(ManaEmitterSetup, InitialValuesAndKinds)
{
    tslCManaEmitter e;
    EXPECT_TRUE(e.m_particles.empty());
    EXPECT_EQ(e.m_count, 0);
    EXPECT_EQ(e.m_interval, 1);
    EXPECT_EQ(e.m_frame, 0);
    EXPECT_EQ(e.m_mode, 0);
    EXPECT_EQ(e.m_color, 0xFFFFFFFFu);
    EXPECT_EQ(e.m_alpha, 1.0f);
    const struct {
        int32_t kind;
        QRect rect;
        float centre;
    } kinds[] = {{0, {40, -80, 120, 80}, 0.0f},   {1, {140, -80, 220, 80}, 0.0f},  {2, {140, -80, 220, 80}, 0.0f},
                 {3, {-60, -60, 60, 60}, 140.0f}, {4, {-50, -80, 80, 80}, 160.0f}, {5, {-50, -50, 50, 50}, 0.0f}};
    // Read before the first SetKind of the loop, so this shows that the constructor has applied
    // kind 0.
    EXPECT_EQ(e.m_rect.left, 40);
    for (const auto& k : kinds) {
        // Set again in each round to show that SetKind leaves the count alone.
        e.m_count = 7;
        e.SetKind(k.kind);
        EXPECT_EQ(e.m_rect.left, k.rect.left) << k.kind;
        EXPECT_EQ(e.m_rect.top, k.rect.top) << k.kind;
        EXPECT_EQ(e.m_rect.right, k.rect.right) << k.kind;
        EXPECT_EQ(e.m_rect.bottom, k.rect.bottom) << k.kind;
        EXPECT_EQ(e.m_centreX, k.centre) << k.kind;
        EXPECT_EQ(e.m_count, 7);
    }
}

TEST_F(ManaEmitter, EmitsCountEveryIntervalFromFrame0InEveryEmittingMode)
{
    for (int32_t mode = 0; mode <= 5; ++mode) {
        tslCManaEmitter e = emitter_of(mode, mode, 3, 10);
        std::vector<size_t> sizes;
        size_t spawned = 0;
        for (int frame = 0; frame < 25; ++frame) {
            // Summing the growth of the list equals the number spawned only while nothing is
            // removed, which is why the run is kept to 25 frames.
            const size_t before = e.m_particles.size();
            ASSERT_EQ(e.m_frame, frame);
            // Nothing arrives this early: the particles are counted as they come.
            e.Update(0.0f, 0.0f);
            spawned += e.m_particles.size() - before;
            sizes.push_back(spawned);
        }
        // With an interval of 10, emissions fall on frames 0, 10 and 20, giving 3, 6 and 9 in
        // total.
        EXPECT_EQ(sizes[0], 3u) << mode;
        EXPECT_EQ(sizes[9], 3u) << mode;
        EXPECT_EQ(sizes[10], 6u) << mode;
        EXPECT_EQ(sizes[20], 9u) << mode;
        EXPECT_EQ(sizes[24], 9u) << mode;
        EXPECT_EQ(e.m_frame, 25);
    }
}

TEST_F(ManaEmitter, AnIntervalBelow1EmitsEveryFrame)
{
    for (int32_t interval : {0, -3}) {
        // Mode 4 keeps its sparkles for 98 updates, so after 5 updates the 5 x 2 spawned are still
        // there.
        tslCManaEmitter e = emitter_of(4, 4, 2, interval);
        for (int i = 0; i < 5; ++i)
            e.Update(0.0f, 0.0f);
        EXPECT_EQ(e.m_particles.size(), 10u) << interval;
    }
}

TEST_F(ManaEmitter, Mode0ShrinksTowardTheOriginAndGoesWithin1Pixel)
{
    tslCManaEmitter e = emitter_of(0, 0, 1, 1000);
    e.Update(0.0f, 0.0f);
    ASSERT_EQ(e.m_particles.size(), 1u);
    EXPECT_EQ(e.m_particles[0].brightness, 1.0f);
    // A known start replaces the random one, while the factors stay as drawn and are read back
    // below.
    e.m_particles[0].x = 100.0f;
    e.m_particles[0].y = 50.0f;
    float x = 100.0f;
    float y = 50.0f;
    const float kx = e.m_particles[0].kx;
    const float ky = e.m_particles[0].ky;
    int updates = 0;
    while (!e.m_particles.empty()) {
        // The bound ends the test if the sparkle never leaves the list.
        ASSERT_LT(++updates, 200);
        e.Update(0.0f, 0.0f);
        if (e.m_particles.empty()) {
            // Gone on the first update that brought both coordinates within 1 pixel.
            EXPECT_TRUE(std::fabs(x * kx) < 1.0f && std::fabs(y * ky) < 1.0f);
            // Even the fastest factor, 0.9, needs 44 updates to bring 100 below 1.
            EXPECT_GT(updates, 20);
            break;
        }
        const tslManaSparkle& p = e.m_particles[0];
        // Without impulses the ratio of two successive positions is the factor itself. The
        // vertical one is a product of two values from 0.9 up, hence the lower limit of 0.81.
        EXPECT_GE(p.x / x, 0.9f);
        EXPECT_LT(p.x / x, 0.98f);
        EXPECT_GE(p.y / y, 0.81f);
        EXPECT_LT(p.y / y, 0.96f);
        // A sparkle still in the list must be at least 1 pixel off on one axis, since removal
        // needs both to be near.
        EXPECT_FALSE(std::fabs(p.x) < 1.0f && std::fabs(p.y) < 1.0f);
        EXPECT_FLOAT_EQ(p.brightness, std::min(1.0f, std::hypot(p.x, p.y) / 60.0f));
        x = p.x;
        y = p.y;
    }
}

TEST_F(ManaEmitter, Mode4FadesAndGoesOnItsNinetyNinthUpdate)
{
    tslCManaEmitter e = emitter_of(4, 4, 1, 1000);
    // After 98 steps of 0.01 the brightness is about 0.02, or 5.1 of 255, above the limit of 4.
    // The next step leaves 0.01, or 2.55, and the sparkle goes.
    for (int update = 1; update <= 98; ++update) {
        e.Update(0.0f, 0.0f);
        ASSERT_EQ(e.m_particles.size(), 1u) << update;
    }
    const tslManaSparkle& p = e.m_particles[0];
    // A tolerance is needed because 98 float subtractions gather rounding error.
    EXPECT_NEAR(p.brightness, 0.02f, 1e-4f);
    EXPECT_GE(p.driftX, 1.0f);
    EXPECT_LE(p.driftX, 2.0f);
    EXPECT_LE(p.driftY, 0.0f);
    EXPECT_GE(p.driftY, -0.6f);
    e.Update(0.0f, 0.0f);
    EXPECT_TRUE(e.m_particles.empty());
}

TEST_F(ManaEmitter, Modes2_3And5ReachTheirTargetsAndGo)
{
    // Only mode 5 reads the point, so the other two pass zeros.
    const struct {
        int32_t mode, kind;
        float x, y;
    } cases[] = {{2, 2, 0.0f, 0.0f}, {3, 3, 0.0f, 0.0f}, {5, 5, 30.0f, -20.0f}};
    for (const auto& c : cases) {
        tslCManaEmitter e = emitter_of(c.mode, c.kind, 20, 1000);
        e.Update(c.x, c.y);
        ASSERT_EQ(e.m_particles.size(), 20u);
        const float w = static_cast<float>(e.m_rect.right - e.m_rect.left);
        const float h = static_cast<float>(e.m_rect.bottom - e.m_rect.top);
        for (const tslManaSparkle& p : e.m_particles) {
            // Mode 2 picks its target inside the rectangle of kind 2, so the limits are that
            // rectangle's sides.
            if (c.mode == 2) {
                EXPECT_GE(p.tx, 140.0f);
                EXPECT_LE(p.tx, 220.0f);
                EXPECT_GE(p.ty, -80.0f);
                EXPECT_LE(p.ty, 80.0f);
            } else {
                // On or inside the ellipse of the rectangle's size, around the centre offset.
                const float cx = c.mode == 3 ? e.m_centreX : 0.0f;
                // Both kinds used here are square, so this is the distance from the centre over
                // the full side; the extra 0.0001 allows for rounding.
                EXPECT_LE(std::hypot((p.tx - cx) / w, p.ty / h), 1.0001f);
            }
            EXPECT_GE(p.kx, 0.1f);
            EXPECT_LT(p.kx, 0.18f);
            EXPECT_GE(p.angle, 0.0f);
            // The limits lie just above 2 pi for the angle and pi / 10 for the spin.
            EXPECT_LT(p.angle, 6.2832f);
            EXPECT_GE(std::fabs(p.spin), 0.0f);
            EXPECT_LE(std::fabs(p.spin), 0.3142f);
        }
        // Starts at 1 for the update above. The slowest vertical share, 0.01, covers the longest
        // way of 120 pixels in under 500 updates, so the list empties before frame 1000 would emit
        // again.
        int updates = 1;
        while (!e.m_particles.empty() && updates < 2000) {
            e.Update(c.x, c.y);
            ++updates;
        }
        EXPECT_TRUE(e.m_particles.empty()) << c.mode;
    }
}

TEST_F(ManaEmitter, AModeSwitchKeepsTheLiveParticles)
{
    tslCManaEmitter e = emitter_of(4, 4, 3, 1000);
    e.Update(0.0f, 0.0f);
    e.Update(0.0f, 0.0f);
    // A copy, because the next Update changes the sparkles in place.
    const std::vector<tslManaSparkle> before = e.m_particles;
    e.m_mode = 2;
    e.Update(0.0f, 0.0f); // frame 2: no emission
    ASSERT_EQ(e.m_particles.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Now moved by mode 2's rule toward the targets mode 4 gave them.
        const tslManaSparkle& b = before[i];
        EXPECT_FLOAT_EQ(e.m_particles[i].x, b.x + b.vx + b.kx * (b.tx - b.x));
        // Mode 2 leaves the target where it is, whereas mode 4 would have let it drift.
        EXPECT_FLOAT_EQ(e.m_particles[i].tx, b.tx);
    }
}

TEST_F(ManaEmitter, PullsAndPushesFallWithDistanceFromAtLeast1)
{
    tslCManaEmitter e;
    tslManaSparkle p;
    p.x = 10.0f;
    p.y = 20.0f;
    // A pull toward a point half a pixel away counts the distance as 1: 4 x 0.5 as a spring,
    // 600 x 0.5 as an inverse square.
    bool seen[2] = {false, false};
    // The kind of pull is drawn anew in each call, so repeated tries let both appear.
    for (int i = 0; i < 40; ++i) {
        // A fresh copy each time, since impulses add up from call to call.
        e.m_particles = {p};
        e.PullToward(10.5f, 20.0f);
        const float vx = e.m_particles[0].vx;
        EXPECT_TRUE(vx == 2.0f || vx == 300.0f) << vx;
        seen[vx == 2.0f ? 0 : 1] = true;
        EXPECT_EQ(e.m_particles[0].vy, 0.0f);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
    // Exactly at the point: no pull, and no division by zero.
    e.m_particles = {p};
    e.PullToward(10.0f, 20.0f);
    EXPECT_EQ(e.m_particles[0].vx, 0.0f);
    EXPECT_EQ(e.m_particles[0].vy, 0.0f);
    // Far away the inverse square pull is 600 / d toward the point.
    e.m_particles = {p};
    // The pull changes only the impulse, so the distance stays 100 and each call adds 4 as a
    // spring or 600 / 100 = 6 otherwise. Comparing differences copes with the growing sum.
    for (int i = 0; i < 8; ++i) {
        const float vy0 = e.m_particles[0].vy;
        e.PullToward(10.0f, 120.0f);
        const float dv = e.m_particles[0].vy - vy0;
        EXPECT_TRUE(std::fabs(dv - 4.0f) < 1e-5f || std::fabs(dv - 6.0f) < 1e-5f) << dv;
    }

    e.m_particles = {p};
    // The distance of 0.5 counts as 1, so the push is 100 x 0.5 to the left.
    e.PushAwayInvSquare(10.5f, 20.0f);
    EXPECT_FLOAT_EQ(e.m_particles[0].vx, -50.0f);
    e.m_particles = {p};
    e.PushAwayInvSquare(10.0f, 0.0f); // 20 above: 100 x 20 / 400 downward
    EXPECT_FLOAT_EQ(e.m_particles[0].vy, 5.0f);
    EXPECT_EQ(e.m_particles[0].vx, 0.0f);
}

TEST_F(ManaEmitter, ScatterThrowsToThreeTimesTheDistanceAndSpawnsNoMore)
{
    // Kind 3 is used for its centre offset of 140; with an offset of 0 the test could not tell
    // whether Scatter takes it into account.
    tslCManaEmitter e = emitter_of(0, 3, 4, 1);
    for (int i = 0; i < 20; ++i)
        e.Update(0.0f, 0.0f);
    ASSERT_FALSE(e.m_particles.empty());
    const std::vector<tslManaSparkle> gathered = e.m_particles;
    e.Scatter();
    EXPECT_EQ(e.m_mode, 6);
    EXPECT_EQ(e.m_frame, 0);
    for (size_t i = 0; i < gathered.size(); ++i) {
        const tslManaSparkle& p = e.m_particles[i];
        // A sparkle at x = 40 gets the target (40 - 140) x 3 + 140 = -160.
        EXPECT_FLOAT_EQ(p.tx, (gathered[i].x - 140.0f) * 3.0f + 140.0f);
        EXPECT_FLOAT_EQ(p.ty, gathered[i].y * 3.0f);
        EXPECT_EQ(p.kx, 0.1f);
        EXPECT_EQ(p.ky, 0.1f);
    }
    // A tenth of the way each frame, no impulses; gone on arrival, nothing new.
    e.m_particles[0].vx = 50.0f;
    const tslManaSparkle first = e.m_particles[0];
    e.Update(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(e.m_particles[0].x, first.x + 0.1f * (first.tx - first.x));
    size_t size = e.m_particles.size();
    // The longest way is about 400 pixels, which a tenth per frame brings below 1 in under 60
    // updates.
    for (int i = 0; i < 300 && !e.m_particles.empty(); ++i) {
        e.Update(0.0f, 0.0f);
        // The interval is still 1, so a size that grew would mean that mode 6 had emitted.
        ASSERT_LE(e.m_particles.size(), size);
        size = e.m_particles.size();
    }
    EXPECT_TRUE(e.m_particles.empty());
}

TEST_F(ManaEmitter, DrawsVisibleSparklesInItsColourAndHidesThemAtAlpha001)
{
    tslCManaEmitter e = emitter_of(4, 4, 5, 1000);
    e.Update(0.0f, 0.0f);
    // The top byte, 0x12, differs from full opacity on purpose: were it used, the sparkles would
    // not come out at the opacity the cases expect.
    e.m_color = 0x1280FF40;
    // Whatever filtering the draw before left, the sparkles are sampled point by point.
    dev()->set_sampler_state(0, plat::samp::mag_filter, plat::tex_filter::linear);
    dev()->set_sampler_state(0, plat::samp::min_filter, plat::tex_filter::linear);
    qvideo_open_scene(g_qvideo);
    // Mode 5 draws two sprites for one sparkle, hence 10 calls for 5. After one update the
    // brightness is 0.99, so opacity 0.01 gives an alpha of 2, which is skipped, and 0.02 gives 5,
    // which is drawn.
    const struct {
        int32_t mode;
        float alpha;
        uint64_t draws;
    } cases[] = {{4, 1.0f, 5}, {5, 1.0f, 10}, {4, 0.01f, 0}, {4, 0.02f, 5}};
    for (const auto& c : cases) {
        // No Update runs in this loop, so the mode affects only how the same five sparkles are
        // drawn.
        e.m_mode = c.mode;
        e.m_alpha = c.alpha;
        const uint64_t before = qvideo_draw_calls();
        e.Draw();
        EXPECT_EQ(qvideo_draw_calls() - before, c.draws) << c.mode << " " << c.alpha;
    }
    qvideo_close_scene(g_qvideo);
    // Draw leaves its blend, specular and filter settings in place, so they can still be read
    // after the scene is closed.
    EXPECT_EQ(g_qvideo->m_blend, 3);
    EXPECT_EQ(g_specular, 0u);
    for (const auto state : {plat::samp::mag_filter, plat::samp::min_filter}) {
        uint32_t filter = 0;
        dev()->get_sampler_state(0, state, &filter);
        EXPECT_EQ(filter, plat::tex_filter::point) << static_cast<int>(state);
    }

    // An empty list returns before any draw call is made.
    tslCManaEmitter empty;
    const uint64_t before = qvideo_draw_calls();
    empty.Draw();
    EXPECT_EQ(qvideo_draw_calls(), before);
}

// Every mode in a cell of its own (4 x 2 cells of 160 x 240, drawn at half size), each emitter
// emitting 2 particles every frame for 40 frames; the seventh mode is mode 0 scattered.
TEST_F(ManaEmitter, ModesGolden)
{
    const uint32_t colors[] = {0xFFFFFFFF, 0xFFFF8080, 0xFF80FF80, 0xFF8080FF, 0xFFFFFF80, 0xFF80FFFF, 0xFFFF80FF};
    std::vector<tslCManaEmitter> emitters;
    for (int32_t mode = 0; mode <= 6; ++mode) {
        tslCManaEmitter e = emitter_of(mode == 6 ? 0 : mode, mode == 6 ? 0 : mode, 2, 1);
        e.m_color = colors[mode];
        for (int i = 0; i < 40; ++i) {
            // Scattering after 30 of the 40 updates leaves 10 for the sparkles to spread.
            if (mode == 6 && i == 30)
                e.Scatter();
            // The point matters only to mode 5; the others ignore it.
            e.Update(-40.0f, 20.0f);
        }
        emitters.push_back(e);
    }
    fill(0xFF000000);
    qvideo_open_scene(g_qvideo);
    qvideo_push_transform();
    qvideo_reset_screen();
    for (int32_t mode = 0; mode <= 6; ++mode) {
        g_world_stack->push();
        // Moves the origin to the middle of the cell: mode 5 falls in column 1 of row 1, at (240,
        // 360).
        qvideo_translate(static_cast<float>(80 + 160 * (mode % 4)), static_cast<float>(120 + 240 * (mode / 4)), 0.0f);
        qvideo_scale(0.5f, 0.5f, 1.0f);
        emitters[static_cast<size_t>(mode)].Draw();
        qvideo_pop_world();
    }
    qvideo_pop_transform();
    qvideo_close_scene(g_qvideo);
    // The picture depends on the sequence of random draws, so adding or reordering draws in Emit
    // changes it.
    gfx_test::expect_golden(target(), "mana_emitter_modes.png");
}

} // namespace

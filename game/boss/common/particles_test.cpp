// The boss particle streams: how long the puffs live (with and without a fade-out), an empty
// stream, and two streams of different tilts against their golden image.
#include <gtest/gtest.h>

#include "engine/gfx/render_state.h"
#include "game/boss/common/boss_fx_test_support.h"
#include "game/boss/common/particles.h"

namespace {

using Particles = boss_fx_test::BossFxScene;

// Steps until the stream is empty: the step that removed the last puff (0 if it never empties
// within the limit).
int32_t steps_until_empty(tslParticleStream* a_stream, int32_t a_limit = 400)
{
    for (int32_t i = 1; i <= a_limit; ++i) {
        tslParticles_Step(a_stream);
        if (a_stream->m_particles.empty())
            return i;
    }
    return 0;
}

TEST_F(Particles, APuffLeavesOnTheStepAfterItsTravelAndFadeHaveLanded)
{
    struct Case {
        void (*add)(tslParticleStream*);
        int32_t removedOn;
    };
    for (const Case& c :
         {Case{tslParticles_AddIzuminus, 182}, Case{tslParticles_AddFolmyne, 182}, Case{tslParticles_AddFolpam, 182},
          Case{tslParticles_AddStellarClocks, 182}, Case{tslParticles_AddFolmyneBurst, 32}}) {
        tslParticleStream stream;
        c.add(&stream);
        for (int32_t i = 1; i < c.removedOn; ++i)
            tslParticles_Step(&stream);
        ASSERT_EQ(stream.m_particles.size(), 1u) << c.removedOn;
        const tslParticle& puff = stream.m_particles[0];
        EXPECT_EQ(puff.m_alpha.m_current, 0);
        EXPECT_EQ(puff.m_travel.m_current, puff.m_travel.m_target);
        tslParticles_Step(&stream);
        EXPECT_TRUE(stream.m_particles.empty()) << c.removedOn;
    }
}

TEST_F(Particles, AFadedPuffStaysUntilItsTravelEnds)
{
    tslParticleStream stream;
    tslParticles_AddFolmyne(&stream);
    for (int32_t i = 0; i < 10; ++i)
        tslParticles_Step(&stream);
    const int32_t before = stream.m_particles[0].m_alpha.m_current;
    tslParticles_FadeOutAll(&stream);
    const QTweenI& alpha = stream.m_particles[0].m_alpha;
    EXPECT_EQ(alpha.m_start, before);
    EXPECT_EQ(alpha.m_frames_left, 20);
    for (int32_t i = 0; i < 20; ++i)
        tslParticles_Step(&stream);
    EXPECT_EQ(stream.m_particles[0].m_alpha.m_current, 0);
    EXPECT_EQ(steps_until_empty(&stream), 172 - 20);
}

TEST_F(Particles, AnEmptyStreamDoesNothing)
{
    tslParticleStream stream;
    tslParticles_Step(&stream);
    tslParticles_FadeOutAll(&stream);
    EXPECT_EQ(draws_of([&] { tslParticles_Draw(&stream); }), 0u);
}

// Puffs of every age along each stream, so the axis shows.
void fill_stream(tslParticleStream* a_stream)
{
    for (int32_t i = 0; i < 6; ++i) {
        tslParticles_AddStellarClocks(a_stream);
        for (int32_t k = 0; k < 25; ++k)
            tslParticles_Step(a_stream);
    }
    tslParticles_AddFolmyneBurst(a_stream);
    for (int32_t k = 0; k < 12; ++k)
        tslParticles_Step(a_stream);
}

TEST_F(Particles, StreamsOfTwoTiltsMatchTheirGoldenImage)
{
    tslParticleStream steep;
    steep.m_tilt = 80;
    tslParticleStream shallow;
    shallow.m_tilt = 75;
    // Large enough to see each puff's own tilt.
    shallow.m_scale = 3.0f;
    steep.m_scale = 3.0f;
    fill_stream(&steep);
    fill_stream(&shallow);
    ASSERT_EQ(steep.m_particles.size(), shallow.m_particles.size());
    for (auto [stream, x] : {std::pair{&shallow, 200.0f}, std::pair{&steep, 440.0f}}) {
        g_world_stack->push();
        qvideo_translate(x, 240.0f, 0.0f);
        EXPECT_EQ(draws_of([&] { tslParticles_Draw(stream); }), stream->m_particles.size());
        qvideo_pop_world();
    }
    gfx_test::expect_golden(target(), "boss_particle_streams.png");
}

} // namespace

// The stage's mana density (its level, increment and timed offset) and taking mana from a
// player's store.
#include <gtest/gtest.h>

#include "game/stage/mana.h"

namespace {

class ManaDensity : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        g_manaDensity = 0.0f;
        g_manaDensityInc = 0.0f;
        g_manaDensityEffect = QTweenF{};
    }
};

// A map starting at 150 %: stored as given, read as full, clamped by the first step.
TEST_F(ManaDensity, LevelAboveFullReadsFullAndTheStepClampsIt)
{
    const float levels[] = {1.5f, 2.0f};
    for (float level : levels) {
        tslManaDensity_SetLevel(level);
        EXPECT_EQ(g_manaDensity, level);
        EXPECT_EQ(tslManaDensity_Get(), 1.0f);
        tslManaDensity_Step();
        EXPECT_EQ(g_manaDensity, 1.0f);
    }
    tslManaDensity_SetLevel(-0.5f);
    EXPECT_EQ(g_manaDensity, 0.0f);
}

TEST_F(ManaDensity, DefaultIncrementDrainsAFullDensityInTenThousandSteps)
{
    tslManaDensity_SetLevel(1.0f);
    g_manaDensityInc = -0.01f * 0.01f; // the map's default "mana_inc_percent" of -0.01
    for (int i = 0; i < 9999; ++i)
        tslManaDensity_Step();
    EXPECT_GT(tslManaDensity_Get(), 0.0f);
    tslManaDensity_Step();
    EXPECT_EQ(tslManaDensity_Get(), 0.0f);
    tslManaDensity_Step();
    EXPECT_EQ(g_manaDensity, 0.0f);
}

// The offset is not clamped itself; only the sum is, when it is read.
TEST_F(ManaDensity, EffectDipsTheReadDensityAndComesBack)
{
    tslManaDensity_SetLevel(0.1f);
    tslManaDensity_StartEffect(-0.2f, 0.0f, 120);
    EXPECT_EQ(tslManaDensity_Get(), 0.0f);
    for (int i = 0; i < 60; ++i)
        tslManaDensity_Step();
    EXPECT_FLOAT_EQ(g_manaDensityEffect.m_current, -0.1f);
    EXPECT_EQ(tslManaDensity_Get(), 0.0f);
    for (int i = 0; i < 60; ++i)
        tslManaDensity_Step();
    EXPECT_FLOAT_EQ(tslManaDensity_Get(), 0.1f);
    EXPECT_EQ(g_manaDensity, 0.1f); // the level itself never moved

    // Without frames the offset is its target at once.
    tslManaDensity_StartEffect(-0.2f, -0.05f, 0);
    EXPECT_FLOAT_EQ(tslManaDensity_Get(), 0.05f);
}

TEST(ManaStore, ConsumingTheLastOfItEmptiesTheStore)
{
    const struct {
        int32_t cost;
        int32_t amount;
        int32_t wait;
        bool emptied;
    } cases[] = {
        {49, 1, 12, false}, // one left: the short delay
        {50, 0, 90, true},  // exactly all: emptied, the long delay
        {80, 0, 90, true},  // more than there is
    };
    for (const auto& c : cases) {
        tslManaMeter meter;
        meter.amount = 50;
        meter.maximum = 100;
        meter.waitAfterUse = 12;
        meter.waitAfterEmpty = 90;
        tslMana_Consume(&meter, c.cost);
        EXPECT_EQ(meter.amount, c.amount) << c.cost;
        EXPECT_EQ(meter.recoveryWait, c.wait) << c.cost;
        EXPECT_EQ(meter.emptied, c.emptied) << c.cost;
    }
}

} // namespace

#include <gtest/gtest.h>

#include "game/hud/effects.h"

namespace {

TEST(Eff2, RunsItsLifeWithLinearScaleAndAlpha)
{
    struct Case {
        int32_t frames;
        std::vector<int32_t> alphas; // after each Step while alive
    };
    for (const Case& c : {Case{0, {}}, Case{3, {170, 85, 0}}}) {
        SCOPED_TRACE(c.frames);
        tslCEff2* e = tslEff2_Create(c.frames, 255, 5.0f, 6.0f, 0, 0.4f, 1.0f, 1.5f, 0.5f, 6, -1);
        EXPECT_EQ(e->m_type, 36);
        EXPECT_EQ(e->m_collGroup, 7);
        EXPECT_EQ(e->m_updateGroup, 1);
        EXPECT_EQ(e->m_drawLayer, 21);
        EXPECT_TRUE(e->m_flags & TSL_CHARA_MAP_BOUND);
        EXPECT_EQ(e->GetAlpha(), c.frames < 1 ? 0 : 255);
        EXPECT_FLOAT_EQ(e->m_scale.m_current, c.frames < 1 ? 1.0f : 0.4f);
        for (int32_t alpha : c.alphas) {
            e->Step();
            EXPECT_FALSE(e->m_flags & TSL_CHARA_KILLED);
            EXPECT_EQ(e->GetAlpha(), alpha);
        }
        e->Step();
        EXPECT_TRUE(e->m_flags & TSL_CHARA_KILLED);
        e->release();
    }
}

} // namespace

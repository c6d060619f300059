// Matsurika's attack objects as pictures, compared exactly with tests/golden: the lightning flash
// in mid-sweep, two mushroom bursts (one facing right on its first frame, one facing left on its
// last) and a water pillar whose ring is spreading.
#include <gtest/gtest.h>

#include "engine/gfx/gfx_test_support.h"
#include "game/boss/matsurika/matsurika_objects.h"
#include "game/boss/matsurika/matsurika_objects_test_support.h"
#include "game/hud/effects_support.h"

namespace {

constexpr uint32_t kBackground = 0xFF182028;

class MatsurikaObjectsGolden : public matsurika_objects_test::ObjectScene {
protected:
    void SetUp() override
    {
        ObjectScene::SetUp();
        fill(kBackground);
    }
    // Steps a_steps times, then draws in white at the object's position.
    static void StepAndDraw(tslCChara* a_chara, int32_t a_steps)
    {
        for (int32_t i = 0; i < a_steps; ++i)
            a_chara->Step();
        tslEffect_SetWhite(255);
        DrawAt(a_chara);
        a_chara->release();
    }
};

TEST_F(MatsurikaObjectsGolden, LightningFlashInMidSweep)
{
    StepAndDraw(new CMyLightning(320.0f, 120.0f, -60.0f, 45.0f), 3);
    gfx_test::expect_golden(target(), "matsurika_lightning_flash.png");
}

TEST_F(MatsurikaObjectsGolden, MushroomsFirstAndLastFrameBothWays)
{
    StepAndDraw(new CMushroom(180.0f, matsurika_objects_test::kFloorY, 2.0f), 0);
    StepAndDraw(new CMushroom(460.0f, matsurika_objects_test::kFloorY, -2.0f), 5);
    gfx_test::expect_golden(target(), "matsurika_mushrooms.png");
}

TEST_F(MatsurikaObjectsGolden, WaterPillarSpreading)
{
    StepAndDraw(new CBashaanChara(320.0f, matsurika_objects_test::kFloorY), 20);
    gfx_test::expect_golden(target(), "matsurika_water_pillar.png");
}

} // namespace

/*
 * Checks the generators' trigger test and start point with tables of cases under a fixed camera.
 * Each case builds a bare character, moves the fixture's player and compares the result, with
 * values chosen on a limit and just beyond it.
 */
#include <gtest/gtest.h>

#include "game/core/chara.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/generator.h"

namespace {

using namespace enemy_test;

// The camera stands at (1000.75, 240.5): the view is (680, 0)-(1320, 480), its left edge the
// camera's x - 320 truncated.
constexpr float kCamX = 1000.75f;
// 240.5 - 240 leaves 0.5, which truncates to a top edge of 0; hence y = 0 counts as on screen
// below and y = -0.5 does not.
constexpr float kCamY = 240.5f;

class Generator : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        m_world->m_stage.SetCamera(kCamX, kCamY);
    }
};

struct TriggerCase {
    const char* name;
    int32_t trigger;
    QVec2 generator;
    float playerX;
    bool triggered;
};

// 0x1000 wants the player strictly nearer than 60 pixels across, whatever the height; 0x2000 the
// generator in the view less 30 pixels at its sides, its top and bottom edges included.
TEST_F(Generator, TriggerByTheTriggerBits)
{
    // The side margins come from the view: 680 + 30 = 710 and 1320 - 30 = 1290 still trigger, half
    // a pixel further out does not. 0x3000 holds both trigger bits but fails, because the value is
    // compared whole and not bit by bit.
    const TriggerCase cases[] = {
        {"at once", 0, {5000.0f, 5000.0f}, 0.0f, true},
        {"near 59 left", 0x1000, {900.0f, 100.0f}, 841.0f, true},
        {"near 59 right", 0x1000, {900.0f, 100.0f}, 959.0f, true},
        {"near 60", 0x1000, {900.0f, 100.0f}, 960.0f, false},
        {"near 60 left", 0x1000, {900.0f, 100.0f}, 840.0f, false},
        {"near far below", 0x1000, {900.0f, -3000.0f}, 900.0f, true},
        {"screen top edge", 0x2000, {1000.0f, 0.0f}, 0.0f, true},
        {"screen bottom edge", 0x2000, {1000.0f, 480.0f}, 0.0f, true},
        {"screen above", 0x2000, {1000.0f, -0.5f}, 0.0f, false},
        {"screen below", 0x2000, {1000.0f, 480.5f}, 0.0f, false},
        {"screen left margin", 0x2000, {710.0f, 240.0f}, 0.0f, true},
        {"screen in left margin", 0x2000, {709.5f, 240.0f}, 0.0f, false},
        {"screen right margin", 0x2000, {1290.0f, 240.0f}, 0.0f, true},
        {"screen in right margin", 0x2000, {1290.5f, 240.0f}, 0.0f, false},
        {"0x3000 never", 0x3000, {1000.0f, 240.0f}, 1000.0f, false},
        {"0x4000 never", 0x4000, {1000.0f, 240.0f}, 1000.0f, false},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        tslCChara generator;
        generator.m_pos = c.generator;
        m_player->m_pos = {c.playerX, 400.0f};
        EXPECT_EQ(tslGenerator_IsTriggered(&generator, c.trigger), c.triggered);
    }
    // Cleared after the loop, since the 0x1000 cases above need a player to measure against.
    g_player = nullptr;
    tslCChara generator;
    generator.m_pos = {900.0f, 100.0f};
    EXPECT_FALSE(tslGenerator_IsTriggered(&generator, 0x1000)) << "no player comes near";
}

struct StartCase {
    const char* name;
    int32_t flags;
    float playerX;
    QVec2 start;
    int32_t facing;
};

// The enter-type bits pick the start point; the other bits of the flags do not matter.
TEST_F(Generator, StartPointAndFacingByTheEnterType)
{
    // Only the 0xF00 nibble counts: 0x10F1 leaves 0, in place, and 0x31F1 leaves 0x100, from the
    // left. The view's left edge is 680, so the side starts are 680 - 80 = 600 and 680 + 720 =
    // 1400.
    const StartCase cases[] = {
        {"in place, player ahead", 0x0000, 950.0f, {900.0f, 123.0f}, 1},
        {"in place, player level", 0x10F1, 900.0f, {900.0f, 123.0f}, 1},
        {"in place, player behind", 0x2000, 899.5f, {900.0f, 123.0f}, -1},
        {"from the left", 0x0100, 200.0f, {600.0f, 123.0f}, 1},
        {"from the left, other bits", 0x31F1, 2000.0f, {600.0f, 123.0f}, 1},
        {"from the right", 0x0200, 2000.0f, {1400.0f, 123.0f}, -1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        tslCChara generator;
        generator.m_pos = {900.0f, 123.0f};
        // Starts turned the wrong way, so the facing check passes only if the routine really set
        // it.
        generator.m_facing = -c.facing;
        m_player->m_pos = {c.playerX, 400.0f};
        const QVec2 start = tslGenerator_GetStartPoint(&generator, c.flags);
        EXPECT_EQ(start.x, c.start.x);
        EXPECT_EQ(start.y, c.start.y);
        EXPECT_EQ(generator.m_facing, c.facing);
    }
}

} // namespace

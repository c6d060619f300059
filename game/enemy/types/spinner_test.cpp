#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "game/enemy/types/spinner.h"
#include "game/enemy/types/types_test_support.h"

namespace {

using namespace enemy_test;

// A ring with a notch on its left, in grey index 200, on a 32 x 32 page.
hud_test::PageArt spinner_page(int a_notch)
{
    return {32, 32, [a_notch](int x, int y) -> uint8_t {
                const int dx = x - 16;
                const int dy = y - 16;
                const int r2 = dx * dx + dy * dy;
                if (r2 > 15 * 15 || r2 < 6 * 6)
                    return 0;
                return (dx < -8 && dy > a_notch - 3 && dy < a_notch + 3) ? 0 : 200;
            }};
}

class Spinner : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write({text("enemy_spinner.luabin", "hp = 4\nattack_point = 3\nattack_attr = 0\nscore = 300\n"
                                            "damage_back_pow0 = 4\ndamage_back_pow1 = 8\ndamage_back_time = 5\n"
                                            "damage_restore_time = 6\ndamage_restore_time_byslash = 9\n"
                                            "mana_density_gain = 0.25\ntrigger_xdist = 0\ntrigger_ydist = 0\n"),
               {"spinner_a.edgex", hud_test::edge_file({spinner_page(-4), spinner_page(0), spinner_page(4)}), false}});
        tslGameFlags[35] = 0;
    }
    CSpinner* Make(float a_x, float a_y, int32_t a_color = 0)
    {
        return m_world->Join(static_cast<CSpinner*>(CSpinner_Create(a_x, a_y, a_color)));
    }
};

// A spinner 199 pixels from the player shows itself, one 200 away stays hidden, harmless, off the
// radar and undrawn, though its attack box is on.
TEST_F(Spinner, RevealsItselfOnlyWithinTwoHundredPixels)
{
    const struct {
        float dx;
        bool revealed;
    } cases[] = {{199.0f, true}, {-199.0f, true}, {200.0f, false}, {-200.0f, false}};
    for (const auto& c : cases) {
        CSpinner* spinner = Make(300.0f, 150.0f);
        // Its first active step sees where its bob has carried it.
        Frames(2);
        m_player->m_pos.x = spinner->m_pos.x - c.dx;
        Frames(1);
        EXPECT_EQ(spinner->m_state, TSL_ENEMY_ACTIVE) << c.dx;
        EXPECT_EQ(spinner->m_phase != CSpinner::kHidden, c.revealed) << c.dx;
        EXPECT_EQ((spinner->m_flags & TSL_CHARA_DAMAGEABLE) != 0, c.revealed) << c.dx;
        EXPECT_EQ((spinner->m_flags & TSL_CHARA_RADAR_DOT) != 0, c.revealed) << c.dx;
        EXPECT_EQ((spinner->m_flags & TSL_ENEMY_DROPS_ITEMS) != 0, c.revealed) << c.dx;
        EXPECT_EQ(spinner->GetParam(10), c.revealed ? 1.0f : 0.0f) << c.dx;
        EXPECT_EQ(spinner->GetBox(nullptr, TSL_BOX_ATTACK, 0), 1) << c.dx;
        EXPECT_EQ(spinner->GetBox(nullptr, TSL_BOX_BODY, 0), 0) << c.dx;
        spinner->Kill();
        Frames(1);
    }
}

TEST_F(Spinner, AHiddenSpinnerDrawsNothing)
{
    Make(400.0f, 240.0f);
    Frames(5);
    DrawEnemyLayer();
    for (int y = 180; y < 300; ++y)
        for (int x = 340; x < 460; ++x)
            ASSERT_EQ(pixel(x, y), kBackground) << x << "," << y;
}

// Revealed, it sinks to 200 pixels above the player and then bobs around that height.
TEST_F(Spinner, DescendsToHoverAboveThePlayer)
{
    CSpinner* spinner = Make(150.0f, 20.0f);
    Frames(3);
    ASSERT_EQ(spinner->m_phase, CSpinner::kDescending);
    int frames = 0;
    while (spinner->m_phase == CSpinner::kDescending && frames < 400) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(spinner->m_phase, CSpinner::kHovering);
    EXPECT_LE(std::fabs(spinner->m_base.y - 200.0f), 10.0f);
    float low = 1e9f;
    float high = -1e9f;
    for (int i = 0; i < 720; ++i) {
        Frames(1);
        low = std::min(low, spinner->m_base.y);
        high = std::max(high, spinner->m_base.y);
    }
    EXPECT_GT(low, 155.0f);
    EXPECT_LT(high, 245.0f);
    EXPECT_GT(high - low, 30.0f);
}

// While its damage blink shows it is drawn white all over; once the blink is out, in its colours.
TEST_F(Spinner, DrawnWhiteWhileItsBlinkShows)
{
    CSpinner* spinner = Make(150.0f, 200.0f);
    Frames(60); // revealed and faded in
    ASSERT_NE(spinner->m_phase, CSpinner::kHidden);
    for (const int32_t alpha : {1, 0}) {
        SCOPED_TRACE(alpha);
        spinner->m_damageBlink = std::make_unique<tslDamageBlink>();
        spinner->m_damageBlink->alpha = alpha;
        DrawEnemyLayer();
        int white = 0;
        int drawn = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                white += pixel(x, y) == 0xFFFFFFFFu ? 1 : 0;
                drawn += pixel(x, y) != kBackground ? 1 : 0;
            }
        EXPECT_GT(drawn, 500);
        if (alpha > 0) {
            EXPECT_GT(white, drawn * 9 / 10); // all but the blended rim
        } else {
            EXPECT_EQ(white, 0);
        }
    }
}

// Its defeat credits the file's score, not the 100 of parameter 14, and asks the item script.
TEST_F(Spinner, ADefeatCreditsTheFilesScore)
{
    CSpinner* spinner = Make(150.0f, 200.0f);
    Frames(3);
    EXPECT_EQ(spinner->GetParam(14), 100.0f);
    tslHitRecord hit = HitFromLeft(1, 0x1);
    spinner->OnDamaged(&hit);
    EXPECT_EQ(tslGameFlags[35], 300);
    EXPECT_EQ(tslEnemyCounts.defeated, 1);
    EXPECT_EQ(Drops(), 1);
    Frames(1);
    EXPECT_FALSE(Active(spinner));
}

#ifdef TSL_GOLDEN_DIR

// From the left: spinners about 3, 13 and 33 frames after the player came near each (the fade
// takes 30), all hovering at 200 pixels above the player.
TEST_F(Spinner, FadesInOverThirtyFrames)
{
    // 240 pixels apart, so that their bob (20 pixels either way) keeps each out of the others' reach.
    Make(80.0f, 200.0f);
    Make(320.0f, 200.0f);
    Make(560.0f, 200.0f);
    const struct {
        float playerX;
        int frames;
    } steps[] = {{560.0f, 23}, {320.0f, 10}, {80.0f, 3}};
    for (const auto& step : steps) {
        m_player->m_pos.x = step.playerX;
        Frames(step.frames);
    }
    DrawEnemyLayer();
    gfx_test::expect_golden(target(), "spinner_fade.png");
}

#endif

} // namespace

// A scripted run of the basic player drawn through the software device: the generated figure at
// twice its size, standing, running, in the air, turned round (mirrored) and glowing on an item
// stand, each drawn at its own place on one picture compared with its golden image.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/video.h"
#include "game/player/action_codes.h"
#include "game/player/basic_player.h"
#include "game/player/player_test_support.h"

namespace {

// Drawing the figure as its animation says its artwork looks: unmirrored when the player faces
// that way, mirrored when it faces the other. Artwork said to look left is mirrored for a player
// facing right and drawn as it is for one facing left.
class PlayerMirror : public player_test::PlayerVideoFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerVideoFixture::SetUp();
        qvideo_set_screen(640, 480);
    }
};

TEST_F(PlayerMirror, TheFigureIsMirroredWhenItFacesAwayFromItsArtwork)
{
    WriteKit();
    SetMap({{-500, 400, 1500, 400}});
    auto* player = new tslCBasicPlayer(0);
    g_player = player;
    player->m_pos = {200.0f, 400.0f};
    player->SetAction(ACT_STAND);
    ASSERT_TRUE(player->m_aniPlay && player->m_aniPlay->m_ani);
    QAni* ani = player->m_aniPlay->m_ani;
    const int32_t artwork = ani->m_facing;
    auto picture = [&](int32_t a_artwork, int32_t a_facing) {
        ani->m_facing = a_artwork;
        player->SetDirection(a_facing);
        fill(0xFF000000);
        g_world_stack->push();
        qvideo_translate(320.0f, 440.0f, 0.0f);
        player->Draw();
        qvideo_pop_world();
        std::vector<uint32_t> out;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                out.push_back(pixel(x, y));
        return out;
    };
    const std::vector<uint32_t> asDrawn = picture(1, 1);
    const std::vector<uint32_t> mirrored = picture(1, -1);
    ASSERT_NE(asDrawn, mirrored) << "the figure looks the same both ways";
    EXPECT_TRUE(picture(-1, 1) == mirrored) << "artwork looking left, facing right";
    EXPECT_TRUE(picture(-1, -1) == asDrawn) << "artwork looking left, facing left";
    ani->m_facing = artwork;
    g_player = nullptr;
    player->release();
}

#ifdef TSL_GOLDEN_DIR

class PlayerGolden : public player_test::PlayerVideoFixture {
protected:
    void SetUp() override
    {
        player_test::PlayerVideoFixture::SetUp();
        qvideo_set_screen(640, 480);
    }

    // Draws the player with its feet at (a_x, 440), raised by its height above the floor at y 400.
    void DrawAt(tslCPlayer* a_player, float a_x)
    {
        g_world_stack->push();
        qvideo_translate(a_x, 440.0f + a_player->m_pos.y - 400.0f, 0.0f);
        a_player->Draw();
        qvideo_pop_world();
    }
};

struct Span {
    int frames;
    int x, y;
    bool b;
    bool capture; // the last frame of the span is drawn
};

TEST_F(PlayerGolden, ScriptedRunFramesMatchGolden)
{
    WriteKit();
    SetMap({{-500, 400, 1500, 400}});
    auto* player = new tslCBasicPlayer(0);
    g_player = player;
    player->m_pos = {200.0f, 400.0f};
    player->SetDirection(1);
    player->SetAction(ACT_STAND);

    // The stand glow pulses with a counter that every glowing draw advances: glowing draws
    // (cleared away again) bring it to the draw after the pulse's peak (a rise, then the first
    // fall), so that the glow drawn at the end is always the same one.
    player->m_standRecovery = 1;
    auto red_at_chest = [&] {
        fill(0xFF000000);
        DrawAt(player, 320.0f);
        return pixel(320, 440 - 100) >> 16 & 0xFF;
    };
    uint32_t last = red_at_chest();
    bool rose = false;
    bool fell = false;
    for (int i = 0; i < 130 && !fell; ++i) {
        const uint32_t red = red_at_chest();
        fell = rose && red < last;
        rose = rose || red > last;
        last = red;
    }
    ASSERT_TRUE(fell) << "the glow never pulsed";
    player->m_standRecovery = 0;

    fill(0xFF203040);
    // Stand, run right, jump running with the button held, turn and run left, stop.
    const Span script[] = {
        {2, 0, 0, false, true},   {10, 1, 0, false, true},  {1, 1, 0, true, false}, {5, 1, 0, true, true},
        {12, 1, 0, false, false}, {30, -1, 0, false, true}, {20, 0, 0, false, false},
    };
    std::vector<int32_t> actions;
    float slot = 60.0f;
    for (const Span& span : script) {
        for (int i = 0; i < span.frames; ++i) {
            SetKeys(span.x, span.y, false, span.b, false, player->m_facing);
            Frame(player);
        }
        if (span.capture) {
            actions.push_back(player->GetAction());
            DrawAt(player, slot);
            slot += 100.0f;
        }
    }
    // Standing still on the item stand: the glow.
    player->m_standRecovery = 1;
    DrawAt(player, slot);
    player->m_standRecovery = 0;
    g_specular = 0;

    EXPECT_EQ(actions, (std::vector<int32_t>{ACT_STAND, ACT_RUN_LOOP, ACT_FRONTJUMP_UP, ACT_RUN_LOOP}))
        << std::hex << actions[0] << " " << actions[1] << " " << actions[2] << " " << actions[3];
    EXPECT_EQ(player->m_facing, -1);
    gfx_test::expect_golden(target(), "player_scripted_run.png");
    g_player = nullptr;
    player->release();
}

#endif

} // namespace

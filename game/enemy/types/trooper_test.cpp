#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/anim/tween.h"
#include "engine/gfx/video.h"
#include "game/core/game_flags.h"
#include "game/core/screen_draw.h"
#include "game/core/rand_test_support.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/chalazi.h"
#include "game/enemy/types/scripted_test_support.h"
#include "game/enemy/types/trooper.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/player/action_codes.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_step.h"

namespace {

using namespace scripted_test;

constexpr int32_t kShieldCommand = 0x800042;

// A player shot: type 3 on the player's side, full power or not (parameter 100), counting the
// walls it met.
class PlayerShot : public BoxChara {
public:
    explicit PlayerShot(bool a_full)
        : BoxChara(1),
          full(a_full)
    {
        m_type = 3;
        m_vel = {8.0f, 0.0f};
    }
    float GetParam(int32_t a_id) override { return a_id == 100 && full ? 1.0f : tslCChara::GetParam(a_id); }
    void OnTerrainCollision(const QMapLine*, int32_t) override { ++walls; }

    bool full;
    int32_t walls = 0;
};

class Trooper : public ScriptedEnemyTest {
protected:
    CTrooper* Make(float a_x, float a_y, int32_t a_flags, int32_t a_actionType = 0)
    {
        return m_world->Join(static_cast<CTrooper*>(CTrooper_Create(a_actionType, a_x, a_y, a_flags)));
    }
    // A Trooper that has entered in place and stands under its script.
    CTrooper* Standing(float a_x, int32_t a_flags)
    {
        CTrooper* trooper = Make(a_x, 400.0f, a_flags);
        Frames(2);
        EXPECT_EQ(trooper->m_state, 10);
        return trooper;
    }
    // The shot meeting the raised shield; true when the Trooper handled it.
    static bool Block(CTrooper* a_trooper, PlayerShot* a_shot)
    {
        tslContactRecord contact;
        contact.selfCode = 3;
        contact.otherCode = 0;
        a_trooper->GetBox(&contact.selfBox, TSL_BOX_SENSOR, 0);
        a_trooper->TransformRect(&contact.selfBox, 2);
        bool retire = false;
        bool stop = false;
        a_trooper->OnContact(a_shot, &contact, &retire, &stop);
        return retire && stop;
    }
    int32_t Score() const { return tslGameFlags[35]; }
    // The bounds (inclusive) of what draw layer 14 paints over a plain background; right -1 when
    // it paints nothing.
    QRect DrawnBounds()
    {
        constexpr uint32_t kBackground = 0xFF203040;
        fill(kBackground);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(14, 14);
        qvideo_close_scene(g_qvideo);
        QRect r{640, 480, -1, -1};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) != kBackground) {
                    r.left = std::min(r.left, x);
                    r.right = std::max(r.right, x);
                    r.top = std::min(r.top, y);
                    r.bottom = std::max(r.bottom, y);
                }
        return r;
    }
};

// Raised shields stand ten ordinary shots or one full-power shot; types 1 and 2 stop the shot as
// a wall, type 3 sends it back upwards. Each blocked shot pushes the Trooper the way the shot
// then heads; the break leaves a flash and ten sparks at the shield's centre. Type 3's edge is an
// attack box while it is raised.
TEST_F(Trooper, ShieldsBreakAtTheTenthShotOrOneFullPowerShot)
{
    struct Case {
        int32_t type;
        bool full;
        int32_t shots;
        QVec2 centre; // of the shield of a Trooper at (300, 400) facing left
    };
    for (const Case c : {Case{1, false, 10, {265.0f, 285.0f}}, Case{2, false, 10, {245.0f, 330.0f}},
                         Case{3, false, 10, {240.0f, 310.0f}}, Case{1, true, 1, {265.0f, 285.0f}},
                         Case{3, true, 1, {240.0f, 310.0f}}}) {
        SCOPED_TRACE(c.type * 10 + (c.full ? 1 : 0));
        CTrooper* trooper = Standing(300.0f, c.type | 0x100);
        ASSERT_EQ(trooper->m_shieldMode, 2);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_ATTACK, 1), c.type == 3 ? 1 : 0);
        const auto at_centre = [&] {
            int32_t n = 0;
            for (CHitEffect* flash : Queued<CHitEffect>())
                n += flash->m_pos.x == c.centre.x && flash->m_pos.y == c.centre.y ? 1 : 0;
            return n;
        };
        int32_t blocked = 0;
        while (trooper->m_shieldMode == 2 && blocked < 20) {
            EXPECT_EQ(at_centre(), 0);
            auto* shot = new PlayerShot(c.full);
            shot->m_pos = {c.centre.x - 30.0f, c.centre.y};
            shot->m_facing = 1;
            EXPECT_TRUE(Block(trooper, shot));
            ++blocked;
            EXPECT_EQ(shot->walls, c.type == 3 ? 0 : 1);
            if (c.type == 3) {
                EXPECT_LT(shot->m_vel.y, 0.0f);
                EXPECT_LT(shot->m_vel.x, 0.0f);
            }
            EXPECT_EQ(trooper->m_state, 17);
            EXPECT_TRUE(trooper->IsKnockedBack());
            // Pushed the shot's way; a reflected shot has turned back first.
            EXPECT_FLOAT_EQ(trooper->m_knockX.m_current, c.type == 3 ? -4.0f : 4.0f);
            shot->release();
        }
        EXPECT_EQ(blocked, c.shots);
        EXPECT_EQ(trooper->m_shieldMode, 0);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_SENSOR, 0), 0);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_ATTACK, 1), 0);
        EXPECT_EQ(at_centre(), 1);
        EXPECT_EQ(Queued<CSpark>().size(), 10u);
        trooper->Kill();
        Frames(1);
    }
}

// Of colour 0, once it has entered and while it is in view, it throws a Chalazi from its point 0
// when its frame counter is 20, 180, 200, 360, 380 ...: thrown (flags 0x40) up and forward,
// -30 degrees facing left and -150 degrees facing right. A Trooper of the other colour throws none.
TEST_F(Trooper, ThrowsTwoChalazisEvery180Frames)
{
    struct Case {
        int32_t colour;
        int32_t facing; // turned to after its entry
        float degrees;
        std::vector<int32_t> throws;
    };
    const Case cases[] = {
        {0, -1, -30.0f, {20, 180, 200, 360, 380}},
        {0, 1, -150.0f, {20, 180, 200, 360, 380}},
        {0x100000, -1, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour + c.facing);
        CTrooper* trooper = Make(300.0f, 400.0f, c.colour);
        // By id: a new Chalazi can be given the address of one killed before.
        std::set<int32_t> seen;
        std::vector<int32_t> throws;
        for (int32_t frame = 0; frame < 400; ++frame) {
            Frames(1);
            if (frame == 3) {
                ASSERT_EQ(trooper->m_state, 10);
                trooper->SetDirection(c.facing);
            }
            for (CChalazi* chalazi : All<CChalazi>()) {
                if (!seen.insert(chalazi->m_id).second)
                    continue;
                throws.push_back(trooper->m_frameCounter);
                EXPECT_FLOAT_EQ(chalazi->m_pos.x, 300.0f);
                EXPECT_FLOAT_EQ(chalazi->m_pos.y, 320.0f);
                EXPECT_EQ(chalazi->m_createFlags, 0x40);
                EXPECT_FLOAT_EQ(chalazi->m_heading, c.degrees * 3.14159f / 180.0f);
                chalazi->Kill();
            }
        }
        EXPECT_EQ(throws, c.throws);
        trooper->Kill();
        Frames(1);
    }
}

// The throw needs its point 0 within the view widened by 30 pixels: a Trooper 29 pixels left of
// the view throws, one 31 pixels left does not.
TEST_F(Trooper, ThrowsOnlyWithin30PixelsOfTheView)
{
    struct Case {
        float x;
        bool throws;
    };
    for (const Case c : {Case{-29.0f, true}, Case{-31.0f, false}, Case{10.0f, true}}) {
        SCOPED_TRACE(c.x);
        CTrooper* trooper = Make(c.x, 400.0f, 0);
        int32_t thrown = 0;
        for (int32_t frame = 0; frame < 30; ++frame) {
            Frames(1);
            for (CChalazi* chalazi : All<CChalazi>()) {
                ++thrown;
                chalazi->Kill();
            }
        }
        EXPECT_EQ(trooper->m_state, 10);
        EXPECT_EQ(thrown > 0, c.throws);
        trooper->Kill();
        Frames(1);
    }
}

// The shield command lowers a raised shield and raises a lowered one over 30 frames; a shield
// raised and fixed at entry ("shield_type" 2, and always type 3) ignores it.
TEST_F(Trooper, TheShieldCommandWorksUnlessTheShieldIsFixed)
{
    struct Case {
        int32_t flags;
        int32_t mode;
        int32_t after;
    };
    for (const Case c : {Case{0x101, 2, 1}, Case{0x001, 1, 2}, Case{0x202, 2, 2}, Case{0x203, 2, 2}}) {
        SCOPED_TRACE(c.flags);
        CTrooper* trooper = Standing(300.0f, c.flags);
        EXPECT_EQ(trooper->m_shieldMode, c.mode);
        trooper->SetAction(kShieldCommand);
        Frames(1);
        EXPECT_EQ(trooper->m_shieldMode, c.after);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_SENSOR, 0), c.after == 2 ? 1 : 0);
        if (c.after != c.mode) {
            EXPECT_EQ(trooper->m_state, 22);
            Frames(29);
            EXPECT_EQ(trooper->m_state, 22);
            Frames(2);
            EXPECT_EQ(trooper->m_shieldTween.m_current, c.after == 2 ? 1.0f : 0.0f);
        }
        EXPECT_EQ(trooper->m_state, 10);
        trooper->Kill();
        Frames(1);
    }
}

// During the growing, stretching and ambush entries the Trooper has no damage box; a waiting
// Trooper is not damaged at all. An entry type the Trooper does not know stands it at once.
TEST_F(Trooper, NoDamageBoxBeforeTheEntryEnds)
{
    struct Case {
        int32_t enter;
        int32_t frames; // until it stands
    };
    m_player->m_pos.x = 250.0f;
    for (const Case c : {Case{0x4000, 61}, Case{0x5000, 61}, Case{0x6000, 31}, Case{0x7000, 1}, Case{0xF000, 1}}) {
        SCOPED_TRACE(c.enter);
        CTrooper* trooper = Make(300.0f, 400.0f, c.enter);
        Frames(1);
        int32_t frames = 1;
        while (trooper->m_state < 9 && frames < 100) {
            EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 1);
        trooper->Kill();
        Frames(1);
    }
    m_player->m_pos.x = 100.0f;
    CTrooper* waiting = Make(400.0f, 400.0f, 0x6000);
    Frames(2);
    tslHitRecord hit;
    hit.damage = 5;
    EXPECT_FALSE(waiting->OnDamaged(&hit));
    EXPECT_EQ(waiting->m_life, 30);
}

// The ambush Trooper is put on the ground below it and waits at half opacity until the player
// comes within 220 pixels, then fades in over 30 frames.
TEST_F(Trooper, TheAmbushWakesWithin220Pixels)
{
    CTrooper* trooper = Make(400.0f, 250.0f, 0x6000);
    EXPECT_FLOAT_EQ(trooper->m_pos.y, 400.0f);
    struct Case {
        float playerX;
        int32_t state;
    };
    for (const Case c : {Case{100.0f, 1}, Case{180.0f, 1}, Case{181.0f, 8}}) {
        m_player->m_pos.x = c.playerX;
        Frames(2);
        EXPECT_EQ(trooper->m_state, c.state);
    }
    EXPECT_LT(trooper->m_alphaTween.m_current, 255);
    Frames(30);
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_EQ(trooper->m_alphaTween.m_current, 255);
    // The script's start-over sends it back to waiting at half opacity for the player to come near.
    trooper->SetAction(0x800044);
    m_player->m_pos.x = 100.0f;
    Frames(2);
    EXPECT_EQ(trooper->m_state, 1);
    EXPECT_EQ(trooper->m_alphaTween.m_current, 127);
    m_player->m_pos.x = 181.0f;
    Frames(1);
    EXPECT_EQ(trooper->m_state, 8);
}

// Walking into the wall while facing it turns the Trooper about: the facing flips when the
// once-played turn ends, and it stands again.
TEST_F(Trooper, WalkingIntoAWallTurnsItAbout)
{
    CTrooper* trooper = Standing(520.0f, 0);
    trooper->SetDirection(1);
    trooper->SetAction(ACT_RUN);
    int32_t frames = 0;
    while (trooper->m_ani->m_page_index != 3 && frames < 120) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(trooper->m_ani->m_page_index, 3);
    EXPECT_LE(trooper->m_pos.x, 568.0f);
    frames = 0;
    while (trooper->m_facing == 1 && frames < 20) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 4); // the four frames of the turn
    EXPECT_EQ(trooper->m_facing, -1);
    Frames(1);
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_EQ(trooper->m_vel.x, 0.0f);
    // The script's turn command plays the same turn.
    trooper->SetAction(0x800041);
    frames = 0;
    while (trooper->m_facing == -1 && frames < 20) {
        Frames(1);
        ++frames;
        if (trooper->m_facing == -1) {
            EXPECT_EQ(trooper->m_ani->m_page_index, 3);
        }
    }
    EXPECT_EQ(frames, 5); // the command's frame, then the four of the turn
    EXPECT_EQ(trooper->m_facing, 1);
    Frames(1);
    EXPECT_EQ(trooper->m_state, 10);
}

// Off the ground it falls along a cosine-eased curve to the ground below (slow at first), and
// lands with a ring of dust.
TEST_F(Trooper, FallsAlongAnEasedCurveAndLandsWithDust)
{
    CTrooper* trooper = Make(300.0f, 300.0f, 0);
    Frames(3);
    ASSERT_EQ(trooper->m_state, 24);
    std::vector<float> ys{trooper->m_pos.y};
    while (trooper->m_state == 24 && ys.size() < 100) {
        Frames(1);
        ys.push_back(trooper->m_pos.y);
    }
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_FLOAT_EQ(trooper->m_pos.y, 400.0f);
    EXPECT_EQ(All<CRingDustEffect>().size(), 1u);
    // The tween runs 33 frames: a quarter of the way the eased curve has covered 14 %.
    ASSERT_GT(ys.size(), 20u);
    EXPECT_NEAR(ys[7], qtween_smooth_f(8, 33, 300.0f, 400.0f), 0.5f);
    EXPECT_NEAR(ys[15], qtween_smooth_f(16, 33, 300.0f, 400.0f), 0.5f);
    EXPECT_LT(ys[7], 320.0f);
}

// Told to stand while off the ground, it starts its fall in the same frame.
TEST_F(Trooper, AStopOffTheGroundStartsTheFallAtOnce)
{
    CTrooper* trooper = Standing(300.0f, 0);
    trooper->m_pos.y = 300.0f;
    trooper->SetAction(ACT_STAND);
    ASSERT_EQ(trooper->m_state, 9);
    Frames(1);
    EXPECT_EQ(trooper->m_state, 24);
}

// A hit below the life takes it off and pushes the Trooper back; a hit of the remaining life
// defeats it, crediting its score by colour, and its burst drifts with 0.3 times the hit's vector
// (a fifth of it, as every burst).
TEST_F(Trooper, DefeatScoresByColourAndDriftsItsBurst)
{
    for (const int32_t colour : {0, 0x100000}) {
        SCOPED_TRACE(colour);
        CTrooper* trooper = Standing(300.0f, colour);
        tslHitRecord hit;
        hit.damage = 10;
        hit.vector = {10.0f, -5.0f};
        hit.hitPoint = {300.0f, 320.0f};
        EXPECT_TRUE(trooper->OnDamaged(&hit));
        EXPECT_EQ(trooper->m_life, 20);
        EXPECT_EQ(trooper->m_state, 17);
        EXPECT_EQ(trooper->m_hitReaction.blink, 20);
        const int32_t before = Score();
        hit.damage = 20;
        EXPECT_TRUE(trooper->OnDamaged(&hit));
        EXPECT_EQ(trooper->m_life, 0);
        EXPECT_EQ(trooper->m_state, 25);
        EXPECT_TRUE(trooper->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(Score() - before, colour == 0 ? 400 : 200);
        const std::vector<tslCDeadEffect*> bursts = Queued<tslCDeadEffect>();
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_FLOAT_EQ(bursts[0]->m_vel.x, 10.0f * 0.3f * 0.2f);
        EXPECT_FLOAT_EQ(bursts[0]->m_pos.y, 320.0f);
        Frames(1);
    }
}

// The side entries start it outside the player camera's view (its corner truncated): 100 pixels
// left of it facing right, 100 pixels right of it facing left, or 30 pixels below its top; the
// side entries stop 80 pixels short of the leftmost wall. In place it only turns to face left.
TEST_F(Trooper, EntersFromOutsideTheView)
{
    struct Case {
        int32_t enter;
        float wall; // x of a wall, 0 for none
        QVec2 at;
        int32_t facing;
    };
    const Case cases[] = {
        {0x1000, 0.0f, {-720.0f, 400.0f}, 1},   {0x2000, 0.0f, {120.0f, 400.0f}, -1},
        {0x3000, 0.0f, {300.0f, 90.0f}, -1},    {0x0000, 0.0f, {300.0f, 400.0f}, -1},
        {0x2000, 150.0f, {70.0f, 400.0f}, -1},  {0x1000, -750.0f, {-830.0f, 400.0f}, 1},
        {0x1000, 150.0f, {-720.0f, 400.0f}, 1},
    };
    m_world->m_stage.SetCamera(-300.5f, 300.7f); // view corner (-620, 60)
    m_player->m_pos.x = 500.0f;                  // faced until it enters
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enter << " wall " << c.wall);
        BoxChara* wall = c.wall != 0.0f ? m_world->Join(new BoxChara(4)) : nullptr;
        if (wall)
            wall->m_pos.x = c.wall;
        CTrooper* trooper = Make(300.0f, 400.0f, c.enter);
        ASSERT_EQ(trooper->m_facing, 1);
        Frames(1);
        EXPECT_EQ(trooper->m_state, 2);
        EXPECT_FLOAT_EQ(trooper->m_pos.x, c.at.x);
        EXPECT_FLOAT_EQ(trooper->m_pos.y, c.at.y);
        EXPECT_EQ(trooper->m_facing, c.facing);
        trooper->Kill();
        if (wall)
            wall->Kill();
        Frames(1);
    }
}

// Walking and running close in on their speeds (2 and 4 pixels a frame unless the script sets
// others) by a tenth of the difference a frame, in the facing's direction, on the walk and run
// pages; a stop while moving brakes on page 2, a tenth of the speed a frame, then stands.
TEST_F(Trooper, WalksAndRunsUpToItsSpeedsThenBrakes)
{
    struct Case {
        int32_t action;
        int32_t facing;
        float speed;
        int32_t page;
    };
    for (const Case c : {Case{ACT_RUN, 1, 2.0f, 0}, Case{0x800040, -1, 4.0f, 1}, Case{0x800040, 1, 4.0f, 1}}) {
        SCOPED_TRACE(testing::Message() << c.action << " facing " << c.facing);
        CTrooper* trooper = Standing(300.0f, 0);
        trooper->SetDirection(c.facing);
        trooper->SetAction(c.action);
        float expected = 0.0f;
        for (int32_t frame = 1; frame <= 20; ++frame) {
            Frames(1);
            expected += (static_cast<float>(c.facing) * c.speed - expected) * 0.1f;
            ASSERT_NEAR(trooper->m_vel.x, expected, 1e-4f) << frame;
            EXPECT_EQ(trooper->m_ani->m_page_index, c.page);
        }
        trooper->SetAction(ACT_STAND);
        Frames(1);
        EXPECT_EQ(trooper->m_ani->m_page_index, 2);
        EXPECT_NEAR(trooper->m_vel.x, expected * 0.1f, 1e-4f);
        Frames(1); // below 0.1: stopped
        EXPECT_EQ(trooper->m_vel.x, 0.0f);
        EXPECT_EQ(trooper->m_state, 10);
        EXPECT_EQ(trooper->m_ani->m_page_index, 0);
        trooper->Kill();
        Frames(1);
    }
}

// The jet pack's powder: once the Trooper has entered, a draw below 80 of 100 lets a command puff
// ("GNPowder" only on even frames); the particles start at (x + 10 x facing, y - 100) (braking 10
// ahead), fly back (braking ahead) and come to rest as they end. Each particle draws its end
// scale, its life, its page and its two speeds in that order: here the ends of each range.
TEST_F(Trooper, JetPowderPuffsBehindOrAhead)
{
    struct Case {
        const char* command;
        bool entering; // still growing in
        int32_t facing;
        int32_t frameCounter;
        int32_t gate; // the draw of 100
        int32_t count;
        float px;
        int32_t lifeBase, lifeRange;
        float back; // the x speeds' sign against the facing
        float vx0, vx1, vy0, vy1;
    };
    const Case cases[] = {
        {"GNPowder", false, -1, 4, 79, 2, 10.0f, 5, 16, -1.0f, 4.0f, 8.0f, -3.0f, 0.0f},
        {"gnpowder", false, 1, 6, 79, 2, 10.0f, 5, 16, -1.0f, 4.0f, 8.0f, -3.0f, 0.0f},
        {"GNPowder", false, 1, 5, 0, 0, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"GNPowderRapid", false, 1, 5, 79, 6, 10.0f, 10, 21, -1.0f, 6.0f, 12.0f, -2.0f, 2.0f},
        {"GNPowderRapid", false, -1, 5, 80, 0, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"GNPowderRapid", true, -1, 5, 0, 0, 0.0f, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"GNPowderBrake", false, 1, 7, 79, 4, -10.0f, 10, 21, 1.0f, 6.0f, 12.0f, -3.0f, 3.0f},
        {"GNPowderBrake", false, -1, 8, 79, 4, -10.0f, 10, 21, 1.0f, 6.0f, 12.0f, -3.0f, 3.0f},
    };
    constexpr uint32_t kLow = 0u;           // a float draw of 0
    constexpr uint32_t kHigh = 0xFFFFFFFFu; // a float draw of 1
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " facing " << c.facing << " frame " << c.frameCounter);
        CTrooper* trooper = c.entering ? Make(300.0f, 400.0f, 0x4000) : Standing(300.0f, 0);
        Frames(c.entering ? 2 : 0);
        ASSERT_EQ(trooper->m_state < 9, c.entering);
        trooper->SetDirection(c.facing);
        trooper->m_frameCounter = c.frameCounter;
        // Even particles draw the longest life, page 1, the fastest x and the lowest y speed;
        // odd ones the other ends.
        std::vector<uint32_t> draws{rand_test::output_for_int(c.gate, 100)};
        for (int32_t i = 0; i < 6; ++i) {
            const bool even = i % 2 == 0;
            const int32_t range = std::max(c.lifeRange, 1);
            draws.insert(draws.end(),
                         {0x80000000u, even ? rand_test::top_output_for_int(range - 1, range) : 0u,
                          rand_test::output_for_int(even ? 0 : 1, 2), even ? kHigh : kLow, even ? kLow : kHigh});
        }
        rand_test::queue_outputs(&g_qrand, draws);
        const size_t before = Queued<tslCEff2>().size();
        trooper->OnCommand(c.command);
        const std::vector<tslCEff2*> all = Queued<tslCEff2>();
        ASSERT_EQ(all.size() - before, static_cast<size_t>(c.count));
        const auto facing = static_cast<float>(c.facing);
        for (int32_t i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            const bool even = i % 2 == 0;
            const tslCEff2* puff = all[before + static_cast<size_t>(i)];
            const int32_t life = c.lifeBase + (even ? c.lifeRange - 1 : 0);
            const QVec2 vel{c.back * facing * (even ? c.vx1 : c.vx0), even ? c.vy0 : c.vy1};
            EXPECT_FLOAT_EQ(puff->m_pos.x, 300.0f + c.px * facing);
            EXPECT_FLOAT_EQ(puff->m_pos.y, 300.0f);
            EXPECT_EQ(puff->m_life, life);
            EXPECT_EQ(puff->m_animId, 2);
            EXPECT_EQ(puff->m_selection, even ? 1 : 0);
            EXPECT_FLOAT_EQ(puff->m_scale.m_current, 1.0f);
            EXPECT_FLOAT_EQ(puff->m_scale.m_target, 1.5f);
            EXPECT_EQ(puff->m_alpha.m_current, 255);
            EXPECT_EQ(puff->m_alpha.m_target, 0);
            EXPECT_FLOAT_EQ(puff->m_vel.x, vel.x);
            EXPECT_FLOAT_EQ(puff->m_vel.y, vel.y);
            EXPECT_FLOAT_EQ(puff->m_acc.x, -vel.x / static_cast<float>(life));
            EXPECT_FLOAT_EQ(puff->m_acc.y, -vel.y / static_cast<float>(life));
        }
        trooper->Kill();
        Frames(1);
    }
}

// A script that tells it to stand on every step leaves it between standing states when the hits
// are made: its touch hurts all the same.
TEST_F(Trooper, ItsTouchHurtsOnTheStepItsScriptTellsItToStand)
{
    CTrooper* trooper = Standing(300.0f, 0);
    ASSERT_EQ(luaL_dostring(trooper->m_script->state(), "function main(me) l_objfunc(me, 10, 0x101001) end"), 0);
    auto* victim = m_world->Join(new BoxChara(1, 1, 0));
    victim->m_flags = TSL_CHARA_DAMAGEABLE;
    victim->m_pos = {trooper->m_pos.x + 20.0f * static_cast<float>(trooper->m_facing), 300.0f};
    victim->boxes[TSL_BOX_DAMAGE].push_back({-16, -16, 16, 16});
    Frames(1);
    ASSERT_EQ(trooper->m_action, ACT_STAND);
    ASSERT_EQ(victim->damaged_by.size(), 1u);
    EXPECT_EQ(victim->damaged_by[0].damage, 2);
}

// The step its script tells it to stand still it is between standing states, and its powder
// puffs all the same.
TEST_F(Trooper, PowderPuffsOnTheStepItIsToldToStand)
{
    const std::pair<const char*, size_t> cases[] = {{"GNPowder", 2}, {"GNPowderRapid", 6}, {"GNPowderBrake", 4}};
    for (const auto& [command, count] : cases) {
        SCOPED_TRACE(command);
        CTrooper* trooper = Standing(300.0f, 0);
        trooper->SetAction(ACT_STAND);
        trooper->m_frameCounter = 4;
        rand_test::queue_ints(&g_qrand, {{79, 100}});
        const size_t before = Queued<tslCEff2>().size();
        trooper->OnCommand(command);
        EXPECT_EQ(Queued<tslCEff2>().size() - before, count);
        trooper->Kill();
        Frames(1);
    }
}

// Growing in, the body is drawn at twice the entry's progress a in both directions; stretching
// in, 2a wide and 2 + 4(1 - a) tall; both stand on the Trooper's feet (the picture is 24 x 56).
TEST_F(Trooper, GrowingAndStretchingEntriesScaleTheBody)
{
    struct Case {
        int32_t enter;
        int32_t frames; // into the entry
    };
    for (const Case c : {Case{0x4000, 31}, Case{0x5000, 16}, Case{0x4000, 50}}) {
        SCOPED_TRACE(testing::Message() << c.enter << " after " << c.frames);
        CTrooper* trooper = Make(320.0f, 400.0f, c.enter);
        Frames(c.frames);
        ASSERT_LT(trooper->m_state, 9);
        const float a = trooper->m_appearTween.m_current;
        ASSERT_GT(a, 0.2f);
        ASSERT_LT(a, 0.9f);
        const auto [left, top, right, bottom] = DrawnBounds();
        const float sy = c.enter == 0x4000 ? 2.0f * a : 2.0f + 4.0f * (1.0f - a);
        EXPECT_NEAR(right + 1 - left, 24.0f * 2.0f * a, 1.0f);
        EXPECT_NEAR(bottom + 1 - top, 56.0f * sy, 1.0f);
        EXPECT_NEAR(left + right + 1, 640, 1);
        EXPECT_EQ(bottom, 399);
        trooper->Kill();
        Frames(1);
    }
}

// Before its entry only the ambush Trooper is drawn: its whole body, waiting for the player.
TEST_F(Trooper, OnlyTheAmbushIsDrawnBeforeItsEntry)
{
    for (const int32_t enter : {0x6000, 0x4000, 0x0000}) {
        SCOPED_TRACE(enter);
        CTrooper* trooper = Make(400.0f, 400.0f, enter);
        if (enter == 0x6000)
            Frames(2); // waiting, the player 300 away
        else
            m_world->m_manager.FlushPending(); // on the stage, its first step to come
        ASSERT_LT(trooper->m_state, 2); // not yet entering
        const auto [left, top, right, bottom] = DrawnBounds();
        if (enter == 0x6000) {
            EXPECT_EQ(right + 1 - left, 48);
            EXPECT_EQ(bottom + 1 - top, 112);
            EXPECT_EQ(bottom, 399);
        } else {
            EXPECT_EQ(right, -1);
        }
        trooper->Kill();
        Frames(1);
    }
}

// Its touch deals 2. While running (state 14) the hit carries the charge bit and the Trooper
// charges on through its victim; walking, it is pushed back against its own motion.
TEST_F(Trooper, ItsTouchDealsTwoAndARunningTrooperChargesOn)
{
    struct Case {
        int32_t action;
        int32_t facing;
        int32_t attributes;
        int32_t state;    // after the hit
        float knockSpeed; // 0: not knocked back
    };
    for (const Case c : {Case{ACT_RUN, 1, 0, 17, -4.0f}, Case{ACT_RUN, -1, 0, 17, 4.0f},
                         Case{0x800040, 1, 0x400, 14, 0.0f}, Case{0x800040, -1, 0x400, 14, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.action << " facing " << c.facing);
        CTrooper* trooper = Standing(300.0f, 0);
        trooper->SetDirection(c.facing);
        trooper->SetAction(c.action);
        Frames(2);
        ASSERT_EQ(trooper->m_state, c.action == ACT_RUN ? 12 : 14);
        auto* victim = m_world->Join(new BoxChara(1, 1, 0));
        victim->m_flags = TSL_CHARA_DAMAGEABLE;
        victim->m_pos = {trooper->m_pos.x + 20.0f * static_cast<float>(c.facing), 300.0f};
        victim->boxes[TSL_BOX_DAMAGE].push_back({-16, -16, 16, 16});
        Frames(1);
        ASSERT_FALSE(victim->damaged_by.empty());
        EXPECT_EQ(victim->damaged_by[0].damage, 2);
        EXPECT_EQ(victim->damaged_by[0].attributes, c.attributes);
        EXPECT_EQ(trooper->m_state, c.state);
        EXPECT_EQ(trooper->IsKnockedBack(), c.knockSpeed != 0.0f);
        victim->boxes[TSL_BOX_DAMAGE].clear(); // hit once
        if (c.knockSpeed != 0.0f) {
            EXPECT_FLOAT_EQ(trooper->m_knockX.m_current, c.knockSpeed);
            // The push lasts 20 frames from the hit; then it stops and stands.
            Frames(19);
            EXPECT_EQ(trooper->m_state, 18);
            EXPECT_FLOAT_EQ(trooper->m_vel.x, c.knockSpeed / 20.0f);
            Frames(1);
            EXPECT_EQ(trooper->m_state, 10);
            EXPECT_EQ(trooper->m_vel.x, 0.0f);
            EXPECT_EQ(victim->damaged_by.size(), 1u);
        }
        victim->Kill();
        trooper->Kill();
        Frames(1);
    }
}

// What its script sets: parameter 5 (the action type) 3 or 4 gives it a lowered shield, and is
// kept; 8 its speed; 10 the shadow it takes on entering; 200 how many shots its shield stands.
TEST_F(Trooper, TheScriptsParametersReachItsShieldSpeedShadowAndStrength)
{
    struct Shield {
        float type;
        int32_t mode;
    };
    for (const Shield c : {Shield{3.0f, 1}, Shield{4.0f, 1}, Shield{2.0f, 0}, Shield{5.0f, 0}}) {
        SCOPED_TRACE(c.type);
        CTrooper* trooper = Standing(300.0f, 0);
        trooper->SetParam(5, c.type);
        EXPECT_EQ(trooper->m_shieldMode, c.mode);
        EXPECT_EQ(trooper->GetParam(5), c.type);
        trooper->Kill();
        Frames(1);
    }
    CTrooper* moving = Standing(300.0f, 0);
    moving->SetParam(8, 1.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(moving->m_pos.x, 303.0f);
    moving->Kill();
    CTrooper* shaded = Make(300.0f, 400.0f, 0);
    shaded->SetParam(10, 2.7f);
    EXPECT_EQ(shaded->GetParam(10), 0.0f); // none until it enters
    Frames(2);
    EXPECT_EQ(shaded->GetParam(10), 2.0f);
    shaded->Kill();
    Frames(1);
    CTrooper* shielded = Standing(300.0f, 0x101);
    shielded->SetParam(200, 3.9f);
    for (int32_t shot = 1; shot <= 3; ++shot) {
        auto* blocked = new PlayerShot(false);
        blocked->m_pos = {235.0f, 285.0f};
        blocked->m_facing = 1;
        EXPECT_TRUE(Block(shielded, blocked));
        blocked->release();
        EXPECT_EQ(shielded->m_shieldMode, shot < 3 ? 2 : 0) << shot;
    }
}

// The stage script's object 26 is a Trooper of action type 0 without a shield that enters in
// place facing left, with the group and kind the script gives.
TEST_F(Trooper, TheStageScriptsObject26)
{
    m_player->m_pos.x = 500.0f; // faced until it enters
    lua_State* ls = luaL_newstate();
    tslStage_RegisterLua(ls);
    ASSERT_EQ(luaL_dostring(ls, "l_newobj(26, 300, 400, -1, 7)"), 0);
    lua_close(ls);
    const std::vector<CTrooper*> made = Queued<CTrooper>();
    ASSERT_EQ(made.size(), 1u);
    CTrooper* trooper = made[0];
    EXPECT_EQ(trooper->GetParam(5), 0.0f);
    EXPECT_EQ(trooper->m_creationFlags, 0);
    EXPECT_EQ(trooper->m_kind, 7);
    EXPECT_EQ(trooper->m_collGroup, 2);
    EXPECT_EQ(trooper->m_facing, 1);
    Frames(3);
    EXPECT_EQ(trooper->m_facing, -1);
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_EQ(trooper->m_shieldMode, 0);
}

// The generator waits for its trigger (here the player within 60 pixels), then releases its
// Troopers interval + 2 frames apart without the trigger bits, with its kind, group, layer and
// life, and removes itself.
TEST_F(Trooper, TheGeneratorReleasesItsTroopersOnItsTrigger)
{
    tslCChara* generator = m_world->Join(CTrooperGenerator_Create(4, 300.0f, 400.0f, 0x10102, 2, 3));
    generator->m_kind = 9;
    generator->m_drawLayer = 12;
    generator->SetParam(4, 50.0f);
    generator->SetParam(3, 50.0f);
    Frames(5);
    EXPECT_TRUE(All<CTrooper>().empty());
    m_player->m_pos.x = 240.0f; // 60 pixels away: not yet
    Frames(3);
    EXPECT_TRUE(All<CTrooper>().empty());
    m_player->m_pos.x = 241.0f;
    std::vector<int32_t> releases;
    for (int32_t frame = 0; frame < 12; ++frame) {
        const size_t before = All<CTrooper>().size();
        Frames(1);
        if (All<CTrooper>().size() > before)
            releases.push_back(frame);
    }
    EXPECT_EQ(releases, (std::vector<int32_t>{1, 6}));
    EXPECT_FALSE(Active(generator));
    for (CTrooper* trooper : All<CTrooper>()) {
        EXPECT_EQ(trooper->m_creationFlags, 0x102);
        EXPECT_EQ(trooper->GetParam(5), 4.0f);
        EXPECT_EQ(trooper->m_kind, 9);
        EXPECT_EQ(trooper->m_drawLayer, 12);
        EXPECT_EQ(trooper->m_life, 50);
        EXPECT_EQ(trooper->m_maxLife, 50);
    }
}

// A generator placed without a life releases Troopers with their own 30, which enter and stand.
TEST_F(Trooper, AGeneratorWithoutLifeLeavesTheTroopersOwn)
{
    m_world->Join(CTrooperGenerator_Create(0, 300.0f, 400.0f, 0, 1, 0));
    Frames(4);
    const std::vector<CTrooper*> troopers = All<CTrooper>();
    ASSERT_EQ(troopers.size(), 1u);
    EXPECT_EQ(troopers[0]->m_life, 30);
    EXPECT_EQ(troopers[0]->m_maxLife, 30);
    EXPECT_EQ(troopers[0]->m_state, 10);
    troopers[0]->Kill();
    // One placed with a life of 1 gives them 1, and 1 at most.
    tslCChara* weak = m_world->Join(CTrooperGenerator_Create(0, 300.0f, 400.0f, 0, 1, 0));
    weak->SetParam(4, 1.0f);
    weak->SetParam(3, 1.0f);
    Frames(4);
    const std::vector<CTrooper*> weaker = All<CTrooper>();
    ASSERT_EQ(weaker.size(), 1u);
    EXPECT_EQ(weaker[0]->m_life, 1);
    EXPECT_EQ(weaker[0]->m_maxLife, 1);
}

#ifdef TSL_GOLDEN_DIR

// The three shields raised in front of their Troopers (the first facing right, the others left),
// each pulsing copy over its steady copy; the third, half raised, slid out and spun about its bar.
TEST_F(Trooper, TheThreeShieldsDrawn)
{
    const float xs[] = {160.0f, 320.0f, 480.0f};
    for (int32_t type = 1; type <= 3; ++type) {
        CTrooper* trooper = Standing(xs[type - 1], type | 0x100);
        trooper->SetDirection(type == 1 ? 1 : -1);
    }
    Frames(5);
    std::vector<CTrooper*> troopers = All<CTrooper>();
    ASSERT_EQ(troopers.size(), 3u);
    troopers[2]->m_shieldTween.m_current = 0.5f;
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "enemy_trooper_shields.png");
}

#endif

} // namespace

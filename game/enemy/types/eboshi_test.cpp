#include "game/enemy/types/eboshi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/gfx/video.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/chalazi_test_support.h"
#include "game/enemy/types/sprite_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;
using types_test::Killed;
using types_test::ShotChara;

constexpr size_t kScoreFlag = 35;

// Standing on its origin, facing left: page 0 the hat (a red cap over the body), page 1 the body
// (layer 1 a block in the colour behind layer 0's blue eye on the left), page 2 the flash (a
// yellow bar reaching left from page point (127, 185)).
std::vector<uint8_t> eboshi_edge(uint32_t a_body)
{
    using types_test::Sprite;
    return types_test::sprite_edge({
        {{24, 31, 12, 65, {{{2, 12, 22, 31}, 0xE04040}, {{6, 0, 18, 12}, 0xE04040}}}},
        {{4, 4, 10, 28, {{{0, 0, 4, 4}, 0x4060FF}}}, {24, 34, 12, 34, {{{0, 0, 24, 34}, a_body}}}},
        {{160, 192, 0, 0, {{{95, 183, 127, 187}, 0xFFE040}}}},
    });
}

class Eboshi : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(types_test::effect_edges());
        write(item_test::item_animations());
        write({{"eboshi_a.edgex", eboshi_edge(0x40C040), false}, {"eboshi_b.edgex", eboshi_edge(0xC040C0), false}});
        tslGameFlags_Reset();
    }
    CEboshi* Make(float a_x, float a_y, int32_t a_kind = 0)
    {
        return m_world->Join(static_cast<CEboshi*>(CEboshi_Create(a_x, a_y, a_kind)));
    }
    // An Eboshi walking left from 400 to 300 on its walk's frame a_frame, the player at 250.
    CEboshi* WalkingLeft(int32_t a_frame)
    {
        m_player->m_pos.x = 250.0f;
        CEboshi* e = Make(400.0f, 390.0f);
        e->SetDirection(-1);
        e->m_state = 8;
        e->m_walking = 1;
        e->m_moveTargetX = 300.0f;
        e->m_frame = a_frame;
        return e;
    }
    // A hit record of an attacker moving with the velocity onto box a_box (1 body, 2 hat).
    tslHitRecord Hit(ShotChara* a_attacker, int32_t a_box, int32_t a_damage = 1, int32_t a_attributes = 0)
    {
        tslHitRecord hit;
        hit.attacker = a_attacker;
        hit.vector = a_attacker->m_vel;
        hit.victimBoxValue = a_box;
        hit.damage = a_damage;
        hit.attributes = a_attributes;
        hit.hitPoint = {300.0f, 330.0f};
        return hit;
    }
    ShotChara* Shot(float a_x, float a_y, QVec2 a_vel)
    {
        ShotChara* shot = m_world->Join(new ShotChara(m_player->m_id));
        shot->m_pos = {a_x, a_y};
        shot->m_vel = a_vel;
        return shot;
    }
    void DrawLayers(int32_t a_first = 14, int32_t a_last = 21)
    {
        fill(0xFF203040);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(a_first, a_last);
        qvideo_close_scene(g_qvideo);
    }
};

TEST_F(Eboshi, BoxesFollowTheHatAndTheType)
{
    CEboshi* e = Make(300.0f, 390.0f);
    e->m_hatX = 320.0f;
    QRect r;
    EXPECT_EQ(e->GetBox(&r, TSL_BOX_DAMAGE, 0), 1);
    EXPECT_EQ(e->GetBox(&r, TSL_BOX_DAMAGE, 1), 2);
    EXPECT_EQ(r.left, -4);
    EXPECT_EQ(r.right, 44);
    EXPECT_EQ(r.top, -130);
    EXPECT_EQ(e->GetBox(&r, TSL_BOX_SENSOR, 0), -1);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(e->GetBox(&r, TSL_BOX_SENSOR, 1), 0);
    // Facing left the hat offset is negated before the framework mirrors the box back.
    e->m_facing = -1;
    e->GetBox(&r, TSL_BOX_DAMAGE, 1);
    e->TransformRect(&r, TSL_SPACE_WORLD);
    EXPECT_EQ(r.left, 296);
    EXPECT_EQ(r.right, 344);
    // ebo_type 1: no hat, the deflection zone stays.
    CEboshi* bare = Make(300.0f, 390.0f, 0x10);
    EXPECT_EQ(bare->m_hatLife, 0);
    EXPECT_EQ(bare->GetBox(&r, TSL_BOX_DAMAGE, 1), 0);
    EXPECT_EQ(bare->GetBox(&r, TSL_BOX_SENSOR, 0), -1);
    QVec2 p;
    EXPECT_TRUE(e->GetPoint(&p, 0, TSL_SPACE_WORLD));
    EXPECT_EQ(p.y, 310.0f);
}

TEST_F(Eboshi, SettlesOntoTheGroundOnlyWhenMoreThanTenPixelsAbove)
{
    struct Case {
        float y;
        int frames; // of the drop
    };
    for (const Case c : {Case{375.0f, 7}, Case{380.0f, 0}, Case{379.0f, 5}, Case{360.0f, 15}}) {
        CEboshi* e = Make(300.0f, c.y);
        Frames(3); // waiting, facing, settling
        if (c.frames == 0) {
            EXPECT_EQ(e->m_state, 4) << c.y;
            EXPECT_EQ(e->m_pos.y, c.y);
        } else {
            EXPECT_EQ(e->m_state, 3) << c.y;
            EXPECT_EQ(e->m_drop.m_total, c.frames) << c.y;
            // It eases down from where it stood.
            Frames(1);
            EXPECT_GT(e->m_pos.y, c.y) << c.y;
            EXPECT_LT(e->m_pos.y, c.y + 5.0f) << c.y;
            Frames(c.frames - 1);
            EXPECT_NEAR(e->m_pos.y, 390.0f, 0.01f) << c.y;
            EXPECT_EQ(e->m_state, 3) << c.y;
            Frames(2); // the tween's closing step, then the landing dust
            EXPECT_EQ(e->m_state, 4) << c.y;
            EXPECT_EQ(types_test::Ids<CRingDustEffect>(m_world->m_manager).size(), 1u);
        }
        e->Kill();
        m_world->Step();
    }
}

// It asks for the ground below it again only once it has moved 4 pixels across: over a floor 30
// lower from x 302 on, a settle 3 pixels on still finds the floor it stood on, one 4 pixels on
// drops it onto the lower floor.
TEST_F(Eboshi, AsksForTheGroundAgainOnceItHasMovedFourPixels)
{
    const std::vector<QMapLine> lines
        = {{-1000, 400, 302, 400}, {302, 400, 302, 430}, {302, 430, 600, 430}, {600, 430, 600, -1000}};
    m_world->m_stage.world()->set(lines.data(), static_cast<int32_t>(lines.size()), {-1024, -1024, 3072, 2048});
    struct Case {
        float moved;
        int32_t state; // after the settle: 4 standing, 3 dropping
    };
    for (const Case c : {Case{3.0f, 4}, Case{4.0f, 3}}) {
        SCOPED_TRACE(c.moved);
        CEboshi* e = Make(300.0f, 390.0f);
        Frames(3); // waiting, facing, settling
        ASSERT_EQ(e->m_state, 4);
        e->m_pos.x += c.moved;
        e->m_state = 2;
        Frames(1);
        EXPECT_EQ(e->m_state, c.state);
        if (c.state == 3)
            EXPECT_EQ(e->m_drop.m_target, 420.0f);
        e->Kill();
        m_world->Step();
    }
}

TEST_F(Eboshi, InchesForwardAHundredPixelsAndTheHatFollowsAfterAPause)
{
    // The player close in front all along: walking, it does not back off.
    m_player->m_pos.x = 250.0f;
    CEboshi* e = Make(400.0f, 390.0f);
    e->SetDirection(-1);
    e->m_state = 7;
    const int32_t playDraws = m_stageRand.m_draws;
    const int32_t visualDraws = g_qrand.m_draws;
    int frames = 0;
    while (e->m_state != 10 && frames < 300) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(e->m_pos.x, 300.0f, 1.0f);
    EXPECT_EQ(e->m_hatX, 400.0f); // the hat waits where it was
    EXPECT_EQ(m_stageRand.m_draws, playDraws);
    EXPECT_GT(g_qrand.m_draws, visualDraws); // the walking dust
    Frames(30);
    EXPECT_EQ(e->m_state, 11);
    EXPECT_NEAR(e->m_pos.x, 300.0f, 1.0f); // no back-off while the hat waits
    while (e->m_state != 1 && frames < 600) {
        Frames(1);
        ++frames;
        ASSERT_LE(e->m_hatX - e->m_pos.x, 100.0f);
    }
    EXPECT_EQ(e->m_state, 1);
    EXPECT_EQ(e->m_hatX, e->m_pos.x);
    EXPECT_EQ(e->m_walking, 1);
}

// Its walking dust draws each puff from one of the two layers of its page, either one by a
// draw of the engine's generator.
TEST_F(Eboshi, ItsWalkingDustTakesEitherLayer)
{
    m_player->m_pos.x = 250.0f;
    CEboshi* e = Make(400.0f, 390.0f);
    e->SetDirection(-1);
    e->m_state = 7;
    qrand_init(&g_qrand, 5);
    std::set<int32_t> seen, selections;
    for (int frames = 0; e->m_state != 10 && frames < 300; ++frames) {
        Frames(1);
        for (const auto* list : {&m_world->m_manager.m_pending, &m_world->m_manager.m_active})
            for (tslCChara* c : *list)
                if (auto* puff = dynamic_cast<tslCEff2*>(c); puff && puff->m_animId == 2 && seen.insert(c->m_id).second)
                    selections.insert(puff->m_selection);
    }
    EXPECT_GT(seen.size(), 10u);
    EXPECT_EQ(selections, (std::set<int32_t>{0, 1}));
}

// A puff's layer draw of 0 (of 2) takes layer 1, a draw of 1 layer 0. Each puff draws its life,
// its scale, its layer and its two speeds in that order.
TEST_F(Eboshi, ItsWalkingDustLayerFollowsTheDraw)
{
    CEboshi* e = WalkingLeft(1);
    m_world->m_manager.FlushPending();
    rand_test::queue_outputs(&g_qrand, {0u, 0u, 0u, rand_test::output_for_int(0, 2), 0u, 0u, 0u, 0u,
                                        rand_test::output_for_int(1, 2), 0u, 0u});
    e->Step();
    const std::vector<tslCEff2*> puffs = Queued<tslCEff2>();
    ASSERT_EQ(puffs.size(), 2u);
    EXPECT_EQ(puffs[0]->m_selection, 1);
    EXPECT_EQ(puffs[1]->m_selection, 0);
}

// Its walking dust rises on even frames only, on a draw of the engine's generator below 80 of 100.
TEST_F(Eboshi, WalkingDustRisesOnEvenFramesOnDrawsBelow80)
{
    struct Case {
        int32_t frame; // before the step
        int32_t draw;  // of 100
        size_t puffs;
    };
    for (const Case c : {Case{1, 79, 2}, Case{1, 80, 0}, Case{2, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.frame << ", " << c.draw);
        CEboshi* e = WalkingLeft(c.frame);
        m_world->m_manager.FlushPending();
        rand_test::queue_ints(&g_qrand, {{c.draw, 100}});
        e->Step();
        EXPECT_EQ(Queued<tslCEff2>().size(), c.puffs);
        e->Kill();
        Frames(1);
    }
}

TEST_F(Eboshi, BacksOffFromAPlayerCloseInFront)
{
    CEboshi* e = Make(300.0f, 390.0f);
    e->SetDirection(-1);
    e->m_state = 5;
    m_player->m_pos.x = 250.0f;
    Frames(4);
    // It moves on the third frame; from the next the hat keeps to the body.
    EXPECT_FLOAT_EQ(e->m_pos.x, 316.0f);
    EXPECT_FLOAT_EQ(e->m_hatX, 308.0f);
    Frames(56);
    EXPECT_GT(e->m_pos.x, 419.0f);
    EXPECT_LE(e->m_pos.x, 420.0f);
    EXPECT_EQ(e->m_vel.x, 0.0f);
    EXPECT_EQ(e->m_backOff, 0);
}

// Its speeds: backing off and walking it covers a tenth of the way left, at most 8 and 3 a frame,
// and its hat a tenth of its way, at most 2; each ends within 1 of its goal.
TEST_F(Eboshi, BacksOffWalksAndSlidesItsHatAtItsSpeeds)
{
    enum Move { kBackOff, kWalk, kHat };
    struct Case {
        const char* name;
        Move move;
        float way; // from where it is to its goal
        float speed;
        bool arrives;
    };
    const Case cases[] = {
        {"backing off, 50 to go", kBackOff, 50.0f, 5.0f, false},
        {"backing off, 200 to go", kBackOff, 200.0f, 8.0f, false},
        {"backing off, 200 to go left", kBackOff, -200.0f, -8.0f, false},
        {"backing off, 1 to go", kBackOff, 1.0f, 0.1f, false},
        {"backing off, 0.9 to go", kBackOff, 0.9f, 0.0f, true},
        {"walking, 20 to go", kWalk, 20.0f, 2.0f, false},
        {"walking, 100 to go", kWalk, 100.0f, 3.0f, false},
        {"walking, 100 to go left", kWalk, -100.0f, -3.0f, false},
        {"walking, 1 to go", kWalk, 1.0f, 0.1f, false},
        {"walking, 0.9 to go", kWalk, 0.9f, 0.0f, true},
        {"the hat, 15 to go", kHat, 15.0f, 1.5f, false},
        {"the hat, 100 to go", kHat, 100.0f, 2.0f, false},
        {"the hat, 100 to go left", kHat, -100.0f, -2.0f, false},
        {"the hat, 1 to go", kHat, 1.0f, 0.1f, false},
        {"the hat, 0.9 to go", kHat, 0.9f, 0.9f, true},
    };
    m_player->m_pos.x = 0.0f; // in front, far
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEboshi* e = Make(300.0f, 390.0f);
        e->SetDirection(-1);
        e->m_hatX = 350.0f;
        switch (c.move) {
        case kBackOff:
            e->m_state = 6; // pausing
            e->m_timer = 100;
            e->m_backOff = 2;
            e->m_moveTargetX = 300.0f + c.way;
            break;
        case kWalk:
            e->m_state = 8;
            e->m_walking = 1;
            e->m_moveTargetX = 300.0f + c.way;
            break;
        case kHat:
            e->m_state = 12;
            e->m_walking = 1;
            e->m_hatTargetX = 350.0f + c.way;
            break;
        }
        e->Step();
        if (c.move == kHat) {
            EXPECT_FLOAT_EQ(e->m_hatX, 350.0f + c.speed);
            EXPECT_EQ(e->m_state, c.arrives ? 1 : 12);
        } else {
            EXPECT_FLOAT_EQ(e->m_vel.x, c.speed);
            if (c.move == kBackOff) {
                EXPECT_EQ(e->m_backOff, c.arrives ? 0 : 2);
            } else {
                EXPECT_EQ(e->m_state, c.arrives ? 9 : 8);
            }
        }
        e->Kill();
        Frames(1);
    }
}

// It turns to a player behind it when it faces about and when it decides, its hat mirrored about
// it; a pause lasts 30 frames and ends facing about again.
TEST_F(Eboshi, TurnsToAPlayerBehindItAndPausesThirtyFrames)
{
    for (const int32_t state : {1, 4}) {
        SCOPED_TRACE(state);
        CEboshi* e = Make(300.0f, 390.0f);
        e->SetDirection(-1);
        e->m_hatX = 310.0f; // lagging behind, as after a walk
        e->m_state = state;
        m_player->m_pos.x = 600.0f; // behind it, far
        e->Step();
        EXPECT_EQ(e->m_facing, 1);
        EXPECT_FLOAT_EQ(e->m_hatX, 290.0f); // still behind it
        e->Kill();
        Frames(1);
    }
    CEboshi* e = Make(300.0f, 390.0f);
    e->SetDirection(-1);
    e->m_state = 5;
    m_player->m_pos.x = 0.0f; // in front, far
    e->Step();
    int frames = 0;
    while (e->m_state == 6 && frames < 100) {
        e->Step();
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_EQ(e->m_state, 1);
}

// The edges of its numbers: deciding, it calls the player near up to 200 pixels in front (it
// pauses) and far from 201 (it walks), and throws on a draw below 30 of 100 either way; a player
// less than 120 pixels in front makes it back off, one 120 away does not, on either side.
TEST_F(Eboshi, DecidesAndBacksOffAtTheEdgesOfItsNumbers)
{
    struct Decide {
        float dx; // from the player to the Eboshi, which faces it
        int32_t draw; // of 100
        int32_t state;
    };
    const Decide decides[] = {{200.0f, 30, 5},  {201.0f, 30, 7},  {200.0f, 29, 13}, {201.0f, 29, 13},
                              {-200.0f, 30, 5}, {-201.0f, 30, 7}, {-201.0f, 29, 13}};
    for (const Decide& c : decides) {
      for (const bool top : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.dx << " draw " << c.draw << (top ? ", top" : ""));
        CEboshi* e = Make(400.0f, 390.0f);
        e->SetDirection(c.dx > 0.0f ? -1 : 1);
        e->m_state = 4;
        m_player->m_pos.x = 400.0f - c.dx;
        rand_test::queue_ints(&m_stageRand, {{c.draw, 100}}, top);
        const int32_t draws = m_stageRand.m_draws;
        Frames(1);
        EXPECT_EQ(m_stageRand.m_draws - draws, 1);
        EXPECT_EQ(e->m_state, c.state);
        e->Kill();
        Frames(1);
      }
    }
    struct BackOff {
        float dx; // from the player to the Eboshi, which faces it
        bool backs;
    };
    for (const BackOff c : {BackOff{119.0f, true}, BackOff{120.0f, false}, BackOff{-119.0f, true},
                            BackOff{-120.0f, false}}) {
        SCOPED_TRACE(c.dx);
        CEboshi* e = Make(300.0f, 390.0f);
        e->SetDirection(c.dx > 0.0f ? -1 : 1);
        e->m_state = 6;
        e->m_timer = 100;
        m_player->m_pos.x = 300.0f - c.dx;
        Frames(1);
        EXPECT_EQ(e->m_backOff != 0, c.backs);
        e->Kill();
        Frames(1);
    }
}

// A throw: a Chalazi 100 above its feet on the throw's first frame and one 60 above 120 frames
// later, each 10 behind it, flying up and forward (30 degrees above level), homing (flags 0x40);
// the throw ends after 240 frames, and the next cannot start for 180 frames.
TEST_F(Eboshi, ThrowsTwoChalaziAndWaits180FramesToThrowAgain)
{
    struct Thrown {
        int frame;
        float x, y, heading;
        int32_t flags;
    };
    // The Chalazi's document and pictures.
    using chalazi_test::arrow_doc;
    using chalazi_test::Points;
    write({text("chalazi.xmlbin", "<?xml?><chara name=\"chalazi\"/>"),
           {effects_test::shared_file(55), datakit::edge2_file(arrow_doc(4, 1, 16, 0xFF6060, Points::Left)), false},
           {effects_test::shared_file(168), datakit::edge2_file(arrow_doc(6, 2, 16, 0xE0A0FF, Points::Up)), false}});
    for (const int32_t facing : {-1, 1}) {
        SCOPED_TRACE(facing);
        CEboshi* e = Make(300.0f, 390.0f);
        e->SetDirection(facing);
        e->m_state = 13;
        m_world->m_manager.FlushPending();
        const float heading = facing < 0 ? -0.5235984f : -2.6179917f;
        const float behind = 300.0f - 10.0f * static_cast<float>(facing);
        const std::vector<Thrown> expected{{2, behind, 290.0f, heading, 0x40}, {122, behind, 330.0f, heading, 0x40}};
        std::vector<Thrown> thrown;
        int frame = 0;
        while (e->m_state != 1 && frame < 400) {
            e->Step();
            ++frame;
            for (CChalazi* c : Queued<CChalazi>())
                thrown.push_back({frame, c->m_pos.x, c->m_pos.y, c->m_heading, c->m_createFlags});
            m_world->m_manager.FlushPending();
        }
        EXPECT_EQ(frame, 241); // the check, then 240 frames of throwing
        EXPECT_EQ(e->m_throwCooldown, 180);
        ASSERT_EQ(thrown.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(thrown[i].frame, expected[i].frame);
            EXPECT_FLOAT_EQ(thrown[i].x, expected[i].x);
            EXPECT_FLOAT_EQ(thrown[i].y, expected[i].y);
            EXPECT_FLOAT_EQ(thrown[i].heading, expected[i].heading);
            EXPECT_EQ(thrown[i].flags, expected[i].flags);
        }
        // Sent to throw again on every frame, it throws on the 180th.
        for (int wait = 1; wait <= 180; ++wait) {
            e->m_state = 13;
            e->Step();
            ASSERT_EQ(e->m_state, wait < 180 ? 1 : 14) << wait;
        }
        EXPECT_TRUE(Queued<CChalazi>().empty());
        e->Kill();
        Frames(1);
    }
}

TEST_F(Eboshi, AHorizontalShotIsSentBackAndNotAgainForFourFrames)
{
    CEboshi* e = Make(300.0f, 390.0f);
    e->m_state = 5; // pausing, facing left
    e->SetDirection(-1);
    e->m_hatX = 300.0f;
    ShotChara* shot = Shot(260.0f, 330.0f, {6.0f, 0.0f});
    const int32_t draws = m_stageRand.m_draws;
    Frames(1);
    EXPECT_LT(shot->m_vel.y, 0.0f);
    EXPECT_LT(shot->m_vel.x, 0.0f); // away from the Eboshi's point
    EXPECT_NEAR(std::hypot(shot->m_vel.x, shot->m_vel.y), 6.0f, 1e-4f);
    EXPECT_EQ(m_stageRand.m_draws, draws + 1);
    EXPECT_EQ(e->m_lastDeflected, shot->m_id);
    EXPECT_EQ(e->m_flash.m_current, 255);
    EXPECT_NEAR(e->m_flashAngle, 3.14159f, 1e-5f);
    // The recoil: 2 px a frame back from the player side, decaying over 30 frames.
    EXPECT_NEAR(e->m_vel.x, 2.0f - 2.0f / 30.0f, 1e-4f);
    // The same shot, back in the zone, passes for three frames and is turned on the fourth.
    for (int frame = 1; frame <= 4; ++frame) {
        shot->m_pos = {260.0f, 330.0f};
        shot->m_vel = {6.0f, 0.0f};
        Frames(1);
        EXPECT_EQ(shot->m_vel.y < 0.0f, frame == 4) << frame;
        // The flash fades evenly over 20 frames, and flares again at the next deflection.
        EXPECT_EQ(e->m_flash.m_current, frame == 4 ? 255 : 255 - 255 * frame / 20) << frame;
    }
}

TEST_F(Eboshi, OnlyBlowsFromAboveHurtTheBody)
{
    struct Case {
        QVec2 vel;
        int32_t attributes;
        bool damaged;
    };
    const float s = 6.0f;
    const Case cases[] = {
        {{s * 0.5f, s * 0.8660254f}, 0, true},   // falling 30 degrees from vertical
        {{-s * 0.5f, s * 0.8660254f}, 0, true},  // from the other side
        {{s, 0.0f}, 0, false},                   // from the side
        {{0.0f, -s}, 0, false},                  // from below
        {{s * 0.766f, s * 0.643f}, 0x40, false}, // 50 degrees from vertical is turned away
    };
    for (const Case& c : cases) {
        tslGameFlags_Reset();
        CEboshi* e = Make(300.0f, 390.0f, 0x10);
        ShotChara* shot = Shot(300.0f, 330.0f, c.vel);
        tslHitRecord hit = Hit(shot, 1);
        EXPECT_EQ(e->OnDamaged(&hit), c.damaged) << c.vel.x << "," << c.vel.y;
        EXPECT_EQ((e->m_flags & TSL_CHARA_KILLED) != 0, c.damaged);
        EXPECT_EQ(tslGameFlags[kScoreFlag], c.damaged ? 500 : 0);
        if (!c.damaged) {
            EXPECT_EQ(e->m_lastDeflected, shot->m_id);
            EXPECT_EQ(e->m_deflectMemory, 4);
            EXPECT_EQ(e->m_flash.m_current, 255);
        }
        m_world->Step();
    }
}

TEST_F(Eboshi, DefeatCountsScoresAndDropsByThePlayGenerator)
{
    g_manaDensity = 0.0f;
    int gems = 0;
    for (int32_t attributes : {0, 0x40, 0, 0, 0}) {
        CEboshi* e = Make(300.0f, 390.0f, 0x10);
        e->SetParam(13, 0.25f);
        ShotChara* shot = Shot(300.0f, 330.0f, {0.0f, 6.0f});
        tslHitRecord hit = Hit(shot, 1, 1, attributes);
        const float before = g_manaDensity;
        EXPECT_TRUE(e->OnDamaged(&hit));
        EXPECT_NEAR(g_manaDensity - before, attributes ? 0.0f : 0.25f, 1e-6f);
        EXPECT_EQ(e->m_life, 0);
        // A dead Eboshi offers no boxes and takes nothing more.
        EXPECT_EQ(e->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
        gems += static_cast<int>(Queued<tslCGemItem>().size());
        EXPECT_TRUE(Queued<CEboshiDestroyedHat>().empty()); // no hat to break
        m_world->Step();
    }
    EXPECT_EQ(tslEnemyCounts.defeated, 5);
    EXPECT_EQ(tslGameFlags[kScoreFlag], 2500);
    EXPECT_GT(gems, 0);
    EXPECT_LE(gems, 5);
}

// A map's "hp" gives it more life: a blow from above takes its damage off until one would leave
// nothing, and an instant-kill or no-mana blow defeats it at once. A defeat breaks a hat still on.
TEST_F(Eboshi, BlowsFromAboveTakeLifeUntilTheLastAndADefeatBreaksTheHat)
{
    struct Case {
        const char* name;
        int32_t kind;
        int32_t life;
        int32_t damage;
        int32_t attributes;
        int32_t lifeAfter; // 0: defeated
    };
    const Case cases[] = {
        {"3 life, 1 damage", 0x10, 3, 1, 0, 2},
        {"2 life, 1 damage", 0x10, 2, 1, 0, 1},
        {"2 life, 2 damage", 0x10, 2, 2, 0, 0},
        {"3 life, instant kill", 0x10, 3, 1, 0x1, 0},
        {"3 life, no mana", 0x10, 3, 1, 0x40, 0},
        {"hatted, 3 life, 1 damage", 0x00, 3, 1, 0, 2},
        {"hatted, 1 life, 1 damage", 0x00, 1, 1, 0, 0},
    };
    const float s = 6.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tslGameFlags_Reset();
        CEboshi* e = Make(300.0f, 390.0f, c.kind);
        e->SetParam(4, static_cast<float>(c.life));
        e->SetParam(3, static_cast<float>(c.life));
        e->m_hatX = 320.0f;
        ShotChara* shot = Shot(300.0f, 330.0f, {s * 0.5f, s * 0.8660254f}); // 30 degrees from vertical
        tslHitRecord hit = Hit(shot, 1, c.damage, c.attributes);
        EXPECT_TRUE(e->OnDamaged(&hit));
        EXPECT_EQ(e->m_life, c.lifeAfter);
        EXPECT_EQ(Killed(e), c.lifeAfter == 0);
        EXPECT_EQ(tslGameFlags[kScoreFlag], c.lifeAfter == 0 ? 500 : 0);
        EXPECT_EQ(Queued<tslCDamageEffect>().size(), 1u); // every blow from above shows
        const auto hats = Queued<CEboshiDestroyedHat>();
        const bool breaks = c.kind == 0 && c.lifeAfter == 0;
        ASSERT_EQ(hats.size(), breaks ? 1u : 0u);
        if (breaks) {
            EXPECT_EQ(hats[0]->m_pos.x, 320.0f);
            EXPECT_EQ(hats[0]->m_vel.x, 2.0f); // the way the blow went
        }
        e->Kill();
        m_world->Step();
    }
}

// Its touch deals 2 without attributes.
TEST_F(Eboshi, ItsTouchDealsTwo)
{
    CEboshi* e = Make(300.0f, 390.0f);
    e->m_state = 5;
    EXPECT_TRUE(TouchDeals({300.0f, 340.0f}, 2));
    EXPECT_FALSE(Killed(e));
}

// The game's scripts may read and set its action code; the Eboshi keeps it and goes its own way.
TEST_F(Eboshi, KeepsTheActionCodeItIsGiven)
{
    CEboshi* e = Make(300.0f, 390.0f);
    EXPECT_EQ(e->GetAction(), 0x101001); // standing
    e->m_state = 5;
    e->SetAction(0x800040);
    EXPECT_EQ(e->GetAction(), 0x800040);
    e->Step();
    EXPECT_EQ(e->m_state, 6);
    EXPECT_EQ(e->GetAction(), 0x800040);
}

TEST_F(Eboshi, AShotOffHatFallsAndLeavesFiveBurstsWithoutScore)
{
    CEboshi* e = Make(300.0f, 390.0f);
    e->m_hatX = 310.0f;
    ShotChara* shot = Shot(300.0f, 270.0f, {6.0f, 0.0f});
    tslHitRecord hit = Hit(shot, 2);
    EXPECT_TRUE(e->OnDamaged(&hit));
    EXPECT_EQ(e->m_hatLife, 0);
    EXPECT_FALSE(Killed(e));
    EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
    EXPECT_EQ(Queued<tslCDeadEffect>().size(), 3u);
    const auto hats = Queued<CEboshiDestroyedHat>();
    ASSERT_EQ(hats.size(), 1u);
    CEboshiDestroyedHat* hat = hats[0];
    EXPECT_EQ(hat->m_pos.x, 310.0f);
    EXPECT_EQ(hat->m_vel.x, 2.0f);
    EXPECT_EQ(hat->m_facing, -e->m_facing);
    hat->addref();
    m_world->m_manager.FlushPending();
    std::set<int32_t> bursts = types_test::Ids<tslCDeadEffect>(m_world->m_manager);
    const size_t before = bursts.size();
    for (int frame = 1; frame <= 20; ++frame) {
        m_world->Step();
        const std::set<int32_t> now = types_test::Ids<tslCDeadEffect>(m_world->m_manager);
        bursts.insert(now.begin(), now.end());
        EXPECT_EQ(Killed(hat), frame == 20) << frame;
    }
    EXPECT_EQ(bursts.size() - before, 2u);
    EXPECT_GT(hat->m_pos.y, 390.0f); // it falls
    hat->release();
    // The hat is gone: a body defeat now breaks nothing more.
    ShotChara* falling = Shot(300.0f, 330.0f, {0.0f, 6.0f});
    tslHitRecord blow = Hit(falling, 1);
    EXPECT_TRUE(e->OnDamaged(&blow));
    EXPECT_TRUE(Queued<CEboshiDestroyedHat>().empty());
    EXPECT_EQ(tslGameFlags[kScoreFlag], 500);
}

// The broken hat is drawn where it falls, twice the size of its picture, fading out with its tween.
TEST_F(Eboshi, TheBrokenHatFadesWhereItFalls)
{
    CEboshi* e = Make(300.0f, 390.0f);
    e->m_hatX = 360.0f;
    ShotChara* shot = Shot(360.0f, 270.0f, {6.0f, 0.0f});
    tslHitRecord hit = Hit(shot, 2);
    e->OnDamaged(&hit);
    const auto hats = Queued<CEboshiDestroyedHat>();
    ASSERT_EQ(hats.size(), 1u);
    CEboshiDestroyedHat* hat = hats[0];
    m_world->m_manager.FlushPending();
    // The brim spans 20 either side of the hat, 106 to 68 above it; the body (layer 14) is left out.
    DrawLayers(21, 21);
    EXPECT_EQ(pixel(360, 303), 0xFFE04040u);
    EXPECT_EQ(pixel(341, 303), 0xFFE04040u);
    EXPECT_EQ(pixel(338, 303), 0xFF203040u);
    EXPECT_EQ(pixel(360, 280), 0xFFE04040u); // the crown, 12 either side
    EXPECT_EQ(pixel(346, 280), 0xFF203040u);
    EXPECT_EQ(pixel(300, 303), 0xFF203040u);
    Frames(10);
    ASSERT_FALSE(Killed(hat));
    const int32_t alpha = hat->m_fade.m_current;
    ASSERT_GT(alpha, 100);
    ASSERT_LT(alpha, 155);
    DrawLayers(21, 21);
    const uint32_t p = pixel(tslTrunc(hat->m_pos.x), tslTrunc(hat->m_pos.y) - 87);
    const auto blend = [&](uint32_t a_fg, uint32_t a_bg) {
        return static_cast<int>(a_bg) + (static_cast<int>(a_fg) - static_cast<int>(a_bg)) * alpha / 255;
    };
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), blend(0xE0, 0x20), 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), blend(0x40, 0x30), 2);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), blend(0x40, 0x40), 2);
}

// Through the stage's attack pass: the box hit tells the hat from the body.
TEST_F(Eboshi, TheAttackPassTellsTheHatFromTheBody)
{
    struct Case {
        float y;        // of the attacker
        bool damaged;   // as the attacker hears it
        bool hatBroken; // and the Eboshi's state after
        bool killed;
    };
    for (const Case c : {Case{280.0f, true, true, false}, Case{340.0f, false, false, false}}) {
        CEboshi* e = Make(300.0f, 390.0f);
        e->m_state = 5;
        BoxChara* attacker = m_world->Join(new BoxChara(1, 0, 0));
        attacker->boxes[1] = {{-4, -4, 4, 4}};
        attacker->m_pos = {300.0f, c.y};
        attacker->m_vel = {6.0f, 0.0f}; // from the side
        Frames(1);
        ASSERT_EQ(attacker->results.size(), 1u) << c.y;
        EXPECT_EQ(attacker->results[0], c.damaged) << c.y;
        EXPECT_EQ(e->m_hatLife == 0, c.hatBroken) << c.y;
        EXPECT_EQ(Killed(e), c.killed) << c.y;
        e->Kill();
        attacker->Kill();
        Frames(1);
    }
}

// It waits until it stands inside the view widened by 80 on every side.
TEST_F(Eboshi, WakesWithin80OfTheView)
{
    struct Case {
        QVec2 pos;
        int32_t facing; // away from the edge, so that it does not leave
        bool wakes;
    };
    const Case cases[] = {
        {{-80.0f, 390.0f}, 1, true},  {{-81.0f, 390.0f}, 1, false}, {{720.0f, 390.0f}, -1, true},
        {{721.0f, 390.0f}, -1, false}, {{300.0f, -80.0f}, 1, true},  {{300.0f, -81.0f}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.y);
        CEboshi* e = Make(c.pos.x, c.pos.y);
        e->SetDirection(c.facing);
        e->Step();
        EXPECT_EQ(e->m_state, c.wakes ? 1 : 0);
        e->Kill();
        Frames(1);
    }
}

TEST_F(Eboshi, LeavesWithoutScoreOnceTheHatIsPastTheEdgeItFaces)
{
    struct Case {
        float x;
        int32_t facing;
        bool gone;
    };
    for (const Case c : {Case{-81.0f, -1, true}, Case{-80.0f, -1, false}, Case{721.0f, 1, true}, Case{720.0f, 1, false},
                         Case{-200.0f, 1, false}}) {
        CEboshi* e = Make(c.x, 390.0f);
        e->SetDirection(c.facing);
        Frames(1);
        EXPECT_EQ(Killed(e), c.gone) << c.x;
        EXPECT_EQ(tslGameFlags[kScoreFlag], 0);
        e->Kill();
        m_world->Step();
    }
}

// Drawn with its hat apart and its flash on, an Eboshi leaves the world stack as it found it.
TEST_F(Eboshi, DrawingLeavesTheWorldStackAsItFoundIt)
{
    CEboshi* eboshi = Make(340.0f, 300.0f);
    eboshi->m_hatX = 360.0f;
    eboshi->m_flash.m_current = 200;
    g_world_stack->push(); // the view's level, as the stage draws its layers in
    const size_t depth = g_world_stack->depth();
    DrawLayers();
    EXPECT_EQ(g_world_stack->depth(), depth);
    qvideo_pop_world();
}

#ifdef TSL_GOLDEN_DIR

// From the left: an Eboshi facing left with its hat lagging behind, one facing right just after
// turning a shot (the flash), and a colour-1 Eboshi without a hat.
TEST_F(Eboshi, DrawsBodyHatAndFlash)
{
    m_player->m_pos = {2000.0f, 400.0f};
    CEboshi* left = Make(140.0f, 300.0f);
    left->SetDirection(-1);
    left->m_hatX = 160.0f;
    CEboshi* right = Make(340.0f, 300.0f);
    right->m_flash.m_current = 200;
    right->m_flashAngle = 3.14159f;
    Make(520.0f, 300.0f, 0x11);
    DrawLayers();
    gfx_test::expect_golden(target(), "enemy_eboshi.png");
}

#endif

} // namespace

/*
 * Checks coins and gems through whole frames of a running stage: the pop velocities, the
 * collecting window, bouncing, payouts, bursting and the faded look. Most tests join an item and a
 * player, run a counted number of frames and compare state, flags or effects. The frame numbers
 * follow from the item's state machine, where starting a fade costs one frame before its 30 steps.
 * A player is parked at x = -500 when it must not touch anything, and is given a huge body when it
 * must.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_test_support.h"

namespace {

using item_test::ItemTest;
using CoinGem = ItemTest;

// A body this large reaches an item anywhere on the 640 x 480 screen from the positions used here,
// so the item's own sensor decides when contact begins.
constexpr QRect kEverywhere{-1000, -1000, 1000, 1000};

// A player shot: an attack box, and a record of the walls it met.
class ShotDouble : public BoxChara {
public:
    ShotDouble()
        : BoxChara(1, 0, 0)
    {
        boxes[TSL_BOX_ATTACK] = {{-12, -12, 12, 12}};
    }
    void OnTerrainCollision(const QMapLine* a_lines, int32_t a_count) override
    {
        // A bursting gem passes no lines and a count of 0, so one burst leaves a single 0 in the
        // record.
        walls.push_back(a_count);
    }
    std::vector<int32_t> walls;
};

// A gem that stays where it is put, in the air.
tslCGemItem* hovering_gem(float a_x, float a_y, bool a_big)
{
    // Without speed, gravity or the landing flag the gem gets no OnLanding call, so m_landed stays
    // 0 unless a test sets it.
    tslCGemItem* gem = tslGemItem_Create(a_x, a_y, a_big);
    gem->m_vel = {};
    gem->m_acc = {};
    gem->m_flags &= ~TSL_CHARA_LANDS;
    return gem;
}

TEST_F(CoinGem, CommonSettingsAndPopVelocitiesFromTheStageGenerator)
{
    const int32_t draws = m_stageRand.m_draws;
    tslCCoinItem* coin = Join(new tslCCoinItem(100, 200, 205));
    tslCGemItem* small = Join(tslGemItem_Create(150.5f, 200.0f, false));
    tslCGemItem* big = Join(tslGemItem_Create(200.0f, 200.0f, true));
    EXPECT_EQ(m_stageRand.m_draws - draws, 6); // x, then y, per item
    EXPECT_EQ(coin->m_value, 1);
    EXPECT_EQ(coin->m_type, 8);
    EXPECT_EQ(small->m_type, 9);
    EXPECT_EQ(small->m_pos.x, 150.5f);
    for (tslCAbsorbableItem* item : std::vector<tslCAbsorbableItem*>{coin, small, big}) {
        EXPECT_EQ(item->m_collGroup, 3);
        EXPECT_EQ(item->m_updateGroup, 1);
        EXPECT_EQ(item->m_drawLayer, 21);
        EXPECT_EQ(item->m_flags & 0x17u, 0x17u);
        EXPECT_GE(item->m_vel.x, -2.0f);
        EXPECT_LE(item->m_vel.x, 2.0f);
        EXPECT_GE(item->m_vel.y, -8.0f);
        EXPECT_LE(item->m_vel.y, -4.0f);
        // The x speed is a multiple of 0.1; the tolerance is there because 0.1 has no exact float
        // form.
        EXPECT_NEAR(item->m_vel.x * 10.0f, std::round(item->m_vel.x * 10.0f), 1e-3);
        EXPECT_EQ(item->m_acc.y, 0.2f);
        EXPECT_EQ(item->GetBox(nullptr, TSL_BOX_SENSOR, 0), 0); // fading in
        QRect body;
        EXPECT_NE(item->GetBox(&body, TSL_BOX_BODY, 0), 0);
        EXPECT_EQ(item->GetBox(nullptr, TSL_BOX_BODY, 1), 0);
    }
    QRect box;
    // Switched on by hand, because no frame has run and the sensor would otherwise open at the end
    // of the fade-in.
    big->m_sensorOn = 1;
    big->GetBox(&box, TSL_BOX_SENSOR, 0);
    EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}),
              std::vector<int32_t>({-24, -40, 24, 8}));
    small->GetBox(&box, TSL_BOX_BODY, 0);
    EXPECT_EQ(std::vector<int32_t>({box.left, box.top, box.right, box.bottom}),
              std::vector<int32_t>({-12, -20, 12, 4}));
}

// Each item draws its x velocity before its y velocity from the stage's generator. Seeded with
// 5489, the generator's first outputs 3499211612, 581869302, 3890346734, 3586334585, 545404204
// and 4161255391 give the draws r41, r21 = (33, 2), (37, 17), (5, 20).
TEST_F(CoinGem, PopVelocitiesDrawXThenYFromTheStageGenerator)
{
    // The seed has to be set before the first item is built, since the constructors do the
    // drawing.
    qrand_init(&m_stageRand, 5489);
    tslCCoinItem* coin = Join(new tslCCoinItem(100, 200, 201));
    tslCGemItem* small = Join(tslGemItem_Create(150.0f, 200.0f, false));
    tslCGemItem* big = Join(tslGemItem_Create(200.0f, 200.0f, true));
    const struct {
        tslCAbsorbableItem* item;
        float vx, vy;
    } cases[] = {{coin, 1.3f, -7.6f}, {small, 1.7f, -4.6f}, {big, -1.5f, -4.0f}};
    for (const auto& c : cases) {
        // The pointer difference prints the index of the failing case.
        EXPECT_FLOAT_EQ(c.item->m_vel.x, c.vx) << &c - cases;
        EXPECT_FLOAT_EQ(c.item->m_vel.y, c.vy) << &c - cases;
    }
}

TEST_F(CoinGem, EachCoinIdIsWorthItsValue)
{
    const std::pair<int32_t, int32_t> values[] = {{200, 32}, {201, 16}, {202, 8}, {203, 4},
                                                  {204, 2},  {205, 1},  {206, 0}, {399, 0}};
    for (const auto& [id, value] : values) {
        // These coins never join the stage, so the test releases them itself.
        auto* coin = new tslCCoinItem(0, 0, id);
        EXPECT_EQ(coin->m_value, value) << id;
        coin->release();
    }
}

TEST_F(CoinGem, CollectableOnlyBetweenFadeInAndTheLast30FramesGoneAfterAbout660)
{
    JoinPlayer(-500.0f, 0.0f);
    tslCCoinItem* coin = Join(new tslCCoinItem(300, 380, 201));
    int first_on = -1, last_on = -1, gone = -1;
    for (int frame = 1; frame <= 700 && gone < 0; ++frame) {
        Frame();
        if (!Active(coin)) {
            gone = frame;
        } else if (coin->GetBox(nullptr, TSL_BOX_SENSOR, 0) != 0) {
            if (first_on < 0)
                first_on = frame;
            last_on = frame;
        }
    }
    // Frame 1 starts the fade and frames 2 to 31 step it; the last step opens the sensor.
    EXPECT_EQ(first_on, 31);
    // The timer is set to 600 in frame 31 and reaches 0 in frame 631, with the sensor still on.
    EXPECT_EQ(last_on, 631);
    // Frame 632 starts the fade-out, frames 633 to 662 step it, and frame 663 runs the state that
    // kills the coin.
    EXPECT_EQ(gone, 663);
}

TEST_F(CoinGem, APlayerOnTheSpotCollectsOnlyOnceTheFadeInHasEnded)
{
    TestChara* p = JoinPlayer(300.0f, 400.0f);
    p->body = kEverywhere;
    tslCCoinItem* coin = Join(new tslCCoinItem(300, 380, 201));
    sound_test::SoundRecorder sounds;
    // After 30 frames the fade has made 29 of its 30 steps, so the coin is still out of reach
    // although the player covers it.
    Frames(30);
    EXPECT_EQ(tslGameFlags[36], 0);
    // Contacts are handled after the step within a frame, so the coin is collected in the same
    // frame that opens its sensor.
    Frame();
    EXPECT_EQ(tslGameFlags[36], 16);
    EXPECT_EQ(sounds.take_names(), "@item_se_4"); // heard as it is picked up, once
    EXPECT_EQ(coin->m_state, 5);
    EXPECT_EQ(ActiveOf<CItemGetEffect>().size(), 1u);
    EXPECT_EQ(coin->GetBox(nullptr, TSL_BOX_SENSOR, 0), 0);
    EXPECT_EQ(coin->GetBox(nullptr, TSL_BOX_BODY, 0), 0);
    // It rises while it fades and is gone 32 frames later.
    Frames(2);
    EXPECT_EQ(coin->m_acc.y, -0.2f);
    int gone = 0;
    // Counting resumes at 34 because 33 frames have already run.
    for (int frame = 34; frame < 100 && !gone; ++frame) {
        Frame();
        if (!Active(coin))
            gone = frame;
    }
    // Frames 33 to 62 make the 30 fade steps and frame 63 removes the coin.
    EXPECT_EQ(gone, 63);
    // The player has covered the coin all along, so an unchanged total shows that it paid once.
    EXPECT_EQ(tslGameFlags[36], 16);
    EXPECT_EQ(sounds.take_names(), "");
}

TEST_F(CoinGem, NothingIsCollectedInTheLast30Frames)
{
    TestChara* p = JoinPlayer(-500.0f, 0.0f);
    tslCCoinItem* coin = Join(new tslCCoinItem(300, 380, 201));
    Frames(632); // the first frame of the fade-out
    // The player moves in after this point, so a closed sensor is the one thing that keeps the
    // coin from being collected.
    ASSERT_EQ(coin->m_state, 3);
    p->m_pos = coin->m_pos;
    p->body = kEverywhere;
    Frames(40);
    EXPECT_FALSE(Active(coin));
    EXPECT_EQ(tslGameFlags[36], 0);
}

TEST_F(CoinGem, BouncesToRestOnTheFloorAndOffWalls)
{
    JoinPlayer(-500.0f, 0.0f);
    tslCCoinItem* coin = Join(new tslCCoinItem(560, 300, 202));
    coin->m_vel = {3.0f, -6.0f};
    int bounces = 0;
    bool turned = false;
    for (int frame = 0; frame < 200; ++frame) {
        const float vy = coin->m_vel.y;
        Frame();
        // A change from falling to rising speed within one frame marks a bounce. The landing also
        // stops the sideways motion, so the wall must be met before the first one.
        if (vy > 0.0f && coin->m_vel.y < 0.0f) {
            ++bounces;
            EXPECT_EQ(coin->m_vel.x, 0.0f);
            EXPECT_EQ(coin->m_acc.x, 0.0f);
        }
        turned = turned || coin->m_vel.x < 0.0f;
        EXPECT_LE(coin->m_pos.x, item_test::kWallX);
    }
    EXPECT_TRUE(turned);
    EXPECT_GE(bounces, 2);
    EXPECT_EQ(coin->GetParam(900), 1.0f);
    EXPECT_NEAR(coin->m_pos.y, item_test::kFloorY, 0.5f);
    // Gravity stays on while the coin rests, so up to one frame's 0.2 may remain in the speed.
    EXPECT_LE(std::fabs(coin->m_vel.y), 0.2f);

    // A landing keeps 60 % of the speed, upward; below 1.0 it comes to rest.
    tslCCoinItem* other = Join(new tslCCoinItem(100, 100, 203));
    // 5.0 * 0.6 = 3.0 is fast enough to go on bouncing, while the 1.5 below leaves 0.9 and is cut
    // to 0.
    other->m_vel = {1.0f, 5.0f};
    other->OnLanding();
    EXPECT_EQ(other->m_vel.y, -3.0f);
    EXPECT_EQ(other->GetParam(900), 0.0f);
    EXPECT_EQ(other->m_landed, 1);
    other->m_vel.y = 1.5f;
    other->OnLanding();
    EXPECT_EQ(other->m_vel.y, 0.0f);
    EXPECT_EQ(other->GetParam(900), 1.0f);
}

TEST_F(CoinGem, ACoinAddsItsValueAndRollsTheHudCounter)
{
    // The sheets are written first so that the gauge finds them in the data tree when it is built.
    write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false},
           {"window.edgex", datakit::edge2_file(hud_test::window_sheet()), false}});
    g_gauge = new tslCGauge;
    tslGaugeCounter_Set(tslGauge_CoinCounter(), 0);
    TestChara* p = JoinPlayer(300.0f, 400.0f);
    p->body = kEverywhere;
    // Id 206 lies outside the value table: the coin is collected like any other and adds 0.
    Join(new tslCCoinItem(300, 380, 206));
    Frames(40);
    EXPECT_EQ(tslGameFlags[36], 0); // collected, worth nothing
    EXPECT_TRUE(ActiveOf<tslCCoinItem>().empty() || ActiveOf<tslCCoinItem>()[0]->m_state >= 5);
    Join(new tslCCoinItem(300, 380, 200));
    // The coin is collected in its 31st frame, which leaves two more for the roll, so the counter
    // already holds its new value while the roll is still under way.
    Frames(33);
    EXPECT_EQ(tslGameFlags[36], 32);
    tslGaugeCounter* counter = tslGauge_CoinCounter();
    EXPECT_EQ(counter->value, 32);
    EXPECT_EQ(counter->roll.m_target, 32);
    EXPECT_GT(counter->roll.m_frames_left, 0);
}

TEST_F(CoinGem, APartnerOrADeadPlayerCollectsNothing)
{
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead ? "dead player" : "partner");
        TestChara* p = JoinPlayer(300.0f, 400.0f);
        TestChara* toucher = p;
        if (dead) {
            p->m_life = 0;
        } else {
            // g_player moves out of reach and a second player character stands on the items
            // instead.
            p->m_pos = {-500.0f, 0.0f};
            toucher = Join(item_test::make_player(300.0f, 400.0f));
        }
        toucher->body = kEverywhere;
        tslCCoinItem* coin = Join(new tslCCoinItem(300, 380, 201));
        tslCGemItem* gem = Join(tslGemItem_Create(320.0f, 380.0f, true));
        // Well past frame 31, so the sensors are open; state 2 below shows that both items are
        // still waiting.
        Frames(100);
        EXPECT_EQ(tslGameFlags[36], 0);
        EXPECT_EQ(p->m_mana->amount, 50);
        EXPECT_EQ(coin->m_state, 2);
        EXPECT_EQ(gem->m_state, 2);
        // Clears the stage, with one frame to carry out the removals, so that the next case starts
        // without leftovers.
        coin->Kill();
        gem->Kill();
        p->Kill();
        toucher->Kill();
        Frame();
    }
}

TEST_F(CoinGem, GemsRestoreManaWhenTheirBodyTouchesThePlayer)
{
    TestChara* p = JoinPlayer(300.0f, 400.0f);
    p->body = kEverywhere;
    tslCGemItem* big = Join(tslGemItem_Create(300.0f, 380.0f, true));
    Frames(31);
    // The player starts with 50, so the big gem gives 50 + 30 = 80 and the small one after it 85.
    EXPECT_EQ(p->m_mana->amount, 80);
    EXPECT_EQ(big->m_state, 5);
    EXPECT_EQ(big->m_vel.x, 0.0f);
    EXPECT_EQ(big->m_vel.y, 0.0f);
    Join(tslGemItem_Create(300.0f, 380.0f, false));
    Frames(31);
    EXPECT_EQ(p->m_mana->amount, 85);
    EXPECT_EQ(Notifications(), (std::vector<std::string>{"mana 30 1 1", "mana 5 1 1"}));
}

TEST_F(CoinGem, AGemInTheAirIsNotBurstTheShotPassesThrough)
{
    JoinPlayer(-500.0f, 0.0f);
    tslCGemItem* gem = Join(hovering_gem(300.0f, 200.0f, true));
    ShotDouble* shot = Join(new ShotDouble);
    shot->m_pos = {-500.0f, 0.0f};
    Frames(40);
    // Makes sure the sensor is open, so that the missing burst below is due to m_landed being 0
    // and not to a missing box.
    ASSERT_NE(gem->GetBox(nullptr, TSL_BOX_SENSOR, 0), 0);
    shot->m_pos = gem->m_pos;
    Frames(3);
    EXPECT_TRUE(Active(gem));
    EXPECT_TRUE(shot->walls.empty());
    EXPECT_TRUE(ActiveOf<tslCGemItem>().size() == 1);
}

// An attack box on a landed gem bursts it only when it belongs to the player side (collision
// group 1); an attack of any other group leaves the gem and the attacker alone.
TEST_F(CoinGem, OnlyThePlayerSideBurstsAGem)
{
    const struct {
        int32_t group;
        bool bursts;
    } cases[] = {{0, false}, {2, false}, {3, false}, {7, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        tslCGemItem* gem = hovering_gem(300.0f, 390.0f, false);
        // OnTouch is called directly with a hand-made contact, so the landing that a real burst
        // needs has to be set by hand.
        gem->m_landed = 1;
        auto* attacker = new ShotDouble;
        attacker->m_collGroup = c.group;
        tslContactRecord contact;
        contact.otherCode = 0;
        bool retire = false;
        gem->OnTouch(attacker, &contact, &retire);
        EXPECT_EQ(tslChara_IsKilled(gem), c.bursts);
        EXPECT_EQ(retire, c.bursts);
        EXPECT_EQ(attacker->walls, c.bursts ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        // Neither object joined the stage, so both are released here.
        attacker->release();
        gem->release();
    }
}

TEST_F(CoinGem, ALandedBigGemBurstsIntoFourSmallOnes)
{
    JoinPlayer(-500.0f, 0.0f);
    tslCGemItem* gem = Join(tslGemItem_Create(300.0f, 390.0f, true));
    ShotDouble* shot = Join(new ShotDouble);
    shot->m_pos = {-500.0f, 0.0f};
    // Long enough for the fade-in and the first landing; the assertion below confirms both.
    Frames(60);
    ASSERT_TRUE(gem->IsCollectable());
    const int32_t draws = m_stageRand.m_draws;
    shot->m_pos = gem->m_pos;
    Frame();
    EXPECT_FALSE(Active(gem));
    EXPECT_EQ(shot->walls, std::vector<int32_t>{0});
    const std::vector<tslCGemItem*> smalls = ActiveOf<tslCGemItem>();
    ASSERT_EQ(smalls.size(), 4u);
    // Four gems with two draws each.
    EXPECT_EQ(m_stageRand.m_draws - draws, 8);
    for (tslCGemItem* s : smalls) {
        EXPECT_EQ(s->m_big, 0);
        // The new gems have been added but have not yet run a step of their own.
        EXPECT_EQ(s->m_state, 0);
    }
    EXPECT_TRUE(ActiveOf<tslCDeadEffect>().empty());
}

TEST_F(CoinGem, ALandedSmallGemBurstsIntoADeathEffect)
{
    JoinPlayer(-500.0f, 0.0f);
    tslCGemItem* gem = Join(tslGemItem_Create(300.0f, 390.0f, false));
    ShotDouble* shot = Join(new ShotDouble);
    shot->m_pos = {-500.0f, 0.0f};
    Frames(60);
    ASSERT_TRUE(gem->IsCollectable());
    shot->m_vel = {10.0f, -4.0f};
    // Placed one move back: adding the speed (10, -4) brings the shot exactly onto the gem.
    shot->m_pos = {gem->m_pos.x - 10.0f, gem->m_pos.y + 4.0f}; // it moves onto the gem this frame
    Frame();
    EXPECT_FALSE(Active(gem));
    EXPECT_EQ(shot->walls, std::vector<int32_t>{0});
    EXPECT_TRUE(ActiveOf<tslCGemItem>().empty());
    const std::vector<tslCDeadEffect*> effects = ActiveOf<tslCDeadEffect>();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_FLOAT_EQ(effects[0]->m_pos.x, gem->m_pos.x);
    // A tenth of the shot's (10, -4).
    EXPECT_FLOAT_EQ(effects[0]->m_vel.x, 1.0f);
    EXPECT_FLOAT_EQ(effects[0]->m_vel.y, -0.4f);
}

TEST_F(CoinGem, CoinsAndGemsWashWhiteAsTheyFade)
{
    const int32_t alphas[] = {255, 224, 192, 160, 128, 96, 64, 32, 0};
    const int32_t ids[] = {200, 201, 202, 203, 204, 205, 300};
    std::vector<tslCAbsorbableItem*> items;
    for (size_t i = 0; i < std::size(ids); ++i)
        items.push_back(new tslCCoinItem(40 + 60 * static_cast<int32_t>(i), 120, ids[i]));
    items.push_back(tslGemItem_Create(460.0f, 120.0f, false));
    items.push_back(tslGemItem_Create(540.0f, 120.0f, true));
    for (size_t i = 0; i < items.size(); ++i) {
        // The level is written straight into the fade and no frame is run, so the picture shows
        // exactly these values. Seven coins and two gems use each of the nine levels once.
        items[i]->m_fade.m_current = alphas[i % std::size(alphas)];
        Join(items[i]);
    }
    // A second row with the alphas the other way round.
    for (size_t i = 0; i < items.size(); ++i) {
        tslCAbsorbableItem* item = i < std::size(ids)
                                       ? static_cast<tslCAbsorbableItem*>(new tslCCoinItem(40 + 60 * static_cast<int32_t>(i), 300, ids[i]))
                                       : tslGemItem_Create(items[i]->m_pos.x, 300.0f, i + 1 == items.size());
        // The index runs 0, 8, 7 down to 1, so the first item shows 255 in both rows and the
        // others swap levels.
        item->m_fade.m_current = alphas[(items.size() - i) % std::size(alphas)];
        Join(item);
    }
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    // Layer 21 is the one the items are drawn in, so nothing from other layers enters the picture.
    tslStage_DrawLayers(21, 21);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "items_coins_gems.png");
}

} // namespace

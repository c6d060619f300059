/*
 * Builds enemy parts in a small test world and checks how they fly, take hits, drop gems and draw.
 * The fixture writes the animation and the parameter script, joins each part to the world and
 * draws the enemies' layer by hand. Stub motions are swapped into a part so that a test decides
 * when its entry ends or sees whether its motion ran. The drop tests control the stage generator
 * by seeds or queued outputs, so the files and the generator must be set before the step that
 * reads them.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/video.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/orbit.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;

// An entry that runs until the test ends it.
class HeldEntry : public tslIEnemyMotion {
public:
    // Holds the address of the test's own flag, which must stay alive while frames can still step
    // this entry.
    explicit HeldEntry(bool* a_running)
        : m_running(a_running)
    {
    }
    // True keeps the entry going; the first false ends it, and the enemy base then turns the boxes
    // on.
    bool Move(tslCEnemy*) override { return *m_running; }
    bool* m_running;
};

// A motion that counts its frames.
class CountingMotion : public tslIEnemyMotion {
public:
    bool Move(tslCEnemy*) override
    {
        ++m_moves;
        // Never reports an end, so the count depends only on whether the enemy calls it.
        return true;
    }
    int32_t m_moves = 0;
};

class EnemyPart : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        // A part runs its script and acquires the orbit animation in its constructor, so both
        // files have to exist before Part() is called.
        write({{"enemy01.ani", orbit_ani(), false}, text("enemypart.luabin", enemypart_lua())});
    }
    tslCEnemyPart* Part(float a_x, float a_y, uint32_t a_colour, bool a_withEnter, bool a_materialised,
                        QVec2 a_velocity = {})
    {
        return m_world->Join(
            new tslCEnemyPart(a_x, a_y, a_velocity.x, a_velocity.y, a_colour, a_withEnter, a_materialised));
    }
    void DrawEnemies()
    {
        // Filled first, so a pixel no part touches keeps a known colour to compare with.
        fill(0xFF203040);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(14, 14);
        qvideo_close_scene(g_qvideo);
    }
};

TEST_F(EnemyPart, AThrownPartFloatsWithItsOwnBoxesAndParameters)
{
    // The checks up to the first frame read what the constructor left; running frames moves the
    // state on from START and wears the knockback down.
    tslCEnemyPart* part = Part(200.0f, 300.0f, 0xFF80C0FF, false, false, {6.0f, -4.0f});
    EXPECT_EQ(part->m_type, 17);
    EXPECT_EQ(part->m_facing, -1);
    EXPECT_EQ(part->m_life, 3);
    EXPECT_EQ(part->m_flags & 0x410010u, 0x410010u);
    EXPECT_EQ(part->m_flags & TSL_ENEMY_DROPS_ITEMS, 0u);
    // The constructor sets this one after loading the script's parameters, so the zero wins over
    // whatever the script holds.
    EXPECT_EQ(part->GetParam(10), 0.0f);
    EXPECT_EQ(part->m_state, TSL_ENEMY_START);
    EXPECT_EQ(part->m_colour, 0xFF80C0FFu);
    EXPECT_EQ(part->m_knockback.x, 6.0f);
    EXPECT_EQ(part->m_knockback.y, -4.0f);
    EXPECT_NE(dynamic_cast<tslCFloatingEnemyMotion*>(part->m_motion.get()), nullptr);
    EXPECT_EQ(part->m_enterMotion, nullptr);
    EXPECT_EQ(part->m_ani, nullptr);
    // Thrown from where it starts: the knockback moves its base, decaying.
    Frames(2);
    // Two frames of knockback: the full 6 takes x from 200 to 206, then 0.8 of it adds 4.8; y goes
    // from 300 to 296, then by another 3.2.
    EXPECT_FLOAT_EQ(part->m_base.x, 206.0f + 4.8f);
    EXPECT_FLOAT_EQ(part->m_base.y, 296.0f - 3.2f);
    EXPECT_EQ(part->m_state, TSL_ENEMY_ACTIVE);
    // Three different sizes, so a box returned for the wrong kind shows up.
    const std::map<int32_t, QRect> boxes = {
        {TSL_BOX_BODY, {-16, -16, 16, 16}}, {TSL_BOX_DAMAGE, {-24, -24, 24, 24}}, {TSL_BOX_ATTACK, {-12, -12, 12, 12}}};
    for (const auto& [kind, want] : boxes) {
        QRect got{};
        EXPECT_NE(part->GetBox(&got, kind, 0), 0) << kind;
        EXPECT_EQ(std::vector<int32_t>({got.left, got.top, got.right, got.bottom}),
                  std::vector<int32_t>({want.left, want.top, want.right, want.bottom}))
            << kind;
    }
}

TEST_F(EnemyPart, ItsMotionRunsOnlyWhileThePlayerIsWithin512PixelsAcross)
{
    m_player->m_pos = {600.0f, 400.0f};
    // With the player at x 600, the first part is 300 pixels away and the second 550, on either
    // side of the 512 limit.
    for (const auto& [x, moves] : std::vector<std::pair<float, bool>>{{300.0f, true}, {1150.0f, false}}) {
        tslCEnemyPart* part = Part(x, 300.0f, 0xFFFFFFFF, false, false);
        auto* motion = new CountingMotion;
        // The part owns the motion from here and frees the floating one it was built with; the raw
        // pointer is kept only to read the count.
        part->m_motion.reset(motion);
        Frames(5);
        ASSERT_EQ(part->m_state, TSL_ENEMY_ACTIVE);
        EXPECT_EQ(motion->m_moves > 0, moves) << x;
    }
}

TEST_F(EnemyPart, APartWithAnEntryOffersNoBoxesUntilTheEntryEnds)
{
    tslCEnemyPart* part = Part(200.0f, 300.0f, 0xFFFFFFFF, true, true);
    EXPECT_NE(dynamic_cast<CBossPartEnter*>(part->m_enterMotion.get()), nullptr);
    ASSERT_NE(part->m_ani, nullptr);
    // Acquiring here only serves to compare the pointers, but it takes a count of its own, which
    // the next line gives back.
    EXPECT_EQ(part->m_ani->m_ani, tslOrbit_AcquireAnimation());
    tslOrbit_ReleaseAnimation();
    bool running = true;
    // Replaces the real entry while the constructor's switched-off boxes stay as they are, so
    // their return can be tied to the frame in which the flag falls.
    part->m_enterMotion = std::make_unique<HeldEntry>(&running);
    Frames(5);
    QRect box;
    EXPECT_EQ(part->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_EQ(part->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
    running = false;
    Frames(1);
    EXPECT_NE(part->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    EXPECT_NE(part->GetBox(&box, TSL_BOX_ATTACK, 0), 0);
}

// A part's animation runs while it floats and holds its page through a hit's reaction.
TEST_F(EnemyPart, ItsAnimationHoldsItsPageThroughAHitReaction)
{
    tslCEnemyPart* part = Part(200.0f, 300.0f, 0xFFFFFFFF, true, true);
    // False from the start, so the entry ends as soon as it is stepped and the part is active
    // after two frames.
    bool running = false;
    part->m_enterMotion = std::make_unique<HeldEntry>(&running);
    ASSERT_NE(part->m_ani, nullptr);
    Frames(2);
    ASSERT_EQ(part->m_state, TSL_ENEMY_ACTIVE);
    std::vector<int32_t> pages;
    for (int32_t i = 0; i < 3; ++i) {
        pages.push_back(part->m_ani->m_page);
        Frames(1);
    }
    // Only neighbouring samples are compared, since an animation with two pages is back on its
    // first page at the third sample.
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    tslHitRecord hit;
    // One point out of the three points of life a part starts with, so it reacts to the hit
    // instead of being defeated.
    hit.damage = 1;
    hit.direction = {1.0f, 0.0f};
    part->OnDamaged(&hit);
    Frames(1);
    // Accepts whichever phase of the reaction the part is in; this relies on those states being
    // numbered in a row from RECOIL to RETURNING.
    ASSERT_GE(part->m_state, TSL_ENEMY_RECOIL);
    ASSERT_LE(part->m_state, TSL_ENEMY_RETURNING);
    // Read once the reaction is under way, so a page turned before it began does not count.
    const int32_t held = part->m_ani->m_page;
    Frames(3);
    EXPECT_EQ(part->m_ani->m_page, held);
}

TEST_F(EnemyPart, AMaterialisedPartDropsGemsByTheStageGenerator)
{
    write(item_test::item_animations());
    tslCEnemyPart* part = Part(200.0f, 300.0f, 0xFFFFFFFF, false, true);
    // Seeds whose first draw of 0..99 falls on each side of the bands' edges.
    std::map<int32_t, uint32_t> seeds;
    // Stops once all six rolls have a seed; emplace keeps the first seed found for a roll and
    // ignores later ones.
    for (uint32_t seed = 1; seeds.size() < 6 && seed < 100000; ++seed) {
        QRandom probe;
        qrand_init(&probe, seed);
        const int32_t roll = qrand_int(&probe, 100);
        if (roll == 0 || roll == 49 || roll == 50 || roll == 52 || roll == 53 || roll == 99)
            seeds.emplace(roll, seed);
    }
    ASSERT_EQ(seeds.size(), 6u);
    for (const auto& [roll, seed] : seeds) {
        // Reseeded for each drop, so the part's first draw repeats the roll the probe saw.
        qrand_init(&m_stageRand, seed);
        part->DropItem();
        const std::vector<tslCGemItem*> gems = Queued<tslCGemItem>();
        // Rolls 0 to 49 give a small gem, 50 to 52 a big one and 53 to 99 none.
        if (roll >= 53) {
            EXPECT_TRUE(gems.empty()) << roll;
        } else {
            ASSERT_EQ(gems.size(), 1u) << roll;
            EXPECT_EQ(gems[0]->m_big != 0, roll >= 50) << roll;
            EXPECT_EQ(gems[0]->m_pos.x, part->m_pos.x);
            EXPECT_EQ(gems[0]->m_pos.y, part->m_pos.y);
        }
        // Clears the queued gem, so the next pass finds only its own.
        m_world->m_manager.FlushPending();
    }
    EXPECT_EQ(Drops(), 0); // never through the item script
}

// The drop's draw is out of 100: the largest draws that give 49 and 52 still leave a small and a
// big gem (out of a wider range they would read 50 and 53).
TEST_F(EnemyPart, TheDropsDrawIsOutOf100)
{
    write(item_test::item_animations());
    tslCEnemyPart* part = Part(200.0f, 300.0f, 0xFFFFFFFF, false, true);
    const struct {
        int32_t roll;
        bool big;
    } cases[] = {{49, false}, {52, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        // Each case would fail in its own way: 49 read as 50 turns the gem big, and 52 read as 53
        // leaves no gem at all.
        rand_test::queue_outputs(&m_stageRand, {rand_test::top_output_for_int(c.roll, 100)});
        part->DropItem();
        const std::vector<tslCGemItem*> gems = Queued<tslCGemItem>();
        ASSERT_EQ(gems.size(), 1u);
        EXPECT_EQ(gems[0]->m_big != 0, c.big);
        m_world->m_manager.FlushPending();
    }
}

TEST_F(EnemyPart, AReleasedSatelliteDropsNothingWhenDefeated)
{
    tslCEnemyPart* part = Part(200.0f, 300.0f, 0xFFFFFFFF, false, false);
    Frames(1);
    // The materialised drop takes a draw from the stage generator; an unchanged count shows that
    // this part never went that way.
    const int32_t draws = m_stageRand.m_draws;
    part->Defeat(nullptr, nullptr);
    EXPECT_TRUE(Queued<tslCGemItem>().empty());
    EXPECT_EQ(Drops(), 0);
    EXPECT_EQ(m_stageRand.m_draws, draws);
    // Given the drop flag, it asks the item script as any enemy does.
    tslCEnemyPart* flagged = Part(260.0f, 300.0f, 0xFFFFFFFF, false, false);
    flagged->m_flags |= TSL_ENEMY_DROPS_ITEMS;
    flagged->DropItem();
    EXPECT_EQ(Drops(), 1);
}

TEST_F(EnemyPart, PartsWithoutTheirAnimationDrawNothing)
{
    // Cleared before the file is replaced, so that no animation cached earlier stands in for the
    // four unreadable bytes.
    tslEdgeCache_Clear();
    write({{"enemy01.ani", {'n', 'o', 'p', 'e'}, false}});
    Part(300.0f, 240.0f, 0xFFFFFFFF, false, false);
    // Taking the entry away leaves a part with its own player, so both branches of Draw are
    // covered: the shared sprite and the player.
    Part(340.0f, 240.0f, 0xFFFFFFFF, true, true)->m_enterMotion.reset();
    DrawEnemies();
    // The area reaches 40 pixels around both parts' centres.
    for (int y = 200; y < 280; ++y)
        for (int x = 260; x < 380; ++x)
            ASSERT_EQ(pixel(x, y), 0xFF203040u) << x << "," << y;
}

#ifdef TSL_GOLDEN_DIR

// From the left: a thrown part (the satellite page at 2x in its colour), the same blinking white,
// a half-transparent one, and a part with an animation player of its own (page 0, at 1x).
TEST_F(EnemyPart, PartsDrawTheSatellitePageOrTheirOwnPlayer)
{
    Part(160.0f, 240.0f, 0xFF40C0FF, false, false);
    tslCEnemyPart* blinking = Part(260.0f, 240.0f, 0xFF40C0FF, false, false);
    blinking->m_damageBlink = std::make_unique<tslDamageBlink>();
    // An alpha above 0 is what makes Draw use white as the specular colour in place of the flash
    // colour.
    blinking->m_damageBlink->alpha = 255;
    Part(360.0f, 240.0f, 0x80FFC040, false, false);
    Part(460.0f, 240.0f, 0xFFFFFFFF, true, true);
    // No frame has run, so the parts are still where they were created and the last one's player
    // has not advanced.
    DrawEnemies();
    gfx_test::expect_golden(target(), "enemy_parts.png");
}

#endif

} // namespace

// The preset boss on a fixture core (six one-frame pages: loop section 0 the closed pose, two
// opening pages, loop section 1 the open pose) with the fixture enemy parts, over the enemy
// tests' headless world whose view is (0, 0)-(640, 480) and whose player stands at x 100.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/video.h"
#include "game/boss/presetboss/preset_boss.h"
#include "game/core/data.h"
#include "game/core/hit_record.h"
#include "game/core/screen_draw.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_test_support.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/effects_dust.h"
#include "game/stage/stage_step.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/img1_writer.h"

namespace {

using namespace enemy_test;

// The core's own keys: its pages step only by the boss, it neither floats nor lands, and it has
// an attack and a damage rectangle.
std::string core_lua()
{
    return enemy_lua()
           + "area_size = {0, 0}\nedge_file = \"core.edg\"\nedge_page = 0\nedge_animation = false\n"
             "center = {8, 8}\nmotion_type = 0\nmotion_args = {\"\", \"\"}\norbit_type = 0\norbit_count = 0\n"
             "dead_effect_type = 2\nis_floating = false\natk_rect = {-8, -8, 8, 8}\n"
             "dmg_rect = {-16, -16, 16, 16}\nhit_rect = {0, 0, 0, 0}\n";
}

// Closed (dark red, pages 0-1), opening (orange, 2-3), open (yellow, 4-5); a white eye on the
// left of every page, so a mirrored core shows it on the right.
std::vector<uint8_t> core_ani()
{
    datakit::AniDoc doc;
    doc.origin_x = 8;
    doc.origin_y = 8;
    doc.facing = -1;
    doc.loop_count = 2;
    doc.loops[0] = {0, 2};
    doc.loops[1] = {4, 2};
    for (uint32_t rgb : {0x802020u, 0x902828u, 0xE08020u, 0xF09030u, 0xF0E040u, 0xFFF060u}) {
        datakit::AniPage page;
        datakit::AniLayer layer{-1, "core", datakit::img1_solid(16, 16, rgb)};
        for (size_t y = 6; y < 10; ++y)
            for (size_t x = 2; x < 6; ++x)
                for (size_t c = 0; c < 4; ++c)
                    layer.image.rows[(y * 16 + x) * 4 + c] = 0xFF;
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::ani_file(doc);
}

class PresetBoss : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        // The shared animations of the shots, the ring dust, the noise flash and the sparks.
        using effects_test::glow_anim;
        using effects_test::shared_file;
        for (int32_t id : {0, 1, 2, 4, 5, 6, 7})
            write({{shared_file(id), glow_anim({0x80C0FF, 0x4080FF}, 16), false}});
        write({{"enemy01.ani", orbit_ani(), false},
               text("enemypart.luabin", enemypart_lua()),
               {"core.ani", core_ani(), false},
               text("enemy05.luabin", core_lua())});
    }

    // The boss at (x, y) facing left, queued with its ring by its creator and joined.
    CBoss* Boss(float a_x = 320.0f, float a_y = 240.0f)
    {
        auto* boss = static_cast<CBoss*>(CBoss_Create(a_x, a_y, -1, 7));
        m_world->m_manager.FlushPending();
        return boss;
    }
    static std::vector<tslCEnemyPart*> Parts(const CBoss* a_boss)
    {
        std::vector<tslCEnemyPart*> parts;
        for (size_t i = 0; i < a_boss->m_parts.size(); ++i)
            if (tslCEnemyPart* part = a_boss->PartAt(i))
                parts.push_back(part);
        return parts;
    }
    static void KillParts(const CBoss* a_boss, size_t a_count)
    {
        std::vector<tslCEnemyPart*> parts = Parts(a_boss);
        for (size_t i = 0; i < a_count && i < parts.size(); ++i)
            parts[i]->Kill();
    }
    // Steps until the boss enters the state (at most a_limit frames); the frames taken.
    int32_t RunTo(const CBoss* a_boss, int32_t a_state, int32_t a_limit = 400)
    {
        for (int32_t frame = 1; frame <= a_limit; ++frame) {
            Frames(1);
            if (a_boss->m_bossState == a_state)
                return frame;
        }
        ADD_FAILURE() << "state " << a_state << " not reached; stuck in " << a_boss->m_bossState;
        return -1;
    }
    static bool HasDamageBox(CBoss* a_boss) { return a_boss->GetBox(nullptr, TSL_BOX_DAMAGE, 0) != 0; }
};

TEST_F(PresetBoss, CreationQueuesTheBossThenARingOfWhiteMaterialisedParts)
{
    auto* boss = static_cast<CBoss*>(CBoss_Create(320.0f, 240.0f, -1, 7));
    const std::vector<tslCChara*>& pending = m_world->m_manager.m_pending;
    ASSERT_EQ(pending.size(), 17u);
    EXPECT_EQ(pending[0], boss);
    EXPECT_EQ(boss->m_flags & 0x300000u, 0x300000u);
    EXPECT_EQ(boss->m_areaRect.left, INT32_MIN);
    EXPECT_EQ(boss->m_areaRect.right, INT32_MAX);
    EXPECT_EQ(boss->m_motion, nullptr);
    EXPECT_EQ(boss->m_kind, 7);
    for (size_t i = 1; i < pending.size(); ++i) {
        auto* part = dynamic_cast<tslCEnemyPart*>(pending[i]);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->m_id, boss->m_parts[i - 1]);
        EXPECT_EQ(part->m_colour, 0xFFFFFFFFu);
        EXPECT_EQ(part->m_materialised, 1);
        EXPECT_EQ(part->m_motion, nullptr);
        EXPECT_EQ(part->m_enterMotion, nullptr);
        EXPECT_EQ(part->m_flags & TSL_ENEMY_FLOATING, 0u);
        EXPECT_EQ(part->m_kind, 7);
        EXPECT_EQ(part->m_life, 20);
        EXPECT_EQ(part->m_maxLife, 20);
    }
    m_world->m_manager.FlushPending();

    // With no manager to take them there is no boss, and neither it nor its ring is left behind.
    tslCharaManager* const manager = g_charaManager;
    g_charaManager = nullptr;
    EXPECT_EQ(CBoss_Create(320.0f, 240.0f, -1, 7), nullptr);
    g_charaManager = manager;
    EXPECT_EQ(pending.size(), 0u);
}

// The two halves of the ring are ellipses at right angles, 45 degrees between parts, whose radii
// breathe with the ring angle: at 0 degrees 60 and 120, at 90 degrees 20 cos 1 + 40 and
// 40 sin 1 + 120. The ring turns 2 degrees a frame, so 90 degrees after 45 frames.
TEST_F(PresetBoss, TheRingIsTwoEllipsesThatTurnAndBreathe)
{
    const float a90 = 20.0f * std::cos(1.0f) + 40.0f;
    const float b90 = 40.0f * std::sin(1.0f) + 120.0f;
    const struct {
        int32_t frames;
        size_t part;
        QVec2 offset;
    } cases[] = {
        {0, 0, {60.0f, 0.0f}},  {0, 2, {0.0f, 120.0f}},  {0, 4, {-60.0f, 0.0f}}, {0, 8, {120.0f, 0.0f}},
        {0, 10, {0.0f, 60.0f}}, {0, 14, {0.0f, -60.0f}}, {45, 0, {0.0f, b90}},   {45, 2, {-a90, 0.0f}},
        {45, 8, {0.0f, a90}},   {45, 10, {-b90, 0.0f}},
    };
    CBoss* boss = Boss();
    int32_t done = 0;
    for (const auto& c : cases) {
        Frames(c.frames - done);
        done = c.frames;
        tslCEnemyPart* part = boss->PartAt(c.part);
        ASSERT_NE(part, nullptr);
        EXPECT_NEAR(part->m_pos.x - boss->m_pos.x, c.offset.x, 0.01f) << c.frames << " " << c.part;
        EXPECT_NEAR(part->m_pos.y - boss->m_pos.y, c.offset.y, 0.01f) << c.frames << " " << c.part;
        EXPECT_EQ(part->m_base.x, part->m_pos.x);
    }
    EXPECT_EQ(boss->m_livingParts, 16);
}

TEST_F(PresetBoss, WithNineOrMorePartsTheRingTurnsTwoDegreesAndTheBossStays)
{
    for (size_t killed : {0u, 7u}) {
        CBoss* boss = Boss();
        KillParts(boss, killed);
        Frames(200);
        EXPECT_EQ(boss->m_bossState, CBOSS_RING) << killed;
        EXPECT_EQ(boss->m_livingParts, 16 - static_cast<int32_t>(killed));
        EXPECT_FLOAT_EQ(boss->m_ringAngle, 400.0f) << killed;
        EXPECT_FLOAT_EQ(boss->m_pos.x, 320.0f) << killed;
        boss->Kill();
        KillParts(boss, 16);
        Frames(1);
    }
}

// The eighth part destroyed starts the cycle: a noise burst and a 60-frame spin-up to 5 degrees
// a frame, a 60-frame sweep to 120 pixels inside the view's left edge, a 60-frame spin-down to 2;
// then the boss waits while parts live. Each tween runs its 60 frames and one more, landing step.
TEST_F(PresetBoss, TheEighthPartDestroyedStartsSpinUpSweepAndSpinDown)
{
    CBoss* boss = Boss();
    KillParts(boss, 8);
    std::vector<std::pair<int32_t, int32_t>> entered; // (frame, state)
    std::vector<int32_t> noises;                      // frames with the spin-up's noise burst
    sound_test::SoundRecorder sounds;
    float spinAtSweep = 0.0f;
    float angle = boss->m_ringAngle;
    for (int32_t frame = 1; frame <= 400; ++frame) {
        const int32_t before = boss->m_bossState;
        const float spin = boss->m_spin.m_current;
        Frames(1);
        if (sounds.count("@enemy_noise") > 0)
            noises.push_back(frame);
        sounds.clear();
        // The ring turns by the spin as it stood before the state's own step.
        EXPECT_FLOAT_EQ(boss->m_ringAngle, angle + spin) << frame;
        angle = boss->m_ringAngle;
        if (boss->m_bossState != before) {
            entered.emplace_back(frame, boss->m_bossState);
            if (boss->m_bossState == CBOSS_SWEEP)
                spinAtSweep = boss->m_spin.m_current;
        }
    }
    const std::vector<std::pair<int32_t, int32_t>> want
        = {{2, CBOSS_SPIN_UP},     {3, CBOSS_SPINNING_UP},     {65, CBOSS_SWEEP},      {66, CBOSS_SWEEPING},
           {128, CBOSS_SPIN_DOWN}, {129, CBOSS_SPINNING_DOWN}, {191, CBOSS_WAIT_EMPTY}};
    EXPECT_EQ(entered, want);
    EXPECT_EQ(noises, std::vector<int32_t>{3}); // as the spin-up starts
    EXPECT_FLOAT_EQ(spinAtSweep, 5.0f);
    EXPECT_FLOAT_EQ(boss->m_spin.m_current, 2.0f);
    EXPECT_FLOAT_EQ(boss->m_pos.x, 120.0f);
    EXPECT_FLOAT_EQ(boss->m_base.x, 120.0f);
    EXPECT_EQ(boss->m_livingParts, 8);
    EXPECT_FALSE(HasDamageBox(boss));
}

// Once the ring is gone the core opens and can be hurt; after a 60-frame wait it fires four
// horizontal shots towards the player's side as each is fired, waiting 20 frames between them;
// it closes (no damage box again) and grows a new ring that enters. The next cycle sweeps to 120
// pixels inside the view's right edge.
TEST_F(PresetBoss, AnEmptyRingOpensTheCoreWhichFiresClosesAndRegrows)
{
    CBoss* boss = Boss();
    KillParts(boss, 8);
    RunTo(boss, CBOSS_WAIT_EMPTY);
    const std::set<int32_t> firstRing(boss->m_parts.begin(), boss->m_parts.end());
    KillParts(boss, 16);
    RunTo(boss, CBOSS_OPENING);
    EXPECT_EQ(boss->m_ani->m_page, 2); // past the closed pose
    EXPECT_TRUE(HasDamageBox(boss));
    EXPECT_FALSE(boss->GetBox(nullptr, TSL_BOX_DAMAGE, 1));
    RunTo(boss, CBOSS_FIRE);
    EXPECT_EQ(boss->m_ani->get_loop_index(), 1);

    // The player stands left of the boss (x 100 against 120), then steps right of it.
    std::vector<std::pair<int32_t, float>> shots; // (frame after the firing starts, x speed)
    for (int32_t frame = 1; boss->m_bossState == CBOSS_FIRE && frame < 300; ++frame) {
        if (shots.size() == 2)
            m_player->m_pos.x = 400.0f;
        Frames(1);
        for (tslCEnemyShot* shot : Queued<tslCEnemyShot>())
            shots.emplace_back(frame, shot->m_vel.x);
        for (tslCChara* c : m_world->m_manager.m_active)
            if (auto* shot = dynamic_cast<tslCEnemyShot*>(c); shot && shot->m_shotLife == 360)
                shots.emplace_back(frame, shot->m_vel.x);
    }
    const std::vector<std::pair<int32_t, float>> want = {{61, -6.0f}, {82, -6.0f}, {103, 6.0f}, {124, 6.0f}};
    EXPECT_EQ(shots, want);
    EXPECT_TRUE(HasDamageBox(boss));

    RunTo(boss, CBOSS_REBUILD);
    EXPECT_FALSE(HasDamageBox(boss));
    RunTo(boss, CBOSS_RING);
    ASSERT_EQ(boss->m_parts.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(firstRing.count(boss->m_parts[i]), 0u);
        tslCEnemyPart* part = boss->PartAt(i);
        ASSERT_NE(part, nullptr);
        EXPECT_NE(dynamic_cast<CBossPartEnter*>(part->m_enterMotion.get()), nullptr);
    }
    Frames(1);
    EXPECT_EQ(boss->m_livingParts, 16);

    // The closed core stays shut even with the new ring gone until it opens again.
    KillParts(boss, 8);
    RunTo(boss, CBOSS_WAIT_EMPTY);
    EXPECT_FLOAT_EQ(boss->m_pos.x, 520.0f);
    KillParts(boss, 16);
    Frames(1);
    EXPECT_EQ(boss->m_livingParts, 0);
    EXPECT_FALSE(HasDamageBox(boss));
}

TEST_F(PresetBoss, ADeadCoreOffersNoBoxAtAll)
{
    CBoss* boss = Boss();
    KillParts(boss, 16);
    RunTo(boss, CBOSS_OPENING, 300);
    EXPECT_TRUE(boss->GetBox(nullptr, TSL_BOX_ATTACK, 0));
    boss->SetParam(4, 0.0f);
    for (int32_t kind : {TSL_BOX_DAMAGE, TSL_BOX_ATTACK, TSL_BOX_BODY})
        EXPECT_FALSE(boss->GetBox(nullptr, kind, 0)) << kind;
}

// Opened, the core falls to a lethal hit like any enemy: the enemies' defeat sound (the defeat
// never asks for the boss's own dead sound) and the boss kills itself.
TEST_F(PresetBoss, ALethalHitOnTheOpenCoreDefeatsItAsAnEnemy)
{
    CBoss* boss = Boss();
    KillParts(boss, 16);
    RunTo(boss, CBOSS_OPENING, 300);
    sound_test::SoundRecorder sounds;
    tslHitRecord hit;
    hit.damage = 100000;
    hit.hitPoint = {boss->m_pos.x, boss->m_pos.y};
    boss->OnDamaged(&hit);
    EXPECT_EQ(boss->GetParam(4), 0.0f);
    EXPECT_TRUE(tslChara_IsKilled(boss));
    EXPECT_EQ(sounds.count("@enemy_dead_S"), 1);
    EXPECT_EQ(sounds.count("@boss_dead"), 0);
}

// Until its base point has come within the view shrunk by 48 pixels (x 48 to 592 here) the boss
// may move anywhere; from then on its movement area is the view, following the camera.
TEST_F(PresetBoss, OnceSeenTheBossIsHeldInTheView)
{
    const struct {
        float x;
        bool seen;
    } cases[] = {{47.0f, false}, {48.0f, true}, {592.0f, true}, {593.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        m_world->m_stage.SetCamera(320.0f, 240.0f);
        CBoss* boss = Boss(c.x, 240.0f);
        Frames(1);
        EXPECT_EQ(boss->m_bossSeen, c.seen);
        const QRect want = c.seen ? QRect{0, 0, 640, 480}
                                  : QRect{INT32_MIN, boss->m_areaRect.top, INT32_MAX, boss->m_areaRect.bottom};
        EXPECT_EQ(boss->m_areaRect.left, want.left);
        EXPECT_EQ(boss->m_areaRect.right, want.right);
        if (c.seen) {
            EXPECT_EQ(boss->m_areaRect.top, 0);
            EXPECT_EQ(boss->m_areaRect.bottom, 480);
            // The camera moves on: the area goes with it, the boss no longer in view.
            m_world->m_stage.SetCamera(1320.5f, 240.0f);
            Frames(1);
            EXPECT_EQ(boss->m_areaRect.left, 1000);
            EXPECT_EQ(boss->m_areaRect.right, 1640);
        }
        boss->Kill();
        for (tslCEnemyPart* part : Parts(boss))
            part->Kill();
        Frames(1);
    }
}

// Ring dust under the boss: first after 120 frames, then after a draw of 0..180 from the play
// generator plus 60 frames, each time one draw and nothing else from that generator.
TEST_F(PresetBoss, DustFallsOnACountdownDrawnFromThePlayGenerator)
{
    CBoss* boss = Boss();
    QRandom probe = m_stageRand;
    std::vector<int32_t> want;
    int32_t at = 121;
    for (int i = 0; i < 3; ++i) {
        want.push_back(at);
        at += qrand_int(&probe, 181) + 61;
    }
    std::vector<int32_t> dust;
    std::set<int32_t> seen;
    int32_t draws = m_stageRand.m_draws;
    for (int32_t frame = 1; frame <= want.back(); ++frame) {
        Frames(1);
        std::vector<tslCChara*> all = m_world->m_manager.m_active;
        all.insert(all.end(), m_world->m_manager.m_pending.begin(), m_world->m_manager.m_pending.end());
        for (tslCChara* c : all)
            if (dynamic_cast<CRingDustEffect*>(c) && seen.insert(c->m_id).second) {
                dust.push_back(frame);
                EXPECT_FLOAT_EQ(c->m_pos.x, boss->m_pos.x);
                EXPECT_FLOAT_EQ(c->m_pos.y, 400.0f); // the floor below
            }
        const bool dusty = !dust.empty() && dust.back() == frame;
        EXPECT_EQ(m_stageRand.m_draws - draws, dusty ? 1 : 0) << frame;
        draws = m_stageRand.m_draws;
    }
    EXPECT_EQ(dust, want);
}

#ifdef TSL_GOLDEN_DIR

// The core facing left (its eye on the left) in the closed pose, its ring 30 degrees on, with
// two parts gone from the wide ellipse; at the top right a bare core facing right (mirrored, its
// eye on the right) and at the bottom left one flashing white in its damage blink.
TEST_F(PresetBoss, TheCoreInItsRingMatchesGolden)
{
    CBoss* boss = Boss();
    CBoss* mirrored = Boss(580.0f, 60.0f);
    mirrored->SetDirection(1);
    CBoss* blinking = Boss(60.0f, 420.0f);
    Frames(15);
    KillParts(mirrored, 16);
    KillParts(blinking, 16);
    boss->PartAt(9)->Kill();
    boss->PartAt(13)->Kill();
    Frames(1);
    blinking->m_damageBlink = std::make_unique<tslDamageBlink>();
    blinking->m_damageBlink->alpha = 255;
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "preset_boss_ring.png");
}

#endif

} // namespace

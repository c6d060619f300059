#include "game/boss/folmyne/folpam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/coll/vectormap.h"
#include "engine/gfx/video.h"
#include "game/core/game_flags.h"
#include "game/core/rand_test_support.h"
#include "game/core/screen_draw.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/token.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/effects_dust.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/stage/mana.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;
using effects_test::glow_anim;
using effects_test::shared_file;

constexpr const char* kFolpamDoc = "<?xml version='1.0'?><chara name='folpam'><action name='MAIN'>"
                                   "<frame vec='0,0'/><frame/><frame/><frame/></action></chara>";

// The eye: pages 0 and 1 are its loop section (open), page 2 the blink, held 20 ticks.
std::vector<uint8_t> eye_anim()
{
    datakit::QedgDoc doc;
    for (int i = 0; i < 3; ++i) {
        datakit::QedgPage page;
        page.width = 16;
        page.height = 16;
        page.delay = i == 2 ? 20 : 1;
        page.label = i < 2 ? QEDGE_LABEL_LOOP : 0xFFFFFFFFu;
        datakit::QedgLayer layer;
        layer.name = "eye";
        layer.delay = page.delay;
        layer.label = page.label;
        layer.image = effects_test::glow(16, 0xFFFFFF);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

class Folpam : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write(item_test::item_animations());
        write({text("folpam.xmlbin", kFolpamDoc),
               {"folmyne_eye.edgex", eye_anim(), false},
               {shared_file(0), glow_anim({0xFF4040}, 8), false},
               {shared_file(1), glow_anim({0x40C0FF}, 16), false},
               {shared_file(2), glow_anim({0xFFFFFF, 0xFFC040}, 8), false},
               {shared_file(4), glow_anim({0xFFFF80}, 8), false},
               {shared_file(6), glow_anim({0x80FFFF}, 16), false},
               {shared_file(11), glow_anim({0x80FF80}, 16), false},
               {shared_file(75), glow_anim({0x80FF80}, 8), false},
               {shared_file(45), glow_anim({0xC080FF, 0xA060FF, 0x8040FF, 0xA060FF}, 24), false}});
        m_player->m_pos = {-500.0f, 400.0f}; // far from the origin, where the constructor looks
    }
    CFolpam* Spawn(int32_t a_kind, float a_x, float a_y, int32_t a_mode)
    {
        return m_world->Join(static_cast<CFolpam*>(CFolpam_Create(a_kind, a_x, a_y, a_mode)));
    }
    // A Folpam already bobbing in its place (no trigger, no entrance).
    CFolpam* Active(int32_t a_kind, float a_x = 300.0f, float a_y = 300.0f)
    {
        CFolpam* f = Spawn(a_kind, a_x, a_y, 0);
        f->m_state = CFOLPAM_ACTIVE;
        return f;
    }
    std::vector<tslCEnemyShot*> Shots() const { return Queued<tslCEnemyShot>(); }
    std::vector<CToken*> Tokens() const { return Queued<CToken>(); }
};

tslHitRecord hit(int32_t a_damage, int32_t a_attributes)
{
    tslHitRecord h;
    h.vector = {3.0f, 0.0f};
    h.direction = {1.0f, 0.0f};
    h.damage = a_damage;
    h.attributes = a_attributes;
    h.hitPoint = {300.0f, 220.0f};
    return h;
}

TEST_F(Folpam, TriggersWhenThePlayerOrTheViewComesWithinRange)
{
    const struct {
        int32_t trigger;
        float x;
        float y;
        bool fires;
    } cases[] = {
        {0x100, -300.0f, 300.0f, true},  // the player 200 pixels away
        {0x100, -299.0f, 300.0f, false}, // 201
        {0x100, -700.0f, 300.0f, true},  // on the other side
        {0x200, 20.0f, 240.0f, true},    // 20 pixels inside the view's left edge
        {0x200, 19.0f, 240.0f, false},   // 19
        {0x200, 320.0f, 461.0f, false},  // too near the bottom edge
        {0x300, 320.0f, 240.0f, false},  // not a trigger: waits for good
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trigger << " at " << c.x);
        CFolpam* f = Spawn(0, c.x, c.y, c.trigger);
        EXPECT_EQ(f->m_state, CFOLPAM_WAITING);
        Frames(1);
        EXPECT_EQ(f->m_state, c.fires ? CFOLPAM_ARRIVED : CFOLPAM_WAITING);
        EXPECT_EQ((f->m_flags & 0x201u) == 0x201u, c.fires);
        f->Kill();
        Frames(1);
    }
}

TEST_F(Folpam, ActivationSpawnsTenTokensOnlyWithoutAnEntrance)
{
    const struct {
        int32_t mode;
        int32_t state;
        size_t tokens;
    } cases[] = {
        {0x01, CFOLPAM_ARRIVED, 10}, // no entrance: at once, with its flock
        {0x11, CFOLPAM_ENTER_A, 0},  // entrance A plays, no tokens
        {0x21, CFOLPAM_ENTER_B, 0},  // entrance B
        {0x31, CFOLPAM_ARRIVED, 0},  // an unknown entrance starts at once, without tokens
        {0x02, CFOLPAM_ARRIVED, 0},  // low bits other than 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CFolpam* f = Spawn(0, 300.0f, 300.0f, c.mode);
        EXPECT_EQ(f->m_state, c.state);
        ASSERT_EQ(f->m_tokens.m_ids.size(), c.tokens);
        for (int32_t id : f->m_tokens.m_ids) {
            auto* t = dynamic_cast<CToken*>(tslChara_FindById(id));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->m_tokenFlags, 0x1B);
            EXPECT_EQ(t->m_ownerId, f->m_id);
        }
        f->Kill();
        Frames(2);
    }
}

TEST_F(Folpam, AnEntranceTweensInOver30FramesAndThenBobsAndAnimates)
{
    for (int32_t mode : {0x10, 0x20}) {
        SCOPED_TRACE(mode);
        CFolpam* f = Spawn(0, 300.0f, 300.0f, mode);
        std::vector<int32_t> states;
        std::vector<float> appear;
        std::vector<int32_t> bodyFrames;
        for (int i = 0; i < 35; ++i) {
            f->Step();
            states.push_back(f->m_state);
            appear.push_back(f->m_appear.m_current);
            bodyFrames.push_back(f->m_ani->m_frame);
        }
        const int32_t entering = mode == 0x10 ? CFOLPAM_ENTERING_A : CFOLPAM_ENTERING_B;
        EXPECT_EQ(states[0], entering);
        EXPECT_FLOAT_EQ(appear[0], 0.0f);
        EXPECT_FLOAT_EQ(appear[15], 0.5f);
        EXPECT_EQ(states[31], entering);
        EXPECT_FLOAT_EQ(appear[30], 1.0f);
        EXPECT_EQ(states[32], CFOLPAM_ARRIVED);
        EXPECT_EQ(states[33], CFOLPAM_ACTIVE);
        EXPECT_EQ(bodyFrames[33], 0); // the body starts moving only once active
        EXPECT_EQ(bodyFrames[34], 1);
        f->Kill();
        Frames(1);
    }
}

// The stage script's entrance orders start the entrance they name from a waiting Folpam, which
// then tweens in from nothing.
TEST_F(Folpam, EntranceOrdersStartTheirEntrance)
{
    const struct {
        int32_t action;
        int32_t ordered, entering;
    } cases[] = {{CFOLPAM_ACT_ENTER_A, CFOLPAM_ENTER_A, CFOLPAM_ENTERING_A},
                 {CFOLPAM_ACT_ENTER_B, CFOLPAM_ENTER_B, CFOLPAM_ENTERING_B}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Waiting for the player, who is far away.
        CFolpam* f = Spawn(0, 300.0f, 300.0f, CFOLPAM_TRIGGER_NEAR);
        ASSERT_EQ(f->m_state, CFOLPAM_WAITING);
        f->SetAction(c.action);
        EXPECT_EQ(f->m_state, c.ordered);
        f->Step();
        EXPECT_EQ(f->m_state, c.entering);
        EXPECT_FLOAT_EQ(f->m_appear.m_current, 0.0f);
        f->Kill();
        Frames(1);
    }
}

// Touching the player, a Folpam deals the shared enemy body's hit: 2 damage, no attribute.
TEST_F(Folpam, ItsTouchHitsForTwo)
{
    CFolpam* f = Active(0);
    tslHitRecord touch = hit(30, 0x28);
    f->OnAttackHit(&touch);
    EXPECT_EQ(touch.damage, 2);
    EXPECT_EQ(touch.attributes, 0);
}

// Every 120 frames a ring of dust rises on the ground 20 to its left, when that ground lies less
// than 100 below it. On the slope, half a pixel higher at every pixel to the right, the ground is
// read 20 to its left; on the flat floor at 400 the height is exact, 99, 100 and 101 below.
TEST_F(Folpam, EveryTwoSecondsDustRisesFromTheGroundJustToItsLeft)
{
    QVectorMap* map = m_world->m_stage.world();
    map->lines().push_back({200, 400, 400, 300});
    map->refresh_collision_tree();
    const struct {
        float x, y;
        float groundY;
        bool dust;
    } cases[] = {
        {300.5f, 261.0f, 360.0f, true},  // the slope under 280.5
        {300.5f, 260.0f, 360.0f, false}, // a pixel higher
        {120.0f, 301.0f, 400.0f, true},  // the floor 99 below
        {120.0f, 300.0f, 400.0f, false}, // 100
        {120.0f, 299.0f, 400.0f, false}, // 101
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CFolpam* f = Active(0, c.x, c.y);
        std::vector<const CRingDustEffect*> before;
        std::vector<int32_t> frames;
        for (int32_t frame = 1; frame <= 240; ++frame) {
            Frames(1);
            std::vector<const CRingDustEffect*> now;
            for (const auto* list : {&m_world->m_manager.m_active, &m_world->m_manager.m_pending})
                for (tslCChara* chara : *list)
                    if (auto* dust = dynamic_cast<const CRingDustEffect*>(chara)) {
                        now.push_back(dust);
                        if (std::find(before.begin(), before.end(), dust) != before.end())
                            continue;
                        frames.push_back(frame);
                        EXPECT_FLOAT_EQ(dust->m_pos.x, c.x - 20.0f);
                        EXPECT_NEAR(dust->m_pos.y, c.groundY, 0.01f);
                    }
            before = now;
        }
        EXPECT_EQ(frames, c.dust ? (std::vector<int32_t>{120, 240}) : std::vector<int32_t>{});
        f->Kill();
        Frames(1);
    }
}

TEST_F(Folpam, EveryTwentiethFrameAPlayDrawBelow40AddsAPuff)
{
    for (const auto& [roll, expected] :
         {std::pair<int32_t, std::vector<int32_t>>{39, {20, 40, 60}}, {40, {}}}) {
        SCOPED_TRACE(roll);
        CFolpam* f = Active(0);
        std::vector<int32_t> frames;
        for (int32_t frame = 1; frame <= 60; ++frame) {
            rand_test::queue_ints(&m_stageRand, {{roll, 100}, {roll, 100}, {roll, 100}});
            const size_t puffs = f->m_puffs.m_particles.size();
            Frames(1);
            if (f->m_puffs.m_particles.size() != puffs)
                frames.push_back(f->m_frameCounter);
        }
        EXPECT_EQ(frames, expected);
        f->Kill();
        Frames(1);
    }
}

// Its glow sparkles come one at a time, every 10 frames from its first.
TEST_F(Folpam, ItsManaGlowEmitsOneSparkleEveryTenFrames)
{
    CFolpam* f = Active(0);
    std::vector<int32_t> frames;
    for (int32_t frame = 1; frame <= 40; ++frame) {
        f->m_emitter.m_particles.clear();
        Frames(1);
        if (!f->m_emitter.m_particles.empty()) {
            frames.push_back(f->m_frameCounter);
            EXPECT_EQ(f->m_emitter.m_particles.size(), 1u);
        }
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 11, 21, 31}));
}

// A Folpam shot down to its last point of life lives on: its glow still sparkles every 10 frames
// and its motion still plays.
TEST_F(Folpam, OnItsLastPointOfLifeItGlowsAndMovesOn)
{
    CFolpam* f = Active(2);
    tslHitRecord h = hit(299, 0);
    ASSERT_TRUE(f->OnDamaged(&h));
    ASSERT_EQ(f->m_life, 1);
    const int32_t startFrame = f->m_ani->m_frame;
    int32_t sparkles = 0;
    bool moved = false;
    for (int32_t frame = 1; frame <= 40; ++frame) {
        f->m_emitter.m_particles.clear();
        Frames(1);
        sparkles += static_cast<int32_t>(f->m_emitter.m_particles.size());
        moved = moved || f->m_ani->m_frame != startFrame;
    }
    EXPECT_EQ(sparkles, 4);
    EXPECT_TRUE(moved);
    EXPECT_EQ(f->m_flags & TSL_CHARA_KILLED, 0u);
}

// The eye of a pattern-B Folpam plays on every frame: open it cycles its two loop pages, the
// blink holds its page for 20 ticks and then the eye opens again.
TEST_F(Folpam, ItsEyeBlinksForTwentyTicksAndOpensAgain)
{
    CFolpam* f = Active(1);
    std::vector<int32_t> outside;
    std::vector<int32_t> openPages;
    for (int32_t frame = 1; frame <= 140; ++frame) {
        Frames(1);
        if (tslFolmyneEye_IsOutsideLoop(&f->m_eye))
            outside.push_back(f->m_frameCounter);
        else if (frame <= 4)
            openPages.push_back(f->m_eye.m_player->m_frame);
    }
    ASSERT_FALSE(outside.empty());
    EXPECT_EQ(openPages, (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(outside.front(), 73); // the blink of pattern B
    EXPECT_EQ(outside.size(), 20u);
    EXPECT_EQ(outside.back() - outside.front(), 19);
    EXPECT_FALSE(tslFolmyneEye_IsOutsideLoop(&f->m_eye));
}

TEST_F(Folpam, VulnerabilityDependsOnItsKind)
{
    constexpr int32_t kShot = 0;
    constexpr int32_t kSlash = 0x40;
    constexpr int32_t kLethal = 0x1;
    const struct {
        int32_t kind;
        int32_t attributes;
        int32_t damage;
        bool eyeOut;
        bool taken;
        int32_t life;
    } cases[] = {
        {0, kShot, 50, false, false, 300}, {0, kLethal, 50, false, false, 300}, // shots are ignored
        {0, kSlash, 1, false, true, 0},                                         // one slash whatever its damage
        {1, kShot, 50, true, false, 300},  {1, kSlash, 1, false, true, 0},
        {2, kShot, 50, false, true, 250},  {2, kShot, 300, false, true, 0}, // life at or below the damage
        {2, kLethal, 1, false, true, 0},   {3, kShot, 50, false, false, 300},
        {3, kShot, 50, true, true, 250}, // only while the eye is out
        {3, kLethal, 1, false, true, 0},   {3, kSlash, 1, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " attributes " << c.attributes << " eye out "
                                        << c.eyeOut);
        CFolpam* f = Active(c.kind);
        if (c.eyeOut)
            f->SetAction(CFOLPAM_ACT_BLINK);
        ASSERT_EQ(tslFolmyneEye_IsOutsideLoop(&f->m_eye), c.eyeOut);
        const int32_t defeated = tslEnemyCounts.defeated;
        // A defeat credits its score (1000, or 2000 for kinds 1 and 3) and its mana gain, none
        // for a slash, with the enemies' defeat sound.
        f->SetParam(13, 0.25f);
        const int32_t score = tslGameFlags[35];
        const float mana = g_manaDensity;
        sound_test::SoundRecorder sounds;
        tslHitRecord h = hit(c.damage, c.attributes);
        EXPECT_EQ(f->OnDamaged(&h), c.taken);
        EXPECT_EQ(f->m_life, c.life);
        const bool defeat = c.life == 0;
        EXPECT_EQ(tslGameFlags[35] - score, defeat ? (c.kind % 2 == 0 ? 1000 : 2000) : 0);
        EXPECT_FLOAT_EQ(g_manaDensity - mana, defeat && c.attributes != kSlash ? 0.25f : 0.0f);
        EXPECT_EQ(sounds.count("@enemy_dead_S"), defeat ? 1 : 0);
        EXPECT_EQ(f->m_blink.blink, c.taken ? 20 : 0);
        EXPECT_EQ(Queued<tslCDamageEffect>().size(), c.taken ? 1u : 0u);
        EXPECT_EQ((f->m_flags & TSL_CHARA_KILLED) != 0, c.life == 0);
        EXPECT_EQ(tslEnemyCounts.defeated - defeated, c.life == 0 ? 1 : 0);
        f->Kill();
        Frames(2);
    }
}

// The boxes, in its own frame, stand on its eye 20 left of and 80 above its position: the damage
// box 48 wide for kinds 0 and 2 and 32 wide for the eyed kinds 1 and 3, gone while it is
// invincible; the 24-wide attack box for every kind. Only index 0 exists, and nothing once its life
// is 0.
TEST_F(Folpam, ItsBoxesStandOnItsEyeSizedByItsKind)
{
    using Edges = std::vector<int32_t>;
    const Edges none;
    const struct {
        int32_t kind;
        bool invincible;
        Edges damage, attack;
    } cases[] = {
        {0, false, {-44, -104, 4, -56}, {-32, -92, -8, -68}}, {1, false, {-36, -96, -4, -64}, {-32, -92, -8, -68}},
        {2, false, {-44, -104, 4, -56}, {-32, -92, -8, -68}}, {3, false, {-36, -96, -4, -64}, {-32, -92, -8, -68}},
        {0, true, none, {-32, -92, -8, -68}},                 {3, true, none, {-32, -92, -8, -68}},
    };
    const auto box = [](CFolpam* a_f, int32_t a_kind, int32_t a_index) {
        QRect r;
        return a_f->GetBox(&r, a_kind, a_index) ? Edges{r.left, r.top, r.right, r.bottom} : Edges{};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.invincible ? " invincible" : ""));
        CFolpam* f = Active(c.kind);
        if (c.invincible)
            f->m_flags |= TSL_CHARA_INVINCIBLE;
        EXPECT_EQ(box(f, TSL_BOX_DAMAGE, 0), c.damage);
        EXPECT_EQ(box(f, TSL_BOX_ATTACK, 0), c.attack);
        EXPECT_EQ(f->GetBox(nullptr, TSL_BOX_ATTACK, 0), 1);
        for (const int32_t kind : {TSL_BOX_DAMAGE, TSL_BOX_ATTACK})
            EXPECT_EQ(box(f, kind, 1), none) << kind;
        EXPECT_EQ(box(f, TSL_BOX_BODY, 0), none);
        f->m_life = 0;
        for (const int32_t kind : {TSL_BOX_DAMAGE, TSL_BOX_ATTACK})
            EXPECT_EQ(box(f, kind, 0), none) << kind;
        f->Kill();
        Frames(2);
    }
}

TEST_F(Folpam, ADefeatDropsAGemAtItsPointFourTimesInFive)
{
    // The gem's chance is the first draw of the stage generator in the defeat.
    auto defeat = [&](CFolpam* a_folpam, bool a_gem) {
        tslHitRecord h = hit(1, 0x40);
        a_folpam->OnDamaged(&h);
        const std::vector<tslCGemItem*> dropped = Queued<tslCGemItem>();
        ASSERT_EQ(dropped.size(), a_gem ? 1u : 0u);
        if (a_gem) {
            EXPECT_FLOAT_EQ(dropped[0]->m_pos.x, 300.0f);
            EXPECT_FLOAT_EQ(dropped[0]->m_pos.y, 220.0f); // point 0: 80 pixels above it
        }
        Frames(2);
        // A second blow finds it at life 0: nothing more.
        EXPECT_TRUE(Queued<tslCGemItem>().empty());
    };
    int32_t gems = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        CFolpam* f = Active(2, 300.0f, 300.0f);
        qrand_init(&m_stageRand, seed);
        QRandom ahead = m_stageRand;
        const bool gem = qrand_int(&ahead, 100) < 80;
        defeat(f, gem);
        gems += gem ? 1 : 0;
    }
    EXPECT_GT(gems, 0);
    EXPECT_LT(gems, 12);
    // The chance split at its threshold: a gem on 79, none on 80.
    for (const int32_t draw : {79, 80}) {
        SCOPED_TRACE(draw);
        CFolpam* f = Active(2, 300.0f, 300.0f);
        rand_test::queue_ints(&m_stageRand, {{draw, 100}});
        defeat(f, draw < 80);
    }
}

TEST_F(Folpam, PatternBFiresTwiceWhileTheEyeIsOutAndRestartsUnfiredOutsideTheView)
{
    const struct {
        float x;
        bool aiOff;
        size_t shots;
        size_t tokens;
        int restart; // the frame it is back at the pattern's start
    } cases[] = {
        {300.0f, false, 2, 1, 145}, // well inside the view
        {610.0f, false, 2, 1, 145}, // just 30 pixels inside the view's right edge
        {611.0f, false, 0, 1, 73},  // less than 30 pixels inside: back to the start, unfired
        {300.0f, true, 0, 0, 145},  // under script control the events are not sent, the blink is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << (c.aiOff ? " ai off" : ""));
        CFolpam* f = Active(1, c.x, 300.0f);
        if (c.aiOff)
            f->m_flags |= 0x4000000u;
        std::vector<int32_t> trace;
        std::vector<int> shotFrames;
        size_t shots = 0;
        size_t tokens = 0;
        bool blinked = false;
        int frame = 0;
        for (; frame < 200 && (trace.empty() || trace.back() != 0x1001 || frame < 2); ++frame) {
            f->Step();
            blinked = blinked || tslFolmyneEye_IsOutsideLoop(&f->m_eye);
            if (!Shots().empty())
                shotFrames.push_back(frame);
            shots += Shots().size();
            tokens += Tokens().size();
            m_world->m_manager.FlushPending();
            if (trace.empty() || trace.back() != f->m_patternState)
                trace.push_back(f->m_patternState);
        }
        EXPECT_TRUE(blinked);
        EXPECT_EQ(shots, c.shots);
        EXPECT_EQ(tokens, c.tokens);
        if (c.shots == 0 && !c.aiOff) {
            EXPECT_EQ(trace, (std::vector<int32_t>{0x1002, 0x1003, 0x1004, 0x1001}));
        } else {
            EXPECT_EQ(trace, (std::vector<int32_t>{0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1001}));
        }
        // The token after a wait of 10, the blink 60 later, the first shot on the next frame, the
        // second after a wait of 10 and the restart after a rest of 60 (each wait ends on its
        // following frame).
        if (c.shots == 2) {
            EXPECT_EQ(shotFrames, (std::vector<int>{73, 84}));
        }
        EXPECT_EQ(frame - 1, c.restart);
        f->Kill();
        Frames(2);
    }
}

TEST_F(Folpam, PatternASpawnsATokenAfter30AndAnother120FramesLater)
{
    CFolpam* f = Active(0);
    std::vector<int32_t> tokenFrames;
    for (int frame = 1; frame <= 330; ++frame) {
        f->Step();
        if (!Tokens().empty())
            tokenFrames.push_back(frame);
        m_world->m_manager.FlushPending();
    }
    EXPECT_EQ(tokenFrames, (std::vector<int32_t>{32, 153, 185, 306}));
    EXPECT_EQ(f->m_tokens.m_ids.size(), 4u);
    f->m_flags |= 0x4000000u; // the waits hold under script control
    const int32_t timer = f->m_patternTimer;
    Frames(20);
    EXPECT_EQ(f->m_patternTimer, timer);
}

TEST_F(Folpam, SetParam10RecordsTenForTheActivation)
{
    CFolpam* f = Spawn(0, 300.0f, 300.0f, 0x300);
    f->SetParam(10, 3.0f);
    EXPECT_EQ(f->GetParam(10), 0.0f);
    f->OnTrigger();
    EXPECT_EQ(f->GetParam(10), 10.0f);
}

#ifdef TSL_GOLDEN_DIR

// Entrance A (top row, kind 0) drops in from above, growing and fading in; entrance B (bottom
// row, kind 1 with its eye) grows in width while it shrinks from a tall, whitened stretch. Each
// row at a quarter, half, three quarters and the whole of the entrance.
TEST_F(Folpam, EntrancesAAndBMatchGolden)
{
    const float steps[] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<CFolpam*> all;
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i)
            all.push_back(Spawn(row, 100.0f + 140.0f * static_cast<float>(i), row == 0 ? 220.0f : 420.0f, 0x300));
    Frames(1); // waiting for a trigger that never fires
    for (size_t n = 0; n < all.size(); ++n) {
        all[n]->m_state = n < 4 ? CFOLPAM_ENTERING_A : CFOLPAM_ENTERING_B;
        all[n]->m_appear.m_current = steps[n % 4];
    }
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "folpam_entrances.png");
}

// The puffs of a Folpam in its place rise from 60 above it along an axis tilted 75 degrees about
// x: six puffs, 25 frames of age apart, at twice their size as the body is drawn.
TEST_F(Folpam, ItsPuffsRiseAlongItsTiltedAxisMatchingGolden)
{
    CFolpam* f = Active(0, 320.0f, 300.0f);
    for (int i = 0; i < 6; ++i) {
        tslParticles_AddFolpam(&f->m_puffs);
        for (int k = 0; k < 25; ++k)
            tslParticles_Step(&f->m_puffs);
    }
    ASSERT_EQ(f->m_puffs.m_particles.size(), 6u);
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "folpam_puffs.png");
}

#endif

} // namespace

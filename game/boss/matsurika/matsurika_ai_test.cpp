// Matsurika's fight AI over a real Matsurika (AI off, run by hand or through her driver) against a
// player double, with the stage's play generator seeded: the deck, the close reactions, the
// healing attack and its darkening, the cut short timed states, the wind, the attacks' objects,
// the rain's draws, the flight, the opening with the boss bar, the recovery states, the glow, the
// barrier and the resets, and a whole fight replayed from one seed.
#include "game/boss/matsurika/matsurika_ai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/app/random.h"
#include "game/boss/common/scripted_draws_test_support.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/boss/matsurika/matsurika.h"
#include "game/boss/matsurika/matsurika_objects.h"
#include "game/boss/matsurika/matsurika_test_support.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/types/chalazi.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_gun.h"
#include "game/hud/gauge_boss.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/items/mana_particle.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/stage/fade_screen.h"

namespace {

using human_frame_test::Hit;

const std::vector<int32_t> kAttacks = {4, 6, 8, 10, 15, 16, 18, 20, 24, 26};

// The three resets of the record.
struct Reset {
    void (*run)(CBossActionMat*);
};
const Reset kResets[] = {
    {[](CBossActionMat* a_ai) { a_ai->ResetOnHit(); }},
    {[](CBossActionMat* a_ai) { a_ai->ResetOnKnockdown(); }},
    {[](CBossActionMat* a_ai) { a_ai->ResetOnDown(); }},
};

class MatsurikaAI : public matsurika_test::MatsurikaTest {
protected:
    void SetUp() override
    {
        MatsurikaTest::SetUp();
        g_secondBlackAlpha = 0;
        tslStageManaWind = 0;
        m_boss = Spawn();
        m_ai = &m_boss->m_ai;
    }
    void TearDown() override
    {
        g_secondBlackAlpha = 0;
        tslStageManaWind = 0;
        MatsurikaTest::TearDown();
    }

    // One run of the machine, bound as the driver binds it.
    void Run()
    {
        m_ai->m_chara = m_boss;
        m_ai->Run();
        m_ai->m_chara = nullptr;
    }
    // The record in a_state at a_timer.
    void Start(int32_t a_state, int32_t a_timer = 0)
    {
        m_ai->m_state = a_state;
        m_ai->m_timer = a_timer;
    }
    // Runs until the state is none of a_states (at most a_limit runs); the runs made.
    int32_t RunWhileIn(const std::vector<int32_t>& a_states, int32_t a_limit = 2000)
    {
        int32_t runs = 0;
        while (runs < a_limit && std::find(a_states.begin(), a_states.end(), m_ai->m_state) != a_states.end()) {
            Run();
            ++runs;
        }
        return runs;
    }
    int32_t Draws() const { return m_stageRand.m_draws; }
    // The next draws of 100 the play generator will give.
    std::vector<int32_t> Peek(size_t a_count) const
    {
        QRandom copy = m_stageRand;
        std::vector<int32_t> out;
        for (size_t i = 0; i < a_count; ++i)
            out.push_back(qrand_int(&copy, 100));
        return out;
    }
    // Reseeds the play generator with the first seed whose next draws of 100 satisfy a_wanted.
    void SeedWhere(const std::function<bool(const std::vector<int32_t>&)>& a_wanted)
    {
        for (uint32_t seed = 1; seed < 10000; ++seed) {
            qrand_init(&m_stageRand, seed);
            if (a_wanted(Peek(3)))
                return;
        }
        FAIL() << "no seed gives the wanted draws";
    }
    template <class T>
    size_t Count() const
    {
        return Queued<T>().size();
    }
    void SetLifePercent(int32_t a_percent) { m_boss->m_life = m_boss->m_maxLife * a_percent / 100; }
    void PlayerAt(float a_dx) { m_floater->m_pos.x = m_boss->m_pos.x + a_dx; }
    // StartGlow with the record bound to her.
    void StartGlow(float a_size, int32_t a_frames, int32_t a_follow)
    {
        m_ai->m_chara = m_boss;
        m_ai->StartGlow(a_size, a_frames, a_follow);
        m_ai->m_chara = nullptr;
    }
    // Lets go of a character still waiting to join the world: it is gone at once.
    void Drop(tslCChara* a_chara)
    {
        std::vector<tslCChara*>& pending = m_world->m_manager.m_pending;
        pending.erase(std::remove(pending.begin(), pending.end(), a_chara), pending.end());
        a_chara->release();
    }
    void DropPending()
    {
        for (tslCChara* chara : std::vector<tslCChara*>(m_world->m_manager.m_pending))
            Drop(chara);
    }
    tslCChargeMuzzleEffect* Glow() const
    {
        return dynamic_cast<tslCChargeMuzzleEffect*>(tslChara_FindById(m_ai->m_glowId));
    }

    tslCMatsurika* m_boss = nullptr;
    CBossActionMat* m_ai = nullptr;
};

// The deck holds every attack once, shuffled from the play generator by 20 swaps of two draws,
// with the Konopi rings sixth and last; it is dealt out in order and rebuilt, shuffled anew, once
// it runs out.
TEST_F(MatsurikaAI, DeckDealsEveryAttackOnceWithTheRingsSixthAndLast)
{
    PlayerAt(-300.0f); // out of reach of the close reactions: nothing else is drawn
    std::vector<std::vector<int32_t>> cycles;
    for (int cycle = 0; cycle < 2; ++cycle) {
        std::vector<int32_t> dealt;
        for (int i = 0; i < 12; ++i) {
            Start(3);
            const int32_t before = Draws();
            Run();
            EXPECT_EQ(Draws() - before, i == 0 ? 40 : 0) << "choice " << i;
            EXPECT_FALSE(m_ai->m_invincible);
            dealt.push_back(m_ai->m_state);
        }
        EXPECT_EQ(dealt[5], 28);
        EXPECT_EQ(dealt[11], 28);
        std::vector<int32_t> attacks = dealt;
        attacks.erase(attacks.begin() + 11);
        attacks.erase(attacks.begin() + 5);
        std::sort(attacks.begin(), attacks.end());
        EXPECT_EQ(attacks, kAttacks);
        cycles.push_back(dealt);
    }
    EXPECT_NE(cycles[0], cycles[1]);
}

// A player close by draws the wind (within 100), the flight or the spheres (within 200), each
// test drawing only once its distance is met; a miss falls through to the deck. Once a reaction
// is taken, the next choice goes to the deck without drawing.
TEST_F(MatsurikaAI, CloseReactionsByDistanceAtMostOnceBetweenDeckDraws)
{
    using Draws3 = std::vector<int32_t>;
    const struct {
        const char* name;
        float dx;
        std::function<bool(const Draws3&)> draws;
        int32_t state, drawn;
    } cases[] = {
        {"wind within 100", 50.0f, [](const Draws3& d) { return d[0] < 60; }, 16, 1},
        {"flight within 100", -50.0f, [](const Draws3& d) { return d[0] >= 60 && d[1] < 60; }, 18, 2},
        {"spheres within 100", 50.0f, [](const Draws3& d) { return d[0] >= 60 && d[1] >= 60 && d[2] < 60; }, 8, 3},
        {"deck within 100", 50.0f, [](const Draws3& d) { return d[0] >= 60 && d[1] >= 60 && d[2] >= 60; }, 4, 3},
        {"flight within 200", 150.0f, [](const Draws3& d) { return d[0] < 60; }, 18, 1},
        {"spheres within 200", -150.0f, [](const Draws3& d) { return d[0] >= 60 && d[1] < 60; }, 8, 2},
        {"deck within 200", 150.0f, [](const Draws3& d) { return d[0] >= 60 && d[1] >= 60; }, 4, 2},
        {"deck beyond 200", 200.0f, [](const Draws3&) { return true; }, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeedWhere(c.draws);
        m_ai->m_deck = kAttacks;
        m_ai->m_deckIndex = 0;
        m_ai->m_closeUsed = false;
        PlayerAt(c.dx);
        Start(3);
        const int32_t before = Draws();
        Run();
        EXPECT_EQ(m_ai->m_state, c.state);
        EXPECT_EQ(Draws() - before, c.drawn);
        const bool reacted = c.state != 4;
        EXPECT_EQ(m_ai->m_closeUsed, reacted);
        EXPECT_EQ(m_ai->m_deckIndex, reacted ? 0 : 1);
        if (reacted) {
            // The player still close: the next choice deals from the deck at once.
            Start(3);
            const int32_t again = Draws();
            Run();
            EXPECT_EQ(m_ai->m_state, 4);
            EXPECT_EQ(Draws() - again, 0);
            EXPECT_FALSE(m_ai->m_closeUsed);
        }
    }
}

// Life falling from 60 % to 35 % in one hit brings one healing attack (the threshold 50 -> 40);
// the healing gives back 2 every other frame from frame 62 to 360 (15 % of her life), so the next
// choice deals from the deck, and the next healing comes below 40 %. A get-up's special comes
// first of all.
TEST_F(MatsurikaAI, HealingComesOncePerTenPercentStepAndGivesLifeBack)
{
    PlayerAt(-300.0f);
    m_ai->m_deck = kAttacks;
    SetLifePercent(60);
    Start(3);
    Run();
    EXPECT_EQ(m_ai->m_state, 4);
    EXPECT_EQ(m_ai->m_threshold, 50);

    SetLifePercent(35);
    Start(3);
    Run();
    EXPECT_EQ(m_ai->m_state, 22);
    EXPECT_EQ(m_ai->m_threshold, 40);
    RunWhileIn({22, 23});
    EXPECT_EQ(m_ai->m_state, 3);
    EXPECT_EQ(m_boss->m_life, 700 + 150 * 2);

    Run();
    EXPECT_EQ(m_ai->m_state, 6);
    EXPECT_EQ(m_ai->m_threshold, 40);

    SetLifePercent(39);
    m_ai->m_specialNext = true;
    Start(3);
    Run();
    EXPECT_EQ(m_ai->m_state, 22);
    EXPECT_FALSE(m_ai->m_specialNext);
    EXPECT_EQ(m_ai->m_threshold, 40); // the special came first; the threshold waits
    Start(3);
    Run();
    EXPECT_EQ(m_ai->m_state, 22);
    EXPECT_EQ(m_ai->m_threshold, 30);
}

// Near the maximum the healing adds 2 on even frames only, and never passes the maximum.
TEST_F(MatsurikaAI, HealingStopsAtTheMaximum)
{
    m_boss->m_life = 1993;
    const struct {
        int32_t timer, life;
    } steps[] = {{60, 1993}, {61, 1993}, {62, 1995}, {63, 1995}, {64, 1997}, {66, 1999}, {68, 2000}, {70, 2000}};
    for (const auto& s : steps) {
        Start(23, s.timer);
        Run();
        EXPECT_EQ(m_boss->m_life, s.life) << "timer " << s.timer;
    }
}

// The darkening rises to 80 over 60 frames with the healing, falls back over 60 at its end and
// reaches the black screen only on frames its value changes; the resets write 0 at once and calm
// the wind.
TEST_F(MatsurikaAI, DarkeningReachesTheScreenOnlyWhenItChanges)
{
    PlayerAt(-300.0f);
    Start(22);
    m_boss->StepAI();
    EXPECT_EQ(m_ai->m_state, 23);
    int32_t writes = 0;
    for (int frame = 0; frame < 70; ++frame) {
        g_secondBlackAlpha = -1;
        m_boss->StepAI();
        if (g_secondBlackAlpha != -1) {
            EXPECT_EQ(g_secondBlackAlpha, m_ai->m_darkening.m_current);
            ++writes;
        }
    }
    EXPECT_EQ(m_ai->m_darkening.m_current, 80);
    EXPECT_EQ(writes, 60);
    // The healing's end lightens the screen again over 60 frames, from where it is.
    Start(23, 360);
    Run();
    EXPECT_EQ(m_ai->m_darkening.m_current, 80);
    EXPECT_EQ(m_ai->m_darkening.m_target, 0);
    EXPECT_EQ(m_ai->m_darkening.m_frames_left, 60);

    // A wind cut short stops blowing the stage's mana too.
    for (const Reset& reset : kResets) {
        m_ai->m_darkening.start(80, 0);
        g_secondBlackAlpha = 80;
        tslStageManaWind = -1;
        reset.run(m_ai);
        EXPECT_EQ(g_secondBlackAlpha, 0);
        EXPECT_EQ(tslStageManaWind, 0);
        EXPECT_EQ(m_ai->m_darkening.m_current, 0);
        g_secondBlackAlpha = -1;
        m_ai->StepDarkening();
        EXPECT_EQ(g_secondBlackAlpha, -1); // idle: nothing more is written
    }
}

// While hold is set a timed state still does what is due at its timer in that run, and then
// ends as its limit would end it; the choice does nothing at all.
TEST_F(MatsurikaAI, HoldCutsATimedStateShortAfterItsDueWork)
{
    const struct {
        const char* name;
        int32_t state, timer;
        size_t shots, spheres, flashes, pillars;
        int32_t next;
    } cases[] = {
        {"fan volley", 5, 60, 6, 0, 0, 0, 3},  {"striking sphere", 9, 90, 0, 1, 0, 0, 3},
        {"lightning", 13, 30, 0, 0, 1, 0, 14}, {"water pillar", 21, 105, 0, 0, 0, 1, 3},
        {"choice", 3, 0, 0, 0, 0, 0, 3},
    };
    PlayerAt(-300.0f);
    m_boss->SetAction(tslMatsurika_ActHover);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t shots = Count<tslCEnemyShotL>(), spheres = Count<CLightningSphere>(),
                     flashes = Count<CMyLightning>(), pillars = Count<CBashaanChara>();
        StartGlow(1.0f, 0, 0);
        m_ai->m_hold = true;
        Start(c.state, c.timer);
        const int32_t draws = Draws();
        Run();
        EXPECT_EQ(Count<tslCEnemyShotL>() - shots, c.shots);
        EXPECT_EQ(Count<CLightningSphere>() - spheres, c.spheres);
        EXPECT_EQ(Count<CMyLightning>() - flashes, c.flashes);
        EXPECT_EQ(Count<CBashaanChara>() - pillars, c.pillars);
        EXPECT_EQ(m_ai->m_state, c.next);
        EXPECT_EQ(Draws(), draws);
    }
}

// The wind pushes the player along facing x 8 sin(t pi / 150) on frames 31 to 149, half as much
// again while the player floats, and blows the stage's mana her way meanwhile.
TEST_F(MatsurikaAI, WindPushesThePlayerAlongTheSine)
{
    const struct {
        int32_t facing, timer;
        bool floating, pushes;
    } cases[] = {
        {-1, 30, false, false}, {-1, 31, false, true}, {-1, 75, false, true},  {1, 75, false, true},
        {1, 75, true, true},    {-1, 149, true, true}, {1, 150, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing << " timer " << c.timer << " floating " << c.floating);
        m_boss->SetDirection(c.facing);
        m_floater->floating = c.floating;
        tslStageManaWind = 0;
        const float x = m_floater->m_pos.x;
        Start(17, c.timer);
        Run();
        float push = 0.0f;
        if (c.pushes)
            push = static_cast<float>(c.facing) * 8.0f * std::sin(static_cast<float>(c.timer) * 3.14159f / 150.0f)
                   * (c.floating ? 1.5f : 1.0f);
        EXPECT_NEAR(m_floater->m_pos.x - x, push, 1e-4f);
        EXPECT_EQ(tslStageManaWind, c.pushes ? c.facing : 0);
    }
}

// The wind's end draws once: 20 in 100 go back to the choice, the rest straight into the water.
TEST_F(MatsurikaAI, WindEndsInTheWaterMostOfTheTime)
{
    for (bool water : {true, false}) {
        // The second draw is the end's (the first, the cloud's, comes from the same outputs).
        SeedWhere([water](const std::vector<int32_t>& d) { return (d[1] >= 20) == water; });
        tslStageManaWind = -1;
        Start(17, 179);
        Run();
        EXPECT_EQ(m_ai->m_state, 17);
        Run(); // timer 180, a multiple of 4: one cloud draw, then the end's draw
        EXPECT_EQ(m_ai->m_state, water ? 20 : 3);
        EXPECT_EQ(tslStageManaWind, 0);
    }
}

// Each attack holds the attack pose until its own frame, then turns her back to rest.
TEST_F(MatsurikaAI, EachAttackTurnsBackToRestOnItsFrame)
{
    const struct {
        const char* attack;
        int32_t state, frame;
    } cases[] = {
        {"fan", 5, 60}, {"stream", 7, 60}, {"spheres", 9, 180}, {"mushrooms", 14, 30}, {"wind", 17, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        m_boss->SetAction(tslMatsurika_PoseAttack);
        Start(c.state, c.frame - 1);
        Run();
        EXPECT_EQ(m_boss->m_pose.m_target, 0);
        Run();
        EXPECT_EQ(m_boss->m_pose.m_target, 3);
    }
}

// The water starts with a flat ring of 20 frames under her, fading out from opaque while it
// grows tenfold.
TEST_F(MatsurikaAI, TheWaterStartsWithAFlatRingUnderHer)
{
    m_boss->SetAction(tslMatsurika_ActHover);
    m_boss->m_pos.x = 400.0f;
    Start(20);
    std::vector<tslCEff2*> rings;
    for (int32_t runs = 0; runs < 100 && rings.empty(); ++runs) {
        Run();
        for (tslCEff2* effect : Queued<tslCEff2>())
            if (effect->m_animId == 5 && effect->m_life == 20)
                rings.push_back(effect);
    }
    ASSERT_EQ(rings.size(), 1u);
    const tslCEff2* ring = rings[0];
    EXPECT_FLOAT_EQ(ring->m_pos.x, 400.0f);
    EXPECT_EQ(ring->m_alpha.m_current, 255);
    EXPECT_EQ(ring->m_alpha.m_target, 0);
    EXPECT_FLOAT_EQ(ring->m_scale.m_target, 10.0f);
    EXPECT_FLOAT_EQ(ring->m_scaleY, 0.2f);
}

// Every attack from its first state back to the choice: the runs it takes and what it makes.
TEST_F(MatsurikaAI, EachAttackMakesItsObjectsAndReturnsToTheChoice)
{
    const struct {
        const char* name;
        int32_t first;
        std::vector<int32_t> states;
        int32_t runs;
        size_t glows, shots, spheres, flashes, mushrooms, pillars, rings;
    } cases[] = {
        {"fan", 4, {4, 5}, 122, 1, 6, 0, 0, 0, 0, 0},
        {"stream", 6, {6, 7}, 182, 1, 12, 0, 0, 0, 0, 0},
        {"spheres", 8, {8, 9}, 212, 0, 0, 5, 0, 0, 0, 0},
        {"lightning and mushrooms", 10, {10, 11, 12, 13, 14}, 1 + 1 + 31 + 61 + 81, 0, 0, 0, 2, 13, 0, 0},
        {"the same from the other side", 15, {15, 11, 12, 13, 14}, 1 + 1 + 31 + 61 + 81, 0, 0, 0, 2, 13, 0, 0},
        {"water", 20, {20, 21}, 202, 0, 0, 0, 0, 0, 3, 0},
        {"rings", 28, {28, 29}, 242, 1, 0, 0, 0, 0, 0, 2},
        {"flight", 18, {18, 19}, 212, 0, 0, 0, 0, 0, 0, 0},
    };
    m_boss->SetAction(tslMatsurika_ActHover);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t glows = Count<tslCChargeMuzzleEffect>(), shots = Count<tslCEnemyShotL>(),
                     spheres = Count<CLightningSphere>(), flashes = Count<CMyLightning>(),
                     mushrooms = Count<CMushroom>(), pillars = Count<CBashaanChara>(),
                     rings = Count<CIzuminusKonopiRingChara>();
        Start(c.first);
        EXPECT_EQ(RunWhileIn(c.states), c.runs);
        EXPECT_EQ(m_ai->m_state, 3);
        EXPECT_EQ(Count<tslCChargeMuzzleEffect>() - glows, c.glows);
        EXPECT_EQ(Count<tslCEnemyShotL>() - shots, c.shots);
        EXPECT_EQ(Count<CLightningSphere>() - spheres, c.spheres);
        EXPECT_EQ(Count<CMyLightning>() - flashes, c.flashes);
        EXPECT_EQ(Count<CMushroom>() - mushrooms, c.mushrooms);
        EXPECT_EQ(Count<CBashaanChara>() - pillars, c.pillars);
        EXPECT_EQ(Count<CIzuminusKonopiRingChara>() - rings, c.rings);
        EXPECT_EQ(m_ai->m_glowId, 0);
        EXPECT_FALSE(m_ai->m_invincible);
    }
    // The first two spheres only warn; the last three strike.
    std::vector<int32_t> flags;
    for (CLightningSphere* sphere : Queued<CLightningSphere>())
        flags.push_back(sphere->m_flags);
    EXPECT_EQ(flags, (std::vector<int32_t>{4, 4, 7, 7, 7}));
}

// The fan and the stream shoot large shots from her glow at the player: each shot's frame (the
// attack state's timer), its turn off the line to the player in degrees and its speed.
TEST_F(MatsurikaAI, TheFanAndTheStreamAimEachShotAtItsFrameTurnAndSpeed)
{
    struct Shot {
        int32_t timer;
        float degrees, speed;
    };
    const struct {
        const char* name;
        int32_t first;
        std::vector<int32_t> states;
        std::vector<Shot> shots;
    } cases[] = {
        {"fan",
         4,
         {4, 5},
         {{60, -30.0f, 5.0f},
          {60, -30.0f, 4.0f},
          {60, 0.0f, 4.0f},
          {60, 0.0f, 3.0f},
          {60, 30.0f, 5.0f},
          {60, 30.0f, 4.0f}}},
        {"stream",
         6,
         {6, 7},
         {{60, 0.0f, 5.0f},
          {70, 0.0f, 5.0f},
          {80, 0.0f, 5.0f},
          {90, 0.0f, 5.0f},
          {90, -60.0f, 4.0f},
          {90, -30.0f, 3.0f},
          {90, 0.0f, 3.0f},
          {100, 0.0f, 5.0f},
          {110, 0.0f, 5.0f},
          {120, 60.0f, 4.0f},
          {120, 30.0f, 4.0f},
          {120, 0.0f, 4.0f}}},
    };
    m_boss->SetAction(tslMatsurika_ActHover);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DropPending();
        Start(c.first);
        std::vector<Shot> shots;
        for (int32_t run = 0; run < 400 && std::find(c.states.begin(), c.states.end(), m_ai->m_state) != c.states.end();
             ++run) {
            const int32_t timer = m_ai->m_timer;
            const size_t before = Count<tslCEnemyShotL>();
            Run();
            const std::vector<tslCEnemyShotL*> made = Queued<tslCEnemyShotL>();
            QVec2 target;
            ASSERT_TRUE(g_player->GetPoint(&target, 0, TSL_SPACE_WORLD));
            for (size_t i = before; i < made.size(); ++i) {
                const tslCEnemyShotL* shot = made[i];
                const float line = std::atan2(target.y - shot->m_pos.y, target.x - shot->m_pos.x);
                float turn = (std::atan2(shot->m_vel.y, shot->m_vel.x) - line) * 180.0f / 3.14159265f;
                turn = std::remainder(turn, 360.0f);
                shots.push_back({timer, turn, std::hypot(shot->m_vel.x, shot->m_vel.y)});
            }
        }
        EXPECT_EQ(m_ai->m_state, 3);
        ASSERT_EQ(shots.size(), c.shots.size());
        for (size_t i = 0; i < shots.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(shots[i].timer, c.shots[i].timer);
            EXPECT_NEAR(shots[i].degrees, c.shots[i].degrees, 0.01f);
            EXPECT_NEAR(shots[i].speed, c.shots[i].speed, 1e-4f);
        }
    }
}

// Each cast from the hand: the frames (the attack state's timer) at which her glow is made, at
// which it has grown to its full size and at which she lets go of it, and that size.
TEST_F(MatsurikaAI, EachCastHoldsItsGlowForItsFrames)
{
    const struct {
        const char* name;
        int32_t first;
        std::vector<int32_t> states;
        int32_t made, full, released;
        float size;
    } cases[] = {
        {"fan", 4, {4, 5}, 30, 60, 60, 1.0f},
        {"stream", 6, {6, 7}, 30, 60, 120, 1.0f},
        {"rain", 24, {24, 25}, 30, 90, 240, 1.0f},
        {"fan rain", 26, {26, 27}, 30, 90, 360, 1.0f},
        {"rings", 28, {28, 29}, 30, 40, 60, 0.7f},
    };
    m_boss->SetAction(tslMatsurika_ActHover);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.first);
        int32_t made = -1, full = -1, released = -1;
        float size = 0.0f;
        for (int32_t runs = 0; runs < 1000 && std::count(c.states.begin(), c.states.end(), m_ai->m_state); ++runs) {
            const int32_t timer = m_ai->m_timer;
            const bool held = m_ai->m_glowId != 0;
            // The glow held in this run, also when the run lets go of it.
            const int32_t id = m_ai->m_glowId;
            Run();
            if (!held && m_ai->m_glowId != 0)
                made = timer;
            if (held && m_ai->m_glowId == 0)
                released = timer;
            if (auto* glow = dynamic_cast<tslCChargeMuzzleEffect*>(tslChara_FindById(id ? id : m_ai->m_glowId))) {
                if (full < 0 && glow->m_scale >= c.size)
                    full = timer;
                size = std::max(size, glow->m_scale);
            }
        }
        EXPECT_EQ(m_ai->m_state, 3);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(full, c.full);
        EXPECT_EQ(released, c.released);
        EXPECT_FLOAT_EQ(size, c.size);
        DropPending();
    }
}

// The flashes sweep up from -60 for side 0 facing left and side 1 facing right, down from 60
// otherwise; the bursts march 16 pixels every fourth frame at speed d (side 0: her facing, side
// 1: the other way), from 200 behind her for side 0 and towards 200 ahead for side 1.
TEST_F(MatsurikaAI, LightningAndMushroomsSweepBySideAndFacing)
{
    const struct {
        int32_t side, facing;
        float from, firstX, lastX, speed;
    } cases[] = {
        {0, -1, -60.0f, 600.0f, -168.0f, -1.0f},
        {0, 1, 60.0f, 200.0f, 968.0f, 1.0f},
        {1, -1, 60.0f, -200.0f, 568.0f, 1.0f},
        {1, 1, -60.0f, 1000.0f, 232.0f, -1.0f},
    };
    m_boss->SetAction(tslMatsurika_ActHover);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " facing " << c.facing);
        DropPending();
        m_boss->SetDirection(c.facing);
        Start(c.side == 0 ? 10 : 15);
        RunWhileIn({10, 15, 11, 12, 13, 14});
        const std::vector<CMyLightning*> flashes = Queued<CMyLightning>();
        ASSERT_EQ(flashes.size(), 2u);
        for (CMyLightning* flash : flashes) {
            EXPECT_EQ(flash->m_angle.m_start, c.from);
            EXPECT_EQ(flash->m_angle.m_target, -c.from);
        }
        const std::vector<CMushroom*> mushrooms = Queued<CMushroom>();
        ASSERT_EQ(mushrooms.size(), 13u);
        EXPECT_FLOAT_EQ(mushrooms.front()->m_pos.x, c.firstX);
        EXPECT_FLOAT_EQ(mushrooms.back()->m_pos.x, c.lastX);
        EXPECT_FLOAT_EQ(mushrooms.front()->m_pos.y, 400.0f); // on the floor below the hand
        EXPECT_FLOAT_EQ(mushrooms.front()->m_vel.x, c.speed);
    }
}

// The rain draws once per frame from 61 to 239, and twice more (the spread) on each success while
// the glow shines; every success makes one Chalazi. Once the glow is gone the draws go on, the
// Chalazis stop.
TEST_F(MatsurikaAI, RainDrawsEveryFrameAndSpreadsOnlyFromALiveGlow)
{
    for (int32_t glowEnds : {1000, 150}) {
        SCOPED_TRACE(glowEnds);
        const size_t chalazis = Count<CChalazi>();
        Start(24);
        int32_t successes = 0, lateSuccesses = 0;
        const int32_t before = Draws();
        while (m_ai->m_state == 24 || m_ai->m_state == 25) {
            const int32_t t = m_ai->m_timer;
            if (m_ai->m_state == 25 && t == glowEnds)
                Drop(Glow());
            // A hailstone out of a live glow stands a draw of 17 less 8 across from it and a draw of
            // 17 less 16 up.
            QVec2 glow{};
            QVec2 offset{};
            bool hails = false;
            if (m_ai->m_state == 25 && t >= 61 && t <= 239 && Peek(1)[0] < 10) {
                ++(t >= glowEnds ? lateSuccesses : successes);
                QRandom next = m_stageRand;
                qrand_int(&next, 100);
                const int32_t across = qrand_int(&next, 17);
                offset = {static_cast<float>(across - 8), static_cast<float>(qrand_int(&next, 17) - 16)};
                hails = m_ai->GetGlowPosition(&glow);
            }
            const size_t made = Count<CChalazi>();
            Run();
            ASSERT_EQ(Count<CChalazi>(), made + (hails ? 1 : 0)) << t;
            if (hails) {
                const CChalazi* stone = Queued<CChalazi>().back();
                EXPECT_FLOAT_EQ(stone->m_pos.x - glow.x, offset.x) << t;
                EXPECT_FLOAT_EQ(stone->m_pos.y - glow.y, offset.y) << t;
            }
        }
        EXPECT_EQ(Draws() - before, 179 + 2 * successes);
        EXPECT_EQ(Count<CChalazi>() - chalazis, static_cast<size_t>(successes));
        EXPECT_GT(successes, 0);
        EXPECT_EQ(glowEnds == 150, lateSuccesses > 0);
    }
}

// The fan rain makes one chance a frame from 61 to 119, two from 181 to 239 and three from 301 to
// 359, each with its own draw.
TEST_F(MatsurikaAI, FanRainDrawsOnceForEveryChance)
{
    Start(26);
    int32_t successes = 0;
    const int32_t before = Draws();
    while (m_ai->m_state == 26 || m_ai->m_state == 27) {
        const int32_t t = m_ai->m_timer;
        const size_t chances = (t >= 61 && t <= 119) ? 1 : (t >= 181 && t <= 239) ? 2 : (t >= 301 && t <= 359) ? 3 : 0;
        if (m_ai->m_state == 27 && chances) {
            // Each chance draws the spread after its success, before the next chance's draw.
            QRandom copy = m_stageRand;
            for (size_t i = 0; i < chances; ++i)
                if (qrand_int(&copy, 100) < 10) {
                    ++successes;
                    qrand_int(&copy, 17);
                    qrand_int(&copy, 17);
                }
        }
        Run();
    }
    EXPECT_EQ(Draws() - before, 59 * (1 + 2 + 3) + 2 * successes);
    EXPECT_EQ(Count<CChalazi>(), static_cast<size_t>(successes));
    EXPECT_EQ(m_ai->m_state, 3);
}

// The flight's turn at frame 150: she hovers on when she already faces the camera's base, else
// she turns in flight.
TEST_F(MatsurikaAI, FlightEndsFacingTheCameraBase)
{
    const struct {
        float x;
        int32_t facing, action;
    } cases[] = {
        {100.0f, 1, tslMatsurika_ActHover},
        {100.0f, -1, tslMatsurika_ActFlyTurn},
        {500.0f, -1, tslMatsurika_ActHover},
        {500.0f, 1, tslMatsurika_ActFlyTurn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " facing " << c.facing);
        m_boss->SetDirection(c.facing);
        m_boss->m_pos.x = c.x;
        Start(19, 150);
        Run();
        EXPECT_EQ(m_boss->GetAction(), c.action);
    }
}

// The flight's small loop sets her speed round a circle of 2 over its frames 0 to 59; frame 60
// starts the flight, stops the climb and leaves the last horizontal speed of the loop.
TEST_F(MatsurikaAI, TheFlightsLoopTurnsHerSpeedOverSixtyFrames)
{
    m_boss->SetDirection(-1);
    m_boss->m_pos = {560.0f, -360.0f};
    const float last = 2.0f * std::cos(6.28318f * 59.0f / 60.0f);
    Start(19, 59);
    Run();
    EXPECT_FLOAT_EQ(m_boss->m_vel.x, last);
    EXPECT_FLOAT_EQ(m_boss->m_vel.y, 2.0f * std::sin(6.28318f * 59.0f / 60.0f));
    EXPECT_EQ(m_ai->m_timer, 60);
    Run();
    EXPECT_EQ(m_boss->GetAction(), tslMatsurika_ActFly);
    EXPECT_FLOAT_EQ(m_boss->m_vel.x, last);
    EXPECT_EQ(m_boss->m_vel.y, 0.0f);
}

// Once in flight, each frame draws twice from the engine's generator: a back cloud on the ground
// under her on a draw below 10, then a front cloud on another below 10.
TEST_F(MatsurikaAI, TheFlightRaisesEachCloudOnADrawBelowTen)
{
    const struct {
        int32_t back, front;
        size_t backClouds, frontClouds;
    } cases[] = {{9, 10, 1, 0}, {10, 9, 0, 1}, {10, 10, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "draws " << c.back << ", " << c.front);
        Start(19, 100);
        boss_draws_test::ScriptDraws(&g_qrand, {{c.back, 100}, {c.front, 100}});
        Run();
        EXPECT_EQ(g_qrand.m_draws, 2);
        EXPECT_EQ(Count<tslCShotBackCloudEffect>(), c.backClouds);
        EXPECT_EQ(Count<tslCShotFrontCloudEffect>(), c.frontClouds);
        for (tslCChara* cloud : Queued<tslCChara>())
            EXPECT_NEAR(cloud->m_pos.y, 400.0f, 0.01f) << "on the ground below her";
        DropPending();
    }
}

// The flight, stepped in the world with the AI on: a loop that ends where it began, then an arc
// that dips towards 120 below her post and carries her to 240 on the other side of the camera's
// base.
TEST_F(MatsurikaAI, FlightLoopsInPlaceThenArcsToTheOtherSide)
{
    const struct {
        int32_t facing;
        float fromX, toX;
    } cases[] = {{-1, 560.0f, 80.0f}, {1, 80.0f, 560.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.facing);
        m_boss->SetAction(tslMatsurika_ActHover);
        m_boss->SetDirection(c.facing);
        m_boss->m_pos = {c.fromX, -360.0f};
        m_boss->m_vel = {0.0f, 0.0f};
        m_boss->m_flags &= ~tslHumanBoss_AiOff;
        m_ai->m_state = 18;
        float lowest = -1000.0f;
        while (m_ai->m_state == 18 || m_ai->m_state == 19) {
            const int32_t t = m_ai->m_state == 19 ? m_ai->m_timer : -1;
            if (t == 60) {
                EXPECT_NEAR(m_boss->m_pos.x, c.fromX, 0.01f);
                EXPECT_NEAR(m_boss->m_pos.y, -360.0f, 0.01f);
            }
            if (t == 151) {
                EXPECT_NEAR(m_boss->m_pos.x, c.toX, 40.0f);
                EXPECT_NEAR(m_boss->m_pos.y, -360.0f, 40.0f);
            }
            if (t > 60)
                lowest = std::max(lowest, m_boss->m_pos.y);
            m_world->Step();
        }
        // The chase at 5 % of the distance a frame lags behind the arc's lowest point, 120 down.
        EXPECT_GT(lowest, -300.0f);
        EXPECT_LE(lowest, -240.0f);
        m_boss->m_flags |= tslHumanBoss_AiOff;
    }
}

// The opening: a new barrier goes up at frame 30 with the clocks' turning sound unless she is
// exposed, she hovers from frame 60, rises 60 pixels by frame 120 and glides to 240 from the
// camera's base on her back side, 360 up, by frame 240; then she chooses.
TEST_F(MatsurikaAI, OpeningRaisesTheBarrierAndFlysToHerPost)
{
    for (int32_t phase : {0, 1}) {
        SCOPED_TRACE(phase);
        m_boss->m_pos = {400.0f, 400.0f};
        m_ai->m_phase = phase;
        const size_t dust = Count<CRingDustEffect>();
        sound_test::SoundRecorder sounds;
        Start(0);
        m_boss->StepAI(); // 0, 1 and the first frame of 2 in one frame
        EXPECT_EQ(m_ai->m_state, 2);
        EXPECT_TRUE(m_ai->m_invincible);
        EXPECT_EQ(Count<CRingDustEffect>() - dust, 1u);
        int32_t frames = 1;
        std::vector<int32_t> turning; // the timers of the frames that play it, as kind 1
        const CProtectionBarrier* barrier = nullptr;
        while (m_ai->m_state == 2) {
            if (m_ai->m_timer == 31) {
                EXPECT_EQ(m_ai->m_barrier != nullptr, phase == 0);
                barrier = m_ai->m_barrier;
            }
            if (m_ai->m_timer == 121) {
                EXPECT_FLOAT_EQ(m_boss->m_pos.y, 340.0f);
                EXPECT_EQ(m_boss->GetAction(), tslMatsurika_ActHover);
            }
            const int32_t timer = m_ai->m_timer;
            m_boss->StepAI();
            ++frames;
            for (const sound_test::PlayedSound& sound : sounds.take())
                if (sound.name == "@SeStellarClocksRotate")
                    turning.push_back(sound.kind == 1 ? timer : -timer);
        }
        EXPECT_EQ(turning, phase == 0 ? std::vector<int32_t>{30} : std::vector<int32_t>{});
        EXPECT_EQ(m_ai->m_barrier, barrier);
        EXPECT_EQ(frames, 241);
        EXPECT_GE(m_ai->m_state, 3);                         // and her choice ran in the same frame
        EXPECT_NEAR(m_boss->m_pos.x, 320.0f + 240.0f, 8.0f); // facing left: her post is on the right
        EXPECT_NEAR(m_boss->m_pos.y, -360.0f, 8.0f);
        EXPECT_EQ(m_ai->m_barrierFrames, -1);
    }
}

// The AI's first frame makes the HUD's boss bar glow in full at once.
TEST_F(MatsurikaAI, FirstFrameMakesTheBossBarGlow)
{
    write(hud_test::gauge_tree_files(hud_test::gauge_lua()));
    tslSettings_Load();
    tslGauge_LoadLayout();
    tslCGauge* gauge = tslGauge_Create();
    tslGauge_ShowBossBar(0, m_boss);
    ASSERT_NE(gauge->m_bossBar, nullptr);
    EXPECT_EQ(gauge->m_bossBar->m_glow.m_current, 0.0f);
    Start(0);
    m_boss->StepAI();
    EXPECT_EQ(gauge->m_bossBar->m_glow.m_current, 1.0f);
    EXPECT_EQ(gauge->m_bossBar->m_glow.m_frames_left, -1);
    tslGauge_Release();
    qref_release(gauge);
    tslSettings_Release();
}

// After an exposed hit: invincible for 40 frames, turning to the player every 30, and back to the
// opening after 180 with the hold cleared. After a knock-down: the crouch ends at 30 and at 60 she
// rises, one time in four with the healing next.
TEST_F(MatsurikaAI, RecoveryAndGetUpGoBackThroughTheOpening)
{
    PlayerAt(200.0f);
    m_boss->SetDirection(-1);
    m_ai->m_phase = 1;
    m_ai->ResetOnHit();
    EXPECT_EQ(m_ai->m_state, 31);
    Run();
    EXPECT_EQ(m_ai->m_state, 32);
    for (int32_t t = 0; t <= 180; ++t) {
        if (t == 15)
            PlayerAt(-200.0f);
        Run();
        EXPECT_EQ(m_ai->m_invincible, t < 40) << t;
        if (t == 0 || t == 29 || t == 30) {
            EXPECT_EQ(m_boss->m_facing, t < 30 ? 1 : -1) << t;
        }
    }
    EXPECT_EQ(m_ai->m_state, 1);
    EXPECT_FALSE(m_ai->m_hold);
    EXPECT_EQ(m_ai->m_phase, 0);
    EXPECT_EQ(m_boss->GetAction(), tslMatsurika_ActHover);

    for (bool special : {true, false}) {
        SCOPED_TRACE(special);
        SeedWhere([special](const std::vector<int32_t>& d) { return (d[0] < 25) == special; });
        m_ai->m_specialNext = false;
        m_ai->m_phase = 1;
        Start(33);
        Run();
        EXPECT_EQ(m_ai->m_state, 34);
        const int32_t before = Draws();
        const int32_t runs = RunWhileIn({34});
        EXPECT_EQ(runs, 61);
        EXPECT_EQ(Draws() - before, 1);
        EXPECT_EQ(m_boss->GetAction(), ACT_CROUCH_END);
        EXPECT_EQ(m_ai->m_state, 1);
        EXPECT_EQ(m_ai->m_phase, 0);
        EXPECT_FALSE(m_ai->m_invincible);
        EXPECT_EQ(m_ai->m_specialNext, special);
    }
}

// Any state outside the table becomes 1.
TEST_F(MatsurikaAI, UnknownStatesRestartTheOpening)
{
    for (int32_t state : {-1, 35, 100}) {
        Start(state);
        Run();
        EXPECT_EQ(m_ai->m_state, 1) << state;
    }
}

// The glow is made at her hand, grows to its size over the frames asked, follows the hand when
// asked and faces right; let go it fades over 20 frames. Without a glow nothing is shot; without
// a hand the glow starts at her position.
TEST_F(MatsurikaAI, GlowGrowsAtTheHandAndFadesWhenLetGo)
{
    m_ai->m_chara = m_boss;
    m_boss->SetAction(tslMatsurika_ActHover);
    QVec2 hand;
    ASSERT_TRUE(m_boss->GetPoint(&hand, tslMatsurika_PointHand, TSL_SPACE_WORLD));
    for (int32_t follow : {1, 0}) {
        SCOPED_TRACE(follow);
        m_ai->StartGlow(1.0f, 4, follow);
        tslCChargeMuzzleEffect* glow = Glow();
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(Queued<tslCChargeMuzzleEffect>().back(), glow);
        EXPECT_EQ(glow->m_type, 36);
        EXPECT_EQ(glow->m_collGroup, 7);
        EXPECT_EQ(glow->m_drawLayer, 21);
        EXPECT_EQ(glow->m_raysPerFrame, 0);
        EXPECT_EQ(glow->m_pos.x, m_ai->HandX());
        EXPECT_EQ(glow->m_pos.y, m_ai->HandY());
        const QVec2 start = glow->m_pos;
        m_boss->m_pos.x += 10.0f;
        const float sizes[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
        for (float size : sizes) {
            m_ai->StepGlow();
            EXPECT_FLOAT_EQ(glow->m_scale, size);
        }
        EXPECT_EQ(glow->m_facing, 1);
        EXPECT_FLOAT_EQ(glow->m_pos.x, follow ? start.x + 10.0f : start.x);
        m_ai->ReleaseGlow();
        EXPECT_EQ(m_ai->m_glowId, 0);
        EXPECT_EQ(glow->m_state, tslCChargeMuzzleEffect::kFadeRequested);
        EXPECT_EQ(glow->m_fadeLength, 20);
        EXPECT_EQ(m_ai->m_glowSize.m_frames_left, -1);
        EXPECT_EQ(m_ai->m_glowSize.m_current, 0.0f);
    }
    const size_t shots = Count<tslCEnemyShotL>();
    m_ai->ShootFromGlow(0.0f, 4.0f);
    EXPECT_EQ(Count<tslCEnemyShotL>(), shots);

    m_boss->SetAction(ACT_TALK); // no hand
    EXPECT_EQ(m_ai->HandX(), m_boss->m_pos.x);
    EXPECT_EQ(m_ai->HandY(), m_boss->m_pos.y);
    m_ai->m_chara = nullptr;
}

// The barrier counts its frames down and goes when they run out; the break exposes her and the
// resets end the glow at once.
TEST_F(MatsurikaAI, BarrierAndResets)
{
    m_ai->m_barrier = CProtectionBarrier_CreateDisplayOnly();
    m_ai->m_barrierFrames = 2;
    m_ai->StepBarrier(m_boss);
    m_ai->StepBarrier(m_boss);
    EXPECT_EQ(m_ai->m_barrierFrames, 0);
    ASSERT_NE(m_ai->m_barrier, nullptr);
    m_ai->StepBarrier(m_boss);
    EXPECT_EQ(m_ai->m_barrier, nullptr);
    EXPECT_EQ(m_ai->m_barrierFrames, -1);

    m_ai->m_barrier = CProtectionBarrier_CreateDisplayOnly();
    m_ai->BreakBarrier();
    EXPECT_EQ(m_ai->m_phase, 1);
    EXPECT_EQ(m_ai->m_barrier, nullptr);

    const struct {
        const char* name;
        Reset reset;
        int32_t state;
        bool hold, keepsBarrier;
        int32_t barrierFrames;
    } cases[] = {
        {"hit", kResets[0], 31, true, true, 5},
        {"knock-down", kResets[1], 7, true, true, 20},
        {"down", kResets[2], 30, false, false, 20},
    };
    m_boss->SetAction(tslMatsurika_ActHover);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartGlow(1.0f, 0, 1);
        tslCChargeMuzzleEffect* glow = Glow();
        ASSERT_NE(glow, nullptr);
        m_ai->m_barrier = CProtectionBarrier_CreateDisplayOnly();
        m_ai->m_barrierFrames = 5;
        m_ai->m_state = 7;
        m_ai->m_hold = false;
        m_ai->m_invincible = false;
        c.reset.run(m_ai);
        EXPECT_TRUE(glow->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(m_ai->m_glowId, 0);
        EXPECT_EQ(m_ai->m_state, c.state);
        EXPECT_EQ(m_ai->m_hold, c.hold);
        EXPECT_TRUE(m_ai->m_invincible);
        EXPECT_EQ(m_ai->m_barrier != nullptr, c.keepsBarrier);
        EXPECT_EQ(m_ai->m_barrierFrames, c.barrierFrames);
        if (m_ai->m_barrier) {
            m_ai->m_barrier->release();
            m_ai->m_barrier = nullptr;
        }
    }
}

// A whole fight from the AI's switching on, with hits that break the barrier, interrupt an attack
// and knock her down: two runs from one seed give the same states, positions and draws.
TEST_F(MatsurikaAI, OneSeedReplaysTheSameFight)
{
    const auto fight = [this]() {
        m_world.reset();
        qrand_init(&m_stageRand, 57);
        m_stageRand.m_draws = 0;
        qrand_init(&g_qrand, 2026);
        g_secondBlackAlpha = 0;
        tslStageManaWind = 0;
        m_world = std::make_unique<TestWorld>(human_frame_test::kFloor);
        m_floater = m_world->Join(new matsurika_test::FloatingPlayer);
        m_floater->m_collGroup = 1;
        m_floater->m_type = 1;
        m_floater->m_pos = {250.0f, 400.0f};
        g_player = m_floater;
        tslCMatsurika* boss = Spawn(450.0f, 400.0f, -1);
        boss->m_flags &= ~tslHumanBoss_AiOff;
        std::vector<int32_t> trace;
        for (int32_t frame = 0; frame < 2400; ++frame) {
            if ((frame >= 700 && frame < 715) || (frame >= 1400 && frame < 1415)) {
                tslHitRecord hit = Hit(1, 1.0f);
                boss->OnDamaged(&hit);
            }
            // After an exposed hit she is invincible for 40 frames: the knock-down's three hits
            // come 45 apart.
            if (frame == 900 || frame == 1500 || frame == 1545 || frame == 1590) {
                tslHitRecord hit = Hit(10, 1.0f);
                boss->OnDamaged(&hit);
            }
            m_world->Step();
            trace.push_back(boss->m_ai.m_state);
            trace.push_back(tslTrunc(boss->m_pos.x));
            trace.push_back(tslTrunc(boss->m_pos.y));
        }
        trace.push_back(m_stageRand.m_draws);
        return trace;
    };
    const std::vector<int32_t> first = fight();
    const std::vector<int32_t> second = fight();
    EXPECT_EQ(first, second);

    std::vector<int32_t> states;
    for (size_t i = 0; i + 1 < first.size(); i += 3)
        states.push_back(first[i]);
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    // The fight went through attacks, a hit's recovery and a knock-down's get-up.
    for (int32_t state : {2, 5, 9, 21, 25, 30, 32, 34})
        EXPECT_TRUE(std::binary_search(states.begin(), states.end(), state)) << state;
    m_boss = nullptr;
}

// Each decision of the machine with its draws put just below and just at the threshold, and its
// distances, life and timers either side of the limit: the state it leaves, whether the healing
// comes next, and the number of draws it makes (the draws of a case are all it may make). The
// deck is dealt from its start (the fan first); the player stands dx from her.
TEST_F(MatsurikaAI, EachDecisionSplitsAtItsThreshold)
{
    struct Case {
        const char* name;
        int32_t state;
        int32_t timer;
        float dx;
        std::vector<boss_draws_test::Draw> draws;
        int32_t endState;
        bool specialNext = false; // after the run
        int32_t lifePercent = 100;
    };
    const Case cases[] = {
        {"3: 99 away, 59 blows", 3, 0, 99.0f, {{59, 100}}, 16},
        {"3: 99 away, 60 then 59 flies", 3, 0, 99.0f, {{60, 100}, {59, 100}}, 18},
        {"3: 99 away, 60, 60, 59 casts spheres", 3, 0, -99.0f, {{60, 100}, {60, 100}, {59, 100}}, 8},
        {"3: 99 away, 60, 60, 60 deals", 3, 0, 99.0f, {{60, 100}, {60, 100}, {60, 100}}, 4},
        {"3: 100 away, 59 flies", 3, 0, 100.0f, {{59, 100}}, 18},
        {"3: 199 away, 60 then 59 casts spheres", 3, 0, -199.0f, {{60, 100}, {59, 100}}, 8},
        {"3: 199 away, 60 then 60 deals", 3, 0, 199.0f, {{60, 100}, {60, 100}}, 4},
        {"3: 200 away deals", 3, 0, 200.0f, {}, 4},
        {"3: life 49 heals", 3, 0, 300.0f, {}, 22, false, 49},
        {"3: life 50 deals", 3, 0, 300.0f, {}, 4, false, 50},
        {"17: 180 frames blow on", 17, 179, 300.0f, {}, 17},
        {"17: then 19 chooses", 17, 180, 300.0f, {{0, 501}, {19, 100}}, 3},
        {"17: then 20 brings the water", 17, 180, 300.0f, {{500, 501}, {20, 100}}, 20},
        {"34: 60 frames crouch", 34, 59, 300.0f, {}, 34},
        {"34: up, 24 heals next", 34, 60, 300.0f, {{24, 100}}, 1, true},
        {"34: up, 25 does not", 34, 60, 300.0f, {{25, 100}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ai->m_deck = kAttacks;
        m_ai->m_deckIndex = 0;
        m_ai->m_closeUsed = false;
        m_ai->m_specialNext = false;
        m_ai->m_threshold = 50;
        m_ai->m_hold = false;
        SetLifePercent(c.lifePercent);
        PlayerAt(c.dx);
        Start(c.state, c.timer);
        boss_draws_test::ScriptDraws(&m_stageRand, c.draws);
        Run();
        EXPECT_EQ(Draws(), static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(m_ai->m_state, c.endState);
        EXPECT_EQ(m_ai->m_specialNext, c.specialNext);
        DropPending();
    }
}

} // namespace

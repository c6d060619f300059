// Izuminus: the fight's cycle of phases, the wall that soaks up hits, death, boxes, the orbital
// shots kept full, the repulsion pushes on the player and on items, the knock-back and pull-back
// of the illusion burst, the gems of a broken wall, each decision of a step tried just below and
// at its number, the sounds and effects of hits and of the defeat, and what each phase draws.
#include "game/boss/izuminus/izuminus.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "game/boss/common/cube_fx_holder.h"
#include "game/boss/common/scripted_draws_test_support.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/cell_wall.h"
#include "game/boss/izuminus/illusional_blocks.h"
#include "game/boss/izuminus/izuminus_beam.h"
#include "game/boss/izuminus/izuminus_ring.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/boss/izuminus/repulsion_field.h"
#include "game/core/data.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "game/player/action_codes.h"
#include "game/stage/stage_lua_functions.h"
#include "game/stage/stage_step.h"
#include "tools/datakit/anim_writer.h"

namespace {

// The thermo keys of the wall (one point of heat per point of damage) and a small life.
constexpr const char* kSettings = "Stage2Boss_ThermoA = 0.0\nStage2Boss_ThermoB = 0.0\nStage2Boss_ThermoC = 2.0\n"
                                  "Stage2Boss_ThermoD = 3.0\nStage2Boss_ThermoE = 0.5\nStage2Boss_ThermoF = 1.0\n"
                                  "IzuminusHP = 400\n";

// The boss stands at (500, 300): its core at (565, 290), the pushes' limit at x 370.
constexpr float kBossX = 500.0f;
constexpr float kBossY = 300.0f;
constexpr float kLimit = kBossX - 130.0f;

using effects_test::shared_file;

// A test player that takes a hit the way the playable characters do: refused while invincible,
// otherwise the shared damage path (life, reaction, push-back of the attacker).
class HitPlayer : public TestChara {
public:
    bool OnDamaged(tslHitRecord* a_hit) override
    {
        ++hits;
        last = *a_hit;
        if (static_cast<int32_t>(GetParam(11)) != 0)
            return false;
        SufferHit(a_hit);
        return true;
    }
    float GetParam(int32_t a_id) override
    {
        if (a_id == 17)
            return floating ? 1.0f : 0.0f;
        return TestChara::GetParam(a_id);
    }
    int32_t hits = 0;
    tslHitRecord last;
    bool floating = false;
};

class Izuminus : public izuminus_test::IzuminusScene {
protected:
    void SetUp() override
    {
        IzuminusScene::SetUp();
        write(izuminus_test::core_art());
        write({{"settings.luabin", datakit::text_bytes(enemy_test::settings_lua() + kSettings), false},
               // The beam set's lightning and the gems' pictures.
               {shared_file(21), effects_test::glow_anim({0xA0C0FF, 0xFFFFFF}, 16), false},
               {shared_file(27), effects_test::glow_anim(std::vector<uint32_t>(17, 0x40FF80), 16), false}});
        tslData_ClearLuabinCache();
        tslSettings_Load();
        m_hitPlayer = m_world->Join(new HitPlayer);
        m_hitPlayer->m_life = 100;
        m_hitPlayer->m_maxLife = 100;
        m_hitPlayer->m_pos = {100.0f, 400.0f};
        g_player = m_hitPlayer;
        m_boss = m_world->Join(new CIzuminus(kBossX, kBossY));
    }
    void TearDown() override
    {
        g_playerRange = tslPlayerRange{};
        IzuminusScene::TearDown();
    }

    // Another boss in place of the first, which stays in the world unstepped.
    void Fresh() { m_boss = m_world->Join(new CIzuminus(kBossX, kBossY)); }
    void Steps(int32_t a_count)
    {
        for (int32_t i = 0; i < a_count; ++i)
            m_boss->Step();
    }
    // A hit on the wall's face.
    static tslHitRecord WallHit(int32_t a_damage, int32_t a_attributes = 0)
    {
        tslHitRecord h = Hit(a_damage, a_attributes);
        h.hitPoint = {kBossX + 8.0f, kBossY};
        return h;
    }
    // Into the wall fight (phase 7) with the wall closed.
    void Fight()
    {
        m_boss->SetAction(tslIzuminus_ActFight);
        m_boss->Step();
        ASSERT_EQ(m_boss->m_phase, CIzuminus::kWallFight);
        ASSERT_TRUE(m_boss->m_wall->IsClosed());
    }
    bool Alive()
    {
        lua_State* ls = luaL_newstate();
        lua_pushinteger(ls, m_boss->m_id);
        tslStageLua::l_isalive(ls);
        const bool alive = lua_toboolean(ls, -1) != 0;
        lua_close(ls);
        return alive;
    }
    int32_t Box(int32_t a_kind, int32_t a_index, QRect* a_rect = nullptr)
    {
        return m_boss->GetBox(a_rect, a_kind, a_index);
    }

    HitPlayer* m_hitPlayer = nullptr;
    CIzuminus* m_boss = nullptr;
};

// The script's idle order stops the fight where it is: the boss leaves the wall fight and stays
// idle, frame after frame, until another order comes.
TEST_F(Izuminus, TheIdleOrderStopsTheFightUntilTheNextOrder)
{
    Fight();
    m_boss->SetAction(tslIzuminus_ActIdle);
    EXPECT_EQ(m_boss->m_phase, CIzuminus::kIdle);
    Steps(300);
    EXPECT_EQ(m_boss->m_phase, CIzuminus::kIdle);
    m_boss->SetAction(tslIzuminus_ActStart);
    EXPECT_EQ(m_boss->m_phase, CIzuminus::kOpening);
}

TEST_F(Izuminus, TheScriptStartsTheFightAndItCyclesBackToTheWall)
{
    // Each phase in the order it is first entered; the boss is drawn once in each.
    m_boss->SetAction(tslIzuminus_ActStart);
    std::vector<int32_t> phases{m_boss->m_phase};
    std::vector<int32_t> blank;
    const auto note = [&] {
        if (phases.back() == m_boss->m_phase)
            return;
        phases.push_back(m_boss->m_phase);
        fill(0xFF000000);
        qvideo_set_screen(640, 480);
        qvideo_translate(300.0f, 240.0f, 0.0f);
        m_boss->Draw();
        bool drawn = false;
        for (int y = 0; y < 480 && !drawn; ++y)
            for (int x = 0; x < 640 && !drawn; ++x)
                drawn = pixel(x, y) != 0xFF000000;
        if (!drawn)
            blank.push_back(m_boss->m_phase);
    };
    for (int32_t i = 0; i < 2000 && m_boss->m_phase != CIzuminus::kWallStands; ++i) {
        m_boss->Step();
        note();
    }
    ASSERT_EQ(m_boss->m_phase, CIzuminus::kWallStands);
    m_boss->SetAction(tslIzuminus_ActFight);
    note();
    bool rainAtBreak = false;
    bool coreRaised = false;
    for (int32_t i = 0; i < 6000 && m_boss->m_phase != CIzuminus::kWallAgain; ++i) {
        // The player keeps shooting the closed wall until it breaks.
        if (m_boss->m_wall->IsClosed()) {
            tslHitRecord hit = WallHit(40);
            m_boss->OnDamaged(&hit);
        }
        m_boss->Step();
        if (m_boss->m_phase == CIzuminus::kRingStart && phases.back() == CIzuminus::kWallFight)
            rainAtBreak = tslGameFlags[25] == 1;
        if (m_boss->m_phase == CIzuminus::kBeam)
            coreRaised = coreRaised || m_boss->m_core.m_raised;
        note();
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6}));
    EXPECT_EQ(blank, std::vector<int32_t>{});
    EXPECT_TRUE(rainAtBreak);
    EXPECT_TRUE(coreRaised);
    // The wall phase had locked the 640-pixel arena ending 64 pixels right of the core.
    EXPECT_EQ(g_playerRange.right, 629);
    EXPECT_EQ(g_playerRange.left, 629 - 640);
    EXPECT_EQ(m_boss->m_life, 400);
    EXPECT_EQ(m_boss->m_illusion, nullptr);
    EXPECT_EQ(m_boss->m_core.m_state == 17 || m_boss->m_core.m_state == 18, true) << m_boss->m_core.m_state;
    m_boss->Step();
    EXPECT_EQ(m_boss->m_phase, CIzuminus::kWallFight);
    EXPECT_EQ(tslGameFlags[25], 0);
}

TEST_F(Izuminus, TheClosedWallTakesTheHeatAndTheCoreTheDamage)
{
    Fight();
    struct Case {
        int32_t mode;
        int32_t attributes;
        bool heats;
        int32_t life;
        bool accepted;
    };
    const Case cases[] = {
        {tslCCellWall::kClosed, 0, true, 400, true},
        {tslCCellWall::kGone, 0, false, 370, true},
        {tslCCellWall::kOpen, 0, false, 370, true},
        // Marked hits pass by, closed wall or not.
        {tslCCellWall::kClosed, 0x8000, false, 400, false},
        {tslCCellWall::kGone, 0x8000, false, 400, false},
    };
    for (const Case& c : cases) {
        m_boss->m_life = 400;
        m_boss->m_wall->m_mode = c.mode;
        m_boss->m_wall->m_heat = 0.0f;
        tslHitRecord hit = WallHit(30, c.attributes);
        EXPECT_EQ(m_boss->OnDamaged(&hit), c.accepted) << c.mode;
        EXPECT_EQ(m_boss->m_wall->m_heat > 0.0f, c.heats) << c.mode;
        EXPECT_EQ(m_boss->m_life, c.life) << c.mode;
        EXPECT_EQ(m_boss->m_phase, CIzuminus::kWallFight) << c.mode;
    }

    // The ring starts where the hit met the wall: a hit a quarter of the wall's width right of
    // the boss and a quarter of its height above it starts a ring at (0.75, 0.25) of the face.
    m_boss->m_wall->m_mode = tslCCellWall::kClosed;
    m_boss->m_wall->m_impacts.clear();
    tslHitRecord ringHit = Hit(30, 0);
    ringHit.hitPoint = {kBossX + 45.5f, kBossY - 59.5f};
    EXPECT_TRUE(m_boss->OnDamaged(&ringHit));
    ASSERT_EQ(m_boss->m_wall->m_impacts.size(), 1u);
    EXPECT_FLOAT_EQ(m_boss->m_wall->m_impacts[0].m_u, 0.75f);
    EXPECT_FLOAT_EQ(m_boss->m_wall->m_impacts[0].m_v, 0.25f);

    // A hit on the core in its open loop flashes it and starts its blink.
    m_boss->m_wall->m_mode = tslCCellWall::kGone;
    EXPECT_EQ(m_boss->m_core.m_blink.blink, 0);
    tslIzuminusBlockAttack_OpenCore(&m_boss->m_core);
    for (int32_t i = 0; i < 200 && !tslIzuminusBlockAttack_InOpenLoop(&m_boss->m_core); ++i)
        m_boss->Step();
    ASSERT_TRUE(tslIzuminusBlockAttack_InOpenLoop(&m_boss->m_core));
    tslHitRecord hit = WallHit(30);
    EXPECT_TRUE(m_boss->OnDamaged(&hit));
    EXPECT_EQ(m_boss->m_core.m_blink.blink, 20);
    EXPECT_FLOAT_EQ(m_boss->m_core.m_flash.m_current, 1.0f);
    EXPECT_EQ(m_boss->m_core.m_flash.m_target, 0.0f);
    EXPECT_EQ(m_boss->m_core.m_flash.m_frames_left, 30);
}

// A player whose attack damages Izuminus recoils from it (its second flag word's 0x2, which the
// player's attack result reads), as from the Setsu walls.
TEST_F(Izuminus, ThePlayerRecoilsFromADamagingHit)
{
    EXPECT_EQ(m_boss->m_flags2 & 0x2u, 0x2u);
}

TEST_F(Izuminus, ALethalHitEndsTheBossOnTheNextStep)
{
    struct Case {
        int32_t damage;
        int32_t attributes;
    };
    for (const Case c : {Case{400, 0}, Case{1, 0x1}}) {
        SCOPED_TRACE(c.damage);
        Fresh();
        m_boss->m_wall->m_mode = tslCCellWall::kGone;
        tslHitRecord hit = Hit(c.damage, c.attributes);
        EXPECT_TRUE(m_boss->OnDamaged(&hit));
        EXPECT_EQ(m_boss->m_life, 0);
        EXPECT_EQ(m_boss->m_phase, CIzuminus::kDead);
        EXPECT_FALSE(m_boss->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(Box(TSL_BOX_DAMAGE, 0), 0);
        m_boss->Step();
        EXPECT_TRUE(m_boss->m_flags & TSL_CHARA_KILLED);
        EXPECT_FALSE(Alive());
    }
}

TEST_F(Izuminus, BoxesByKindAndPhase)
{
    const QRect core{41, -34, 89, 14};
    const QRect face{0, -128, 16, 128};
    const QRect ringBeam{-1024, -16, 0, 16};
    const QRect beamA{-300, -20, -100, 20};
    const QRect beamB{-90, 10, -10, 50};
    struct Case {
        const char* name;
        int32_t wallMode;
        int32_t ringState;
        std::vector<QRect> beamBoxes;
        int32_t kind;
        int32_t index;
        bool has;
        QRect rect;
    };
    const Case cases[] = {
        {"closed wall", tslCCellWall::kClosed, 0, {}, TSL_BOX_DAMAGE, 0, true, face},
        {"open wall", tslCCellWall::kOpen, 0, {}, TSL_BOX_DAMAGE, 0, true, core},
        {"no wall", tslCCellWall::kGone, 0, {}, TSL_BOX_DAMAGE, 0, true, core},
        {"damage 1", tslCCellWall::kGone, 0, {}, TSL_BOX_DAMAGE, 1, false, {}},
        {"ring beam", tslCCellWall::kGone, 5, {beamA}, TSL_BOX_ATTACK, 0, true, ringBeam},
        {"ring beam 1", tslCCellWall::kGone, 5, {beamA, beamB}, TSL_BOX_ATTACK, 1, false, {}},
        {"ring firing", tslCCellWall::kGone, 4, {}, TSL_BOX_ATTACK, 0, false, {}},
        {"ring sparks", tslCCellWall::kGone, 6, {beamA, beamB}, TSL_BOX_ATTACK, 0, true, beamA},
        {"beam set 1", tslCCellWall::kGone, 0, {beamA, beamB}, TSL_BOX_ATTACK, 1, true, beamB},
        {"beam set 2", tslCCellWall::kGone, 0, {beamA, beamB}, TSL_BOX_ATTACK, 2, false, {}},
        {"body", tslCCellWall::kGone, 5, {beamA}, TSL_BOX_BODY, 0, false, {}},
    };
    for (const Case& c : cases) {
        m_boss->m_wall->m_mode = c.wallMode;
        m_boss->m_ring->m_state = c.ringState;
        m_boss->m_beams->m_boxes = c.beamBoxes;
        QRect r;
        const int32_t value = Box(c.kind, c.index, &r);
        EXPECT_EQ(value, c.has ? -1 : 0) << c.name;
        if (c.has && value != 0) {
            EXPECT_EQ(r.left, c.rect.left) << c.name;
            EXPECT_EQ(r.top, c.rect.top) << c.name;
            EXPECT_EQ(r.right, c.rect.right) << c.name;
            EXPECT_EQ(r.bottom, c.rect.bottom) << c.name;
        }
    }
    m_boss->m_beams->m_boxes.clear();

    // The sensor covers the core while it is shut, and nothing answers at life 0.
    QRect r;
    ASSERT_FALSE(tslIzuminusBlockAttack_IsCoreOpen(&m_boss->m_core));
    EXPECT_EQ(Box(TSL_BOX_SENSOR, 0, &r), -1);
    EXPECT_EQ(r.left, core.left);
    EXPECT_EQ(r.bottom, core.bottom);
    EXPECT_EQ(Box(TSL_BOX_SENSOR, 1), 0);
    // None once the core opens (or heads for its open loop).
    tslIzuminusBlockAttack_OpenCore(&m_boss->m_core);
    ASSERT_TRUE(tslIzuminusBlockAttack_IsCoreOpen(&m_boss->m_core));
    EXPECT_EQ(Box(TSL_BOX_SENSOR, 0), 0);
    m_boss->m_ring->m_state = 5;
    m_boss->m_life = 0;
    for (int32_t kind : {TSL_BOX_DAMAGE, TSL_BOX_ATTACK, TSL_BOX_SENSOR})
        EXPECT_EQ(Box(kind, 0), 0) << kind;
}

// A player's shot inside the shut core's box is thrown back up and away from the core point: left
// of it here, though right of the boss's own position. (The boxes test pins that an open core has
// no such box.)
TEST_F(Izuminus, ShotsReachingTheShutCoreAreThrownBackFromTheCorePoint)
{
    auto* shot = m_world->Join(new BoxChara(1));
    shot->m_type = 3;
    shot->boxes[TSL_BOX_ATTACK].push_back(QRect{-4, -4, 4, 4});
    shot->m_pos = {kBossX + 50.0f, kBossY - 10.0f}; // the core at (565, 290), its box 24 around it
    shot->m_vel = {8.0f, 0.0f};
    m_boss->Step();
    ASSERT_FALSE(tslIzuminusBlockAttack_IsCoreOpen(&m_boss->m_core));
    EXPECT_LT(shot->m_vel.x, 0.0f);
    EXPECT_LT(shot->m_vel.y, 0.0f);
}

TEST_F(Izuminus, ALostOrbitalShotIsReplacedInTheSameStep)
{
    m_boss->Step();
    std::vector<CIzuminusOrbitalBlockShot*> shots = Live<CIzuminusOrbitalBlockShot>();
    ASSERT_EQ(shots.size(), 7u);
    const float startPhase = shots[3]->m_phase;
    const int32_t oldId = m_boss->m_orbitIds[3];
    EXPECT_EQ(shots[3]->m_id, oldId);
    m_world->m_manager.FlushPending();
    Steps(30);
    EXPECT_EQ(Live<CIzuminusOrbitalBlockShot>().size(), 7u);

    shots[3]->Kill();
    m_world->m_manager.RemoveFlagged(TSL_CHARA_KILLED);
    m_world->m_manager.DeleteRemoved();
    m_boss->Step();
    shots = Live<CIzuminusOrbitalBlockShot>();
    ASSERT_EQ(shots.size(), 7u);
    const int32_t newId = m_boss->m_orbitIds[3];
    EXPECT_NE(newId, oldId);
    auto* fresh = static_cast<CIzuminusOrbitalBlockShot*>(tslChara_FindById(newId));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FLOAT_EQ(fresh->m_phase, startPhase);
    EXPECT_EQ(fresh->GetBox(nullptr, TSL_BOX_ATTACK, 0), 0);
    for (int32_t i = 0; i < 7; ++i)
        if (i != 3) {
            EXPECT_NE(tslChara_FindById(m_boss->m_orbitIds[static_cast<size_t>(i)]), nullptr) << i;
        }
}

TEST_F(Izuminus, RepulsionPushesThePlayerTowardTheLimitNeverPast)
{
    struct Case {
        float x;       // where the player stands
        bool floating; // in the air
        float after;   // where one step leaves it
    };
    const Case cases[] = {
        {kLimit, false, kLimit - 5.0f},
        {kLimit + 20.0f, false, kLimit},
        {kLimit - 120.0f, false, kLimit - 120.0f - 2.5f},
        // Pushes of 0.2 or less are not made.
        {kLimit - 232.0f, false, kLimit - 232.0f},
        {kLimit - 300.0f, false, kLimit - 300.0f},
        {kLimit, true, kLimit},
        {kLimit + 20.0f, true, kLimit + 20.0f},
    };
    m_boss->m_core.m_repulsion = true;
    for (const Case& c : cases) {
        m_hitPlayer->m_pos.x = c.x;
        m_hitPlayer->floating = c.floating;
        m_boss->Step();
        EXPECT_FLOAT_EQ(m_hitPlayer->m_pos.x, c.after) << c.x << " " << c.floating;
    }

    // Walking right into the push never takes the player past the limit.
    m_hitPlayer->floating = false;
    m_hitPlayer->m_pos.x = kLimit - 20.0f;
    for (int32_t i = 0; i < 60; ++i) {
        m_hitPlayer->m_pos.x += 6.0f;
        m_boss->Step();
        ASSERT_LE(m_hitPlayer->m_pos.x, kLimit) << i;
    }

    // Without repulsion nothing is pushed.
    m_boss->m_core.m_repulsion = false;
    m_hitPlayer->m_pos.x = kLimit;
    m_boss->Step();
    EXPECT_FLOAT_EQ(m_hitPlayer->m_pos.x, kLimit);
}

TEST_F(Izuminus, ItemsArePushedOnlyOnFramesTheDrawAllows)
{
    m_boss->m_core.m_repulsion = true;
    m_boss->Step();
    m_world->m_manager.FlushPending();
    // One draw a frame, items or not.
    int32_t draws = stage_draws();
    m_boss->Step();
    EXPECT_EQ(stage_draws(), draws + 1);

    auto* item = m_world->Join(new BoxChara(3));
    item->m_pos = {kLimit - 100.0f, 380.0f};
    int32_t pushed = 0;
    for (int32_t i = 0; i < 60; ++i) {
        QRandom preview = m_stageRand;
        const bool draw = qrand_int(&preview, 100) < 40;
        const float x = item->m_pos.x;
        const float factor = 1.0f - 0.5f * (kLimit - x) / 240.0f;
        draws = stage_draws();
        m_boss->Step();
        EXPECT_EQ(stage_draws(), draws + 1);
        EXPECT_FLOAT_EQ(item->m_pos.x, draw ? x - factor : x) << i;
        pushed += draw ? 1 : 0;
    }
    EXPECT_GT(pushed, 0);
    EXPECT_LT(pushed, 60);

    // No draw while repulsion is off.
    m_boss->m_core.m_repulsion = false;
    draws = stage_draws();
    m_boss->Step();
    EXPECT_EQ(stage_draws(), draws);
}

// The pause calms the core for 120 frames and shakes it for the last 60 of them; the knock-back
// follows on the 121st.
TEST_F(Izuminus, ThePauseCalmsTheCoreFor120Frames)
{
    m_boss->m_phase = CIzuminus::kPauseStart;
    m_boss->Step();
    ASSERT_EQ(m_boss->m_phase, CIzuminus::kPause);
    EXPECT_EQ(m_boss->m_core.m_state, 15);
    struct Mark {
        int32_t frames; // frames of the pause stepped so far
        int32_t phase;
        bool shaking;
    };
    const Mark marks[] = {
        {1, CIzuminus::kPause, false},  {60, CIzuminus::kPause, false},     {61, CIzuminus::kPause, true},
        {119, CIzuminus::kPause, true}, {120, CIzuminus::kKnockBack, true},
    };
    int32_t frames = 0;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.frames);
        Steps(m.frames - frames);
        frames = m.frames;
        EXPECT_EQ(m_boss->m_phase, m.phase);
        EXPECT_EQ(m_boss->m_core.m_shake > 0, m.shaking) << m_boss->m_core.m_shake;
    }
}

TEST_F(Izuminus, TheKnockBackThrowsAPlayerRightOfTheCoreWithoutHarm)
{
    struct Case {
        float x;
        int32_t hits;
    };
    for (const Case c : {Case{580.0f, 1}, Case{560.0f, 0}}) {
        SCOPED_TRACE(c.x);
        Fresh();
        m_hitPlayer->hits = 0;
        m_hitPlayer->m_pos.x = c.x;
        m_boss->m_phase = CIzuminus::kKnockBack;
        m_boss->Step();
        EXPECT_EQ(m_hitPlayer->hits, c.hits);
        EXPECT_EQ(m_hitPlayer->m_life, 100);
        if (c.hits) {
            const tslHitRecord& h = m_hitPlayer->last;
            EXPECT_EQ(h.damage, 0);
            EXPECT_EQ(h.attributes, 0x1000);
            EXPECT_EQ(h.attacker, nullptr);
            EXPECT_EQ(h.attackerBoxValue, -1);
            EXPECT_EQ(h.victimBoxValue, -1);
            // Thrown up and back into the arena.
            EXPECT_EQ(m_hitPlayer->action, ACT_DAMAGE_THREW);
            EXPECT_LT(m_hitPlayer->m_vel.x, 0.0f);
            EXPECT_LT(m_hitPlayer->m_vel.y, 0.0f);
        }
        EXPECT_EQ(m_boss->m_phase, CIzuminus::kPullBack);
        EXPECT_NE(m_boss->m_illusion, nullptr);
        EXPECT_EQ(m_boss->m_counter, 90);
        EXPECT_EQ(m_boss->m_burst->m_mode, 1);
        EXPECT_EQ(m_boss->m_burst->m_counter, 40);
    }
}

// A knockback while the last one's illusion is still there lets go of that one for its new one.
TEST_F(Izuminus, AKnockBackReplacesTheIllusionItFindsAndLetsGoOfIt)
{
    Fresh();
    auto* old = new CIllusionalBlocks();
    old->addref(); // the test's own hold, to see the boss's go
    m_boss->m_illusion = old;
    m_boss->m_phase = CIzuminus::kKnockBack;
    m_boss->Step();
    EXPECT_NE(m_boss->m_illusion, nullptr);
    EXPECT_NE(m_boss->m_illusion, old);
    EXPECT_EQ(old->refcount(), 1);
    old->release();
}

TEST_F(Izuminus, ThePullBackBringsThePlayerToTheLimitAndWakesTheCore)
{
    struct Case {
        float start; // beyond the limit by
        int32_t counter;
        std::vector<float> xs; // beyond the limit after each step
    };
    const Case cases[] = {
        {40.0f, 4, {20.0f, 20.0f / 3.0f, 0.0f, 0.0f, 0.0f}},
        {-30.0f, 3, {-30.0f, -30.0f, -30.0f, -30.0f}},
    };
    // Each case on a boss of its own: the woken core pushes the player.
    for (const Case& c : cases) {
        Fresh();
        m_boss->m_phase = CIzuminus::kPullBack;
        m_boss->m_counter = c.counter;
        m_boss->m_illusion = new CIllusionalBlocks();
        m_hitPlayer->m_pos.x = kLimit + c.start;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            m_boss->Step();
            EXPECT_NEAR(m_hitPlayer->m_pos.x - kLimit, c.xs[i], 1e-3f) << c.start << " step " << i;
        }
        EXPECT_EQ(m_boss->m_phase, CIzuminus::kWallAgain);
        EXPECT_EQ(m_boss->m_illusion, nullptr);
        EXPECT_EQ(m_boss->m_core.m_state, 17);
    }

    // A player still beyond the limit in the last frame is left there.
    Fresh();
    m_boss->m_phase = CIzuminus::kPullBack;
    m_boss->m_counter = 0;
    m_hitPlayer->m_pos.x = kLimit + 15.0f;
    m_boss->Step();
    EXPECT_FLOAT_EQ(m_hitPlayer->m_pos.x, kLimit + 15.0f);
    EXPECT_EQ(m_boss->m_phase, CIzuminus::kWallAgain);
}

TEST_F(Izuminus, ABrokenWallDropsTenGemsOnce)
{
    Fight();
    for (int32_t i = 0; i < 600 && !m_boss->m_wall->m_broken; ++i) {
        if (m_boss->m_wall->IsClosed()) {
            tslHitRecord hit = WallHit(40);
            m_boss->OnDamaged(&hit);
        }
        m_boss->Step();
    }
    ASSERT_TRUE(m_boss->m_wall->m_broken);
    const std::vector<tslCGemItem*> gems = Live<tslCGemItem>();
    ASSERT_EQ(gems.size(), 10u);
    bool spread = false;
    for (const tslCGemItem* gem : gems) {
        EXPECT_FLOAT_EQ(gem->m_pos.x, kBossX);
        EXPECT_FLOAT_EQ(gem->m_pos.y, kBossY - 100.0f);
        EXPECT_GE(gem->m_vel.x, -1.0f);
        EXPECT_LT(gem->m_vel.x, 1.0f);
        spread = spread || gem->m_vel.x != gems[0]->m_vel.x;
    }
    EXPECT_TRUE(spread);
    EXPECT_TRUE(m_boss->m_gemsDropped);
    Steps(5);
    EXPECT_EQ(Live<tslCGemItem>().size(), 10u);
}

// One step of the boss from each phase, and of the pushes and the core states the phases lead to,
// with the counters, distances and draws just below and at each number that decides them. The
// boss is fresh for every row (core at (565, 290), the pushes' limit at x 370), the player at x 100
// unless told, and an item 100 pixels left of the limit.
TEST_F(Izuminus, EachDecisionSplitsAtItsThreshold)
{
    enum What {
        kNothing,
        kCoreState,
        kCounter,
        kShake,
        kHits,
        kPlayerX,
        kFields,
        kRain,
        kRight,
        kRepulsion,
        kRings,
        kItemX
    };
    struct Case {
        const char* name;
        int32_t phase;
        int32_t counter = 0;
        int32_t frame = 100; // before the step
        float player = 100.0f;
        bool repulsion = false;
        int32_t coreState = 0;
        int32_t coreCounter = 0;
        int32_t swarm = 0;
        int32_t wallMode = -1; // as built unless told
        int32_t ringState = -1;
        bool beamsDone = false;
        std::vector<boss_draws_test::Draw> draws = {};
        int32_t next = 0;
        What what = kNothing;
        float value = 0.0f;
        int32_t made = -1; // draws made; the scripted ones unless told
    };
    // The wall's draws where a phase resets or steps it: a cluster reset draws once for each of the
    // 7 x 7 cells round its middle while every draw keeps the cell, and the first step of a wall
    // as built sends all 14 x 18 cells flying in, three draws each.
    constexpr int32_t kCluster = 49;
    constexpr int32_t kAssembly = 14 * 18 * 3;
    const Case cases[] = {
        {.name = "0 waits", .phase = 0, .next = 0},
        {.name = "1 opens the core", .phase = 1, .next = 2, .what = kCoreState, .value = 1},
        {.name = "2: core opening", .phase = 2, .coreState = 1, .next = 2},
        {.name = "2: core swarming", .phase = 2, .coreState = 2, .swarm = 3, .next = 2},
        {.name = "2: core active", .phase = 2, .coreState = 8, .next = 3},
        {.name = "3 assembles the wall", .phase = 3, .next = 4},
        {.name = "4 holds", .phase = 4, .next = 4, .made = kAssembly},
        {.name = "5 locks 640 pixels up to 64 right of the core",
         .phase = 5,
         .next = 7,
         .what = kRight,
         .value = 629.0f},
        {.name = "6 stops the rain", .phase = 6, .next = 7, .what = kRain, .value = 0},
        {.name = "7: wall closed", .phase = 7, .wallMode = 6, .next = 7, .what = kRain, .value = 0},
        {.name = "7: wall gone", .phase = 7, .wallMode = 16, .next = 8, .what = kRain, .value = 1},
        {.name = "7: wall a step from gone", .phase = 7, .wallMode = 14, .next = 7, .what = kRain, .value = 0},
        {.name = "8 starts the ring", .phase = 8, .next = 9, .made = kCluster},
        {.name = "9: ring done", .phase = 9, .ringState = 11, .next = 10},
        {.name = "10 raises the core", .phase = 10, .next = 11, .what = kCoreState, .value = 11, .made = kCluster},
        {.name = "11: beams done", .phase = 11, .beamsDone = true, .next = 12},
        {.name = "12 calms the core", .phase = 12, .next = 13, .what = kCounter, .value = 120, .made = kCluster},
        {.name = "13: counter 61, still", .phase = 13, .counter = 61, .next = 13, .what = kShake, .value = 0},
        {.name = "13: counter 60 shakes", .phase = 13, .counter = 60, .next = 13, .what = kShake, .value = 60},
        {.name = "13: counter 2", .phase = 13, .counter = 2, .next = 13, .what = kCounter, .value = 1},
        {.name = "13: counter 1 ends", .phase = 13, .counter = 1, .next = 14},
        {.name = "14: player at the core", .phase = 14, .player = 565.0f, .next = 15, .what = kHits, .value = 0},
        {.name = "14: player right of the core", .phase = 14, .player = 565.5f, .next = 15, .what = kHits, .value = 1},
        {.name = "14 bursts for 90", .phase = 14, .next = 15, .what = kCounter, .value = 90},
        {.name = "15: counter 2 puts the player on the limit",
         .phase = 15,
         .counter = 2,
         .player = 400.0f,
         .next = 15,
         .what = kPlayerX,
         .value = 370.0f},
        {.name = "15: counter 1", .phase = 15, .counter = 1, .next = 15, .what = kCounter, .value = 0},
        {.name = "15: frame 10, a ring", .phase = 15, .counter = 5, .frame = 9, .next = 15, .what = kRings, .value = 1},
        {.name = "15: frame 11, none", .phase = 15, .counter = 5, .frame = 10, .next = 15, .what = kRings, .value = 0},
        {.name = "15: counter 0 wakes the core", .phase = 15, .next = 6, .what = kCoreState, .value = 17},
        {.name = "push: 240 left of the limit, none",
         .phase = 0,
         .player = 130.0f,
         .repulsion = true,
         .draws = {{99, 100}},
         .what = kPlayerX,
         .value = 130.0f},
        {.name = "push: 230.5 left, 0.198 is too weak",
         .phase = 0,
         .player = 139.5f,
         .repulsion = true,
         .draws = {{99, 100}},
         .what = kPlayerX,
         .value = 139.5f},
        {.name = "push: 230.25 left, 0.203 pushes",
         .phase = 0,
         .player = 139.75f,
         .repulsion = true,
         .draws = {{99, 100}},
         .what = kPlayerX,
         .value = 139.75f - 0.203125f},
        {.name = "push: at the limit",
         .phase = 0,
         .player = 370.0f,
         .repulsion = true,
         .draws = {{99, 100}},
         .what = kPlayerX,
         .value = 365.0f},
        {.name = "push: 1 past the limit",
         .phase = 0,
         .player = 371.0f,
         .repulsion = true,
         .draws = {{99, 100}},
         .what = kPlayerX,
         .value = 370.0f},
        {.name = "push: frame 30, a field",
         .phase = 0,
         .frame = 29,
         .repulsion = true,
         .draws = {{99, 100}},
         .what = kFields,
         .value = 1},
        {.name = "push: frame 31, none",
         .phase = 0,
         .frame = 30,
         .repulsion = true,
         .draws = {{99, 100}},
         .what = kFields,
         .value = 0},
        {.name = "push: draw 39 moves items",
         .phase = 0,
         .repulsion = true,
         .draws = {{39, 100}},
         .what = kItemX,
         .value = 270.0f - (1.0f - 100.0f / 480.0f)},
        {.name = "push: draw 40 leaves them",
         .phase = 0,
         .repulsion = true,
         .draws = {{40, 100}},
         .what = kItemX,
         .value = 270.0f},
        {.name = "core 2: counter 179",
         .phase = 0,
         .coreState = 2,
         .coreCounter = 179,
         .swarm = 3,
         .what = kRepulsion,
         .value = 0},
        {.name = "core 2: counter 180 pushes",
         .phase = 0,
         .coreState = 2,
         .coreCounter = 180,
         .swarm = 3,
         .what = kRepulsion,
         .value = 1,
         .made = 1},
        {.name = "16 ends", .phase = 16, .next = 16},
    };
    auto* item = m_world->Join(new BoxChara(3));
    m_world->m_manager.FlushPending();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        m_boss->m_phase = c.phase;
        m_boss->m_counter = c.counter;
        m_boss->m_frame = c.frame;
        m_boss->m_core.m_repulsion = c.repulsion;
        m_boss->m_core.m_state = c.coreState;
        m_boss->m_core.m_counter = c.coreCounter;
        m_boss->m_core.m_swarm->m_state = c.swarm;
        if (c.wallMode >= 0)
            m_boss->m_wall->m_mode = c.wallMode;
        if (c.ringState >= 0)
            m_boss->m_ring->m_state = c.ringState;
        if (c.beamsDone)
            for (tslIzuminusBeamPart* part : m_boss->m_beams->m_parts)
                part->m_state = TSL_IBEAM_DONE;
        tslGameFlags[25] = c.phase == 6 ? 1 : 0;
        m_hitPlayer->m_pos = {c.player, 400.0f};
        m_hitPlayer->m_vel = {0.0f, 0.0f};
        m_hitPlayer->hits = 0;
        item->m_pos = {kLimit - 100.0f, 380.0f};
        const size_t fields = Live<CRepulsionField>().size();
        const size_t rings = Live<tslCEff2>().size();
        boss_draws_test::ScriptDraws(&m_stageRand, c.draws);
        m_boss->Step();
        EXPECT_EQ(stage_draws(), c.made >= 0 ? c.made : static_cast<int32_t>(c.draws.size()));
        EXPECT_EQ(m_boss->m_phase, c.next);
        EXPECT_EQ(tslChara_IsKilled(m_boss), c.phase == 16);
        switch (c.what) {
        case kNothing: break;
        case kCoreState: EXPECT_EQ(m_boss->m_core.m_state, static_cast<int32_t>(c.value)); break;
        case kCounter: EXPECT_EQ(m_boss->m_counter, static_cast<int32_t>(c.value)); break;
        case kShake: EXPECT_EQ(m_boss->m_core.m_shake, static_cast<int32_t>(c.value)); break;
        case kHits: EXPECT_EQ(m_hitPlayer->hits, static_cast<int32_t>(c.value)); break;
        case kPlayerX: EXPECT_FLOAT_EQ(m_hitPlayer->m_pos.x, c.value); break;
        case kFields: EXPECT_EQ(Live<CRepulsionField>().size() - fields, static_cast<size_t>(c.value)); break;
        case kRain: EXPECT_EQ(tslGameFlags[25], static_cast<int32_t>(c.value)); break;
        case kRight:
            EXPECT_EQ(g_playerRange.right, static_cast<int32_t>(c.value));
            EXPECT_EQ(g_playerRange.left, static_cast<int32_t>(c.value) - 640);
            break;
        case kRepulsion: EXPECT_EQ(m_boss->m_core.m_repulsion, c.value != 0.0f); break;
        case kRings: {
            const std::vector<tslCEff2*> now = Live<tslCEff2>();
            ASSERT_EQ(now.size() - rings, static_cast<size_t>(c.value));
            if (c.value == 0)
                break;
            // A ring of effect05.edg's first page at the core point, growing from 0.1 to 5.0 while
            // it fades from 255 to 0 over its 30 frames.
            const tslCEff2* ring = now.back();
            EXPECT_EQ(ring->m_animId, 6);
            EXPECT_EQ(ring->m_selection, 0);
            EXPECT_EQ(ring->m_pos.x, kBossX + 65.0f);
            EXPECT_EQ(ring->m_pos.y, kBossY - 10.0f);
            EXPECT_EQ(ring->m_life, 30);
            EXPECT_FLOAT_EQ(ring->m_scale.m_current, 0.1f);
            EXPECT_FLOAT_EQ(ring->m_scale.m_target, 5.0f);
            EXPECT_EQ(ring->m_scale.m_frames_left, 30);
            EXPECT_EQ(ring->m_alpha.m_current, 255);
            EXPECT_EQ(ring->m_alpha.m_target, 0);
            EXPECT_EQ(ring->m_alpha.m_frames_left, 30);
            EXPECT_EQ(ring->m_scaleX, 1.0f);
            EXPECT_EQ(ring->m_scaleY, 1.0f);
            break;
        }
        case kItemX: EXPECT_FLOAT_EQ(item->m_pos.x, c.value); break;
        }
    }
}

// What a hit and the defeat leave behind. The hit point (310.75, 205.5) shows where the damage
// flash takes the integer part; the core point is (565, 290).
TEST_F(Izuminus, HitsAndTheDefeatMakeTheirSoundsAndEffects)
{
    struct Case {
        const char* name;
        int32_t wallMode;
        bool openLoop; // the core stands in its open loop
        int32_t damage;
        int32_t attributes;
        bool soundOn;
        const char* sounds;
        size_t flashes;                // hit flashes at the hit point
        size_t damageFlashes;          // damage effects at (310, 205)
        size_t deadEffects;            // boss death effects at the core point
        std::vector<int32_t> fadeouts; // of the six groups
    };
    const std::vector<int32_t> none(6, -1);
    const std::vector<int32_t> effectsOut{-1, 10, 10, 10, 10, -1};
    const Case cases[] = {
        {"the closed wall soaks it up", tslCCellWall::kClosed, false, 30, 0, true, "", 0, 0, 0, none},
        {"the shut core takes it quietly", tslCCellWall::kGone, false, 30, 0, true, "", 0, 0, 0, none},
        {"the open core flashes", tslCCellWall::kGone, true, 30, 0, true, "", 1, 1, 0, none},
        {"a marked hit passes by", tslCCellWall::kGone, true, 30, 0x8000, true, "", 0, 0, 0, none},
        {"defeat", tslCCellWall::kGone, false, 400, 0, true, "1:@boss_dead", 0, 0, 1, effectsOut},
        {"defeat on the open core", tslCCellWall::kGone, true, 1, 0x1, true, "1:@boss_dead", 1, 1, 1, effectsOut},
        {"defeat with the sound off", tslCCellWall::kGone, false, 400, 0, false, "1:@boss_dead", 0, 0, 1, none},
    };
    sound_test::ScopedSoundManager sound;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (c.openLoop) {
            tslIzuminusBlockAttack_OpenCore(&m_boss->m_core);
            for (int32_t i = 0; i < 200 && !tslIzuminusBlockAttack_InOpenLoop(&m_boss->m_core); ++i)
                m_boss->Step();
            ASSERT_TRUE(tslIzuminusBlockAttack_InOpenLoop(&m_boss->m_core));
        }
        m_boss->m_wall->m_mode = c.wallMode;
        sound.manager.m_disabled = !c.soundOn;
        sound_test::GroupSounds groups;
        sound_test::SoundRecorder played;
        const size_t flashes = Queued<CHitEffect>().size();
        const size_t damageFlashes = Queued<tslCDamageEffect>().size();
        const size_t deadEffects = Queued<CBossDeadEffect>().size();
        tslHitRecord hit = Hit(c.damage, c.attributes);
        hit.hitPoint = {310.75f, 205.5f};
        m_boss->OnDamaged(&hit);
        EXPECT_EQ(izuminus_test::heard(played), c.sounds);
        const std::vector<CHitEffect*> flash = Queued<CHitEffect>();
        ASSERT_EQ(flash.size() - flashes, c.flashes);
        if (c.flashes) {
            EXPECT_EQ(flash.back()->m_pos.x, 310.75f);
            EXPECT_EQ(flash.back()->m_pos.y, 205.5f);
        }
        const std::vector<tslCDamageEffect*> damage = Queued<tslCDamageEffect>();
        ASSERT_EQ(damage.size() - damageFlashes, c.damageFlashes);
        if (c.damageFlashes) {
            EXPECT_EQ(damage.back()->m_pos.x, 310.0f);
            EXPECT_EQ(damage.back()->m_pos.y, 205.0f);
        }
        const std::vector<CBossDeadEffect*> dead = Queued<CBossDeadEffect>();
        ASSERT_EQ(dead.size() - deadEffects, c.deadEffects);
        if (c.deadEffects) {
            EXPECT_EQ(dead.back()->m_pos.x, kBossX + 65.0f);
            EXPECT_EQ(dead.back()->m_pos.y, kBossY - 10.0f);
        }
        EXPECT_EQ(groups.fadeouts(), c.fadeouts);
    }
}

// The boss's touch: ten points of damage without attributes, a hit flash and "@shot_attack".
TEST_F(Izuminus, ItsTouchHurtsTenWithAFlashAndASound)
{
    sound_test::SoundRecorder played;
    tslHitRecord hit = Hit(1, 0x42);
    hit.hitPoint = {120.0f, 380.0f};
    m_boss->OnAttackHit(&hit);
    EXPECT_EQ(hit.damage, 10);
    EXPECT_EQ(hit.attributes, 0);
    EXPECT_EQ(izuminus_test::heard(played), "1:@shot_attack");
    const std::vector<CHitEffect*> flash = Queued<CHitEffect>();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0]->m_pos.x, 120.0f);
    EXPECT_EQ(flash[0]->m_pos.y, 380.0f);
}

// An illusion that notes where it is drawn.
class WatchedIllusion : public CIllusionalBlocks {
public:
    void Draw() override
    {
        ++draws;
        const plat::Matrix& top = *g_world_stack->get_top();
        at = {top(3, 0), top(3, 1), top(3, 2)};
    }
    int32_t draws = 0;
    std::vector<float> at;
};

// Each phase draws the core and the burst, and the attack it fights with: the wall while it stands
// and is fought (4, 5, 7), the ring (9), the beams (11); the illusion whenever there is one, at the
// core point.
TEST_F(Izuminus, EachPhaseDrawsItsAttack)
{
    // Every piece brought to where it shows.
    m_boss->m_wall->Reset(false, false);
    for (int32_t i = 0; i < 30; ++i) {
        m_boss->m_wall->Step();
        tslIzuminusRing_Step(m_boss->m_ring);
        tslIzuminusBeam_Step(m_boss->m_beams);
    }
    const auto draws = [](auto a_draw) {
        const uint64_t before = qvideo_draw_calls();
        a_draw();
        return qvideo_draw_calls() - before;
    };
    const uint64_t wall = draws([&] { m_boss->m_wall->Draw(); });
    const uint64_t ring = draws([&] { tslIzuminusRing_Draw(m_boss->m_ring); });
    const uint64_t beams = draws([&] { tslIzuminusBeam_Draw(m_boss->m_beams); });
    ASSERT_GT(wall, 0u);
    ASSERT_GT(ring, 0u);
    ASSERT_GT(beams, 0u);
    ASSERT_TRUE(wall != ring && ring != beams && wall != beams);

    g_world_stack->load_identity();
    m_boss->m_phase = CIzuminus::kIdle;
    const uint64_t body = draws([&] { m_boss->Draw(); });
    ASSERT_GT(body, 0u);
    const uint64_t byPhase[] = {0, 0, 0, 0, wall, wall, 0, wall, 0, ring, 0, beams, 0, 0, 0, 0, 0};
    for (int32_t phase = 0; phase <= CIzuminus::kDead; ++phase) {
        SCOPED_TRACE(phase);
        m_boss->m_phase = phase;
        EXPECT_EQ(draws([&] { m_boss->Draw(); }), body + byPhase[phase]);
    }
    auto* illusion = new WatchedIllusion;
    m_boss->m_illusion = illusion;
    m_boss->m_phase = CIzuminus::kPullBack;
    m_boss->Draw();
    EXPECT_EQ(illusion->draws, 1);
    EXPECT_EQ(illusion->at, (std::vector<float>{65.0f, -10.0f, 0.0f}));
    EXPECT_EQ(g_world_stack->depth(), 1u);
    // Drawn where the characters' pass has moved the world, it leaves the world as it found it
    // for whatever is drawn after it.
    g_world_stack->push();
    qvideo_translate(300.0f, 200.0f, 0.0f);
    m_boss->Draw();
    EXPECT_EQ(illusion->at, (std::vector<float>{365.0f, 190.0f, 0.0f}));
    ASSERT_EQ(g_world_stack->depth(), 2u);
    const plat::Matrix& top = *g_world_stack->get_top();
    EXPECT_EQ((std::vector<float>{top(3, 0), top(3, 1), top(3, 2)}), (std::vector<float>{300.0f, 200.0f, 0.0f}));
    qvideo_pop_world();
}

} // namespace

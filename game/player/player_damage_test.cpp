// The player's damage and power-ups: the combo accounting and the knock-down decision, the choice
// of the damage reaction, the death, the damage voice and noise, and the power-up machine with its
// barriers, guns, HUD pause and gauge ratio. A basic player (Nao) stands on a flat floor as
// g_player, with a stage scene behind the application for the world tick and the noise overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/hud/effects.h"
#include "game/hud/gauge.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/noise.h"
#include "game/player/action_codes.h"
#include "game/player/barrier.h"
#include "game/player/basic_player.h"
#include "game/player/player_test_support.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace {

// The default character with the sudden fall floating on every page.
const std::string kKit = std::string(player_test::kDefaultKit) + R"(
motion FALL_SUDDENLY pages 2 delay 4 loops 1:1 floating
)";

// The base is a template parameter so that the same stage, sound and player serve both the plain
// tests and those that need video for a HUD. The application, stage and sound manager are members,
// and globals point at them, so TearDown has to undo those pointers before the fixture goes away.
template <class Base>
class DamageFixtureOn : public player_test::PlayerFixtureOn<Base> {
protected:
    void SetUp() override
    {
        player_test::PlayerFixtureOn<Base>::SetUp();
        // The kit and the floor are in place before the player is constructed further down.
        this->WriteKit(kKit);
        this->SetMap({{-500, 400, 1500, 400}});
        m_previousApp = g_app;
        g_app = &m_app;
        m_app.m_scene = &m_stage;
        m_stage.m_noise = new tslCNoise;
        // Several tests read the names queued on this manager to learn which sounds were
        // requested.
        m_sound.m_disabled = false;
        g_sound = &m_sound;
        m_player = new tslCBasicPlayer(0);
        g_player = m_player;
        // The floor segment runs at y 400 from x -500 to 1500, so this puts the player exactly on
        // it. The position is written directly, so the ground contact is reset afterwards and only
        // then is the standing action set.
        m_player->m_pos = {100.0f, 400.0f};
        m_player->ResetGroundContact();
        m_player->SetAction(ACT_STAND);
    }
    void TearDown() override
    {
        // The global goes first so that nothing reaches the player through it during the release.
        // The noise overlay was allocated by SetUp and is dropped by hand here, before the stage
        // is taken off the application.
        g_player = nullptr;
        m_player->release();
        g_sound = nullptr;
        qref_release(m_stage.m_noise);
        m_app.m_scene = nullptr;
        g_app = m_previousApp;
        tslEffect_ReleaseResources();
        player_test::PlayerFixtureOn<Base>::TearDown();
    }

    tslCApp m_app;
    QApp* m_previousApp = nullptr;
    tslCStage m_stage{0, 0};
    tslSoundManager m_sound;
    tslCBasicPlayer* m_player = nullptr;
};

using DamageTest = DamageFixtureOn<core_test::DataTreeTest>;

// A hit from an attacker at the given velocity (its x decides front or back).
tslHitRecord hit_from(tslCChara* a_attacker, float a_vx, int32_t a_damage, int32_t a_attributes)
{
    tslHitRecord hit;
    hit.attacker = a_attacker;
    hit.vector = {a_vx, 0.0f};
    hit.damage = a_damage;
    hit.attributes = a_attributes;
    // With the player at (100, 400), this point lies 50 above its position.
    hit.hitPoint = {100.0f, 350.0f};
    return hit;
}

// ---- the damage accounting ----

struct Hit {
    int32_t tick;
    int32_t damage;
    int32_t attributes;
    int32_t lifeLost; // expected
    bool down;        // expected
};

// DAMAGE_TIME 20 and DAMAGE_DOWN_VAL 30 in the default parameters; life 100.
TEST_F(DamageTest, QuickHitsAreReducedAndKnockDownByCountOrComboDamage)
{
    // Each hit in a row happens at its own world tick. In the first case 10 damage costs 10, then
    // 8 (80 %), then 7 (70 %). In the second, tick 121 is 21 after the combo's start at 100, past
    // the window of 20, so the hit is a first one again and costs the full 10. In the fourth, 13
    // at 80 % is 10.4, cut to 10, and 20 + 10 reaches 30. In the last, hits of 1 cost 1, 0 and 0,
    // so the third knocks down by count alone.
    const struct {
        const char* name;
        std::vector<Hit> hits;
    } cases[] = {
        {"three quick hits: 100, 80, 70 %, the third knocks down",
         {{100, 10, 0, 10, false}, {105, 10, 0, 8, false}, {110, 10, 0, 7, true}}},
        {"the window runs from the combo's first hit, not the last",
         {{100, 10, 0, 10, false}, {115, 10, 0, 8, false}, {121, 10, 0, 10, false}}},
        {"a hit at the window's last tick still counts as quick",
         {{100, 10, 0, 10, false}, {120, 10, 0, 8, false}}},
        {"combo damage reaching DAMAGE_DOWN_VAL knocks down on the second hit",
         {{100, 20, 0, 20, false}, {101, 13, 0, 10, true}}},
        {"a strong hit always knocks down, first or not",
         {{100, 5, 0x2, 5, true}, {200, 5, 0, 5, false}, {201, 5, 0x2, 4, true}}},
        {"the reduction stops at 90 %",
         {{100, 1, 0, 1, false}, {101, 1, 0, 0, false}, {102, 1, 0, 0, true}, {103, 1, 0, 0, true},
          {104, 1, 0, 0, true}, {105, 1, 0, 0, true}, {106, 1, 0, 0, true}, {107, 1, 0, 0, true},
          {108, 1, 0, 0, true}, {109, 100, 0, 10, true}, {110, 100, 0, 10, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases all start at tick 100, inside or before the previous case's combo, so the
        // accounting is cleared to make each case's first hit a first hit again.
        m_player->m_comboStartTick = m_player->m_comboDamage = m_player->m_comboHits = 0;
        for (size_t i = 0; i < c.hits.size(); ++i) {
            const Hit& h = c.hits[i];
            // Refilling the life before each hit measures that hit's loss alone and keeps the
            // player far from death, since the last case deals hits of 100.
            m_player->m_life = 1000;
            // The combo window is measured on the stage's world tick, so writing it moves time
            // without stepping anything.
            m_stage.m_worldTick = h.tick;
            tslHitRecord hit = hit_from(nullptr, 0.0f, h.damage, h.attributes);
            EXPECT_EQ(m_player->TakeDamage(&hit), h.down) << "hit " << i;
            EXPECT_EQ(1000 - m_player->m_life, h.lifeLost) << "hit " << i;
        }
    }
}

TEST_F(DamageTest, GameFlag24KeepsOnlyThePlayersLife)
{
    // The flag protects whichever character g_player points at. The first hit therefore costs
    // nothing, while the same object loses life once the global no longer names it.
    tslGameFlags[24] = 1;
    m_stage.m_worldTick = 100;
    tslHitRecord hit = hit_from(nullptr, 0.0f, 10, 0);
    m_player->TakeDamage(&hit);
    EXPECT_EQ(m_player->m_life, 100);
    EXPECT_EQ(m_player->m_comboHits, 1); // the accounting still runs

    g_player = nullptr;
    // Tick 200 lies past the window opened at tick 100, so the second hit starts a new combo and
    // costs the full 10, from 100 to 90, instead of a reduced 8.
    m_stage.m_worldTick = 200;
    m_player->TakeDamage(&hit);
    EXPECT_EQ(m_player->m_life, 90);
    g_player = m_player;
}

// ---- the reaction ----

TEST_F(DamageTest, TheReactionFollowsAttributesStanceAndSide)
{
    tslCStillPlayer attacker;
    attacker.m_type = 5;
    // DAMAGE_VX -4, DAMAGE_VY -6. Attacker velocity x -3 against a player facing right (or +3
    // against one facing left) is a frontal hit.
    const struct {
        // The velocities are relative to the facing for most reactions. Reaction 0 gives DAMAGE_VX
        // times the facing, -4 facing right and 4 facing left, and reaction 1 the opposite sign.
        // The throws of 0x1000 and 0x2000 instead have a fixed x of -10 or 10 and force the facing
        // right or left. The rows also pin the order of the tests: 0x1000 comes before the down
        // flag, while the down flag and an airborne stance come before 0x400.
        const char* name;
        int32_t stance;
        int32_t facing;
        float attackerVx;
        int32_t attributes;
        bool down;
        int32_t action;
        float vx, vy;
        int32_t facingAfter;
    } cases[] = {
        {"0x100: reaction 0", ACT_STAND, 1, -3.0f, 0x100, false, ACT_JUMP_DAMAGE, -4.0f, -6.0f, 1},
        {"0x100 facing left", ACT_STAND, -1, 3.0f, 0x100, false, ACT_JUMP_DAMAGE, 4.0f, -6.0f, -1},
        {"0x80: reaction 1", ACT_STAND, 1, -3.0f, 0x80, false, ACT_DOWN_FRONT, 4.0f, -6.0f, 1},
        {"0x200 from behind while standing: 2", ACT_STAND, 1, 3.0f, 0x200, false, ACT_FALL_SUDDENLY_BACK2, -4.0f,
         -10.0f, 1},
        {"0x200 frontal while standing: 3", ACT_STAND, 1, -3.0f, 0x200, false, ACT_FALL_SUDDENLY_FRONT2, 4.0f, -10.0f,
         1},
        {"0x200 frontal while crouching: 0", ACT_CROUCH, 1, -3.0f, 0x200, false, ACT_JUMP_DAMAGE, -4.0f, -6.0f, 1},
        {"0x200 is tested before 0x80", ACT_STAND, 1, -3.0f, 0x280, false, ACT_FALL_SUDDENLY_FRONT2, 4.0f, -10.0f, 1},
        {"0x400 frontal: 4", ACT_STAND, 1, -3.0f, 0x400, false, ACT_JUMP_DAMAGE, -8.0f, -20.0f, 1},
        {"0x400 from behind: 5", ACT_STAND, 1, 3.0f, 0x400, false, ACT_JUMP_DAMAGE, 8.0f, -20.0f, 1},
        {"0x400 frontal facing left: 4", ACT_STAND, -1, 3.0f, 0x400, false, ACT_JUMP_DAMAGE, 8.0f, -20.0f, -1},
        {"0x1000: 6, turned right", ACT_STAND, -1, 3.0f, 0x1000, false, ACT_DAMAGE_THREW, -10.0f, -20.0f, 1},
        {"0x2000: 7, turned left", ACT_STAND, 1, -3.0f, 0x2000, false, ACT_DAMAGE_THREW, 10.0f, -20.0f, -1},
        {"0x1000 wins over the down flag", ACT_STAND, 1, -3.0f, 0x1000, true, ACT_DAMAGE_THREW, -10.0f, -20.0f, 1},
        {"down on the ground, frontal: 0", ACT_STAND, 1, -3.0f, 0x400, true, ACT_JUMP_DAMAGE, -4.0f, -6.0f, 1},
        {"down on the ground, from behind: 1", ACT_CROUCH, 1, 3.0f, 0, true, ACT_DOWN_FRONT, 4.0f, -6.0f, 1},
        {"airborne, frontal: 0 whatever the bits", ACT_FALL_SUDDENLY_BACK, 1, -3.0f, 0x400, false, ACT_JUMP_DAMAGE, -4.0f, -6.0f, 1},
        {"airborne, from behind: 1", ACT_FALL_SUDDENLY_BACK, 1, 3.0f, 0, false, ACT_DOWN_FRONT, 4.0f, -6.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_player->SetDirection(c.facing);
        m_player->SetAction(c.stance);
        // One player runs through all rows, so the fields the reaction must set are first given
        // other values. The leftover acceleration of 1 in x has to become 0, the y part has to
        // become gravity's 0.8, and the countdown and the pending invincibility have to be set
        // anew by this hit.
        m_player->m_vel = {0.0f, 0.0f};
        m_player->m_acc = {1.0f, 0.0f};
        m_player->m_damageCountdown = 0;
        m_player->m_recoveryInvinciblePending = false;
        tslHitRecord hit = hit_from(&attacker, c.attackerVx, 10, c.attributes);
        // The knock-down decision is passed in as an argument, so a row can pair it with any
        // attribute bits without first building up a combo through TakeDamage.
        m_player->ReactToDamage(&hit, c.down);
        EXPECT_EQ(m_player->m_action, c.action);
        EXPECT_FLOAT_EQ(m_player->m_vel.x, c.vx);
        EXPECT_FLOAT_EQ(m_player->m_vel.y, c.vy);
        EXPECT_EQ(m_player->m_facing, c.facingAfter);
        EXPECT_FLOAT_EQ(m_player->m_acc.x, 0.0f);
        EXPECT_FLOAT_EQ(m_player->m_acc.y, 0.8f);
        EXPECT_EQ(m_player->m_damageCountdown, 10);
        EXPECT_TRUE(m_player->m_recoveryInvinciblePending);
    }
}

// Without special bits a standing stance (the high jump's take-off among them) flinches, a
// crouching one ducks, and any other stance shows nothing; each flinch is followed by the hit's
// knockback.
TEST_F(DamageTest, PlainHitsFlinchByStance)
{
    tslCStillPlayer attacker;
    // The player faces right in every row, so -3 is a frontal hit and 3 one from behind. Sliding
    // is the stance without a reaction: its action has to stay as it was.
    const struct {
        int32_t stance;
        float attackerVx;
        int32_t action;
    } cases[] = {
        {ACT_STAND, -3.0f, ACT_STAND_DAMAGE},
        {ACT_STAND, 3.0f, ACT_STAND_DAMAGE_BEHIND},
        {ACT_RUN_LOOP, -3.0f, ACT_STAND_DAMAGE},
        {ACT_HIGHJUMP, -3.0f, ACT_STAND_DAMAGE},
        {ACT_VERTJUMP, 3.0f, ACT_STAND_DAMAGE_BEHIND},
        {ACT_FRONTJUMP, -3.0f, ACT_STAND_DAMAGE},
        {ACT_CROUCH, 3.0f, ACT_CROUCH_DAMAGE},
        {ACT_SLIDING, -3.0f, ACT_SLIDING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tslActionCode_ToName(c.stance));
        m_player->SetDirection(1);
        m_player->SetAction(c.stance);
        // Knockback left over from the previous row would still be active and make the sliding
        // row, which expects none, fail.
        m_player->ResetKnockback();
        tslHitRecord hit = hit_from(&attacker, c.attackerVx, 10, 0);
        // The direction is set to agree with the vector about the side: for a player facing right,
        // a positive direction x means frontal, as a negative vector x does.
        hit.direction = {c.attackerVx > 0 ? -1.0f : 1.0f, 0.0f};
        m_player->ReactToDamage(&hit, false);
        EXPECT_EQ(m_player->m_action, c.action);
        // An action that changed means a flinch, and only a flinch may start the knockback, so the
        // two conditions have to agree in every row.
        EXPECT_EQ(m_player->m_knockXActive != 0, c.action != c.stance);
    }
}

TEST_F(DamageTest, TheSideComesFromTheHitVectorOrTheDirectionAndNoAttackerIsFrontal)
{
    tslCStillPlayer attacker;
    // The player faces right in all rows. In the first, the direction alone would say from behind,
    // yet the vector's -3 makes the hit frontal. In the last, the vector's 3 would mean from
    // behind, but without an attacker the side is not looked at.
    const struct {
        tslCChara* attacker;
        float vx;
        float dirX;
        int32_t action;
    } cases[] = {
        {&attacker, -3.0f, -1.0f, ACT_STAND_DAMAGE},       // the vector wins over the direction
        {&attacker, 0.0f, 1.0f, ACT_STAND_DAMAGE},         // no push: the direction's x as it stands
        {&attacker, 0.0f, -1.0f, ACT_STAND_DAMAGE_BEHIND},
        {nullptr, 3.0f, 1.0f, ACT_STAND_DAMAGE},           // no attacker: always frontal
    };
    for (const auto& c : cases) {
        m_player->SetDirection(1);
        m_player->SetAction(ACT_STAND);
        tslHitRecord hit = hit_from(c.attacker, c.vx, 10, 0);
        hit.direction = {c.dirX, 0.0f};
        m_player->ReactToDamage(&hit, false);
        EXPECT_EQ(m_player->m_action, c.action) << c.vx << " " << c.dirX;
    }
}

// Only the input tail runs, which leaves a standing character standing and stands a crouching
// one up (down is not held); neither flinches, is pushed back or turns.
TEST_F(DamageTest, ANoKnockbackCharacterKeepsItsActionVelocityAndFacing)
{
    tslCStillPlayer attacker;
    const struct {
        int32_t stance;
        int32_t after;
        float vx; // standing up stops the character
    } stances[] = {{ACT_STAND, ACT_STAND, 1.0f}, {ACT_CROUCH_LOOP, ACT_CROUCH_END, 0.0f}};
    for (const auto& s : stances) {
        // The value 0 covers the plain flinch, and the others are bits that launch, drop or throw
        // an ordinary character. None of them may get through, so the expected result depends on
        // the stance alone.
        for (int32_t attributes : {0, 0x100, 0x200, 0x400, 0x1000, 0x2000}) {
            SCOPED_TRACE(std::to_string(s.stance) + " " + std::to_string(attributes));
            m_player->SetDirection(1);
            m_player->SetAction(s.stance);
            // The flag is set for the one reaction and taken off again at the end of the round, so
            // the next round sets its stance as an ordinary character.
            m_player->m_flags |= TSL_CHARA_NO_KNOCKBACK;
            // The velocity is not zero, so that a reaction that overwrote it would show. The
            // standing character keeps the x of 1, and the crouching one loses it by standing up.
            m_player->m_vel = {1.0f, 2.0f};
            m_player->m_damageCountdown = 0;
            tslHitRecord hit = hit_from(&attacker, -3.0f, 10, attributes);
            m_player->ReactToDamage(&hit, false);
            EXPECT_EQ(m_player->m_action, s.after);
            EXPECT_FLOAT_EQ(m_player->m_vel.x, s.vx);
            EXPECT_FALSE(m_player->IsKnockedBack());
            // The countdown that an ordinary hit sets to 10 has to stay at 0 here.
            EXPECT_EQ(m_player->m_damageCountdown, 0);
            EXPECT_EQ(m_player->m_facing, 1);
            m_player->m_flags &= ~TSL_CHARA_NO_KNOCKBACK;
        }
    }
}

// ---- death, voice and noise ----

TEST_F(DamageTest, DeathEmptiesLifeAndManaAndFallsBackUnlessInvincible)
{
    // The fall goes backwards relative to the facing: x velocity -3 when facing right and 3 when
    // facing left.
    for (int32_t facing : {1, -1}) {
        m_player->SetDirection(facing);
        // The second round starts from the death of the first, so the action, life and mana fields
        // are all put back before dying again.
        m_player->SetAction(ACT_STAND);
        m_player->m_life = 40;
        m_player->m_mana->amount = 70;
        m_player->m_mana->emptied = false;
        m_player->m_mana->recoveryWait = 0;
        m_player->StartDeath();
        EXPECT_EQ(m_player->m_life, 0);
        EXPECT_EQ(m_player->m_mana->amount, 0);
        EXPECT_TRUE(m_player->m_mana->emptied);
        EXPECT_EQ(m_player->m_mana->recoveryWait, 30); // PLAYER_NO_RECOVERY_TIME
        EXPECT_FLOAT_EQ(m_player->m_vel.x, facing * -3.0f);
        EXPECT_FLOAT_EQ(m_player->m_vel.y, -8.0f);
        EXPECT_FLOAT_EQ(m_player->m_acc.x, 0.0f);
        EXPECT_FLOAT_EQ(m_player->m_acc.y, 0.8f);
        EXPECT_EQ(m_player->m_action, ACT_DEAD);
        EXPECT_TRUE(m_player->IsDead());
    }

    // The loop leaves the player dead, so it is stood up and refilled first. With invincible
    // frames left, StartDeath has to return without touching life, mana or action.
    m_player->SetAction(ACT_STAND);
    m_player->m_life = 40;
    m_player->m_mana->amount = 70;
    m_player->m_invincibleTimer = 5;
    m_player->StartDeath();
    EXPECT_EQ(m_player->m_life, 40);
    EXPECT_EQ(m_player->m_mana->amount, 70);
    EXPECT_EQ(m_player->m_action, ACT_STAND);
}

TEST_F(DamageTest, TheDamageVoiceIsOneOfFourByTheEngineGenerator)
{
    std::set<std::string> heard;
    // The number of seeds needed to hear all four voices is not fixed, so seeds are tried until
    // the set is full, with 63 as the limit that keeps the loop finite.
    for (uint32_t seed = 1; seed < 64 && heard.size() < 4; ++seed) {
        qrand_init(&g_qrand, seed);
        // Drawing from a copy predicts the voice without advancing the real generator. The test
        // thus also fixes that the voice is the generator's next draw from 0 to 3, so an extra
        // draw before it would break the match.
        QRandom copy = g_qrand;
        const std::string expected = "@nao_damage" + std::to_string(qrand_int(&copy, 4));
        // The queue is a set of names that would otherwise still hold the voice of the previous
        // seed, and the comparison expects exactly one name.
        m_sound.m_queue.clear();
        tslPlayer_PlayDamageVoice();
        EXPECT_EQ(m_sound.m_queue, std::set<std::string>{expected}) << seed;
        heard.insert(expected);
    }
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(DamageTest, DamageNoiseJumpsByFourTimesTheDamageAtLeastTenOnlyForThePlayer)
{
    // The jump is four times the damage, but at least 10. Damage 1 would give 4 and is raised to
    // 10, damage 3 gives 12, and damage 5 adds 20 to a level of 7 for 27. Damage 0 still gives 10.
    tslCNoise* noise = m_stage.m_noise;
    const struct {
        int32_t before;
        int32_t damage;
        int32_t after;
    } cases[] = {{0, 1, 10}, {0, 3, 12}, {7, 5, 27}, {0, 0, 10}};
    for (const auto& c : cases) {
        // This puts the overlay at the starting level with a 5-frame fade, which the damage has to
        // replace with its own of 30 frames.
        noise->Pulse(c.before, 5);
        tslPlayer_AddDamageNoise(m_player, c.damage);
        EXPECT_EQ(noise->m_pulse.m_current, c.after) << c.damage;
        // The fade restarts from the raised level, not from the old one, and runs down to 0 in a
        // straight line.
        EXPECT_EQ(noise->m_pulse.m_start, c.after);
        EXPECT_EQ(noise->m_pulse.m_target, 0);
        EXPECT_EQ(noise->m_pulse.m_frames_left, 30);
        EXPECT_EQ(noise->m_pulse.m_total, 30);
        EXPECT_EQ(noise->m_pulse.m_curve, QTWEEN_LINEAR);
    }
    // This character is not g_player, so its 10 damage, worth a jump of 40 for the player, must
    // leave the overlay at 0.
    tslCStillPlayer other;
    noise->Pulse(0, 5);
    tslPlayer_AddDamageNoise(&other, 10);
    EXPECT_EQ(noise->m_pulse.m_current, 0);
}

// ---- the repulsion barrier under the stage sequence ----

// The repulsion barrier acts only while the stage plays: from the first frame of play on, not
// during the entry conversation before it nor once the stage is leaving; a player stepped
// without a stage scene counts as playing. Acting, it counts the frame, moves its rings and
// pushes an enemy shot beside its centre away.
TEST_F(DamageTest, TheRepulsionBarrierActsOnlyWhileTheStagePlays)
{
    const struct {
        const char* name;
        bool scene;
        int32_t state;
        bool acts;
    } cases[] = {
        {"the entry conversation", true, 22, false},
        {"the first frame of play", true, 23, true},
        {"play", true, 24, true},
        {"leaving for the next scene", true, 25, false},
        {"no stage scene", false, 0, true},
    };
    // The manager is local to the test and installed as the global one, through which the barrier
    // finds the shot. An added character is only pending until FlushPending.
    tslCharaManager manager;
    g_charaManager = &manager;
    auto* shot = new BoxChara(2);
    shot->m_type = 5; // an enemy shot
    shot->boxes[TSL_BOX_ATTACK] = {{-5, -5, 5, 5}};
    manager.Add(shot);
    manager.FlushPending();
    m_player->GiveRepulsionBarrier();
    CRepulsionBarrier* barrier = m_player->m_repulsionBarrier;
    // One barrier goes through all the cases, so its counter and rings are compared with their
    // values just before the frame, not with fixed numbers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.m_scene = c.scene ? &m_stage : nullptr;
        m_stage.m_state = c.state;
        // The shot at rest 20 to the right of the barrier's centre, the player's point 3.
        QVec2 centre{};
        // The point is asked for again in each case, because the player is stepped in between and
        // its pose may have moved on.
        m_player->GetPoint(&centre, 3, TSL_SPACE_WORLD);
        shot->m_pos = {centre.x + 20.0f, centre.y};
        // An earlier acting case has pushed the shot, so it is brought to rest again. Otherwise
        // the old speed would pass for a push in a case where the barrier must not act.
        shot->m_vel = {0.0f, 0.0f};
        const int32_t counter = barrier->m_counter;
        const float ring_a = barrier->m_ringA;
        const float ring_b = barrier->m_ringB;
        Frame(m_player);
        EXPECT_EQ(barrier->m_counter, counter + (c.acts ? 1 : 0));
        EXPECT_EQ(barrier->m_ringA != ring_a, c.acts);
        EXPECT_EQ(barrier->m_ringB != ring_b, c.acts);
        EXPECT_EQ(shot->m_vel.x > 0.0f, c.acts);
        // The shot lies level with the centre, so a push straight away from it has no vertical
        // part.
        EXPECT_EQ(shot->m_vel.y, 0.0f);
    }
    // The scene is put back after the last case removed it. The manager is emptied and the global
    // cleared before the local object goes out of scope, as the player itself is released only
    // later, in TearDown.
    m_app.m_scene = &m_stage;
    manager.Clear();
    g_charaManager = nullptr;
}

// ---- power-ups ----

// With a HUD, for the countdown's pause, the download flag and the weapon panel.
class PowerUpTest : public DamageFixtureOn<core_test::DataTreeVideoTest> {
protected:
    void SetUp() override
    {
        DamageFixtureOn<core_test::DataTreeVideoTest>::SetUp();
        // The gauge's sheets and script go into the data tree before the gauge is created.
        write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false},
               {"gauge.luabin", datakit::text_bytes(hud_test::gauge_lua()), false},
               {"window.edgex", datakit::edge2_file(hud_test::window_sheet()), false}});
        g_gauge = new tslCGauge;
        // This starts each test with no power-up, state 0 and timer -1. It also moves the HUD's
        // weapon panel, so it comes after the gauge exists.
        m_player->ResetToStandardGun();
    }
    void TearDown() override
    {
        g_gauge->release();
        g_gauge = nullptr;
        DamageFixtureOn<core_test::DataTreeVideoTest>::TearDown();
    }

    // A weapon of -1 means that the item brings none. The download is the delay in frames before
    // the power-up takes effect, and the duration is the length of its countdown.
    void Grant(int32_t a_kind, int32_t a_weapon, int32_t a_download, int32_t a_duration)
    {
        tslItemGrantInfo info;
        info.itemId = a_kind;
        info.weapon = a_weapon;
        info.icon = 3;
        info.download = a_download;
        info.duration = a_duration;
        tslPlayer_GrantItemPowerUp(&info);
    }
    // The power-up's state and timer after each of a_frames steps, as "state:timer" words.
    std::string Steps(int32_t a_frames)
    {
        // Only the power-up machine is stepped, not the whole player, so nothing else can disturb
        // the trace. Each word is written after its step, which means that the state right after a
        // grant does not appear in it.
        std::string trace;
        for (int32_t i = 0; i < a_frames; ++i) {
            m_player->StepPowerUp();
            trace += std::to_string(m_player->m_powerUpState) + ":" + std::to_string(m_player->m_powerUpTimer) + " ";
        }
        return trace;
    }
};

TEST_F(PowerUpTest, DownloadFlashAndCountdownPausedWhileTheHudIsHeld)
{
    // The machine goes from download (1) through flash (2) and countdown (3) back to none (0).
    // Three download frames count 2, 1, 0, and the fourth step enters the flash at 30 and switches
    // the boost on.
    Grant(14, -1, 3, 4);
    EXPECT_EQ(m_player->m_powerUpState, 1);
    EXPECT_EQ(m_player->m_powerUpIcon, 3);
    EXPECT_TRUE(g_gauge->m_downloadRings);
    // The delay and the flash count on while the HUD is held.
    g_holds.cutinRunning = true;
    EXPECT_EQ(Steps(4), "1:2 1:1 1:0 2:30 ");
    EXPECT_FALSE(g_gauge->m_downloadRings);
    EXPECT_TRUE(m_player->m_attackBoost);
    // These steps take the flash from 30 to 0. The next step enters the countdown at 4, where it
    // stands still for as long as the HUD is held.
    Steps(30);
    EXPECT_EQ(Steps(3), "3:4 3:4 3:4 ");
    g_holds.cutinRunning = false;
    EXPECT_EQ(Steps(5), "3:3 3:2 3:1 3:0 0:-1 ");
    EXPECT_FALSE(m_player->m_attackBoost);
    // Running out clears the kind as well as the icon and sends the weapon panel off over 40
    // frames.
    EXPECT_EQ(m_player->m_powerUpItem, 0);
    EXPECT_EQ(m_player->m_powerUpIcon, -1);
    EXPECT_EQ(g_gauge->m_weaponA.m_target, -200);
    EXPECT_EQ(g_gauge->m_weaponB.m_target, -30);
    EXPECT_EQ(g_gauge->m_weaponA.m_total, 40);
    EXPECT_EQ(g_gauge->m_weaponA.m_curve, QTWEEN_DECEL);
}

TEST_F(PowerUpTest, ThePlayersStepRunsThePowerUp)
{
    // A one-frame download needs two player frames: the first brings the timer to 0 and the second
    // enters the flash. This shows that a player frame runs the machine exactly once.
    Grant(14, -1, 1, 4);
    Frame(m_player);
    EXPECT_EQ(m_player->m_powerUpTimer, 0);
    Frame(m_player);
    EXPECT_EQ(m_player->m_powerUpState, 2);
}

TEST_F(PowerUpTest, ANegativeDurationNeverEnds)
{
    // This entry goes straight to the countdown, with no download or flash. The timer of -1 stands
    // still and the gauge shows full.
    tslPlayer_ResetPowerUpTimed(-1);
    EXPECT_EQ(m_player->m_powerUpState, 3);
    Steps(500);
    EXPECT_EQ(m_player->m_powerUpState, 3);
    EXPECT_EQ(m_player->m_powerUpTimer, -1);
    EXPECT_FLOAT_EQ(tslPlayer_GetGunGaugeRatio(), 1.0f);

    tslPlayer_ResetPowerUpTimed(2);
    // A timer of -1 is ambiguous by itself: in state 3 it is an endless power-up, in state 0 none
    // at all. Here the end stays the end, as the repeated last word shows.
    EXPECT_EQ(Steps(4), "3:1 3:0 0:-1 0:-1 ");
}

TEST_F(PowerUpTest, BarriersComeAndGoByKindAndGameFlag13)
{
    // A weapon of 0 or more turns the grant into a gun, so kind 8 gives its repulsion barrier only
    // with weapon -1, and index 0 counts as a weapon. Flag 13 preserves the repulsion barrier both
    // when its power-up ends and when kind 9 or a weapon would take it away. The protection
    // barrier goes with its power-up in every row.
    const struct {
        const char* name;
        int32_t kind;
        int32_t weapon;
        bool flag13;
        bool repulsionBefore;
        bool repulsionDuring, protectionDuring;
        bool repulsionAfter, protectionAfter;
    } cases[] = {
        {"kind 8 ends with its power-up", 8, -1, false, false, true, false, false, false},
        {"kind 8 stays under flag 13", 8, -1, true, false, true, false, true, false},
        {"kind 13 always stays", 13, -1, false, false, true, false, true, false},
        {"kind 9 ends with its power-up", 9, -1, false, false, false, true, false, false},
        {"kind 9 takes an earlier repulsion barrier away", 9, -1, false, true, false, true, false, false},
        {"unless flag 13 keeps it", 9, -1, true, true, true, true, true, false},
        {"a weapon takes it away too", 8, 1, false, true, false, false, false, false},
        {"the first weapon is one too", 8, 0, false, true, false, false, false, false},
        {"a weapon under flag 13 leaves it", 8, 1, true, true, true, false, true, false},
        {"the boost leaves barriers alone", 14, -1, false, true, true, false, true, false},
    };
    // No download and no duration: the flash counts 29 to 0, then the countdown ends at once.
    std::string flash_then_end;
    for (int i = 29; i >= 0; --i)
        flash_then_end += "2:" + std::to_string(i) + " ";
    flash_then_end += "3:0 0:-1 ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A row may leave a lasting repulsion barrier behind, so both kinds are removed before the
        // next row sets up its own start.
        m_player->ReleaseBarriers();
        tslGameFlags[13] = c.flag13 ? 1 : 0;
        if (c.repulsionBefore)
            m_player->GiveRepulsionBarrier();
        Grant(c.kind, c.weapon, 0, 0);
        // With no download, this single step already enters the flash at 30, and that is where
        // barrier, gun and boost are handed out.
        Steps(1);
        EXPECT_EQ(m_player->m_repulsionBarrier != nullptr, c.repulsionDuring);
        EXPECT_EQ(m_player->m_protectionBarrier != nullptr, c.protectionDuring);
        EXPECT_EQ(m_player->m_gun->m_weapon, c.weapon >= 0 ? c.weapon : tslGun_Standard);
        EXPECT_EQ(m_player->m_attackBoost, c.kind == 14);
        // The 32 steps are 30 of the flash, one that enters the countdown at 0 and one that ends
        // the power-up.
        EXPECT_EQ(Steps(32), flash_then_end);
        EXPECT_EQ(m_player->m_repulsionBarrier != nullptr, c.repulsionAfter);
        EXPECT_EQ(m_player->m_protectionBarrier != nullptr, c.protectionAfter);
        EXPECT_EQ(m_player->m_gun->m_weapon, tslGun_Standard);
    }
}

// The protection power-up's barrier steps with the player and is told the power-up's time left
// once its countdown runs (none, -1, through the flash), so it holds through the flash and fades
// out over the countdown's last 60 frames; it is drawn over the player, two rings.
TEST_F(PowerUpTest, TheProtectionBarrierStepsWithTheCountdownAndIsDrawn)
{
    write({{effects_test::shared_file(5), effects_test::glow_anim({0xFFFFFF}, 64), false}});
    Grant(9, -1, 0, 100);
    // The power-up's first step gives the barrier.
    Frame(m_player);
    ASSERT_NE(m_player->m_protectionBarrier, nullptr);
    const auto* barrier = static_cast<const CProtectionBarrier*>(m_player->m_protectionBarrier);
    // The video counter only grows, so a drawing's cost is the difference around it. The same is
    // measured again after the barrier has gone, and the two rings have to make up the difference.
    const uint64_t before = qvideo_draw_calls();
    m_player->Draw();
    const uint64_t with_barrier = qvideo_draw_calls() - before;
    bool faded_in = false;
    // The barrier pointer was taken once and is only valid while the player still holds the
    // barrier, hence the check before each use. With 30 flash frames and 100 of countdown the
    // power-up ends well before frame 200, which only stops a barrier that would not go.
    for (int32_t frame = 2; frame < 200 && m_player->m_protectionBarrier; ++frame) {
        SCOPED_TRACE(frame);
        const bool counting = m_player->m_powerUpState == 3;
        EXPECT_EQ(barrier->m_framesLeft, counting ? m_player->m_powerUpTimer : -1);
        faded_in = faded_in || barrier->m_state == CProtectionBarrier::STATE_HOLDING;
        // The values 60 and 61, where the fade begins, are left unchecked. Above them the barrier
        // may not be fading yet, and below them it has to be.
        if (!counting || m_player->m_powerUpTimer > 61) {
            EXPECT_LT(barrier->m_state, CProtectionBarrier::STATE_FADE_OUT);
        } else if (m_player->m_powerUpTimer < 60) {
            EXPECT_GE(barrier->m_state, CProtectionBarrier::STATE_FADE_OUT);
        }
        Frame(m_player);
    }
    // Without this, a barrier that never got past its fade-in would meet the checks of the early
    // frames just as well.
    EXPECT_TRUE(faded_in);
    EXPECT_EQ(m_player->m_powerUpState, 0) << "the barrier goes when the power-up ends";
    const uint64_t after = qvideo_draw_calls();
    m_player->Draw();
    EXPECT_EQ(with_barrier, qvideo_draw_calls() - after + 2);
}

// The repulsion barrier's two rings are drawn over the player only while the stage plays.
TEST_F(PowerUpTest, TheRepulsionRingsAreDrawnOnlyWhileTheStagePlays)
{
    write({{effects_test::shared_file(5), effects_test::glow_anim({0xFFFFFF}, 64), false}});
    m_player->GiveRepulsionBarrier();
    // Twenty frames on, ring B has just restarted and ring A is well on its way.
    for (int32_t i = 0; i < 20; ++i)
        m_player->m_repulsionBarrier->Step(m_player, -1);
    // Nothing is stepped between the four drawings, so they differ only in the stage state, and
    // any change in the count comes from the rings.
    const auto draws_in = [&](int32_t a_state) {
        m_stage.m_state = a_state;
        const uint64_t before = qvideo_draw_calls();
        m_player->Draw();
        return qvideo_draw_calls() - before;
    };
    const uint64_t conversation = draws_in(22);
    EXPECT_EQ(draws_in(23), conversation + 2);
    EXPECT_EQ(draws_in(24), conversation + 2);
    EXPECT_EQ(draws_in(25), conversation);
}

TEST_F(PowerUpTest, ANewPowerUpEndsTheOldOneFirst)
{
    Grant(9, -1, 0, 100);
    // Five steps reach the flash, so the barrier has been given but the countdown has not begun.
    Steps(5);
    ASSERT_NE(m_player->m_protectionBarrier, nullptr);
    m_sound.m_queue.clear();
    Grant(14, -1, 10, 100);
    // The old power-up ends inside the grant itself, before any step. The new one is then only
    // waiting out its download of 10.
    EXPECT_EQ(m_player->m_protectionBarrier, nullptr);
    EXPECT_EQ(m_sound.m_queue.count("@change_weapon"), 1u);
    EXPECT_EQ(m_player->m_powerUpState, 1);
    EXPECT_EQ(m_player->m_powerUpTimer, 10);
    EXPECT_EQ(m_player->m_powerUpItem, 14);
}

TEST_F(PowerUpTest, TheStandardGunKeepsBarriersKindAndWeaponIndex)
{
    Grant(8, 2, 0, 100);
    // One step enters the flash, thirty run it down, the next enters the countdown at 100, and the
    // remaining eight leave it at 92.
    Steps(40);
    // The barrier is given after the weapon has taken effect, because a weapon without flag 13
    // would take it away.
    m_player->GiveRepulsionBarrier();
    ASSERT_EQ(m_player->m_gun->m_weapon, tslGun_Rapid);
    m_player->m_attackBoost = true;
    tslGauge_ShowWeaponPanel(); // as the power-up item's pick-up does
    m_sound.m_queue.clear();
    m_player->ResetToStandardGun();
    EXPECT_EQ(m_player->m_gun->m_weapon, tslGun_Standard);
    EXPECT_EQ(m_sound.m_queue.count("@change_weapon"), 1u);
    EXPECT_EQ(m_player->m_powerUpState, 0);
    EXPECT_EQ(m_player->m_powerUpTimer, -1);
    EXPECT_EQ(m_player->m_powerUpIcon, -1);
    EXPECT_FALSE(m_player->m_attackBoost);
    // A power-up that runs out sets the kind to 0, but this reset leaves kind and weapon index as
    // they were. They therefore do not tell whether a power-up is active; the state does.
    EXPECT_EQ(m_player->m_powerUpItem, 8);
    EXPECT_EQ(m_player->m_powerUpWeapon, 2);
    EXPECT_NE(m_player->m_repulsionBarrier, nullptr);
    EXPECT_EQ(g_gauge->m_weaponA.m_target, -200);
}

TEST_F(PowerUpTest, TheGaugeRatioPerState)
{
    // In state 1 the ratio is the part of the download done: (10 - 4) / 10 = 0.6. In state 3 it is
    // the part of the time left: 10 / 40 = 0.25. Both are held between 0 and 1, so a timer of 50
    // against 40 shows 1. A download or duration of 0 or less gives 1 instead of a division, the
    // flash is always full and state 0 empty.
    const struct {
        int32_t state, startDelay, timer, duration;
        float ratio;
    } cases[] = {
        {1, 10, 10, 0, 0.0f}, {1, 10, 4, 0, 0.6f},  {1, 10, 0, 0, 1.0f},  {1, 10, -3, 0, 1.0f},
        {1, 10, 15, 0, 0.0f}, {1, 0, 0, 0, 1.0f},   {1, -5, -5, 0, 1.0f}, {2, 10, 7, 40, 1.0f},
        {3, 10, 10, 40, 0.25f}, {3, 0, 50, 40, 1.0f}, {3, 0, -1, 40, 0.0f}, {3, 0, 5, 0, 1.0f},
        {3, 0, 5, -1, 1.0f},  {0, 10, 5, 40, 0.0f},
        {3, 0, 0, 1, 0.0f},   {3, 0, 1, 1, 1.0f}, // a one-frame power-up's last frame shows an empty gauge
        {1, 1, 1, 0, 0.0f},   {1, 1, 0, 0, 1.0f}, // a one-frame download
    };
    // The fields are written directly, which also reaches combinations that stepping would not
    // produce, such as a timer longer than its duration.
    for (const auto& c : cases) {
        m_player->m_powerUpState = c.state;
        m_player->m_powerUpStartDelay = c.startDelay;
        m_player->m_powerUpTimer = c.timer;
        m_player->m_powerUpDuration = c.duration;
        EXPECT_FLOAT_EQ(tslPlayer_GetGunGaugeRatio(), c.ratio)
            << c.state << " " << c.startDelay << " " << c.timer << " " << c.duration;
    }
    // The last row left the player with a ratio of 1, so the 0 here comes from the missing player
    // alone.
    g_player = nullptr;
    EXPECT_FLOAT_EQ(tslPlayer_GetGunGaugeRatio(), 0.0f);
    g_player = m_player;
}

} // namespace

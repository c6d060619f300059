/*
 * Checks the two enemy shots from creation to their end: flight, lifetime, clearing, bursting on a
 * character or a wall, aiming and drawing. One table describes both kinds, so the shared behaviour
 * runs through the same loops with each kind's damage and boxes. The fixture supplies the art for
 * shots and sparks and points the global sound manager at its own, whose queue shows what was
 * played. Shots joined to the world are stepped by its frames, while those made by the aiming
 * functions or drawn by hand stay outside it and are released by the test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "game/core/screen_draw.h"
#include "game/core/sound.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/enemy_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "game/stage/stage_step.h"

namespace {

using namespace enemy_test;

// The enemy tests' stage with the shots' art (shared animations 0 and 8, and the sparks' 2) and a
// sound manager that records what is played.
class EnemyShot : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        // Written before a shot is made, because the small shot fetches its animation in its
        // constructor.
        write({{effects_test::shared_file(0), effects_test::glow_anim({0xFF4040, 0xFFA040}, 8), false},
               {effects_test::shared_file(2), effects_test::glow_anim({0xFFFFFF, 0xFFC040, 0x40C0FF}, 8), false},
               {effects_test::shared_file(8), effects_test::glow_anim({0x202020, 0x404040, 0x60A0FF}, 24), false}});
        // Enabled so that played names reach the queue the tests read.
        m_sound.m_disabled = false;
        g_sound = &m_sound;
    }
    void TearDown() override
    {
        // The global points into this fixture, so it is cleared before the manager goes away with
        // it.
        g_sound = nullptr;
        EnemyTest::TearDown();
    }

    // The sparks queued or active.
    std::vector<CSpark*> Sparks() const
    {
        // New sparks wait in the pending list before they become active, so both lists are
        // searched.
        std::vector<CSpark*> found;
        for (const auto* list : {&m_world->m_manager.m_pending, &m_world->m_manager.m_active})
            for (tslCChara* c : *list)
                if (auto* spark = dynamic_cast<CSpark*>(c))
                    found.push_back(spark);
        return found;
    }

    tslSoundManager m_sound;
};

// As an array, all four edges can be compared and printed by one EXPECT_EQ.
std::array<int32_t, 4> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

struct ShotKind {
    const char* name;
    std::function<tslCChara*(float, float, float, float)> make;
    int32_t damage;
    QRect attack;
    QRect body;
};

// The small shot uses one size for both boxes, while the large one meets terrain with 12 pixels
// either way but hurts with only 8.
const ShotKind kKinds[] = {
    {"small", [](float x, float y, float vx, float vy) { return new tslCEnemyShot(x, y, vx, vy); }, 2,
     {-4, -4, 4, 4}, {-4, -4, 4, 4}},
    {"large", [](float x, float y, float vx, float vy) { return new tslCEnemyShotL(x, y, vx, vy); }, 4,
     {-8, -8, 8, 8}, {-12, -12, 12, 12}},
};

TEST_F(EnemyShot, BothKindsFlyStraightOnTheEnemySideAndAreGoneOnStep361)
{
    for (const ShotKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // A quarter and an eighth are exact in binary, so 360 additions gather no rounding error:
        // the shot ends at (190, 145).
        tslCChara* shot = m_world->Join(kind.make(100.0f, 100.0f, 0.25f, 0.125f));
        EXPECT_EQ(shot->m_type, 5);
        EXPECT_EQ(shot->m_collGroup, 2);
        EXPECT_EQ(shot->m_updateGroup, 1);
        EXPECT_EQ(shot->m_drawLayer, 22);
        EXPECT_EQ(shot->m_facing, -1);
        EXPECT_EQ(shot->m_flags & 0x4012u, 0x4012u);
        QRect box;
        EXPECT_EQ(shot->GetBox(&box, TSL_BOX_ATTACK, 0), 1);
        EXPECT_EQ(edges(box), edges(kind.attack));
        EXPECT_EQ(shot->GetBox(&box, TSL_BOX_BODY, 0), 1);
        EXPECT_EQ(edges(box), edges(kind.body));
        // Shots offer no damage box, and only index 0 of the two kinds they do have.
        EXPECT_EQ(shot->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
        EXPECT_EQ(shot->GetBox(&box, TSL_BOX_ATTACK, 1), 0);

        // The life counter starts at 360 and falls by one a step. Step 360 brings it to 0 with the
        // shot still alive, and step 361 finds the 0 and kills it.
        Frames(360);
        ASSERT_TRUE(Active(shot));
        EXPECT_NEAR(shot->m_pos.x, 100.0f + 360.0f * 0.25f, 1e-3f);
        EXPECT_NEAR(shot->m_pos.y, 100.0f + 360.0f * 0.125f, 1e-3f);
        Frames(1);
        EXPECT_FALSE(Active(shot));
    }
    // Running out of life is silent: sparks and sound belong to hits and walls only.
    EXPECT_TRUE(Sparks().empty());
    EXPECT_TRUE(m_sound.m_queue.empty());
}

TEST_F(EnemyShot, TheShotClearingRemovesBothKinds)
{
    // Standing still with a full life, neither shot would go within one frame by itself, so its
    // absence is due to the clearing.
    tslCChara* small = m_world->Join(new tslCEnemyShot(100.0f, 100.0f, 0.0f, 0.0f));
    tslCChara* large = m_world->Join(new tslCEnemyShotL(200.0f, 100.0f, 0.0f, 0.0f));
    tslStage_KillGroup(2);
    Frames(1);
    EXPECT_FALSE(Active(small));
    EXPECT_FALSE(Active(large));
}

// A hit writes the shot's damage into the record and leaves two sparks where the shot was, drawn
// from the engine's generator only; a wall does the same with a sound.
TEST_F(EnemyShot, HitsAndWallsBurstIntoTwoSparks)
{
    for (const ShotKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        for (bool wall : {false, true}) {
            SCOPED_TRACE(wall ? "wall" : "hit");
            // A copy taken before the burst; if nothing draws from the stage generator meanwhile,
            // both give the same next number at the end of the pass.
            QRandom stage_before = m_stageRand;
            BoxChara* victim = nullptr;
            tslCChara* shot = nullptr;
            if (wall) {
                // Starts just short of the wall and reaches it within a few frames at 4 pixels a
                // frame.
                shot = m_world->Join(kind.make(590.0f, 200.0f, 4.0f, 0.0f));
            } else {
                victim = m_world->Join(new BoxChara(1, 1, 0));
                victim->m_pos = {300.0f, 200.0f};
                victim->m_flags |= TSL_CHARA_DAMAGEABLE;
                victim->boxes[TSL_BOX_DAMAGE] = {{-10, -10, 10, 10}};
                // Created on top of the victim with no velocity, so the place of the burst is
                // known exactly.
                shot = m_world->Join(kind.make(300.0f, 200.0f, 0.0f, 0.0f));
            }
            // Ends on the frame the shot goes, while the sparks are still at its last position;
            // ten frames bound the wait.
            for (int i = 0; i < 10 && Active(shot); ++i)
                Frames(1);
            EXPECT_FALSE(Active(shot));
            if (victim) {
                // The shot kills itself in the hit, so it lands exactly once.
                ASSERT_EQ(victim->damaged_by.size(), 1u);
                EXPECT_EQ(victim->damaged_by[0].damage, kind.damage);
                EXPECT_EQ(victim->damaged_by[0].attributes, 2);
                // Otherwise the next kind's shot, fired at the same place, would meet this victim
                // as well.
                victim->Kill();
            }
            const std::vector<CSpark*> sparks = Sparks();
            ASSERT_EQ(sparks.size(), 2u);
            for (CSpark* spark : sparks) {
                // Against the wall the shot stops where its body box meets it.
                EXPECT_NEAR(spark->m_pos.x, wall ? 593.0f : 300.0f, wall ? 7.0f : 0.0f);
                EXPECT_NEAR(spark->m_pos.y, 200.0f, 1.0f);
                const float speed = std::hypot(spark->m_vel.x, spark->m_vel.y);
                EXPECT_GE(speed, 0.2f - 1e-4f);
                EXPECT_LE(speed, 2.0f + 1e-4f);
                spark->Kill();
            }
            EXPECT_EQ(m_sound.m_queue.count("@enemy_shot_hitmap"), wall ? 1u : 0u);
            m_sound.m_queue.clear();
            EXPECT_EQ(qrand_int(&stage_before, 1 << 30), qrand_int(&m_stageRand, 1 << 30));
            // Lets the killed victim and sparks leave the world, so the next pass counts two fresh
            // sparks.
            Frames(1);
        }
    }
}

struct Aim {
    const char* name;
    // A callable, so a shot is created only when its case runs.
    std::function<tslCChara*()> fire;
    // False where the creator must return null.
    bool made;
    QVec2 velocity;
};

// The player's point 0 is 16 pixels above its feet, at (100, 384); the view is (0, 0)-(640, 480),
// edges included.
TEST_F(EnemyShot, TheCreatorsAimAtThePlayerOnlyFromInsideTheView)
{
    // The expected velocities below rest on this height, so a change in the fixture's player fails
    // here first.
    QVec2 point;
    ASSERT_TRUE(g_player->GetPoint(&point, 0, TSL_SPACE_WORLD));
    ASSERT_EQ(point.y, 384.0f);
    const float diag = 5.0f / std::sqrt(2.0f);
    // Angles grow clockwise on screen, since y points down. From (100, 300) the player is straight
    // below, at 90 degrees; turned by 90 more the shot flies left, (-3, 0). From the corner (640,
    // 480) the way to the player is (-540, -96), 548.466 long, which is scaled to speed 5. The
    // large shot starts outside the view and is still made: level with the player, turned by -45
    // degrees, it flies up and right.
    const Aim cases[] = {
        {"at player", [] { return tslEnemy_ShootAtPlayer(100.0f, 300.0f, 0.0f, 3.0f); }, true, {0.0f, 3.0f}},
        {"at player turned", [] { return tslEnemy_ShootAtPlayer(100.0f, 300.0f, 90.0f, 3.0f); }, true, {-3.0f, 0.0f}},
        {"view corner", [] { return tslEnemy_ShootAtPlayer(0.0f, 284.0f, 0.0f, 5.0f * std::sqrt(2.0f)); }, true,
         {5.0f, 5.0f}},
        {"far view corner", [] { return tslEnemy_ShootAtPlayer(640.0f, 480.0f, 0.0f, 5.0f); }, true,
         {-540.0f / 548.466f * 5.0f, -96.0f / 548.466f * 5.0f}},
        {"left of view", [] { return tslEnemy_ShootAtPlayer(-0.5f, 300.0f, 0.0f, 3.0f); }, false, {}},
        {"right of view", [] { return tslEnemy_ShootAtPlayer(640.5f, 300.0f, 0.0f, 3.0f); }, false, {}},
        {"above view", [] { return tslEnemy_ShootAtPlayer(100.0f, -0.5f, 0.0f, 3.0f); }, false, {}},
        {"below view", [] { return tslEnemy_ShootAtPlayer(100.0f, 480.5f, 0.0f, 3.0f); }, false, {}},
        {"angle", [] { return tslEnemy_ShootAtAngle(320.0f, 240.0f, 135.0f); }, true,
         {-4.0f / std::sqrt(2.0f), 4.0f / std::sqrt(2.0f)}},
        {"angle outside", [] { return tslEnemy_ShootAtAngle(-1.0f, 240.0f, 0.0f); }, false, {}},
        {"large outside", [] { return tslEnemy_ShootLargeAtPlayer(-100.0f, 384.0f, -45.0f, 5.0f); }, true,
         {diag, -diag}},
    };
    for (const Aim& c : cases) {
        SCOPED_TRACE(c.name);
        // These shots were never queued, so the test holds the reference and gives it back on
        // leaving the pass; the deleter is not run for null.
        std::unique_ptr<tslCChara, void (*)(tslCChara*)> shot(c.fire(), [](tslCChara* s) { qref_release(s); });
        ASSERT_EQ(shot != nullptr, c.made);
        if (!shot)
            continue;
        EXPECT_NEAR(shot->m_vel.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(shot->m_vel.y, c.velocity.y, 1e-3f);
    }
    // The creators leave queuing to their callers.
    EXPECT_TRUE(m_world->m_manager.m_pending.empty());
}

// From a character the shot aims 120 pixels above the player and is queued at once: a player
// standing just below the shooter is shot at upwards.
TEST_F(EnemyShot, FromACharacterTheShotAims120AboveThePlayer)
{
    // The player's feet are at (100, 400), so the target is (100, 280). From (100, 350) that is
    // straight up, and an offset of 90 turns it to the right. From (-60, 400) the way is (160,
    // -120), 200 long, giving 0.8 and -0.6 of speed 4; that shooter is also left of the view,
    // which this function does not test.
    const struct {
        QVec2 shooter;
        int32_t offset;
        QVec2 velocity;
    } cases[] = {
        {{100.0f, 350.0f}, 0, {0.0f, -4.0f}},
        {{100.0f, 200.0f}, 0, {0.0f, 4.0f}},
        {{100.0f, 350.0f}, 90, {4.0f, 0.0f}},
        {{-60.0f, 400.0f}, 0, {4.0f * 0.8f, -4.0f * 0.6f}},
    };
    for (const auto& c : cases) {
        // The sum differs in each case, which makes it enough to tell them apart in a failure.
        SCOPED_TRACE(c.shooter.y + c.offset);
        // Empties the queue of the previous case's shot, so exactly one is expected.
        m_world->m_manager.FlushPending();
        tslCChara shooter;
        shooter.m_pos = c.shooter;
        tslEnemy_ShootFromChara(c.offset, &shooter);
        ASSERT_EQ(m_world->m_manager.m_pending.size(), 1u);
        auto* shot = dynamic_cast<tslCEnemyShot*>(m_world->m_manager.m_pending.back());
        ASSERT_NE(shot, nullptr);
        EXPECT_FLOAT_EQ(shot->m_pos.x, c.shooter.x);
        EXPECT_FLOAT_EQ(shot->m_pos.y, c.shooter.y);
        EXPECT_NEAR(shot->m_vel.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(shot->m_vel.y, c.velocity.y, 1e-3f);
    }
}

#ifdef TSL_GOLDEN_DIR

// The small shot's two-page animation at twice its size, blended over what lies below; the large
// shot's still third page added onto it. Where they overlap the large one brightens the small.
TEST_F(EnemyShot, BothShotsDrawnInOneFrame)
{
    tslDraw_SetScreenTransform();
    fill(0xFF203040);
    std::vector<tslCChara*> shots;
    const auto draw = [&](tslCChara* a_shot, int a_steps) {
        for (int i = 0; i < a_steps; ++i)
            a_shot->Step();
        // A shot draws around the origin, and the small one also scales the world matrix by 2; the
        // push and pop keep both the shift and the scale from reaching the next shot.
        g_world_stack->push();
        qvideo_translate(a_shot->m_pos.x, a_shot->m_pos.y, 0.0f);
        a_shot->Draw();
        qvideo_pop_world();
        shots.push_back(a_shot);
    };
    qvideo_open_scene(g_qvideo);
    draw(new tslCEnemyShot(80.0f, 80.0f, 0.0f, 0.0f), 0);
    draw(new tslCEnemyShot(160.0f, 80.0f, 0.0f, 0.0f), 1); // the animation's second page
    draw(new tslCEnemyShotL(260.0f, 80.0f, 0.0f, 0.0f), 0);
    draw(new tslCEnemyShotL(340.0f, 80.0f, 0.0f, 0.0f), 0);
    // Order matters from here: this small shot is blended over the large one 10 pixels to its
    // left, and the last large shot is then added on top of it.
    draw(new tslCEnemyShot(350.0f, 80.0f, 0.0f, 0.0f), 0);
    draw(new tslCEnemyShotL(350.0f, 80.0f, 0.0f, 0.0f), 0);
    qvideo_close_scene(g_qvideo);
    // Released only after the scene is closed; these shots never joined the world, so nothing else
    // lets go of them.
    for (tslCChara* shot : shots)
        shot->release();
    gfx_test::expect_golden(target(), "enemy_shots.png");
}

#endif

} // namespace

// The block shots: the falling shot's timeline, aim, hover and single bounce; the orbital shot's
// speeds round the ellipse, its fade-in and its end with its parent; life, hits, their sounds and
// boxes; a drawing that hands the transforms back; and a drawing whose target cannot be drawn into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/izuminus_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/items/coin_gem.h"
#include "platform/sys/debug.h"

namespace {

// A parent whose core point is 50 pixels above its position.
class Core : public tslCChara {
public:
    // The offset tells the core point apart from the parent's position: a parent at (300, 250)
    // must be circled round (300, 200), so a shot using m_pos would be caught.
    float GetParam(int32_t a_id) override
    {
        if (a_id == TSL_BLOCKSHOT_PARAM_CORE_X)
            return m_pos.x;
        if (a_id == TSL_BLOCKSHOT_PARAM_CORE_Y)
            return m_pos.y - 50.0f;
        return tslCChara::GetParam(a_id);
    }
};

class BlockShot : public izuminus_test::IzuminusScene {
protected:
    // Makes a shot with the standard rise of -160 and joins it to the world. Most tests then set
    // m_state by hand to skip the phases they don't examine.
    CIzuminusFallingBlockShot* Falling(float a_x, float a_y, float a_wobble = 1.0f, int32_t a_delay = 0)
    {
        return m_world->Join(new CIzuminusFallingBlockShot(a_x, a_y, -160.0f, a_wobble, a_delay));
    }
    Core* Parent(float a_x, float a_y)
    {
        auto* core = new Core;
        core->m_pos = {a_x, a_y};
        return m_world->Join(core);
    }
    static bool Killed(const tslCChara* a_chara) { return (a_chara->m_flags & TSL_CHARA_KILLED) != 0; }
    // Only the answer matters here, so no rectangle is passed; GetBox accepts null for that.
    static bool HasBox(CIzuminusBlockShot_* a_shot, int32_t a_kind) { return a_shot->GetBox(nullptr, a_kind, 0) != 0; }
    // The hit flashes there are, by id: a new flash can be given the address of one freed meanwhile.
    std::set<int32_t> FlashIds() const
    {
        std::set<int32_t> ids;
        for (const CHitEffect* flash : Live<CHitEffect>())
            ids.insert(flash->m_id);
        return ids;
    }
    // Expects a set taken with FlashIds before the act under test. Flashes that ended in between
    // simply don't appear.
    std::vector<CHitEffect*> FlashesSince(const std::set<int32_t>& a_before) const
    {
        std::vector<CHitEffect*> flashes;
        for (CHitEffect* flash : Live<CHitEffect>())
            if (a_before.count(flash->m_id) == 0)
                flashes.push_back(flash);
        return flashes;
    }
};

TEST_F(BlockShot, TheFallingShotWaitsRisesHoversAndAims)
{
    struct Case {
        int32_t delay;
        int32_t frames;
        int32_t state;
        bool armed;
    };
    // A delay of 0 starts the rise in the first frame; the rise's tween runs 61 steps, the hover
    // 60 more after the frame that arms it, and the aim falls through to the flight at once.
    for (const Case c : {Case{0, 1, 2, false}, Case{3, 3, 0, false}, Case{3, 4, 2, false}, Case{0, 61, 2, false},
                         Case{0, 62, 4, true}, Case{0, 121, 4, true}, Case{0, 122, 6, true}}) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " frames " << c.frames);
        // This shot is not joined to the world, so nothing but the loop below steps it and the
        // frame counts are exact. It must therefore be released by hand at the end of each case.
        auto* shot = new CIzuminusFallingBlockShot(300.0f, 300.0f, -160.0f, 0.0f, c.delay);
        for (int32_t i = 0; i < c.frames; ++i)
            shot->Step();
        EXPECT_EQ(shot->m_state, c.state);
        EXPECT_EQ(HasBox(shot, TSL_BOX_DAMAGE), c.armed);
        EXPECT_EQ(HasBox(shot, TSL_BOX_ATTACK), c.armed);
        // The constructor switches the body box on, so it is there even during the delay, when the
        // other two are not.
        EXPECT_TRUE(HasBox(shot, TSL_BOX_BODY));
        if (c.state == 2) {
            EXPECT_LT(shot->m_pos.y, 300.0f);
        }
        // The call that reaches state 2 also steps the fade, so the alpha leaves 0 in the first
        // frame of the rise.
        EXPECT_EQ(shot->m_alpha > 0, c.state != 0);
        // The terrain flag arrives with the aim, and the aim passes to state 6 in the same call,
        // so state 5 is never seen from outside.
        EXPECT_EQ((shot->m_flags & TSL_CHARA_TERRAIN) != 0, c.state == 6);
        shot->release();
    }
}

TEST_F(BlockShot, TheAimFallsShortOfThePlayerOnTheShotsSideAtEightPixelsAFrame)
{
    // The player stands at (100, 400). The next draw of the play generator is the aim's offset.
    QRandom peek = m_stageRand;
    // Drawing from a copy leaves the real generator where it was, so r is the very number the shot
    // will draw for its offset.
    const float r = static_cast<float>(qrand_int(&peek, 131));
    struct Case {
        float x, y;
        float speed;
    };
    // The first shot stands exactly on its own aim point, where the distance is 0 and the speed
    // must be 0. The others come from the right and from the left of the player.
    for (const Case c :
         {Case{100.0f - 120.0f - r, 400.0f, 0.0f}, Case{400.0f, 100.0f, 8.0f}, Case{-300.0f, 400.0f, 8.0f}}) {
        SCOPED_TRACE(testing::Message() << "from " << c.x << ", " << c.y);
        // The generator is put back after the step so that every case draws the same r.
        QRandom saved = m_stageRand;
        auto* shot = Falling(c.x, c.y);
        // Starts at the aim; one step computes the velocity and goes on to state 6.
        shot->m_state = 5;
        shot->Step();
        m_stageRand = saved;
        ASSERT_EQ(shot->m_state, 6);
        // Dividing by a distance of 0 would show up here as a value that is not finite.
        ASSERT_TRUE(std::isfinite(shot->m_vel.x) && std::isfinite(shot->m_vel.y));
        EXPECT_NEAR(std::hypot(shot->m_vel.x, shot->m_vel.y), c.speed, 1e-4f);
        const float side = c.x <= 100.0f ? -1.0f : 1.0f;
        // A velocity of zero has no direction to compare, so the first case is left out.
        if (c.speed > 0.0f) {
            EXPECT_NEAR(std::atan2(shot->m_vel.y, shot->m_vel.x),
                        std::atan2(400.0f - c.y, 100.0f + side * (120.0f + r) - c.x), 1e-4f);
        }
        shot->Kill();
    }
}

TEST_F(BlockShot, OnlyAWobblingShotMovesWhileItHovers)
{
    for (const float wobble : {0.0f, 1.0f}) {
        auto* shot = Falling(300.0f, 300.0f, wobble);
        // State 3 sets the counter to 60 and the same step runs the first hover pass, so 59 remain
        // and start already includes one move.
        shot->m_state = 3;
        shot->Step();
        const QVec2 start = shot->m_pos;
        float farthest = 0.0f;
        // These 59 steps bring the counter to 0 with the shot still hovering; one more would send
        // it off to aim.
        for (int32_t i = 0; i < 59; ++i) {
            shot->Step();
            farthest = std::max(farthest, std::hypot(shot->m_pos.x - start.x, shot->m_pos.y - start.y));
        }
        EXPECT_EQ(shot->m_state, 4);
        if (wobble == 0.0f) {
            // Exact equality is right: with no wobble the hover never writes to the position.
            EXPECT_EQ(farthest, 0.0f);
        } else {
            EXPECT_GT(farthest, 10.0f);
        }
        shot->Kill();
    }
}

TEST_F(BlockShot, TheFallingShotBouncesOnceAndPuffsOutAtTheNextContact)
{
    struct Case {
        float vx;
        float bounceX; // the bounce's x speed before its jitter
    };
    // The sign of the incoming speed picks the side; a shot with no sideways speed must get none
    // beyond the jitter.
    for (const Case c : {Case{2.0f, 3.0f}, Case{-2.0f, -3.0f}, Case{0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "vx " << c.vx);
        auto* shot = Falling(0.0f, 370.0f); // far enough from the wall at x 600
        // Skipping the aim also skips the terrain flag it sets, so the flag is added by hand on
        // the next line.
        shot->m_state = 6;
        shot->m_flags |= TSL_CHARA_TERRAIN;
        shot->m_vel = {c.vx, 8.0f};
        int32_t frames = 0;
        // The frame limit turns a bounce that never comes into a failed assertion instead of an
        // endless loop.
        while (shot->m_bouncePending && frames < 20) {
            Frames(1);
            ++frames;
        }
        ASSERT_FALSE(shot->m_bouncePending);
        EXPECT_FALSE(Killed(shot));
        // The jitter is at most 0.2 either way; the extra 0.0001 allows for rounding.
        EXPECT_NEAR(shot->m_vel.x, c.bounceX, 0.2001f);
        // By the time the frame is over, the new acceleration has been added once to the bounce
        // speed of -8 or -7.
        EXPECT_TRUE(shot->m_vel.y == -8.0f + 0.1f || shot->m_vel.y == -7.0f + 0.1f) << shot->m_vel.y;
        EXPECT_EQ(shot->m_acc.y, 0.1f);
        // Taken after the bounce, so the single flash counted below can only come from the final
        // contact.
        const std::set<int32_t> before = FlashIds();
        // Rising at 8 and slowing by 0.1 a frame, the shot needs about 160 frames to come down
        // again, well within the limit.
        while (!Killed(shot) && frames < 400) {
            Frames(1);
            ++frames;
        }
        ASSERT_TRUE(Killed(shot));
        const std::vector<CHitEffect*> flashes = FlashesSince(before);
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_NEAR(flashes[0]->m_pos.x, shot->m_pos.x, 8.0f);
        EXPECT_NEAR(flashes[0]->m_pos.y, 392.0f, 8.0f); // where the shot's body meets the floor
    }
}

// A spent shot meeting the ground puffs out where this frame's step crosses the line it met, or
// where it is when the step does not reach the line (its body touched first).
TEST_F(BlockShot, ASpentShotPuffsOutWhereItsStepCrossesTheLine)
{
    const QMapLine line{0, 305, 200, 305};
    const struct {
        float vy;
        const QMapLine* lines;
        int32_t count;
        // A speed of 10 carries the step from 300 to 310 and across the line at 305. A speed of 4
        // stops at 304, and a count of 0 means the pointer is not used; both leave the puff at
        // 300.
        float puffY;
    } cases[] = {{10.0f, &line, 1, 305.0f}, {4.0f, &line, 1, 300.0f}, {10.0f, &line, 0, 300.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "vy " << c.vy << ", " << c.count << " lines");
        auto* shot = Falling(100.0f, 300.0f);
        // With the bounce used up, the falling shot hands the contact on to the base class.
        shot->m_bouncePending = 0;
        shot->m_vel = {0.0f, c.vy};
        const std::set<int32_t> before = FlashIds();
        // Called directly, without a world frame, so the position and velocity are exactly those
        // set above.
        shot->OnTerrainCollision(c.lines, c.count);
        EXPECT_TRUE(Killed(shot));
        const std::vector<CHitEffect*> flashes = FlashesSince(before);
        ASSERT_EQ(flashes.size(), 1u);
        EXPECT_FLOAT_EQ(flashes[0]->m_pos.x, 100.0f);
        EXPECT_FLOAT_EQ(flashes[0]->m_pos.y, c.puffY);
        Frames(1);
    }
}

TEST_F(BlockShot, TheOrbitalShotIsSlowOnTheLeftArc)
{
    struct Case {
        float start; // a fraction of a turn
        float advance;
    };
    // The speed changes at 0.4 and 0.7 of a turn, so 0.375 and 0.45 straddle one edge and 0.65 and
    // 0.75 the other. The start of -0.25 is the same place as 0.75 and checks a negative phase.
    for (const Case c : {Case{0.5f, 0.02f}, Case{0.0f, 0.06f}, Case{0.375f, 0.06f}, Case{0.45f, 0.02f},
                         Case{0.65f, 0.02f}, Case{0.75f, 0.06f}, Case{-0.25f, 0.06f}}) {
        Core* core = Parent(300.0f, 250.0f);
        auto* shot = m_world->Join(new CIzuminusOrbitalBlockShot(core, c.start));
        // The shot begins at its parent's position, not on the ellipse; the first step's velocity
        // takes it there.
        EXPECT_EQ(shot->m_pos.x, 300.0f);
        const float phase = shot->m_phase;
        shot->Step();
        EXPECT_NEAR(shot->m_phase - phase, c.advance, 1e-5f) << c.start;
        // Position plus velocity must be the ellipse point for the phase already advanced. The 200
        // below is the core's height, 250 - 50.
        EXPECT_NEAR(shot->m_pos.x + shot->m_vel.x, 300.0f + std::cos(shot->m_phase) * 60.0f, 1e-3f);
        EXPECT_NEAR(shot->m_pos.y + shot->m_vel.y, 200.0f + std::sin(shot->m_phase) * 30.0f, 1e-3f);
        shot->Kill();
        core->Kill();
    }
}

TEST_F(BlockShot, TheOrbitalShotFadesInAfterTwoSecondsAndOnlyThenHurts)
{
    struct Case {
        int32_t frames;
        int32_t alpha;
        bool armed;
    };
    auto* shot = m_world->Join(new CIzuminusOrbitalBlockShot(Parent(300.0f, 250.0f), 0.0f));
    int32_t done = 0;
    // The alpha follows integer division: at step 121 the counter is 29, 29 * 255 / 30 is 246 and
    // 9 is left; at step 135 it is 15, giving 255 - 127 = 128. Step 150 is opaque but still
    // harmless.
    for (const Case c : {Case{120, 0, false}, Case{121, 9, false}, Case{135, 128, false}, Case{150, 255, false},
                         Case{151, 255, true}}) {
        // Steps only the difference from the previous case, because one shot runs through the
        // whole table; the frames must stay in rising order.
        for (; done < c.frames; ++done)
            shot->Step();
        EXPECT_EQ(shot->m_alpha, c.alpha) << c.frames;
        EXPECT_EQ(HasBox(shot, TSL_BOX_DAMAGE), c.armed) << c.frames;
        EXPECT_EQ(HasBox(shot, TSL_BOX_ATTACK), c.armed) << c.frames;
        // The orbital shot never switches its body box on, unlike the falling one.
        EXPECT_FALSE(HasBox(shot, TSL_BOX_BODY));
    }
}

TEST_F(BlockShot, TheOrbitalShotEndsTheFrameItsParentIsKilledOrDeleted)
{
    for (const bool deleted : {false, true}) {
        // The core is not joined to the world, so the test alone decides when it goes: released at
        // once in one case, killed but still present in the other.
        auto* core = new Core;
        core->m_pos = {300.0f, 250.0f};
        auto* shot = m_world->Join(new CIzuminusOrbitalBlockShot(core, 0.25f));
        // A step with the parent alive shows that the shot would otherwise go on, and gives it a
        // velocity to compare.
        shot->Step();
        ASSERT_FALSE(Killed(shot));
        const QVec2 vel = shot->m_vel;
        if (deleted)
            core->release();
        else
            core->Kill();
        shot->Step();
        EXPECT_TRUE(Killed(shot)) << deleted;
        // The step must return before it works out a new target, so the velocity stays as it was.
        EXPECT_EQ(shot->m_vel.x, vel.x);
        if (!deleted)
            core->release();
    }
}

TEST_F(BlockShot, HitsTakeLifeUntilTheLastOneWhichMayLeaveAGem)
{
    struct Case {
        int32_t damage;
        int32_t attributes;
        int32_t life;
    };
    // From 5 life: 2 and 4 are survived, 5 is exactly enough, and 1 kills only through its
    // attribute bit. Damage 9 must leave 0, not -4.
    for (const Case c : {Case{2, 0, 3}, Case{4, 0, 1}, Case{5, 0, 0}, Case{1, 0x1, 0}, Case{9, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "damage " << c.damage << " attributes " << c.attributes);
        auto* shot = Falling(300.0f, 200.0f);
        const size_t gems = Live<tslCGemItem>().size();
        const int32_t draws = stage_draws();
        QRandom peek = m_stageRand;
        // Rolls the gem chance on a copy, so the test knows the outcome while the shot still draws
        // the same number.
        const bool gem = qrand_int(&peek, 100) < 80;
        tslHitRecord hit = Hit(c.damage, c.attributes);
        sound_test::SoundRecorder played;
        EXPECT_TRUE(shot->OnDamaged(&hit));
        EXPECT_EQ(izuminus_test::heard(played), "1:@shot_attack");
        EXPECT_EQ(shot->m_life, c.life);
        EXPECT_EQ(Killed(shot), c.life == 0);
        if (c.life > 0) {
            // A hit that is survived must not touch the stage generator.
            EXPECT_EQ(stage_draws(), draws);
            continue;
        }
        EXPECT_EQ(stage_draws() - draws, gem ? 4 : 1); // the chance, the gem's own placement, its speed
        const std::vector<tslCGemItem*> after = Live<tslCGemItem>();
        ASSERT_EQ(after.size(), gems + (gem ? 1 : 0));
        if (gem) {
            EXPECT_GE(after.back()->m_vel.x, -1.0f);
            EXPECT_LE(after.back()->m_vel.x, 1.0f);
        }
        // The shot is now at life 0, so a further hit is refused before its sound.
        hit = Hit(1, 0);
        EXPECT_FALSE(shot->OnDamaged(&hit));
        EXPECT_EQ(izuminus_test::heard(played), "");
    }
}

TEST_F(BlockShot, AShotHitsOnceAndReportsNoBoxOnceSpent)
{
    auto* shot = Falling(300.0f, 200.0f);
    // Arms the shot by hand, since the boxes otherwise come on only after the rise.
    shot->m_damageBox = shot->m_attackBox = 1;
    QRect box;
    const auto corners = [](const QRect& a_r) {
        return std::vector<int32_t>{a_r.left, a_r.top, a_r.right, a_r.bottom};
    };
    ASSERT_EQ(shot->GetBox(&box, TSL_BOX_DAMAGE, 0), 1);
    EXPECT_EQ(corners(box), (std::vector<int32_t>{-16, -16, 16, 16}));
    ASSERT_EQ(shot->GetBox(&box, TSL_BOX_ATTACK, 0), 1);
    EXPECT_EQ(corners(box), (std::vector<int32_t>{-8, -8, 8, 8}));
    // There is one box of each kind, so index 1 finds nothing.
    EXPECT_EQ(shot->GetBox(&box, TSL_BOX_ATTACK, 1), 0);
    shot->m_flags |= TSL_CHARA_INVINCIBLE;
    EXPECT_FALSE(HasBox(shot, TSL_BOX_DAMAGE));
    EXPECT_TRUE(HasBox(shot, TSL_BOX_ATTACK));

    // The values differ from what a shot deals, so the checks below show that both fields are
    // overwritten.
    tslHitRecord hit = Hit(7, 0x40);
    sound_test::SoundRecorder played;
    shot->OnAttackHit(&hit);
    EXPECT_EQ(izuminus_test::heard(played), "1:@shot_attack");
    EXPECT_EQ(hit.damage, 2);
    EXPECT_EQ(hit.attributes, 0);
    EXPECT_TRUE(Killed(shot));
    // The life is still 5 here, so it is the killed flag alone that removes the boxes.
    for (const int32_t kind : {TSL_BOX_DAMAGE, TSL_BOX_ATTACK, TSL_BOX_BODY})
        EXPECT_FALSE(HasBox(shot, kind));
}

TEST_F(BlockShot, AFailedSurfaceIsReportedAndKeepsTheTargetStack)
{
    // Static, because the hook below is a lambda without captures and can only reach such a
    // variable; it is cleared in case the test runs again.
    static std::vector<std::string> reports;
    reports.clear();
    qerr_flags = 2;
    plat::set_message_box_hook([](const std::string&, const std::string& a_text) { reports.push_back(a_text); });
    auto* shot = Falling(300.0f, 200.0f);
    shot->m_alpha = 255;
    // Takes away the device surface but keeps the target object, so Draw gets past its null check
    // and reaches the push.
    g_cellShared.m_target->release_device();
    const size_t depth = g_rendertarget_stack.size();
    shot->Draw();
    // The hook and the surface are put back before the first assertion, so a failure cannot carry
    // them into later tests.
    gfx_test::quiet_message_boxes();
    g_cellShared.m_target->restore_device();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("サーフェスを取得できません"), std::string::npos) << reports[0];
    EXPECT_EQ(g_rendertarget_stack.size(), depth);
}

// The stage draws its characters one after another, each inside its own push of the world matrix:
// a shot must hand the transforms back as it found them, or everything drawn after it in the frame
// lands elsewhere.
TEST_F(BlockShot, DrawingHandsTheTransformsBackAsItFoundThem)
{
    auto* falling = Falling(300.0f, 200.0f);
    auto* orbital = m_world->Join(new CIzuminusOrbitalBlockShot(Parent(300.0f, 250.0f), 0.0f));
    // Both kinds go through the same base Draw, the falling shot with its body box and the orbital
    // one beside its parent.
    for (CIzuminusBlockShot_* shot :
         {static_cast<CIzuminusBlockShot_*>(falling), static_cast<CIzuminusBlockShot_*>(orbital)}) {
        SCOPED_TRACE(shot == falling ? "falling" : "orbital");
        shot->m_alpha = 255;
        qvideo_set_screen(640, 480);
        g_world_stack->push();
        // Moves the world away from its default, so a Draw that reset the matrix instead of
        // restoring it would be noticed.
        qvideo_translate(300.0f, 200.0f, 0.0f);
        const size_t depths[3] = {g_world_stack->depth(), g_view_stack->depth(), g_projection_stack->depth()};
        const plat::Matrix tops[3]
            = {*g_world_stack->get_top(), *g_view_stack->get_top(), *g_projection_stack->get_top()};
        const uint64_t calls = qvideo_draw_calls();
        shot->Draw();
        // Without this check, a Draw that returned early would pass by doing nothing.
        ASSERT_GT(qvideo_draw_calls(), calls);
        const plat::MatrixStack* stacks[3] = {g_world_stack, g_view_stack, g_projection_stack};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(stacks[i]->depth(), depths[i]) << i;
            // The matrices are compared byte for byte, so they have to be popped back; undoing a
            // scale or a move by calculation could leave rounding behind.
            EXPECT_EQ(std::memcmp(stacks[i]->get_top(), &tops[i], sizeof tops[i]), 0) << i;
        }
        qvideo_pop_world();
    }
}

} // namespace

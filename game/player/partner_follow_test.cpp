/*
 * Checks the partner's controller by calling it on a built scene and comparing the two follow
 * globals and the pad's counters with expected values. A table covers single calls, one situation
 * a row; three further tests run several calls, where the globals and the hold counters must carry
 * over from one call to the next. The follower is a stub whose stance and action are plain fields,
 * and nothing here moves or turns it except the test itself. Because the follow state is global,
 * each test sets it before stepping and resets it at the end.
 */
#include "game/player/partner_follow.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/input/keystate.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/world_test_support.h"

namespace {

// A partner whose stance and action the test sets; its feet are at its position.
class Follower : public tslCStillPlayer {
public:
    float GetParam(int32_t a_id) override
    {
        // Parameter 15 is the one the controller reads as the neutral stance. The number is
        // repeated here because the controller's constant is private to its source file.
        if (a_id == 15)
            return neutral ? 1.0f : 0.0f;
        return tslCPlayer::GetParam(a_id);
    }
    int32_t GetAction() override { return action; }
    // Gives a zero offset for each id, which keeps the feet at m_pos and the distances in the
    // tables exact.
    bool GetLocalPoint(QVec2* a_point, int32_t a_id) override
    {
        *a_point = {0.0f, 0.0f};
        return true;
    }

    bool neutral = true;
    int32_t action = 0;
};

// Where an enemy stands relative to a follower at (1000, 500) facing right: within the 120 the
// controller looks ahead and behind, or 130 away, beyond it.
enum Place {
    kUpperFront,
    kLowerFront,
    kUpperBehind,
    kLowerBehind,
    kUpperFarFront,
    kLowerFarFront,
    kUpperFarBehind,
    kLowerFarBehind
};

constexpr float kFollowerX = 1000.0f;
constexpr float kFollowerY = 500.0f;

QVec2 place_at(Place a_place)
{
    // In the order of Place.
    constexpr QVec2 kPlaces[] = {{1060.0f, 410.0f}, {1060.0f, 470.0f}, {940.0f, 410.0f}, {940.0f, 470.0f},
                                 {1130.0f, 410.0f}, {1130.0f, 470.0f}, {870.0f, 410.0f}, {870.0f, 470.0f}};
    // The enumerator is the index, so a new Place needs its entry at the same position in the
    // array.
    return kPlaces[a_place];
}

// The world of one situation: the enemies, the leader and the follower.
struct Scene {
    explicit Scene(const std::vector<Place>& a_enemies)
    {
        for (Place place : a_enemies) {
            BoxChara* enemy = world.Join(new BoxChara(2));
            enemy->m_pos = place_at(place);
            // The box reaches 5 each way, small enough to lie wholly in one search area. At (1060,
            // 410) it spans 55 to 65 ahead of the follower and 85 to 95 above its feet, inside the
            // upper area; at x 1130 it starts 125 ahead, past the reach of 120.
            enemy->boxes[TSL_BOX_DAMAGE] = {{-5, -5, 5, 5}};
        }
        follower->m_pos = {kFollowerX, kFollowerY};
        // A previous feet point 4 units back makes the follower count as moving unless a row asks
        // for stuck.
        follower->m_prevFeet = {kFollowerX - 4.0f, kFollowerY};
        leader->m_pos = {kFollowerX, kFollowerY};
    }
    void Step() { tslPartner_AutoControl(leader.p, follower.p, &keys); }

    // Declared first, so it is constructed before the leader and the follower and destroyed after
    // them.
    TestWorld world;
    Held<BoxChara> leader;
    Held<Follower> follower;
    QKeyState keys{};
};

// One row of the table: the globals, the scene and the counters before a single call, then what
// that call must leave. The rows are filled by position, so a field added or moved here shifts the
// meaning of each row.
struct Situation {
    const char* name;
    int32_t state;
    int32_t frames;
    bool neutral;
    int32_t facing;
    float dx; // leader x - follower x
    std::vector<Place> enemies;
    int16_t x0, y0; // hold counters before the call
    int32_t action;
    bool stuck; // the follower stands at its previous feet point
    // After the call.
    int32_t state_after;
    // One more than frames when the state stays the same, 0 when it changes.
    int32_t frames_after;
    // The x and y hold counters, then the fire and jump button counters. C has no column, since it
    // must be 0 in each row.
    int16_t x, y, a, b;
};

} // namespace

TEST(PartnerFollow, OneStepPerSituation)
{
    // The first row reads: idle for 9 frames, neutral, facing right, leader at distance 0, an
    // enemy above in front, counters 3 and 2. Idle clears both counters and chooses state 2 with 0
    // frames; fire stays 0 because the shot belongs to the next call.
    const Situation cases[] = {
        // Idle: shoot what is in front, turn toward what is behind, walk when the leader is far.
        {"idle, enemy above in front", 0, 9, true, 1, 0, {kUpperFront}, 3, 2, 0, false, 2, 0, 0, 0, 0, 0},
        {"idle, enemy low in front", 0, 9, true, 1, 0, {kLowerFront}, 3, 2, 0, false, 4, 0, 0, 0, 0, 0},
        {"idle, both in front: upper first", 0, 9, true, 1, 0, {kLowerFront, kUpperFront}, 0, 0, 0, false, 2, 0, 0, 0,
         0, 0},
        {"idle, enemy above behind", 0, 4, true, 1, 0, {kUpperBehind}, 0, 0, 0, false, 0, 5, -1, 0, 0, 0},
        {"idle, enemy low behind, facing left", 0, 4, true, -1, 0, {kLowerFront /* behind when facing left */}, 0, 0, 0, false, 0, 5, 1, 0, 0, 0},
        {"idle, enemy behind keeps it from walking", 0, 4, true, 1, 300, {kUpperBehind}, 0, 0, 0, false, 0, 5, -1, 0, 0,
         0},
        {"idle, not neutral: enemies unseen, walks", 0, 4, false, 1, 300, {kUpperFront}, 0, 0, 0, false, 1, 0, 0, 0, 0,
         0},
        {"idle, not neutral, leader near", 0, 4, false, 1, 100, {}, 5, 5, 0, false, 0, 5, 0, 0, 0, 0},
        {"idle, leader just beyond 180", 0, 4, true, 1, -180.5f, {}, 0, 0, 0, false, 1, 0, 0, 0, 0, 0},
        {"idle, leader at 180", 0, 4, true, 1, 180, {}, 0, 0, 0, false, 0, 5, 0, 0, 0, 0},
        // Enemies beyond the 120 it looks ahead and behind are not seen.
        {"idle, enemy above beyond reach in front", 0, 4, true, 1, 0, {kUpperFarFront}, 0, 0, 0, false, 0, 5, 0, 0, 0,
         0},
        {"idle, enemy low beyond reach in front", 0, 4, true, 1, 0, {kLowerFarFront}, 0, 0, 0, false, 0, 5, 0, 0, 0, 0},
        {"idle, enemy above beyond reach behind", 0, 4, true, 1, 0, {kUpperFarBehind}, 0, 0, 0, false, 0, 5, 0, 0, 0,
         0},
        {"idle, enemy low beyond reach behind", 0, 4, true, 1, 0, {kLowerFarBehind}, 0, 0, 0, false, 0, 5, 0, 0, 0, 0},
        // Walking: the x counter steps toward the leader; an enemy or arrival ends it.
        {"walk right", 1, 2, false, 1, 200, {}, 4, 7, 0, false, 1, 3, 5, 7, 0, 0},
        {"walk, leader now left: one step back", 1, 2, false, 1, -200, {}, 4, 0, 0, false, 1, 3, 3, 0, 0, 0},
        {"walk, arrived at 30", 1, 2, false, 1, -30, {}, 4, 0, 0, false, 0, 0, 4, 0, 0, 0},
        {"walk, at 31", 1, 2, false, 1, 31, {}, 0, 0, 0, false, 1, 3, 1, 0, 0, 0},
        {"walk, enemy low behind", 1, 2, false, 1, 200, {kLowerBehind}, 4, 0, 0, false, 0, 0, 4, 0, 0, 0},
        {"walk, enemy above in front", 1, 2, true, -1, 200, {kUpperFront}, 4, 0, 0, false, 0, 0, 4, 0, 0, 0},
        {"walk, enemy above beyond reach in front", 1, 2, false, 1, 200, {kUpperFarFront}, 4, 0, 0, false, 1, 3, 5, 0, 0,
         0},
        {"walk, enemy low beyond reach in front", 1, 2, false, 1, 200, {kLowerFarFront}, 4, 0, 0, false, 1, 3, 5, 0, 0,
         0},
        {"walk, enemy above beyond reach behind", 1, 2, false, 1, 200, {kUpperFarBehind}, 4, 0, 0, false, 1, 3, 5, 0, 0,
         0},
        {"walk, enemy low beyond reach behind", 1, 2, false, 1, 200, {kLowerFarBehind}, 4, 0, 0, false, 1, 3, 5, 0, 0,
         0},
        {"walk, running against a wall: jump", 1, 2, false, 1, 200, {}, 4, 0, ACT_RUN_LOOP, true, 1, 3, 5, 0, 0, 1},
        {"walk, running freely", 1, 2, false, 1, 200, {}, 4, 0, ACT_RUN_LOOP, false, 1, 3, 5, 0, 0, 0},
        {"walk, standing at the wall, not running", 1, 2, false, 1, 200, {}, 4, 0, 0, true, 1, 3, 5, 0, 0, 0},
        // Shooting: fire on the state's first frame only, back to idle once neutral.
        {"shoot, first frame", 2, 0, false, 1, 0, {}, 0, 0, 0, false, 2, 1, 0, 0, 1, 0},
        {"shoot, later frame", 2, 1, false, 1, 0, {}, 0, 0, 0, false, 2, 2, 0, 0, 0, 0},
        {"shoot, first frame and neutral", 2, 0, true, 1, 0, {}, 0, 0, 0, false, 0, 0, 0, 0, 1, 0},
        // Crouching: y held down throughout.
        {"crouch watch, enemy low in front", 3, 6, true, 1, 0, {kLowerFront}, 0, 3, 0, false, 4, 0, 0, 4, 0, 0},
        {"crouch watch, enemy low behind", 3, 6, true, 1, 0, {kLowerBehind}, 0, 3, 0, false, 3, 7, -1, 4, 0, 0},
        {"crouch watch, only an enemy above", 3, 6, true, 1, 0, {kUpperFront}, 0, 3, 0, false, 0, 0, 0, 4, 0, 0},
        {"crouch watch, enemy low beyond reach in front", 3, 6, true, 1, 0, {kLowerFarFront}, 0, 3, 0, false, 0, 0, 0, 4,
         0, 0},
        {"crouch watch, enemy low beyond reach behind", 3, 6, true, 1, 0, {kLowerFarBehind}, 0, 3, 0, false, 0, 0, 0, 4,
         0, 0},
        {"crouch down, not yet neutral", 4, 1, false, 1, 0, {}, 0, 1, 0, false, 4, 2, 0, 2, 0, 0},
        {"crouch down, neutral", 4, 1, true, 1, 0, {}, 0, 1, 0, false, 5, 0, 0, 2, 0, 0},
        {"crouch shot", 5, 0, false, 1, 0, {}, 0, 2, 0, false, 6, 0, 0, 3, 1, 0},
        {"wait, not neutral", 6, 0, false, 1, 0, {}, 0, 3, 0, false, 6, 1, 0, 4, 0, 0},
        {"wait, neutral", 6, 0, true, 1, 0, {}, 0, 3, 0, false, 3, 0, 0, 4, 0, 0},
    };
    for (const Situation& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each row keeps one row's enemies and key counters out of the next.
        Scene scene(c.enemies);
        scene.follower->neutral = c.neutral;
        scene.follower->m_facing = c.facing;
        scene.follower->action = c.action;
        // Equal x values give a difference of 0, within the controller's tolerance, so the
        // follower counts as stuck. The jump still needs ACT_RUN_LOOP as well.
        if (c.stuck)
            scene.follower->m_prevFeet.x = kFollowerX;
        scene.leader->m_pos.x = kFollowerX + c.dx;
        scene.keys.x = c.x0;
        scene.keys.y = c.y0;
        for (int16_t& counter : scene.keys.counter)
            counter = 7; // buttons held from the previous call
        // Both globals are set, since the shoot state fires only with a frame count of 0.
        tslPartner_FollowState = c.state;
        tslPartner_FollowFrames = c.frames;

        scene.Step();

        EXPECT_EQ(tslPartner_FollowState, c.state_after);
        EXPECT_EQ(tslPartner_FollowFrames, c.frames_after);
        EXPECT_EQ(scene.keys.x, c.x);
        EXPECT_EQ(scene.keys.y, c.y);
        EXPECT_EQ(scene.keys.counter[0], c.a);
        EXPECT_EQ(scene.keys.counter[1], c.b);
        EXPECT_EQ(scene.keys.counter[2], 0);
        EXPECT_EQ(scene.keys.counter[3], 7); // other buttons are not the controller's
    }
    // The last row leaves the globals in state 3, which would otherwise carry into whatever test
    // runs next in this process.
    tslPartner_ResetFollow();
}

TEST(PartnerFollow, WalksToTheLeaderThenIdles)
{
    Scene scene({});
    // Not neutral, so idle looks only at the distance.
    scene.follower->neutral = false;
    scene.leader->m_pos.x = kFollowerX + 250.0f;
    tslPartner_ResetFollow();
    // Frame 0 starts the walk; then the follower closes in 50 units a frame.
    const struct {
        int32_t state;
        int16_t x;
    } frames[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {0, 5}, {0, 0}};
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i);
        scene.Step();
        EXPECT_EQ(tslPartner_FollowState, frames[i].state);
        EXPECT_EQ(scene.keys.x, frames[i].x);
        // Call 5 still sees a distance of 50, above the stopping distance of 30, and raises x to
        // 5. Call 6 sees 0 and goes idle with x left at 5; call 7 runs the idle branch, which
        // clears it. Call 0 only chooses the walk, so the follower is not moved after it.
        if (tslPartner_FollowState == 1 && i > 0)
            scene.follower->m_pos.x += 50.0f; // dx 250, 200, 150, 100, 50, 50, then 0
    }
    tslPartner_ResetFollow();
}

TEST(PartnerFollow, TurnsTowardAnEnemyBehindThenShoots)
{
    Scene scene({kUpperBehind});
    tslPartner_ResetFollow();
    scene.Step();
    // The turn is a press away from the facing, made while the state stays idle.
    EXPECT_EQ(scene.keys.x, -1);
    EXPECT_EQ(tslPartner_FollowState, 0);
    // The enemy has not moved, but with the facing reversed it now lies in the upper front area,
    // so the next call chooses to shoot.
    scene.follower->m_facing = -1; // the pad's left turned it round
    scene.Step();
    EXPECT_EQ(tslPartner_FollowState, 2);
    // Idle clears x before it looks for enemies, so the turning press does not last into the shot.
    EXPECT_EQ(scene.keys.x, 0);
    scene.follower->neutral = false; // the shot starts
    int32_t shots = 0;
    for (int32_t i = 0; i < 5; ++i) {
        scene.Step();
        shots += scene.keys.counter[0];
    }
    // Only the first of the five calls finds a frame count of 0. The other four stay in the shoot
    // state without firing, because the stance is not neutral.
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(tslPartner_FollowState, 2);
    EXPECT_EQ(tslPartner_FollowFrames, 5);
    // Neutral again stands for the shot being over, which is what lets the state return to idle.
    scene.follower->neutral = true;
    scene.Step();
    EXPECT_EQ(tslPartner_FollowState, 0);
    tslPartner_ResetFollow();
}

// Checks that a full counter stays put when stepped once more, for x while walking right and for y
// while crouching. Without the clamp the sum would be one above the limit.
TEST(PartnerFollow, HoldCountersStopAtTheirLimit)
{
    Scene scene({});
    scene.follower->neutral = false;
    scene.leader->m_pos.x = kFollowerX + 500.0f;
    tslPartner_FollowState = 1;
    scene.keys.x = QIN_COUNTER_MAX;
    scene.Step();
    EXPECT_EQ(scene.keys.x, QIN_COUNTER_MAX);
    // State 6 holds down and, with the follower not neutral, stays where it is, so this call does
    // nothing to y but step it.
    tslPartner_FollowState = 6;
    scene.keys.y = QIN_COUNTER_MAX;
    scene.Step();
    EXPECT_EQ(scene.keys.y, QIN_COUNTER_MAX);
    tslPartner_ResetFollow();
}

// The Stellar clocks' arms: the pose machine that the attack machine drives and the drawing of
// the joint chain.
#include "game/boss/stellarclocks/clock_arm.h"

#include "engine/anim/edge.h"
#include "engine/app/mathutil.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/boss/stellarclocks/clock_sprites.h"

namespace {

// Runs one arm as a small state machine over tweens and draws its joints as a nested chain. An
// order from tslClockArm_SetPose waits in pose and poseTimer until the next tslClockArm_Step,
// where run_pose turns it into tween targets and either goes back to pose 0 or moves on to a
// follow-up pose. Pose 0 means that no order is pending, not that the arm is still: tweens already
// started run on. tslClockArm_Init has to come first, since the poses index the joints directly.
constexpr float kPi = 3.14159f;
constexpr int32_t kLastJoint = tslClockArm_JointCount - 1;

float deg(float a_degrees)
{
    return a_degrees * kPi / 180.0f;
}

// Writes every field of the tween, so a movement still in progress is dropped and later steps
// leave the value alone. Changing m_current by itself would let the old movement carry on.
void set_at_rest(QTweenF* a_tween, float a_value)
{
    a_tween->m_previous = a_value;
    a_tween->m_start = a_value;
    a_tween->m_target = a_value;
    a_tween->m_current = a_value;
    a_tween->m_frames_left = -1;
}

// Joint 0's offset and all five angles (degrees) over n frames along the sine ease-out.
void bend(tslClockArm* a_arm, float a_x, float a_y, const float (&a_angles)[tslClockArm_JointCount], int32_t a_n)
{
    a_arm->joints[0].x.start_decel(a_x, a_n);
    a_arm->joints[0].y.start_decel(a_y, a_n);
    for (int32_t i = 0; i < tslClockArm_JointCount; ++i)
        a_arm->joints[i].angle.start_decel(deg(a_angles[i]), a_n);
    // While handSpin is not 0, tslClockArm_Step overwrites the last joint's angle each frame,
    // which would cancel the bend just started on it. Clearing it here also lets a new bending
    // pose cut a sweep short.
    set_at_rest(&a_arm->handSpin, 0.0f);
}

// One Step of a wait: true once the timer is spent (the Step that leaves the pose).
bool wait_done(tslClockArm* a_arm)
{
    // The timer is tested before it is lowered, so a wait of n takes n + 1 Steps: 40 gives 40
    // false results and leaves the pose on the 41st Step.
    if (a_arm->poseTimer > 0) {
        --a_arm->poseTimer;
        return false;
    }
    return true;
}

void run_pose(tslClockArm* a_arm)
{
    const int32_t n = a_arm->poseTimer;
    std::vector<tslClockJoint>& j = a_arm->joints;
    switch (a_arm->pose) {
    case 1:
        // The hand spin can leave a joint beyond half a turn. Folding the angles into one turn
        // first keeps the bend from unwinding the surplus.
        for (tslClockJoint& joint : j)
            set_at_rest(&joint.angle, qmath_normalize_rad_f(joint.angle.m_current));
        bend(a_arm, 20.0f, 0.0f, {10.0f, 140.0f, 60.0f, 60.0f, 70.0f}, n);
        a_arm->pose = 0;
        break;
    case 2:
    case 21:
        bend(a_arm, 0.0f, -20.0f, {-150.0f, 60.0f, 0.0f, 0.0f, 0.0f}, n);
        a_arm->pose = 0;
        break;
    case 3:
        a_arm->angle.start_decel(0.0f, n);
        bend(a_arm, 0.0f, -20.0f, {160.0f, 90.0f, 40.0f, 100.0f, -30.0f}, n);
        a_arm->pose = 0;
        break;
    case 4:
        bend(a_arm, 0.0f, 20.0f, {180.0f, 120.0f, 60.0f, 0.0f, 0.0f}, n);
        // poseTimer still holds n, so pose 5 waits out the bend before the arm turns home.
        a_arm->pose = 5;
        break;
    case 5:
        if (wait_done(a_arm)) {
            // Each arm's home is its index times 120 degrees, so index 2 goes to 240. The turn
            // takes 10 frames whatever the order's count was.
            a_arm->angle.start_decel(deg(static_cast<float>(a_arm->index) * 120.0f), 10);
            a_arm->pose = 0;
        }
        break;
    case 6:
        // Joints 1 and 4 alone get new targets; the others keep their angles, and a running hand
        // spin is not cleared as bend would do.
        j[1].angle.start_decel(deg(60.0f), n);
        j[4].angle.start_decel(deg(10.0f), n);
        a_arm->pose = 7;
        break;
    case 7:
    case 20:
        if (wait_done(a_arm))
            a_arm->pose = 0;
        break;
    case 8:
        bend(a_arm, 0.0f, -20.0f, {-120.0f, 120.0f, 30.0f, 120.0f, -120.0f}, n);
        a_arm->pose = 0;
        break;
    case 9:
        // Two whole turns relative to the present angle, so the arm ends pointing where it began;
        // pose 10 does the same with six.
        a_arm->angle.start_smooth(a_arm->angle.m_current + deg(720.0f), n);
        a_arm->pose = 0;
        break;
    case 10:
        a_arm->angle.start_smooth(a_arm->angle.m_current + deg(2160.0f), n);
        a_arm->pose = 0;
        break;
    case 11:
        // One arm spacing backwards, in a fixed 30 frames; the order's frame count is not used.
        a_arm->angle.start_smooth(a_arm->angle.m_current - deg(120.0f), 30);
        a_arm->pose = 0;
        break;
    case 12:
        bend(a_arm, 0.0f, 0.0f, {0.0f, 120.0f, -120.0f, -30.0f, -30.0f}, n);
        a_arm->pose = 13;
        break;
    case 13:
        if (wait_done(a_arm))
            a_arm->pose = 14;
        break;
    case 14:
        // From here the sweep sets its own times and the order's count matters no more. Poses 12
        // to 20 take n + 159 Steps in all, for an order of n frames, before pose 0 returns.
        a_arm->poseTimer = 40;
        a_arm->handSpin.start(-1.0f, 40);
        a_arm->pose = 15;
        break;
    case 15:
        if (wait_done(a_arm))
            a_arm->pose = 16;
        break;
    case 16:
        a_arm->poseTimer = 30;
        j[0].angle.start_decel(deg(30.0f), 30);
        a_arm->pose = 17;
        break;
    case 17:
        if (wait_done(a_arm))
            a_arm->pose = 18;
        break;
    case 18:
        // The hand keeps spinning through the swing.
        a_arm->poseTimer = 40;
        // Joint 4 gets no target here: the hand spin rewrites its angle every Step, so a tween on
        // it would be lost.
        j[0].x.start_accel(0.0f, 40);
        j[0].y.start_accel(0.0f, 40);
        j[0].angle.start_accel(deg(-90.0f), 40);
        j[1].angle.start_accel(deg(45.0f), 40);
        j[2].angle.start_accel(deg(-40.0f), 40);
        j[3].angle.start_accel(deg(-30.0f), 40);
        a_arm->pose = 19;
        break;
    case 19:
        if (wait_done(a_arm)) {
            // Pose 20 waits as long as joint 0 and the hand spin need to run down to 0, so the
            // sweep ends with the hand stopped.
            a_arm->poseTimer = 40;
            j[0].angle.start_decel(0.0f, 40);
            a_arm->handSpin.start(0.0f, 40);
            a_arm->pose = 20;
        }
        break;
    default: break;
    }
}

} // namespace

void tslClockArm_Init(tslClockArm* a_arm, int32_t a_index)
{
    static constexpr float kJoints[tslClockArm_JointCount][2] = {
        {0.0f, 0.0f}, {-21.0f, 42.0f}, {0.0f, 48.0f}, {0.0f, 27.0f}, {0.0f, 27.0f}};
    a_arm->broken = 0;
    a_arm->index = a_index;
    set_at_rest(&a_arm->angle, static_cast<float>(a_index) * 120.0f * kPi / 180.0f);
    // Gives the vector the five entries that run_pose and the hand spin index without a check. A
    // second Init also discards all earlier joint movement.
    a_arm->joints.assign(tslClockArm_JointCount, tslClockJoint{});
    for (int32_t i = 0; i < tslClockArm_JointCount; ++i) {
        set_at_rest(&a_arm->joints[i].x, kJoints[i][0]);
        set_at_rest(&a_arm->joints[i].y, kJoints[i][1]);
        set_at_rest(&a_arm->joints[i].angle, 0.0f);
    }
    a_arm->pose = 0;
    set_at_rest(&a_arm->handSpin, 0.0f);
    a_arm->poseTimer = 0;
}

void tslClockArm_SetPose(tslClockArm* a_arm, int32_t a_pose, int32_t a_frames)
{
    if (a_arm->broken != 0)
        return;
    // Replaces whatever pose is running, even in mid-sweep. The broken test stands only here, so
    // an arm that breaks during a pose still plays it to its end.
    a_arm->poseTimer = a_frames;
    a_arm->pose = a_pose;
}

void tslClockArm_Step(tslClockArm* a_arm)
{
    // The arm's turn steps before run_pose and the joints after it. A bend therefore makes its
    // first move in the Step that starts it, while a turn waits for the next: pose 11 lands 30
    // Steps after the one that began it.
    a_arm->angle.step();
    run_pose(a_arm);
    for (tslClockJoint& joint : a_arm->joints) {
        joint.x.step();
        joint.y.step();
        joint.angle.step();
    }
    a_arm->handSpin.step();
    if (a_arm->handSpin.m_current != 0.0f) {
        QTweenF& hand = a_arm->joints[kLastJoint].angle;
        // Folding before adding keeps the angle within about half a turn plus one frame's spin,
        // however long the hand spins.
        set_at_rest(&hand, qmath_normalize_rad_f(hand.m_current) + a_arm->handSpin.m_current);
    }
}

void tslClockArm_Draw(const tslClockArm* a_arm)
{
    if (!g_qvideo || !g_qvideo->m_device || !g_world_stack)
        return;
    plat::Device* dev = g_qvideo->m_device;
    g_world_stack->push();
    qvideo_set_world();
    // The stencil buffer is cleared to 1 for the drawings after the arm. The arm itself is drawn
    // with the stencil test off: a test that always passes and keeps the buffer as it is would
    // change no pixel, yet costs a stencil pass on every one; and a stencil state left behind by
    // another drawing cannot hide the arm. The test stays off afterwards.
    dev->clear(0, nullptr, plat::clear_flag::stencil, 0, 1.0f, 1);
    dev->set_render_state(plat::rs::stencil_enable, 0);

    qvideo_rotate_z(a_arm->angle.m_current);
    for (size_t i = 0; i < a_arm->joints.size() && i < tslClockArm_JointCount; ++i) {
        const tslClockJoint& joint = a_arm->joints[i];
        // Nothing is popped between joints, so each offset and turn is applied inside its parent's
        // transform, and bending joint 1 carries joints 2 to 4 along. Translating before rotating
        // makes a joint turn about its own origin.
        qvideo_translate(joint.x.m_current, joint.y.m_current, 1.0f);
        qvideo_rotate_axis(0.0f, 0.0f, 1.0f, joint.angle.m_current);
        tslClockSprite_Draw(tslClockSprite_ArmPage, static_cast<int32_t>(i));
    }

    qvideo_pop_world();
}

// The Stellar clocks' arms: a chain of five joints that turns about the body's centre and bends
// into poses ordered by the attack machine, each run by a small pose machine of its own. An arm
// is a plain record owned by the boss.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/tween.h"

// One joint: its offset from the parent joint and its turn, each a tween.
struct tslClockJoint {
    QTweenF x;
    QTweenF y;
    QTweenF angle;
};

struct tslClockArm {
    int32_t broken = 0; // takes no more pose orders once set
    int32_t index = 0;  // 0, 1 or 2
    QTweenF angle;      // turn about the body centre, radians
    std::vector<tslClockJoint> joints;
    int32_t pose = 0;
    QTweenF handSpin; // radians a frame added to the last joint while not 0
    int32_t poseTimer = 0;
};

inline constexpr int32_t tslClockArm_JointCount = 5;

// The arm of that index at rest, its joints in their hanging chain.
void tslClockArm_Init(tslClockArm* a_arm, int32_t a_index);
// A pose order: pose and frame count, ignored by a broken arm.
void tslClockArm_SetPose(tslClockArm* a_arm, int32_t a_pose, int32_t a_frames);
// One frame of the arm's turn, pose machine, joint tweens and hand spin.
void tslClockArm_Step(tslClockArm* a_arm);
// Draws the joints of page 1 of the shared clocks animation inside the caller's transform.
void tslClockArm_Draw(const tslClockArm* a_arm);

// The Stellar clocks' arms.
#include "game/boss/stellarclocks/clock_arm.h"

void tslClockArm_Init(tslClockArm* a_arm, int32_t a_index)
{
    a_arm->index = a_index;
    a_arm->joints.assign(tslClockArm_JointCount, tslClockJoint{});
}

void tslClockArm_SetPose(tslClockArm* a_arm, int32_t a_pose, int32_t a_frames)
{
    if (a_arm->broken != 0)
        return;
    a_arm->poseTimer = a_frames;
    a_arm->pose = a_pose;
}

void tslClockArm_Step(tslClockArm*)
{
}

void tslClockArm_Draw(const tslClockArm*)
{
}

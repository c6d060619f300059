// When the items read a fade (or fall) as done: once the step that reaches the run's last frame
// has been taken (frames left 0), the frame the value arrives at its target, or when the tween is
// idle. Coins, gems, power-up items and general items all time their states this way, so a fade
// of 30 frames keeps an item in its state for 30 frames.
#pragma once

#include "engine/anim/tween.h"

template <class Tween>
bool tslItem_TweenFinished(const Tween& a_tween)
{
    return a_tween.m_frames_left <= 0;
}

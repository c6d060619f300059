// The per-cell motions the owners step once a frame: appear, vanish, move and the idle jitter,
// and the spark burst.
#include <cmath>

#include "engine/app/random.h"
#include "game/boss/common/cell.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/player/shot.h"
#include "game/stage/stage.h"

namespace {

// Closes a tenth of the remaining gap a frame, so 0.9^n of it is left after n frames: about 35%
// after 10. The cell never quite arrives by this alone, which is why tslCell_StepAppear ends by
// setting the home position outright.
void ease_home(tslCell* a_cell)
{
    a_cell->m_posX += (a_cell->m_homeX - a_cell->m_posX) * 0.1f;
    a_cell->m_posY += (a_cell->m_homeY - a_cell->m_posY) * 0.1f;
    a_cell->m_posZ += (a_cell->m_homeZ - a_cell->m_posZ) * 0.1f;
}

// Both flight tweens from the current position toward the way point over 10 frames.
void start_flight(tslCell* a_cell)
{
    // The current values are set first because the tweens leave from them. Depth has no tween: it
    // stays as it is during the flight and is set at the end.
    a_cell->m_flightLength = 10;
    a_cell->m_tweenX.m_current = a_cell->m_posX;
    a_cell->m_tweenY.m_current = a_cell->m_posY;
    a_cell->m_tweenX.start_decel(a_cell->m_wayX, 10);
    a_cell->m_tweenY.start_decel(a_cell->m_wayY, 10);
    a_cell->m_framesLeft = 10;
}

void step_flight(tslCell* a_cell)
{
    a_cell->m_tweenX.step();
    a_cell->m_tweenY.step();
    a_cell->m_posX = a_cell->m_tweenX.m_current;
    a_cell->m_posY = a_cell->m_tweenY.m_current;
}

} // namespace

void tslCell_Init(tslCell* a_cell)
{
    // The two tweens are carried across the reset; the other fields return to their defaults,
    // apart from the two set below.
    const QTweenF x = a_cell->m_tweenX;
    const QTweenF y = a_cell->m_tweenY;
    *a_cell = tslCell{};
    a_cell->m_tweenX = x;
    a_cell->m_tweenY = y;
    a_cell->m_present = true;
    a_cell->m_radiusFactor = 1.0f;
}

// Returns true while the cell is still busy. The delay runs out first and uses up none of
// m_framesLeft; after that the fade and the easing advance together.
bool tslCell_StepAppear(tslCell* a_cell)
{
    if (a_cell->m_delay > 0) {
        --a_cell->m_delay;
        return true;
    }
    if (a_cell->m_fadeCounter > 0) {
        --a_cell->m_fadeCounter;
        // With a length of 10 the first frame has the counter at 9 and gives 255 - 229 = 26, and a
        // counter of 0 gives 255. The length must not be 0 while the counter is above 0.
        a_cell->m_alpha = 255 - (a_cell->m_fadeCounter * 255) / a_cell->m_fadeLength;
    }
    // Lands exactly on the home position and settles the alpha, also when the fade has not
    // finished. A cell that is not present ends invisible.
    if (a_cell->m_framesLeft < 1) {
        a_cell->m_posX = a_cell->m_homeX;
        a_cell->m_posY = a_cell->m_homeY;
        a_cell->m_posZ = a_cell->m_homeZ;
        a_cell->m_alpha = a_cell->m_present ? 255 : 0;
        return false;
    }
    ease_home(a_cell);
    --a_cell->m_framesLeft;
    return true;
}

namespace {

bool step_leave(tslCell* a_cell, bool a_fade)
{
    // Unlike in tslCell_StepAppear, the frames run down during the delay too, so a late starter
    // moves for a shorter time. With 20 frames and a delay of 5, calls 6 to 19 move the cell and
    // call 20 returns false.
    --a_cell->m_framesLeft;
    if (a_cell->m_delay > 0) {
        --a_cell->m_delay;
        return true;
    }
    if (a_cell->m_framesLeft < 1) {
        a_cell->m_framesLeft = 0;
        return false;
    }
    ease_home(a_cell);
    // At 16 a frame a full alpha of 255 is gone after 16 moving frames.
    if (a_fade)
        a_cell->m_alpha = a_cell->m_alpha - 16 < 0 ? 0 : a_cell->m_alpha - 16;
    return true;
}

} // namespace

bool tslCell_StepVanish(tslCell* a_cell)
{
    return step_leave(a_cell, true);
}

bool tslCell_StepMove(tslCell* a_cell)
{
    return step_leave(a_cell, false);
}

// The usual round is 1, 2, 4, 5, 6, 7, 8 and back to 1: wait, fly out while fading, pause, fly
// home while appearing. State 3 is a side stop for a cell that is not present. A call handles one
// state, so each change takes effect on the next frame, and other values leave the cell alone.
void tslCell_StepJitter(tslCell* a_cell)
{
    switch (a_cell->m_jitterState) {
    case 1:
        // A wait of 10 to 60 frames, drawn anew each round.
        a_cell->m_framesLeft = 10 + qrand_int(g_stageRand, 51);
        a_cell->m_jitterState = 2;
        break;
    case 2:
        if (a_cell->m_framesLeft > 0)
            --a_cell->m_framesLeft;
        else
            a_cell->m_jitterState = 4;
        break;
    // Holds the cell invisible until it is present again, then sends it home without the pause of
    // state 6.
    case 3:
        a_cell->m_alpha = 0;
        if (a_cell->m_present) {
            a_cell->m_delay = 0;
            a_cell->m_jitterState = 7;
        }
        break;
    case 4: {
        // The way point lies on a circle of radius 100 about the origin, not about the cell's
        // home.
        const float theta = 2.0f * tslRand_Float() * 3.14159f;
        a_cell->m_wayX = 100.0f * std::cos(theta);
        a_cell->m_wayY = 100.0f * std::sin(theta);
        a_cell->m_wayZ = 0.0f;
        start_flight(a_cell);
        a_cell->m_jitterState = 5;
        break;
    }
    case 5:
        if (a_cell->m_framesLeft > 0) {
            step_flight(a_cell);
            --a_cell->m_framesLeft;
            // Taken after the count drops: the first frame gives 9 x 255 / 10 = 229 and the last
            // gives 0.
            a_cell->m_alpha = a_cell->m_framesLeft * 255 / 10;
        } else {
            a_cell->m_posX = a_cell->m_wayX;
            a_cell->m_posY = a_cell->m_wayY;
            a_cell->m_posZ = a_cell->m_wayZ;
            a_cell->m_alpha = 0;
            if (a_cell->m_present) {
                a_cell->m_framesLeft = 5;
                a_cell->m_jitterState = 6;
            } else {
                a_cell->m_jitterState = 3;
            }
        }
        break;
    case 6:
        if (a_cell->m_framesLeft > 0)
            --a_cell->m_framesLeft;
        else
            a_cell->m_jitterState = 7;
        break;
    case 7:
        // Copies the home position now; if the home moves during the flight, the cell still lands
        // on this point.
        a_cell->m_wayX = a_cell->m_homeX;
        a_cell->m_wayY = a_cell->m_homeY;
        a_cell->m_wayZ = a_cell->m_homeZ;
        start_flight(a_cell);
        a_cell->m_jitterState = 8;
        break;
    case 8:
        if (a_cell->m_framesLeft > 0) {
            step_flight(a_cell);
            // Taken before the count drops, so the first frame gives 255 - 255 = 0 and the cell
            // comes into view from nothing.
            a_cell->m_alpha = 255 - a_cell->m_framesLeft * 255 / 10;
            --a_cell->m_framesLeft;
        } else {
            a_cell->m_posX = a_cell->m_wayX;
            a_cell->m_posY = a_cell->m_wayY;
            a_cell->m_posZ = a_cell->m_wayZ;
            a_cell->m_jitterState = 1;
        }
        break;
    default: break;
    }
}

void tslCell_SpawnBurst(float a_x, float a_y, float a_speedScale, float a_angle, int32_t a_life)
{
    for (int32_t i = 0; i < 4; ++i) {
        auto* spark = new CShotEffect(a_angle, true, a_life);
        // The four sparks share place, angle and life, and differ in speed alone: a scale of 5
        // gives speeds from 1 to 5.
        const float speed = qrand_range_f(0.2f, 1.0f) * a_speedScale;
        spark->SetDirection(1);
        spark->m_pos = {a_x, a_y};
        spark->m_vel = {std::cos(a_angle) * speed, std::sin(a_angle) * speed};
        tslChara_Queue(spark);
    }
}

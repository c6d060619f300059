// Folmyne's fight: the attack machine that Step runs once at the end of every frame, the token
// spawner that keeps the flock growing while the boss hovers, and the turn record that turns the
// boss around through its body animation's turning segment.
#include <algorithm>
#include <cmath>

#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "game/boss/folmyne/folmyne.h"
#include "game/core/sound.h"
#include "game/enemy/enemy.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/hud/effects_support.h"
#include "game/hud/items/mana_particle.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"

namespace {

constexpr float kPi = 3.14159f;

// One decision of the fight, out of a_n, from the stage's play generator.
int32_t draw(int32_t a_n)
{
    // Gives 0 to a_n - 1, and 0 while there is no stage generator, so each decision then takes its
    // lowest outcome: Puff() adds a puff each time and the water draws 0 repeats.
    return g_stageRand ? qrand_int(g_stageRand, a_n) : 0;
}

// A visual choice out of a_n from the engine's generator.
int32_t flicker(int32_t a_n)
{
    // Kept apart from draw() so that a flicker of the ring doesn't shift the sequence the fight's
    // decisions are drawn from.
    return qrand_int(&g_qrand, a_n);
}

void sound(const char* a_name)
{
    tslSound_Play(1, a_name);
}

// A tween started over n frames runs n + 1 steps; it has finished once it is idle again.
bool finished(const QTweenF& a_tween)
{
    return a_tween.m_frames_left < 0;
}

// One run of the machine over the boss: the facing and the front as they stand when it starts.
class FolmyneRun {
public:
    // f and front are fixed for the whole run, so a facing changed during it shows only in the
    // next Step's run. At x 500 facing left, f is -1 and front is 370.
    explicit FolmyneRun(CFolmyne* a_boss)
        : b(*a_boss),
          f(static_cast<float>(a_boss->m_facing)),
          front(a_boss->m_pos.x + 130.0f * f)
    {
    }

    // Runs one state per Step. A new m_state takes effect on the next Step, so each hand-over
    // costs a frame, except that state 29 calls Retreat() itself. Numbers without a case do
    // nothing.
    void Go();

private:
    float X() const { return b.m_pos.x; }
    float Y() const { return b.m_pos.y; }
    // Both(true) is called only in state 2. The attacks, turns, opening and death switch both off
    // and leave them off, so a path that skips state 2 on its way to the hover would leave the
    // boss ignoring the player.
    void Both(bool a_on)
    {
        b.m_watchPlayer = a_on;
        b.m_attackTimerOn = a_on;
    }
    void LightningOff() { b.m_lightning.m_state = 0; }
    void Emitter(int32_t a_count, int32_t a_interval)
    {
        b.m_emitter.m_count = a_count;
        b.m_emitter.m_interval = a_interval;
        b.m_emitter.m_frame = 0;
    }
    void Blink() { tslFolmyneEye_LeaveLoop(&b.m_eye); }
    void Puff()
    {
        if (draw(10) < 4)
            tslParticles_AddFolmyne(&b.m_puffs);
    }
    // Counts the timer down; true when it is found at 0.
    bool RunDown()
    {
        // A timer set to n returns true on call n + 1: set to 60, it counts down on 60 frames and
        // reports on the 61st. It stays at 0 afterwards, so the state has to change or set it
        // again.
        if (b.m_timer > 0) {
            --b.m_timer;
            return false;
        }
        return true;
    }
    bool PlayerWithin(float a_x, float a_distance) const
    {
        // With no player both distance tests are false: the close lightning ends, and TurnEnd()
        // takes the target without the extra 70 pixels.
        return g_player && std::fabs(g_player->m_pos.x - a_x) < a_distance;
    }
    bool PlayerFartherThan(float a_x, float a_distance) const
    {
        return g_player && std::fabs(g_player->m_pos.x - a_x) > a_distance;
    }

    void Opening();
    void Hover();
    void Choose();
    void SpinUp();
    void Barrage();
    void WindStart();
    void Wind();
    void DashTurn();
    void Windup();
    void Charge();
    void Recover();
    void Retreat();
    void CloseLightning();
    void Turn();
    void TurnEnd();
    void Death();
    void Wreck();

    CFolmyne& b;
    const float f;
    const float front;
};

void FolmyneRun::Go()
{
    switch (b.m_state) {
    case 0: Opening(); break;
    case 1:
        // Here the timer counts up and only paces the puffs. The state has no exit of its own; the
        // boss stays in it until something outside the machine sets another.
        if (b.m_timer % 20 == 0)
            Puff();
        ++b.m_timer;
        break;
    case 2:
        Both(true);
        LightningOff();
        b.m_tokenPhase = 0;
        Emitter(1, 10);
        b.m_eyeShown = true;
        b.m_state = 3;
        break;
    case 3: Hover(); break;
    case 4:
        Both(false);
        LightningOff();
        b.m_timer = 60;
        b.m_state = 5;
        break;
    case 5: Choose(); break;

    // The water: one or two rings thrown up in front.
    case 6:
        Both(false);
        LightningOff();
        b.m_repeats = draw(3);
        sound("@SeFolmyneRotateDisc");
        b.m_state = 7;
        break;
    case 7:
        Emitter(2, 1);
        b.m_timer = 0;
        b.m_state = 8;
        break;
    case 8: SpinUp(); break;
    case 9:
        if (RunDown()) {
            tslEnemy_Noise(X(), Y(), 180, 90);
            b.AddWater();
            Blink();
            b.m_spinSpeed = 0.01f;
            b.m_timer = 80;
            b.m_state = 10;
        }
        break;
    case 10:
        if (RunDown()) {
            // The count drops before it is tested, so a draw of 0 or 1 ends after one ring (-1 or
            // 0 left), while 2 leaves 1 and goes round once more through state 7.
            --b.m_repeats;
            b.m_state = b.m_repeats <= 0 ? 2 : 7;
        }
        break;

    // The water barrage: four rings, 50 frames apart.
    case 11:
        Both(false);
        b.m_tokenTime = -1;
        LightningOff();
        b.m_repeats = 4;
        Emitter(6, 1);
        b.m_timer = 60;
        b.m_state = 12;
        break;
    case 12:
        b.m_spinSpeed += 0.02f;
        if (RunDown()) {
            b.m_timer = 240;
            b.m_state = 13;
        }
        break;
    case 13: Barrage(); break;

    // The wind: a sweep backwards that pushes the player and throws the flock.
    case 14:
        Both(false);
        b.m_tokenTime = -1;
        LightningOff();
        sound("@SeFolmyneAttack");
        b.m_x.start_smooth(X() + 60.0f * f, 60);
        b.m_state = 15;
        break;
    case 15: WindStart(); break;
    case 16: Wind(); break;

    // The dash: turn to the arena's middle, wind up behind, charge across.
    case 17:
        // State 17 is entered when the close lightning finds the boss cornered, 18 from the
        // rotation. They differ only in how far behind its rear bound Windup() aims the boss.
        b.m_dashDistance = 480;
        b.m_state = 19;
        break;
    case 18:
        b.m_dashDistance = 240;
        b.m_state = 19;
        break;
    case 19: DashTurn(); break;
    case 20:
        if (!b.RunTurn())
            b.m_state = 21;
        break;
    case 21: Windup(); break;
    case 22:
        // 61 frames add 0.01 each, taking the ring from 0.01 to 0.62. It keeps that speed through
        // the charge until Recover() resets it.
        b.m_spinSpeed += 0.01f;
        if (b.m_timer % 2 == 0 && flicker(100) < 20)
            b.m_ringPage = true;
        if (RunDown())
            b.m_state = 23;
        break;
    case 23:
        Emitter(4, 1);
        b.m_duration = 60;
        b.m_ringScale.start_smooth(0.7f, 60);
        b.m_x.start_smooth(X() - 120.0f * f, 60);
        b.m_timer = 60;
        b.m_state = 24;
        break;
    case 24:
        if (b.m_timer > 0) {
            // The flicker grows as the timer falls: at 60 no draw of 0 to 59 is greater, at 30 the
            // draws 31 to 59 are, and at 2 nearly all of them. State 28 compares the other way, so
            // there it dies out.
            if (b.m_timer % 2 == 0 && flicker(60) > b.m_timer)
                b.m_ringPage = true;
            --b.m_timer;
        } else {
            b.m_state = 25;
        }
        break;
    case 25: Charge(); break;
    case 26:
        if (b.m_timer % 2 == 0)
            b.m_ringPage = true;
        if (b.m_timer % 8 == 0)
            tslParticles_AddFolmyneBurst(&b.m_puffs);
        if (b.m_timer % 10 == 0)
            tslEffect_Queue(tslShotCloud_CreateAtGround(&b, tslTrunc(X())));
        ++b.m_timer;
        // The x tween ends the charge; the timer only spaces the effects. It starts at 0, so the
        // ring page, a burst and a cloud all come on the first frame.
        if (finished(b.m_x))
            b.m_state = 27;
        break;
    case 27: Recover(); break;
    case 28:
        if (b.m_timer > 0) {
            if (b.m_timer % 2 == 0 && flicker(90) < b.m_timer)
                b.m_ringPage = true;
            --b.m_timer;
        } else if (!tslFolmyneEye_IsOutsideLoop(&b.m_eye)) {
            // Recover() sent the eye out of its loop, so the hover waits here, with the timer at
            // 0, until the eye is back in it.
            b.m_state = 2;
        }
        break;

    // The close lightning, stepping back while the player stays in front.
    case 29:
        Both(false);
        // The lightning is started only here. Later steps back go through state 30, which calls
        // Retreat() alone, so the running lightning isn't set back to frame 0.
        b.m_lightning.m_frame = 0;
        b.m_lightning.m_duration = -1;
        b.m_lightning.m_state = 1;
        b.m_lightning.m_effects = true;
        b.m_glowAlpha.start(0, 10);
        Retreat();
        break;
    case 30: Retreat(); break;
    case 31: CloseLightning(); break;

    case 38: Turn(); break;
    case 39: TurnEnd(); break;
    case 40:
        // When TurnEnd() started no move, its stop() has left the tween idle and this passes at
        // the first look.
        if (finished(b.m_x))
            b.m_state = 2;
        break;

    case 41: Death(); break;
    case 42:
        b.m_bodyAlpha.step();
        if (!b.m_deathFlash.step()) {
            b.m_timer = 20;
            b.m_debrisAlpha = QTweenI{255, 255, 0, 255, 40, 40, 0};
            // Each row is vx, vy, x, y. Piece i is drawn with page i of the debris animation, so
            // the order and number of rows must match its pages.
            b.m_debris = {{-0.4f, 0.0f, 0.0f, 0.0f},
                          {-0.2f, 0.0f, 0.0f, 0.0f},
                          {0.0f, 0.0f, 0.0f, 0.0f},
                          {0.2f, 0.0f, 0.0f, 0.0f},
                          {0.3f, 0.0f, 0.0f, 0.0f}};
            b.m_state = 43;
        }
        break;
    case 43: Wreck(); break;
    default: break;
    }
}

void FolmyneRun::Opening()
{
    Both(false);
    b.m_eyeShown = true;
    LightningOff();
    for (int i = 0; i < 10; ++i)
        tslFolmyneTokens_Spawn(&b.m_tokens, &b, X() + 80.0f * f, Y() - 160.0f, true);
    b.m_timer = 0;
    b.m_state = 1;
}

void FolmyneRun::Hover()
{
    // Paced by the frame counter, since m_timer still holds whatever the last state left in it.
    // Nothing here leaves the hover: the player checks, the countdown or an action must change the
    // state.
    if (b.m_frameCounter % 20 == 0)
        Puff();
    if (b.m_frameCounter % 90 == 0)
        Blink();
}

// A short spin of the ring, then the next attack of the rotation water, wind, dash (the water
// barrage in place of the water below 40 percent of life).
void FolmyneRun::Choose()
{
    if (b.m_timer > 0) {
        --b.m_timer;
        b.m_spinAngle += 0.4f * qrand_range_f(-1.0f, 1.0f);
        return;
    }
    switch (b.m_rotation) {
    case 0:
        // The percentage is a whole number and the test is strict: 400 of 1000 still gives the
        // water, 399 gives 39 and the barrage. The rotation moves on as the attack is chosen, so
        // one that is cut short isn't repeated.
        b.m_state = b.LifePercent() < 40 ? 11 : 6;
        b.m_rotation = 10;
        break;
    case 10:
        b.m_state = 14;
        b.m_rotation = 20;
        break;
    case 20:
        b.m_state = 18;
        b.m_rotation = 0;
        break;
    default: break;
    }
}

void FolmyneRun::SpinUp()
{
    // Added before the timer is tested, so 41 times in all: from 0.01 the ring reaches 0.83 and
    // holds it through state 9.
    b.m_spinSpeed += 0.02f;
    if (b.m_timer < 40) {
        ++b.m_timer;
        return;
    }
    // The water lets the token spawner run on until this point; the barrage, wind and dash switch
    // it off as they begin.
    b.m_tokenTime = -1;
    b.m_emitter.m_count = 0;
    b.m_timer = 40;
    b.m_state = 9;
}

void FolmyneRun::Barrage()
{
    // The timer starts at 240, so rings come at 200, 150, 100 and 50. 0 is a multiple of 50 too;
    // the repeat count, used up by then, prevents a fifth.
    if (b.m_timer % 50 == 0 && b.m_repeats > 0) {
        --b.m_repeats;
        tslEnemy_Noise(X(), Y(), 120, 30);
        b.AddWater();
        Blink();
    }
    if (RunDown()) {
        b.m_emitter.m_count = 0;
        b.m_spinSpeed = 0.01f;
        b.m_state = 2;
    }
}

void FolmyneRun::WindStart()
{
    if (!finished(b.m_x))
        return;
    b.m_x.start_smooth(X() - 120.0f * f, 240);
    b.m_glowAlpha.start(255, 30);
    // The flippers keep running backward after the wind, until Windup() sets the step to 1 again.
    if (b.m_flippers)
        b.m_flippers->m_step = -1;
    Blink();
    // Replaces the sweep just started when the boss isn't yet 60 beyond the bound behind it. With
    // the right bound at 500 and facing left, x 440 glides to 560 in 120 frames, while x 560 keeps
    // the 240-frame sweep to 680.
    if (b.m_facing == -1 && X() < static_cast<float>(b.m_right + 60))
        b.m_x.start_decel(static_cast<float>(b.m_right + 60), 120);
    else if (b.m_facing == 1 && X() > static_cast<float>(b.m_left - 60))
        b.m_x.start_decel(static_cast<float>(b.m_left - 60), 120);
    b.m_timer = 0;
    b.m_state = 16;
}

void FolmyneRun::Wind()
{
    if (b.m_flippers) {
        b.m_flippers->step();
        b.m_flippers->step();
    }
    tslStageManaWindB = b.m_facing;
    tslStageManaParticle_Fill(4);
    if (b.m_timer < 240 && g_player) {
        // Half a sine wave along the facing: 0 at timer 0, 4 pixels a frame at 120 and back to 0
        // at 240, about 611 pixels in all, or half as much again for a player whose parameter 17
        // is set.
        float push = f * 4.0f * std::sin(static_cast<float>(b.m_timer) * kPi / 240.0f);
        if (g_player->GetParam(17) != 0.0f)
            push *= 1.5f;
        g_player->m_pos.x += push;
    }
    if (b.m_timer % 4 == 0) {
        // From 100 pixels behind the boss to 400 ahead: at x 500 facing left, from 600 down to
        // 100. Timers 0 to 240 in steps of 4 make 61 draws from the play generator.
        const int32_t x = tslTrunc(X()) + b.m_facing * (draw(501) - 100);
        tslEffect_Queue(tslShotCloud_CreateAtGround(&b, x));
    }
    if (b.m_timer % 2 == 0)
        tslFolmyneTokens_Throw(&b.m_tokens, b.m_timer / 2);
    if (b.m_timer < 240) {
        ++b.m_timer;
        return;
    }
    b.m_x.start_decel(static_cast<float>(b.m_facing < 0 ? b.m_right : b.m_left), 60);
    b.m_glowAlpha.start(0, 30);
    b.m_state = 2;
}

// Turns toward the middle of the bounds, stepping back while it turns.
void FolmyneRun::DashTurn()
{
    Both(false);
    LightningOff();
    b.m_tokenTime = -1;
    tslFolmyneTurn& turn = b.m_turn;
    turn.m_counter = 20;
    // A boss exactly at the middle faces left: with bounds 100 and 500 the middle is 300, so x 299
    // turns right and x 300 faces left.
    const int32_t middle = (b.m_left + b.m_right) / 2;
    turn.m_newFacing = middle > tslTrunc(X()) ? 1 : -1;
    if (turn.m_newFacing == b.m_facing) {
        // Phase 0 makes RunTurn() report done on its first call, so state 20 passes straight on to
        // the windup.
        turn.m_phase = 0;
    } else {
        turn.m_phase = 1;
        b.m_x.start_smooth(turn.m_newFacing == 1 ? X() - 220.0f : X() + 220.0f, 30);
    }
    b.m_state = 20;
}

void FolmyneRun::Windup()
{
    b.m_glowAlpha.start(255, 20);
    b.m_y.start_smooth(b.m_baseY + 60.0f, 90);
    if (b.m_flippers) {
        b.m_flippers->m_step = 1;
        b.m_flippers->step();
        b.m_flippers->step();
    }
    const int32_t distance = b.m_dashDistance;
    // Aims behind the rear bound: 740 for a right bound of 500, or 980 for the long dash. State 23
    // starts a new x tween before these 90 frames are over, so from 500 the boss gets to about 712
    // and backs off from there to about 832.
    b.m_x.start_decel(static_cast<float>(b.m_facing < 0 ? b.m_right + distance : b.m_left - distance), 90);
    b.m_tilt.start_accel(0.05235983f, 60);
    tslFolmyneTokens_ReleaseAll(&b.m_tokens);
    sound("@SeFolmyneRotateDisc");
    b.m_armAngle.start_decel(1.570795f, 60);
    b.m_timer = 60;
    b.m_state = 22;
}

void FolmyneRun::Charge()
{
    sound("@SeFolmyneTossin");
    b.m_x.start_accel(static_cast<float>(b.m_facing == -1 ? b.m_left : b.m_right), 60);
    tslEffect_Queue(tslShotBackCloud_Create(X(), tslGround_GetHeightBelow(X(), Y()), b.m_facing));
    b.m_timer = 0;
    b.m_tilt.start_decel(-0.03490655f, 30);
    b.m_state = 26;
}

void FolmyneRun::Recover()
{
    // Everything the windup changed has to be put back here, because state 2 resets neither the
    // arm, spin, height, tilt nor ring scale.
    b.m_emitter.m_count = 0;
    b.m_armAngle.start_decel(0.314159f, 60);
    b.m_spinSpeed = 0.01f;
    b.m_duration = 90;
    b.m_timer = 90;
    b.m_y.start_smooth(b.m_baseY, 90);
    b.m_tilt.start_decel(0.0f, 30);
    b.m_glowAlpha.start(0, 30);
    b.m_ringScale.start_smooth(0.8f, 30);
    Blink();
    b.m_state = 28;
}

// A step back from the view's middle: a short one when the boss already stands well past it.
void FolmyneRun::Retreat()
{
    b.m_duration = 120;
    b.m_timer = 120;
    const QRect view = tslCamera_GetViewRect();
    const int32_t middle = (view.left + view.right) / 2;
    const bool past
        = b.m_facing < 0 ? X() >= static_cast<float>(middle + 120) : X() <= static_cast<float>(middle - 120);
    const float step = past ? 80.0f : 180.0f;
    // The 240 has to stay above the 200 that CloseLightning() tests. With a right bound of 500,
    // steps from 500 go to 580, 660 and 740, and 740 is past 700, so the dash follows. With a
    // limit of 200 the boss would never count as cornered.
    const float target = std::clamp(b.m_x.m_current - step * f, static_cast<float>(b.m_left - 240),
                                    static_cast<float>(b.m_right + 240));
    b.m_x.start_smooth(target, 120);
    b.m_state = 31;
}

void FolmyneRun::CloseLightning()
{
    // Tested every frame before the timer, so the lightning stops as soon as the player is 160 or
    // more from the front, on either side.
    if (!PlayerWithin(front, 160.0f)) {
        LightningOff();
        b.m_state = 2;
        return;
    }
    if (!RunDown())
        return;
    const bool cornered = (b.m_facing > 0 && X() < static_cast<float>(b.m_left - 200))
                          || (b.m_facing < 0 && X() > static_cast<float>(b.m_right + 200));
    b.m_state = cornered ? 17 : 30;
}

// Turning round. A third turn, each within 120 frames of the one before, attacks instead.
void FolmyneRun::Turn()
{
    if (b.m_frameCounter - b.m_lastTurnFrame < 120) {
        ++b.m_quickTurns;
        // Returns before m_lastTurnFrame is updated, so a refused turn doesn't extend the 120
        // frames, and the count stays above 2: further orders within them attack as well.
        // m_lastTurnFrame starts at 0, so a turn in the first 120 frames already counts as quick.
        if (b.m_quickTurns > 2) {
            b.m_state = 4;
            return;
        }
    } else {
        b.m_quickTurns = 0;
    }
    b.m_lastTurnFrame = b.m_frameCounter;
    Both(false);
    b.m_glowAlpha.start(0, 10);
    LightningOff();
    tslFolmyneTurn& turn = b.m_turn;
    turn.m_counter = 20;
    turn.m_newFacing = b.m_facing > 0 ? -1 : 1;
    turn.m_phase = 1;
    b.m_tokenTime = -1;
    // Moving toward the old front offsets the swing to the other side. From x 500 facing left, a
    // full glide to 280 takes the front from 370 to 410; turning on the spot would put it at 630.
    b.m_x.start_smooth(b.m_facing > 0 ? X() + 220.0f : X() - 220.0f, 30);
    b.m_state = 39;
}

// Once turned, keeps the front inside the view, farther in when the player stands well away.
void FolmyneRun::TurnEnd()
{
    if (b.RunTurn())
        return;
    // The step back may still be running, and state 40 waits for this tween.
    b.m_x.stop();
    const int32_t left = tslTrunc(tslCamera_ViewLeft() + 30.0f);
    const int32_t right = tslTrunc(tslCamera_ViewRight() - 30.0f);
    const auto l = static_cast<float>(left);
    const auto r = static_cast<float>(right);
    // The front is what is tested, but the target is the boss's own x. With the view's left edge
    // at 580, l is 610: a front at 420 sends the boss to 610, or to 680 when the player is more
    // than 300 from 610.
    if (l > front)
        b.m_x.start_smooth(PlayerFartherThan(l, 300.0f) ? l + 70.0f : l, 60);
    else if (r < front)
        b.m_x.start_smooth(PlayerFartherThan(r, 300.0f) ? r - 70.0f : r, 60);
    b.m_state = 40;
}

void FolmyneRun::Death()
{
    b.m_tokenTime = -1;
    Both(false);
    LightningOff();
    b.m_glowAlpha.start(0, 10);
    // Death can interrupt any state, so the velocity and both position tweens are stopped to keep
    // the wreck from drifting on with an unfinished move.
    b.m_vel = {0.0f, 0.0f};
    b.m_x.stop();
    b.m_y.stop();
    sound("@boss_dead");
    CBossDeadEffect_Create(X() + 130.0f * f, Y() - 80.0f);
    tslFolmyneTokens_RemoveAll(&b.m_tokens);
    b.m_deathFlash.start(255, 15);
    b.m_bodyAlpha.start(0, 10);
    tslParticles_FadeOutAll(&b.m_puffs);
    b.m_state = 42;
}

// Falling apart: sparks and smoke for 20 frames while the pieces drop and fade.
void FolmyneRun::Wreck()
{
    if (b.m_timer > 0) {
        --b.m_timer;
        // Two sparks and one dead effect a frame. The four values are drawn in separate statements
        // because C++ doesn't fix the order in which arguments are evaluated; the 20 frames take
        // 240 draws from the play generator.
        for (int k = 0; k < 3; ++k) {
            // Drawn one after the other: x, y, then the velocity's x and y.
            const float x = X() + 80.0f * f + static_cast<float>(draw(121) - 60);
            const float y = Y() + static_cast<float>(draw(81) - 40 - 100);
            const float vx = tslRand_Range(0.0f, 10.0f) * -f;
            const float vy = tslRand_Range(-8.0f, -2.0f);
            if (k < 2)
                tslEffect_Queue(tslSpark_CreateWithVelocity(x, y, vx, vy));
            else
                tslEffect_Queue(tslDeadEffect_Create(x, y, vx, vy));
        }
    }
    for (tslFolmyneDebris& piece : b.m_debris) {
        piece.m_x += piece.m_vx;
        piece.m_y += piece.m_vy;
        piece.m_vy += 0.01f;
    }
    // The fade, not the timer, ends the boss. Nothing in this state steps the tween, so it has to
    // be advanced elsewhere each frame.
    if (b.m_debrisAlpha.m_frames_left <= 0)
        b.Kill();
}

} // namespace

void CFolmyne::RunAttack()
{
    FolmyneRun(this).Go();
}

void CFolmyne::RunTokenSpawner()
{
    tslFolmyneTokens_Prune(&m_tokens);
    const auto spawn = [this] {
        tslFolmyneTokens_Spawn(&m_tokens, this, m_pos.x + 80.0f * static_cast<float>(m_facing), m_pos.y - 160.0f,
                               false);
    };
    // Even phases set a time and odd ones use it up: 1 spawns steadily, 3 faster, 5 rests. Each
    // odd phase tosses a coin between the other two kinds, so none follows itself.
    switch (m_tokenPhase) {
    case 0:
        m_tokenGap = 0;
        m_tokenTime = 120 + draw(61);
        m_tokenPhase = 1;
        break;
    case 1:
    case 3:
        if (m_tokenTime > 0) {
            if (m_tokenGap > 0) {
                --m_tokenGap;
            } else {
                spawn();
                // The next token comes one frame after the gap has run down: a gap of 10 spawns on
                // every 11th run. Setting the gap to 0 beforehand makes the first run of a phase
                // spawn at once.
                m_tokenGap = m_tokenPhase == 1 ? 10 + draw(21) : 6 + draw(7);
            }
            --m_tokenTime;
        } else if (m_tokenPhase == 1) {
            m_tokenPhase = draw(100) < 50 ? 2 : 4;
        } else {
            m_tokenPhase = draw(100) < 50 ? 0 : 4;
        }
        break;
    case 2:
        m_tokenGap = 0;
        m_tokenTime = 60 + draw(31);
        m_tokenPhase = 3;
        break;
    case 4:
        m_tokenGap = 0;
        m_tokenTime = 30 + draw(91);
        m_tokenPhase = 5;
        break;
    case 5:
        if (m_tokenTime > 0)
            --m_tokenTime;
        else
            m_tokenPhase = draw(100) < 50 ? 0 : 2;
        break;
    default: break;
    }
}

bool CFolmyne::RunTurn()
{
    tslFolmyneTurn& turn = m_turn;
    switch (turn.m_phase) {
    case 1:
        if (turn.m_counter > 0) {
            --turn.m_counter;
            return true;
        }
        turn.m_phase = 2;
        [[fallthrough]];
    case 2:
        // Only the drawn angle starts turning here. m_facing, and with it the front, keeps the old
        // side until the segment has ended.
        m_flipAngle.start(turn.m_newFacing < 0 ? kPi : 0.0f, 10);
        // Into the first loop section in the play direction and out past it, so the turning
        // segment after it plays. Without a loop section the animation plays on where it is.
        if (m_body) {
            const int32_t frame = m_body->find_loop_start(m_body->m_step, 0);
            if (frame >= 0) {
                m_body->setframe(frame);
                m_body->m_loop_start = frame;
                m_body->leave_loop();
            }
        }
        m_eyeShown = false;
        turn.m_phase = 3;
        [[fallthrough]];
    case 3:
        // Done once the body's last advance wrapped round or found no further frame.
        if (!m_body || (m_body->m_result != QSTEP_WAIT && m_body->m_result != QSTEP_MOVED)) {
            // Still returns true on this frame and false on the next, when the phase is 0.
            // TurnEnd() relies on that frame: its front was worked out before this call, so it
            // must wait for a run that starts with the new facing.
            SetDirection(turn.m_newFacing);
            m_eyeShown = true;
            turn.m_phase = 0;
        }
        return true;
    default: turn.m_counter = 0; return false;
    }
}

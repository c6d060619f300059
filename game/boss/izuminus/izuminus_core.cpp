/*
 * Runs the boss's core: an opening and closing animation, a halo, a mana inflow and puffs around
 * it, and a swarm of panels that circles it. Three state machines are nested here, each driven by
 * an m_state number: the core's step starts the swarm by writing the swarm's state, the swarm adds
 * panels and sends them off through a delay, and a panel tells the swarm when it can be deleted.
 * Each frame the swarm steps before the core's own state, so the core sees a finished swarm in the
 * same frame, while a swarm it starts moves one frame later.
 */
#include "game/boss/izuminus/izuminus_core.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/app/random.h"
#include "engine/gfx/img.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/chara.h"
#include "game/core/edge_res.h"
#include "game/core/sound.h"
#include "game/stage/stage.h"
#include "platform/gpu/device.h"

namespace {

constexpr int32_t kCoreAnim = 34;
constexpr int32_t kHaloAnim = 35;
constexpr int32_t kPanelStills = 38;
constexpr int32_t kPanelPlayA = 39;
constexpr int32_t kPanelPlayB = 40;
// Serves both as the group the sound is played in and as the index of the group faded out later,
// so the two uses have to stay the same number.
constexpr int32_t kLoopSound = 4;
// A number of panels, unlike the animation numbers above: the swarm is topped up to this size
// before it is held.
constexpr int32_t kFullSwarm = 40;
constexpr float kDegree = 3.14159265f / 180.0f;

// A tween at rest: its four values agree, so nothing is left to move until a start call gives it a
// new target.
QTweenF idle_f(float a_value)
{
    return QTweenF{a_value, a_value, a_value, a_value, -1, 0, 0};
}

// Counts the timer down while it is above 0; true when it is found at 0.
bool run_down(int32_t* a_timer)
{
    // A timer set to n gives true on call n + 1, so a wait of 60 lasts 61 steps. It then stays at
    // 0 and keeps giving true.
    if (*a_timer > 0) {
        --*a_timer;
        return false;
    }
    return true;
}

// The swarm's draws: an integer in [0, n) and a value in [0, 1), one output each.
int32_t swarm_int(tslIzuminusBlocks* a_swarm, int32_t a_n)
{
    // Scales a 32-bit output by multiplying and keeping the high half, with no modulo: an output
    // of 0x80000000 with n = 40 gives 20. The 64-bit product is needed, as 32 bits would overflow.
    return static_cast<int32_t>((static_cast<uint64_t>(a_swarm->m_rand()) * static_cast<uint32_t>(a_n)) >> 32);
}

// Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 / 16777216,
// so rounding can't bring it up to 1.
float swarm_unit(tslIzuminusBlocks* a_swarm)
{
    return static_cast<float>(a_swarm->m_rand() >> 8) * (1.0f / 16777216.0f);
}

// The picture of the first layer of a page, when there is one.
QImg* first_image(const QEdge* a_edge, size_t a_page)
{
    return a_edge ? a_edge->first_image(static_cast<int32_t>(a_page)) : nullptr;
}

void draw_first_image(const QEdge* a_edge, size_t a_page)
{
    if (QImg* img = first_image(a_edge, a_page))
        img->draw(0, 0);
}

// The loop section holding the core animation's frame; -1 when none.
int32_t core_section(const tslIzuminusBlockAttack* a_core)
{
    QEdgePlayer* anim = a_core->m_coreAnim;
    return anim ? anim->get_loop_index(anim->m_frame, 0) : -1;
}

// Sets the section the core animation heads for and moves it on toward it: out of the loop it
// plays now, or, between loops, out of the next loop it meets.
void head_for(tslIzuminusBlockAttack* a_core, int32_t a_section)
{
    // The target is stored even without an animation, because it decides whether the core counts
    // as open whenever no loop section can be read.
    a_core->m_coreTarget = a_section;
    QEdgePlayer* anim = a_core->m_coreAnim;
    if (!anim)
        return;
    if (anim->leave_loop() == 0)
        anim->m_leave_loop = true;
}

// The swarm holds its panels as raw pointers, so each one has to drop its references before it is
// deleted; clearing the list alone would leak both.
void delete_panels(tslIzuminusBlocks* a_swarm)
{
    for (tslIzuminusPanel* panel : a_swarm->m_panels) {
        tslIzuminusPanel_Release(panel);
        delete panel;
    }
    a_swarm->m_panels.clear();
}

// Sends every panel to a_next at its own moment, 0 to a_range - 1 steps from now, so they don't
// change in unison. A delay still running is replaced, and each panel costs one draw.
void delay_all(tslIzuminusBlocks* a_swarm, int32_t a_range, int32_t a_next)
{
    for (tslIzuminusPanel* panel : a_swarm->m_panels) {
        panel->m_delay = swarm_int(a_swarm, a_range);
        panel->m_nextState = a_next;
    }
}

// A new panel in its growing state; the caller has drawn its angle, tilt and radius.
void add_panel(tslIzuminusBlocks* a_swarm, float a_angle, float a_tilt, float a_radius, int32_t a_life)
{
    auto* panel = new tslIzuminusPanel;
    tslIzuminusFx_Init(panel);
    panel->m_angle = a_angle;
    panel->m_tilt = a_tilt;
    panel->m_radius = a_radius;
    panel->m_life = a_life;
    panel->m_delay = -1;
    panel->m_state = 1;
    QEdgePlayer* chosen = swarm_int(a_swarm, 2) == 0 ? panel->m_playerA : panel->m_playerB;
    // Initialising leaves m_current with a reference of its own on player A. When the draw picks
    // B, B is referenced first and A's extra reference is dropped, so m_current owns one reference
    // in either case.
    if (chosen != panel->m_current) {
        if (chosen)
            chosen->addref();
        qref_release(panel->m_current);
        panel->m_current = chosen;
    }
    a_swarm->m_panels.push_back(panel);
}

void set_clamp(plat::Device* a_dev, uint32_t a_mode)
{
    a_dev->set_sampler_state(0, plat::samp::address_u, a_mode);
    a_dev->set_sampler_state(0, plat::samp::address_v, a_mode);
}

} // namespace

// ---- the core ------------------------------------------------------------------------------

void tslIzuminusBlockAttack_Init(tslIzuminusBlockAttack* a_core)
{
    a_core->m_flash = idle_f(0.0f);
    a_core->m_halo = idle_f(1.0f);
    a_core->m_xOffset = idle_f(65.0f);
    a_core->m_yOffset = idle_f(-10.0f);
    a_core->m_puffs.m_tilt = 75;
    a_core->m_puffs.m_scale = 1.0f;
    // The swarm has its own generator, seeded from the clock, so its draws leave the stage
    // generator's sequence alone.
    a_core->m_swarm = new tslIzuminusBlocks;
    a_core->m_swarm->m_rand.seed(5489u);
    a_core->m_swarm->m_rand.seed(static_cast<uint32_t>(std::time(nullptr)));
    QEdge* edge = tslEdgeRes_Get(kCoreAnim);
    a_core->m_coreAnim = new QEdgePlayer(edge, -1);
    // With -1 the core counts as closed until it is told to open, even while its frame is in no
    // loop.
    a_core->m_coreTarget = -1;
    a_core->m_emitter.SetKind(1);
    a_core->m_emitter.m_mode = 1;
    a_core->m_emitter.m_count = 1;
    a_core->m_emitter.m_interval = 10;
    a_core->m_repulsion = false;
    a_core->m_raised = false;
    a_core->m_state = 0;
}

void tslIzuminusBlockAttack_Release(tslIzuminusBlockAttack* a_core)
{
    if (a_core->m_swarm) {
        // The panels go first: deleting the swarm frees only the list of pointers to them.
        delete_panels(a_core->m_swarm);
        delete a_core->m_swarm;
        a_core->m_swarm = nullptr;
    }
    qref_release(a_core->m_coreAnim);
    a_core->m_coreAnim = nullptr;
    a_core->m_emitter.m_particles.clear();
    a_core->m_emitter.m_particles.shrink_to_fit();
    a_core->m_puffs.m_particles.clear();
    a_core->m_puffs.m_particles.shrink_to_fit();
}

// Section 0 is the closed loop and section 1 the open one. Between loops the target decides, so a
// core on its way open already counts as open and one on its way shut as closed.
bool tslIzuminusBlockAttack_IsCoreOpen(const tslIzuminusBlockAttack* a_core)
{
    switch (core_section(a_core)) {
    case 0: return false;
    case 1: return true;
    default: return a_core->m_coreTarget > 0;
    }
}

// Stricter than IsCoreOpen: false while the core is still opening, true only once its frame is
// inside the open loop.
bool tslIzuminusBlockAttack_InOpenLoop(const tslIzuminusBlockAttack* a_core)
{
    return core_section(a_core) == 1;
}

// Does nothing when the core is open or opening; heading for the section again would push the
// animation out of the open loop it should stay in.
void tslIzuminusBlockAttack_OpenCore(tslIzuminusBlockAttack* a_core)
{
    if (!tslIzuminusBlockAttack_IsCoreOpen(a_core))
        head_for(a_core, 1);
}

void tslIzuminusBlockAttack_CloseCore(tslIzuminusBlockAttack* a_core)
{
    if (tslIzuminusBlockAttack_IsCoreOpen(a_core))
        head_for(a_core, -1);
}

// Opens and closes the core in turn: wait, shake as a warning, toggle, start again. The wait is
// 120 for an open core and 90 for a closed one. Any other m_auto value, such as the 0 set by core
// states 15 and 17, halts the cycle.
void tslIzuminusBlockAttack_StepAutoOpen(tslIzuminusBlockAttack* a_core)
{
    switch (a_core->m_auto) {
    case 1:
        a_core->m_autoCounter = tslIzuminusBlockAttack_IsCoreOpen(a_core) ? 120 : 90;
        a_core->m_auto = 2;
        break;
    case 2:
        // An elapsed wait isn't enough: the animation must also have settled in a loop, so a
        // toggle is never announced halfway through an opening or closing.
        if (run_down(&a_core->m_autoCounter) && core_section(a_core) >= 0)
            a_core->m_auto = 3;
        break;
    case 3:
        // The shake loses its first count in this same step and is over after 40, while state 4
        // takes 41 steps more, so the toggle comes just after the shaking ends.
        a_core->m_shake = 40;
        a_core->m_autoCounter = 40;
        a_core->m_auto = 4;
        break;
    case 4:
        if (run_down(&a_core->m_autoCounter))
            a_core->m_auto = 5;
        break;
    case 5:
        if (tslIzuminusBlockAttack_IsCoreOpen(a_core))
            tslIzuminusBlockAttack_CloseCore(a_core);
        else
            tslIzuminusBlockAttack_OpenCore(a_core);
        a_core->m_auto = 1;
        break;
    default: break;
    }
}

namespace {

// The active states 8 and 14: puffs now and then, and panel waves while the swarm is idle.
void step_active(tslIzuminusBlockAttack* a_core)
{
    // The stage generator is drawn only on frames whose count isn't a multiple of 5, because the
    // first test short-circuits. Swapping the two tests would change how many draws are taken from
    // it.
    if (a_core->m_counter % 5 != 0 && tslStageRand_Int(100) < 5)
        tslParticles_AddIzuminus(&a_core->m_puffs);
    tslIzuminusBlocks* swarm = a_core->m_swarm;
    // Swarm state 0 means it never ran and 10 that it has finished. Every tenth frame an idle
    // swarm has a 60 percent chance of a new wave; a busy one is left alone, so waves never
    // overlap.
    if (a_core->m_counter % 10 == 0 && (swarm->m_state == 0 || swarm->m_state == 10) && qrand_int(&g_qrand, 100) < 60)
        swarm->m_state = 1;
    ++a_core->m_counter;
}

void move_core(tslIzuminusBlockAttack* a_core, bool a_raised, float a_y)
{
    a_core->m_raised = a_raised;
    a_core->m_counter = 60;
    a_core->m_yOffset.start_smooth(a_y, 60);
}

// States 1, 5, 11, 15 and 17 are entries that no case here leads to: start, move down, move up,
// set free and recover. They run on to 8 (lowered) or 14 (raised), except 15, which rests in 16.
// Values without a case do nothing.
void step_state(tslIzuminusBlockAttack* a_core)
{
    switch (a_core->m_state) {
    case 1:
        if (tslSound_IsOn())
            tslSound_PlayInGroup(kLoopSound, "@SeIzuminusStartAction", 0.0f, -1, 0.0f, 0.0f, false);
        a_core->m_swarm->m_state = 3;
        a_core->m_counter = 0;
        a_core->m_state = 2;
        break;
    case 2:
        // Tested before the count goes up, so the repulsion starts on step 181 of this state,
        // while the swarm is still building up.
        if (a_core->m_counter == 180)
            a_core->m_repulsion = true;
        ++a_core->m_counter;
        // A full swarm run takes 1 + 181 + 1 + 121 + 1 + 61 = 366 steps through its states 3, 4,
        // 5, 6, 8 and 9, and the loop sound lasts as long as that.
        if (a_core->m_swarm->m_state == 0 || a_core->m_swarm->m_state == 10) {
            if (tslSound_IsOn())
                tslSound_Groups[kLoopSound].fadeout(30);
            a_core->m_state = 7;
        }
        break;
    case 5:
        move_core(a_core, false, -10.0f);
        a_core->m_state = 6;
        break;
    case 6:
    case 12:
        // A tween that has finished has a negative m_frames_left; 0 still counts as moving.
        if (a_core->m_yOffset.m_frames_left < 0)
            a_core->m_state = a_core->m_state == 6 ? 7 : 13;
        break;
    case 7:
    case 13:
        a_core->m_raised = a_core->m_state == 13;
        tslIzuminusBlockAttack_OpenCore(a_core);
        a_core->m_state = a_core->m_state == 7 ? 8 : 14;
        a_core->m_counter = 0;
        a_core->m_auto = 1;
        break;
    case 8:
    case 14: step_active(a_core); break;
    case 11:
        move_core(a_core, true, -130.0f);
        a_core->m_state = 12;
        break;
    case 15:
        tslSound_Play(1, "@SeIzuminusFree");
        a_core->m_raised = false;
        a_core->m_yOffset.start_smooth(-10.0f, 90);
        tslIzuminusBlockAttack_OpenCore(a_core);
        // The cycle has to stop here, or it would close the freed core again. State 17 stops it
        // too, and state 18 restarts it after its wait.
        a_core->m_auto = 0;
        a_core->m_repulsion = false;
        a_core->m_halo.start(0.5f, 30);
        a_core->m_emitter.m_count = 0;
        a_core->m_state = 16;
        break;
    case 17:
        a_core->m_repulsion = true;
        tslIzuminusBlockAttack_CloseCore(a_core);
        a_core->m_auto = 0;
        a_core->m_emitter.m_count = 1;
        a_core->m_emitter.m_interval = 10;
        a_core->m_emitter.m_frame = 0;
        a_core->m_halo.start(1.0f, 30);
        a_core->m_counter = 60;
        a_core->m_state = 18;
        break;
    case 18:
        if (run_down(&a_core->m_counter)) {
            a_core->m_auto = 1;
            a_core->m_state = 7;
        }
        break;
    default: break;
    }
}

} // namespace

// Advances everything by one frame, with the state machine last, so what a state sets (a tween, a
// swarm state) takes its first step in the next frame.
void tslIzuminusBlockAttack_Step(tslIzuminusBlockAttack* a_core, int32_t a_lifePercent)
{
    tslDamageBlink_Step(&a_core->m_blink, static_cast<float>(a_lifePercent) / 100.0f);
    a_core->m_emitter.Update(0.0f, 0.0f);
    a_core->m_xOffset.step();
    a_core->m_yOffset.step();
    a_core->m_flash.step();
    if (QEdgePlayer* anim = a_core->m_coreAnim)
        anim->step();
    tslParticles_Step(&a_core->m_puffs);
    tslIzuminusBlockAttack_StepAutoOpen(a_core);
    a_core->m_halo.step();
    tslIzuminusBlocks_Step(a_core->m_swarm);
    // The halo stands still while the core is free.
    if (a_core->m_state != 16)
        a_core->m_spin += 0.01f;
    // While shaking, the halo jitters by up to 0.4 radians a frame. A frame without a flash has a
    // 20 percent chance to start one of two frames. Both branches take one off the shake, so
    // flashes don't lengthen it.
    if (a_core->m_shake > 0) {
        a_core->m_spin += qrand_range_f(-0.4f, 0.4f);
        if (a_core->m_haloFlash > 0) {
            --a_core->m_haloFlash;
            --a_core->m_shake;
        } else {
            if (qrand_int(&g_qrand, 100) < 20)
                a_core->m_haloFlash = 2;
            --a_core->m_shake;
        }
    }
    if (a_core->m_shake == 0)
        a_core->m_haloFlash = 0;
    step_state(a_core);
}

int32_t tslIzuminusBlockAttack_Tint(const tslIzuminusBlockAttack* a_core, int32_t a_lifePercent)
{
    // Rises in a line from 0 at 50 percent life to 255 at 0: 25 percent gives 25 * 255 / 50 = 127.
    // A stronger damage blink wins, so an alpha of 200 there gives 200.
    int32_t tint = a_lifePercent >= 50 ? 0 : std::min(255, (50 - a_lifePercent) * 255 / 50);
    if (a_lifePercent != 0)
        tint = std::max(tint, a_core->m_blink.alpha);
    return std::clamp(tint, 0, 255);
}

void tslIzuminusBlockAttack_Draw(tslIzuminusBlockAttack* a_core, int32_t a_lifePercent)
{
    if (!g_qvideo || !g_world_stack)
        return;
    // The core, tinted red as the life runs low, with its puffs.
    g_world_stack->push();
    qvideo_scale(2.0f, 2.0f, 1.0f);
    g_color = 0xFFFFFFFFu;
    g_qvideo->setblend(1);
    const int32_t tint = tslIzuminusBlockAttack_Tint(a_core, a_lifePercent);
    // The tint fills the red byte of the specular colour. It is set back to 0 right after the core
    // is drawn, or the puffs and all that follows would turn red as well.
    g_specular = 0xFF000000u | (static_cast<uint32_t>(tint) << 16);
    if (a_core->m_coreAnim)
        a_core->m_coreAnim->draw(0, 0, 0);
    g_specular = 0;
    a_core->m_puffs.m_tilt = 80;
    a_core->m_puffs.m_scale = a_core->m_halo.m_current;
    tslParticles_Draw(&a_core->m_puffs);
    qvideo_pop_world();

    // The mana flowing in.
    g_world_stack->push();
    qvideo_rotate_z(-1.5708f);
    a_core->m_emitter.Draw();
    qvideo_pop_world();

    // The halo, tilted back above the core, flashing while it shakes.
    g_world_stack->push();
    g_color = 0xFFFFFFFFu;
    g_qvideo->setblend(3);
    qvideo_translate(0.0f, -80.0f, 0.0f);
    qvideo_rotate_x(1.3963f);
    qvideo_rotate_z(a_core->m_spin);
    const float halo = a_core->m_halo.m_current * 1.6f;
    qvideo_scale(halo, halo, 1.0f);
    // Clamping keeps the edges of the scaled picture from picking up texels of the opposite
    // border. Wrap is put back at once for the draws that follow.
    set_clamp(g_qvideo->m_device, plat::tex_address::clamp);
    const bool flashing = a_core->m_shake > 0 && a_core->m_haloFlash > 0;
    draw_first_image(tslEdgeRes_Get(kHaloAnim), flashing ? 3 : 2);
    set_clamp(g_qvideo->m_device, plat::tex_address::wrap);
    qvideo_pop_world();

    tslIzuminusBlocks_Draw(a_core->m_swarm);
}

// ---- the panel swarm -----------------------------------------------------------------------

void tslIzuminusBlocks_AddOrbiting(tslIzuminusBlocks* a_swarm)
{
    // The draws stand in separate statements to fix their order: angle, tilt, radius, life, then
    // the choice of player in add_panel. This panel may start anywhere on the circle, 80 to 100
    // out.
    const float angle = swarm_unit(a_swarm) * 360.0f * kDegree;
    const float tilt = (swarm_unit(a_swarm) * 60.0f - 30.0f) * kDegree;
    const float radius = swarm_unit(a_swarm) * 20.0f + 80.0f;
    const int32_t life = 30 + swarm_int(a_swarm, 31);
    add_panel(a_swarm, angle, tilt, radius, life);
}

// Adds a single panel, within an arc of -20 to 30 degrees rather than the full circle. The swarm's
// turn so far is added when drawing, so the arc moves with it.
void tslIzuminusBlocks_AddWave(tslIzuminusBlocks* a_swarm)
{
    const float angle = (swarm_unit(a_swarm) * 50.0f - 20.0f) * kDegree;
    const float tilt = (swarm_unit(a_swarm) * 60.0f - 30.0f) * kDegree;
    const float radius = swarm_unit(a_swarm) * 20.0f + 80.0f;
    const int32_t life = 50 + swarm_int(a_swarm, 11);
    add_panel(a_swarm, angle, tilt, radius, life);
}

// Two runs share this machine: 3, 4, 5, 6, 8, 9 for the big swarm and 1, 2, 7, 9 for a wave. Both
// end in 10, which the core reads as idle. Panels are stepped after the switch, so one added or
// delayed here reacts in the same frame.
void tslIzuminusBlocks_Step(tslIzuminusBlocks* a_swarm)
{
    if (!a_swarm)
        return;
    a_swarm->m_angle += a_swarm->m_angleSpeed;
    switch (a_swarm->m_state) {
    case 1:
        tslIzuminusBlocks_AddWave(a_swarm);
        // Stops the turning but keeps the angle reached so far.
        a_swarm->m_angleSpeed = 0.0f;
        a_swarm->m_counter = 60;
        a_swarm->m_state = 2;
        break;
    case 2:
        if (a_swarm->m_counter == 5 && swarm_int(a_swarm, 100) < 40)
            tslIzuminusBlocks_AddWave(a_swarm);
        if (a_swarm->m_counter == 10 && swarm_int(a_swarm, 100) < 30)
            tslIzuminusBlocks_AddWave(a_swarm);
        if (run_down(&a_swarm->m_counter))
            a_swarm->m_state = 7;
        break;
    case 3:
        a_swarm->m_counter = 180;
        a_swarm->m_angleSpeed = 0.008f;
        a_swarm->m_state = 4;
        break;
    case 4:
        // Adds a panel at each even count from 180 down to 0, 91 in all. Early ones run out
        // meanwhile, which is why the next state tops the swarm up.
        if (a_swarm->m_counter % 2 == 0)
            tslIzuminusBlocks_AddOrbiting(a_swarm);
        if (run_down(&a_swarm->m_counter))
            a_swarm->m_state = 5;
        break;
    case 5:
        while (a_swarm->m_panels.size() < kFullSwarm)
            tslIzuminusBlocks_AddOrbiting(a_swarm);
        // Panel state 10 has no step of its own, so the panels are held past their life until
        // state 8 sends them away.
        delay_all(a_swarm, 20, 10);
        a_swarm->m_counter = 120;
        a_swarm->m_state = 6;
        break;
    case 6:
        if (run_down(&a_swarm->m_counter))
            a_swarm->m_state = 8;
        break;
    case 7:
    case 8:
        // The longest delay, 39, and the 21 steps of shrinking fit within the 61 steps of state 9,
        // so the panels have gone by themselves before the list is cleared.
        delay_all(a_swarm, 40, a_swarm->m_state == 7 ? 6 : 8);
        a_swarm->m_counter = 60;
        a_swarm->m_state = 9;
        break;
    case 9:
        if (run_down(&a_swarm->m_counter)) {
            delete_panels(a_swarm);
            a_swarm->m_state = 10;
        }
        break;
    default: break;
    }
    std::vector<tslIzuminusPanel*>& panels = a_swarm->m_panels;
    // After an erase the next panel sits at the same index, so i moves on only when nothing was
    // removed.
    for (size_t i = 0; i < panels.size();) {
        if (tslIzuminusPanel_Step(panels[i])) {
            tslIzuminusPanel_Release(panels[i]);
            delete panels[i];
            panels.erase(panels.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void tslIzuminusBlocks_Draw(tslIzuminusBlocks* a_swarm)
{
    if (!a_swarm || !g_qvideo || !g_world_stack)
        return;
    g_world_stack->push();
    g_qvideo->setblend(3);
    qvideo_rotate_x(0.0872664f);
    for (tslIzuminusPanel* panel : a_swarm->m_panels) {
        const float turn = panel->m_angle + a_swarm->m_angle;
        g_world_stack->push();
        qvideo_scale(2.0f, 2.0f, 1.0f);
        qvideo_rotate_y(turn);
        qvideo_rotate_x(panel->m_tilt);
        qvideo_translate(0.0f, 0.0f, panel->m_radius);
        // Brightest in front, dim behind.
        const int32_t alpha = tslTrunc(255.0f + (std::cos(turn) + 1.0f) * 0.5f * (30.0f - 255.0f));
        g_color = (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu;
        tslIzuminusPanel_Draw(panel);
        qvideo_pop_world();
    }
    g_color = 0xFFFFFFFFu;
    qvideo_pop_world();
}

// ---- panels --------------------------------------------------------------------------------

void tslIzuminusFx_Init(tslIzuminusPanel* a_panel)
{
    a_panel->m_frames = tslEdgeRes_Get(kPanelStills);
    if (a_panel->m_frames)
        a_panel->m_frames->addref();
    a_panel->m_playerA = new QEdgePlayer(tslEdgeRes_Get(kPanelPlayA), -1);
    a_panel->m_playerB = new QEdgePlayer(tslEdgeRes_Get(kPanelPlayB), -1);
    a_panel->m_current = a_panel->m_playerA;
    // m_current holds a second reference to the player, so the release can drop all the pointers
    // one by one, whichever player was chosen.
    a_panel->m_current->addref();
    a_panel->m_scale = idle_f(0.0f);
    a_panel->m_delay = -1;
    a_panel->m_life = 60;
    a_panel->m_radius = 100.0f;
}

void tslIzuminusPanel_Release(tslIzuminusPanel* a_panel)
{
    qref_release(a_panel->m_current);
    qref_release(a_panel->m_playerA);
    qref_release(a_panel->m_playerB);
    qref_release(a_panel->m_frames);
    a_panel->m_current = a_panel->m_playerA = a_panel->m_playerB = nullptr;
    a_panel->m_frames = nullptr;
}

// Returns true once the panel is finished, and the caller then releases and deletes it. Left
// alone, a panel takes 49 steps plus its life: 79 for a life of 30.
bool tslIzuminusPanel_Step(tslIzuminusPanel* a_panel)
{
    a_panel->m_scale.step();
    if (a_panel->m_delay >= 0) {
        if (a_panel->m_delay > 0)
            --a_panel->m_delay;
        // A delay of 0 takes effect in this step and a delay of 3 in the third. Going back to -1
        // keeps the new state from being forced again on later steps.
        if (a_panel->m_delay == 0) {
            a_panel->m_state = a_panel->m_nextState;
            a_panel->m_delay = -1;
        }
    }
    switch (a_panel->m_state) {
    case 0: return true;
    case 1:
        a_panel->m_counter = 12;
        a_panel->m_scale.m_current = 0.0f;
        // The panel overshoots to 1.2, settles back to 1, and is then pinned to exactly 1 before
        // its life begins.
        a_panel->m_scale.start_decel(1.2f, 12);
        a_panel->m_state = 2;
        break;
    case 2:
        if (run_down(&a_panel->m_counter)) {
            a_panel->m_counter = 10;
            a_panel->m_scale.start(1.0f, 10);
            a_panel->m_state = 3;
        }
        break;
    case 3:
        if (run_down(&a_panel->m_counter)) {
            a_panel->m_scale.m_current = 1.0f;
            a_panel->m_scale.stop();
            a_panel->m_state = 4;
        }
        break;
    case 4:
        a_panel->m_counter = a_panel->m_life;
        a_panel->m_state = 5;
        break;
    case 5:
        if (a_panel->m_current)
            a_panel->m_current->step();
        if (run_down(&a_panel->m_counter))
            a_panel->m_state = 6;
        break;
    case 6:
        a_panel->m_scale.start_decel(0.0f, 20);
        a_panel->m_counter = 20;
        a_panel->m_state = 7;
        break;
    case 7:
    case 9:
        if (run_down(&a_panel->m_counter))
            return true;
        break;
    // The quicker way out, used for held panels: the shrink takes 10 frames against 20 in state 6,
    // though the panel is kept just as long.
    case 8:
        a_panel->m_scale.start_decel(0.0f, 10);
        a_panel->m_counter = 20;
        a_panel->m_state = 9;
        break;
    default: break;
    }
    return false;
}

void tslIzuminusPanel_Draw(tslIzuminusPanel* a_panel)
{
    if (!g_world_stack)
        return;
    g_world_stack->push();
    // Only the height is scaled, so a panel unfolds from a flat line and folds back into one.
    qvideo_scale(1.0f, a_panel->m_scale.m_current, 1.0f);
    switch (a_panel->m_state) {
    case 1:
    case 2:
    case 3: draw_first_image(a_panel->m_frames, 0); break;
    case 5:
        if (a_panel->m_current)
            a_panel->m_current->draw(0, 0, 0);
        break;
    case 6:
    case 7: draw_first_image(a_panel->m_frames, 1); break;
    case 8:
    case 9:
    case 10: draw_first_image(a_panel->m_frames, 2); break;
    default: break;
    }
    qvideo_pop_world();
}

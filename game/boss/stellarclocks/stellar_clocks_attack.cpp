// The Stellar clocks' fight: recovery, relocation, a shuffled cycle of attacks and the defeat.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "engine/app/random.h"
#include "game/boss/stellarclocks/clock_arm.h"
#include "game/boss/stellarclocks/clock_objects.h"
#include "game/boss/stellarclocks/stellar_clocks.h"
#include "game/core/chara_manager.h"
#include "game/core/collision_pass.h"
#include "game/core/sound.h"
#include "game/enemy/enemy_shot.h"
#include "game/enemy/map_enemies.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "game/stage/stage_fade.h"

namespace {

constexpr float kPi = 3.14159f;
// Half of kPi, so 90 degrees in radians: the hand angle during the time stop and, negated, the
// launch angle of the rain's chalazi.
constexpr float kRightAngle = 1.5707950f;
constexpr float kThrowAngle = 1.2217295f; // photospheres leave as their orbit crosses 70 degrees
constexpr float kStopTurns = 25.132721f;  // four turns back over the time stop
constexpr int32_t kPlayerSide = 1;
// Key of the defeat's watcher in m_watchers; RunDefeat stores it and later reads the ground height
// under this same key.
constexpr int32_t kGroundWatcher = 3;

// Closes the fraction a_k of the remaining gap on each call. From 0 towards -100 at 0.1 the values
// run -10, -19, -27.1, so the target is only neared; states that need the exact value assign it at
// their end.
void approach(float* a_value, float a_target, float a_k)
{
    *a_value += (a_target - *a_value) * a_k;
}

// A facing of 0 counts as right, so the result is 1 or -1.
int32_t sign_of_facing(int32_t a_facing)
{
    return a_facing >= 0 ? 1 : -1;
}

// Callers pass the boss's own x as the fallback: without a player the distance is 0, which makes
// Reposition see nobody behind the boss.
float player_x(float a_fallback)
{
    return g_player ? g_player->m_pos.x : a_fallback;
}

// One launch of the cog volley: the timer value and (dy, vx, vy).
struct Launch {
    int32_t at;
    float dy;
    // Forward speed; LaunchCog multiplies it by the facing, so the tables are written for a boss
    // facing right.
    float vx;
    float vy;
};

// The times are compared for equality with a timer that rises by one per step, so two launches may
// share a time but none may lie beyond the step that ends the volley.
constexpr Launch kFirstVolley[] = {{0, -60.0f, 6.0f, -4.0f},  {30, 0.0f, 6.0f, -3.0f},  {60, 60.0f, 6.0f, -2.0f},
                                   {120, 60.0f, 6.0f, -2.0f}, {150, 0.0f, 6.0f, -3.0f}, {180, -60.0f, 6.0f, -4.0f}};
// Used only when the volley goes on past 180. RunVolley names the last time, 390, as its end, so
// the two must change together.
constexpr Launch kSecondVolley[] = {{210, -60.0f, 6.0f, -4.0f}, {240, 0.0f, 6.0f, -3.0f}, {270, 60.0f, 6.0f, -2.0f},
                                    {330, 60.0f, 6.0f, -2.0f},  {360, 0.0f, 6.0f, -3.0f}, {390, -60.0f, 6.0f, -4.0f}};

} // namespace

// Counts m_timer down and returns true once it is already zero: a timer of 3 gives false three
// times and true on the fourth call. It then stays at zero and keeps returning true, which lets a
// state combine it with another condition, and lets the next state count up from 0.
bool CStellarClocks::Wait()
{
    if (m_timer > 0) {
        --m_timer;
        return false;
    }
    return true;
}

// Adds the swing and the attack offset to the body point, so what the spiral and the rain release
// follows the hovering.
QVec2 CStellarClocks::SpawnPoint()
{
    const QVec2 p0 = BodyPoint();
    return QVec2{p0.x + m_swing.m_x + m_offset.x, p0.y + m_swing.m_y + m_offset.y};
}

// Shrinks the shield's orbit to nothing over 40 frames and marks the cogs closed. A state that
// calls this relies on a later one to call OpenShield: 41 on 43, 63 on 67 and 76 on 77.
void CStellarClocks::CloseShield()
{
    m_shieldRadius.start_decel(0.0f, 40);
    m_cogsClosed = 1;
}

void CStellarClocks::OpenShield()
{
    m_shieldRadius.start_decel(1.0f, 40);
    m_cogsClosed = 0;
}

void CStellarClocks::FrontCloud(float a_x, float a_y, int32_t a_dir)
{
    tslChara_Queue(tslShotCloud_CreateAtGroundXY(a_x, a_y, a_dir));
}

void CStellarClocks::BackCloud(float a_x, float a_y, int32_t a_dir, int32_t a_flag)
{
    tslChara_Queue(tslShotBackCloud_CreateAtGround(a_x, a_y, a_dir, static_cast<uint8_t>(a_flag)));
}

// Runs on 30 percent of its calls, so a state can call it every frame for loose dust. The two
// clouds draw their distance separately, 100 to 130 units to the right of a_x.
void CStellarClocks::CloudPair(float a_x)
{
    if (qrand_int(&g_qrand, 100) >= 30)
        return;
    FrontCloud(a_x + 100.0f + static_cast<float>(qrand_int(&g_qrand, 31)), m_pos.y, -1);
    BackCloud(a_x + 100.0f + static_cast<float>(qrand_int(&g_qrand, 31)), m_pos.y, -1, 1);
}

void CStellarClocks::AllArmsPose(int32_t a_pose, int32_t a_frames)
{
    for (int32_t i = 0; i < 3; ++i)
        SetArmPose(i, a_pose, a_frames);
}

// The frame counts are staggered so that the arms arrive one after another; the last, at 60,
// matches the timer StartArmsOut and ResumeSwing set.
void CStellarClocks::SpreadArms()
{
    SetArmPose(0, 8, 50);
    SetArmPose(1, 8, 55);
    SetArmPose(2, 8, 60);
}

// Writes m_state itself, so a caller that gets true must leave at once without setting another
// state, or the defeat would be lost.
bool CStellarClocks::OutOfCogs()
{
    if (!m_cogs.empty())
        return false;
    m_state = 78;
    return true;
}

// The empty list is tested first: with no cog at all the fight must go to the defeat, not to the
// chop's ending. Losing just this arm's cog leads to 22, which also stops the forward motion.
bool CStellarClocks::ChopCogLost()
{
    if (OutOfCogs())
        return true;
    if (HasLiveCog(m_curArm))
        return false;
    m_state = 22;
    return true;
}

// Nothing else may be touched until Reposition is done, because the relocation carries its jump in
// m_offset.y and clearing that early would snap the boss back down.
bool CStellarClocks::StartArmsOut()
{
    if (Reposition())
        return false;
    QuietIdleSound();
    m_offset = QVec2{0.0f, 0.0f};
    m_timer = 60;
    m_swing.m_on = 0;
    SpreadArms();
    return true;
}

// Sets the timer that EndArmsOut then waits for, so the two belong in consecutive states.
void CStellarClocks::ResumeSwing()
{
    m_swing.m_on = 1;
    m_timer = 60;
    SpreadArms();
}

// The offset is set to zero outright, whatever is left of it, so an attack that moved the boss
// should have eased it close to zero by then.
bool CStellarClocks::EndArmsOut()
{
    if (!Wait())
        return false;
    tslSound_Play(1, "@SeStellarClocksWork");
    m_offset = QVec2{0.0f, 0.0f};
    return true;
}

// The start height counts from m_pos, without the swing or the attack offset. The sound plays even
// when the allocation fails and no cog appears.
void CStellarClocks::LaunchCog(float a_dy, float a_vx, float a_vy)
{
    tslSound_Play(1, "@SeStellarClocksLounchCog");
    auto* cog = new (std::nothrow) CCog;
    if (!cog)
        return;
    cog->m_pos = QVec2{m_pos.x, m_pos.y + a_dy};
    cog->m_vel = QVec2{static_cast<float>(m_facing) * a_vx, a_vy};
    tslChara_Queue(cog);
}

// Starts a new cycle of attack states. The full fight shuffles five and then inserts three at
// fixed places; the reduced one shuffles its six and inserts none.
void CStellarClocks::RebuildQueue()
{
    m_cursor = 0;
    m_queue.clear();
    if (m_mode == 0)
        m_queue = {16, 32, 41, 44, 76, 72};
    else
        m_queue = {16, 32, 41, 44, 51};
    // Two random swaps per entry, ten for the five attacks of the full fight. Both indices may be
    // equal, which leaves the order as it is.
    const int32_t n = static_cast<int32_t>(m_queue.size());
    for (int32_t i = 0; i < 2 * n; ++i) {
        const int32_t a = qrand_int(g_stageRand, n);
        const int32_t b = qrand_int(g_stageRand, n);
        std::swap(m_queue[static_cast<size_t>(a)], m_queue[static_cast<size_t>(b)]);
    }
    if (m_mode == 0)
        return;
    // Inserting from the back forwards keeps the earlier indices valid. With the shuffled attacks
    // a b c d e and rainLate true the cycle becomes a b 61 72 c d 76 e; otherwise 72 and 76 trade
    // places. The time stop thus always comes third.
    const bool rainLate = qrand_int(g_stageRand, 100) < 50;
    m_queue.insert(m_queue.begin() + 4, rainLate ? 76 : 72);
    m_queue.insert(m_queue.begin() + 2, rainLate ? 72 : 76);
    m_queue.insert(m_queue.begin() + 2, 61);
}

// Moves the boss by lifting it through m_offset.y, shifting m_pos.x while it is up and letting it
// sink again. After landing it still returns true once, and the next call starts over at step 0,
// so a player who has got behind the boss meanwhile causes another jump.
bool CStellarClocks::Reposition()
{
    switch (m_relocStep) {
    case 0: {
        const float px = player_x(m_pos.x);
        // The player is behind the boss by more than 80 units; the margin keeps it from jumping
        // when the player stands almost level with it.
        if ((px < m_pos.x - 80.0f && m_facing > 0) || (px > m_pos.x + 80.0f && m_facing < 0)) {
            m_relocStep = 1;
            return true;
        }
        if (m_mode == 1)
            return false;
        // The reduced fight jumps even with the player in front. The toggle remembers that this
        // jump was made, so the next check ends the relocation instead of starting it again.
        if (m_relocToggle) {
            m_relocToggle = 0;
            return false;
        }
        m_relocToggle = 1;
        m_relocStep = 1;
        return true;
    }
    case 1: {
        // At 16 units a frame a rise from 0 takes 28 frames and ends at -448; only then does the
        // position change.
        if (m_offset.y > -440.0f) {
            m_offset.y -= 16.0f;
            return true;
        }
        const float left = tslCamera_ViewLeft();
        const float right = tslCamera_ViewRight();
        if (m_mode == 0) {
            const tslCCamera* camera = tslCamera_Current();
            const float baseX = camera ? camera->base.x : 0.0f;
            if (baseX > m_pos.x) {
                SetDirection(1);
                m_homeX = left + 100.0f;
            } else {
                SetDirection(-1);
                m_homeX = right - 0.0f;
            }
        } else {
            SetDirection(-m_facing);
            // Mirrors the position about the middle of the view: with edges 0 and 640 a boss at
            // 160 goes to 480. m_homeX is kept equal to the new position because the chop returns
            // there and the sweep measures from it.
            m_homeX = right + left - m_pos.x;
        }
        m_pos.x = m_homeX;
        m_relocStep = 2;
        return true;
    }
    case 2:
        // Sinks by a tenth of the remaining height per frame, about 58 frames from -448, and snaps
        // to zero within one unit.
        m_offset.y *= 0.9f;
        if (std::fabs(m_offset.y) <= 1.0f) {
            m_relocStep = 0;
            m_offset.y = 0.0f;
        }
        return true;
    default:
        m_relocStep = 0;
        m_offset.y = 0.0f;
        return false;
    }
}

// Runs one step of the fight. States 0 to 4 form the recovery: arms back to rest, relocation, a
// pause of 30, then the choice of an attack. That puts its first state number in m_state, and the
// range it falls in picks the method that runs it until it sets 1 again. A number outside these
// ranges does nothing, so a new state must fit its attack's range.
void CStellarClocks::RunAttack()
{
    switch (m_state) {
    case 0:
        m_homeX = m_pos.x;
        m_state = 3;
        break;
    case 1:
        m_timer = 30;
        SetArmPose(0, 1, 30);
        SetArmPose(1, 1, m_timer);
        SetArmPose(2, 1, m_timer);
        {
            // Thirds of a turn, 0, 120 and 240 degrees, so the arms recover an even spacing.
            const float rest[] = {0.0f, 2.0943935f, 4.1887870f};
            for (size_t i = 0; i < m_arms.size() && i < 3; ++i)
                m_arms[i]->angle.start_smooth(rest[i], m_timer);
        }
        m_state = 2;
        break;
    case 2:
        if (Wait())
            m_state = 3;
        break;
    case 3:
        if (Reposition())
            break;
        m_timer = 30;
        m_state = 4;
        break;
    case 4: {
        if (!Wait())
            break;
        // The queue starts out empty, so the first choice also builds it; later this happens when
        // the cycle is used up.
        if (m_cursor < 0 || m_cursor >= static_cast<int32_t>(m_queue.size()))
            RebuildQueue();
        // This extra chop leaves the cursor alone, so the queued attack is only put off and comes
        // up at a later choice.
        if (player_x(m_pos.x) - m_pos.x < 320.0f && qrand_int(g_stageRand, 100) < 20)
            m_state = 16;
        else
            m_state = m_queue[static_cast<size_t>(m_cursor++)];
        break;
    }
    // The closing states of the chop, the sweep, the volley and the charge last one step and lead
    // back to the recovery.
    case 24:
    case 40:
    case 50:
    case 60: m_state = 1; break;
    default:
        if (m_state >= 16 && m_state <= 23)
            RunChop();
        else if (m_state >= 32 && m_state <= 39)
            RunSweep();
        else if (m_state >= 41 && m_state <= 43)
            RunPhotospheres();
        else if (m_state >= 44 && m_state <= 49)
            RunVolley();
        else if (m_state >= 51 && m_state <= 59)
            RunCharge();
        else if (m_state >= 61 && m_state <= 71)
            RunTimeStop();
        else if (m_state >= 72 && m_state <= 77)
            RunSpiralAndRain();
        else if (m_state >= 78 && m_state <= 79)
            RunDefeat();
        break;
    }
}

// Brings the arm of the first remaining cog down four times while the boss moves forward, then
// takes it back to m_homeX. Every early end after the first blow has begun must pass through 22,
// since that state clears the velocity and restores the idle sound.
void CStellarClocks::RunChop()
{
    const int32_t facing = m_facing;
    switch (m_state) {
    case 16:
        if (OutOfCogs())
            break;
        m_timer = 30;
        m_curArm = m_cogs.front().m_arm;
        SetArmPose(m_curArm, 3, 30);
        m_state = 17;
        break;
    case 17:
        if (ChopCogLost())
            break;
        // The arm is raised first; once Wait has run out it stays true, so later calls go straight
        // on to the relocation.
        if (!Wait() || Reposition())
            break;
        m_state = 18;
        break;
    case 18:
        m_timer = 60;
        // Repeats after the first blow, so four in all. The loop returns to 19 rather than 18,
        // which would fill this up again and never end.
        m_repeat = 3;
        QuietIdleSound();
        SetArmPose(m_curArm, 6, 60);
        m_state = 19;
        break;
    case 19:
        if (ChopCogLost())
            break;
        approach(&m_offset.x, facing >= 0 ? -100.0f : 100.0f, 0.1f);
        approach(&m_offset.y, 32.0f, 0.1f);
        if (Wait())
            m_state = 20;
        break;
    case 20:
        m_timer = 3;
        m_vel.x = facing >= 0 ? 4.0f : -4.0f;
        SetArmPose(m_curArm, 4, 3);
        m_state = 21;
        break;
    case 21: {
        if (!HasLiveCog(m_curArm)) {
            m_state = 22;
            break;
        }
        // Holds the advance 300 units short of the view edge ahead.
        if (facing >= 0)
            m_pos.x = std::min(m_pos.x, tslCamera_ViewRight() - 300.0f);
        else
            m_pos.x = std::max(m_pos.x, tslCamera_ViewLeft() + 300.0f);
        approach(&m_offset.x, -32.0f, 0.1f);
        approach(&m_offset.y, -32.0f, 0.1f);
        if (!Wait())
            break;
        tslSound_Play(1, "@SeStellarClocksChop");
        const float f = static_cast<float>(facing);
        FrontCloud(m_pos.x + f * (100.0f + static_cast<float>(qrand_int(&g_qrand, 31))), m_pos.y, -facing);
        BackCloud(m_pos.x + f * (100.0f + static_cast<float>(qrand_int(&g_qrand, 31))), m_pos.y, -facing, 1);
        if (m_repeat > 0 && !m_cogs.empty()) {
            --m_repeat;
            // Follow-up blows get a wind-up of 3 frames instead of the first one's 60.
            m_timer = 3;
            SetArmPose(m_curArm, 3, 3);
            m_state = 19;
        } else {
            m_state = 22;
        }
        break;
    }
    case 22:
        RestoreIdleSound();
        m_vel.x = 0.0f;
        m_timer = 30;
        SetArmPose(m_curArm, 1, 30);
        m_state = 23;
        break;
    case 23:
        approach(&m_pos.x, m_homeX, 0.2f);
        if (m_timer > 0) {
            // Dividing by the steps left gives equal steps: an offset of 90 with 30 left shrinks
            // by 3 each time and reaches zero at the last. The test above keeps the divisor from
            // being 0.
            const float t = static_cast<float>(m_timer);
            m_offset.x -= m_offset.x / t;
            m_offset.y -= m_offset.y / t;
            --m_timer;
        } else {
            m_pos.x = m_homeX;
            m_offset = QVec2{0.0f, 0.0f};
            m_state = 24;
        }
        break;
    default: break;
    }
}

// States 33 to 37 run once for each arm, with m_curArm going from 0 to 2. The timer counts up
// here, so that the sound and the dust fall on fixed frames of the arm's pose.
void CStellarClocks::RunSweep()
{
    const int32_t facing = m_facing;
    const float f = static_cast<float>(facing);
    switch (m_state) {
    case 32:
        if (Reposition())
            break;
        if (OutOfCogs())
            break;
        QuietIdleSound();
        m_curArm = 0;
        m_state = 33;
        break;
    case 33:
        SetArmPose(m_curArm, 12, 20);
        m_timer = 0;
        m_state = 34;
        break;
    case 34: {
        if (m_timer == 55)
            tslSound_Play(1, "@SeStellarClocksAttack");
        if (m_timer > 30 && m_timer < 110 && qrand_int(&g_qrand, 100) < 20) {
            if (qrand_int(&g_qrand, 2) == 0) {
                const float r = static_cast<float>(qrand_int(&g_qrand, 31));
                BackCloud(m_pos.x + m_offset.x - f * (70.0f + r), m_pos.y, -facing, 0);
            } else {
                const float r = static_cast<float>(qrand_int(&g_qrand, 31));
                BackCloud(m_pos.x + m_offset.x - f * (160.0f + r), m_pos.y, facing, 0);
            }
        }
        if (m_timer == 124 || m_timer == 126 || m_timer == 128) {
            const float d = m_timer == 124 ? -80.0f : m_timer == 126 ? 80.0f : 240.0f;
            FrontCloud(m_pos.x + m_offset.x + f * d, m_pos.y, -facing);
        }
        ++m_timer;
        if (m_mode == 1) {
            // The local offset that brings the boss to 300 units from the view edge ahead. With a
            // view of 0 to 640, home 160 facing right gives 640 - 300 - 160 = 180, and home 480
            // facing left gives -(300 - 480) = 180 too.
            const float target
                = facing >= 0 ? tslCamera_ViewRight() - 300.0f - m_homeX : -(tslCamera_ViewLeft() + 300.0f - m_homeX);
            approach(&m_offset.x, target, 0.1f);
        }
        // The pose dropping back to 0 ends the sweep, not the timer.
        if (m_arms[static_cast<size_t>(m_curArm)]->pose == 0)
            m_state = 35;
        break;
    }
    case 35:
        m_timer = 20;
        SetArmPose(m_curArm, 8, 20);
        m_state = 36;
        break;
    case 36:
        m_offset.x *= 0.9f;
        m_offset.y *= 0.9f;
        if (!Wait())
            break;
        m_timer = 20;
        AllArmsPose(11, 20);
        m_state = 37;
        break;
    case 37:
        m_offset.x *= 0.9f;
        m_offset.y *= 0.9f;
        if (!Wait())
            break;
        ++m_curArm;
        m_state = m_curArm >= 3 ? 38 : 33;
        break;
    case 38:
        m_timer = 60;
        SetArmPose(0, 1, 20);
        SetArmPose(1, 1, m_timer / 3);
        SetArmPose(2, 1, m_timer / 3);
        RestoreIdleSound();
        m_state = 39;
        break;
    case 39:
        if (Wait())
            m_state = 40;
        break;
    default: break;
    }
}

// Makes one photosphere per remaining cog, holds them in m_thrown and lets each go as its orbit
// passes the throw angle. The attack lasts until none is held, so if no allocation succeeded it
// moves on at once.
void CStellarClocks::RunPhotospheres()
{
    switch (m_state) {
    case 41:
        if (Reposition())
            break;
        if (OutOfCogs())
            break;
        CloseShield();
        QuietIdleSound();
        tslSound_Play(1, "@SeStellarClocksWork");
        for (const tslClockCog& cog : m_cogs) {
            auto* sphere = new (std::nothrow) CPhotosphere;
            if (!sphere)
                continue;
            // Starts the sphere where its cog's arm stands; an arm index out of range leaves the
            // sphere's own starting angle.
            if (cog.m_arm >= 0 && cog.m_arm < static_cast<int32_t>(m_arms.size()))
                sphere->m_orbitAngle = m_arms[static_cast<size_t>(cog.m_arm)]->angle.m_current;
            sphere->Prepare();
            m_thrown.push_back(sphere);
        }
        // -1 means none thrown yet; the first sphere launched puts its id here.
        m_guardedId = -1;
        m_state = 42;
        break;
    case 42:
        for (size_t i = 0; i < m_thrown.size();) {
            auto* sphere = static_cast<CPhotosphere*>(m_thrown[i]);
            const float angle = qmath_normalize_rad_f(sphere->m_orbitAngle);
            // Taking the last spin step off again gives the previous angle. With 1.20 now and a
            // spin of -0.05 it was 1.25, so the sphere has just crossed 1.2217 and is thrown.
            // Comparing both sides of the crossing, rather than the angle alone, keeps a sphere
            // already below it from leaving before it has come round.
            const float before = qmath_normalize_rad_f(sphere->m_orbitAngle - sphere->m_spin.m_current);
            if (!(sphere->m_growth.m_frames_left <= 0 && sphere->m_spin.m_current < 0.0f && angle < kThrowAngle
                  && !(before < kThrowAngle))) {
                ++i;
                continue;
            }
            const int32_t held = static_cast<int32_t>(m_thrown.size());
            const float a = sphere->m_orbitAngle;
            sphere->m_pos = QVec2{m_pos.x + std::cos(a) * tslStellarClocks_PhotosphereOrbit,
                                  m_pos.y + std::sin(a) * tslStellarClocks_PhotosphereOrbit};
            // The second argument is the number still held after this throw: 2, 1 and 0 for three
            // spheres.
            sphere->Launch(sign_of_facing(m_facing), held - 1);
            // The id is read and the sphere taken out of m_thrown before it is queued, so it is
            // not held in two places. The index stays put because the next sphere moves into the
            // gap.
            const int32_t id = sphere->m_id;
            m_thrown.erase(m_thrown.begin() + static_cast<std::ptrdiff_t>(i));
            tslChara_Queue(sphere);
            if (m_guardedId < 0)
                m_guardedId = id;
        }
        if (m_thrown.empty())
            m_state = 43;
        break;
    case 43:
        OpenShield();
        tslSound_Play(1, "@SeStellarClocksWork");
        RestoreIdleSound();
        m_state = 1;
        break;
    default: break;
    }
}

// Launches cogs at the times in the two tables while the arms hold their long pose.
void CStellarClocks::RunVolley()
{
    switch (m_state) {
    case 44:
        if (StartArmsOut())
            m_state = 45;
        break;
    case 45:
        CloudPair(m_pos.x);
        if (Wait())
            m_state = 46;
        break;
    case 46:
        AllArmsPose(10, 360);
        m_timer = 0;
        m_state = 47;
        break;
    case 47: {
        CloudPair(BodyPoint().x);
        for (const Launch& l : kFirstVolley)
            if (m_timer == l.at)
                LaunchCog(l.dy, l.vx, l.vy);
        // Checked after the launches, so the sixth cog still flies. With GetParam(2) at 50 or more
        // the attack ends here; below that the second table follows.
        if (m_timer == 180 && GetParam(2) >= 50.0f)
            m_state = 48;
        if (m_timer > 180)
            for (const Launch& l : kSecondVolley)
                if (m_timer == l.at) {
                    LaunchCog(l.dy, l.vx, l.vy);
                    if (l.at == 390)
                        m_state = 48;
                }
        ++m_timer;
        break;
    }
    case 48:
        ResumeSwing();
        m_state = 49;
        break;
    case 49:
        if (EndArmsOut())
            m_state = 50;
        break;
    default: break;
    }
}

// The whole charge happens in m_offset while m_pos stays in place, so shrinking the offset is
// enough to bring the boss back.
void CStellarClocks::RunCharge()
{
    switch (m_state) {
    case 51:
        if (StartArmsOut())
            m_state = 52;
        break;
    case 52:
        CloudPair(m_pos.x);
        if (Wait())
            m_state = 53;
        break;
    case 53:
        m_timer = 240;
        AllArmsPose(10, 240);
        m_state = 54;
        break;
    case 54:
        // The wind-up drifts back and down for 91 steps, while the timer goes from 240 to 150, to
        // about -91 and 36.4.
        m_offset.x -= 1.0f;
        m_offset.y += 0.4f;
        if (m_timer > 150)
            --m_timer;
        else
            m_state = 55;
        break;
    case 55:
        tslSound_Play(1, "@SeFolmyneTossin");
        m_timer = 0;
        m_state = 56;
        break;
    case 56: {
        CloudPair(BodyPoint().x);
        // The timer counts up as the speed: the steps are 0.4, 0.8, 1.2 and so on, 186 units after
        // 30 frames.
        ++m_timer;
        m_offset.x += static_cast<float>(m_timer) * 0.4f;
        m_offset.y -= 1.4f;
        const QVec2 p0 = BodyPoint();
        if ((m_facing >= 0 && p0.x >= tslCamera_ViewRight() + 200.0f)
            || (m_facing < 0 && p0.x <= tslCamera_ViewLeft() - 200.0f))
            m_state = 57;
        break;
    }
    case 57:
        CloudPair(BodyPoint().x);
        m_offset.x *= 0.95f;
        m_offset.y = std::min(m_offset.y + 0.2f, 0.0f);
        // The timer still holds the length of the dash, so the return waits as many frames as the
        // dash took.
        if (Wait())
            m_state = 58;
        break;
    case 58:
        ResumeSwing();
        m_state = 59;
        break;
    case 59:
        m_offset.x *= 0.95f;
        m_offset.y *= 0.95f;
        if (EndArmsOut())
            m_state = 60;
        break;
    default: break;
    }
}

// Acts on characters of types 1 and 2 in the player group whose GetParam(19) is 0. While time
// stands still it is called every frame to renew the pose; the closing call sends a hit of zero
// damage instead.
void CStellarClocks::HoldPlayers(bool a_hit)
{
    if (!g_charaManager)
        return;
    // Worked out once from g_player, so everyone held is turned the same way.
    const int32_t towards = tslTrunc(m_pos.x - player_x(m_pos.x));
    tslCharaIter it;
    for (tslCharaIter_Begin(g_charaManager, kPlayerSide, &it); it.current; tslCharaIter_Next(&it)) {
        tslCChara* c = it.current;
        if ((c->m_type != 1 && c->m_type != 2) || c->GetParam(19) != 0.0f)
            continue;
        if (a_hit) {
            // The closing hit comes from the stopped time itself: no attacker.
            tslHitRecord hit;
            tslHitRecord_Init(&hit);
            hit.damage = 0;
            hit.attacker = nullptr;
            hit.attributes = 0x400;
            c->OnDamaged(&hit);
        } else {
            c->SetAction(ACT_STAND_DAMAGE);
            c->SetDirection(towards);
        }
    }
}

// Moves to the middle of the view, closes the shield, turns the stage view through four turns
// while the players are held, then undoes it all in reverse. State 71 is the common exit, also
// when the attack may not start.
void CStellarClocks::RunTimeStop()
{
    switch (m_state) {
    case 61:
        if (OutOfCogs())
            break;
        // Needs the shield up and at least three cogs; otherwise this turn in the cycle passes
        // without an attack.
        if (m_shieldUp && m_cogs.size() >= 3) {
            QuietIdleSound();
            m_handAngle.start(kRightAngle, 40);
            m_state = 62;
        } else {
            m_state = 71;
        }
        break;
    case 62: {
        const QRect view = tslCamera_GetViewRect();
        // Recomputed each frame, so a moving camera is followed. The offset is in local units,
        // hence the flip: with the centre at 320, a boss at 480 facing left needs +160, not -160.
        QVec2 target{static_cast<float>((view.left + view.right) / 2) - m_pos.x,
                     static_cast<float>((view.top + view.bottom) / 2) - m_pos.y};
        if (m_facing < 0)
            target.x = -target.x;
        approach(&m_offset.x, target.x, 0.1f);
        approach(&m_offset.y, target.y, 0.1f);
        if (!m_handAngle.step()) {
            // The turning hand sets the pace at 40 frames; the last bit of the approach is covered
            // in one step.
            m_offset = target;
            m_state = 63;
        }
        break;
    }
    case 63:
        m_timer = 40;
        m_swing.m_on = 0;
        AllArmsPose(21, 40);
        CloseShield();
        tslSound_Play(1, "@SeStellarClocksWork");
        m_state = 64;
        break;
    case 64:
        if (!Wait())
            break;
        m_timer = 10;
        m_state = 65;
        break;
    case 65:
        if (!Wait())
            break;
        m_invulnerable = 1;
        // Reset first, so that a second time stop in the same fight starts from 0 and not from the
        // end of the last one.
        m_stopAngle = QTweenF{0.0f, 0.0f, 0.0f, 0.0f, -1, 0, 0};
        m_stopAngle.start_smooth(kStopTurns, 150);
        tslSound_Play(1, "@SeStellarClocksRotate");
        m_timer = 0;
        m_state = 66;
        break;
    case 66: {
        ++m_timer;
        const bool running = m_stopAngle.step();
        // The stage shares this angle, so it has to be put back to 0 below. The spin ends on whole
        // turns, which makes that reset invisible.
        g_stageViewAngle = m_stopAngle.m_current;
        if (m_timer < 60 && m_timer % 4 == 0 && qrand_int(g_stageRand, 100) < 50) {
            const QVec2 p0 = BodyPoint();
            tslChara_Queue(tslEff2_Create(60, 255, p0.x, p0.y, 0, 0.2f, 3.0f, 1.0f, 1.0f, 6, 0));
        }
        if (running) {
            // The players keep their freedom for the first 29 steps of the spin.
            if (m_timer >= 30)
                HoldPlayers(false);
            break;
        }
        HoldPlayers(true);
        m_invulnerable = 0;
        g_stageViewAngle = 0.0f;
        m_timer = 10;
        m_state = 67;
        break;
    }
    case 67:
        if (!Wait())
            break;
        m_swing.m_on = 1;
        m_timer = 40;
        AllArmsPose(1, 40);
        OpenShield();
        tslSound_Play(1, "@SeStellarClocksWork");
        m_state = 68;
        break;
    case 68:
        if (Wait())
            m_state = 69;
        break;
    case 69:
        m_handAngle.start(0.0f, 60);
        m_state = 70;
        break;
    case 70:
        m_offset.x *= 0.94f;
        m_offset.y *= 0.94f;
        if (!m_handAngle.step())
            m_state = 71;
        break;
    case 71:
        RestoreIdleSound();
        m_offset = QVec2{0.0f, 0.0f};
        m_state = 1;
        break;
    default: break;
    }
}

// Two attacks of the cycle: 72 to 75 fire a turning spiral, 76 and 77 release a rain of chalazi
// with the shield closed.
void CStellarClocks::RunSpiralAndRain()
{
    switch (m_state) {
    case 72:
        m_timer = 30;
        m_state = 73;
        break;
    case 73:
        if (Wait())
            m_state = 74;
        break;
    case 74: {
        // Wait left the timer at 0, so the angle starts at -45 degrees and grows by 3 per step; a
        // shot every third step puts them 9 degrees apart. Facing left mirrors it, making -45 into
        // 225.
        const int32_t s = 3 * m_timer - 45;
        const int32_t a = m_facing >= 0 ? s : 180 - s;
        if (m_timer % 3 == 0) {
            const QVec2 p = SpawnPoint();
            // One full turn of the spiral, 40 shots, consists of chalazi, which take radians; the
            // other shots take degrees.
            if (s >= 420 && s < 780)
                tslChara_Queue(CChalazi_Create(p.x, p.y, 96, static_cast<float>(a) * kPi / 180.0f));
            else
                tslChara_Queue(tslEnemy_ShootAtAngle(p.x, p.y, static_cast<float>(a)));
        }
        ++m_timer;
        if (s >= 1140) {
            m_timer = 180;
            m_state = 75;
        }
        break;
    }
    case 75:
        if (Wait())
            m_state = 1;
        break;
    case 76:
        if (m_cogs.empty()) {
            m_state = 1;
            break;
        }
        CloseShield();
        tslSound_Play(1, "@SeStellarClocksWork");
        m_timer = 0;
        m_state = 77;
        break;
    case 77:
        // A chance of 20 percent over 120 steps gives about 24 chalazi. The remaining 120 steps
        // leave the shield closed with nothing released.
        if (m_timer < 120 && qrand_int(g_stageRand, 100) < 20) {
            const QVec2 p = SpawnPoint();
            const float dx = static_cast<float>(qrand_int(g_stageRand, 17) - 8);
            const float dy = static_cast<float>(qrand_int(g_stageRand, 17) - 16);
            tslChara_Queue(CChalazi_Create(p.x + dx, p.y + dy, 80, -kRightAngle));
        }
        if (m_timer < 240) {
            ++m_timer;
        } else {
            OpenShield();
            tslSound_Play(1, "@SeStellarClocksWork");
            m_state = 1;
        }
        break;
    default: break;
    }
}

// State 78 sets the fall up once; 79 then repeats, bouncing the boss between the view's sides and
// off the ground until the timer of 180 runs out.
void CStellarClocks::RunDefeat()
{
    if (m_state == 78) {
        // An existing watcher under this key is kept rather than replaced.
        if (m_watchers.find(kGroundWatcher) == m_watchers.end()) {
            auto watcher = std::make_unique<CGroundHeightWatcher>(30);
            watcher->m_cachedX = -100000;
            m_watchers[kGroundWatcher] = std::move(watcher);
        }
        m_timer = 180;
        m_vel = QVec2{4.0f, -8.0f};
        m_acc.y = 0.3f;
        m_state = 79;
        return;
    }
    m_offset.x *= 0.8f;
    m_offset.y *= 0.8f;
    // Rolls with the sideways speed, 0.08 per step at speed 4, and so turns the other way after a
    // bounce off a side.
    m_fallSpin += m_vel.x * 0.02f;
    const QVec2 p0 = BodyPoint();
    tslChara_Queue(tslTouchDownDust_Create(p0.x, p0.y));
    const float left = static_cast<float>(tslTrunc(tslCamera_ViewLeft() + 40.0f));
    const float right = static_cast<float>(tslTrunc(tslCamera_ViewRight() - 40.0f));
    // The velocity's sign is tested as well, so a boss already heading back inside is not turned
    // round again.
    if (m_vel.x < 0.0f && m_pos.x < left) {
        m_pos.x = left;
        m_vel.x *= -1.0f;
    }
    if (m_vel.x > 0.0f && m_pos.x > right) {
        m_pos.x = right;
        m_vel.x *= -1.0f;
    }
    // Bounces only while moving down, 60 units above the ground; without the velocity test it
    // would be launched again on the way up.
    if (m_vel.y > 0.0f && static_cast<float>(GetWatcherResult(kGroundWatcher)) < m_pos.y + 60.0f) {
        m_vel.y = -14.0f;
        m_acc.y = 0.3f;
    }
    if (m_timer % 10 == 0)
        CArmEffect_Create(p0.x, p0.y, 0, qrand_int(&g_qrand, 13) + 1);
    if (!Wait())
        return;
    tslSound_Play(1, "@boss_dead");
    CBossDeadEffect_Create(m_pos.x, m_pos.y);
    // The index -1 stands for no arm, so only the face breaks up, and no gems drop. Kill comes
    // last, after everything that still uses the boss's position.
    BreakArm(-1, false);
    Kill();
}

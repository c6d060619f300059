/*
 * Runs the boss's fight as a numbered state machine, one state per call of tslSetsuAI::Run. Run
 * steps the black fade and the carousel first, then builds a short-lived SetsuRun whose Go
 * dispatches on m_state; a state that finishes writes the next number, which takes effect in the
 * following run. The opening leads to state 8, where Select takes the next attack from a shuffled
 * cycle, and the attacks lead back to 8. The states share m_counter as their clock and m_rings as
 * their list of ring ids, so what one state leaves in them matters to the next.
 */
#include "game/boss/setsu/setsu_ai.h"

#include <cmath>
#include <utility>

#include "engine/app/random.h"
#include "game/boss/common/chara_by_id.h"
#include "game/boss/izuminus/block_shot.h"
#include "game/boss/izuminus/konopi_ring.h"
#include "game/boss/setsu/lightning_bolt.h"
#include "game/boss/setsu/lightning_ring.h"
#include "game/boss/setsu/mini_wall.h"
#include "game/boss/setsu/scissors.h"
#include "game/boss/setsu/setsu.h"
#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/chara_query.h"
#include "game/core/game_flags.h"
#include "game/core/sound.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/fade_screen.h"
#include "game/stage/stage.h"

namespace {

// The attack cycles of the two phases (their first states).
constexpr int32_t kCycle1[] = {9, 13, 17, 23, 26, 29, 35, 41, 43};
// The dash (17), both beams (23 and 26) and the Konopi ring attack (43) are left out of the second
// phase.
constexpr int32_t kCycle2[] = {9, 13, 29, 35, 41};
// The rain countdown's length: the blocks' sound plays at its frames 0, 120 and 180.
constexpr int32_t kRainFrames = 480;
// The carousel's firing timeline: at counter `at`, rings `first` and `second` (list positions, -1
// none) get the short strike.
struct CarouselShot {
    int32_t at;
    int32_t first;
    int32_t second;
};
// The counter rises by one per run and is compared for equality, so each row fires once. At 210,
// for example, rings 2 and 3 strike together, and at 220 ring 1 strikes alone.
constexpr CarouselShot kCarouselShots[] = {
    {90, 0, 2},   {130, 3, -1}, {150, 1, -1}, {180, 0, -1}, {210, 2, 3},  {220, 1, -1},
    {240, 0, -1}, {270, 2, -1}, {300, 3, -1}, {310, 1, 0},  {330, 2, -1},
};
// The last slow-down starts at 380 and takes 60 frames, so the rings are broken just as the
// turning should have stopped.
constexpr int32_t kCarouselEnd = 440;

// The character the machine drives: the bound Setsu, else the stand-in a test gave.
tslCChara* boss_of(const tslSetsuAI* a_ai)
{
    if (a_ai->m_boss)
        return a_ai->m_boss;
    // The result is null when neither is set. Run tests for that itself; the other functions that
    // call this need one of the two bound beforehand.
    return a_ai->m_chara;
}

// A new ring, queued and listed.
void spawn_ring(tslSetsuAI* a_ai, float a_x, float a_y, int32_t a_delay, int32_t a_angle, bool a_muzzle)
{
    auto* ring = new CLightningRingChara(a_x, a_y, a_delay, a_angle, a_muzzle);
    // The list keeps ids, not pointers, so a ring that has gone is looked up and found missing
    // instead of being reached through a stale pointer.
    a_ai->m_rings.push_back(ring->m_id);
    tslChara_Queue(ring);
}

void command_rings(tslSetsuAI* a_ai, int32_t a_action)
{
    // The list itself is left as it is; callers that are done with the rings clear it afterwards.
    for (int32_t id : a_ai->m_rings)
        tslChara_SetActionById(id, a_action);
}

// The short strike of the ring at list position a_index, when there is one.
void fire_ring(tslSetsuAI* a_ai, int32_t a_index)
{
    // The range test covers the -1 of single-ring rows as well as a list shorter than the timeline
    // expects.
    if (a_index >= 0 && a_index < static_cast<int32_t>(a_ai->m_rings.size()))
        tslChara_SetActionById(a_ai->m_rings[a_index], tslLightningRing_ActShortStrike);
}

// What one run sees of Setsu, and the moves it makes.
class SetsuRun {
public:
    // The position is copied once, so x0 and y0 stay the same for the whole run even if an action
    // moves her. The boss and the AI are held by reference and must outlive the run.
    SetsuRun(tslSetsuAI* a_ai, tslCChara* a_boss)
        : ai(*a_ai),
          s(*a_boss),
          x0(a_boss->m_pos.x),
          y0(a_boss->m_pos.y)
    {
    }

    void Go();

private:
    bool Ready() { return s.GetParam(52) != 0.0f; }
    bool AtRest() { return s.GetParam(15) != 0.0f; }
    // False when Setsu stands; otherwise true, after starting the end of her action.
    bool NotStanding() { return s.EndAction(); }
    // The order matters: EndAction can start the end of her action, so it must not be called until
    // she is interruptable.
    bool ReadyAndStanding() { return Ready() && !NotStanding(); }
    // Decrements a running count-down: true while it still runs.
    bool CountingDown()
    {
        // A counter of 30 gives true for 30 runs and false on the 31st, when the caller goes on.
        if (ai.m_counter <= 0)
            return false;
        --ai.m_counter;
        return true;
    }
    // Increments a count-up below a_n: true while it still runs.
    bool CountingUpTo(int32_t a_n)
    {
        // Starting from 0 with a limit of 60, this gives true 60 times. From then on it gives
        // false and leaves the counter at 60, so a caller that still waits for something else can
        // ask again.
        if (ai.m_counter >= a_n)
            return false;
        ++ai.m_counter;
        return true;
    }
    // Setsu has run to within 120 of the view's edge ahead of her (facing 0 counts as there).
    bool AtRunEdge() const
    {
        if (s.m_facing < 0)
            return x0 <= tslCamera_ViewLeft() + 120.0f;
        if (s.m_facing > 0)
            return x0 >= tslCamera_ViewRight() - 120.0f;
        return true;
    }
    void TurnRound() { s.SetDirection(-s.m_facing); }
    void FacePlayer()
    {
        // Without a player she keeps her direction; a player at exactly her x makes her face
        // right.
        if (g_player)
            s.SetDirection(x0 <= g_player->m_pos.x ? 1 : -1);
    }
    int32_t RingAngle() const { return s.m_facing >= 0 ? 0 : 180; }

    void Opening();
    void RunToEdge();
    void Select();
    void Volley();
    void VolleyPick();
    void Carousel();
    void CarouselTimeline();
    void DashStart();
    void DashRun();
    void Bolts();
    void SingleBeam();
    void TripleBeam();
    void ScissorsCast(int32_t a_next);
    void ScissorsThrow(bool a_mode1, int32_t a_next);
    void ScissorsRecover(int32_t a_next);

    tslSetsuAI& ai;
    tslCChara& s;
    const float x0;
    const float y0;
};

void SetsuRun::Go()
{
    switch (ai.m_state) {
    case 0: Opening(); break;
    case 1:
        if (CountingDown())
            return;
        // Run has already published the fade's value for this run, so this overrides it and takes
        // the last of the black away.
        g_secondBlackAlpha = 0;
        if (!Ready())
            return;
        s.SetAction(ACT_RUN);
        TurnRound();
        ai.m_state = 2;
        break;
    case 2: RunToEdge(); break;
    case 3:
        if (!ReadyAndStanding())
            return;
        // She ran toward the edge, so turning here leaves her facing into the view, which Select
        // requires in the first phase.
        TurnRound();
        ai.m_state = 4;
        break;
    case 4:
        // Both phases enter here, the second straight from Opening. A first-phase return to the
        // edge passes through here too, so states 4 to 7, blocks included, play again before the
        // next attack is chosen.
        tslSetsuAI_SpawnKonopiRing(&ai, 0);
        tslSetsuAI_SpawnKonopiRing(&ai, 1);
        tslSetsuAI_RaiseWalls(&ai);
        ai.m_counter = 300;
        ai.m_state = 5;
        break;
    case 5:
        if (CountingDown())
            return;
        // Opening set this, so she stays invincible through the walk-in and the 300 frames after
        // the walls go up.
        ai.m_invincible = false;
        ai.m_state = 6;
        break;
    case 6:
        tslSetsu_SpawnFallingBlocks(&ai);
        ai.m_state = 7;
        break;
    case 7:
        if (!tslSetsu_PlayBlocksSound(&ai))
            ai.m_state = 8;
        break;
    case 8: Select(); break;
    case 9: Volley(); break;
    case 10:
        // The casting pose is held for 60 runs; only then is EndAction asked, run after run, until
        // she stands.
        if (CountingUpTo(60) || NotStanding())
            return;
        // Starting from 0 keeps the rise to 80 from picking up the remainder of an earlier fade.
        ai.m_blackAlpha.m_current = 0;
        ai.m_blackAlpha.start(80, 30);
        ai.m_counter = 0;
        ai.m_state = 11;
        break;
    case 11: VolleyPick(); break;
    case 12:
        if (CountingDown())
            return;
        command_rings(&ai, tslLightningRing_ActBreak);
        ai.m_rings.clear();
        ai.m_blackAlpha.start(0, 30);
        ai.m_state = 8;
        break;
    case 13: Carousel(); break;
    case 14:
        if (CountingUpTo(60) || NotStanding())
            return;
        ai.m_counter = 0;
        ai.m_state = 15;
        break;
    case 15: CarouselTimeline(); break;
    case 16:
        // The ring list was emptied on leaving state 15, so the carousel has nothing to place in
        // the run between.
        ai.m_carouselOn = false;
        ai.m_state = 8;
        break;
    case 17: DashStart(); break;
    case 18:
        if (!ReadyAndStanding())
            return;
        s.SetAction(ACT_RUN);
        ai.m_state = 19;
        break;
    case 19: DashRun(); break;
    case 20:
        if (!ReadyAndStanding())
            return;
        // A repeated dash goes back to state 18 without turning again, so the direction chosen
        // here is also the one she runs in next.
        FacePlayer();
        s.SetAction(tslSetsu_ActCast);
        ai.m_counter = 0;
        ai.m_state = 21;
        break;
    case 21: Bolts(); break;
    case 22:
        if (!ReadyAndStanding())
            return;
        FacePlayer();
        ai.m_state = 8;
        break;
    case 23:
        if (!Ready())
            return;
        tslSetsuAI_LowerWalls(&ai);
        s.SetAction(tslSetsu_ActThrust);
        // Ids left from an earlier attack must go, or the beam command at frame 70 would reach
        // those rings as well.
        ai.m_rings.clear();
        ai.m_counter = 0;
        ai.m_state = 24;
        break;
    case 24: SingleBeam(); break;
    case 25:
        if (!NotStanding())
            ai.m_state = 8;
        break;
    case 26:
        if (!Ready())
            return;
        tslSetsuAI_LowerWalls(&ai);
        s.SetAction(tslSetsu_ActThrust);
        ai.m_counter = 0;
        ai.m_state = 27;
        break;
    case 27: TripleBeam(); break;
    case 28: ai.m_state = 8; break;
    case 29: ScissorsCast(30); break;
    case 30: ScissorsThrow(false, 31); break;
    case 31: ScissorsRecover(33); break;
    case 33:
        if (NotStanding())
            return;
        ai.m_counter = 240;
        ai.m_state = 34;
        break;
    case 34:
    case 40:
        // The rest after either scissors attack: 240 runs when coming from 33, 300 when coming
        // from 39.
        if (!CountingDown())
            ai.m_state = 8;
        break;
    case 35: ScissorsCast(36); break;
    case 36: ScissorsThrow(true, 37); break;
    case 37: ScissorsRecover(39); break;
    case 39:
        if (NotStanding())
            return;
        ai.m_counter = 300;
        ai.m_state = 40;
        break;
    case 41:
        tslSetsu_SpawnFallingBlocks(&ai);
        ai.m_state = 42;
        break;
    case 42:
        if (!tslSetsu_PlayBlocksSound(&ai))
            ai.m_state = 8;
        break;
    case 43:
        // The walls stay down for the 300 runs after the two rings are launched and are called up
        // again in state 44.
        tslSetsuAI_LowerWalls(&ai);
        tslSetsuAI_SpawnKonopiRing(&ai, 0);
        tslSetsuAI_SpawnKonopiRing(&ai, 1);
        ai.m_counter = 300;
        ai.m_state = 44;
        break;
    case 44:
        if (CountingDown())
            return;
        tslSetsuAI_RaiseWalls(&ai);
        ai.m_state = 8;
        break;
    default: break; // 32, 38 and anything unknown end the run
    }
}

// State 0: the music, the rain and the fade from black; the second phase adds four walls
// behind Setsu and skips the run to the edge.
void SetsuRun::Opening()
{
    // Set ahead of the readiness test, so she cannot be hurt while the opening still waits for her
    // to stand.
    ai.m_invincible = true;
    if (!ReadyAndStanding())
        return;
    const int32_t facing = s.m_facing;
    if (ai.m_phase2) {
        tslSetsuAI_RaiseWalls(&ai);
        for (int32_t i = 0; i < 4; ++i) {
            CMiniWall* wall = CMiniWall_Create(1, 3);
            if (!wall)
                continue;
            // Subtracting along her facing puts the walls at her back. Facing right at x 500, they
            // stand at 300, 200, 100 and 0.
            wall->m_pos = {x0 - static_cast<float>(facing * (200 + 100 * i)), y0 - 80.0f};
            wall->SetDirection(facing);
            wall->SetAction(tslMiniWall_ActRaise);
            tslChara_Queue(wall);
        }
    }
    if (tslSound_IsOn())
        tslSound_PlayInGroup(3, "B9_16272.ogg", 0.0f, -1, 0.0f, 0.0f, false);
    tslGameFlags[25] = 1;
    tslGameFlags[26] = tslTrunc(x0);
    tslGameFlags[27] = -40;
    // The same length as the fade started below; state 1 waits it out before she runs.
    ai.m_counter = 30;
    ai.m_blackAlpha.start(0, 30);
    ai.m_state = ai.m_phase2 ? 4 : 1;
}

void SetsuRun::RunToEdge()
{
    // If the run has come to rest before the edge is reached, it is started again.
    if (AtRest())
        s.SetAction(ACT_RUN);
    if (AtRunEdge())
        ai.m_state = 3;
}

// State 8: first-phase selections away from an edge go back to the run to one; otherwise the
// next entry of the cycle, or a newly shuffled cycle whose first entry the next run takes.
void SetsuRun::Select()
{
    if (!ReadyAndStanding())
        return;
    if (!ai.m_phase2) {
        // The run stops within 120 of an edge and state 3 turns her inward, so she passes this 200
        // test. With the view's left at 0 she stops at x 120 or less, facing right. Failing the
        // test leaves m_seqIndex alone, so the pending attack is kept for later.
        const bool atLeft = x0 < tslCamera_ViewLeft() + 200.0f && s.m_facing >= 0;
        const bool atRight = x0 > tslCamera_ViewRight() - 200.0f && s.m_facing <= 0;
        if (!atLeft && !atRight) {
            ai.m_state = 1;
            return;
        }
    }
    const int32_t length = static_cast<int32_t>(ai.m_sequence.size());
    if (ai.m_seqIndex >= 0 && ai.m_seqIndex < length) {
        ai.m_state = ai.m_sequence[ai.m_seqIndex++];
        return;
    }
    // The state stays 8 here. An empty sequence also ends up here, which is how the first cycle
    // gets built.
    ai.m_seqIndex = 0;
    ai.m_sequence.clear();
    if (ai.m_phase2)
        ai.m_sequence.assign(std::begin(kCycle2), std::end(kCycle2));
    else
        ai.m_sequence.assign(std::begin(kCycle1), std::end(kCycle1));
    const int32_t n = static_cast<int32_t>(ai.m_sequence.size());
    // Swaps only reorder the entries, so each attack comes up once per cycle: 18 swaps for nine
    // entries, 10 for five. Drawing the same position twice changes nothing.
    for (int32_t swap = 0; swap < 2 * n; ++swap) {
        const int32_t first = tslStageRand_Int(n);
        const int32_t second = tslStageRand_Int(n);
        std::swap(ai.m_sequence[first], ai.m_sequence[second]);
    }
}

// State 9: five rings across the view (from its left edge + 100 to its right edge + 100) above
// Setsu, gathering one after another in a shuffled order.
void SetsuRun::Volley()
{
    if (!Ready())
        return;
    tslSetsuAI_RaiseWalls(&ai);
    s.SetAction(tslSetsu_ActCast);
    const int32_t lo = tslTrunc(tslCamera_ViewLeft()) + 100;
    const int32_t hi = tslTrunc(tslCamera_ViewRight()) + 100;
    // Swapping keeps this a permutation, so the five delays are 0, 10, 20, 30 and 40, each used
    // once.
    int32_t order[5] = {0, 1, 2, 3, 4};
    for (int32_t swap = 0; swap < 5; ++swap) {
        const int32_t first = tslStageRand_Int(5);
        const int32_t second = tslStageRand_Int(5);
        std::swap(order[first], order[second]);
    }
    for (int32_t k = 0; k < 5; ++k) {
        const int32_t dx = tslStageRand_Int(61) - 30;
        const int32_t dy = tslStageRand_Int(101) - 50;
        // Multiplying before dividing keeps the integer spacing even. With a view from 0 to 640,
        // lo is 100 and hi 740, giving 100, 228, 356, 484 and 612, each shifted by up to 30 either
        // way.
        const float x = static_cast<float>(lo + k * (hi - lo) / 5 + dx);
        spawn_ring(&ai, x, y0 - 340.0f + static_cast<float>(dy), 10 * order[k], 90, false);
    }
    ai.m_counter = 0;
    ai.m_state = 10;
}

// State 11: every 30th frame one listed ring, drawn at random, strikes when it is ready; a ring
// that is gone is dropped, one that is not ready stays for a later draw.
void SetsuRun::VolleyPick()
{
    // With all rings ready the strikes fall at 0, 30, 60, 90 and 120, and the run after that finds
    // the list empty and starts a 240-run wait.
    if (ai.m_rings.empty()) {
        ai.m_counter = 240;
        ai.m_state = 12;
        return;
    }
    if (ai.m_counter % 30 == 0) {
        const int32_t pick = tslStageRand_Int(static_cast<int32_t>(ai.m_rings.size()));
        tslCChara* ring = tslChara_FindById(ai.m_rings[pick]);
        if (!ring) {
            ai.m_rings.erase(ai.m_rings.begin() + pick);
        } else if (ring->GetParam(tslLightningRing_ParamReady) != 0.0f) {
            ring->SetAction(tslLightningRing_ActStrike);
            ai.m_rings.erase(ai.m_rings.begin() + pick);
        }
    }
    ++ai.m_counter;
}

// State 13: four rings on the carousel, which places them from the next run on.
void SetsuRun::Carousel()
{
    if (!Ready())
        return;
    tslSetsuAI_RaiseWalls(&ai);
    s.SetAction(tslSetsu_ActCast);
    ai.m_rings.clear();
    // The position given here is only a placeholder, because StepCarousel runs before Go and sets
    // the real one in the next run.
    for (int32_t i = 0; i < 4; ++i)
        spawn_ring(&ai, 0.0f, 0.0f, 0, 90, false);
    ai.m_carouselOn = true;
    // Speed and angle start afresh, so the rings hang still until the timeline starts the turning
    // at its frame 0.
    ai.m_carouselSpeed = QTweenF{};
    ai.m_carouselSpeed.m_frames_left = -1;
    ai.m_carouselAngle = 0.0f;
    ai.m_counter = 0;
    ai.m_state = 14;
}

void SetsuRun::CarouselTimeline()
{
    const int32_t t = ai.m_counter;
    // Speeds are degrees per run: a slow turn, a faster one, a reversal that takes from 180 to
    // 270, then a stop. The black fade rises at 60, ahead of the first strikes at 90.
    switch (t) {
    case 0: ai.m_carouselSpeed.start(0.5f, 60); break;
    case 60: ai.m_blackAlpha.start(80, 30); break;
    case 90: ai.m_carouselSpeed.start(1.0f, 30); break;
    case 180: ai.m_carouselSpeed.start(-1.5f, 90); break;
    case 380: ai.m_carouselSpeed.start(0.0f, 60); break;
    default: break;
    }
    for (const CarouselShot& shot : kCarouselShots) {
        if (shot.at == t) {
            fire_ring(&ai, shot.first);
            fire_ring(&ai, shot.second);
        }
    }
    if (t >= kCarouselEnd) {
        command_rings(&ai, tslLightningRing_ActBreak);
        ai.m_rings.clear();
        ai.m_blackAlpha.start(0, 30);
        ai.m_state = 16;
        return;
    }
    ++ai.m_counter;
}

// State 17: the lightning dash, made once, twice or three times as Setsu's life runs low.
void SetsuRun::DashStart()
{
    if (ai.m_phase2) {
        ai.m_state = 8;
        return;
    }
    if (!ReadyAndStanding())
        return;
    tslSetsuAI_LowerWalls(&ai);
    const int32_t percent = static_cast<int32_t>(s.GetParam(2));
    // The percentage has lost its fraction, so 49.9 counts as 49 and gives two dashes; exactly 50
    // gives one, exactly 20 two, and 19 three.
    ai.m_repeat = percent >= 50 ? 1 : (percent >= 20 ? 2 : 3);
    ai.m_state = 18;
}

void SetsuRun::DashRun()
{
    if (!Ready())
        return;
    if (AtRest())
        s.SetAction(ACT_RUN);
    // With no player the distance becomes 0, which ends the run at once.
    const float px = g_player ? g_player->m_pos.x : x0;
    if (std::fabs(px - x0) < 60.0f || AtRunEdge())
        ai.m_state = 20;
}

// State 21: three bolts from above Setsu's raised hand, 10 frames apart.
void SetsuRun::Bolts()
{
    const int32_t t = ai.m_counter;
    // The counter is read before CountingUpTo raises it, so each of the three frames is seen once.
    if (t == 30 || t == 40 || t == 50)
        tslChara_Queue(new CLightning(x0 - 18.0f * static_cast<float>(s.m_facing), y0 - 370.0f));
    if (CountingUpTo(60))
        return;
    // State 20 resets the counter before each cast, so only the repeat count carries over from one
    // dash to the next.
    --ai.m_repeat;
    ai.m_state = ai.m_repeat <= 0 ? 22 : 18;
}

// State 24: one ring ahead of Setsu fires its beam at 70; she stands again once ready at 90.
void SetsuRun::SingleBeam()
{
    switch (ai.m_counter) {
    case 0: spawn_ring(&ai, x0 + 180.0f * static_cast<float>(s.m_facing), y0 - 90.0f, 0, RingAngle(), true); break;
    case 70: command_rings(&ai, tslLightningRing_ActBeam); break;
    case 90:
        // Returning without the increment holds the timeline at 90 until she is ready, which also
        // pushes back the end at 240.
        if (!Ready())
            return;
        s.SetAction(ACT_STAND);
        break;
    case 240:
        ai.m_rings.clear();
        ai.m_state = 25;
        return;
    default: break;
    }
    ++ai.m_counter;
}

// State 27: three rings in a row ahead of Setsu; once she is ready at 100 all three fire.
void SetsuRun::TripleBeam()
{
    switch (ai.m_counter) {
    case 0: {
        ai.m_rings.clear();
        const float facing = static_cast<float>(s.m_facing);
        // The rings stand 110, 140 and 170 ahead of her, with delays of 0, 10 and 20.
        for (int32_t i = 0; i < 3; ++i)
            spawn_ring(&ai, x0 + facing * static_cast<float>(110 + 30 * i), y0 - 100.0f, 10 * i, RingAngle(), true);
        break;
    }
    case 100:
        if (!Ready())
            return;
        s.SetAction(ACT_STAND);
        command_rings(&ai, tslLightningRing_ActBeam);
        break;
    case 220:
        ai.m_rings.clear();
        ai.m_state = 28;
        return;
    default: break;
    }
    ++ai.m_counter;
}

void SetsuRun::ScissorsCast(int32_t a_next)
{
    if (!ReadyAndStanding())
        return;
    tslSetsuAI_RaiseWalls(&ai);
    s.SetAction(tslSetsu_ActCastHold);
    ai.m_counter = 60;
    ai.m_state = a_next;
}

void SetsuRun::ScissorsThrow(bool a_mode1, int32_t a_next)
{
    if (CountingDown())
        return;
    ai.m_rings.clear();
    const float x = x0 + 100.0f * static_cast<float>(s.m_facing);
    CParentScissors* parent
        = a_mode1 ? CParentScissors_CreateMode1(x, y0 - 300.0f) : CParentScissors_Create(x, y0 - 300.0f);
    // When no parent is made, the attack still runs through its waits, so the machine cannot stall
    // here.
    if (parent) {
        parent->SetDirection(s.m_facing);
        tslChara_Queue(parent);
    }
    ai.m_counter = 120;
    ai.m_state = a_next;
}

void SetsuRun::ScissorsRecover(int32_t a_next)
{
    // The 120-run wait comes first, so the end of the held cast is not requested while it lasts.
    if (CountingDown() || !ReadyAndStanding())
        return;
    s.SetAction(ACT_STAND);
    ai.m_counter = 0;
    ai.m_state = a_next;
}

} // namespace

// Every member is replaced, m_boss and m_chara included, so a binding made earlier is lost and has
// to be made after this call.
void tslSetsuAI_Init(tslSetsuAI* a_ai)
{
    *a_ai = tslSetsuAI{};
    a_ai->m_blackAlpha.m_frames_left = -1;
    a_ai->m_carouselSpeed.m_frames_left = -1;
}

void tslSetsuAI_FreeVectors(tslSetsuAI* a_ai)
{
    // Swapping with an empty temporary gives the memory back, whereas clear would keep the
    // capacity.
    std::vector<int32_t>().swap(a_ai->m_rings);
    std::vector<int32_t>().swap(a_ai->m_sequence);
}

void tslSetsuAI_RaiseWalls(tslSetsuAI* a_ai)
{
    a_ai->m_wallsRaised = false;
    if (!a_ai->m_wallsFirst)
        return;
    a_ai->m_wallsRaised = true;
    tslCChara* boss = boss_of(a_ai);
    // The second phase spends m_wallsFirst on its first raise, so later calls return above without
    // a command. The first phase leaves it set and sends the command on each call.
    if (a_ai->m_phase2) {
        boss->SetAction(tslSetsu_ActRaiseWalls2);
        a_ai->m_wallsFirst = 0;
    } else {
        boss->SetAction(tslSetsu_ActRaiseWalls);
    }
}

void tslSetsuAI_LowerWalls(tslSetsuAI* a_ai)
{
    a_ai->m_wallsRaised = false;
    boss_of(a_ai)->SetAction(tslSetsu_ActLowerWalls);
}

void tslSetsuAI_SpawnKonopiRing(tslSetsuAI* a_ai, int32_t a_k)
{
    const tslCChara* boss = boss_of(a_ai);
    const float facing = static_cast<float>(boss->m_facing);
    // For a boss facing right, ring 0 starts 100 ahead and 80 up, ring 1 80 ahead and 280 up.
    const float x = boss->m_pos.x + static_cast<float>(5 - a_k) * facing * 20.0f;
    const float y = boss->m_pos.y - 80.0f - 200.0f * static_cast<float>(a_k);
    tslChara_Queue(CIzuminusKonopiRingChara_Create(x, y, boss->m_facing));
}

void tslSetsuAI_StepCarousel(tslSetsuAI* a_ai)
{
    const tslCChara* boss = boss_of(a_ai);
    // Once her life is 0 the rings are no longer moved and the angle stops too.
    if (boss->m_life == 0)
        return;
    const float cx = (tslCamera_ViewLeft() + tslCamera_ViewRight()) * 0.5f;
    const float cy = boss->m_pos.y - 300.0f;
    const int32_t n = static_cast<int32_t>(a_ai->m_rings.size());
    for (int32_t i = 0; i < n; ++i) {
        tslCChara* ring = tslChara_FindById(a_ai->m_rings[i]);
        // A missing ring leaves its gap: n still counts it, so the others keep their spacing and
        // the timeline's list positions stay valid.
        if (!ring)
            continue;
        // Four rings sit at 0, 90, 180 and 270 degrees plus the running angle, on a flat ellipse
        // 520 wide and 100 high. The division is reached only inside the loop, where n is at least
        // 1.
        const float a = (static_cast<float>(i * 360 / n) + a_ai->m_carouselAngle) * 3.14159f / 180.0f;
        ring->m_pos = {cx + 260.0f * std::cos(a), cy + 50.0f * std::sin(a)};
    }
    a_ai->m_carouselSpeed.step();
    a_ai->m_carouselAngle += a_ai->m_carouselSpeed.m_current;
}

void tslSetsu_SpawnFallingBlocks(tslSetsuAI* a_ai)
{
    tslCChara* boss = boss_of(a_ai);
    if (boss->GetParam(52) == 0.0f)
        return;
    // Cleared for as long as the rain lasts; tslSetsu_PlayBlocksSound sets it again when its
    // countdown is over.
    tslGameFlags[25] = 0;
    tslSetsuAI_RaiseWalls(a_ai);
    const float x0 = boss->m_pos.x;
    const float y0 = boss->m_pos.y;
    // Each block waits 0 to 4 frames longer than the one before, so the last delay lies between 60
    // and 296, well inside the 480 frames of the rain.
    int32_t delay = 60;
    for (int32_t i = 0; i < 60; ++i) {
        // Sixty steps of 6 degrees make one full turn; the cosines of 4a and 2a spread the blocks
        // up to 120 sideways and 40 up or down, plus up to 20 of scatter on each axis.
        const float a = static_cast<float>(6 * i) * 3.14159f / 180.0f;
        const float u = tslRand_Float();
        const float v = tslRand_Float();
        const float x = x0 + 120.0f * std::cos(4.0f * a) + (40.0f * u - 20.0f);
        const float y = y0 - 80.0f + 40.0f * std::cos(2.0f * a) + (40.0f * v - 20.0f);
        tslChara_Queue(new CIzuminusFallingBlockShot(x, y, -100.0f, 0.0f, delay));
        delay += tslStageRand_Int(5);
    }
    // tslSetsu_PlayBlocksSound counts from here, so the first sound plays in the next run.
    a_ai->m_counter = 0;
}

bool tslSetsu_PlayBlocksSound(tslSetsuAI* a_ai)
{
    // Gives true for 480 runs and false on the next, which is the caller's sign to move on.
    if (a_ai->m_counter >= kRainFrames) {
        tslGameFlags[25] = 1;
        return false;
    }
    if (a_ai->m_counter == 0 || a_ai->m_counter == 120 || a_ai->m_counter == 180)
        tslSound_Play(1, "@SeSetsunokaBlocks");
    ++a_ai->m_counter;
    return true;
}

void tslSetsuAI::Run()
{
    tslCChara* boss = boss_of(this);
    if (!boss)
        return;
    m_blackAlpha.step();
    g_secondBlackAlpha = m_blackAlpha.m_current;
    if (m_carouselOn)
        tslSetsuAI_StepCarousel(this);
    // While she reels from a hit, the state and its counter stand still, but the fade and the
    // carousel above have already moved on.
    if (boss->GetAction() == ACT_STAND_DAMAGE)
        return;
    SetsuRun(this, boss).Go();
}

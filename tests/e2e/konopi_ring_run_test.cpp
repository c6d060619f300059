// The program on the sample data set enters the enemy room (scene 2, enemy_a) and puts Nao,
// made invincible so that the gallery cannot end the run, within reach of the creation rule of
// the room's Konopi ring, which the map then makes on screen: it fires at once. Once it rests,
// Nao is put back at the entry, out of its sight, for longer than its attack interval: it must
// not fire there. Put near it again, she sees it fire once more, one interval later. Every fire
// is traced with whether the ring was on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/boss/izuminus/konopi_ring.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"
#include "tests/e2e/scene_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEnemyRoom = 2;          // the sequence's scene of enemy_a
constexpr size_t kInvincibleFlag = 17; // the game-wide invincibility option
constexpr float kNear = 1000.0f;       // within the ring's creation reach; the ring (x 1150) in view
constexpr float kFar = 300.0f;         // the entry: the ring out of view
constexpr int kHeld = 90;              // frames kept away after the ring's interval ran out there
constexpr int kLimit = 1500;           // play frames the run may take

CIzuminusKonopiRingCharaFreq* find_ring()
{
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list)
            if (auto* ring = dynamic_cast<CIzuminusKonopiRingCharaFreq*>(chara))
                return ring;
    return nullptr;
}

// Puts Nao on the floor at x with the view on her at once (the player is kept in the view as it
// stands when the stage steps).
void put_nao(float a_x)
{
    g_player->SetPosition({a_x, 400.0f});
    g_player->ResetGroundContact();
    tslCCamera* camera = tslCamera_Current();
    tslCamera_ResetToPlayer(camera);
    camera->position = camera->base;
}

// Runs in the child on the test clock. The trace has "ring at X facing F", "fire N on|off" for
// every fire cycle begun, "away", "held", "back", then "closed" (or "timed out").
void script_konopi_ring_run(const fs::path& a_dir)
{
    e2e::SceneRun run;
    run.scene = kEnemyRoom;
    run.play = [phase = 0, since = 0, fires = 0, charging = false](const e2e::PlayStep& a_step) mutable {
        ++since;
        std::ostream& out = a_step.trace;
        if (a_step.play >= kLimit)
            return a_step.close("timed out");
        tslGameFlags[kInvincibleFlag] = 1;
        CIzuminusKonopiRingCharaFreq* ring = find_ring();
        if (ring) {
            const bool now = ring->m_ring.m_state == TSL_KRING_CHARGING;
            if (now && !charging) {
                const bool seen = tslCamera_IsOnScreen(tslCamera_Current(), ring->m_pos.x, ring->m_pos.y, 30.0f, 30.0f);
                out << "fire " << ++fires << (seen ? " on" : " off") << "\n";
            }
            charging = now;
        }
        switch (phase) {
        case 0:
            put_nao(kNear);
            phase = 1;
            break;
        case 1: // the map makes the ring
            if (!ring)
                break;
            out << "ring at " << ring->m_pos.x << " facing " << ring->m_ring.m_facing << "\n";
            phase = 2;
            break;
        case 2: // its first cycle over, Nao goes back to the entry
            if (ring && ring->m_ring.m_state == TSL_KRING_REST) {
                put_nao(kFar);
                out << "away\n";
                phase = 3;
            }
            break;
        case 3: // its interval runs out unseen
            if (ring && ring->m_attackState == 0) {
                since = 0;
                phase = 4;
            }
            break;
        case 4:
            if (since >= kHeld) {
                out << (ring && ring->m_ring.m_state == TSL_KRING_REST ? "held\n" : "not held\n");
                put_nao(kNear);
                out << "back\n";
                phase = 5;
                since = 0;
            }
            break;
        default: // one more fire, one interval after it is seen again
            if (fires >= 2 && since > 30)
                return a_step.close("closed");
            break;
        }
        return true;
    };
    e2e::run_scene(a_dir, std::move(run));
}

TEST(KonopiRingRun, TheRingFiresOnlyWhileItIsOnScreen)
{
    GameProcess game;
    std::string trace;
    ASSERT_NO_FATAL_FAILURE(e2e::run_traced(
        game, [&] { script_konopi_ring_run(game.home()); }, &trace));
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(
        trace, {"ring at 1150 facing -1\n", "fire 1 on\n", "away\n", "held\n", "back\n", "fire 2 on\n", "closed\n"},
        &at))
        << trace;
    EXPECT_EQ(trace.find(" off\n"), std::string::npos) << trace;
}

} // namespace

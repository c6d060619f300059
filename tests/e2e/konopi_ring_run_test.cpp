// The program on the sample data set enters the enemy room (scene 2, enemy_a) and puts Nao,
// made invincible so that the gallery cannot end the run, within reach of the creation rule of
// the room's Konopi ring, which the map then makes on screen: it fires at once. Once it rests,
// Nao is put back at the entry, out of its sight, for longer than its attack interval: it must
// not fire there. Put near it again, she sees it fire once more, one interval later. Every fire
// is traced with whether the ring was on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/boss/izuminus/konopi_ring.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/camera.h"
#include "game/stage/stage.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kEnemyRoom = 2;          // the sequence's scene of enemy_a
constexpr size_t kInvincibleFlag = 17; // the game-wide invincibility option
constexpr float kNear = 1000.0f;       // within the ring's creation reach; the ring (x 1150) in view
constexpr float kFar = 300.0f;         // the entry: the ring out of view
constexpr int kHeld = 90;              // frames kept away after the ring's interval ran out there
constexpr int kLimit = 1500;           // play frames the run may take

class ToEnemyRoom : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, kEnemyRoom);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

CIzuminusKonopiRingCharaFreq* find_ring()
{
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (tslCChara* chara : *list)
            if (auto* ring = dynamic_cast<CIzuminusKonopiRingCharaFreq*>(chara))
                return ring;
    return nullptr;
}

void put_nao(float a_x)
{
    g_player->SetPosition({a_x, 400.0f});
    g_player->ResetGroundContact();
    tslCamera_ResetToPlayer(tslCamera_Current());
}

// Runs in the child on the test clock. The trace has "ring at X facing F", "fire N on|off" for
// every fire cycle begun, "away", "held", "back", then "closed" (or "timed out").
void script_konopi_ring_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, phase = 0, since = 0, fires = 0,
                         charging = false](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToEnemyRoom);
                started = true;
            }
            return true;
        }
        auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
        if (!stage) {
            plat::inject_key('Z', a_app->m_frame % 20 < 2);
            return true;
        }
        e2e::restart_generators(&seeded);
        if (stage->m_state != 24 || !g_player)
            return true;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
        ++since;
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        if (play >= kLimit)
            return close("timed out");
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
                return close("closed");
            break;
        }
        return true;
    });
}

TEST(KonopiRingRun, TheRingFiresOnlyWhileItIsOnScreen)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_konopi_ring_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});

    const std::string trace = file_text(trace_path);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(
        trace, {"ring at 1150 facing -1\n", "fire 1 on\n", "away\n", "held\n", "back\n", "fire 2 on\n", "closed\n"},
        &at))
        << trace;
    EXPECT_EQ(trace.find(" off\n"), std::string::npos) << trace;
}

} // namespace

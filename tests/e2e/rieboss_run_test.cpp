// The program on the sample data set enters Rie's court (scene 5, court_a): the stage script
// brings the Rie boss in as the stage's boss, in collision group 2 with her AI held, and releases
// the AI a second later; she then runs, guards, crouches, slides and attacks around Nao, who
// stands at the entry. Once she is beaten (the test takes her life) the script clears the stage.
// The log stays free of missing keys and data faults, and a second run fights the same fight.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/boss/rieboss/rieboss.h"
#include "game/core/app.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "game/front/title/title.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/stage_clear.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_step.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kCourt = 5;    // the sequence's scene of court_a
constexpr int kBeatAt = 600; // play frame at which her life is taken
constexpr int kManyActs = 5; // actions of his own that show the AI at work
constexpr int kLimit = 1200; // play frames the run may take

// Stands in for the stage select choosing the court.
class ToCourt : public tslCScene {
public:
    tslCScene* Step() override
    {
        auto* app = dynamic_cast<tslCApp*>(g_app);
        tslStageSeq_Seek(app->m_sequence, kCourt);
        return tslScene_CreateNext(app->m_sequence);
    }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}
};

// Runs in the child on the test clock. The trace has "room N", "call X" for the script's notes,
// "boss group G ai held" when the Rie boss is first seen as the stage's boss, "ai on" when the
// script releases her AI, "acted many" (or "acted few N") and "beaten" at kBeatAt, then "clear" when
// the script clears the stage and "closed" (or "timed out").
void script_rieboss_run(const fs::path& a_dir)
{
    static fs::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([started = false, seeded = false, start = -1, play = -1, seen = false, aiOn = false,
                         host = static_cast<tslCStageScript*>(nullptr), noted = 0,
                         acts = std::set<int32_t>{}](tslCApp* a_app) mutable {
        if (!started) {
            if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
                e2e::replace_scene(a_app, new ToCourt);
                started = true;
            }
            return true;
        }
        auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
        if (!stage) {
            // The loading screen's prompt waits for Z.
            plat::inject_key('Z', a_app->m_frame % 20 < 2);
            return true;
        }
        e2e::restart_generators(&seeded);
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        auto close = [&](const char* a_why) {
            out << a_why << "\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        };
        for (const std::string& call : e2e::script_calls_since(&host, &noted))
            out << "call " << call << "\n";
        if (g_stageClear)
            return close("clear\nclosed");
        if (stage->m_state != 24 || !g_player)
            return true;
        if (start < 0) {
            start = a_app->m_frame;
            plat::inject_key('Z', false);
            out << "room " << stage->m_sceneId << "\n";
        }
        if (a_app->m_frame - start == play)
            return true; // the step may run more than once a frame
        play = a_app->m_frame - start;
        auto* rie = dynamic_cast<tslCRieBoss*>(tslStage_GetBoss());
        if (rie && !seen) {
            seen = true;
            out << "boss group " << rie->m_collGroup << (rie->m_ai.m_state == 1 ? " ai held" : " ai on") << "\n";
        }
        if (rie && !aiOn && rie->m_ai.m_state != 1) {
            aiOn = true;
            out << "ai on\n";
        }
        if (rie && aiOn && play < kBeatAt) {
            acts.insert(rie->GetAction());
            std::ofstream fight(dir / "fight.txt", std::ios::binary | std::ios::app);
            fight << play << " " << rie->GetAction() << " " << rie->m_pos.x << " " << rie->m_pos.y << " "
                  << g_player->m_pos.x << " " << (g_stageRand ? g_stageRand->m_draws : 0) << "\n";
        }
        if (rie && play == kBeatAt) {
            const int count = static_cast<int>(acts.size());
            if (count >= kManyActs)
                out << "acted many\n";
            else
                out << "acted few " << count << "\n";
            rie->m_life = 0;
            out << "beaten\n";
        }
        if (play >= kLimit)
            return close("timed out");
        return true;
    });
}

// One run of the court; the trace checked, the fight's record (per play frame: her action and
// position, the player's x and the play generator's draw count) returned.
std::string run_court()
{
    GameProcess game;
    const fs::path data = game.sample_data();
    EXPECT_TRUE(game.start_scripted(data, [&] { script_rieboss_run(game.home()); }));
    const std::string trace_path = (game.home() / "trace.txt").string();
    EXPECT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace_path);
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "qis", "qix", "LuaValueIsNotTable"});

    const std::string trace = file_text(trace_path);
    size_t at = 0;
    EXPECT_TRUE(e2e::find_in_order(trace,
                                   {"call onMapStart:court_a\n", "call boss:BOSS_RIE\n", "boss group 2 ai held\n",
                                    "call fight:BOSS_RIE\n", "ai on\n", "acted many\n", "beaten\n",
                                    "call stageclear:court_a\n", "clear\n", "closed\n"},
                                   &at))
        << trace;
    return file_text(game.home() / "fight.txt");
}

// The fight replays alike: the same moves at the same places with the same draws, twice over.
TEST(RieBossRun, TheCourtClearsOnceSheIsBeatenAndTheFightReplaysAlike)
{
    const std::string first = run_court();
    ASSERT_FALSE(first.empty());
    // Her AI drew from the play generator along the way.
    const size_t last = first.find_last_of(' ');
    EXPECT_GT(std::stoi(first.substr(last + 1)), 0) << first.substr(first.rfind('\n', first.size() - 2));
    EXPECT_EQ(run_court(), first);
}

} // namespace

// The program on the sample data set enters the first stage with Nao and plays her by keyboard:
// she walks right, jumps, fires a volley with a tap of the shot button and a charged shot by
// holding it. The child writes what it saw to a trace; the log must stay free of data faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/front/title/title.h"
#include "game/player/action_codes.h"
#include "game/player/nao.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

// The keys of play frame a_f (counted from 30 frames into play): the shot button held for 90
// frames, right for 30 frames, a jump, then a tap of the shot button.
void keys_for(int a_f)
{
    plat::inject_key('Z', (a_f >= 5 && a_f < 95) || (a_f >= 215 && a_f < 217));
    plat::inject_key(plat::VK_RIGHT, a_f >= 140 && a_f < 170);
    plat::inject_key('X', a_f >= 175 && a_f < 178);
}

struct Seen {
    float x0 = 0.0f, x1 = 0.0f;       // before and after the walk
    float ground = 0.0f, top = 1e9f;  // her y before the jump and the highest she reached
    bool volley = false;              // the gun fired after the tap
    float charge = 0.0f;              // the highest charge ratio while held
    bool recoil = false;              // the knockback of the charged shot
};

void script_nao_run(const std::filesystem::path& a_trace)
{
    static std::filesystem::path trace;
    trace = a_trace;
    e2e::run_each_frame([held = 0, play = -1, start = -1, pressed = false, seen = Seen{}](tslCApp* a_app) mutable {
        if (dynamic_cast<tslCTitle*>(a_app->m_scene)) {
            e2e::start_stage_zero(a_app);
            return true;
        }
        auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene);
        if (!stage) {
            pressed = a_app->m_frame % 20 < 2;
            plat::inject_key('Z', pressed);
            return true;
        }
        if (pressed) {
            pressed = false;
            plat::inject_key('Z', false);
        }
        if (stage->m_state != 24 || !g_player)
            return true;
        if (++held < 30)
            return true;
        auto* nao = dynamic_cast<tslCNao*>(g_player);
        std::ofstream out(trace, std::ios::binary | std::ios::app);
        if (!nao) {
            out << "not nao\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        // The step may run more than once a frame: count the program's frames.
        if (start < 0)
            start = a_app->m_frame;
        if (a_app->m_frame - start == play)
            return true;
        play = a_app->m_frame - start;
        if (std::getenv("TSL_NAO_TRACE"))
            out << "f " << play << " x " << nao->m_pos.x << " y " << nao->m_pos.y << " act " << std::hex
                << nao->m_action << std::dec << " lock " << g_holds.keyLock << g_holds.eventHold << g_holds.cutinHold
                << " padx " << nao->GetPad().x << "\n";
        if (play == 0) {
            // What a stage script does when its opening is over: her first action ends in standing.
            nao->EndAction();
            out << "nao\n";
        }
        // The option that makes the shot button charge while held, on for the charged shot only.
        tslGameFlags[6] = play < 100 ? 1 : 0;
        if (play < 95 && nao->m_gun)
            seen.charge = std::max(seen.charge, nao->m_gun->GetChargeRatio());
        if (play >= 135 && seen.x0 == 0.0f)
            seen.x0 = nao->m_pos.x;
        if (play >= 172 && seen.ground == 0.0f) {
            seen.x1 = nao->m_pos.x;
            seen.ground = nao->m_pos.y;
        }
        if (play >= 175 && play < 215)
            seen.top = std::min(seen.top, nao->m_pos.y);
        if (play >= 215 && play < 240 && nao->GetParam(500) != 0.0f)
            seen.volley = true;
        if (play >= 95 && play < 135 && (nao->m_action == ACT_NAO_STAND_KNOCKBACK || nao->m_action == ACT_NAO_STAND_KNOCKBACK_LOOP
                            || nao->m_action == ACT_NAO_STAND_KNOCKBACK_END))
            seen.recoil = true;
        if (play < 245) {
            keys_for(play);
            return true;
        }
        out << "walked " << (seen.x1 > seen.x0 + 40.0f ? "right" : "not") << "\n";
        out << "jumped " << (seen.top < seen.ground - 40.0f ? "up" : "not") << "\n";
        out << "volley " << (seen.volley ? "fired" : "not") << "\n";
        out << "charge " << (seen.charge > 0.5f ? "held" : "not") << "\n";
        out << "recoil " << (seen.recoil ? "yes" : "no") << "\n";
        out << "closed\n";
        plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
        return false;
    });
}

TEST(NaoRun, WalksJumpsFiresAVolleyAndAChargedShot)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_nao_run(trace); }));
    ASSERT_EQ(game.wait(seconds(240)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace);

    EXPECT_EQ(file_text(trace), "nao\nwalked right\njumped up\nvolley fired\ncharge held\nrecoil yes\nclosed\n")
        << game.read_log();
    const std::string log = game.read_log();
    for (const char* bad : {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "LuaValueIsNotTable"})
        EXPECT_EQ(log.find(bad), std::string::npos) << bad << " in\n" << log;
}

} // namespace

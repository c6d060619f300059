// The program on the sample data set enters the first stage with Nao and plays her by keyboard:
// she walks right, jumps, fires a volley with a tap of the shot button and a charged shot by
// holding it; then, given the formatter gun, a tap starts it and its full charge the cut-in. The
// child writes what it saw to a trace and keeps two frames, mid jump and mid cut-in, that are
// compared with golden images; the log must stay free of data faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/ref.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/core/game_flags.h"
#include "game/front/title/title.h"
#include "game/hud/items/item_grant.h"
#include "game/player/action_codes.h"
#include "game/player/formatter_cutin.h"
#include "game/player/gun.h"
#include "game/player/nao.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

// Play frames (counted from 30 frames into play) of the formatter's grant and of the tap that
// starts it, once its download and flash are over; the kept frames.
constexpr int kGrantFormatter = 245;
constexpr int kFormatterTap = 300;
constexpr int kJumpFrame = 185;      // "nao_run_jump.png"
constexpr int kCutinFrameAfter = 40; // "nao_run_cutin.png", frames after the cut-in started
// Frames of the formatter's download and of its power-up.
constexpr int kDownload = 10;
constexpr int kDuration = 900;
// The longest the formatter may take to charge and its cut-in to run.
constexpr int kFormatterLimit = 700;

// The keys of play frame a_f: the shot button held for 90 frames, right for 30 frames, a jump,
// a tap of the shot button, then with the formatter another tap.
void keys_for(int a_f)
{
    plat::inject_key('Z', (a_f >= 5 && a_f < 95) || (a_f >= 215 && a_f < 217)
                              || (a_f >= kFormatterTap && a_f < kFormatterTap + 2));
    plat::inject_key(plat::VK_RIGHT, a_f >= 140 && a_f < 170);
    plat::inject_key('X', a_f >= 175 && a_f < 178);
}

struct Seen {
    float x0 = 0.0f, x1 = 0.0f;      // before and after the walk
    float ground = 0.0f, top = 1e9f; // her y before the jump and the highest she reached
    bool volley = false;             // the gun fired after the tap
    float charge = 0.0f;             // the highest charge ratio while held
    bool recoil = false;             // the knockback of the charged shot
};

// Runs in the child on the test clock; writes a_dir/trace.txt and the kept frames in a_dir.
void script_nao_run(const std::filesystem::path& a_dir)
{
    static std::filesystem::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([frames = e2e::PlayFrames{}, cutin = -1, seen = Seen{}](tslCApp* a_app) mutable {
        const int32_t play = frames.next(a_app, g_player != nullptr);
        if (play < 0)
            return true;
        auto* nao = dynamic_cast<tslCNao*>(g_player);
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        if (!nao) {
            out << "not nao\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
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
        if (play >= 95 && play < 135
            && (nao->m_action == ACT_NAO_STAND_KNOCKBACK || nao->m_action == ACT_NAO_STAND_KNOCKBACK_LOOP
                || nao->m_action == ACT_NAO_STAND_KNOCKBACK_END))
            seen.recoil = true;
        if (play == kJumpFrame)
            out << (e2e::save_frame(a_app, dir / "nao_run_jump.png") ? "saved jump\n" : "not saved jump\n");
        if (play < kGrantFormatter) {
            keys_for(play);
            return true;
        }
        if (play == kGrantFormatter) {
            out << "walked " << (seen.x1 > seen.x0 + 40.0f ? "right" : "not") << "\n";
            out << "jumped " << (seen.top < seen.ground - 40.0f ? "up" : "not") << "\n";
            out << "volley " << (seen.volley ? "fired" : "not") << "\n";
            out << "charge " << (seen.charge > 0.5f ? "held" : "not") << "\n";
            out << "recoil " << (seen.recoil ? "yes" : "no") << "\n";
            // The formatter as an item gives it: a short download, then a long power-up.
            tslItemGrantInfo info;
            info.owner = nao;
            info.weapon = tslGun_Formatter;
            info.download = kDownload;
            info.duration = kDuration;
            tslPlayer_GrantItemPowerUp(&info);
        }
        keys_for(play);
        if (play == kFormatterTap + 2)
            out << "gun " << (nao->m_gun && nao->m_gun->m_weapon == tslGun_Formatter ? "formatter" : "other") << "\n";
        if (cutin < 0 && tslFormatterCutin_IsRunning()) {
            cutin = play;
            out << "cut-in started\n";
        }
        if (cutin >= 0 && play == cutin + kCutinFrameAfter)
            out << (e2e::save_frame(a_app, dir / "nao_run_cutin.png") ? "saved cut-in\n" : "not saved cut-in\n");
        const bool over = cutin >= 0 && play > cutin + kCutinFrameAfter && !tslFormatterCutin_IsRunning();
        if (!over && play < kFormatterTap + kFormatterLimit)
            return true;
        out << (over ? "cut-in ended\n" : "cut-in never ended\n");
        out << "closed\n";
        plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
        return false;
    });
}

TEST(NaoRun, WalksJumpsFiresAVolleyAChargedShotAndTheFormatter)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_nao_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace);

    EXPECT_EQ(file_text(trace), "nao\nsaved jump\nwalked right\njumped up\nvolley fired\ncharge held\nrecoil yes\n"
                                "gun formatter\ncut-in started\nsaved cut-in\ncut-in ended\nclosed\n")
        << game.read_log();
    e2e::expect_golden_png(game.home() / "nao_run_jump.png", "nao_run_jump.png");
    e2e::expect_golden_png(game.home() / "nao_run_cutin.png", "nao_run_cutin.png");
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "LuaValueIsNotTable"});
}

} // namespace

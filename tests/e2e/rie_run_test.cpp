// The program on the sample data set enters the first stage with Rie (game flag 0 = 1) and plays
// her by keyboard: a slash, the guard of a held slash button, a knife throw by its command and a
// jumping attack. The child writes what it saw to a trace and keeps two frames, the knife in
// flight and the jumping attack, that are compared with golden images; the log must stay free of
// data faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/app/ref.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/front/title/title.h"
#include "game/player/action_codes.h"
#include "game/player/rie.h"
#include "game/player/shot.h"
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

constexpr int kKnifeFrame = 30;       // "rie_run_knife.png"
constexpr int kJumpAttackFrame = 129; // "rie_run_jump_attack.png"
constexpr int kLastFrame = 170;

// The keys of play frame a_f: a slash; back and forward during it and the slash button once she
// stands again (the throw command); the slash button held 30 frames (a slash, then the guard);
// a jump and the slash button while rising.
void keys_for(int a_f)
{
    plat::inject_key('Z', (a_f >= 5 && a_f < 7) || (a_f >= 24 && a_f < 26) || (a_f >= 60 && a_f < 90)
                              || (a_f >= 126 && a_f < 128));
    plat::inject_key(plat::VK_LEFT, a_f >= 8 && a_f < 10);
    plat::inject_key(plat::VK_RIGHT, a_f >= 11 && a_f < 13);
    plat::inject_key('X', a_f >= 120 && a_f < 122);
}

int count_shots()
{
    int n = 0;
    if (g_charaManager)
        for (tslCChara* c : g_charaManager->m_active)
            n += dynamic_cast<tslCShot*>(c) != nullptr ? 1 : 0;
    return n;
}

struct Seen {
    bool attack = false;
    bool knife = false;
    bool guard = false;
    bool jump_attack = false;
};

// Runs in the child on the test clock; writes a_dir/trace.txt and the kept frames in a_dir.
void script_rie_run(const std::filesystem::path& a_dir)
{
    static std::filesystem::path dir;
    dir = a_dir;
    plat::install_manual_clock(0);
    e2e::run_each_frame([frames = e2e::PlayFrames{}, seen = Seen{}](tslCApp* a_app) mutable {
        if (dynamic_cast<tslCTitle*>(a_app->m_scene))
            tslGameFlags[0] = 1; // Rie plays
        const int32_t play = frames.next(a_app, g_player != nullptr);
        if (play < 0)
            return true;
        auto* rie = dynamic_cast<tslCRie*>(g_player);
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        if (!rie) {
            out << "not rie\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        if (std::getenv("TSL_RIE_TRACE"))
            out << "f " << play << " x " << rie->m_pos.x << " y " << rie->m_pos.y << " act " << std::hex
                << rie->m_action << std::dec << " shots " << count_shots() << "\n";
        if (play == 0) {
            rie->EndAction();
            out << "rie\n";
        }
        if (play < 20 && rie->m_action == ACT_RIE_ATTACK1)
            seen.attack = true;
        if (play >= 24 && play < 60 && rie->m_action == ACT_RIE_ATTACK_THROW1 && count_shots() > 0)
            seen.knife = true;
        if (play >= 60 && play < 100 && rie->m_action == ACT_GUARD)
            seen.guard = true;
        if (play >= 120 && rie->m_action == ACT_RIE_JUMP_SLASH)
            seen.jump_attack = true;
        if (play == kKnifeFrame)
            out << (e2e::save_frame(a_app, dir / "rie_run_knife.png") ? "saved knife\n" : "not saved knife\n");
        if (play == kJumpAttackFrame)
            out << (e2e::save_frame(a_app, dir / "rie_run_jump_attack.png") ? "saved jump attack\n"
                                                                            : "not saved jump attack\n");
        keys_for(play);
        if (play < kLastFrame)
            return true;
        out << "attack " << (seen.attack ? "yes" : "no") << "\n";
        out << "knife " << (seen.knife ? "yes" : "no") << "\n";
        out << "guard " << (seen.guard ? "yes" : "no") << "\n";
        out << "jump attack " << (seen.jump_attack ? "yes" : "no") << "\n";
        out << "closed\n";
        plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
        return false;
    });
}

TEST(RieRun, SlashesGuardsThrowsAKnifeAndAttacksFromAJump)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path trace = game.home() / "trace.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_rie_run(game.home()); }));
    ASSERT_EQ(game.wait(seconds(300)), 0) << file_text(game.home() / "stdout.txt") << file_text(trace);

    EXPECT_EQ(file_text(trace), "rie\nsaved knife\nsaved jump attack\nattack yes\nknife yes\nguard yes\n"
                                "jump attack yes\nclosed\n")
        << game.read_log();
    e2e::expect_golden_png(game.home() / "rie_run_knife.png", "rie_run_knife.png");
    e2e::expect_golden_png(game.home() / "rie_run_jump_attack.png", "rie_run_jump_attack.png");
    e2e::expect_log_free_of(game.read_log(), {"DATA FILE NOT FOUND", "■■", "qis0", "qix", "LuaValueIsNotTable"});
}

} // namespace

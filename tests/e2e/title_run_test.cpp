// The program opens on the title, run headless on the sample data set with the test clock and
// scripted keys: the opening logo, the intro timeline building the title picture, OK opening the
// root menu and the option menu (each compared with a golden frame), and the title's three ways
// out: quitting, a new game and the idle demo. The sample's own title data is checked too.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/anim/edge.h"
#include "engine/io/stream.h"
#include "engine/script/lua_binding.h"
#include "game/core/app.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/sample_test_support.h"
#include "game/front/menu/option_menu.h"
#include "game/front/menu/root_menu.h"
#include "game/front/title/title.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "platform/sys/clock.h"
#include "platform/sys/keys.h"
#include "platform/sys/profile.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/frame_record.h"
#include "tests/e2e/golden_png.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// What a run does on the title.
enum class Plan {
    Pictures, // waits for the full picture, opens the root menu, then the option menu, closes it
    Quit,     // OK early, down to the quit row, OK: the program ends by itself
    NewGame,  // OK early, OK on the first row: stage 0 as a new game
    Demo,     // no key at all: the wait for OK runs out and the demo stage starts
};

// The root menu's rows under the cursor: options and quit.
constexpr int32_t kOptionsRow = 2;
constexpr int32_t kQuitRow = 4;

// The frames kept on the title: a state and a frame count within it (the timeline's frame while
// it waits for OK, else frames since the state began).
struct Capture {
    int32_t state;
    int32_t at;
    const char* name;
};
constexpr Capture kCaptures[] = {
    {6, 5, "title_opening_logo.png"},   // the logo fading out, its flare sweeping
    {7, 160, "title_timeline_mid.png"}, // the heroine gliding in, the animated logo's flash
    {7, 420, "title_full.png"},         // everything up, the glow lights running
    {14, 60, "title_root_menu.png"},    // the root menu open over the dark band
    {22, 60, "title_option_menu.png"},  // the option menu in its place
};

// The demo's stage runs this many frames: past the sample replay's last record, before its end.
constexpr int kDemoFrames = 700;

// Runs in the child, on the test clock, with the engine's generator seeded alike in every run.
// The trace a_dir/trace.txt has "state N" for every title state seen, "saved NAME" for every
// frame kept in a_dir, "stage scene S demo D" when a stage scene becomes current, for the demo
// "replay records R stored draws off D" (the records played, and how many of them stored another
// draw count of the stage's generator than it had when their tick began), then "closed" when the
// run closed the window itself.
void script_title_run(const fs::path& a_dir, Plan a_plan)
{
    static fs::path dir;
    static int records = 0;
    static int off = 0;
    dir = a_dir;
    plat::install_manual_clock(0);
    tslStage_ReplayFrameHook = [](uint32_t a_user, int32_t a_draws) {
        ++records;
        off += a_user != static_cast<uint32_t>(a_draws) ? 1 : 0;
    };
    e2e::run_each_frame([a_plan, last = -1, seeded = false, state = -1, since = 0, keys = e2e::KeyTapper{},
                         stage_frames = -1](tslCApp* a_app) mutable {
        // The hook may run more than once a frame: act once per frame drawn.
        if (a_app->m_frame == last)
            return true;
        last = a_app->m_frame;
        if (!seeded) {
            seeded = true;
            tslApp_SeedRandom(1);
            // From here on the run is the same each time: what it shows and plays is recorded.
            e2e::start_frame_record();
        }
        std::ofstream out(dir / "trace.txt", std::ios::binary | std::ios::app);
        keys.frame(last);
        auto tap = [&](int a_key) { keys.tap(a_key); };
        if (auto* stage = dynamic_cast<tslCStage*>(a_app->m_scene)) {
            if (stage_frames < 0)
                out << "stage scene " << stage->m_sceneId << " demo " << stage->m_demo << "\n";
            if (++stage_frames < (a_plan == Plan::Demo ? kDemoFrames : 30))
                return true;
            if (a_plan == Plan::Demo)
                out << "replay records " << records << " stored draws off " << off << "\n";
            out << "closed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        auto* title = dynamic_cast<tslCTitle*>(a_app->m_scene);
        if (!title)
            return true;
        if (title->m_state != state) {
            state = title->m_state;
            since = 0;
            out << "state " << state << "\n";
        } else {
            ++since;
        }
        if (a_plan == Plan::Pictures)
            for (const Capture& capture : kCaptures) {
                const int32_t at = state == 7 ? title->m_frame : since;
                if (capture.state == state && capture.at == at)
                    out << (e2e::save_frame(a_app, dir / capture.name) ? "saved " : "not saved ") << capture.name
                        << "\n";
            }
        if (a_plan == Plan::Pictures && state == 14 && fs::exists(dir / "title_option_menu.png")) {
            // Back on the root menu from the options: the run has seen everything.
            out << "closed\n";
            plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        if (keys.busy())
            return true;
        const int32_t ok_frame = a_plan == Plan::Pictures ? 430 : 30;
        if (state == 7 && a_plan != Plan::Demo && title->m_frame >= ok_frame) {
            tap('Z');
        } else if (state == 14 && since >= 30 && since % 4 == 0 && title->m_rootMenu) {
            // Down to the row wanted, then OK on it.
            const int32_t row = a_plan == Plan::Quit ? kQuitRow : a_plan == Plan::Pictures ? kOptionsRow : 0;
            if (a_plan == Plan::Pictures && since < 70)
                return true;
            tap(title->m_rootMenu->m_cursor == row ? 'Z' : plat::VK_DOWN);
        } else if (state == 22 && since == 70) {
            tap('X');
        }
        return true;
    });
}

// The title states a trace lists, in order, from the opening logo's fade-out on (the hook's first
// call comes once the window has its first message, some frames into the opening logo).
std::string states_of(const std::string& a_trace)
{
    std::string out;
    if (a_trace.rfind("state ", 0) != 0 || std::stoi(a_trace.substr(6)) > 5)
        return "the trace does not start in the opening logo: " + a_trace;
    size_t at = 0;
    while ((at = a_trace.find("state ", at)) != std::string::npos) {
        const size_t end = a_trace.find('\n', at);
        if (const std::string state = a_trace.substr(at + 6, end - at - 6); !out.empty() || state == "5")
            out += state + " ";
        at = end;
    }
    return out;
}

void expect_clean_log(const std::string& a_log)
{
    e2e::expect_log_free_of(a_log, {"DATA FILE NOT FOUND", "■■", "qis1", "qix", "ファイルが見つかりません"});
}

// The opening logo, the timeline and the menus as pictures; closing the option menu writes the
// player's settings.
TEST(TitleRun, OpensOnTheTitleAndShowsItsPicturesAndMenus)
{
    GameProcess game;
    const fs::path data = game.sample_data();
    ASSERT_TRUE(game.start_scripted(data, [&] { script_title_run(game.home(), Plan::Pictures); }));
    ASSERT_EQ(game.wait(seconds(400)), 0) << game.read_log() << file_text(game.home() / "trace.txt");
    const std::string trace = file_text(game.home() / "trace.txt");
    if (std::getenv("TSL_TITLE_TRACE"))
        std::cout << trace;

    // The opening logo, the wait for OK, OK, the root menu, the option menu and back.
    EXPECT_EQ(states_of(trace), "5 6 7 8 13 14 21 22 13 14 ") << trace;
    for (const Capture& capture : kCaptures) {
        EXPECT_NE(trace.find(std::string("saved ") + capture.name + "\n"), std::string::npos) << trace;
        e2e::expect_golden_png(game.home() / capture.name, capture.name);
    }
    EXPECT_NE(trace.find("closed\n"), std::string::npos) << trace;
    expect_clean_log(game.read_log());
}

// Each way out of the title: the states it passes, how the program goes on and what it leaves.
TEST(TitleRun, QuitNewGameAndTheIdleDemoLeaveTheTitle)
{
    const struct {
        Plan plan;
        const char* name;
        const char* states;
        const char* stage;  // the stage scene it reaches; null: the program ends by itself
        const char* replay; // what the demo's replay gave; null: no demo
    } cases[] = {
        {Plan::Quit, "quit", "5 6 7 8 13 14 10 11 ", nullptr, nullptr},
        {Plan::NewGame, "new game", "5 6 7 8 13 14 9 25 26 27 ", "stage scene 0 demo 0\n", nullptr},
        // Every record of the sample's replay is played, each holding the draws at its tick.
        {Plan::Demo, "idle demo", "5 6 7 12 25 26 27 ", "stage scene 0 demo 1\n",
         "replay records 636 stored draws off 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game;
        const fs::path data = game.sample_data();
        ASSERT_TRUE(game.start_scripted(data, [&] { script_title_run(game.home(), c.plan); }));
        ASSERT_EQ(game.wait(seconds(400)), 0) << game.read_log() << file_text(game.home() / "trace.txt");
        const std::string trace = file_text(game.home() / "trace.txt");
        EXPECT_EQ(states_of(trace), c.states) << trace;
        if (c.stage) {
            EXPECT_NE(trace.find(c.stage), std::string::npos) << trace;
            if (c.replay) {
                EXPECT_NE(trace.find(c.replay), std::string::npos) << trace;
            }
            EXPECT_NE(trace.find("closed\n"), std::string::npos) << trace;
        } else {
            // The title ended the program: nothing closed the window.
            EXPECT_EQ(trace.find("stage "), std::string::npos) << trace;
            EXPECT_EQ(trace.find("closed\n"), std::string::npos) << trace;
            const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
            EXPECT_EQ(plat::get_profile_int("Window", "WinWindowed", -999, ini), 1) << "the ini was written";
        }
        expect_clean_log(game.read_log());
    }
}

// The title's data in the sample set: "title.lua" holds every key the title reads, its timeline
// in the order it runs and its six functions; the heroine and the animated logo have what the
// title plays of them; the sound table has the title's music and sound.
class TitleSample : public core_test::SampleDataTest {
protected:
    lua_State* open(const char* a_name)
    {
        QStream* stream = tslData_OpenLuabin(a_name);
        lua_State* ls = qlua_open(stream);
        stream->release();
        return ls;
    }
};

TEST_F(TitleSample, TitleScriptHoldsItsKeysTimelineAndFunctions)
{
    lua_State* ls = open("title.lua");
    ASSERT_NE(ls, nullptr);
    auto number = [&](const char* a_key) {
        lua_getglobal(ls, a_key);
        const bool is = lua_type(ls, -1) == LUA_TNUMBER;
        const double value = lua_tonumber(ls, -1);
        lua_pop(ls, 1);
        EXPECT_TRUE(is) << a_key;
        return value;
    };
    for (const char* key : {"TT_BGM",
                            "TT_MANA",
                            "TT_FLARE1",
                            "autoclose_timelen_sec",
                            "max_wait_time_sec",
                            "title_logo_move_yoffset",
                            "title_logo_move_time",
                            "TITLE_LOGO_YOFF",
                            "BG_FADEIN_TIME",
                            "NAO_FROM_X",
                            "NAO_FROM_Y",
                            "NAO_TO_X",
                            "NAO_TO_Y",
                            "LOGOFLASH_IN_TIME",
                            "LOGOFLASH_OUT_TIME",
                            "COPYRIGHT_FADE_TIME",
                            "NAO_MOTION_RATE",
                            "silhouette_argb",
                            "BG_SCROLL_SPEED_X",
                            "BG_SCROLL_SPEED_Y",
                            "overlay_speed_x",
                            "overlay_alpha_min",
                            "overlay_alpha_max",
                            "overlay_cycle"})
        number(key);
    // The first flare appears only within the opening logo's 60-frame hold.
    EXPECT_GE(-number("TT_FLARE1"), 0.0);
    EXPECT_LE(-number("TT_FLARE1"), 60.0);
    // The menus wait a while before the demo starts.
    EXPECT_GT(number("autoclose_timelen_sec"), 0.0);
    EXPECT_NE(number("max_wait_time_sec"), 0.0);

    const char* timeline[]
        = {"TT_FLARE2",    "TT_BG_FADEIN",      "TT_NAO",     "TT_ANILOGO",      "TT_LIGHT",     "TT_NANOGEN",
           "TT_FLASHLOGO", "TT_ANILOGO_REMOVE", "TT_IMGLOGO", "TT_SCREEN_FLASH", "TT_COPYRIGHT", "TT_TITLEMOVE",
           "TT_MOYALIGHT"};
    double previous = 0.0;
    for (const char* key : timeline) {
        const double frame = number(key);
        EXPECT_GE(frame, previous) << key << " runs in its order";
        previous = frame;
    }
    // The flash ends before the animated logo it covers goes.
    EXPECT_LE(number("TT_FLASHLOGO") + number("LOGOFLASH_IN_TIME"), number("TT_ANILOGO_REMOVE"));

    for (const char* function : {"__flare_step", "__flare_draw", "__moya_light_behind_check", "__moya_light_top_check",
                                 "__moya_light_behind_create", "__moya_light_top_create"}) {
        lua_getglobal(ls, function);
        EXPECT_TRUE(lua_isfunction(ls, -1)) << function;
        lua_pop(ls, 1);
    }
    lua_close(ls);
}

TEST_F(TitleSample, HeroineLogoMusicAndSoundAreThere)
{
    // The heroine: a figure and its silhouette on every page, and a section that loops until
    // the title lets her finish.
    QEdge* nao = tslData_OpenEdgex("nao_a_cut_in00.edg");
    ASSERT_NE(nao, nullptr);
    bool loops = false;
    for (const QEdgePage* page : nao->m_pages) {
        EXPECT_GE(page->m_layers.size(), 2u);
        loops = loops || page->m_label == QEDGE_LABEL_LOOP;
    }
    EXPECT_TRUE(loops);
    qref_release(nao);

    // The animated logo halts two pages before its end: it needs three pages or more.
    QAni* logo = tslData_LoadAni("title_anime.ani");
    ASSERT_NE(logo, nullptr);
    EXPECT_GE(logo->page_count(), 3);
    qref_release(logo);

    lua_State* ls = open("sound.lua");
    ASSERT_NE(ls, nullptr);
    lua_getglobal(ls, "title_se");
    EXPECT_TRUE(lua_isstring(ls, -1)) << "@title_se";
    lua_pop(ls, 1);
    bool music = false;
    lua_getglobal(ls, "BGMTable");
    for (int i = 1; lua_istable(ls, -1) && i <= static_cast<int>(lua_objlen(ls, -1)); ++i) {
        lua_rawgeti(ls, -1, i);
        lua_getfield(ls, -1, "Tag");
        const char* tag = lua_tostring(ls, -1);
        music = music || (tag && strcasecmp(tag, "Title") == 0);
        lua_pop(ls, 2);
    }
    lua_pop(ls, 1);
    EXPECT_TRUE(music) << "the music \"Title\"";
    lua_close(ls);
}

} // namespace

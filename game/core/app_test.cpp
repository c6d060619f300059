#include "game/core/app.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/app/window.h"
#include "engine/gfx/bounds.h"
#include "engine/gfx/video.h"
#include "engine/input/input.h"
#include "engine/io/search_paths.h"
#include "engine/io/xml.h"
#include "engine/script/lua_binding.h"
#include "game/core/app_icon.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/save_store.h"
#include "game/core/scene.h"
#include "game/core/sound.h"
#include "game/core/user_folder_test_support.h"
#include "game/player/motion_ani_set.h"
#include "game/player/vibration.h"
#include "platform/audio/audio.h"
#include "platform/gpu/gpu_types.h"
#include "platform/pad/pad.h"
#include "platform/sys/debug.h"
#include "platform/sys/file_fault_test_support.h"
#include "platform/sys/files.h"
#include "platform/sys/keys.h"
#include "platform/sys/profile.h"
#include "platform/sys/profile_test_support.h"
#include "platform/sys/window.h"

namespace {

// A scene that records what is done to it and answers its step from a script.
struct SceneLog {
    std::vector<std::string> events;
};

class TestScene : public tslCScene {
public:
    TestScene(SceneLog* a_log, std::string a_name)
        : m_log(a_log),
          m_name(std::move(a_name))
    {
    }
    ~TestScene() override { m_log->events.push_back(m_name + ".delete"); }
    tslCScene* Step() override
    {
        m_log->events.push_back(m_name + ".step");
        return m_next == kSelf ? this : m_next;
    }
    void Draw() override { m_log->events.push_back(m_name + ".draw"); }
    void Start() override { m_log->events.push_back(m_name + ".start"); }
    void End() override { m_log->events.push_back(m_name + ".end"); }
    void OnDisplayChange() override { m_log->events.push_back(m_name + ".display"); }

    static inline tslCScene* const kSelf = reinterpret_cast<tslCScene*>(1);
    SceneLog* m_log;
    std::string m_name;
    tslCScene* m_next = kSelf;
};

// An application object whose window and ini sections are built as start-up builds them, without
// the video device, in a fresh user folder.
class App : public UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        // The data folder: the sound table the sound manager loads at start-up.
        m_data = m_root + "/data";
        std::filesystem::create_directories(m_data);
        write_data("sound.luabin", "menu_ok = 'se/ok.wav'\nBGMTable = {}\n");
        qfs_clear_paths();
        qfs_add_path(m_data.c_str());
        plat::set_message_box_hook(print_message_box);
        tslGameFlags_Reset();
        for (int i = 0; i < 16; ++i)
            g_button_map[i] = static_cast<uint8_t>(i);
        m_app = std::make_unique<tslCApp>();
        g_app = m_app.get();
    }
    void TearDown() override
    {
        plat::clear_injected_keys();
        plat::override_display_modes(false, {});
        m_app->exit();
        plat::unregister_window_class("tessaline");
        g_app = nullptr;
        m_app.reset();
        qfs_clear_paths();
        plat::set_message_box_hook(nullptr);
        UserFolderTest::TearDown();
    }
    // Message boxes go to the test's output instead of a window.
    static void print_message_box(const std::string&, const std::string& a_text) { std::fputs(a_text.c_str(), stderr); }
    void start()
    {
        ASSERT_TRUE(m_app->ReadWindowIni());
        m_app->ReadSoundIni();
        m_app->ReadGameIni();
        m_app->ReadInputIni();
        m_app->m_window->show(plat::SW_SHOW);
        plat::set_active_window(m_app->m_window.get());
    }
    int32_t ini(const char* a_section, const char* a_key) const
    {
        return plat::get_profile_int(a_section, a_key, -999, user_path("tsl_trial.ini"));
    }
    void write_ini(const std::string& a_text) const
    {
        std::ofstream(user_path("tsl_trial.ini"), std::ios::binary) << a_text;
    }
    void write_data(const std::string& a_name, const std::string& a_text) const
    {
        std::ofstream(m_data + "/" + a_name, std::ios::binary) << a_text;
    }

    std::string m_data;

    std::unique_ptr<tslCApp> m_app;
    SceneLog log; // outlives the scenes, which the exit in TearDown may still end
};

// The constructor sets the engine's settings the game relies on.
TEST(AppSettings, ConstructorSetsTheEngineSettings)
{
    qbound_base_unit = 1;
    qbound_max_cells = 1;
    g_use_all_pads = false;
    tslCApp app;
    EXPECT_EQ(qbound_base_unit, 8);
    EXPECT_EQ(qbound_max_cells, 32);
    EXPECT_TRUE(g_use_all_pads);
    EXPECT_TRUE(app.m_busywait);
    EXPECT_TRUE(app.m_allowskip);
    EXPECT_TRUE(app.m_pickmode);
}

// Start-up seeds the C runtime's generator (the text shake, the mana emitter) and the engine's
// generator from the time it is given: another time, other draws; the draw count starts afresh.
TEST(AppSettings, StartUpSeedsBothGeneratorsFromTheTime)
{
    for (const uint32_t seconds : {1325650574u, 1325650575u}) {
        SCOPED_TRACE(seconds);
        qcrt_srand(seconds);
        const int32_t crt[3] = {qcrt_rand(), qcrt_rand(), qcrt_rand()};
        QRandom engine;
        qrand_init(&engine, seconds);
        qcrt_srand(1);
        g_qrand.m_draws = 5;
        tslApp_SeedRandom(seconds);
        EXPECT_EQ(g_qrand.m_draws, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(qcrt_rand(), crt[i]) << i;
            EXPECT_EQ(qrand_next_u32(&g_qrand), qrand_next_u32(&engine)) << i;
        }
    }
}

TEST_F(App, FirstStartReadsTheDefaultsAndSavesThem)
{
    start();
    EXPECT_TRUE(m_app->m_windowed);
    EXPECT_FALSE(m_app->m_doublesize);
    EXPECT_TRUE(m_app->m_keepaspect);
    EXPECT_FALSE(m_app->m_pickmode);
    EXPECT_FALSE(m_app->m_directinput);
    EXPECT_EQ(m_app->m_padid, 0);
    EXPECT_EQ(tslGameFlags[5], 1);
    EXPECT_EQ(tslGameFlags[7], 1);
    EXPECT_EQ(tslGameFlags[10], 0);
    EXPECT_EQ(tslGameFlags[19], 0);
    EXPECT_EQ(g_button_map[0] * 100 + g_button_map[1] * 10 + g_button_map[2], 12);
    ASSERT_NE(tslApp_Keyboard, nullptr);
    ASSERT_NE(tslApp_Mouse, nullptr);

    m_app->SaveIni();
    const struct {
        const char* section;
        const char* key;
        int32_t value;
    } keys[] = {
        {"Window", "WinDoubleSize", 0}, {"Window", "WinWindowed", 1}, {"Window", "WinKeepAspect", 1},
        {"Game", "GameAutoSlash", 1},   {"Game", "GamePadImage", 0},  {"Input", "DirectInput", 0},
        {"Input", "KeyPadID", 0},       {"Input", "KeyButtonA", 0},   {"Input", "KeyButtonB", 1},
        {"Input", "KeyButtonC", 2},
    };
    for (const auto& k : keys)
        EXPECT_EQ(ini(k.section, k.key), k.value) << k.key;
    EXPECT_NE(ini("Window", "WinX"), -999);
    EXPECT_NE(ini("Window", "WinY"), -999);
    // The cleared level travels with the ini but lives in the save store.
    EXPECT_EQ(read_bytes(user_path("tsl_trial.sav")).size(), 8u);
    // The file is written in the fixed order of the save.
    const std::string text = read_text(user_path("tsl_trial.ini"));
    const char* order[] = {"[Window]",       "WinX=",     "WinY=",          "WinDoubleSize=", "WinWindowed=",
                           "WinKeepAspect=", "[Game]",    "GameAutoSlash=", "GamePadImage=",  "[Input]",
                           "DirectInput=",   "KeyPadID=", "KeyButtonA=",    "KeyButtonB=",    "KeyButtonC="};
    size_t at = 0;
    for (const char* item : order) {
        const size_t found = text.find(item, at);
        ASSERT_NE(found, std::string::npos) << item << " in\n" << text;
        at = found;
    }
}

// The "Sound" section: values 0..255 become the volume options and the group volumes; others are
// ignored. The save writes the options back; without a sound device the file keeps its values.
TEST_F(App, SoundVolumesFromTheIniAndBackToIt)
{
    const struct {
        const char* ini;
        bool device;
        int32_t music, effects;             // options after start-up
        int32_t saved_music, saved_effects; // in the file after the save
    } cases[] = {
        {"", true, 255, 255, 255, 255},
        {"[sound]\nsoundbgmvolume=100\nSoundSEVolume=0\n", true, 100, 0, 100, 0},
        {"[Sound]\nSoundBGMVolume=-1\nSoundSEVolume=256\n", true, 255, 255, 255, 255},
        {"[Sound]\nSoundBGMVolume=256\nSoundSEVolume=-1\n", true, 255, 255, 255, 255},
        {"[Sound]\nSoundBGMVolume=12\nSoundSEVolume=300\n", false, 255, 255, 12, 300},
    };
    ASSERT_TRUE(m_app->ReadWindowIni());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        write_ini(c.ini);
        if (!c.device)
            plat::audio_fail_next_create(plat::kAudioNoDriver);
        m_app->ReadSoundIni();
        ASSERT_NE(g_sound, nullptr);
        EXPECT_EQ(g_sound->m_disabled, !c.device);
        EXPECT_EQ(g_sound->m_music_volume, c.music);
        EXPECT_EQ(g_sound->m_effects_volume, c.effects);
        if (c.device) {
            EXPECT_EQ(tslSound_GetGroupVolume(0), c.music);
            EXPECT_EQ(tslSound_GetGroupVolume(5), c.music);
            EXPECT_EQ(tslSound_GetGroupVolume(1), c.effects);
            EXPECT_EQ(tslSound_GetGroupVolume(4), c.effects);
        }
        m_app->SaveIni();
        EXPECT_EQ(ini("Sound", "SoundBGMVolume"), c.saved_music);
        EXPECT_EQ(ini("Sound", "SoundSEVolume"), c.saved_effects);
        tslSound_Exit(g_sound);
        delete g_sound;
        g_sound = nullptr;
    }
}

// "_debug.lua" runs from the data folder with the standard libraries before "Input" is read;
// what it reports leaves nothing pending, and what was pending before is carried.
TEST_F(App, DebugScriptRunsBeforeInputAndLeavesNoPendingErrors)
{
    const std::string marker = m_data + "/ran.txt";
    write_data("_debug.lua", "local f = io.open('" + marker
                                 + "', 'w') f:write('yes') f:close()\n"
                                   "error('from the debug script')\n");
    ASSERT_TRUE(m_app->ReadWindowIni());
    int32_t carried = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(qerr_lock());
        QErrorRecord* record = qerr_get_thread_record();
        record->m_count_since_clear = 2;
        carried = record->m_carried;
    }
    m_app->ReadInputIni();
    EXPECT_EQ(read_text(marker), "yes");
    std::lock_guard<std::recursive_mutex> guard(qerr_lock());
    QErrorRecord* record = qerr_get_thread_record();
    EXPECT_EQ(record->m_count_since_clear, 0);
    EXPECT_EQ(record->m_carried, carried + 2);
}

using AppDeathTest = App;

// The exit releases what start-up made: the sound manager, the settings table, both caches.
TEST_F(AppDeathTest, ExitReleasesTheSoundManagerTheSettingsAndTheCaches)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the sound manager's threads run at the fork
    write_data("settings.luabin", "NaoNoShotTime = 7\n");
    write_data("seq.xmlbin", "<?xml version=\"1.0\"?><seq/>");
    tslSettings_Load();
    ASSERT_NE(tslSettings, nullptr);
    start();
    ASSERT_NE(g_sound, nullptr);
    QStream* chunk = tslData_OpenLuabin("settings.lua");
    tslData_LoadXmlbin("seq.xml");
    std::filesystem::remove(m_data + "/seq.xmlbin");
    std::filesystem::remove(m_data + "/settings.luabin");
    m_app->exit();
    EXPECT_EQ(g_sound, nullptr);
    EXPECT_EQ(tslSettings, nullptr);
    // Both caches are empty: the files, now gone, would be read again (and found missing).
    EXPECT_EXIT(tslData_OpenLuabin("settings.lua"), ::testing::ExitedWithCode(tslData_MissingFileExitCode),
                "DATA FILE NOT FOUND");
    EXPECT_EXIT(tslData_LoadXmlbin("seq.xml"), ::testing::ExitedWithCode(tslData_MissingFileExitCode),
                "DATA FILE NOT FOUND");
    chunk->release();
}

// A data file found missing on the loading worker: the worker leaves the shut-down to the main
// thread, which ends its loop, shuts down as usual (the ini is saved, the shared animations are
// released) and exits with the code. Also when the worker meets the file while it fills the
// shared animation table, which the shut-down empties.
TEST_F(AppDeathTest, MissingFileOnAWorkerEndsThroughTheMainThreadsShutDown)
{
    // The child runs the test afresh instead of forking a process whose other threads (the sound
    // mixer's, the sanitizer's) may hold locks at the fork, which would hang it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    write_data("settings.luabin", "NaoNoShotTime = 7\n");
    write_data("stageseq_trial.xmlbin", "<?xml version=\"1.0\"?><stageseq><seq><scene id=\"0\"/></seq></stageseq>");
    const struct {
        void (*load)();
        const char* file; // as a pattern
    } cases[] = {
        {[] { tslData_FileNotFound("stage/late.edgex"); }, "stage/late\\.edgex"},
        {[] { tslEdgeRes_Get(0); }, "effect01\\.edgex"},
    };
    const std::string data = m_data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EXIT(
            {
                if (chdir(data.c_str()) != 0)
                    std::_Exit(100);
                // The main thread says when start-up has finished and frames run: its message
                // hook reads the flag that start-up sets last, on the thread that sets it, and a
                // timer keeps messages (and so the hook) coming.
                static std::promise<void> running;
                plat::set_message_hook([](const plat::Message&) {
                    static bool told = false;
                    static bool ticking = false;
                    auto* app = dynamic_cast<tslCApp*>(g_app);
                    if (told || !app || !app->m_hwnd)
                        return;
                    if (!ticking)
                        ticking = plat::set_timer(app->m_hwnd, 0x7E57, 1) != 0;
                    if (tslGameFlags[8] == 1) {
                        told = true;
                        running.set_value();
                    }
                });
                std::thread worker([started = running.get_future(), load = c.load] {
                    started.wait();
                    load();
                });
                worker.detach();
                // The folder holds no title data: start-up opens on a scene that loads nothing.
                tslApp_FirstSceneHook = [] {
                    static SceneLog log;
                    return static_cast<tslCScene*>(new TestScene(&log, "first"));
                };
                const int code = tslCApp_Run();
                // The normal shut-down saved the ini (the child's own user folder).
                std::fprintf(stderr, "run returned %d after the shut-down, ini windowed %d\n", code,
                             ini("Window", "WinWindowed"));
                std::fflush(stderr);
                std::_Exit(code);
            },
            ::testing::ExitedWithCode(tslData_MissingFileExitCode),
            std::string(c.file) + "(.|\n)*run returned 2 after the shut-down, ini windowed 1");
    }
}

TEST_F(App, ReadsTheIniAndWritesBackWhatItHolds)
{
    write_ini("[window]\nwindoublesize=1\nWinKeepAspect=0\n[Game]\nGamePadImage=2\nGameAutoSlash=0\n"
              "[Input]\nDirectInput=0\nKeyPadID=5\nKeyButtonA=-1\nKeyButtonB=0x3\nMine=keep\n");
    tslSaveStore_Set("GameClearedLevel", 3);
    start();
    EXPECT_TRUE(m_app->m_doublesize);
    EXPECT_FALSE(m_app->m_keepaspect);
    EXPECT_TRUE(m_app->m_pickmode);
    EXPECT_EQ(tslGameFlags[19], 2);
    EXPECT_EQ(tslGameFlags[7], 0);
    EXPECT_EQ(tslGameFlags[10], 3);
    EXPECT_EQ(m_app->m_padid, 0) << "no pad 5: pad 0 stays";
    EXPECT_EQ(g_button_map[0], 255);
    EXPECT_EQ(g_button_map[1], 3);

    tslGameFlags[10] = 4;
    m_app->SaveIni();
    EXPECT_EQ(ini("Window", "WinDoubleSize"), 1);
    EXPECT_EQ(ini("Input", "KeyPadID"), 0);
    EXPECT_EQ(ini("Input", "KeyButtonA"), -1) << "written as a signed byte";
    EXPECT_EQ(ini("Input", "KeyButtonB"), 3);
    EXPECT_EQ(tslSaveStore_Get("GameClearedLevel"), 4);
    std::string mine;
    EXPECT_TRUE(plat::ProfileFile(user_path("tsl_trial.ini")).get_string("Input", "Mine", &mine));
    EXPECT_EQ(mine, "keep");
}

// The pad the ini names is the one played with when it is plugged in, and its number is what the
// ini gets back; the first pad stays when the named one is missing.
TEST_F(App, TheIniChoosesThePadWhenItIsPluggedIn)
{
    plat::VirtualPad first("First", true);
    plat::VirtualPad second("Second", true);
    write_ini("[Input]\nDirectInput=1\nKeyPadID=1\n");
    start();
    ASSERT_NE(g_pads, nullptr);
    ASSERT_EQ(g_pads->getcount(), 2);
    EXPECT_EQ(g_pad, g_pads->get(1));
    EXPECT_EQ(m_app->m_padid, 1);
    m_app->SaveIni();
    EXPECT_EQ(ini("Input", "KeyPadID"), 1);
}

// An ini the player saved as "Unicode" in a text editor: the game reads its settings and writes
// them back in UTF-16, keeping the player's other lines; no 8-bit line is added to it.
TEST_F(App, AnIniSavedAsUtf16IsReadAndWrittenBackInUtf16)
{
    write_ini(plat_test::utf16_file(u"; 私の設定\r\n[Window]\r\nWinDoubleSize=1\r\n[Game]\r\nGameAutoSlash=0\r\n"
                                    u"[Input]\r\nKeyButtonB=3\r\n[Sound]\r\nSoundBGMVolume=100\r\n"));
    start();
    EXPECT_TRUE(m_app->m_doublesize);
    EXPECT_EQ(tslGameFlags[7], 0);
    EXPECT_EQ(g_button_map[1], 3);
    EXPECT_EQ(g_sound->m_music_volume, 100);

    g_button_map[1] = 4;
    m_app->SaveIni();
    const std::string text = read_text(user_path("tsl_trial.ini"));
    ASSERT_EQ(text.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(text.find("WinDoubleSize"), std::string::npos) << "an 8-bit line";
    const std::string comment = plat_test::utf16_file(u"; 私の設定\r\n[Window]\r\n");
    EXPECT_EQ(text.compare(0, comment.size(), comment), 0);
    EXPECT_EQ(ini("Window", "WinDoubleSize"), 1);
    EXPECT_EQ(ini("Game", "GameAutoSlash"), 0);
    EXPECT_EQ(ini("Input", "KeyButtonB"), 4);
    EXPECT_EQ(ini("Sound", "SoundBGMVolume"), 100);
}

// In window mode the saved position is the window's top-left corner, or 0, 0 when the window
// cannot tell it; in full screen it is where window mode returns to.
TEST_F(App, TheSavedPositionIsTheWindowsCornerOrTheOriginWithoutAWindow)
{
    start();
    m_app->m_window->set_position(30, 40);
    m_app->m_winpos[0] = 7;
    m_app->m_winpos[1] = 8;
    const struct {
        const char* what;
        bool fullscreen, window;
        int32_t x, y;
    } cases[] = {
        {"window mode", false, true, 30, 40},
        {"window mode without a window", false, false, 0, 0},
        {"full screen", true, true, 7, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Window* window = m_app->m_hwnd;
        m_app->m_fullscreen = c.fullscreen;
        if (!c.window)
            m_app->m_hwnd = nullptr;
        m_app->SaveIni();
        m_app->m_hwnd = window;
        EXPECT_EQ(ini("Window", "WinX"), c.x);
        EXPECT_EQ(ini("Window", "WinY"), c.y);
    }
    m_app->m_fullscreen = false;
}

TEST_F(App, ClosingSavesThePositionOnceAndFullScreenSavesTheWindowPosition)
{
    start();
    m_app->m_fullscreen = true;
    m_app->m_winpos[0] = 33;
    m_app->m_winpos[1] = 44;
    m_app->SaveIni();
    EXPECT_EQ(ini("Window", "WinX"), 33) << "full screen saves where window mode returns to";
    EXPECT_EQ(ini("Window", "WinY"), 44);

    m_app->m_winpos[0] = 5;
    m_app->m_winpos[1] = 6;
    tslCApp::OnClose(m_app->m_hwnd, 0);
    EXPECT_TRUE(m_app->m_posfrozen);
    EXPECT_EQ(ini("Window", "WinX"), 5);
    m_app->m_winpos[0] = 70;
    m_app->m_doublesize = true;
    m_app->SaveIni(); // the save at exit
    EXPECT_EQ(ini("Window", "WinX"), 5) << "the position saved on closing stays";
    EXPECT_EQ(ini("Window", "WinDoubleSize"), 1);
}

// An ini that cannot be written is reported in the log (the settings stay in the program).
TEST_F(App, UnwritableIniIsLogged)
{
    const std::string log_path = m_root + "/test.log";
    qlog_open(log_path.c_str());
    std::filesystem::remove_all(tslUserDir_GetPath(""));
    m_app->SaveIni();
    qlog_close(g_qlog);
    delete g_qlog;
    g_qlog = nullptr;
    const std::string log = read_text(log_path);
    EXPECT_NE(log.find("設定ファイルを書き込めません"), std::string::npos) << log;
    EXPECT_NE(log.find("セーブデータを書き込めません"), std::string::npos) << log;
}

// The log names what kept the ini from being written: a folder in its place for real, a full
// disk injected at the platform's writes.
TEST_F(App, IniWriteFailureNamesItsCause)
{
    const std::string log_path = m_root + "/test.log";
    const std::string ini = tslUserDir_GetPath("tsl_trial.ini");
    for (const auto& c : plat_test::kWriteFaults) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(ini);
        if (!c.error)
            std::filesystem::create_directory(ini);
        qlog_open(log_path.c_str());
        {
            const plat_test::ScopedFileFault fault(plat::FileStep::Write, c.error);
            m_app->SaveIni();
        }
        qlog_close(g_qlog);
        delete g_qlog;
        g_qlog = nullptr;
        const std::string log = read_text(log_path);
        EXPECT_NE(log.find("設定ファイルを書き込めません '" + ini + "': " + c.cause), std::string::npos) << log;
    }
}

// The player's ini and save store where the player made them a link or froze them: a link is
// written through (the file it leads to gets the settings and the link stays), a file without
// its owner's write permission is left byte for byte and mode for mode and the log names it, and
// a file that is replaced keeps its mode.
TEST_F(App, LinkedAndFrozenPlayerFilesAreWrittenThroughOrLeftAlone)
{
    namespace fs = std::filesystem;
    using P = fs::perms;
    const std::string log_path = m_root + "/test.log";
    const std::string dotfiles = m_root + "/dotfiles";
    fs::create_directories(dotfiles);
    const struct {
        const char* name;
        const char* said; // the log's words for a failed write
    } files[] = {{"tsl_trial.ini", "設定ファイルを書き込めません"}, {"tsl_trial.sav", "セーブデータを書き込めません"}};
    const struct {
        const char* what;
        bool linked;
        P mode;
        bool written;
    } kinds[] = {
        {"a link into a folder of dotfiles", true, P::owner_read | P::owner_write | P::group_read, true},
        {"read-only", false, P::owner_read | P::group_read | P::others_read, false},
        {"read-only behind a link", true, P::owner_read, false},
        {"private", false, P::owner_read | P::owner_write, true},
    };
    tslGameFlags[10] = 3;
    for (const auto& f : files) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(f.name) + ": " + k.what);
            const std::string named = user_path(f.name);
            const std::string file = k.linked ? dotfiles + "/" + f.name : named;
            fs::remove(named);
            fs::remove(file);
            // Seven bytes: no whole record of a save store, one line of an ini.
            std::ofstream(file, std::ios::binary) << "old set";
            fs::permissions(file, k.mode);
            if (k.linked)
                fs::create_symlink(file, named);
            qlog_open(log_path.c_str());
            m_app->SaveIni();
            qlog_close(g_qlog);
            delete g_qlog;
            g_qlog = nullptr;
            EXPECT_EQ(fs::is_symlink(named), k.linked);
            EXPECT_EQ(fs::status(file).permissions(), k.mode);
            fs::permissions(file, P::owner_read, fs::perm_options::add);
            const std::string after = read_text(file);
            const std::string log = read_text(log_path);
            if (k.written) {
                if (f.name == std::string("tsl_trial.ini"))
                    EXPECT_NE(after.find("[Game]\r\nGameAutoSlash="), std::string::npos) << after;
                else
                    EXPECT_EQ(after.size(), 8u) << "one record, the cleared level";
                EXPECT_EQ(log.find(f.said), std::string::npos) << log;
            } else {
                EXPECT_EQ(after, "old set");
                EXPECT_NE(log.find(std::string(f.said) + " '" + named + "': " + plat_test::kAccessDeniedCause),
                          std::string::npos)
                    << log;
            }
        }
    }
}

// The window is made with the game's own icon.
TEST_F(App, TheWindowWearsTheGamesIcon)
{
    ASSERT_TRUE(m_app->ReadWindowIni());
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> icon = m_app->m_window->icon(&w, &h);
    EXPECT_EQ(w * 10000 + h, tslApp_IconSize * 10000 + tslApp_IconSize);
    EXPECT_EQ(icon, tslApp_IconPixels());
}

// The window goes where the ini puts it, unless no display would show it there.
TEST_F(App, WindowPositionFromTheIniOrTheCornerWhenOffEveryDisplay)
{
    const struct {
        const char* ini;
        int32_t x, y;
    } cases[] = {{"[Window]\nWinX=10\nWinY=20\n", 10, 20}, {"[Window]\nWinX=100000\nWinY=90000\n", 0, 0}};
    for (const auto& c : cases) {
        write_ini(c.ini);
        ASSERT_TRUE(m_app->ReadWindowIni());
        plat::Rect rect;
        ASSERT_TRUE(m_app->m_window->window_rect(&rect));
        EXPECT_EQ(rect.left, c.x) << c.ini;
        EXPECT_EQ(rect.top, c.y) << c.ini;
        m_app->m_hwnd = nullptr;
        m_app->m_window.reset();
        plat::unregister_window_class("tessaline");
    }
}

TEST_F(App, AltEnterTogglesOnTheEnterEdgeOnlyWhileDisplayChangesAreAllowed)
{
    start();
    tslGameFlags[8] = 1;
    struct Frame {
        bool alt, enter;
        bool windowed; // afterwards
        int request;
    } frames[] = {
        {true, false, true, 0},  {true, true, false, 2}, {true, true, false, 2}, // held: no repeat
        {true, false, false, 2}, {true, true, true, 3},  {false, false, true, 3}, {false, true, true, 3}, // Enter alone
    };
    for (const Frame& f : frames) {
        plat::inject_key(plat::VK_MENU, f.alt);
        plat::inject_key(plat::VK_RETURN, f.enter);
        m_app->update_input();
        EXPECT_EQ(m_app->m_windowed, f.windowed);
        EXPECT_EQ(m_app->m_moderequest, f.request);
    }
    // While a scene loads the key is ignored, not kept for later.
    tslGameFlags[8] = 0;
    m_app->m_moderequest = 0;
    plat::inject_key(plat::VK_MENU, true);
    plat::inject_key(plat::VK_RETURN, false);
    m_app->update_input();
    plat::inject_key(plat::VK_RETURN, true);
    m_app->update_input();
    tslGameFlags[8] = 1;
    m_app->update_input();
    EXPECT_TRUE(m_app->m_windowed);
    EXPECT_EQ(m_app->m_moderequest, 0);
}

TEST_F(App, DoubleSizeOnlyWhenTheDesktopHoldsIt)
{
    ASSERT_TRUE(m_app->ReadWindowIni());
    m_app->m_doublesize = true;
    const struct {
        int32_t width, height;
        int32_t client_width, client_height;
    } cases[] = {{1280, 1024, 1280, 960}, {1024, 768, 640, 480}, {1280, 959, 640, 480}, {1920, 1080, 1280, 960}};
    for (const auto& c : cases) {
        plat::override_display_modes(true, {{c.width, c.height, 32, 60}}, c.width, c.height);
        m_app->ApplyWindowSize();
        int32_t w = 0, h = 0;
        m_app->m_window->client_size(&w, &h);
        EXPECT_EQ(w, c.client_width) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.client_height) << c.width << "x" << c.height;
    }
    m_app->m_doublesize = false;
    m_app->ApplyWindowSize();
    int32_t w = 0, h = 0;
    m_app->m_window->client_size(&w, &h);
    EXPECT_EQ(w * 10000 + h, 640 * 10000 + 480);
}

TEST_F(App, CaptionAtTheFirstFrameAndEverySixtieth)
{
    ASSERT_TRUE(m_app->ReadWindowIni());
    m_app->m_scene = new TestScene(&log, "a");
    m_app->m_scene->m_started = true;
    // The caption gives the frames drawn (the meter's count less the frames skipped since the
    // last caption) and the meter's count, which the test's meter leaves at 0. Two frames are
    // skipped in the second second only.
    for (int frame = 0; frame <= 180; ++frame) {
        m_app->m_window->set_caption("-");
        m_app->step();
        if (frame == 70 || frame == 90)
            m_app->skip_frame();
        m_app->end_frame();
        const bool captioned = frame % 60 == 0;
        EXPECT_EQ(m_app->m_window->caption() != "-", captioned) << "frame " << frame;
        if (captioned) {
            EXPECT_EQ(m_app->m_window->caption(), frame == 120 ? "Tessaline - FPS -2/0" : "Tessaline - FPS 0/0")
                << "frame " << frame;
        }
    }
    EXPECT_EQ(m_app->m_frame, 181);
    EXPECT_EQ(log.events.size(), 181u) << "a scene that stays is never ended";
}

// Before the display mode changes the current scene is told (it lets go of what the device
// holds); while the device is not ready the caption says the video is being set up again.
TEST_F(App, ADisplayChangeIsToldToTheSceneAndAnUnreadyDeviceToThePlayer)
{
    m_app->before_display_change(); // no scene yet: nothing to tell
    ASSERT_TRUE(m_app->ReadWindowIni());
    m_app->m_scene = new TestScene(&log, "a");
    m_app->before_display_change();
    EXPECT_EQ(log.events, std::vector<std::string>({"a.display"}));
    m_app->m_window->set_caption("-");
    m_app->video_not_ready();
    EXPECT_EQ(m_app->m_window->caption(), "ビデオを再設定しています...");
}

TEST_F(App, SceneSwitchEndsTheOldSceneAndStartsTheNewOneBeforeItsStep)
{
    ASSERT_TRUE(m_app->ReadWindowIni());
    auto* a = new TestScene(&log, "a");
    auto* b = new TestScene(&log, "b");
    auto* c = new TestScene(&log, "c");
    c->m_started = true; // as the loading scene hands over a scene it has started
    a->m_started = true;
    a->m_next = b;
    b->m_next = c;
    c->m_next = nullptr;
    m_app->m_scene = a;
    for (int frame = 0; frame < 3 && !m_app->m_quit; ++frame) {
        m_app->step();
        m_app->end_frame();
    }
    const std::vector<std::string> expected{"a.step", "a.end",    "a.delete", "b.start", "b.step",
                                            "b.end",  "b.delete", "c.step",   "c.end",   "c.delete"};
    EXPECT_EQ(log.events, expected);
    EXPECT_TRUE(m_app->m_quit) << "a null step ends the program";
    EXPECT_EQ(m_app->m_scene, nullptr) << "the exit then finds no scene to end";
    EXPECT_EQ(m_app->m_frame, 2) << "the last frame is not counted";
}

// The players' tables as a scene left them: a motion animation in each set and the vibration
// table loaded; the test keeps a reference to each to see them released.
struct PlayerTables {
    PlayerTables()
    {
        nao->addref();
        rie->addref();
        vib->addref();
        tslMotionAni_Nao.m_anis[3] = nao;
        tslMotionAni_Rie.m_anis[44] = rie;
        tslVib_Lua = vib;
        tslVib_Loaded = true;
    }
    ~PlayerTables()
    {
        tslMotionAni_ClearBoth();
        tslVib_Release();
        nao->release();
        rie->release();
        vib->release();
    }
    bool released() const
    {
        return tslMotionAni_Nao.m_anis.empty() && tslMotionAni_Rie.m_anis.empty() && nao->refcount() == 1
               && rie->refcount() == 1 && !tslVib_Loaded && tslVib_Lua == nullptr && vib->refcount() == 1;
    }
    QAni* nao = new QAni;
    QAni* rie = new QAni;
    QLua* vib = QLua::create_empty();
};

// A scene that notes, as it ends and as it is deleted, whether the players' tables are dropped.
class TablesScene : public TestScene {
public:
    TablesScene(SceneLog* a_log, const PlayerTables* a_tables)
        : TestScene(a_log, "t"),
          m_tables(a_tables)
    {
    }
    ~TablesScene() override { m_log->events.push_back(m_tables->released() ? "dropped" : "kept"); }
    void End() override { m_log->events.push_back(m_tables->released() ? "dropped" : "kept"); }
    const PlayerTables* m_tables;
};

TEST_F(App, SceneSwitchAndExitDropThePlayersMotionAnimationsAndVibrationTable)
{
    ASSERT_TRUE(m_app->ReadWindowIni());
    {
        PlayerTables tables;
        auto* a = new TablesScene(&log, &tables);
        a->m_started = true;
        a->m_next = new TestScene(&log, "b");
        m_app->m_scene = a;
        m_app->step();
        m_app->end_frame();
        // Dropped after the old scene's End, before it is deleted.
        const std::vector<std::string> expected{"t.step", "kept", "dropped", "t.delete", "b.start"};
        EXPECT_EQ(log.events, expected);
        EXPECT_TRUE(tables.released());
        EXPECT_EQ(tslMotionAni_Nao.m_prefix, "") << "emptied, not renamed";
    }
    {
        PlayerTables tables;
        m_app->exit();
        EXPECT_TRUE(tables.released());
    }
}

// When no video device can be made (here every creation attempt refuses the back buffer's
// format), start-up tells the player so in a message box, which the log shows too, and the
// program is to end with the failure code 1.
TEST_F(App, NoVideoDeviceIsToldAndEndsWithCodeOne)
{
    write_data("settings.luabin", "");
    const std::string log_path = m_root + "/test.log";
    qlog_open(log_path.c_str());
    std::vector<std::string> shown;
    plat::set_message_box_hook([&shown](const std::string&, const std::string& a_text) { shown.push_back(a_text); });
    const plat::PresentParameters saved = g_default_present_parameters;
    g_default_present_parameters.back_buffer_format = plat::fmt::d24s8;
    const bool started = m_app->init(0, 0);
    g_default_present_parameters = saved;
    plat::set_message_box_hook(print_message_box);
    qlog_close(g_qlog);
    delete g_qlog;
    g_qlog = nullptr;
    EXPECT_FALSE(started);
    EXPECT_EQ(g_qvideo, nullptr);
    EXPECT_EQ(m_app->m_exitcode, 1);
    // Last, after the device's own report (a box too while errors are shown), what start-up makes
    // of it.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "ビデオデバイスを作成できません\n");
    const std::string log = read_text(log_path);
    const size_t box = log.rfind("[メッセージボックスを表示]");
    ASSERT_NE(box, std::string::npos) << log;
    EXPECT_NE(log.find("ビデオデバイスを作成できません\n", box), std::string::npos) << log;
}

} // namespace

/*
 * Drives the option menu one input frame at a time and checks the result, the queued sound, the
 * group volumes, the stored options, the display fields and the saved ini. The main fixture
 * installs its own sound manager and application as the globals and builds the menu on first use,
 * so a test sets options, flags or window fields first and drops the menu to have them read again.
 * With TSL_GOLDEN_DIR defined, a second fixture draws the opened menu over the sample data and
 * compares whole frames with stored pictures.
 */
#include "game/front/menu/option_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/keystate.h"
#include "game/core/app.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/core/sound.h"
#include "game/core/user_folder_test_support.h"
#include "platform/sys/profile.h"

namespace {

// One frame's input: a direction held for x / y frames and a button pressed this frame.
struct Key {
    // The sign gives the direction, negative being left or up, and the size the number of frames
    // held. The menu acts on 1 and ignores the 2 of kHeldRight.
    int16_t x;
    int16_t y;
    int32_t button; // -1 none
};
constexpr Key kUp{0, -1, -1};
constexpr Key kDown{0, 1, -1};
constexpr Key kLeft{-1, 0, -1};
constexpr Key kRight{1, 0, -1};
constexpr Key kHeldRight{2, 0, -1};
constexpr Key kOk{0, 0, 0};
constexpr Key kCancel{0, 0, 1};

QKeyState key_state(const Key& a_key)
{
    QKeyState keys{};
    keys.x = a_key.x;
    keys.y = a_key.y;
    // A counter of 1 marks a button as pressed in this very frame. The check keeps the -1 of a key
    // without a button from being used as an index.
    if (a_key.button >= 0)
        keys.counter[a_key.button] = 1;
    return keys;
}

// These follow the order in which the tslCOptionMenu constructor adds its rows and must change
// with it.
constexpr int32_t kMusicRow = 0;
constexpr int32_t kEffectsRow = 1;
constexpr int32_t kWindowRow = 2;
constexpr int32_t kSlashRow = 3;
constexpr int32_t kBackRow = 4;

// The menus' keys of "title.lua" but the volume bar.
constexpr const char* kTitleLua = "titlemenu_opentime = 10\ntitlemenu_closetime = 10\n"
                                  "titlemenu_showtime = 10\ntitlemenu_hidetime = 10\n"
                                  "titlemenu_rowheight = 32\ntitlemenu_cursor_off = {-24, 4}\n"
                                  "titlemenu_optval_xoff = 200\n";

// The option menu over a small "title.lua", a sound manager that records the queued sounds (no
// device), and an application object whose window fields the window-size row writes, in a fresh
// user folder for the ini.
class OptionMenuTest : public core_test::DataTreeOn<UserFolderTest> {
protected:
    // The settings are released and loaded again after the write so that the menu's origin comes
    // from this tree. The options are filled in before tslSound_ApplyVolumes, which gives the
    // groups their starting volumes from them.
    void SetUp() override
    {
        DataTreeOn::SetUp();
        write({core_test::loose("title.luabin", std::string(kTitleLua) + "titlemenu_volbar_rect = {0, 8, 150, 24}\n"),
               core_test::loose("settings.luabin", "TitleMenuOptionPos = {120, 100}\n")});
        tslSettings_Release();
        tslSettings_Load();
        tslGameFlags_Reset();
        m_sound.m_disabled = false;
        m_sound.m_music_volume = 200;
        m_sound.m_effects_volume = 255;
        g_sound = &m_sound;
        tslSound_ApplyVolumes();
        g_app = &m_app;
    }
    // The menu goes first, while the sound manager and application it was built on are still
    // installed. The globals are cleared because they point at members of this fixture.
    void TearDown() override
    {
        m_menu.reset();
        g_app = nullptr;
        g_sound = nullptr;
        tslSettings_Release();
        DataTreeOn::TearDown();
    }
    // Building on first use lets a test prepare the state that the rows read in their
    // constructors. After m_menu.reset() the next call builds fresh rows from whatever is stored
    // by then.
    tslCOptionMenu& menu()
    {
        if (!m_menu)
            m_menu = std::make_unique<tslCOptionMenu>();
        return *m_menu;
    }
    // One frame of input; the sounds it queued.
    int32_t press(const Key& a_key)
    {
        // Emptied before the input, so sound() tells what this frame queued and gives an empty
        // string for a silent one.
        m_sound.m_queue.clear();
        return tslCOptionMenu::HandleInput(menu(), key_state(a_key));
    }
    void put_cursor(int32_t a_row)
    {
        // A failed ASSERT leaves only this helper, so the calling test goes on with the cursor
        // where it was.
        ASSERT_TRUE(menu().select(a_row));
    }
    std::string sound() const
    {
        return m_sound.m_queue.empty() ? "" : *m_sound.m_queue.begin();
    }
    int32_t row_value(int32_t a_row)
    {
        // The cast is unchecked and holds for the music and effects rows alone; the window and
        // slash rows are other types and are cast where they are used.
        return static_cast<tslCVolumeMenuItem*>(menu().Row(a_row))->m_value;
    }

    tslSoundManager m_sound;
    tslCApp m_app;
    std::unique_ptr<tslCOptionMenu> m_menu;
};

// The option and the group are checked apart because they move at different times. Right from step
// 11 is heard as 12 * 17 = 204 and left as 10 * 17 = 170 while the option stays 200. OK stores 11
// * 17 = 187 but does not touch the group, which still plays at 200.
TEST_F(OptionMenuTest, OneFrameOfInputGivesItsResultSoundAndValues)
{
    // The music option is 200 (shown as step 11), the effects option 255, automatic slash on.
    struct Case {
        const char* name;
        int32_t row;
        Key key;
        int32_t result;
        const char* sound;
        int32_t cursor;
        int32_t music;       // the music option afterwards
        int32_t music_group; // group 0's volume afterwards
        int32_t effects_group;
    };
    const Case cases[] = {
        {"down", kMusicRow, kDown, 1, "@menu_cursor", kEffectsRow, 200, 200, 255},
        {"up wraps", kMusicRow, kUp, 1, "@menu_cursor", kBackRow, 200, 200, 255},
        {"down wraps", kBackRow, kDown, 1, "@menu_cursor", kMusicRow, 200, 200, 255},
        {"right previews", kMusicRow, kRight, 1, "@menu_cursor", kMusicRow, 200, 204, 255},
        {"left previews", kMusicRow, kLeft, 1, "@menu_cursor", kMusicRow, 200, 170, 255},
        {"effects at the top stay", kEffectsRow, kRight, 1, "@menu_cursor", kEffectsRow, 200, 200, 255},
        {"effects down", kEffectsRow, kLeft, 1, "@menu_cursor", kEffectsRow, 200, 200, 238},
        {"right on back", kBackRow, kRight, 1, "@menu_cursor", kBackRow, 200, 200, 255},
        {"left on back", kBackRow, kLeft, 1, "@menu_cursor", kBackRow, 200, 200, 255},
        {"OK on a value row stays open", kMusicRow, kOk, 0, "@menu_ok", kMusicRow, 187, 200, 255},
        {"OK on back closes", kBackRow, kOk, 2, "@menu_ok", kBackRow, 187, 200, 255},
        {"cancel", kEffectsRow, kCancel, 3, "@menu_cancel", kEffectsRow, 200, 200, 255},
        {"a held direction repeats nothing", kMusicRow, kHeldRight, 0, "", kMusicRow, 200, 200, 255},
    };
    tslGameFlags[7] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new menu and a music option of 200, since an OK case leaves 187
        // behind. The effects option and flag 7 need no reset: OK writes back the 255 and the 1
        // they already hold.
        m_menu.reset();
        m_sound.m_music_volume = 200;
        tslSound_ApplyVolumes();
        put_cursor(c.row);
        EXPECT_EQ(press(c.key), c.result);
        EXPECT_EQ(sound(), c.sound);
        EXPECT_EQ(menu().m_cursor, c.cursor);
        EXPECT_EQ(m_sound.m_music_volume, c.music);
        EXPECT_EQ(tslSound_GetGroupVolume(0), c.music_group);
        EXPECT_EQ(tslSound_GetGroupVolume(1), c.effects_group);
        EXPECT_EQ(m_sound.m_effects_volume, 255);
        EXPECT_EQ(tslGameFlags[7], 1);
    }
}

// The option is set to 0 before the menu exists, so the row starts at step 0. Fifteen presses
// reach 255 and the sixteenth shows the clamp; sixteen presses back do the same at the silent end.
TEST_F(OptionMenuTest, VolumesStepBy17BetweenSilenceAndFull)
{
    m_sound.m_music_volume = 0;
    tslSound_ApplyVolumes();
    std::vector<int32_t> heard;
    for (int i = 0; i < 16; ++i) {
        press(kRight);
        heard.push_back(tslSound_GetGroupVolume(0));
    }
    EXPECT_EQ(heard, (std::vector<int32_t>{17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255, 255}));
    EXPECT_EQ(row_value(kMusicRow), 15);
    for (int i = 0; i < 16; ++i)
        press(kLeft);
    EXPECT_EQ(row_value(kMusicRow), 0);
    EXPECT_EQ(tslSound_GetGroupVolume(0), 0);
}

// OK on a value row is a new point of return: cancel goes back to the 204 stored there and not to
// the 200 the menu opened with. The effects row, stepped down only after that OK, returns to 255.
TEST_F(OptionMenuTest, ALaterCancelRestoresOnlyWhatChangedAfterAnOK)
{
    EXPECT_EQ(row_value(kMusicRow), 11);
    press(kRight);                     // music 12, heard 204
    EXPECT_EQ(press(kOk), 0);          // kept: option 204
    EXPECT_EQ(m_sound.m_music_volume, 204);
    press(kRight);
    press(kRight);                     // music 14, heard 238
    press(kDown);
    press(kLeft);                      // effects 14, heard 238
    EXPECT_EQ(tslSound_GetGroupVolume(0), 238);
    // Other groups carrying a stray volume are reset from the options too.
    for (int32_t group : {2, 3, 4, 5})
        tslSound_SetGroupVolume(group, 9);

    EXPECT_EQ(press(kCancel), 3);
    EXPECT_EQ(m_sound.m_music_volume, 204);
    EXPECT_EQ(m_sound.m_effects_volume, 255);
    // Groups 0 and 5 follow the music option, groups 1 to 4 the effects option.
    const std::vector<int32_t> expected{204, 255, 255, 255, 255, 204};
    for (int32_t group = 0; group < tslSound_GroupCount; ++group)
        EXPECT_EQ(tslSound_GetGroupVolume(group), expected[group]) << "group " << group;
}

// Sound is disabled before the menu is built, so both rows start at 0 whatever the options hold.
// The press moves the music row to step 1, and OK would store 17 if Apply did not check for sound.
TEST_F(OptionMenuTest, WithSoundOffTheVolumesShowSilenceAndKeepTheOptions)
{
    m_sound.m_disabled = true;
    EXPECT_EQ(row_value(kMusicRow), 0);
    EXPECT_EQ(row_value(kEffectsRow), 0);
    press(kRight);
    put_cursor(kBackRow);
    press(kOk);
    EXPECT_EQ(m_sound.m_music_volume, 200);
    EXPECT_EQ(m_sound.m_effects_volume, 255);
}

// The row starts on choice 0, a plain window. The windowed choices set m_doublesize and the
// full-screen ones leave it alone: choice 3 is reached once with it true, coming from choice 1 by
// way of 2, and once with it false, coming from choice 0. m_pickmode is expected to be the
// opposite of m_keepaspect at every step.
TEST_F(OptionMenuTest, EachWindowChoiceSetsTheApplicationAndItsRequest)
{
    // From a plain window with the full screen stretched, stepping through every choice.
    m_app.m_windowed = true;
    m_app.m_doublesize = false;
    m_app.m_keepaspect = false;
    m_app.m_pickmode = true;
    put_cursor(kWindowRow);
    struct Step {
        Key key;
        int32_t choice;
        bool windowed;
        bool doubled;
        bool keep_aspect;
        int32_t request;
    };
    const Step steps[] = {
        {kRight, 1, true, true, false, 3},  {kRight, 2, false, true, true, 2}, {kRight, 3, false, true, false, 2},
        {kRight, 0, true, false, false, 3}, {kLeft, 3, false, false, false, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.choice);
        // Cleared before each press because neighbouring steps can expect the same request, as
        // choices 2 and 3 do; a left-over 2 would hide a press that asked for nothing.
        m_app.m_moderequest = 0;
        EXPECT_EQ(press(s.key), 1);
        EXPECT_EQ(static_cast<CWindowSizeMenuItem*>(menu().Row(kWindowRow))->m_value, s.choice);
        EXPECT_EQ(m_app.m_windowed, s.windowed);
        EXPECT_EQ(m_app.m_doublesize, s.doubled);
        EXPECT_EQ(m_app.m_keepaspect, s.keep_aspect);
        EXPECT_EQ(m_app.m_pickmode, !s.keep_aspect);
        EXPECT_EQ(m_app.m_moderequest, s.request);
    }
}

// A new menu reads its choice from the application, so finding the same choice after a cancel
// shows that cancelling does not take it back. Right wraps through all four choices, so the loop
// needs at most three presses.
TEST_F(OptionMenuTest, TheWindowRowOpensOnTheChoiceLastMadeEvenAfterCancel)
{
    for (int32_t choice = 0; choice < 4; ++choice) {
        SCOPED_TRACE(choice);
        m_menu.reset();
        put_cursor(kWindowRow);
        while (static_cast<CWindowSizeMenuItem*>(menu().Row(kWindowRow))->m_value != choice)
            press(kRight);
        EXPECT_EQ(press(kCancel), 3);
        m_menu.reset();
        EXPECT_EQ(static_cast<CWindowSizeMenuItem*>(menu().Row(kWindowRow))->m_value, choice);
    }
}

// Follows the row and the flag apart: a toggle changes the row alone, OK on the slash row copies
// it to the flag, and a toggle before cancel is lost. The menu is rebuilt after the cancel so that
// the row reads the flag again. The last part stores 0 through the back row, whose OK applies
// every row before closing.
TEST_F(OptionMenuTest, AutoSlashIsStoredInFlag7OnOK)
{
    tslGameFlags[7] = 0;
    put_cursor(kSlashRow);
    press(kRight);
    EXPECT_TRUE(static_cast<CBoolMenuItem*>(menu().Row(kSlashRow))->m_value);
    EXPECT_EQ(tslGameFlags[7], 0);
    EXPECT_EQ(press(kOk), 0);
    EXPECT_EQ(tslGameFlags[7], 1);
    press(kLeft);
    EXPECT_EQ(press(kCancel), 3);
    EXPECT_EQ(tslGameFlags[7], 1);
    m_menu.reset();
    put_cursor(kSlashRow);
    EXPECT_TRUE(static_cast<CBoolMenuItem*>(menu().Row(kSlashRow))->m_value);
    press(kLeft);
    put_cursor(kBackRow);
    EXPECT_EQ(press(kOk), 2);
    EXPECT_EQ(tslGameFlags[7], 0);
}

// Up from the music row wraps to the back row, so the first case closes without touching a volume
// and still saves 187. In the second the step to 12 comes first, giving 204. Cancel saves the
// option as it was, although 204 was heard before it.
TEST_F(OptionMenuTest, TheOwnerClosingTheMenuSavesTheVolumeSteps)
{
    // The title's way of ending the menu: close it on 2 or 3 and save the ini.
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int32_t saved;
    };
    const std::vector<Case> cases = {
        {"OK keeps the step below a stored 200", {kUp, kOk}, 187},
        {"OK after a step up", {kRight, kUp, kOk}, 204},
        {"cancel keeps the stored value", {kRight, kCancel}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_menu.reset();
        m_sound.m_music_volume = 200;
        tslSound_ApplyVolumes();
        int32_t result = 0;
        for (const Key& key : c.keys) {
            result = press(key);
            if (result == 2 || result == 3) {
                menu().Close();
                m_app.SaveIni();
            }
        }
        EXPECT_NE(result, 0);
        // The default of -1 is no possible volume, so a key missing from the ini fails the
        // comparison.
        EXPECT_EQ(plat::get_profile_int("Sound", "SoundBGMVolume", -1, user_path(tslApp_IniName)), c.saved);
    }
}

// Input gives 0 while no menu is set, and constructing one does not change that: whoever shows the
// menu has to set the pointer.
TEST_F(OptionMenuTest, ThePauseInputWorksOnThePauseScreensMenu)
{
    EXPECT_EQ(tslCOptionMenuInPause::HandleInput(key_state(kDown)), 0);
    tslCOptionMenuInPause paused;
    EXPECT_EQ(paused.m_subject, -1);
    EXPECT_FLOAT_EQ(paused.m_x, 180.0f);
    EXPECT_FLOAT_EQ(paused.m_y, 190.0f);
    tslPause_OptionMenu = &paused;
    EXPECT_EQ(tslCOptionMenuInPause::HandleInput(key_state(kDown)), 1);
    EXPECT_EQ(paused.m_cursor, kEffectsRow);
    // Cleared before the local menu is destroyed, or the global would be left pointing at it for
    // later tests.
    tslPause_OptionMenu = nullptr;
}

TEST_F(OptionMenuTest, TheTitleMenuStandsAtItsSettingUnderTheOptionsHeading)
{
    EXPECT_EQ(menu().m_subject, 2);
    EXPECT_FLOAT_EQ(menu().m_x, 120.0f);
    EXPECT_FLOAT_EQ(menu().m_y, 100.0f);
    EXPECT_EQ(menu().m_cursor, kMusicRow);
    EXPECT_EQ(menu().m_back, kBackRow);
    const auto* music = static_cast<tslCVolumeMenuItem*>(menu().Row(kMusicRow));
    EXPECT_EQ(music->m_valueXOff, 200);
    EXPECT_EQ(std::vector<int32_t>(music->m_bar, music->m_bar + 4), (std::vector<int32_t>{0, 8, 150, 24}));
}

// The cache is cleared so that the rewritten "title.lua" is read. The watch has to exist before
// the first menu() call, because the report is made while the volume rows are constructed.
TEST_F(OptionMenuTest, AMissingVolumeBarIsReportedAndReadAsZeros)
{
    write({core_test::loose("title.luabin", kTitleLua)});
    tslData_ClearLuabinCache();
    core_test::ReportWatch reports;
    const auto* music = static_cast<tslCVolumeMenuItem*>(menu().Row(kMusicRow));
    EXPECT_EQ(std::vector<int32_t>(music->m_bar, music->m_bar + 4), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(reports.last(), "qis17: [title.lua] 'titlemenu_volbar_rect'\n");
}

} // namespace

#ifdef TSL_GOLDEN_DIR
namespace {

// The title's option menu on the sample data, opened and settled, drawn on black.
class OptionMenuGolden : public gfx_test::VideoFixture {
protected:
    // Effects at 136 is step 8 (136 * 15 / 255), so the pictures hold a partly filled bar beside
    // the full music bar. The windowed, undoubled application puts the window row on choice 0.
    void SetUp() override
    {
        VideoFixture::SetUp();
        qerr_flags = 0;
        core_test::MountSampleData();
        tslSettings_Load();
        tslGameFlags_Reset();
        tslGameFlags[7] = 1;
        qvideo_set_screen(640, 480);
        m_sound.m_disabled = false;
        m_sound.m_music_volume = 255;
        m_sound.m_effects_volume = 136;
        g_sound = &m_sound;
        tslSound_ApplyVolumes();
        m_app.m_windowed = true;
        m_app.m_doublesize = false;
        g_app = &m_app;
    }
    void TearDown() override
    {
        g_app = nullptr;
        g_sound = nullptr;
        tslEdgeRes_Clear();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        VideoFixture::TearDown();
    }
    // Opens the menu and steps it until every row has slid in.
    static void open(tslCOptionMenu& a_menu)
    {
        // The menu and its rows are stepped separately, so both have to run in each of the 120
        // frames for the opening to finish.
        a_menu.Open();
        for (int i = 0; i < 120; ++i) {
            a_menu.Step();
            for (qui::MenuItem* row : a_menu.m_items)
                row->step();
        }
    }
    // The target is blackened before the scene opens, so nothing of an earlier frame shows
    // through. The rows are drawn between draw and draw_end, which the menu needs as a pair around
    // them.
    void expect_frame(tslCOptionMenu& a_menu, const char* a_golden)
    {
        fill(0xFF000000);
        qvideo_open_scene(g_qvideo);
        a_menu.draw();
        for (qui::MenuItem* row : a_menu.m_items)
            row->draw();
        a_menu.draw_end();
        qvideo_close_scene(g_qvideo);
        gfx_test::expect_golden(target(), a_golden);
    }

    tslSoundManager m_sound;
    tslCApp m_app;
};

TEST_F(OptionMenuGolden, OpenOnTheSampleData)
{
    tslCOptionMenu menu;
    open(menu);
    expect_frame(menu, "option_menu_open.png");
}

// Two steps down from 15 leave the music row at 13, heard as 221, with the bar filled to 13 / 15
// of its width.
TEST_F(OptionMenuGolden, AfterTwoVolumeSteps)
{
    tslCOptionMenu menu;
    open(menu);
    tslCOptionMenu::HandleInput(menu, key_state(kLeft));
    tslCOptionMenu::HandleInput(menu, key_state(kLeft));
    expect_frame(menu, "option_menu_two_steps.png");
}

// The choice is set before the menu is built because the window row reads it in its constructor.
// Choice 2 has two labels, so the picture also covers the second one drawn 98 pixels after the
// first.
TEST_F(OptionMenuGolden, OnFullScreenKeepingTheAspect)
{
    m_app.SetDisplayChoice(2);
    tslCOptionMenu menu;
    open(menu);
    ASSERT_TRUE(menu.select(kWindowRow));
    expect_frame(menu, "option_menu_full_screen_keep_aspect.png");
}

} // namespace
#endif

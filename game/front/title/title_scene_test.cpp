// The title scene's frame on a fixture "title.lua" over the sample data: what Start sets up, the
// step's common head and tail (the music, the particle layer, update group 0), the display change
// and End, and the drawn title picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/tex.h"
#include "engine/script/lua_binding.h"
#include "game/core/chara_manager.h"
#include "game/core/core_test_support.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/core/snapshot.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/core/stage_sequence.h"
#include "game/front/menu/root_menu.h"
#include "game/front/title/title.h"
#include "game/front/title/title_objects.h"
#include "game/hud/items/mana_particle.h"
#include "game/stage/stage.h"
#include "platform/audio/audio.h"
#include "tools/datakit/wave_writer.h"

namespace {

// The title keys the scene's frame reads; the rest of the title comes from the sample data.
const std::string kTitleKeys = R"(
TITLE_LOGO_YOFF = -25
TT_BGM = 0
TT_MANA = 3
)";

class TitleScene : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        // The fixture tree first: its files stand in for the sample's.
        qfs_add_path(TSL_SAMPLE_DIR);
        qfs_add_path(TSL_SAMPLE_DIR "/data_t.dat");
        g_charaManager = &m_manager;
        m_savedTitle = tslParams_Title;
        tslSettings_Load();
        tslDraw_SetScreenTransform();
    }
    void TearDown() override
    {
        if (m_title.m_script)
            m_title.End();
        m_manager.Clear();
        g_charaManager = nullptr;
        g_sound = nullptr;
        tslStage_SetSequence(nullptr);
        tslParams_Title = m_savedTitle;
        tslSettings_Release();
        tslEdgeRes_Clear();
        core_test::DataTreeVideoTest::TearDown();
    }
    // Starts the title on a "title.lua" of the given text (the sample's when empty).
    void Start(const std::string& a_title_lua = kTitleKeys + "autoclose_timelen_sec = 10\n")
    {
        if (!a_title_lua.empty())
            write({core_test::loose("title.luabin", a_title_lua)});
        tslData_ClearLuabinCache();
        m_title.Start();
    }
    void Steps(int a_count)
    {
        for (int i = 0; i < a_count; ++i)
            ASSERT_EQ(m_title.Step(), &m_title);
    }

    tslCharaManager m_manager;
    tslParamsTitle m_savedTitle;
    tslCTitle m_title;
};

TEST_F(TitleScene, ConstructionRewindsTheStageSequence)
{
    tslStageSequence sequence;
    sequence.m_cursor = 4;
    tslStage_SetSequence(&sequence);
    tslCTitle title;
    EXPECT_EQ(sequence.m_cursor, 0);
}

TEST_F(TitleScene, StartQueuesTheLogoClosesTheBandAndSetsTheIdleTimes)
{
    struct Case {
        const char* line; // the autoclose line of "title.lua"
        int32_t idle, subMenuIdle;
        const char* report; // the last report of Start, "" for none
    };
    for (const Case& c : {Case{"autoclose_timelen_sec = 10", 600, 2400, ""},
                          Case{"autoclose_timelen_sec = 0", 0, 1800, ""},
                          // In frames, held to what an int holds.
                          Case{"autoclose_timelen_sec = 2147483647", INT32_MAX, INT32_MAX, ""},
                          Case{"autoclose_timelen_sec = -2147483648", INT32_MIN, INT32_MIN, ""},
                          Case{"autoclose_timelen_sec = 35791394", 2147483640, INT32_MAX, ""},
                          // Missing, it would read 0 and the demo would start the moment the menu
                          // opened: reported, it waits 30 seconds.
                          Case{"", 1800, 3600, "qis10: [title.lua] 'autoclose_timelen_sec'\n"}}) {
        core_test::ReportWatch reports;
        Start(kTitleKeys + c.line + "\n");
        EXPECT_EQ(m_title.m_idleTime, c.idle) << c.line;
        EXPECT_EQ(m_title.m_subMenuIdleTime, c.subMenuIdle) << c.line;
        if (*c.report)
            EXPECT_EQ(reports.last(), c.report);
        else
            EXPECT_EQ(reports.last().find("autoclose"), std::string::npos) << reports.last();

        EXPECT_TRUE(tslSnapshot_NoLogo);
        ASSERT_NE(g_titleSlots.logo, nullptr);
        EXPECT_EQ(g_titleSlots.logo->m_offset.m_current, -25);
        EXPECT_EQ(m_manager.m_pending, std::vector<tslCChara*>{g_titleSlots.logo});
        for (const QTweenI* band : {&m_title.m_bandTop, &m_title.m_bandBottom}) {
            EXPECT_EQ(band->m_current, 300);
            EXPECT_EQ(band->m_frames_left, -1);
        }
        ASSERT_NE(m_title.m_particles, nullptr);
        EXPECT_EQ(m_title.m_particles->m_count, 84);
        EXPECT_EQ(m_title.m_particles->m_kind, 2);
        EXPECT_EQ(m_title.m_particles->m_fade.m_current, 255);
        // The title animation: its header field after the origin cleared, every page additive.
        ASSERT_NE(g_titleAnime, nullptr);
        EXPECT_EQ(g_titleAnime->m_facing, 0);
        for (const QAniPage* page : g_titleAnime->m_pages)
            EXPECT_EQ(page->m_blend, 3);
        m_title.End();
    }
}

TEST_F(TitleScene, TheTitleMusicStartsOnceAtItsFrame)
{
    write({core_test::packed("sound.luabin",
                             R"(BGMTable = { { Tag = "Title", File = "bgm/title.wav", Offset = 0, LoopStart = 0,
                                              LoopEnd = 0, LoopCount = -1 } })"),
           {"bgm/title.wav", datakit::wave_file(1, 22050, 16, std::vector<uint8_t>(4410, 0)), false}});
    sound_test::CapturedSoundManager on;
    tslSoundManager& sound = on.manager;

    struct Case {
        int32_t at;       // TT_BGM
        int32_t startsAt; // the step that starts it (0 the first)
    };
    for (const Case& c : {Case{0, 0}, Case{2, 2}}) {
        Start("TT_BGM = " + std::to_string(c.at) + "\nTT_MANA = 100\nautoclose_timelen_sec = 10\n");
        for (int32_t step = 0; step <= c.startsAt; ++step) {
            EXPECT_TRUE(sound.m_music.empty()) << c.at << " step " << step;
            Steps(1);
        }
        EXPECT_EQ(sound.m_music, "bgm/title.wav") << c.at;
        EXPECT_TRUE(m_title.m_bgmStarted);
        // Another tune takes over; the clock passing the frame again (the intro restarts it)
        // does not bring the title music back.
        sound.m_music.clear();
        m_title.m_frame = c.at;
        Steps(1);
        EXPECT_TRUE(sound.m_music.empty()) << c.at;
        m_title.End();
    }
}

TEST_F(TitleScene, TheParticleLayerWaitsForItsFrameAndStartsHiddenAfterAnEarlyOk)
{
    for (bool ok : {false, true}) {
        Start();
        m_title.m_menuOpen = ok;
        Steps(3); // frames 0..2, before TT_MANA
        EXPECT_TRUE(m_title.m_particles->m_particles.empty()) << ok;
        EXPECT_EQ(m_title.m_particles->m_fade.m_current, 255) << ok;
        Steps(1); // frame 3
        EXPECT_EQ(m_title.m_particles->m_particles.size(), 84u) << ok;
        EXPECT_EQ(m_title.m_particles->m_fade.m_current, ok ? 0 : 255) << ok;
        EXPECT_EQ(m_title.m_particles->m_fade.m_frames_left, -1) << ok;
        m_title.End();
    }
}

// A title character that counts its steps.
class Counter : public tslCChara {
public:
    Counter() { tslTitle_InitChara(this, 3); }
    void Step() override { ++steps; }
    int32_t steps = 0;
};

TEST_F(TitleScene, TheTailStepsAndMovesUpdateGroupZeroAndLetsQueuedCharactersJoin)
{
    Start();
    auto* counter = new Counter;
    counter->addref();
    counter->m_vel = {2.0f, -1.0f};
    m_manager.Add(counter);
    Steps(1); // joins at the end of the step
    EXPECT_EQ(counter->steps, 0);
    EXPECT_EQ(m_title.m_frame, 1);
    Steps(2);
    EXPECT_EQ(counter->steps, 2);
    EXPECT_FLOAT_EQ(counter->m_pos.x, 4.0f);
    EXPECT_FLOAT_EQ(counter->m_pos.y, -2.0f);
    EXPECT_EQ(m_title.m_frame, 3);
    // Killed, it leaves the lists at the end of the step and is not stepped again.
    counter->m_flags |= TSL_CHARA_KILLED;
    Steps(2);
    EXPECT_EQ(counter->steps, 3);
    counter->release();
}

TEST_F(TitleScene, ADisplayChangeRebuildsOnlyTheRenderTarget)
{
    Start();
    Steps(4);
    qvideo_open_scene(g_qvideo);
    m_title.Draw();
    qvideo_close_scene(g_qvideo);
    ASSERT_NE(g_titleSlots.target, nullptr);
    const tslTitleSlots slots = g_titleSlots;
    QLua* script = m_title.m_script;
    tslManaParticleLayer* particles = m_title.m_particles;
    const std::vector<CStageManaParticle*> particleList = particles->m_particles;
    QAni* anime = g_titleAnime;
    const int32_t frame = m_title.m_frame;

    m_title.OnDisplayChange();
    EXPECT_EQ(g_titleSlots.target, nullptr);
    EXPECT_EQ(g_titleSlots.logo, slots.logo);
    EXPECT_EQ(m_title.m_script, script);
    EXPECT_EQ(m_title.m_particles, particles);
    EXPECT_EQ(particles->m_particles, particleList);
    EXPECT_EQ(g_titleAnime, anime);
    EXPECT_EQ(m_title.m_frame, frame);

    qvideo_open_scene(g_qvideo);
    m_title.Draw();
    qvideo_close_scene(g_qvideo);
    EXPECT_NE(g_titleSlots.target, nullptr);
}

// A menu row that counts its draws.
class CountedRow : public qui::MenuItem {
public:
    void draw() override { ++draws; }
    int32_t draws = 0;
};

// Every draw of the title draws the rows of the open menu that are shown, and only those.
TEST_F(TitleScene, TheDrawShowsTheMenusShownRows)
{
    Start();
    m_title.m_rootMenu = new tslCTitleRootMenu;
    auto* shown = new CountedRow;
    auto* hidden = new CountedRow;
    hidden->m_visible = false;
    m_title.m_rootMenu->add(shown);
    m_title.m_rootMenu->add(hidden);
    for (int i = 0; i < 2; ++i) {
        qvideo_open_scene(g_qvideo);
        m_title.Draw();
        qvideo_close_scene(g_qvideo);
    }
    EXPECT_EQ(shown->draws, 2);
    EXPECT_EQ(hidden->draws, 0);
}

TEST_F(TitleScene, EndReleasesEverythingTheTitleHolds)
{
    Start();
    m_title.m_rootMenu = new tslCTitleRootMenu;
    g_titleSlots.nao = new tslCTitleNao(320.0f, 240.0f, m_title.m_script);
    m_manager.Add(g_titleSlots.nao);
    Steps(4);
    qvideo_open_scene(g_qvideo);
    m_title.Draw();
    qvideo_close_scene(g_qvideo);

    m_title.End();
    EXPECT_FALSE(tslSnapshot_NoLogo);
    EXPECT_TRUE(m_manager.m_active.empty());
    EXPECT_TRUE(m_manager.m_pending.empty());
    EXPECT_EQ(m_title.m_rootMenu, nullptr);
    EXPECT_EQ(m_title.m_script, nullptr);
    EXPECT_EQ(m_title.m_particles, nullptr);
    EXPECT_EQ(g_titleAnime, nullptr);
    EXPECT_EQ(g_titleSlots.target, nullptr);
    // Whatever End missed, the sanitizer's leak check reports when the test program ends.
}

#ifdef TSL_GOLDEN_DIR
// The picture on the sample's "title.lua": the heroine slid in (drawn through the render target
// with the maximum blend, her silhouette over her) and the dark band across her.
TEST_F(TitleScene, TheTitlePictureOnTheSampleData)
{
    Start("");
    m_title.m_particles->m_count = 0; // the particles' places are random
    g_titleSlots.nao = new tslCTitleNao(320.0f, 240.0f, m_title.m_script);
    g_titleSlots.nao->m_silhouetteAlpha.start(96, 1);
    m_manager.Add(g_titleSlots.nao);
    m_title.m_bandTop.start(330, 1);
    m_title.m_bandBottom.start(410, 1);
    // The state machine waits in the root menu's state (no menu here, nor the opening logo).
    m_title.m_state = 14;
    m_title.m_idleCountdown = 1000;
    Steps(60);
    fill(0xFF000000);
    qvideo_open_scene(g_qvideo);
    qvideo_set_screen(640, 480);
    m_title.Draw();
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "title_scene_picture.png");
}
#endif

} // namespace

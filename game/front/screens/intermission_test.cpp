// The intermission scene on the sample data's message script, fonts and "intermission0.txt", with
// a folder of its own in front for texts that only a test needs.
#include "game/front/screens/intermission.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/gfx/gfx_test_support.h"
#include "engine/input/input.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/sample_test_support.h"
#include "game/core/save_store.h"
#include "game/core/stage_sequence.h"
#include "game/core/user_dir.h"
#include "game/hud/message/message.h"
#include "game/hud/message/message_log.h"
#include "game/stage/holds.h"
#include "game/stage/stage.h"
#include "platform/sys/files.h"
#include "platform/sys/keys.h"

namespace {

namespace fs = std::filesystem;

constexpr int kF9 = plat::VK_F1 + 8;

class Intermission : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        qerr_flags = 0;
        char pattern[] = "/tmp/tsl-intermission-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::create_directories(m_dir / "data");
        fs::create_directories(m_dir / "user");
        qfs_clear_paths();
        qfs_add_path((m_dir / "data").string().c_str());
        qfs_add_path(TSL_SAMPLE_DIR);
        qfs_add_path(TSL_SAMPLE_DIR "/data_t.dat");
        plat::set_documents_folder_override((m_dir / "user").string());
        tslUserDir_Create();
        tslGameFlags_Reset();
        g_keystate = QKeyState{};
        g_keyboard = &m_keyboard;
        UseSequence(R"(<scene id="100"/><scene id="105"/><scene id="101"/>)");
    }
    void TearDown() override
    {
        m_scene.reset();
        g_keyboard = nullptr;
        g_keystate = QKeyState{};
        tslStage_SetSequence(nullptr);
        tslStageHolds_Reset();
        tslMessageLog_Clear();
        plat::set_documents_folder_override("");
        tslData_ClearLuabinCache();
        tslEdgeRes_Clear();
        qfs_clear_paths();
        fs::remove_all(m_dir);
        VideoFixture::TearDown();
    }

    void UseSequence(const char* a_scenes)
    {
        const std::string text = std::string("<?xml version=\"1.0\"?><stageseq><seq>") + a_scenes + "</seq></stageseq>";
        QMemoryStream* stream = QMemoryStream::create_from_buffer(tslStageSeq_FileName, text.c_str(),
                                                                  static_cast<int32_t>(text.size()));
        m_sequence.m_doc = qxml_parse_stream(stream);
        stream->release();
        m_sequence.m_cursor = 0;
        tslStage_SetSequence(&m_sequence);
    }

    // The scene for the sequence's cursor, started.
    tslCIntermission* Begin(int32_t a_cursor)
    {
        m_sequence.m_cursor = a_cursor;
        m_scene.reset(dynamic_cast<tslCIntermission*>(tslScene_CreateNext(&m_sequence)));
        if (m_scene)
            m_scene->Start();
        return m_scene.get();
    }

    // One frame with the given hold counts of button 0 and of button 7 as a pad reports it.
    tslCScene* Step(int16_t a_ok = 0, int16_t a_pad7 = 0)
    {
        g_keystate.counter[0] = a_ok;
        g_keystate.counter[7] = a_pad7;
        return m_scene->Step();
    }

    void WriteText(const char* a_name, const std::string& a_bytes)
    {
        std::ofstream(m_dir / "data" / a_name, std::ios::binary) << a_bytes;
    }

    fs::path m_dir;
    QKeyboard m_keyboard;
    tslStageSequence m_sequence;
    std::unique_ptr<tslCIntermission> m_scene;
};

TEST_F(Intermission, TheTextIsNumberedByTheSceneIdLessOneHundred)
{
    UseSequence(R"(<scene id="100"/><scene id="199"/>)");
    const struct {
        int32_t cursor;
        const char* file;
    } cases[] = {{0, "intermission0.txt"}, {1, "intermission99.txt"}};
    for (const auto& c : cases) {
        m_sequence.m_cursor = c.cursor;
        std::unique_ptr<tslCScene> scene(tslScene_CreateNext(&m_sequence));
        auto* intermission = dynamic_cast<tslCIntermission*>(scene.get());
        ASSERT_NE(intermission, nullptr) << c.file;
        EXPECT_EQ(intermission->m_file, c.file);
    }
}

// The text opens on the first step with the hurry and skip flags, which the window keeps only for
// a text read before.
TEST_F(Intermission, AReadTextCanBeHurriedAndSkipped)
{
    for (const bool read : {false, true}) {
        SCOPED_TRACE(read ? "read before" : "first reading");
        tslSaveStore_Set("intermission0.txt", read ? 1 : 0);
        tslCIntermission* scene = Begin(0);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->m_frame, -1);
        EXPECT_EQ(Step(), scene);
        EXPECT_EQ(scene->m_state, 1);
        EXPECT_EQ(scene->m_frame, 0);
        ASSERT_NE(scene->m_host->window, nullptr);
        EXPECT_EQ(scene->m_host->window->hurry, read);
        EXPECT_EQ(scene->m_host->window->compact, read);
        m_scene->End();
    }
}

// From the second step on, button 7 is the F9 key's hold count (its low 16 bits): a pad's
// button 7 is overwritten.
TEST_F(Intermission, ButtonSevenFollowsTheF9KeyOnly)
{
    const struct {
        int32_t f9;
        int16_t pad7;
        int16_t want;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0x10003, 0, 3}, {0, 1, 0}, {0, 40, 0}, {2, 9, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("F9 " + std::to_string(c.f9) + ", pad " + std::to_string(c.pad7));
        tslCIntermission* scene = Begin(0);
        m_keyboard.m_counter[kF9] = c.f9;
        Step(0, 9); // the opening step leaves the key state alone
        EXPECT_EQ(g_keystate.counter[7], 9);
        ASSERT_EQ(Step(0, c.pad7), scene);
        EXPECT_EQ(g_keystate.counter[7], c.want);
        m_scene->End();
    }
}

// The frame the window closes on still returns the scene, which shows nothing more; the next
// frame advances the cursor and hands over the scene of the next entry. An empty text closes by
// itself within a few frames; a text read before closes as soon as F9 is pushed.
TEST_F(Intermission, TheSceneLeavesTheFrameAfterTheWindowHasClosed)
{
    WriteText("intermission5.txt", "");
    const struct {
        const char* name;
        int32_t cursor;
        bool read;
        int32_t closed; // the frame the window is gone after
    } cases[] = {{"an empty text", 1, false, 6}, {"a read text skipped with F9", 0, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tslSaveStore_Set("intermission0.txt", c.read ? 1 : 0);
        tslCIntermission* scene = Begin(c.cursor);
        ASSERT_NE(scene, nullptr);
        while (scene->m_frame < 200 && (scene->m_frame < 0 || scene->m_host->window)) {
            m_keyboard.m_counter[kF9] = c.read && scene->m_frame == 0 ? 1 : 0;
            ASSERT_EQ(Step(), scene);
        }
        EXPECT_EQ(scene->m_frame, c.closed);
        EXPECT_EQ(m_sequence.m_cursor, c.cursor);
        std::unique_ptr<tslCScene> next(Step());
        ASSERT_NE(next.get(), scene);
        EXPECT_EQ(scene->m_frame, c.closed + 1);
        EXPECT_EQ(m_sequence.m_cursor, c.cursor + 1);
        auto* following = dynamic_cast<tslCIntermission*>(next.get());
        ASSERT_NE(following, nullptr);
        EXPECT_EQ(following->m_file, c.read ? "intermission5.txt" : "intermission1.txt");
        m_scene->End();
    }
}

// The sample text played with button 0 to its end: the pages go into the log, the scene goes on
// once the window has closed, and its end empties the log.
TEST_F(Intermission, PlayedThroughWithButtonZeroThenTheLogIsEmptied)
{
    tslCIntermission* scene = Begin(0);
    tslCScene* next = scene;
    int32_t frame = 0;
    for (; frame < 3000 && next == scene; ++frame)
        next = Step(frame % 8 == 0 ? 1 : 0);
    std::unique_ptr<tslCScene> owned(next);
    ASSERT_NE(next, scene);
    EXPECT_EQ(m_sequence.m_cursor, 1);
    EXPECT_EQ(tslSaveStore_Get("intermission0.txt"), 1);
    EXPECT_FALSE(tslMessageLog.empty());
    m_scene->End();
    EXPECT_TRUE(tslMessageLog.empty());
    EXPECT_EQ(m_scene->m_host, nullptr);
}

// Black over whatever the target held, and the window's typed text on it.
TEST_F(Intermission, DrawsTheWindowOnBlack)
{
    tslCIntermission* scene = Begin(0);
    for (int32_t frame = 0; frame < 90; ++frame)
        Step();
    ASSERT_NE(scene->m_host->window, nullptr);
    g_qvideo->clear(0xFF405060);
    qvideo_open_scene(g_qvideo);
    scene->Draw();
    qvideo_close_scene(g_qvideo);
    EXPECT_EQ(pixel(2, 2), 0xFF000000u);
    int32_t lit = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            lit += (pixel(x, y) & 0xFFFFFF) > 0x404040 ? 1 : 0;
    EXPECT_GT(lit, 100);
}

TEST_F(Intermission, AMissingTextEndsTheProgram)
{
    EXPECT_EXIT(
        {
            // The process ends at once, leaving what the scene and the caches hold.
            tslData_SetExitHandler([](int32_t a_code) { _exit(a_code); });
            tslCIntermission scene("intermission99.txt");
            scene.Start();
            scene.Step();
        },
        ::testing::ExitedWithCode(tslData_MissingFileExitCode), "");
}

} // namespace

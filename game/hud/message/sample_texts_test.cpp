// The sample data set's conversations (build/sample) played through the real window: every text
// of sample/text is in the data as code page 932 that decodes to its source, runs through the
// interpreter to its end with every face and picture it names, and has all its characters in
// the message fonts; the signs find every setting they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "engine/gfx/font.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/input/keystate.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/script/lua_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/sample_test_support.h"
#include "game/core/save_store.h"
#include "game/core/user_dir.h"
#include "game/hud/message/message.h"
#include "game/stage/holds.h"
#include "platform/sys/files.h"

namespace {

namespace fs = std::filesystem;

// A type of its own, so the conversation test can catch this failure alone and go on with the next
// text.
struct MissingFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throwing keeps control from returning to the code that wanted the file; the exception unwinds to
// the conversation test's catch.
[[noreturn]] void throw_on_exit(int32_t a_code)
{
    throw MissingFile("a data file is missing (exit " + std::to_string(a_code) + ")");
}

struct SampleText {
    std::string name;      // the file name the game opens
    std::u16string source; // the UTF-8 source as UTF-16, line ends as LF
};

// The texts authored in sample/text.
std::vector<SampleText> sample_texts()
{
    std::vector<SampleText> texts;
    // The iterator gives the entries in no fixed order, hence the sort by name at the end.
    for (const fs::directory_entry& entry : fs::directory_iterator(TSL_SAMPLE_SOURCE_DIR "/text")) {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string utf8{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Each pass removes the CR of the first pair left, so "a\r\nb" becomes "a\nb"; a CR with
        // no LF after it stays.
        for (size_t at; (at = utf8.find("\r\n")) != std::string::npos;)
            utf8.erase(at, 1);
        texts.push_back({entry.path().filename().string(), plat::utf8_to_utf16(utf8)});
    }
    std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return texts;
}

// On a windowless device, so faces, pictures and fonts become textures and the window draws.
class SampleConversations : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        qerr_flags = 0;
        core_test::MountSampleData();
        // mkdtemp writes the folder's real name over the six X's, so this has to be a writable
        // array.
        char pattern[] = "/tmp/tsl-sample-msg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_user = pattern;
        // Set before tslUserDir_Create, so that the user folder is made under the temporary one
        // and not among the real documents.
        plat::set_documents_folder_override(m_user);
        tslUserDir_Create();
        tslData_SetExitHandler(throw_on_exit);
        tslGameFlags_Reset();
        g_keystate = QKeyState{};
        tslMessage_Init(&m_host);
    }
    // The host is released while the device, the data and the user folder still stand, and the
    // device goes last. The globals are put back in between, so that no test inherits flags, holds
    // or search paths from the one before.
    void TearDown() override
    {
        tslMessage_Release(&m_host);
        tslData_SetExitHandler(nullptr);
        tslStageHolds_Reset();
        g_keystate = QKeyState{};
        plat::set_documents_folder_override("");
        fs::remove_all(m_user);
        tslData_ClearLuabinCache();
        tslEdgeRes_Clear();
        qfs_clear_paths();
        VideoFixture::TearDown();
    }

    // The text's bytes as the data holds them.
    static std::string data_bytes(const std::string& a_name)
    {
        QStream* stream = nullptr;
        // An empty result stands for a text that can't be opened as well as for one without bytes.
        if (!qfs_open(a_name.c_str(), "rb", &stream))
            return {};
        std::string bytes(static_cast<size_t>(stream->getsize()), '\0');
        stream->read(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream->release();
        return bytes;
    }

    tslMessageHost m_host;
    std::string m_user;
};

// The data must hold CR LF while the sources were reduced to LF, so equality also requires
// tslText_Decode to turn the line ends into LF.
TEST_F(SampleConversations, EveryTextIsInTheDataAsCodePage932ThatDecodesToItsSource)
{
    const std::vector<SampleText> texts = sample_texts();
    // Without a minimum, an empty source folder would let the loop below pass with nothing
    // checked.
    ASSERT_GE(texts.size(), 5u);
    for (const SampleText& text : texts) {
        const std::string bytes = data_bytes(text.name);
        ASSERT_FALSE(bytes.empty()) << text.name << " is not in the data";
        EXPECT_NE(bytes.find("\r\n"), std::string::npos) << text.name << ": lines end in CR LF";
        const std::u16string decoded = tslText_Decode(bytes);
        EXPECT_EQ(decoded.find(u'\uFFFD'), std::u16string::npos) << text.name;
        // Comparing inside EXPECT_TRUE keeps a failure to the text's name instead of printing both
        // texts whole.
        EXPECT_TRUE(decoded == text.source) << text.name << " does not decode to its source";
    }
    // The texts the game opens by their own names are among them.
    for (const char* name : {"intermission0.txt", "timeover.txt", "manaover.txt", "septum_open.txt"})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const SampleText& t) { return t.name == name; }))
            << name;
}

// One host serves every text and costume, so each pass, the failed one in the catch included,
// closes it before the next opens.
TEST_F(SampleConversations, EveryTextRunsToItsEndWithTheFacesAndPicturesItNames)
{
    for (const int32_t costume : {0, 2}) { // Nao's faces differ in her third costume
        for (const SampleText& text : sample_texts()) {
            SCOPED_TRACE(text.name + ", costume " + std::to_string(costume));
            tslGameFlags[15] = costume;
            // Emptied for each pass, so that the log checks at the end speak of this text alone.
            tslMessageLog_Clear();
            lua_test::ReportWatch reports;
            int frames = 0;
            try {
                tslMessage_OpenFile(text.name.c_str(), &m_host, TSL_MSG_REPLACE);
                ASSERT_NE(m_host.window, nullptr);
                // Button 0 held from frame 100 on: each page goes once its text has appeared.
                for (; frames < 20000 && m_host.window; ++frames) {
                    // The count jumps from 0 at frame 99 to 41 at frame 100 and 42 at frame 101,
                    // so the window sees a long-held button and never a fresh press. The limit of
                    // 20000 frames turns a text that doesn't end into a failed check below.
                    g_keystate.counter[0] = frames >= 100 ? frames - 99 + 40 : 0;
                    tslMessage_Step(&m_host);
                    // The step may just have closed the window, so it is tested again before
                    // drawing.
                    if (m_host.window && frames % 4 == 0)
                        tslMessage_Draw(m_host.window, m_host.bodyFont, m_host.rubyFont);
                }
            } catch (const MissingFile& e) {
                ADD_FAILURE() << e.what() << " after " << frames << " frames";
                tslMessage_Close(&m_host);
                continue;
            }
            EXPECT_EQ(m_host.window, nullptr) << "still open after " << frames << " frames";
            EXPECT_EQ(tslSaveStore_Get(text.name.c_str()), 1) << "not recorded as read";
            EXPECT_EQ(reports.count(), 0) << reports.last();
            // An assertion, because back() on an empty log is undefined.
            ASSERT_FALSE(tslMessageLog.empty());
            EXPECT_EQ(tslMessageLog.back().layout, nullptr) << "the conversation ends with a separator";
            // The closing separator is one entry by itself, so a second one is needed to show that
            // a page was logged.
            EXPECT_GE(tslMessageLog.size(), 2u) << "no page was logged";
            tslMessage_Close(&m_host);
        }
    }
}

// The whole decoded text is checked, not only what a page shows; just LF and tab are exempt, and
// both fonts must hold the rest.
TEST_F(SampleConversations, TheFontsHoldEveryCharacterOfTheTexts)
{
    ASSERT_NE(m_host.bodyFont, nullptr);
    ASSERT_NE(m_host.rubyFont, nullptr);
    for (const SampleText& text : sample_texts()) {
        const std::u16string decoded = tslText_Decode(data_bytes(text.name));
        for (char16_t c : decoded) {
            if (c == u'\n' || c == u'\t')
                continue;
            // The cast makes the stream print the character's code as a hexadecimal number.
            EXPECT_EQ(m_host.bodyFont->m_codes.count(c), 1u) << text.name << ": U+" << std::hex << int(c);
            EXPECT_EQ(m_host.rubyFont->m_codes.count(c), 1u) << text.name << ": U+" << std::hex << int(c);
        }
    }
}

// Twelve keys are read, four formats for each of pads 0 to 2, such as "JumpSignRingPos1_Pad2". The
// pairs themselves are ignored: a setting that can't be read has to show up in the report count.
// There is no fixture here, so the test mounts and clears the data itself.
TEST(SampleSigns, SettingsHoldTheRingPlacesOfEveryPadPicture)
{
    core_test::MountSampleData();
    tslSettings_Load();
    lua_test::ReportWatch reports;
    for (const char* format :
         {"GoSignRightRingPos_Pad%d", "GoSignLeftRingPos_Pad%d", "JumpSignRingPos1_Pad%d", "JumpSignRingPos2_Pad%d"})
        for (int pad = 0; pad < 3; ++pad) {
            char key[64];
            std::snprintf(key, sizeof key, format, pad);
            tslSettings_GetPair(key);
        }
    EXPECT_EQ(reports.count(), 0) << reports.last();
    tslSettings_Release();
    tslData_ClearLuabinCache();
    qfs_clear_paths();
}

} // namespace

// The demo recorder on the sample data set: its recording of the sample's key script is the
// replay the build put there, and what cannot be recorded is refused without writing anything.
#include "tools/demorec/demo_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/user_dir.h"
#include "platform/sys/files.h"
#include "tools/datakit/data_tree.h"

namespace {

namespace fs = std::filesystem;

class DemoRecorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("demorec-test-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs tsl-demorec on the sample data set with the source text a_source; the exit code.
    int Record(const std::string& a_source, const fs::path& a_out)
    {
        const fs::path source = m_dir / "source.txt";
        datakit::replace_file(source, std::vector<uint8_t>(a_source.begin(), a_source.end()));
        return Run(source, a_out);
    }
    static int Run(const fs::path& a_source, const fs::path& a_out)
    {
        std::string args[] = {"tsl-demorec", TSL_SAMPLE_DIR, a_source.string(), a_out.string()};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
        return demorec::run(4, argv);
    }

    fs::path m_dir;
};

TEST_F(DemoRecorder, RecordsTheSampleReplaysAsTheBuildDid)
{
    // The first demo of a run, and the second, which the demo script plays in its next turn.
    for (const std::string name : {"demo_1", "demo_2"}) {
        SCOPED_TRACE(name);
        const fs::path out = m_dir / (name + ".rep");
        ASSERT_EQ(Run(TSL_SAMPLE_SOURCE "/demo/" + name + ".txt", out), 0);
        EXPECT_EQ(datakit::read_file_bytes(out), datakit::read_file_bytes(TSL_SAMPLE_DIR "/" + name + ".rep"));
    }
}

// The build records the demos on the machine of whoever builds: the recording plays in a user
// folder of its own, so the player's save file (which the demo's stage start would mark as seen)
// and settings stay as they were, and nothing is added beside them.
TEST_F(DemoRecorder, LeavesThePlayersUserFolderAsItWas)
{
    const fs::path documents = m_dir / "documents";
    fs::create_directories(documents);
    plat::set_documents_folder_override(documents.string());
    tslUserDir_Create();
    const fs::path save = tslUserDir_GetPath("tsl_trial.sav");
    const std::vector<uint8_t> saved = {1, 2, 3, 4, 5, 6, 7, 8};
    datakit::replace_file(save, saved);
    const auto files_below = [&documents] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(documents))
            files.push_back(entry.path());
        return files;
    };
    const std::vector<fs::path> before = files_below();
    const int code = Run(TSL_SAMPLE_SOURCE "/demo/demo_1.txt", m_dir / "demo_1.rep");
    EXPECT_EQ(plat::documents_folder(), documents.string());
    plat::set_documents_folder_override("");
    ASSERT_EQ(code, 0);
    EXPECT_EQ(datakit::read_file_bytes(save), saved);
    EXPECT_EQ(files_below(), before);
}

TEST_F(DemoRecorder, RefusesWhatTheDemoDoesNotPlay)
{
    const struct {
        const char* what;
        std::string source;
        const char* out;
    } cases[] = {
        // The sample's demo script plays "demo_1.rep" and "demo_2.rep" only.
        {"another replay's name", "seed 1\nright*10", "demo_9.rep"},
        // The sample's demo ends at frame 720.
        {"more frames than the demo plays", "seed 1\n-*800", "demo_1.rep"},
        {"no seed", "right*10", "demo_1.rep"},
    };
    for (const auto& c : cases) {
        const fs::path out = m_dir / c.out;
        fs::remove(out);
        EXPECT_EQ(Record(c.source, out), 1) << c.what;
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
}

} // namespace

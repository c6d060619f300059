/*
 * Runs the sample builder on small sources in a temporary folder and reads the results back
 * through the engine's own file layer, so the archive and its scrambled names are tested as the
 * game would use them. Most checks are chains: a test writes sources and a manifest, builds,
 * changes something and builds again into the same folder, so its steps depend on those before.
 * The tools are short shell scripts written by the tests. The last test calls the sound synthesis
 * directly.
 */
#include "tools/datakit/sample_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <thread>

#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "tools/datakit/data_tree.h"
#include "tools/datakit/sound_synth.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own sample and output folders, a valid key and three sources. The tests
// write the manifest themselves and may replace any source.
class SampleBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        m_root = fs::temp_directory_path()
                 / ("tsl_sample_" + std::to_string(getpid()) + "_"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        source("name_key.txt", datakit::test_name_key());
        source("a.lua", "a = 1\n");
        source("b.lua", "b = 2\n");
        source("beep.snd", "seconds 0.05\ntone 440 0.5\n");
        m_options.sample_dir = m_root / "sample";
        m_options.out_dir = m_root / "out";
        m_options.key_file = m_root / "sample" / "name_key.txt";
        // Records the target of each line made, in order; kept targets do not show up.
        m_options.log = [this](const std::string& a_target) { m_made.push_back(a_target); };
    }
    void TearDown() override { fs::remove_all(m_root); }

    void source(const std::string& a_name, const std::string& a_text)
    {
        // Puts new text in place of the old, which may leave size and time stamp equal to before;
        // the tests then call touch.
        datakit::write_file_bytes(m_root / "sample" / a_name, datakit::text_bytes(a_text));
    }
    // Moves a file's time on, so a rebuild sees it as changed however coarse the clock.
    void touch(const fs::path& a_path)
    {
        fs::last_write_time(a_path, fs::last_write_time(a_path) + std::chrono::seconds(5));
    }
    datakit::SampleBuildResult build()
    {
        // m_made thus tells about the latest build alone.
        m_made.clear();
        return datakit::build_sample(m_options);
    }
    // Reads a name through the engine's data sources over the output folder.
    std::string read_data(const std::string& a_name)
    {
        // The search paths are shared by the whole process, so they are cleared before and after
        // and no test sees another's folder.
        qfs_clear_paths();
        qfs_add_path(m_options.out_dir.c_str());
        // Both places are searched, so a successful read does not tell where a file lies; the
        // tests check the folder itself for that.
        qfs_add_path((m_options.out_dir / "data_t.dat").c_str());
        QStream* stream = nullptr;
        std::string text;
        // A name that cannot be opened gives an empty string, which the tests use to show that a
        // target is gone.
        if (qfs_open(a_name.c_str(), "rb", &stream)) {
            text.resize(static_cast<size_t>(stream->getsize()));
            stream->read(text.data(), static_cast<int32_t>(text.size()));
            stream->release();
        }
        qfs_clear_paths();
        return text;
    }

    fs::path m_root;
    datakit::SampleBuildOptions m_options;
    std::vector<std::string> m_made;
};

// Follows one output folder through a first build, an idle one, a changed source, a changed key
// and a changed manifest.
TEST_F(SampleBuilderTest, BuildsLooseFilesAndAKeyedArchiveAndRebuildsOnlyWhatChanged)
{
    source("manifest.txt", "# test set\n"
                           "loose   copy  a.lua    a.luabin\n"
                           "archive copy  b.lua    sub/b.luabin   # packed\n"
                           "archive sound beep.snd se/beep.ogg\n");
    datakit::SampleBuildResult r = build();
    EXPECT_EQ(r.built, 3);
    EXPECT_TRUE(r.packed);
    EXPECT_EQ(read_data("a.luabin"), "a = 1\n");
    EXPECT_EQ(read_data("sub/b.luabin"), "b = 2\n");
    // An Ogg stream begins with these four letters; the encoded sound itself is not compared.
    EXPECT_EQ(read_data("se/beep.ogg").substr(0, 4), "OggS");
    EXPECT_FALSE(fs::exists(m_options.out_dir / "sub" / "b.luabin")); // only in the archive
    std::ifstream key(m_options.out_dir / "data_t.key");
    std::string key_text;
    std::getline(key, key_text);
    EXPECT_EQ(key_text, datakit::test_name_key());

    // Nothing changed, so all three lines are kept and the archive is left alone.
    r = build();
    EXPECT_EQ(r.built, 0);
    EXPECT_EQ(r.kept, 3);
    EXPECT_FALSE(r.packed);

    // "b = 3" is as long as "b = 2", so the size gives nothing away and the time has to move.
    source("b.lua", "b = 3\n");
    touch(m_root / "sample" / "b.lua");
    r = build();
    EXPECT_EQ(m_made, std::vector<std::string>{"sub/b.luabin"});
    EXPECT_TRUE(r.packed);
    EXPECT_EQ(read_data("sub/b.luabin"), "b = 3\n");

    // A new key repacks without remaking anything.
    std::string other_key = datakit::test_name_key();
    // The length stays right and just the name scrambling differs. The key is not a source of any
    // line, so no recipe changes.
    other_key[0] = 'X';
    source("name_key.txt", other_key);
    r = build();
    EXPECT_EQ(r.built, 0);
    EXPECT_TRUE(r.packed);
    EXPECT_EQ(read_data("sub/b.luabin"), "b = 3\n");

    // A line that changes its rule or place remakes the target; a dropped line removes it.
    source("manifest.txt", "archive copy a.lua a.luabin\narchive copy b.lua sub/b.luabin\n");
    // a.luabin moves from loose to archive and is made again. The line for b.lua lost its comment
    // and extra spaces, but recipes are built from the words, so it is kept.
    r = build();
    EXPECT_EQ(m_made, std::vector<std::string>{"a.luabin"});
    // The loose file was deleted when its target moved, so the next read has to come from the
    // archive.
    EXPECT_FALSE(fs::exists(m_options.out_dir / "a.luabin"));
    EXPECT_EQ(read_data("a.luabin"), "a = 1\n");
    EXPECT_EQ(read_data("se/beep.ogg"), "");
}

TEST_F(SampleBuilderTest, BadSourcesAreNamed)
{
    // The messages are matched as parts of the text, because the real one starts with the
    // temporary folder's path.
    const struct {
        const char* manifest;
        const char* message;
    } cases[] = {
        {"loose copy a.lua\n", "manifest.txt:1: expected PLACE RULE SOURCE TARGET"},
        {"\nbeside copy a.lua a.luabin\n", "manifest.txt:2: place 'beside' is neither loose nor archive"},
        {"loose paint a.lua a.luabin\n", "manifest.txt:1: unknown rule 'paint'"},
        {"loose copy a.lua ../a.luabin\n", "manifest.txt:1: target '../a.luabin' must be a plain relative path"},
        {"loose copy a.lua x\nloose copy b.lua x\n", "manifest.txt:2: target 'x' is already made on line 1"},
        {"loose copy none.lua x\n", "manifest.txt:1: no source"},
        {"loose sound bad.snd x.ogg\n", "bad.snd: line 2: unknown word 'tne'"},
        {"loose sound a.lua x.ogg\n", "a.lua: line 1: unknown word 'a'"},
        {"loose copy a.lua+b.lua x\n", "manifest.txt:1: rule 'copy' takes one source"},
        {"loose tool:head a.lua+ x\n", "manifest.txt:1: source '' must lie under the sample folder"},
        {"loose tool:head a.lua+../x x\n", "manifest.txt:1: source '../x' must lie under the sample folder"},
        {"loose tool:head a.lua+none x\n", "manifest.txt:1: no source"},
    };
    source("bad.snd", "seconds 1\ntne 440 0.5\n");
    for (const auto& c : cases) {
        source("manifest.txt", c.manifest);
        try {
            build();
            // Reached only if the build did not throw; it names the manifest that was wrongly
            // accepted.
            ADD_FAILURE() << c.manifest;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Five bytes are too few for a key. The empty manifest is valid, so the key is what makes this
    // build throw.
    source("name_key.txt", "short");
    source("manifest.txt", "");
    EXPECT_THROW(build(), std::runtime_error);
}

TEST_F(SampleBuilderTest, ToolsMayTakeAFolderWhichIsRemadeWhenAnyFileInItChanges)
{
    // A stand-in tool that joins the folder's files in name order.
    m_options.tool_dir = m_root / "tools";
    // The shell expands * in name order, so 1.txt comes before 2.txt in the joined text.
    datakit::write_file_bytes(m_options.tool_dir / "join", datakit::text_bytes("#!/bin/sh\ncat \"$1\"/* > \"$2\"\n"));
    // The builder runs the script by its path, so it must be executable.
    fs::permissions(m_options.tool_dir / "join", fs::perms::owner_all);
    source("pics/1.txt", "one ");
    source("pics/2.txt", "two");
    source("manifest.txt", "loose tool:join pics joined.txt\nloose copy pics copied.txt\n");
    EXPECT_THROW(build(), std::runtime_error); // only tools take folders
    source("manifest.txt", "loose tool:join pics joined.txt\n");
    // The failed build had made joined.txt before it reached the copy line, but saved no state, so
    // the target is made again and counts as built.
    EXPECT_EQ(build().built, 1);
    EXPECT_EQ(read_data("joined.txt"), "one two");
    EXPECT_EQ(build().built, 0);
    // A new file changes the folder's stamp by its name, so no touch is needed.
    source("pics/3.txt", " three");
    EXPECT_EQ(build().built, 1);
    EXPECT_EQ(read_data("joined.txt"), "one two three");
    // Still four bytes long, so only the moved time shows the change.
    source("pics/1.txt", "ONE ");
    touch(m_root / "sample" / "pics" / "1.txt");
    EXPECT_EQ(build().built, 1);
    EXPECT_EQ(read_data("joined.txt"), "ONE two three");
}

TEST_F(SampleBuilderTest, ToolsMayTakeSeveralSourcesAndAreRemadeWhenAnyChanges)
{
    // A stand-in tool that puts a header file before the files of a folder.
    m_options.tool_dir = m_root / "tools";
    // Takes two sources and then the output, which also checks that they are passed in the order
    // written.
    datakit::write_file_bytes(m_options.tool_dir / "head",
                              datakit::text_bytes("#!/bin/sh\ncat \"$1\" \"$2\"/* > \"$3\"\n"));
    fs::permissions(m_options.tool_dir / "head", fs::perms::owner_all);
    source("head.txt", "H:");
    source("texts/1.txt", "one");
    // The second line has nothing to do with the tool and shows that a change to one target leaves
    // the others alone.
    source("manifest.txt", "loose tool:head head.txt+texts out.txt\nloose copy a.lua a.luabin\n");
    EXPECT_EQ(build().built, 2);
    EXPECT_EQ(read_data("out.txt"), "H:one");
    EXPECT_EQ(build().built, 0);
    source("texts/2.txt", "two");
    // Still the list of the idle build above; the new source has not been built yet.
    EXPECT_EQ(m_made.size(), 0u);
    build();
    EXPECT_EQ(m_made, std::vector<std::string>{"out.txt"});
    EXPECT_EQ(read_data("out.txt"), "H:onetwo");
    // Now the plain file of the pair changes instead of the folder; either one must cause a
    // rebuild.
    source("head.txt", "Head:");
    touch(m_root / "sample" / "head.txt");
    build();
    EXPECT_EQ(m_made, std::vector<std::string>{"out.txt"});
    EXPECT_EQ(read_data("out.txt"), "Head:onetwo");
}

TEST_F(SampleBuilderTest, SetsMakeManyTargetsInOneRun)
{
    // A stand-in set program: one file per name its source lists, holding the name.
    m_options.tool_dir = m_root / "tools";
    // The first argument is the list of names and the second the folder to fill; each file holds
    // its name and a line end.
    datakit::write_file_bytes(
        m_options.tool_dir / "mk",
        datakit::text_bytes("#!/bin/sh\nwhile read n; do echo \"$n\" > \"$2/$n\"; done < \"$1\"\n"));
    fs::permissions(m_options.tool_dir / "mk", fs::perms::owner_all);
    source("names.txt", "a.edgex\nb.edgex\n");
    source("more.txt", "c.png\n");
    source("manifest.txt", "archive set:mk names.txt *\nloose set:mk more.txt sub/*\nloose copy a.lua a.luabin\n");
    datakit::SampleBuildResult r = build();
    // Two sets and one copy: the count is by manifest line, although four files are made.
    EXPECT_EQ(r.built, 3);
    EXPECT_TRUE(r.packed);
    EXPECT_EQ(read_data("a.edgex"), "a.edgex\n");
    EXPECT_EQ(read_data("b.edgex"), "b.edgex\n");
    EXPECT_FALSE(fs::exists(m_options.out_dir / "a.edgex")); // only in the archive
    EXPECT_EQ(read_data("sub/c.png"), "c.png\n");

    r = build();
    EXPECT_EQ(r.built, 0);
    EXPECT_EQ(r.kept, 3);
    EXPECT_FALSE(r.packed);

    // A file the set no longer makes leaves the archive; a loose one leaves the folder.
    source("names.txt", "a.edgex\n");
    touch(m_root / "sample" / "names.txt");
    source("more.txt", "d.png\n");
    touch(m_root / "sample" / "more.txt");
    r = build();
    // A set is logged by its target as written, not by the files it makes.
    EXPECT_EQ(m_made, (std::vector<std::string>{"*", "sub/*"}));
    EXPECT_TRUE(r.packed);
    EXPECT_EQ(read_data("a.edgex"), "a.edgex\n");
    EXPECT_EQ(read_data("b.edgex"), "");
    // c.png was left over in the old state, as the set now makes d.png instead.
    EXPECT_FALSE(fs::exists(m_options.out_dir / "sub" / "c.png"));
    EXPECT_EQ(read_data("sub/d.png"), "d.png\n");

    // Two sets may both make names at the top, each remade on its own.
    source("dup.txt", "a.edgex\n");
    source("manifest.txt", "archive set:mk names.txt *\nloose set:mk more.txt *\n");
    build();
    EXPECT_EQ(read_data("a.edgex"), "a.edgex\n");
    EXPECT_EQ(read_data("d.png"), "d.png\n");
    EXPECT_FALSE(fs::exists(m_options.out_dir / "sub" / "d.png"));
    source("more.txt", "e.png\n");
    touch(m_root / "sample" / "more.txt");
    r = build();
    // Just the loose set ran. The archived one was kept, so there was no reason to pack.
    EXPECT_EQ(r.built, 1);
    EXPECT_FALSE(r.packed);
    EXPECT_EQ(read_data("e.png"), "e.png\n");
    EXPECT_FALSE(fs::exists(m_options.out_dir / "d.png"));

    // Bad star targets and a set listed twice fail while the manifest is read. The clashes of file
    // names show only once a set has run, and are tried with the single file both before and after
    // the set.
    const struct {
        const char* manifest;
        const char* message;
    } cases[] = {
        {"loose set:mk names.txt a.edgex\n", "manifest.txt:1: target 'a.edgex' of a set must be * or DIR/*"},
        {"loose set:mk names.txt *\nloose set:mk names.txt *\n",
         "manifest.txt:2: target '*' is already made on line 1"},
        {"loose set:mk names.txt *\nloose set:mk dup.txt *\n", "makes 'a.edgex', which is already made"},
        {"loose copy a.lua *\n", "manifest.txt:1: target '*' must name one file"},
        {"loose copy a.lua a.edgex\narchive set:mk names.txt *\n", "makes 'a.edgex', which is already made"},
        {"archive set:mk names.txt *\nloose copy a.lua a.edgex\n",
         "manifest.txt:2: target 'a.edgex' is already made by a set"},
    };
    for (const auto& c : cases) {
        source("manifest.txt", c.manifest);
        try {
            build();
            ADD_FAILURE() << c.manifest;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SoundSynth, DescriptionsGiveTheirLengthAndChannels)
{
    // Half a second at 8000 frames a second is 4000 frames, or 8000 samples over two channels.
    const datakit::SynthSound s
        = datakit::synthesise_sound("rate 8000\nchannels 2\nseconds 0.5\nnote 440 0.1 0.2 1.0 # loud\nfade 0 0.1\n");
    EXPECT_EQ(s.rate, 8000);
    ASSERT_EQ(s.samples.size(), 8000u); // 4000 frames of two channels
    EXPECT_EQ(s.samples[0], 0);         // before the note
    int16_t peak = 0;
    for (int16_t v : s.samples)
        peak = std::max<int16_t>(peak, v);
    // Full level should come near the 16-bit limit of 32767; the margin leaves room for the shape
    // of the wave.
    EXPECT_GT(peak, 30000);
    EXPECT_THROW(datakit::synthesise_sound("tone 440 0.5\n"), std::invalid_argument); // no length
    // The last number is 2 here and left out in the next line; both must be refused, not clipped
    // or filled in.
    EXPECT_THROW(datakit::synthesise_sound("seconds 1\ntone 440 2\n"), std::invalid_argument);
    EXPECT_THROW(datakit::synthesise_sound("seconds 1\ntone 440\n"), std::invalid_argument);
}

} // namespace

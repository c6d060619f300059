// The data kit's programs when their output cannot be written: every file goes through a
// temporary name, so a failure says why (the system's reason) and changes nothing on the disk: no
// temporary or cut-off file is left, a file that was there keeps its bytes, and a program that
// writes a set of files into a folder leaves none of the set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/png_image.h"
#include "tools/datakit/tools.h"

namespace {

namespace fs = std::filesystem;

const char kCaptionFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

datakit::PngPicture gradient(uint32_t a_side)
{
    datakit::PngPicture pic;
    pic.width = a_side;
    pic.height = a_side;
    for (uint32_t i = 0; i < a_side * a_side; ++i)
        pic.argb.push_back(0xFF000000u | i * 0x010305u);
    return pic;
}

void put_text(const fs::path& a_path, const std::string& a_text)
{
    datakit::write_file_bytes(a_path, datakit::text_bytes(a_text));
}

struct Program {
    const char* name;
    int (*run)(int, char**);
    // Writes the inputs into the folder and gives the arguments that write to OUT: a file, or for
    // a set program the folder it fills.
    std::function<std::vector<std::string>(const fs::path& a_in, const std::string& a_out)> arguments;
    bool writes_a_set = false;
    bool needs_font = false;
    // The program runs a compiler that writes its own file first: a size limit stops that one.
    bool spawns_a_writer = false;
};

std::vector<Program> programs()
{
    return {
        {"tsl-img", datakit::tsl_img::run,
         [](const fs::path& a_in, const std::string& a_out) {
             datakit::write_file_bytes(a_in / "in.png", datakit::png_encode(gradient(64)));
             return std::vector<std::string>{(a_in / "in.png").string(), a_out};
         }},
        {"tsl-anim", datakit::tsl_anim::run,
         [](const fs::path& a_in, const std::string& a_out) {
             datakit::write_file_bytes(a_in / "pic.png", datakit::png_encode(gradient(64)));
             put_text(a_in / "anim.txt", "edge2 24\npage idle 3\nlayer top pic.png\n");
             return std::vector<std::string>{(a_in / "anim.txt").string(), a_out};
         }},
        {"tsl-movie", datakit::tsl_movie::run,
         [](const fs::path& a_in, const std::string& a_out) {
             put_text(a_in / "movie.txt", "size 32 32\nframes 4\n");
             return std::vector<std::string>{(a_in / "movie.txt").string(), a_out};
         }},
        {"tsl-text", datakit::tsl_text::run,
         [](const fs::path& a_in, const std::string& a_out) {
             put_text(a_in / "text.txt", std::string(4000, 'a'));
             return std::vector<std::string>{(a_in / "text.txt").string(), a_out};
         }},
        {"tsl-luac", datakit::tsl_luac::run,
         [](const fs::path& a_in, const std::string& a_out) {
             put_text(a_in / "script.lua", "return '" + std::string(4000, 'a') + "'\n");
             return std::vector<std::string>{(a_in / "script.lua").string(), a_out};
         },
         false, false, true},
        {"tsl-font", datakit::tsl_font::run,
         [](const fs::path& a_in, const std::string& a_out) {
             put_text(a_in / "font.txt", std::string("font ") + kCaptionFont
                                             + "\nsize 20\ncell 22 22\npage 128 128\ntext\nABCabc\n");
             return std::vector<std::string>{(a_in / "font.txt").string(), a_out};
         },
         false, true},
        // The pack and its records are one set: the pack in OUT, the records in OUT/records.
        {"tsl-imgpack", datakit::tsl_imgpack::run,
         [](const fs::path& a_in, const std::string& a_out) {
             datakit::write_file_bytes(a_in / "pictures" / "a.png", datakit::png_encode(gradient(64)));
             datakit::write_file_bytes(a_in / "pictures" / "b.png", datakit::png_encode(gradient(8)));
             return std::vector<std::string>{"--records", a_out + "/records", (a_in / "pictures").string(),
                                             a_out + "/_imgpack.imgs"};
         },
         true},
        {"tsl-faces", datakit::tsl_faces::run,
         [](const fs::path& a_in, const std::string& a_out) {
             put_text(a_in / "faces.txt", "picture small.edg 4 2\npicture big.edg 256 192\n");
             return std::vector<std::string>{(a_in / "faces.txt").string(), a_out};
         },
         true},
        {"tsl-edgeset", datakit::tsl_edgeset::run,
         [](const fs::path& a_in, const std::string& a_out) {
             put_text(a_in / "set.txt", std::string("font ") + kCaptionFont
                                            + "\npng small.png 4 4 ff0000\npng big.png 96 96 00ff00\n");
             return std::vector<std::string>{(a_in / "set.txt").string(), a_out};
         },
         true, true},
    };
}

// Every regular file under a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> files_under(const fs::path& a_dir)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(a_dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), a_dir).string()] = datakit::read_file_bytes(entry.path());
    return files;
}

struct ProgramRun {
    int code = 0;
    std::string err;
};

ProgramRun run_program(const Program& a_program, std::vector<std::string> a_args)
{
    a_args.insert(a_args.begin(), a_program.name);
    std::vector<char*> argv;
    for (std::string& arg : a_args)
        argv.push_back(arg.data());
    testing::internal::CaptureStderr();
    ProgramRun run;
    run.code = a_program.run(static_cast<int>(argv.size()), argv.data());
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

// Lets no file grow past a_bytes while it lives (the system refuses the write that would, as a
// full disk does).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t a_bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = a_bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    sighandler_t m_handler = nullptr;
};

class FailedWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("tsl-failed-write-" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(FailedWrite, SaysWhyAndLeavesTheDiskAsItWas)
{
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        if (program.needs_font && !fs::exists(kCaptionFont)) {
            ADD_FAILURE() << "no font " << kCaptionFont << " (scripts/deps.sh installs it)";
            continue;
        }
        const fs::path case_dir = m_dir / program.name;
        const fs::path in = case_dir / "in";
        const fs::path out = case_dir / "out";

        // A run that succeeds shows what the program writes.
        {
            const fs::path done = case_dir / "done";
            const ProgramRun run = run_program(program, program.arguments(in, done.string()));
            ASSERT_EQ(run.code, 0) << run.err;
        }
        const fs::path done = case_dir / "done";
        std::map<std::string, std::vector<uint8_t>> written;
        if (program.writes_a_set)
            written = files_under(done);
        else
            written[""] = datakit::read_file_bytes(done);
        size_t largest = 0;
        std::string largest_name;
        for (const auto& [name, bytes] : written) {
            if (bytes.size() > largest) {
                largest = bytes.size();
                largest_name = name;
            }
        }
        // The limit below must leave room for the program's message.
        ASSERT_GT(largest, 512u) << "an output too small to show a cut-off file";
        fs::remove_all(done);

        const struct {
            const char* what;
            int error;
            std::function<void()> prepare;
            bool limited;
        } cases[] = {
            // Its folder's place is taken by a file.
            {"a file in the folder's place", ENOTDIR,
             [&] {
                 put_text(case_dir / "blocker", "x");
             },
             false},
            // A folder stands where a file goes (for a set: its largest file).
            {"a folder in the file's place", EISDIR,
             [&] {
                 const fs::path target = program.writes_a_set ? out / largest_name : out;
                 put_text(target / "kept", "x");
                 if (program.writes_a_set)
                     put_text(out / "other", "old");
             },
             false},
            // The disk takes the smaller files but not the largest, which an old version holds.
            {"a full disk", EFBIG,
             [&] {
                 put_text(program.writes_a_set ? out / largest_name : out, "old");
             },
             true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            if (c.limited && program.spawns_a_writer)
                continue;
            fs::remove_all(out);
            fs::remove(case_dir / "blocker");
            c.prepare();
            const std::string target = c.error == ENOTDIR ? (case_dir / "blocker" / "out").string() : out.string();
            const std::vector<std::string> args = program.arguments(in, target);
            const auto before = files_under(case_dir);
            ProgramRun run;
            if (c.limited) {
                const FileSizeLimit limit(largest - 1);
                run = run_program(program, args);
            } else {
                run = run_program(program, args);
            }
            EXPECT_EQ(run.code, 1);
            EXPECT_NE(run.err.find(std::string("cannot write ")), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(std::strerror(c.error)), std::string::npos) << run.err;
            // Nothing written, nothing left behind, nothing cut: every file as it was.
            const auto after = files_under(case_dir);
            EXPECT_EQ(after.size(), before.size());
            for (const auto& [name, bytes] : after) {
                const auto found = before.find(name);
                EXPECT_TRUE(found != before.end() && found->second == bytes) << name << " was written";
            }
        }
    }
}

} // namespace

/*
 * Runs the pack program in-process on a scratch folder, once for each unusable key file, and
 * checks its exit code, its message and that no archive appears.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/tools.h"

namespace {

namespace fs = std::filesystem;

// A missing key file is a failure that names the file, and nothing is packed; a key file that is
// there but short is refused as short.
TEST(PackProgram, KeyFilesThatCannotBeUsedAreNamedAndNothingIsWritten)
{
    // The process id keeps test processes running at the same time out of each other's folder; a
    // leftover folder of the same name is removed first.
    const fs::path dir = fs::temp_directory_path() / ("tsl_pack_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // One real input file, so that the key is the only thing wrong with the command line.
    datakit::write_file_bytes(dir / "in" / "a.txt", datakit::text_bytes("a"));
    datakit::write_file_bytes(dir / "short.key", datakit::text_bytes("short"));
    struct Case {
        std::string key;
        std::string message;
    } cases[] = {{"missing.key", "cannot read"}, {"short.key", "holds fewer than 58 bytes"}};
    for (const Case& c : cases) {
        const std::string key = (dir / c.key).string();
        const std::string in = (dir / "in").string();
        const std::string out = (dir / "out.dat").string();
        // run takes char**, hence the casts; it only reads the arguments, and the strings behind
        // the pointers live until the end of the loop body.
        std::vector<char*> argv = {const_cast<char*>("tsl-pack"), const_cast<char*>("--key"),
                                   const_cast<char*>(key.c_str()), const_cast<char*>(in.c_str()),
                                   const_cast<char*>(out.c_str())};
        testing::internal::CaptureStderr();
        const int code = datakit::tsl_pack::run(static_cast<int>(argv.size()), argv.data());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << c.key;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(c.key), std::string::npos) << err;
        // Both cases share this output path, so an archive left by the first would also fail the
        // second.
        EXPECT_FALSE(fs::exists(out)) << c.key;
    }
    fs::remove_all(dir);
}

} // namespace

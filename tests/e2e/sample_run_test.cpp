// The program on the sample data set, driven like a player: start-up, 300 frames, PrintScreen,
// then the window's close button. Checks what the run leaves behind: no error report, the ini,
// the save store and the snapshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/app/log.h"
#include "engine/gfx/texpack.h"
#include "engine/io/le_bytes.h"
#include "game/core/app.h"
#include "platform/sys/keys.h"
#include "platform/sys/profile.h"
#include "platform/sys/window.h"
#include "tests/e2e/frame_hook.h"
#include "tests/e2e/log_checks.h"
#include "tests/e2e/process.h"

namespace {

using std::chrono::seconds;

constexpr int kSnapshotFrame = 300;

// Runs in the child before the program: presses PrintScreen at frame 300, lets it go two frames
// later, and once the flash has faded notes the main thread's last error report and closes the
// window.
void script_run(const std::filesystem::path& a_errors)
{
    static std::filesystem::path errors;
    errors = a_errors;
    e2e::run_each_frame([pressed = -1](tslCApp* a_app) mutable {
        const int frame = a_app->m_frame;
        if (pressed < 0 && frame >= kSnapshotFrame) {
            plat::inject_key(plat::VK_SNAPSHOT, true);
            pressed = frame;
        } else if (pressed >= 0 && frame >= pressed + 2) {
            plat::inject_key(plat::VK_SNAPSHOT, false);
        }
        if (pressed < 0 || frame < pressed + 30)
            return true;
        std::string last;
        {
            std::lock_guard<std::recursive_mutex> guard(qerr_lock());
            last = qerr_get_thread_record()->m_last;
        }
        std::ofstream(errors, std::ios::binary)
            << "frame " << frame << "\npack images " << g_texpack.images.size() << "\n"
            << last;
        plat::post_message(a_app->m_hwnd, plat::WM_CLOSE, 0, 0);
        return false;
    });
}

TEST(SampleRun, StartUpFramesSnapshotAndCloseLeaveACleanLogTheIniTheSaveStoreAndTheSnapshot)
{
    GameProcess game;
    const std::filesystem::path data = game.sample_data();
    const std::filesystem::path errors = game.home() / "errors.txt";
    ASSERT_TRUE(game.start_scripted(data, [&] { script_run(errors); }));
    ASSERT_EQ(game.wait(seconds(180)), 0) << game.read_log();

    // The scripted close came after the frames: no error report was made on the way.
    const std::string reports = file_text(errors);
    ASSERT_EQ(reports.rfind("frame ", 0), 0u) << "the run never reached its frames";
    EXPECT_GE(std::stoi(reports.substr(6)), kSnapshotFrame + 30);
    const size_t pack = reports.find("\npack images ");
    ASSERT_NE(pack, std::string::npos);
    EXPECT_GT(std::stoi(reports.substr(pack + 13)), 0) << "the texture-pack index was loaded";
    EXPECT_EQ(reports.substr(reports.find('\n', pack + 1) + 1), "") << "last error report of the main thread";

    const std::string log = game.read_log();
    e2e::expect_log_free_of(log, {"DATA FILE NOT FOUND", "■■", "qis00", "qix", "ファイルが見つかりません"});
    // Closed by the window's close button, then the normal shut-down.
    EXPECT_NE(log.find("WM_DESTROY によるアプリケーション終了\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FPS計測スレッドを終了しました\n"), std::string::npos) << log;

    const std::string ini = (game.user_folder() / "tsl_trial.ini").string();
    for (const auto& [section, key] : {std::pair{"Window", "WinX"},
                                       {"Window", "WinWindowed"},
                                       {"Game", "GameAutoSlash"},
                                       {"Input", "KeyButtonC"},
                                       {"Sound", "SoundBGMVolume"}})
        EXPECT_NE(plat::get_profile_int(section, key, -999, ini), -999) << key;
    EXPECT_EQ(std::filesystem::file_size(game.user_folder() / "tsl_trial.sav"), 8u);

    // PrintScreen took one snapshot: a 640 x 480 BMP of 24 bits in the working folder.
    const std::filesystem::path folder = data / "スナップショット";
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
    const std::string bmp = file_text(folder / "snapshot_0.bmp");
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(bmp.data());
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(qio_le32(bytes + 18), 640u);
    EXPECT_EQ(qio_le32(bytes + 22), 480u);
    EXPECT_EQ(qio_le16(bytes + 28), 24u);
}

} // namespace

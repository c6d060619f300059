#include "tests/e2e/frame_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/gfx/golden_test_support.h"
#include "engine/gfx/tex.h"
#include "game/core/app.h"
#include "game/core/loading.h"
#include "game/core/sound.h"
#include "game/stage/stage.h"
#include "platform/gpu/surface.h"
#include "tests/e2e/draw_balance.h"
#include "tests/e2e/frame_hook.h"

namespace e2e {
namespace {

constexpr int32_t kEvery = 10;
constexpr uint64_t kOffset = 1469598103934665603ull;
constexpr uint64_t kPrime = 1099511628211ull;
constexpr const char* kFile = "frames.txt";

struct Record {
    bool on = false;
    bool off = false;
    const tslCScene* reseeded = nullptr; // the stage last entered from the loading screen
    int32_t frames = 0;
    uint64_t running = kOffset;
    std::mutex soundLock;
    std::string sounds; // asked for since the last frame recorded
};

Record& record()
{
    static Record r;
    return r;
}

void mix(uint64_t* a_hash, uint64_t a_value)
{
    *a_hash = (*a_hash ^ a_value) * kPrime;
}

// The frame last drawn, word by word (0 when it cannot be read: a record of zeros then still
// differs from a golden one).
uint64_t frame_words_hash(tslCApp* a_app)
{
    if (!a_app->m_rendertarget || !a_app->m_rendertarget->m_d3dtex)
        return 0;
    plat::Surface* surface = nullptr;
    if (a_app->m_rendertarget->m_d3dtex->get_surface_level(0, &surface) != plat::gpu_ok || !surface)
        return 0;
    uint64_t hash = kOffset;
    for (uint32_t y = 0; y < surface->height(); ++y) {
        const uint32_t* row = surface->row32(y);
        for (uint32_t x = 0; x < surface->width(); ++x)
            mix(&hash, row[x]);
    }
    surface->release();
    return hash;
}

std::string home_file()
{
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/" + kFile;
}

std::vector<std::string> record_lines(const std::filesystem::path& a_path)
{
    std::vector<std::string> lines;
    std::ifstream in(a_path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// tests/golden/frames/<suite>.<test>.<n>.txt for the current test's n-th run that ended well.
std::filesystem::path golden_path()
{
    static std::map<std::string, int> runs;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside";
    for (char& c : name)
        if (c == '/')
            c = '_';
    const int n = runs[name]++;
    return std::filesystem::path(TSL_GOLDEN_DIR) / "frames" / (name + "." + std::to_string(n) + ".txt");
}

} // namespace

namespace {

// The app's frame hook: called in every frame after its draw.
void on_frame(QApp* a_app)
{
    if (auto* app = dynamic_cast<tslCApp*>(a_app)) {
        check_frame_balance(app->m_scene);
        record_frame(app);
    }
}

} // namespace

void watch_frames(tslCApp* a_app)
{
    // Every frame stepped is drawn: whether a late frame's draw is skipped depends on the
    // machine's speed, not on the run, and so would what the record sees.
    a_app->m_allowskip = false;
    a_app->m_framehook = on_frame;
    watch_draw_balance();
}

bool stage_reseeded_on_entry(const tslCScene* a_scene)
{
    return a_scene && a_scene == record().reseeded;
}

void start_frame_record()
{
    Record& r = record();
    if (r.on || r.off)
        return;
    r.on = true;
    tslSound_SetPlayHook([](int32_t a_kind, const char* a_name) {
        Record& rec = record();
        std::lock_guard guard(rec.soundLock);
        rec.sounds += std::to_string(a_kind) + ":" + a_name + ";";
    });
}

void leave_frames_unrecorded()
{
    record().off = true;
    record().on = false;
}

void record_frame(tslCApp* a_app)
{
    Record& r = record();
    // How long a stage loads depends on its worker, and the loading screen draws from the
    // generator while the worker fills the noise texture from it: the generators start again
    // after the loading screen's last frame, before the stage's first step, and the loading
    // screen's frames are left out of the record.
    if (dynamic_cast<tslCLoading*>(a_app->m_scene)) {
        if (a_app->m_next != a_app->m_scene && dynamic_cast<tslCStage*>(a_app->m_next)) {
            reseed_generators();
            r.reseeded = a_app->m_next;
        }
        return;
    }
    if (!r.on)
        return;
    mix(&r.running, frame_words_hash(a_app));
    std::string sounds;
    {
        std::lock_guard guard(r.soundLock);
        sounds.swap(r.sounds);
    }
    for (char c : sounds)
        mix(&r.running, static_cast<unsigned char>(c));
    if (++r.frames % kEvery != 0)
        return;
    if (FILE* out = std::fopen(home_file().c_str(), "a")) {
        std::fprintf(out, "%d %016llx\n", r.frames - 1, static_cast<unsigned long long>(r.running));
        std::fclose(out);
    }
}

void expect_frame_record(const std::filesystem::path& a_home)
{
    const std::filesystem::path got_path = a_home / kFile;
    const std::filesystem::path golden = golden_path();
    const std::vector<std::string> got = record_lines(got_path);
    std::error_code ignored;
    std::filesystem::remove(got_path, ignored);
    if (gfx_test::updating_goldens()) {
        if (got.empty()) {
            std::filesystem::remove(golden, ignored);
            return;
        }
        std::ofstream out(golden, std::ios::binary);
        out << "# What a whole-game run showed and played: after each 10th recorded frame, its number\n"
               "# and a running hash of every frame drawn and every sound asked for so far. Written by\n"
               "# TSL_UPDATE_GOLDEN=1.\n";
        for (const std::string& line : got)
            out << line << "\n";
        EXPECT_TRUE(out.good()) << golden;
        return;
    }
    const bool have = std::filesystem::exists(golden);
    if (got.empty()) {
        EXPECT_FALSE(have) << "the run recorded no frames, but it has the golden record " << golden;
        return;
    }
    ASSERT_TRUE(have) << "missing golden frame record " << golden << " (TSL_UPDATE_GOLDEN=1 writes it)";
    const std::vector<std::string> want = record_lines(golden);
    const auto diverged = std::mismatch(want.begin(), want.end(), got.begin(), got.end());
    EXPECT_TRUE(diverged.first == want.end() && diverged.second == got.end())
        << golden.filename().string() << ": the run's frames or sounds differ from \""
        << (diverged.first == want.end() ? "(its end)" : *diverged.first) << "\" on: \""
        << (diverged.second == got.end() ? "(its end)" : *diverged.second) << "\" (" << want.size() << " lines golden, "
        << got.size() << " run)";
}

} // namespace e2e

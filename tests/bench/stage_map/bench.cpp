// The stage map on a large map: a 2,000-line background and a 200-object document.
// (1) One frame's worth of map queries (1,000 ground heights and drop distances, 300 camera view
//     tests), as a share of the 16.7 ms frame; the goal is at most 0.01.
// (2) Loading the map into a tslStageMap (reading, parsing, trimming and building both worlds)
//     against only reading the same bytes; the goal is at most 5.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "game/core/chara_test_support.h"
#include "game/core/data.h"
#include "game/stage/camera.h"
#include "game/stage/stage_map.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace {

constexpr int kLines = 2000;
constexpr int kObjects = 200;
constexpr int kGroundQueries = 1000;
constexpr int kViewTests = 300;
constexpr int kWidth = 48000;

// Rolling ground of 1,600 segments 30 units wide, with 400 platforms and walls above it.
datakit::BgDoc big_background()
{
    datakit::BgDoc doc;
    doc.bounds = {0, 0, kWidth, 2000};
    // Runs between 1300 and 1700. y grows downward, so subtracting from it places a line above the
    // ground.
    const auto ground = [](int a_x) { return 1500 + static_cast<int>(200.0 * std::sin(a_x / 900.0)); };
    constexpr int kGround = 1600;
    for (int i = 0; i < kGround; ++i) {
        // Each segment ends where the next begins, leaving no gaps, and the last one ends exactly
        // at kWidth.
        const int x1 = i * kWidth / kGround;
        const int x2 = (i + 1) * kWidth / kGround;
        doc.primary.push_back({x1, ground(x1), x2, ground(x2)});
    }
    // Adds the 400 lines still lacking: every fourth is a wall 100 tall, which makes 100 walls and
    // 300 platforms.
    for (int i = 0; doc.primary.size() < kLines; ++i) {
        // For i = 5 this gives x = 1255 and a y 305 above the ground. x repeats after 200 lines,
        // but the height offset is then shifted by 200, so no two lines coincide. The 200 taken
        // off kWidth keeps the 96-wide platforms inside the bounds.
        const int x = 60 + i * 239 % (kWidth - 200);
        const int y = ground(x) - 120 - i * 37 % 400;
        if (i % 4 == 3)
            doc.primary.push_back({x, y, x, y + 100});
        else
            doc.primary.push_back({x, y, x + 96, y});
    }
    // Both line sets get the full 2,000 lines, so loading pays for two worlds of that size.
    doc.secondary = doc.primary;
    return doc;
}

std::string big_document()
{
    std::string text = "<?xml version=\"1.0\"?>\n<map>\n<ext><obj_list>\n";
    // Gives 20 ANCHER, 60 ITEM and 120 ENEMY objects. 7919 shares no factor with kWidth, so no two
    // objects get the same x; object 7, for one, lands at 55433 - 48000 = 7433.
    for (int i = 0; i < kObjects; ++i) {
        const char* type = i % 10 == 0 ? "ANCHER" : (i % 3 ? "ENEMY" : "ITEM");
        text += "<obj type=\"" + std::string(type) + "\" name=\"o" + std::to_string(i) + "\" x=\""
                + std::to_string((i * 7919) % kWidth) + "\" y=\"" + std::to_string(1000 + i % 300)
                + "\" usergroup=\"" + std::to_string(i % 8) + "\" create=\"2\" create_arg=\"640\" zorder=\"1\"/>\n";
    }
    text += "</obj_list></ext>\n<proj muki=\"1\" mana_def_percent=\"80\" bgm=\"stage1\" rain=\"1\"/>\n</map>\n";
    return text;
}

// The map's two files in a data folder of their own, the only data source while it lives.
class MapFiles {
public:
    // The process id in the folder name keeps runs at the same time from overwriting or deleting
    // each other's files.
    MapFiles()
        : m_dir(std::filesystem::temp_directory_path() / ("tsl_bench_stage_map_" + std::to_string(getpid())))
    {
        datakit::write_data_tree(m_dir,
                                 {{"big.bg", datakit::bg_file(big_background()), false},
                                  {"big.xmlbin", datakit::text_bytes(big_document()), false}},
                                 datakit::test_name_key());
        qfs_clear_paths();
        qfs_add_path(m_dir.c_str());
    }
    ~MapFiles()
    {
        // Drops the parsed document too, so that a later MapFiles doesn't meet one cached from
        // this folder.
        tslData_ClearXmlCache();
        qfs_clear_paths();
        std::filesystem::remove_all(m_dir);
    }

private:
    std::filesystem::path m_dir;
};

// Repeatable scatter over 0 up to but not including a_range, in steps of a thousandth. A prime
// that doesn't divide 1000 visits all 1,000 steps once before repeating. For a_i = 3, a_prime =
// 617 and a_range = 48000: 1851 % 1000 = 851, giving 40848.
float spread(int a_i, int a_prime, float a_range)
{
    return static_cast<float>((a_i * a_prime) % 1000) / 1000.0f * a_range;
}

void BM_MapQueriesOfAFrame(benchmark::State& a_state)
{
    // Declared before the map so that it is destroyed after it; the folder outlives everything
    // loaded from it.
    MapFiles files;
    tslStageMap map("big");
    // The height query below is given no map and has to find it through this global. It is set
    // back to null before the local map dies, so it never dangles.
    g_stageMap = &map;
    TestCamera camera;
    camera.position = {kWidth / 2.0f, 1200.0f};
    Held<TestChara> chara;
    float sum = 0.0f;
    for (auto _ : a_state) {
        for (int i = 0; i < kGroundQueries; ++i) {
            const float x = spread(i, 617, static_cast<float>(kWidth));
            // Heights from 900 to just under 1600 against ground at 1300 to 1700: queries start
            // both above and beneath the surface.
            const float y = 900.0f + spread(i, 331, 700.0f);
            sum += tslGround_GetHeightBelow(x, y);
            sum += tslStageMap_DropDistance(chara.p, x, y);
        }
        for (int i = 0; i < kViewTests; ++i)
            sum += tslCamera_IsOnScreen(&camera, spread(i, 877, static_cast<float>(kWidth)), spread(i, 229, 2000.0f),
                                        32.0f, 32.0f)
                       ? 1.0f
                       : 0.0f;
        benchmark::DoNotOptimize(sum);
    }
    g_stageMap = nullptr;
}
// main divides this time by 1e6 to get seconds, so the unit has to stay microseconds.
BENCHMARK(BM_MapQueriesOfAFrame)->Unit(benchmark::kMicrosecond);

// The map is local to the loop body, so its destruction is timed along with the load.
void BM_LoadMap(benchmark::State& a_state)
{
    MapFiles files;
    for (auto _ : a_state) {
        tslData_ClearXmlCache(); // parse the document every time, as a map change does
        tslStageMap map("big");
        benchmark::DoNotOptimize(map.world);
    }
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMicrosecond);

// The baseline for BM_LoadMap: the same two files, opened and read whole but not parsed. The
// vector keeps its capacity between passes, so allocation soon drops out of the time.
void BM_ReadMapBytes(benchmark::State& a_state)
{
    MapFiles files;
    std::vector<uint8_t> bytes;
    for (auto _ : a_state) {
        for (const char* name : {"big.bg", "big.xmlbin"}) {
            QStream* stream = tslData_OpenRequired(name);
            bytes.resize(static_cast<size_t>(stream->getsize()));
            stream->read(bytes.data(), static_cast<int32_t>(bytes.size()));
            stream->release();
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
// Must use the same unit as BM_LoadMap, since main prints the ratio of the two.
BENCHMARK(BM_ReadMapBytes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // As an example, 100 microseconds become 0.0001 s, which is about 0.006 of a frame.
    const double seconds = reporter.time("BM_MapQueriesOfAFrame") / 1e6; // microseconds
    if (seconds > 0.0)
        std::printf("map queries of a frame (%d ground heights and drops, %d view tests, %d lines): %.4f of a "
                    "16.7 ms frame (goal <= 0.01)\n",
                    kGroundQueries, kViewTests, kLines, seconds / 0.0167);
    // The format is filled in two passes: snprintf puts in the counts and turns %%.2f into %.2f,
    // which print_ratio then fills with the ratio.
    char format[128];
    std::snprintf(format, sizeof format,
                  "loading a %d-line map with %d objects against reading its bytes: %%.2f (goal <= 5)\n", kLines,
                  kObjects);
    reporter.print_ratio(format, "BM_LoadMap", "BM_ReadMapBytes");
    benchmark::Shutdown();
    return 0;
}

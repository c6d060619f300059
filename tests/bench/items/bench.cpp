// One stage frame of items: 200 coins and gems kept bouncing over a map of 2,000 collision lines,
// 10 item stands, and the contact pass of the items against a player standing on one stand and
// collecting what falls on it (collected items are replaced), stepped and drawn on the software
// device. Prints the frame's time as a share of the 16.7 ms frame; the goal is at most 0.05.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "game/core/chara_manager.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/hud/items/coin_gem.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/hud/items/item_stand.h"
#include "game/stage/stage.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"
#include "tests/bench/bench_data.h"
#include "tests/bench/bench_video.h"
#include "tests/bench/ratio_reporter.h"
#include "tools/datakit/data_tree.h"

namespace {

// Keeps a fixed number of items moving in a small test world and times its frames, with or without
// drawing. A static Fixture supplies the data tree, the video device and the random generator for
// both registrations, while each call of BM_ItemsFrame builds its own world, player, stands and
// items. Its frame lambda first replaces or kicks items, then steps the world and, if asked, draws
// it. Untimed frames come before the measured loop, and the globals pointing at local objects are
// cleared at the end.
constexpr int kItems = 200;
constexpr int kStands = 10;
constexpr int kLines = 2000;

// A bumpy floor of 2,000 short lines from x -2000 to 6000 around y 400.
std::vector<QMapLine> bumpy_floor()
{
    std::vector<QMapLine> lines;
    // Each line ends where the next begins, as both use the same function, so the floor has no
    // gaps. Heights stay within 397 to 403; i = 5 gives 403.
    auto y_at = [](int i) { return 400 + static_cast<int32_t>(std::lround(3.0 * std::sin(i * 0.3))); };
    for (int i = 0; i < kLines; ++i)
        lines.push_back({-2000 + 4 * i, y_at(i), -2000 + 4 * (i + 1), y_at(i + 1)});
    return lines;
}

struct Fixture {
    std::filesystem::path dir;
    plat::GpuRef<plat::Gpu> gpu;

    Fixture()
    {
        qerr_flags = 0;
        // The process id keeps benchmarks running at the same time out of each other's directory.
        dir = std::filesystem::temp_directory_path() / ("tsl_bench_items_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::vector<datakit::DataTreeFile> files = item_test::item_animations();
        files.push_back({"item.luabin", datakit::text_bytes(item_test::default_item_lua()), true});
        files.push_back({"message.luabin",
                         datakit::text_bytes("function msg_hp_changed(v, p, a) return '' end\n"
                                             "function msg_mana_changed(v, p, a) return '' end\n"),
                         true});
        files.push_back({"settings.luabin", datakit::text_bytes(""), true});
        datakit::write_data_tree(dir, files, datakit::test_name_key());
        bench_mount_data(dir);

        bench_open_video(gpu);
        tslSettings_Load();
        qrand_init(&g_qrand, 1);
    }
    // The Fixture is a static local, so the directory is removed at program exit, after both
    // registrations have run.
    ~Fixture() { std::filesystem::remove_all(dir); }
};

// a_state.range(0): 1 steps and draws, 0 only steps.
void BM_ItemsFrame(benchmark::State& a_state)
{
    const bool draw = a_state.range(0) != 0;
    static Fixture fixture;
    QRandom stage_rand{};
    qrand_init(&stage_rand, 29);
    // Points at a local variable, so it has to be cleared before the function returns.
    g_stageRand = &stage_rand;
    TestWorld world(bumpy_floor());
    auto* player = new TestChara;
    player->m_flags = 0;
    player->m_collGroup = 1;
    player->m_pos = {320.0f, 400.0f};
    player->m_maxLife = 500;
    player->m_life = 300;
    player->m_mana->maximum = 100;
    world.Join(player);
    g_player = player;
    for (int i = 0; i < kStands; ++i) {
        auto* stand = new tslCItemStand;
        // The stands sit at x 32 to 608, 64 apart, within the 20 to 619 range where items are
        // spawned.
        stand->m_pos = {static_cast<float>(32 + 64 * i), 400.0f};
        world.Join(stand);
    }

    std::vector<tslCAbsorbableItem*> items;
    int32_t next = 0;
    // Makes the next item in a fixed sequence: odd numbers are coins, even ones gems, and every
    // second gem gets true as its last argument. Number 5 is a coin at x = 205 with 205 as its
    // third argument; number 6 is a gem at x = 242.
    auto spawn = [&]() {
        const float x = static_cast<float>(20 + (next * 37) % 600);
        tslCAbsorbableItem* item
            = next % 2
                  ? static_cast<tslCAbsorbableItem*>(new tslCCoinItem(static_cast<int32_t>(x), 300, 200 + next % 6))
                  : tslGemItem_Create(x, 300.0f, next % 4 == 0);
        ++next;
        // This reference belongs to the items list, so a killed item can still be examined in the
        // next frame. It is given back on replacement or at the end.
        item->addref();
        world.m_manager.Add(item);
        return item;
    };
    auto frame = [&](bool a_draw) {
        // Keep 200 alive and bouncing: replace what is gone, kick what has come to rest.
        for (tslCAbsorbableItem*& item : items) {
            // An item killed during one frame is replaced at the start of the next. The loop
            // variable is a reference, so the new item takes the old one's slot and the list keeps
            // its length.
            if (item->m_flags & TSL_CHARA_KILLED) {
                item->release();
                item = spawn();
            } else if (item->m_resting && item->m_vel.y == 0.0f && item->m_state == 2) {
                // y grows downwards, so a negative speed throws the item up again.
                item->m_vel = {static_cast<float>(qrand_int(&g_qrand, 5) - 2), -5.0f};
            }
        }
        // Life and mana restart below their maximum of 500 and 100 each frame, so collected items
        // can't gradually fill them up.
        player->m_life = 300;
        player->m_mana->amount = 50;
        tslStage_StepUpdateGroup(3);
        world.Step();
        if (!a_draw)
            return;
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(0, 30);
        qvideo_close_scene(g_qvideo);
    };
    for (int i = 0; i < kItems; ++i)
        items.push_back(spawn());
    // Items start about 100 units above the floor; these untimed frames let them fall and spread
    // out before measuring.
    for (int i = 0; i < 120; ++i)
        frame(false);
    for (auto _ : a_state)
        frame(draw);
    int32_t collectable = 0;
    for (tslCAbsorbableItem* item : items)
        collectable += item->GetBox(nullptr, TSL_BOX_SENSOR, 0) != 0;
    a_state.counters["items"] = static_cast<double>(items.size());
    a_state.counters["collectable"] = static_cast<double>(collectable);
    // The first 200 spawns fill the list, so only later ones count, including those of the untimed
    // frames: next = 260 means 60 replaced.
    a_state.counters["replaced"] = static_cast<double>(next - kItems);
    for (tslCAbsorbableItem* item : items)
        item->release();
    // The world is emptied while the player and stage random pointers are still set; they are
    // cleared only afterwards.
    world.m_manager.Clear();
    g_player = nullptr;
    g_stageRand = nullptr;
    tslEdgeRes_Clear();
}

BENCHMARK(BM_ItemsFrame)->Arg(1)->Unit(benchmark::kMicrosecond);
// The same function with argument 0, renamed so that main's table can list it as a row of its own.
BENCHMARK(BM_ItemsFrame)->Arg(0)->Unit(benchmark::kMicrosecond)->Name("BM_ItemsStepOnly");

} // namespace

int main(int argc, char** argv)
{
    return tsl_bench::run_with_frame_shares(
        &argc, argv,
        {{"BM_ItemsFrame", "200 coins and gems over 2,000 lines, 10 stands and the contact pass, stepped and drawn",
          " (goal <= 0.05)"},
         {"BM_ItemsStepOnly", "the same frame stepped only", ""}});
}

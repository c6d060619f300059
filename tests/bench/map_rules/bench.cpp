// The creation-rule check of one world step over 1,000 pending map objects, none of whose rules
// is met (the steady state of a long map): a third wait for the player to come near (rule 2,
// default and own distances), a third for the wall test (rule 3, a wall standing behind the
// player), a third for their usergroup (no rule). Prints the check's time as a share of the
// 16.7 ms frame; the goal is at most 0.01.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/app/log.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/player/player.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage_map.h"
#include "tests/bench/ratio_reporter.h"

namespace {

constexpr int kPending = 1000;

QXmlNode* child(QXmlNode* a_node, const char* a_tag)
{
    const int32_t index = a_node ? a_node->find_child_index(a_tag, 0) : -1;
    return index < 0 ? nullptr : a_node->m_children[static_cast<size_t>(index)].get();
}

// A map document of kPending enemies spread from x 5,000 on, every one deferred.
std::unique_ptr<tslMapData> pending_map()
{
    std::string text = "<?xml version=\"1.0\"?>\n<map><ext><obj_list>\n";
    for (int i = 0; i < kPending; ++i) {
        const int x = 5000 + i * 37;
        const char* rule = i % 3 == 0 ? "create='2'" : i % 3 == 1 ? "create='3'" : "create='0'";
        text += "<obj type='CHARA' name='ene2' x='" + std::to_string(x) + "' y='800' usergroup='" +
                std::to_string(i % 16) + "' " + rule + (i % 6 == 0 ? " create_arg='400'" : "") + "/>\n";
    }
    text += "</obj_list></ext><proj/></map>\n";
    QMemoryStream* stream = QMemoryStream::create_from_buffer("map.xml", text.data(), static_cast<int32_t>(text.size()));
    std::unique_ptr<QXmlNode> doc = qxml_parse_stream(stream);
    stream->release();
    auto data = std::make_unique<tslMapData>(child(child(doc.get(), "ext"), "obj_list"), nullptr);
    tslMapData_CollectObjects(data.get(), &data->pending);
    return data;
}

void BM_CreationRules(benchmark::State& a_state)
{
    tslCharaManager manager;
    g_charaManager = &manager;
    tslGameFlags_Reset();
    auto* player = new tslCStillPlayer;
    player->m_pos = {1000.0f, 800.0f};
    g_player = player;
    tslStageMap map(nullptr);
    map.data = pending_map();
    // A wall behind the player answers every rule-3 test.
    tslMapCreators& creators = tslMap_Creators();
    const tslMapCreators saved = creators;
    creators.septumExistsBeyond = [](float, int32_t) { return true; };

    for (auto _ : a_state) {
        tslMap_SpawnByCreateRule(&map, 1);
        benchmark::DoNotOptimize(map.data->pending.size());
    }
    a_state.counters["pending"] = static_cast<double>(map.data->pending.size());

    creators = saved;
    g_player = nullptr;
    player->release();
    manager.Clear();
    g_charaManager = nullptr;
}

BENCHMARK(BM_CreationRules)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qerr_flags = 0;
    benchmark::Initialize(&argc, argv);
    tsl_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double seconds = reporter.time("BM_CreationRules") / 1e6; // microseconds
    if (seconds > 0.0)
        std::printf("the creation-rule check over %d pending map objects: %.4f of a 16.7 ms frame (goal <= 0.01)\n",
                    kPending, seconds / 0.0167);
    benchmark::Shutdown();
    return 0;
}

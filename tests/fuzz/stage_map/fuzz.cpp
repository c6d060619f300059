// Builds the stage map from an arbitrary background file and map document read through the data
// layer, then asks it everything the stage asks: bounds, ground heights, drops, solid boxes,
// anchors, the objects by x, the attributes and the player's placement.
//
// A background with a wrong sign stops the game with the stale-cache message (the data layer
// reads it that way); such an input is given a plain background instead, so its document is
// still read. A document the XML reader refuses stops the game too; its map is built from an
// empty document instead, so its background is still read.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/background.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/chara_test_support.h"
#include "game/core/data.h"
#include "game/stage/map_data.h"
#include "game/stage/stage_map.h"
#include "tests/fuzz/anim_fuzz_support.h"
#include "tests/fuzz/stage_map/stage_map_input.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace {

// The data folder of this process, searched ahead of the sample data and removed at exit.
const std::filesystem::path& data_folder()
{
    // Kept for the whole run (never destroyed), so the exit handler can still name it.
    static const auto* dir = [] {
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path()
                                            / ("tsl_fuzz_stage_map_" + std::to_string(getpid())));
        std::filesystem::create_directories(*d);
        qfs_clear_paths();
        qfs_add_path(d->c_str());
        // Behind it the sample data, for the pictures and animations the placed objects load
        // (a wall's glow, an enemy's motions): a missing one would end the run by design.
        qfs_add_path(TSL_SAMPLE_DIR);
        qfs_add_path(TSL_SAMPLE_DIR "/data_t.dat");
        return d;
    }();
    static const bool cleaned_at_exit = std::atexit([] { std::filesystem::remove_all(*dir); }) == 0;
    (void)cleaned_at_exit;
    return *dir;
}

void write_file(const std::filesystem::path& a_path, const std::vector<uint8_t>& a_bytes)
{
    std::ofstream(a_path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(a_bytes.data()), static_cast<std::streamsize>(a_bytes.size()));
}

// Whether the data layer would read these bytes without stopping the program.
bool background_readable(std::vector<uint8_t>& a_bytes)
{
    QLinkedMemoryStream* stream
        = QLinkedMemoryStream::create(static_cast<int32_t>(a_bytes.size()), "fuzz.bg", a_bytes.data());
    QLoadFault fault;
    auto* background = new QBackground;
    background->load(stream, &fault);
    background->release();
    stream->release();
    return fault.kind != QLoadFault::assertion && fault.kind != QLoadFault::fatal;
}

// Whether the data layer would read the document in that file without stopping the program.
bool document_readable(const std::filesystem::path& a_path)
{
    QFileStream* stream = QFileStream::create(a_path.c_str(), "rb", false);
    const bool readable = stream && qxml_parse_stream(stream) != nullptr;
    if (stream)
        stream->release();
    return readable;
}

std::vector<uint8_t> plain_background()
{
    datakit::BgDoc doc;
    doc.bounds = {0, 0, 640, 480};
    doc.primary = {{0, 400, 640, 400}};
    return datakit::bg_file(doc);
}

// A point near (x, y) that a character could stand at.
float near(int64_t a_v)
{
    return static_cast<float>(std::clamp<int64_t>(a_v, -1000000, 1000000));
}

void ask_everything(tslStageMap* a_map)
{
    std::vector<QMapLine> lines = a_map->world->lines();
    if (lines.size() > 64)
        lines.resize(64);
    Held<TestChara> player;
    for (const QMapLine& l : lines) {
        const float x = near((int64_t{l.x1} + l.x2) / 2);
        const float y = near(std::min(l.y1, l.y2)) - 50.0f;
        tslMap_IsPointInBounds(x, y);
        tslGround_GetHeightBelow(x, y);
        tslStageMap_PlaceOnGround(player.p, x, y);
    }
    const QRect box{tslTrunc(near(lines.empty() ? 0 : lines[0].x1)), 0, tslTrunc(near(lines.empty() ? 8 : lines[0].x2)), 8};
    tslStageMap_AddSolidRect(box);
    tslGround_GetHeightBelow(static_cast<float>(box.left), -10.0f);
    tslStageMap_RemoveSolidRect(box);

    for (const tslMapAnchor& anchor : a_map->data->anchors)
        tslMap_FindAnchor(anchor.name.c_str());
    tslMapObjectQueue queue;
    tslMapData_CollectObjects(a_map->data.get(), &queue);
    tslMapAttributes scratch;
    tslMap_ReadAttributes(a_map->data.get(), &scratch);

    g_player = player.p;
    tslStageMap_PlacePlayer("", 0);
    if (!a_map->data->anchors.empty())
        tslStageMap_PlacePlayer(a_map->data->anchors.back().name.c_str(), 0);
    tslStageMap_PlacePlayer("no such anchor", 0);
    g_player = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    anim_fuzz::setup();
    const std::filesystem::path& dir = data_folder();
    stage_map_fuzz::Parts parts = stage_map_fuzz::split(data, size);
    static const std::vector<uint8_t> plain = plain_background();
    write_file(dir / "fz.bg", background_readable(parts.background) ? parts.background : plain);
    write_file(dir / "fz.xmlbin", parts.document);
    if (!document_readable(dir / "fz.xmlbin"))
        write_file(dir / "fz.xmlbin", datakit::text_bytes("<?xml?><map/>"));
    tslData_ClearXmlCache();

    auto* map = new tslStageMap("fz");
    g_stageMap = map;
    ask_everything(map);
    tslStageMap_Release(map);
    g_stageMap = nullptr;
    delete map;
    return 0;
}

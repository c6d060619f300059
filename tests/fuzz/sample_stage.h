// Set-up shared by the fuzz targets that play the sample data set: quiet reports, a 640 x 480
// video on the software device, a scratch folder searched ahead of the sample data (so a target
// can serve its own version of any data file), the settings, a documents folder for the save
// store, and a started stage of a small sequence of sample maps, run as the application runs it.
//
// A data file that is missing ends the game by design; here it ends only the input: the exit
// handler throws DataFileMissing, which the target catches around the work of one input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "engine/io/xml.h"
#include "game/core/app.h"
#include "game/core/chara_manager.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/core/stage_sequence.h"
#include "game/core/user_dir.h"
#include "game/stage/stage.h"
#include "platform/gpu/device.h"
#include "platform/sys/files.h"
#include "tests/bench/bench_video.h"
#include "tests/fuzz/fuzz_quiet.h"

namespace sample_stage {

// Thrown by the data layer's exit handler in place of ending the process.
struct DataFileMissing {};

// The process's scratch folder: "data" is searched ahead of the sample data, "documents" holds
// the save store. Removed at exit.
inline const std::filesystem::path& scratch()
{
    // Kept for the whole run (never destroyed), so the exit handler can still name it.
    static const auto* dir = [] {
        auto* d = new std::filesystem::path(std::filesystem::temp_directory_path()
                                            / ("tsl_fuzz_stage_" + std::to_string(getpid())));
        std::filesystem::remove_all(*d);
        std::filesystem::create_directories(*d / "data");
        std::filesystem::create_directories(*d / "documents");
        return d;
    }();
    static const bool cleaned_at_exit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(*dir, ec);
    }) == 0;
    (void)cleaned_at_exit;
    return *dir;
}

// Once per process: everything but the stage.
inline void setup()
{
    tsl_fuzz_quiet();
    if (g_qvideo)
        return;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    tslData_SetExitHandler([](int32_t) { throw DataFileMissing{}; });
    static plat::GpuRef<plat::Gpu> gpu;
    bench_open_video(gpu);
    qfs_clear_paths();
    qfs_add_path((scratch() / "data").c_str());
    qfs_add_path(TSL_SAMPLE_DIR);
    qfs_add_path(TSL_SAMPLE_DIR "/data_t.dat");
    plat::set_documents_folder_override((scratch() / "documents").string());
    tslUserDir_Create();
    tslSettings_Load();
    // What the run keeps cached goes at exit, so the leak check sees only real leaks. The caches
    // are made first (an empty clear makes each), so they are still there when this runs.
    tslEdgeRes_Clear();
    tslData_ClearLuabinCache();
    tslData_ClearXmlCache();
    std::atexit([] {
        tslEdgeRes_Clear();
        tslData_ClearLuabinCache();
        tslData_ClearXmlCache();
        tslSettings_Release();
    });
}

// Drops every cached script, document and animation, so the next reads see the files as they
// are now.
inline void forget_cached_data()
{
    tslEdgeRes_Clear();
    tslData_ClearLuabinCache();
    tslData_ClearXmlCache();
}

// Forgets the cached copies of a data file of that name: scripts and documents have their own
// caches; anything else may be part of an animation.
inline void forget_cached(const std::filesystem::path& a_name)
{
    if (a_name.extension() == ".luabin")
        tslData_ClearLuabinCache();
    else if (a_name.extension() == ".xmlbin")
        tslData_ClearXmlCache();
    else
        tslEdgeRes_Clear();
}

// The files served in place of the sample's, by cooked name.
inline std::vector<std::string>& served()
{
    static std::vector<std::string> names;
    return names;
}

// Serves a_bytes as the data file a_name (a cooked name: "nao.luabin", "hornet.xmlbin").
inline void put_file(const std::string& a_name, std::string_view a_bytes)
{
    const std::filesystem::path path = scratch() / "data" / a_name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(a_bytes.data(), static_cast<std::streamsize>(a_bytes.size()));
    served().push_back(a_name);
    forget_cached(a_name);
}

// Removes every file put_file served; the sample's own serve again.
inline void clear_files()
{
    for (const std::string& name : served()) {
        std::error_code ec;
        std::filesystem::remove(scratch() / "data" / name, ec);
        forget_cached(name);
    }
    served().clear();
}

// The bytes of a sample data file by its cooked name (never one a target serves), kept for the
// run; empty when there is none.
inline const std::string& read_file(const std::string& a_name)
{
    static std::map<std::string, std::string> texts;
    auto found = texts.find(a_name);
    if (found != texts.end())
        return found->second;
    std::string& text = texts[a_name];
    QStream* stream = nullptr;
    if ((qfs_open_in(TSL_SAMPLE_DIR, "rb", a_name.c_str(), &stream) && stream)
        || (qfs_open_in(TSL_SAMPLE_DIR "/data_t.dat", "rb", a_name.c_str(), &stream) && stream)) {
        char chunk[4096];
        for (int32_t got; (got = stream->read(chunk, sizeof(chunk))) > 0;)
            text.append(chunk, static_cast<size_t>(got));
        stream->release();
    }
    return text;
}

// The maps of scenes 0 to 3.
inline constexpr const char* kSceneMaps[] = {"field_a", "works_a", "enemy_a", "boss_a"};

// Serves the map of scene a_scene with a_objects ("<obj .../>" elements) in its object list: in
// place of the sample's objects with a_replace, else ahead of them.
inline void put_map_objects(int32_t a_scene, std::string_view a_objects, bool a_replace)
{
    const std::string name = std::string(kSceneMaps[a_scene & 3]) + ".xmlbin";
    std::string doc = read_file(name);
    const size_t open = doc.find("<obj_list>");
    const size_t close = doc.find("</obj_list>");
    if (open == std::string::npos || close == std::string::npos || close < open)
        std::abort(); // the sample maps all have an object list
    const size_t from = open + std::strlen("<obj_list>");
    doc.replace(from, a_replace ? close - from : 0, a_objects);
    put_file(name, doc);
}

// Whether the data layer reads the map of scene a_scene as served now without stopping the game,
// as it does for a document the XML reader refuses.
inline bool map_readable(int32_t a_scene)
{
    const std::filesystem::path path = scratch() / "data" / (std::string(kSceneMaps[a_scene & 3]) + ".xmlbin");
    QFileStream* stream = QFileStream::create(path.c_str(), "rb", false);
    const bool readable = stream && qxml_parse_stream(stream) != nullptr;
    if (stream)
        stream->release();
    return readable;
}

// Scenes 0 to 3 of the sample maps, without their start screens (a_withStart gives scene 0 its
// start screen), each followed by the next.
inline std::string sequence(bool a_withStart)
{
    return std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<stageseq><seq>\n")
           + "<scene id=\"0\" map=\"field_a\" script=\"t01\" level=\"2\" hasstart=\"" + (a_withStart ? "1" : "0")
           + "\" hasclear=\"1\"/>\n"
             "<scene id=\"1\" map=\"works_a\" script=\"t01\" level=\"5\" hasstart=\"0\"/>\n"
             "<scene id=\"2\" map=\"enemy_a\" script=\"t01\" level=\"5\" hasstart=\"0\"/>\n"
             "<scene id=\"3\" map=\"boss_a\" script=\"t01\" level=\"5\" hasstart=\"0\"/>\n"
             "</seq></stageseq>\n";
}

// The input read a byte at a time; zeros past its end.
class Bytes {
public:
    Bytes(const uint8_t* a_data, size_t a_size) : m_data(a_data), m_size(a_size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    void read(void* a_out, size_t a_count)
    {
        auto* out = static_cast<uint8_t*>(a_out);
        for (size_t i = 0; i < a_count; ++i)
            out[i] = byte();
    }
    int32_t int32()
    {
        uint8_t b[4];
        read(b, 4);
        return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    std::string text(size_t a_max)
    {
        std::string out(byte() % (a_max + 1), '\0');
        read(out.data(), out.size());
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A stage of scene a_scene (0..3) as the application's current scene, started by start() (apart
// from the constructor, so that a start that throws still has the stage ended and released,
// with the character manager, when it goes).
class Stage {
public:
    explicit Stage(int32_t a_scene, bool a_withStart = false, int32_t a_demo = 0)
    {
        tslGameFlags_Reset();
        g_charaManager = new tslCharaManager;
        const std::string text = sequence(a_withStart);
        QMemoryStream* stream = QMemoryStream::create_from_buffer(tslStageSeq_FileName, text.c_str(),
                                                                  static_cast<int32_t>(text.size()));
        m_sequence.m_doc = qxml_parse_stream(stream);
        stream->release();
        tslStage_SetSequence(&m_sequence);
        m_previousApp = g_app;
        g_app = &m_app;
        m_stage = std::make_unique<tslCStage>(a_scene, a_demo);
        m_app.m_scene = m_stage.get();
    }
    ~Stage()
    {
        m_stage->End();
        m_app.m_scene = nullptr;
        m_stage.reset();
        delete g_nextScene;
        g_nextScene = nullptr;
        g_app = m_previousApp;
        delete g_charaManager;
        g_charaManager = nullptr;
        tslStage_SetSequence(nullptr);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    tslCStage* get() const { return m_stage.get(); }
    void start() { m_stage->Start(); }

    // Plays a_count frames as the application does (a scene handed over is deleted, not run);
    // the last one is also drawn.
    void frames(int32_t a_count)
    {
        for (int32_t i = 0; i < a_count; ++i) {
            tslCScene* next = m_stage->Step();
            if (next && next != m_stage.get()) {
                delete next;
                return;
            }
            if (!next)
                return;
        }
        qvideo_open_scene(g_qvideo);
        m_stage->Draw();
        qvideo_close_scene(g_qvideo);
    }

private:
    tslCApp m_app;
    QApp* m_previousApp = nullptr;
    tslStageSequence m_sequence;
    std::unique_ptr<tslCStage> m_stage;
};

// Plays scene a_scene with the character under test: a_objects (the map objects that make it;
// none for the player) go ahead of the map's own objects, the stage starts (with its start screen
// after a_withStart, as idle demo a_demo) and plays a_frames frames, then a_then (when given)
// goes on with it. A data file that is missing ends the game by design; here it ends the play.
inline void play(int32_t a_scene, const char* a_objects, int32_t a_frames, bool a_withStart = false,
                 int32_t a_demo = 0, const std::function<void(Stage&)>& a_then = nullptr)
{
    if (a_objects[0])
        put_map_objects(a_scene, a_objects, false);
    Stage stage(a_scene, a_withStart, a_demo);
    try {
        stage.start();
        stage.frames(a_frames);
        if (a_then)
            a_then(stage);
    } catch (const DataFileMissing&) {
    }
}

} // namespace sample_stage
